// The SMIC transport through the installed protocol, on a platform whose KCS
// ports float at 0xFF and whose BMC sits behind the SMIC ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DriverImage.h"
#include "SmicBmc.h"
#include "ipmi/Smic.h"

using namespace model;

namespace {

// The SMIC registers as the driver gives them.
const IPMI_TRANSFER_TARGET kSmic = {{IpmiInterfaceSmic, IpmiSpaceIo, 1, 0xCA9}, nullptr};

constexpr uint64_t kMs = 1000000;  // in ns
// Fine enough that a 100 ms wait is measured to 0.01 ms; 10,000 polls a wait.
constexpr uint64_t kPollCostNs = 10000;

constexpr uint8_t kNetFnApp = 0x06, kCmdGetDeviceId = 0x01;
const Bytes kDeviceIdData = {0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};

// One SMIC transaction as the bus saw it.
struct Txn {
  uint8_t control, sent, data, status;
  bool operator==(const Txn &) const = default;
};
void PrintTo(const Txn &t, std::ostream *os) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "{ctl %02X sent %02X -> data %02X sts %02X}", t.control, t.sent,
                t.data, t.status);
  *os << buf;
}

// Table rows print as their names in failure messages.
template <typename Case>
  requires requires(const Case &c) { c.name; }
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

// The completed transactions in the log: data and control written, BUSY set,
// then data and status read back.
std::vector<Txn> Transactions(const std::vector<PortAccess> &log) {
  std::vector<Txn> out;
  Txn t{};
  bool handed = false, data_read = false;
  for (const auto &a : log) {
    if (a.kind == PortAccess::W) {
      if (a.port == SmicBmc::kData) t.sent = a.value;
      if (a.port == SmicBmc::kControl) t.control = a.value;
      if (a.port == SmicBmc::kFlags && (a.value & SmicBmc::kBusy)) handed = true, data_read = false;
    } else if (handed && a.port == SmicBmc::kData) {
      t.data = a.value;
      data_read = true;
    } else if (handed && data_read && a.port == SmicBmc::kControl) {
      t.status = a.value;
      out.push_back(t);
      handed = false;
    }
  }
  return out;
}

std::vector<uint8_t> Controls(const std::vector<Txn> &txns) {
  std::vector<uint8_t> out;
  for (const auto &t : txns) out.push_back(t.control);
  return out;
}

// A response frame of n bytes: NetFn App response, the command, completion 0,
// then data bytes counting up.
Bytes ResponseOf(size_t n) {
  Bytes r(n);
  for (size_t i = 0; i < n; i++) r[i] = static_cast<uint8_t>(0x30 + i);
  if (n > 0) r[0] = 0x1C;
  if (n > 2) r[2] = 0x00;
  return r;
}

struct Response {
  EFI_STATUS status;
  uint8_t netfn = 0xEE, lun = 0xEE, cmd = 0xEE, cc = 0xEE;
  uint32_t size;
  Bytes data;  // the caller's buffer, with 8 guard bytes after the capacity
};

class SmicTest : public ::testing::Test {
 protected:
  Platform p{false};  // no KCS BMC: both KCS ports read 0xFF
  std::shared_ptr<SmicBmc> smic = std::make_shared<SmicBmc>();
  DriverImage image;
  IPMI_TRANSPORT_PROTOCOL *proto = nullptr;

  void SetUp() override {
    p.bus.Attach(smic);
    p.fw.SetPollCost(kPollCostNs);
    p.fw.SetIoCost(kPollCostNs);
    smic->SetBusyDelay(1);  // every hand-over is polled at least once
    ASSERT_EQ(image.Load(), EFI_SUCCESS);
    proto = InstalledProtocol(image.Handle());
    ASSERT_NE(proto, nullptr);
    p.bus.ClearLog();
  }

  void TearDown() override {
    // Every path frees its frame: nothing may be left for the unload to reclaim.
    EXPECT_EQ(p.fw.LivePoolBlocks(), 0u);
    EXPECT_EQ(p.fw.BadFrees(), 0u);
    // A test that sent through the protocol and read with the transfer itself
    // leaves the exchange open: unload waits out its 5 s bound.
    EFI_STATUS unloaded = image.Unload();
    for (uint64_t until = p.fw.NowNs() + 7000000000ULL;
         unloaded == EFI_ACCESS_DENIED && p.fw.NowNs() < until; p.fw.Advance(100000000))
      unloaded = image.Unload();
    EXPECT_EQ(unloaded, EFI_SUCCESS);
  }

  EFI_STATUS Send(uint8_t netfn, uint8_t cmd, Bytes data = {}) {
    return proto->SendCommand(proto, netfn, 0, cmd, data.empty() ? nullptr : data.data(),
                              static_cast<uint32_t>(data.size()));
  }

  Response Receive(uint32_t capacity) {
    Response r;
    r.size = capacity;
    r.data.assign(capacity + 8, 0xEE);
    r.status = proto->ReceiveResponse(proto, &r.netfn, &r.lun, &r.cmd, &r.cc, r.data.data(), &r.size);
    return r;
  }

  std::vector<Txn> SmicTransactions() const { return Transactions(p.bus.Log()); }
  double ElapsedMs(uint64_t since) const { return double(p.fw.NowNs() - since) / kMs; }
};

TEST_F(SmicTest, GetDeviceIdTravelsOverSmicForTheImagesLife) {
  auto exchange = [&] {
    ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
    Response r = Receive(32);
    ASSERT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.netfn, 0x07);
    EXPECT_EQ(r.lun, 0);
    EXPECT_EQ(r.cmd, kCmdGetDeviceId);
    EXPECT_EQ(r.cc, 0x00);
    ASSERT_EQ(r.size, kDeviceIdData.size());
    EXPECT_EQ(Bytes(r.data.begin(), r.data.begin() + r.size), kDeviceIdData);
  };
  exchange();
  // The choice was made on the two KCS reads alone.
  EXPECT_EQ(p.bus.LogFor({0xCA2, 0xCA3}),
            (std::vector<PortAccess>{{PortAccess::R, 0xCA3, 0xFF, 0}, {PortAccess::R, 0xCA2, 0xFF, 0}}));

  // A KCS BMC that appears later is never asked: the choice holds.
  auto kcs = std::make_shared<KcsBmc>();
  p.bus.Attach(kcs);
  p.bus.ClearLog();
  exchange();
  EXPECT_TRUE(p.bus.LogFor({0xCA2, 0xCA3}).empty());
  EXPECT_TRUE(kcs->Requests().empty());
  EXPECT_EQ(smic->Requests(), (std::vector<Bytes>{{0x18, 0x01}, {0x18, 0x01}}));
}

// The hand-over itself: flags polled until idle and ready, data and control
// written, BUSY set on top of the flags read back, results read once BUSY clears.
TEST_F(SmicTest, RegisterHandshakeOfAWriteTransfer) {
  ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
  auto R = [](uint64_t port, uint8_t v) { return PortAccess{PortAccess::R, port, v, 0}; };
  auto W = [](uint64_t port, uint8_t v) { return PortAccess{PortAccess::W, port, v, 0}; };
  std::vector<PortAccess> expected = {
      // One flags read shows BUSY clear and TX_DATA_READY; data, control,
      // BUSY handed over; polled until clear; data and status read back.
      R(0xCAB, 0x40), W(0xCA9, 0x18), W(0xCAA, 0x41), W(0xCAB, 0x01), R(0xCAB, 0x01),
      R(0xCAB, 0x40), R(0xCA9, 0x00), R(0xCAA, 0xC1),
      R(0xCAB, 0x40), W(0xCA9, 0x01), W(0xCAA, 0x43), W(0xCAB, 0x01), R(0xCAB, 0x01),
      R(0xCAB, 0xC0), R(0xCA9, 0x00), R(0xCAA, 0xC3),
  };
  EXPECT_EQ(p.bus.LogFor({0xCA9, 0xCAA, 0xCAB}), expected) << ToString(p.bus.Log());
}

// ---- write transfers: WR_START, WR_NEXT per middle byte, WR_END ----

class SmicWriteTest : public SmicTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(SmicWriteTest, FrameGoesOutAsStartNextEnd) {
  const size_t length = GetParam();
  Bytes data;
  for (size_t i = 2; i < length; i++) data.push_back(static_cast<uint8_t>(0xA0 + i));
  ASSERT_EQ(Send(0x0A, 0x44, data), EFI_SUCCESS);

  Bytes frame = {0x28, 0x44};
  frame.insert(frame.end(), data.begin(), data.end());
  std::vector<Txn> expected;
  for (size_t i = 0; i < length; i++) {
    bool first = i == 0, last = i + 1 == length;
    uint8_t ctl = first ? SmicBmc::kCtlWrStart : last ? SmicBmc::kCtlWrEnd : SmicBmc::kCtlWrNext;
    uint8_t sts = first ? SmicBmc::kStsWrStart : last ? SmicBmc::kStsWrEnd : SmicBmc::kStsWrNext;
    expected.push_back({ctl, frame[i], 0x00, sts});
  }
  EXPECT_EQ(SmicTransactions(), expected);
  EXPECT_EQ(smic->Requests(), std::vector<Bytes>{frame});
}

INSTANTIATE_TEST_SUITE_P(Lengths, SmicWriteTest, ::testing::Values(2, 3, 34),
                         [](const auto &info) { return std::to_string(info.param) + "Bytes"; });

TEST_F(SmicTest, FrameTooShortToFrameIsRefusedBeforeAnyAccess) {
  UINT8 frame[2] = {0x18, 0x01};
  for (UINT32 length : {0u, 1u}) {
    EXPECT_EQ(SmicWriteTransfer(&kSmic, frame, length), IPMI_ERROR_STATE) << length;
  }
  EXPECT_TRUE(p.bus.Log().empty());
}

// ---- read transfers through ReceiveResponse (capacity = DataSize + 3) ----

struct ReadCase {
  const char *name;
  size_t response;    // bytes the BMC has
  uint32_t datasize;  // caller's capacity for data
  EFI_STATUS status;
  size_t rd_next;     // RD_NEXT transactions made
  bool rd_end;        // the closing RD_END was sent, leaving the BMC idle
};

class SmicReadTest : public SmicTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SmicReadTest, ResponseComesInUpToTheLimits) {
  const ReadCase &c = GetParam();
  Bytes response = ResponseOf(c.response);
  smic->SetHandler([&](const Bytes &) { return response; });
  ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
  p.bus.ClearLog();

  Response r = Receive(c.datasize);
  ASSERT_EQ(r.status, c.status);

  std::vector<uint8_t> controls = {SmicBmc::kCtlRdStart};
  controls.insert(controls.end(), c.rd_next, SmicBmc::kCtlRdNext);
  if (c.rd_end) controls.push_back(SmicBmc::kCtlRdEnd);
  EXPECT_EQ(Controls(SmicTransactions()), controls);
  EXPECT_EQ(smic->Idle(), c.rd_end);

  Bytes stored(r.data.begin(), r.data.begin() + c.datasize);
  if (c.status == EFI_SUCCESS) {
    ASSERT_EQ(r.size, c.response - 3);
    EXPECT_EQ(r.netfn, 0x07);
    EXPECT_EQ(r.cmd, response[1]);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + r.size),
              Bytes(response.begin() + 3, response.end()));
  } else {
    EXPECT_EQ(r.size, c.datasize);
    EXPECT_EQ(r.netfn, 0xEE);
    EXPECT_EQ(stored, Bytes(c.datasize, 0xEE));
  }
  EXPECT_EQ(Bytes(r.data.end() - 8, r.data.end()), Bytes(8, 0xEE));
}

constexpr EFI_STATUS kOk = EFI_SUCCESS, kSmall = EFI_BUFFER_TOO_SMALL, kState = IPMI_ERROR_STATE;
INSTANTIATE_TEST_SUITE_P(
    Cases, SmicReadTest,
    ::testing::Values(
        //        name                       resp  data  status  rd_next rd_end
        ReadCase{"ShortestFillsCapacity",      3,    0,  kOk,     2,  true},
        ReadCase{"OneByteBeyondCapacity",      4,    0,  kSmall,  3,  true},
        ReadCase{"DeviceIdFillsCapacity",     14,   11,  kOk,    13,  true},
        ReadCase{"DeviceIdOneByteShort",      14,   10,  kSmall, 13,  true},
        ReadCase{"LimitFillsCapacity",        67,   64,  kOk,    66,  true},
        ReadCase{"LimitWithRoomToSpare",      67,  200,  kOk,    66,  true},
        ReadCase{"BeyondLimitWithRoom",       68,  200,  kState, 66,  false},
        ReadCase{"BeyondLimitCapacityAtLimit", 68,  64,  kState, 66,  false},
        ReadCase{"BeyondLimitCapacityShort",  68,   63,  kState, 66,  false},
        ReadCase{"FarBeyondLimit",           300,  400,  kState, 66,  false}),
    [](const auto &info) { return std::string(info.param.name); });

// A response too large for the caller is refused whole and read to its end:
// the next exchange on the interface gets its own response.
TEST_F(SmicTest, TooLargeResponseLeavesTheInterfaceToTheNextExchange) {
  constexpr uint8_t kCmdGetSelfTest = 0x04;
  const Bytes self_test = {0x1C, kCmdGetSelfTest, 0x00, 0x55, 0x00};
  smic->SetHandler([&](const Bytes &request) {
    return request[1] == kCmdGetDeviceId ? ResponseOf(14) : self_test;
  });
  for (uint32_t datasize : {0u, 10u}) {
    ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
    Response r = Receive(datasize);
    EXPECT_EQ(r.status, EFI_BUFFER_TOO_SMALL) << datasize;
    EXPECT_EQ(r.data, Bytes(datasize + 8, 0xEE)) << datasize;

    ASSERT_EQ(Send(kNetFnApp, kCmdGetSelfTest), EFI_SUCCESS) << datasize;
    r = Receive(32);
    ASSERT_EQ(r.status, EFI_SUCCESS) << datasize;
    EXPECT_EQ(r.cmd, kCmdGetSelfTest);
    EXPECT_EQ(Bytes(r.data.begin(), r.data.begin() + r.size), (Bytes{0x55, 0x00}));
  }
  EXPECT_EQ(smic->Requests().size(), 4u);
}

// ---- the read transfer's own contract: what it stores and reports ----

struct TransferCase {
  const char *name;
  size_t response;
  uint32_t length;
  uint8_t ready_data;
  EFI_STATUS status;
  size_t stored;  // leading buffer bytes that hold the response
  bool sends_rd_start;
};

class SmicReadTransferTest : public SmicTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(SmicReadTransferTest, StoresWhatFitsAndReportsLengthOnlyOnSuccess) {
  const TransferCase &c = GetParam();
  Bytes response = ResponseOf(c.response);
  smic->SetHandler([&](const Bytes &) { return response; });
  smic->SetReadyData(c.ready_data);
  ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
  p.bus.ClearLog();

  Bytes buffer(c.length + 8, 0xEE);
  UINT32 received = 0xDEAD;
  EXPECT_EQ(SmicReadTransfer(&kSmic, buffer.data(), c.length, &received), c.status);
  EXPECT_EQ(received, c.status == EFI_SUCCESS ? c.stored : 0xDEADu);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.stored),
            Bytes(response.begin(), response.begin() + c.stored));
  EXPECT_EQ(Bytes(buffer.begin() + c.stored, buffer.end()), Bytes(buffer.size() - c.stored, 0xEE));
  EXPECT_EQ(!SmicTransactions().empty(), c.sends_rd_start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmicReadTransferTest,
    ::testing::Values(
        //            name              resp len ready  status  stored rd_start
        TransferCase{"TwoByteResponse",     2,  3, 0x00, kOk,     2, true},
        TransferCase{"ExactlyLength",       5,  5, 0x00, kOk,     5, true},
        TransferCase{"OneMoreThanLength",   6,  5, 0x00, kSmall,  5, true},
        TransferCase{"NonzeroDataWithReady", 5, 8, 0x01, kState,  5, true},
        TransferCase{"BeyondLimit",        68, 80, 0x00, kState, 67, true},
        TransferCase{"NoRoomAtAll",         4,  0, 0x00, kSmall,  0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- faults: each ends its transfer at once with IPMI_ERROR_STATE ----

// The exchange every fault case runs: Get Device ID with one data byte, so
// that the request has a WR_NEXT. Hand-overs: 1 WR_START, 2 WR_NEXT, 3 WR_END,
// 4 RD_START, 5..17 RD_NEXT, 18 RD_END.
struct FaultCase {
  const char *name;
  std::function<void(SmicBmc &)> inject;
  bool fails_on_send;  // else the send succeeds and the receive fails
  bool times_out;      // a 100 ms wait ran out (else a wrong answer ended it)
  int handed_over;     // transactions handed to the BMC in all
  uint32_t datasize = 32;  // the caller's room for data
};

class SmicFaultTest : public SmicTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SmicFaultTest, EndsTheTransferWithStateError) {
  const FaultCase &c = GetParam();
  c.inject(*smic);
  uint64_t start = p.fw.NowNs();
  EFI_STATUS sent = Send(kNetFnApp, kCmdGetDeviceId, {0x00});
  if (c.fails_on_send) {
    EXPECT_EQ(sent, IPMI_ERROR_STATE);
  } else {
    ASSERT_EQ(sent, EFI_SUCCESS);
    start = p.fw.NowNs();
    Response r = Receive(c.datasize);
    EXPECT_EQ(r.status, IPMI_ERROR_STATE);
    EXPECT_EQ(r.size, c.datasize);
  }
  double ms = ElapsedMs(start);
  if (c.times_out) {
    EXPECT_GE(ms, 100.0);
    EXPECT_LE(ms, 120.0);
  } else {
    EXPECT_LT(ms, 5.0);
  }
  // No abort or retry follows: the BMC saw nothing after the failing step.
  EXPECT_EQ(smic->HandedOver(), c.handed_over);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmicFaultTest,
    ::testing::Values(
        FaultCase{"FlagsStuckHigh", [](SmicBmc &b) { b.SetStuckFlags(0xFF); }, true, true, 0},
        FaultCase{"FlagsStuckLow", [](SmicBmc &b) { b.SetStuckFlags(0x00); }, true, true, 0},
        FaultCase{"TxReadyLostInWrite", [](SmicBmc &b) { b.LoseTxReadyAfter(1); }, true, true, 1},
        FaultCase{"TxReadyLostInRead", [](SmicBmc &b) { b.LoseTxReadyAfter(4); }, false, true, 4},
        FaultCase{"BusyHangsAtWrStart", [](SmicBmc &b) { b.HangAt(1); }, true, true, 1},
        FaultCase{"BusyHangsAtRdNext", [](SmicBmc &b) { b.HangAt(10); }, false, true, 10},
        FaultCase{"BusyHangsAtRdEnd", [](SmicBmc &b) { b.HangAt(18); }, false, true, 18},
        // Bytes 0 to 7 fill the buffer; the 10th byte is beyond it.
        FaultCase{"BusyHangsBeyondTheBuffer", [](SmicBmc &b) { b.HangAt(13); }, false, true, 13, 5},
        FaultCase{"RxReadyNever", [](SmicBmc &b) { b.LoseRxReadyAfter(0); }, false, true, 3},
        FaultCase{"RxReadyLostAfterFirstByte", [](SmicBmc &b) { b.LoseRxReadyAfter(4); }, false, true, 4},
        FaultCase{"WrStartAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(1, SmicBmc::kStsWrNext); }, true, false, 1},
        FaultCase{"WrNextAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(2, SmicBmc::kStsWrStart); }, true, false, 2},
        FaultCase{"WrEndAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(3, SmicBmc::kStsWrNext); }, true, false, 3},
        FaultCase{"RdStartAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(4, SmicBmc::kStsRdNext); }, false, false, 4},
        FaultCase{"RdNextAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(9, SmicBmc::kStsSequenceError); }, false, false, 9},
        FaultCase{"RdEndAnsweredWrongly", [](SmicBmc &b) { b.AnswerAt(18, SmicBmc::kStsRdEnd); }, false, false, 18}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the 100 ms bound, on the virtual clock ----

struct ClockCase {
  const char *name;
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint32_t nanosecond;
  bool whole_seconds;  // the RTC's Nanosecond stays 0
};

class SmicClockTest : public SmicTest, public ::testing::WithParamInterface<ClockCase> {};

// The one wait that runs out lasts 100 to 120 ms, whatever the real-time
// clock shows: OVMF's moves in whole seconds.
TEST_P(SmicClockTest, WaitEndsAfterItsTimeWhateverTheRtc) {
  const ClockCase &c = GetParam();
  p.fw.SetDate(c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanosecond);
  p.fw.SetRtcWholeSeconds(c.whole_seconds);
  // BUSY never clears within the test's horizon; the BMC recovers after 2
  // million flag reads only so that a wait that lost track of the time fails
  // the test instead of running on.
  smic->SetStuckFlags(0xFF, 2000000);

  uint64_t start = p.fw.NowNs();
  EXPECT_EQ(Send(kNetFnApp, kCmdGetDeviceId), IPMI_ERROR_STATE);
  EXPECT_GE(ElapsedMs(start), 100.0);
  EXPECT_LE(ElapsedMs(start), 120.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmicClockTest,
    ::testing::Values(
        //         name                     date                 time of day      ns    whole
        ClockCase{"MillisecondRtc",         2026,  1, 15, 12,  0,  0, 300000000, false},
        ClockCase{"WholeSecondsMidSecond",  2026,  1, 15, 12,  0,  0, 300000000, true},
        ClockCase{"WholeSecondsLate",       2026,  1, 15, 12,  0,  0, 950000000, true},
        ClockCase{"WholeSecondsOnTheSecond", 2026, 1, 15, 12,  0,  0,         0, true},
        ClockCase{"MonthTurnAfter31st",     2026,  1, 31, 23, 59, 59, 950000000, false},
        ClockCase{"MonthTurnAfter30th",     2026,  4, 30, 23, 59, 59, 950000000, false},
        ClockCase{"MonthTurnWholeSeconds",  2026,  1, 31, 23, 59, 59, 950000000, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- no clock, no timer event ----

struct NoClockCase {
  const char *name;
  bool bmc_stuck;
  EFI_STATUS status;
};

class SmicNoClockTest : public SmicTest, public ::testing::WithParamInterface<NoClockCase> {};

// The waits call nothing but the port reads and Stall: GetTime and the
// timer event services failing at every call change nothing.
TEST_P(SmicNoClockTest, WaitsNeedNeitherClockNorTimer) {
  const NoClockCase &c = GetParam();
  if (c.bmc_stuck) smic->SetStuckFlags(0xFF, 2000000);
  for (Call call : {Call::GetTime, Call::CreateEvent, Call::SetTimer, Call::CheckEvent})
    p.fw.InjectFailure(call, EFI_OUT_OF_RESOURCES, 0, -1);
  p.fw.ClearCalls();
  uint64_t start = p.fw.NowNs();
  EXPECT_EQ(Send(kNetFnApp, kCmdGetDeviceId), c.status);
  if (c.status == EFI_SUCCESS) {
    EXPECT_EQ(Receive(32).status, EFI_SUCCESS);
    EXPECT_LT(ElapsedMs(start), 10.0);
  } else {
    EXPECT_GE(ElapsedMs(start), 100.0);
    EXPECT_LE(ElapsedMs(start), 120.0);
  }
  for (auto &r : p.fw.Calls()) {
    EXPECT_TRUE(IsPortAccess(r.call) || r.call == Call::Stall || r.call == Call::AllocatePool ||
                r.call == Call::FreePool || r.call == Call::RaiseTPL ||
                r.call == Call::RestoreTPL)
        << CallName(r.call);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmicNoClockTest,
    ::testing::Values(NoClockCase{"ReadyBmc", false, EFI_SUCCESS},
                      NoClockCase{"StuckBmc", true, IPMI_ERROR_STATE}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- both I/O services failing ----

TEST_F(SmicTest, BothIoServicesFailingEndEachTransferAfterItsFirstWait) {
  // Choose SMIC first: with failing services the probe reads 0 and picks KCS.
  ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
  ASSERT_EQ(Receive(32).status, EFI_SUCCESS);

  p.bus.SetRootBridgePolicy(AlwaysReturn(EFI_DEVICE_ERROR));
  p.bus.SetCpuIoPolicy(0, AlwaysReturn(EFI_DEVICE_ERROR));
  // Every read gives 0: BUSY reads clear, and the TX (write) or RX (read)
  // wait is the one that runs out.
  uint64_t start = p.fw.NowNs();
  EXPECT_EQ(Send(kNetFnApp, kCmdGetDeviceId), IPMI_ERROR_STATE);
  EXPECT_GE(ElapsedMs(start), 100.0);
  EXPECT_LE(ElapsedMs(start), 120.0);
  start = p.fw.NowNs();
  Response r = Receive(32);
  EXPECT_EQ(r.status, IPMI_ERROR_STATE);
  EXPECT_GE(ElapsedMs(start), 100.0);
  EXPECT_LE(ElapsedMs(start), 120.0);

  // The failures did not reopen the choice: once the services recover, the
  // next exchange goes over SMIC again.
  p.bus.SetRootBridgePolicy(nullptr);
  p.bus.SetCpuIoPolicy(0, nullptr);
  p.bus.ClearLog();
  ASSERT_EQ(Send(kNetFnApp, kCmdGetDeviceId), EFI_SUCCESS);
  EXPECT_EQ(Receive(32).status, EFI_SUCCESS);
  EXPECT_TRUE(p.bus.LogFor({0xCA2, 0xCA3}).empty());
  EXPECT_EQ(smic->Requests().size(), 2u);
}

}  // namespace

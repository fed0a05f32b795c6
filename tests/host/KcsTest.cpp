// KCS transport: exact register sequences, state errors and recovery,
// timeouts on the virtual clock.
#include <optional>

#include "DriverFixture.h"
#include "hw/Clock.h"
#include "ipmi/Kcs.h"

using namespace host;
using model::KcsBmc;

namespace {

// One acknowledged write step: the IBF wait's one status read, which also
// shows the state and OBF (clear here, so no data read).
constexpr const char *kStep = "s";
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (auto &p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

class KcsTest : public DriverTest {};

const IPMI_TRANSFER_TARGET kKcs = IoTarget(0xCA2);

TEST(KcsWrite, SequenceByLength) {
  struct Case {
    Bytes frame;
    std::string trace;
  } cases[] = {
      {{0x18}, Join({"s c61", kStep, "c62", kStep, "w18"})},
      {{0x18, 0x01}, Join({"s c61", kStep, "w18", kStep, "c62", kStep, "w01"})},
      {{0x18, 0x01, 0xAA}, Join({"s c61", kStep, "w18", kStep, "w01", kStep, "c62", kStep, "wAA"})},
  };
  for (auto &c : cases) {
    Rig rig;
    EXPECT_EQ(KcsWriteTransfer(&kKcs, c.frame.data(), static_cast<UINT32>(c.frame.size())), EFI_SUCCESS);
    EXPECT_EQ(rig.Trace(), c.trace) << "frame of " << c.frame.size();
    EXPECT_EQ(rig.bmc().Requests().back(), c.frame);
  }
  // A request over an unread response: the interface is in READ_STATE, so the
  // error recovery brings it back to idle before WRITE_START.
  Rig rig;
  UINT8 frame[] = {0x18, 0x01};
  ASSERT_EQ(KcsWriteTransfer(&kKcs, frame, 2), EFI_SUCCESS);
  rig.bus().ClearLog();
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), EFI_SUCCESS);
  EXPECT_EQ(rig.Trace().substr(0, 7), "s s c60");
  EXPECT_EQ(rig.bmc().Requests().size(), 2u);
  // An empty frame has no last byte to go with WRITE_END: nothing is written.
  rig.bus().ClearLog();
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 0), IPMI_ERROR_STATE);
  EXPECT_EQ(rig.Trace(true), "");
}

TEST_F(KcsTest, ReadTransferSequenceAndLengths) {
  const Bytes response = {0x1C, 0x01, 0x00, 0x51};
  bmc().SetHandler([&](const Bytes &) { return response; });
  struct Case {
    UINT32 capacity;
    EFI_STATUS status;
    UINT32 received;
  } cases[] = {
      {5, EFI_SUCCESS, 4},
      {4, EFI_SUCCESS, 4},           // exactly the capacity
      {3, EFI_BUFFER_TOO_SMALL, 3},  // one byte more than fits
  };
  for (auto &c : cases) {
    Bytes request = {0x18, 0x01};
    ASSERT_EQ(KcsWriteTransfer(&kKcs, request.data(), 2), EFI_SUCCESS);
    bus().ClearLog();
    Bytes buffer(c.capacity + 1, 0xEE);
    UINT32 received = 99;
    EXPECT_EQ(KcsReadTransfer(&kKcs, buffer.data(), c.capacity, &received), c.status);
    EXPECT_EQ(received, c.received);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.received, response.begin()));
    EXPECT_EQ(buffer[c.capacity], 0xEE) << "wrote beyond the buffer";
    if (c.status == EFI_SUCCESS) {
      EXPECT_EQ(Trace(), "s d w68 s d w68 s d w68 s d w68 s d");
    } else {
      // The byte that does not fit is dropped with the rest of the response
      // by the recovery, which leaves the interface idle for the next request.
      EXPECT_EQ(Trace(), "s d w68 s d w68 s d w68 s "
                         "s c60 s d w00 s d w68 s d");
      EXPECT_EQ(bmc().State(), KcsBmc::kIdle);
    }
  }
}

// Get Device ID takes the fewest root bridge accesses the handshake allows:
// one status read per step (it shows IBF, OBF and the state at once) and the
// data port only for a byte: 8 for the 2-byte request, 3 for each of the 14
// response bytes, 2 for the dummy byte that ends the read.
TEST_F(KcsTest, GetDeviceIdTakesOneStatusReadPerStep) {
  ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);  // the first also probes the interface
  ASSERT_EQ(Receive(32).status, EFI_SUCCESS);
  bus().ClearLog();
  fw().ClearCalls();
  ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);
  auto r = Receive(32);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  ASSERT_EQ(r.size, 11u);
  EXPECT_EQ(bus().Log().size(), 8u + 14 * 3 + 2) << Trace();
  EXPECT_EQ(fw().CountCalls(model::Call::PciIoRead) + fw().CountCalls(model::Call::PciIoWrite),
            bus().Log().size());
}

TEST_F(KcsTest, ReadFromIdleGivesEmptyResponseAfterDummyByte) {
  // An idle BMC with a byte waiting: the read ends at once on the dummy byte.
  bmc().SetHandler([](const Bytes &) { return Bytes{}; });
  Bytes request = {0x18, 0x01};
  ASSERT_EQ(KcsWriteTransfer(&kKcs, request.data(), 2), EFI_SUCCESS);
  bus().ClearLog();
  UINT8 buffer[4];
  UINT32 received = 7;
  EXPECT_EQ(KcsReadTransfer(&kKcs, buffer, sizeof buffer, &received), EFI_SUCCESS);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(Trace(), "s d");
}

// A BMC that never takes a byte shows IBF: it gets its whole 5 s.
TEST_F(KcsTest, IbfStuckIsBusyAfterFiveSecondsWithoutWriting) {
  bmc().SetStuckStatus(KcsBmc::kIbf);
  uint64_t start = fw().NowNs();
  UINT8 frame[] = {0x18, 0x01};
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), IPMI_ERROR_BUSY);
  EXPECT_GE(ElapsedMs(start), 5000);
    EXPECT_LE(ElapsedMs(start), 5020);
  EXPECT_EQ(Trace(true), "");
}

TEST_F(KcsTest, StatusStuckAtZeroRecoversFiveTimesThenStateError) {
  bmc().SetStuckStatus(0x00);
  UINT8 frame[] = {0x18, 0x01};
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), IPMI_ERROR_STATE);
  EXPECT_EQ(Trace(true), "c61 c60 w00 c60 w00 c60 w00 c60 w00 c60 w00");
  // Each failed attempt: IBF, abort, IBF (OBF clear), status request, IBF
  // (the state): one status read each.
  std::string attempt = "s c60 s w00 s";
  EXPECT_EQ(Trace(), Join({"s c61 s", attempt, attempt, attempt, attempt, attempt}));
}

TEST_F(KcsTest, StatusStuckAtZeroReadTimesOutWaitingForObfAndAborts) {
  bmc().SetStuckStatus(0x00);
  uint64_t start = fw().NowNs();
  UINT8 buffer[8];
  UINT32 received = 0;
  EXPECT_EQ(KcsReadTransfer(&kKcs, buffer, sizeof buffer, &received), IPMI_ERROR_TIMEOUT);
  EXPECT_GE(ElapsedMs(start), 5000);
    EXPECT_LE(ElapsedMs(start), 5020);
  EXPECT_EQ(Trace(true), "c60");
}

TEST(KcsRecovery, UnexpectedStateRunsRecoveryThenInterfaceWorksAgain) {
  // The state shown after the n-th host write of a Get Device ID exchange.
  struct Case {
    int write;
    uint8_t state;
    bool during_read;
  } cases[] = {
      {1, KcsBmc::kError, false},  // after WRITE_START
      {1, KcsBmc::kIdle, false},
      {2, KcsBmc::kRead, false},   // after the first data byte
      {3, KcsBmc::kError, false},  // after WRITE_END
      {5, KcsBmc::kWrite, true},   // after the first READ of the response
      {5, KcsBmc::kError, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.write);
    Rig rig;
    rig.bmc().InjectStateAfterWrite(c.write, c.state);
    EFI_STATUS sent = rig.Send(0x06, 0, 0x01);
    EFI_STATUS got = c.during_read ? rig.Receive(32).status : sent;
    EXPECT_EQ(got, IPMI_ERROR_STATE);
    // Recovery: abort, status request, READ of the error byte, back to idle.
    EXPECT_NE(rig.Trace(true).find("c60 w00 w68"), std::string::npos) << rig.Trace(true);
    EXPECT_EQ(rig.bmc().State(), KcsBmc::kIdle);
    ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    auto r = rig.Receive(32);
    EXPECT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.size, 11u);
    rig.ExpectNothingLeaked();
  }
}

TEST_F(KcsTest, RecoveryGivesUpAfterFiveFailedAttempts) {
  bmc().InjectStateAfterWrite(1, KcsBmc::kError);
  bmc().FailRecoveries(5);
  UINT8 frame[] = {0x18, 0x01};
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), IPMI_ERROR_STATE);
  EXPECT_EQ(bmc().Aborts(), 5);
  EXPECT_EQ(Trace(true), "c61 c60 w00 c60 w00 c60 w00 c60 w00 c60 w00");
}

TEST_F(KcsTest, RecoveryEndsOnAWaitThatTimesOut) {
  bmc().InjectStateAfterWrite(1, KcsBmc::kError);
  bmc().HangAfterWrite(2);  // the BMC takes the abort, then hangs
  uint64_t start = fw().NowNs();
  UINT8 frame[] = {0x18, 0x01};
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), IPMI_ERROR_STATE);
  EXPECT_EQ(Trace(true), "c61 c60");
  EXPECT_GE(ElapsedMs(start), 5000);
    EXPECT_LE(ElapsedMs(start), 5020);
}

TEST(KcsTimeout, WaitThatTimesOutMidTransferAbortsOnly) {
  // The n-th host write of an exchange is never taken (IBF stays set).
  struct Case {
    int hang_at;
    bool during_read;
    std::string writes;
  } cases[] = {
      {1, false, "c61 c60"},
      {2, false, "c61 w18 c60"},
      {3, false, "c61 w18 c62 c60"},
      {4, true, "c61 w18 c62 w01 c60"},  // the last request byte: the read's first wait
      {5, true, "c61 w18 c62 w01 w68 c60"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.hang_at);
    Rig rig;
    rig.bmc().HangAfterWrite(c.hang_at);
    uint64_t start = rig.fw().NowNs();
    EFI_STATUS status = rig.Send(0x06, 0, 0x01);
    if (c.during_read) {
      ASSERT_EQ(status, EFI_SUCCESS);
      status = rig.Receive(32).status;
    }
    EXPECT_EQ(status, IPMI_ERROR_TIMEOUT);
    EXPECT_EQ(rig.Trace(true), c.writes);
    EXPECT_GE(rig.ElapsedMs(start), 5000);
    EXPECT_LE(rig.ElapsedMs(start), 5020);
    rig.ExpectNothingLeaked();
  }
}

// A buffer wait whose condition holds reads the status and calls nothing
// else; one that must wait measures the counter's rate and reads it between
// reads.
TEST_F(KcsTest, BufferWaitCostsNothingWhenReadyAndStallsOtherwise) {
  UINT8 frame[] = {0x18, 0x01};
  ASSERT_EQ(KcsWriteTransfer(&kKcs, frame, 2), EFI_SUCCESS);
  for (auto &c : fw().Calls()) EXPECT_TRUE(model::IsPortAccess(c.call)) << model::CallName(c.call);
  fw().ClearCalls();
  bmc().SetStuckStatus(KcsBmc::kIbf);
  uint64_t start = fw().NowNs();
  EXPECT_EQ(KcsWriteTransfer(&kKcs, frame, 2), IPMI_ERROR_BUSY);
  EXPECT_GE(ElapsedMs(start), 5000);
  EXPECT_LE(ElapsedMs(start), 5020);
  EXPECT_EQ(fw().CountCalls(model::Call::Stall), CalibrationStalls);
}

// No buffer wait needs a timer event or the real-time clock: those services
// failing at every call, while the BMC keeps IBF up for a few reads after
// each byte so that every wait waits, change nothing of an exchange.
TEST_F(KcsTest, ExchangesNeedNeitherTimerEventNorClock) {
  bmc().SetIbfDelay(3);
  for (model::Call call : {model::Call::CreateEvent, model::Call::SetTimer, model::Call::CheckEvent,
                           model::Call::CloseEvent, model::Call::GetTime})
    fw().InjectFailure(call, EFI_OUT_OF_RESOURCES, 0, -1);
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);
    auto r = Receive(32);
    EXPECT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.size, 11u);
  }
  EXPECT_EQ(fw().CountCalls(model::Call::Stall), CalibrationStalls);
  for (auto &c : fw().Calls()) {
    EXPECT_TRUE(model::IsPortAccess(c.call) || c.call == model::Call::Stall ||
                c.call == model::Call::AllocatePool || c.call == model::Call::FreePool || c.call == model::Call::RaiseTPL ||
                c.call == model::Call::RestoreTPL)
        << model::CallName(c.call);
  }
}

TEST_F(KcsTest, BaseAddressIsReadAtEachTransfer) {
  auto moved = std::make_shared<KcsBmc>(0xCA8);
  bus().Attach(moved);
  proto_->KcsBaseAddress = 0xCA8;
  ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);
  auto r = Receive(32);
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(moved->Requests().size(), 1u);
  EXPECT_TRUE(bmc().Requests().empty());
}

// A callback that moves the base while a transfer runs splits no handshake
// across two interfaces: the transfer finishes where it started.
TEST_F(KcsTest, BaseMovedDuringATransferTakesEffectAtTheNextOne) {
  auto moved = std::make_shared<KcsBmc>(0xCA8);
  bus().Attach(moved);
  fw().InterruptAfter(model::IsPortAccess, 4, TPL_CALLBACK,
                      [&] { proto_->KcsBaseAddress = 0xCA8; });
  ASSERT_EQ(Send(0x06, 0, 0x01, {0x11, 0x22}), EFI_SUCCESS);
  EXPECT_EQ(bmc().Requests(), std::vector<Bytes>{Bytes({0x18, 0x01, 0x11, 0x22})});
  EXPECT_EQ(proto_->KcsBaseAddress, 0xCA8);
  for (uint64_t port = 0xCA8; port <= 0xCA9; port++) {
    EXPECT_EQ(std::count_if(bus().Log().begin(), bus().Log().end(),
                            [port](const auto &access) { return access.port == port; }),
              0)
        << "port " << port;
  }
  // The read transfer is the next one: it goes to 0xCA8, where no response waits.
  EXPECT_NE(Receive(32).status, EFI_SUCCESS);
  EXPECT_TRUE(moved->Requests().empty());
}

TEST(KcsSignalWait, PollsStatusUntilSignalOrDeadline) {
  struct Case {
    uint8_t selector;
    UINT32 timeout;
    bool atn;
    bool response_waiting;
    EFI_STATUS status;
    std::optional<size_t> status_reads;  // none: not checked
  } cases[] = {
      {0x20, 0, false, true, EFI_SUCCESS, 1},    // a zero timeout still reads once
      {0x20, 0, false, false, EFI_TIMEOUT, 1},
      {0x04, 0, true, false, EFI_SUCCESS, 1},
      {0x04, 0, false, false, EFI_TIMEOUT, 1},
      {0x20, 50, false, true, EFI_SUCCESS, 1},
      {0x20, 50, false, false, EFI_TIMEOUT, {}},
      {0x04, 50, true, false, EFI_SUCCESS, 1},
      {0x33, 50, false, true, EFI_TIMEOUT, {}},  // any selector but 0x20 waits for SMS_ATN
  };
  for (auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "selector " << int(c.selector) << " timeout " << c.timeout);
    Rig rig;
    rig.bmc().SetSmsAtn(c.atn);
    if (c.response_waiting) ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    rig.bus().ClearLog();
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), c.selector, c.timeout), c.status);
    if (c.status_reads) EXPECT_EQ(rig.bus().Log().size(), *c.status_reads);
    for (auto &a : rig.bus().Log()) EXPECT_EQ(a.port, 0xCA3u) << "only the status port is polled";
    if (c.status == EFI_TIMEOUT) EXPECT_NEAR(rig.ElapsedMs(start), c.timeout, 3);
  }
}

// A status port that nothing decodes reads 0xFF, all bits set: no BMC is
// there, so neither signal is; the wait runs its time.
TEST(KcsSignalWait, StatusOfAllOnesIsNoSignal) {
  for (uint8_t selector : {0x20, 0x04}) {
    SCOPED_TRACE(int(selector));
    Rig rig(false);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), selector, 40), EFI_TIMEOUT);
    EXPECT_NEAR(rig.ElapsedMs(start), 40, 3);
  }
}

}  // namespace

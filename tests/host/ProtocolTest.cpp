// IPMI_TRANSPORT_PROTOCOL operations: framing, response splitting, outputs
// left untouched on errors, the interface choice, and their working buffers.
#include <algorithm>
#include <functional>

#include "DriverFixture.h"

using namespace host;
using model::Call;

namespace {

class ProtocolTest : public DriverTest {};

TEST_F(ProtocolTest, GetDeviceIdRoundTrip) {
  ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);
  auto r = Receive(32);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.netfn, 0x07);
  EXPECT_EQ(r.lun, 0);
  EXPECT_EQ(r.cmd, 0x01);
  EXPECT_EQ(r.cc, 0x00);
  ASSERT_EQ(r.size, 11u);
  EXPECT_EQ(Bytes(r.data.begin(), r.data.begin() + 11),
            (Bytes{0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(r.data[11], 0xEE);
}

TEST_F(ProtocolTest, RequestFraming) {
  struct Case {
    uint8_t netfn, lun, cmd;
    Bytes data;
    Bytes frame;
  } cases[] = {
      {0x06, 0, 0x01, {}, {0x18, 0x01}},
      {0x06, 1, 0x01, {}, {0x19, 0x01}},
      {0x3F, 3, 0x01, {}, {0xFF, 0x01}},  // the largest NetFn and LUN the byte holds
      {0x0A, 1, 0x44, {0xAA, 0xBB}, {0x29, 0x44, 0xAA, 0xBB}},
  };
  for (auto &c : cases) {
    ASSERT_EQ(Send(c.netfn, c.lun, c.cmd, c.data), EFI_SUCCESS);
    EXPECT_EQ(bmc().Requests().back(), c.frame);
    ASSERT_EQ(Receive(32).status, EFI_SUCCESS);
  }
  // DataSize 0: Data is not read, even when it points nowhere valid.
  EXPECT_EQ(proto_->SendCommand(proto_, 0x06, 0, 0x01, reinterpret_cast<UINT8 *>(8), 0), EFI_SUCCESS);
  EXPECT_EQ(bmc().Requests().back(), (Bytes{0x18, 0x01}));
  ASSERT_EQ(Receive(32).status, EFI_SUCCESS);
}

TEST(ProtocolResponse, SplittingAndCapacity) {
  struct Case {
    Bytes response;
    UINT32 capacity;
    EFI_STATUS status;
    UINT32 size_after;
    bool outputs_written;
  } cases[] = {
      {{0x1C, 0x01, 0x00, 0x51}, 1, EFI_SUCCESS, 1, true},
      {{0x1C, 0x01, 0x00, 0x51}, 5, EFI_SUCCESS, 1, true},
      {{0x1D, 0x22, 0xC1}, 0, EFI_SUCCESS, 0, true},  // completion code only
      {{0x1C, 0x01, 0x00, 0x51}, 0, EFI_BUFFER_TOO_SMALL, 0, false},
      {{0x1C, 0x01, 0x00, 0x51, 0x52}, 1, EFI_BUFFER_TOO_SMALL, 1, false},
  };
  for (auto &c : cases) {
    Rig rig;
    rig.bmc().SetHandler([&](const Bytes &) { return c.response; });
    ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    auto r = rig.Receive(c.capacity);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.size, c.size_after);
    if (c.outputs_written) {
      EXPECT_EQ(r.netfn, c.response[0] >> 2);
      EXPECT_EQ(r.lun, c.response[0] & 3);
      EXPECT_EQ(r.cmd, c.response[1]);
      EXPECT_EQ(r.cc, c.response[2]);
      EXPECT_TRUE(std::equal(c.response.begin() + 3, c.response.end(), r.data.begin()));
      EXPECT_EQ(r.data[c.response.size() - 3], 0xEE);
    } else {
      EXPECT_EQ(r.netfn, 0xEE);
      EXPECT_EQ(r.lun, 0xEE);
      EXPECT_EQ(r.cmd, 0xEE);
      EXPECT_EQ(r.cc, 0xEE);
      EXPECT_EQ(r.data, Bytes(c.capacity + 1, 0xEE));
    }
    // The next exchange works whether or not the last response fitted.
    rig.bmc().SetHandler(model::DefaultBmcResponse);
    ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    EXPECT_EQ(rig.Receive(32).status, EFI_SUCCESS);
    rig.ExpectNothingLeaked();
  }
}

TEST_F(ProtocolTest, ShortResponseIsStateErrorWithCmdAndCompletionCodeOnly) {
  bmc().SetHandler([](const Bytes &) { return Bytes{0x1C, 0x01}; });
  ASSERT_EQ(Send(0x06, 0, 0x01), EFI_SUCCESS);
  auto r = Receive(8);
  EXPECT_EQ(r.status, IPMI_ERROR_STATE);
  EXPECT_EQ(r.cmd, 0x01);
  EXPECT_EQ(r.cc, 0x00);  // not sent: the zero-filled buffer shows through
  EXPECT_EQ(r.netfn, 0xEE);
  EXPECT_EQ(r.lun, 0xEE);
  EXPECT_EQ(r.size, 8u);
  EXPECT_EQ(r.data, Bytes(9, 0xEE));
}

TEST_F(ProtocolTest, TransferErrorsPassThroughWithOutputsUntouched) {
  bmc().SetStuckStatus(0x00);  // idle, OBF never set: the read times out
  auto r = Receive(8);
  EXPECT_EQ(r.status, IPMI_ERROR_TIMEOUT);
  EXPECT_EQ(r.cmd, 0xEE);
  EXPECT_EQ(r.cc, 0xEE);
  EXPECT_EQ(r.size, 8u);
  bmc().SetStuckStatus(0xFF);
  EXPECT_EQ(Send(0x06, 0, 0x01), IPMI_ERROR_BUSY);
}

TEST_F(ProtocolTest, OneBufferPerCall) {
  ASSERT_EQ(Send(0x06, 0, 0x01, {1, 2, 3}), EFI_SUCCESS);
  ASSERT_EQ(Receive(20).status, EFI_SUCCESS);
  std::vector<uint64_t> sizes;
  for (auto &c : fw().Calls())
    if (c.call == Call::AllocatePool) sizes.push_back(c.arg);
  // Frame sizes (5 and 23 bytes) plus the allocator's own bookkeeping.
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1] - sizes[0], 23u - 5u);
  EXPECT_EQ(fw().CountCalls(Call::FreePool), 2u);
}

// Set User Password carries the password: neither the request frame nor the
// response buffer keeps a byte of what it carried once it is freed.
TEST_F(ProtocolTest, FramesAreClearedBeforeTheyAreFreed) {
  const Bytes secret = {'s', '3', 'c', 'r', '3', 't', '!', '#'};
  auto holds = [](const Bytes &block, const Bytes &what) {
    return std::search(block.begin(), block.end(), what.begin(), what.end()) != block.end();
  };
  Bytes request = {0x02, 0x02};  // user 2, set password
  request.insert(request.end(), secret.begin(), secret.end());
  ASSERT_EQ(Send(0x06, 0, 0x47, request), EFI_SUCCESS);
  EXPECT_FALSE(holds(fw().LastFreed(), secret));
  bmc().SetHandler([&](const Bytes &) {
    Bytes answer = {0x1C, 0x47, 0x00};
    answer.insert(answer.end(), secret.begin(), secret.end());
    return answer;
  });
  ASSERT_EQ(Send(0x06, 0, 0x47, request), EFI_SUCCESS);
  auto r = Receive(32);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  EXPECT_TRUE(holds(r.data, secret)) << "the caller still gets the data";
  EXPECT_FALSE(holds(fw().LastFreed(), secret));
}

TEST_F(ProtocolTest, AllocationFailureSendsAndReadsNothing) {
  fw().InjectFailure(Call::AllocatePool, EFI_OUT_OF_RESOURCES, 0, 2);
  EXPECT_EQ(Send(0x06, 0, 0x01), EFI_OUT_OF_RESOURCES);
  auto r = Receive(8);
  EXPECT_EQ(r.status, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(r.size, 8u);
  EXPECT_EQ(r.cmd, 0xEE);
  EXPECT_TRUE(bus().Log().empty());
  EXPECT_EQ(SystemInterfaceType, IpmiInterfaceUnknown);
}

// What the protocol cannot send or store is refused before anything is
// allocated, sent or read: a NULL where a size says bytes are needed, a NULL
// out-pointer, a LUN or NetFn that would spill into the other field.
TEST_F(ProtocolTest, ArgumentsItCannotUseAreRefused) {
  struct SendCase {
    uint8_t netfn, lun;
    bool null_data;
    UINT32 size;
  } sends[] = {
      {0x06, 0, true, 1}, {0x06, 0, true, 5}, {0x06, 0, true, 64}, {0x06, 0, true, 4096},
      {0x06, 4, false, 0}, {0x06, 8, false, 0}, {0x40, 0, false, 0}, {0xFF, 3, false, 0},
  };
  UINT8 byte = 0x5A;
  for (auto &c : sends) {
    SCOPED_TRACE(testing::Message() << "netfn " << int(c.netfn) << " lun " << int(c.lun)
                                    << " size " << c.size);
    EXPECT_EQ(proto_->SendCommand(proto_, c.netfn, c.lun, 0x01, c.null_data ? nullptr : &byte,
                                  c.size),
              EFI_INVALID_PARAMETER);
  }
  enum Null { NetFn, Lun, Cmd, Cc, Data, Size };
  for (Null null : {NetFn, Lun, Cmd, Cc, Data, Size}) {
    SCOPED_TRACE(int(null));
    UINT8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE}, data[8] = {};
    UINT32 size = sizeof data;
    auto pick = [&](Null which, UINT8 *p) { return null == which ? nullptr : p; };
    EXPECT_EQ(proto_->ReceiveResponse(proto_, pick(NetFn, &out[0]), pick(Lun, &out[1]),
                                      pick(Cmd, &out[2]), pick(Cc, &out[3]), pick(Data, data),
                                      null == Size ? nullptr : &size),
              EFI_INVALID_PARAMETER);
    EXPECT_EQ(size, sizeof data);
    EXPECT_EQ(Bytes(out, out + 4), Bytes(4, 0xEE));
  }
  EXPECT_TRUE(bus().Log().empty());
  EXPECT_EQ(fw().CountCalls(Call::AllocatePool), 0u);
  EXPECT_TRUE(bmc().Requests().empty());
  // Data may be NULL where no byte of it is needed.
  ASSERT_EQ(Send(0x06, 0, 0x02), EFI_SUCCESS);  // answered with a completion code only
  UINT8 netfn, lun, cmd, cc;
  UINT32 none = 0;
  EXPECT_EQ(proto_->ReceiveResponse(proto_, &netfn, &lun, &cmd, &cc, nullptr, &none), EFI_SUCCESS);
  EXPECT_EQ(cc, 0xC1);
}

TEST_F(ProtocolTest, SizesBeyondThirtyTwoBitsAreRefused) {
  UINT8 byte = 0;
  EXPECT_EQ(proto_->SendCommand(proto_, 0x06, 0, 0x01, &byte, 0xFFFFFFFEu), EFI_INVALID_PARAMETER);
  UINT8 netfn, lun, cmd, cc;
  UINT32 size = 0xFFFFFFFDu;
  EXPECT_EQ(proto_->ReceiveResponse(proto_, &netfn, &lun, &cmd, &cc, &byte, &size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(size, 0xFFFFFFFDu);
  EXPECT_TRUE(bus().Log().empty());
  EXPECT_EQ(fw().CountCalls(Call::AllocatePool), 0u);
}

TEST(InterfaceChoice, ProbesKcsPortsOnceAtFirstUse) {
  // With a BMC the probe's one status read comes before the transfer's own
  // IBF wait (send), or before the read of a waiting response (receive).
  struct Case {
    bool receive_first;
    std::optional<uint8_t> status, data;  // stuck register values; none: BMC as is
    UINT32 expected;
    std::string probe;
  } cases[] = {
      {false, {}, {}, IpmiInterfaceKcs, "s s c61"},
      {true, {}, {}, IpmiInterfaceKcs, "s s d w68"},  // a receive may come first
      {false, 0xFF, 0x00, IpmiInterfaceKcs, "s d"},
      {false, 0xFF, 0xFF, IpmiInterfaceSmic, "s d"},
  };
  for (auto &c : cases) {
    Rig rig(!c.status);
    if (c.status) {
      // A fixed pair of register values on the KCS ports.
      struct Fixed : model::PortDevice {
        uint8_t s, d;
        Fixed(uint8_t s, uint8_t d) : s(s), d(d) {}
        bool Claims(uint64_t p) const override { return p == 0xCA2 || p == 0xCA3; }
        uint8_t Read(uint64_t p) override { return p == 0xCA3 ? s : d; }
        void Write(uint64_t, uint8_t) override {}
      };
      rig.bus().Attach(std::make_shared<Fixed>(*c.status, *c.data));
    }
    if (c.receive_first) {
      // A response already waiting, as another image's request would leave it.
      for (auto [port, byte] : {std::pair{0xCA3, 0x61}, {0xCA2, 0x18}, {0xCA3, 0x62}, {0xCA2, 0x01}})
        rig.bus().BusWrite(port, static_cast<uint8_t>(byte));
      EXPECT_EQ(rig.Receive(32).status, EFI_SUCCESS);
    } else {
      rig.Send(0x06, 0, 0x01);
    }
    EXPECT_EQ(SystemInterfaceType, c.expected);
    EXPECT_EQ(rig.Trace().substr(0, c.probe.size()), c.probe);
    // The choice stands for the image's life: no second probe.
    rig.bus().ClearLog();
    rig.Send(0x06, 0, 0x01);
    EXPECT_EQ(SystemInterfaceType, c.expected);
    if (c.expected == IpmiInterfaceSmic) {
      EXPECT_EQ(rig.Trace().find('d'), std::string::npos) << "no KCS probe again";
    }
  }
}

TEST(InterfaceChoice, BothServicesFailingReadsZeroSoKcsIsChosen) {
  Rig rig;
  rig.bus().SetRootBridgePolicy(model::AlwaysReturn(EFI_DEVICE_ERROR));
  rig.bus().SetCpuIoPolicy(0, model::AlwaysReturn(EFI_DEVICE_ERROR));
  // Reads give 0 (IBF clear, IDLE): WRITE_START is lost and recovery runs out.
  EXPECT_EQ(rig.Send(0x06, 0, 0x01), IPMI_ERROR_STATE);
  EXPECT_EQ(SystemInterfaceType, IpmiInterfaceKcs);
  EXPECT_TRUE(rig.bus().Log().empty());
  rig.ExpectNothingLeaked();
}

TEST(InterfaceChoice, SignalWaitNeitherChoosesNorLooksAtTheInterface) {
  Rig rig(false);  // no BMC: the KCS status port reads 0xFF, which is no signal
  for (uint8_t selector : {0x20, 0x04}) {
    rig.bus().ClearLog();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), selector, 100), EFI_TIMEOUT);
    for (auto &a : rig.bus().Log()) EXPECT_EQ(a.port, 0xCA3u);
  }
  EXPECT_EQ(SystemInterfaceType, IpmiInterfaceUnknown);
}

// A machine whose interface answers nothing (every register floats at 0xFF)
// fails a request within 0.5 s on every interface, writing nothing to the
// caller; a BMC that answers busy still gets its 5 s (the transports' tests).
TEST(NoBmc, ARequestFailsWithinHalfASecond) {
  struct Case {
    const char *name;
    IPMI_INTERFACE_LOCATION where;  // Unknown: the fixed default, probed
    EFI_STATUS sent, received;
  } cases[] = {
      {"KCS the platform names", {IpmiInterfaceKcs, IpmiSpaceIo, 1, 0xCA2}, IPMI_ERROR_BUSY,
       IPMI_ERROR_TIMEOUT},
      {"KCS in memory space", {IpmiInterfaceKcs, IpmiSpaceMemory, 4, 0xFED40000}, IPMI_ERROR_BUSY,
       IPMI_ERROR_TIMEOUT},
      {"BT", {IpmiInterfaceBt, IpmiSpaceIo, 1, 0xE4}, IPMI_ERROR_BUSY, IPMI_ERROR_TIMEOUT},
      {"fixed default (SMIC chosen)", {IpmiInterfaceUnknown, IpmiSpaceIo, 1, 0xCA2},
       IPMI_ERROR_STATE, IPMI_ERROR_STATE},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(false);
    IPMI_INTERFACE_DISCOVERY found = {c.where, "here"};
    SystemInterfaceUse(&found);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.Send(0x06, 0, 0x01), c.sent);
    auto r = rig.Receive(32);
    EXPECT_EQ(r.status, c.received);
    EXPECT_EQ(r.size, 32u);
    EXPECT_EQ(r.cmd, 0xEE);
    EXPECT_LE(rig.ElapsedMs(start), 500);
    rig.ExpectNothingLeaked();
  }
}

// Whatever an earlier call left in the interface, the next request goes
// through: the failed call keeps its own status, and the exchange after it
// gets its own answer.
TEST(RequestsStandAlone, NextExchangeAfterAFailureSucceeds) {
  struct Case {
    const char *name;
    std::function<EFI_STATUS(Rig &)> fail;
    EFI_STATUS status;
  } cases[] = {
      {"receive with nothing outstanding", [](Rig &r) { return r.Receive(32).status; },
       IPMI_ERROR_TIMEOUT},
      {"capacity refused",
       [](Rig &r) {
         r.Send(0x06, 0, 0x01);
         UINT8 n, l, c, cc, d;
         UINT32 size = 0xFFFFFFFFu;
         return r.proto()->ReceiveResponse(r.proto(), &n, &l, &c, &cc, &d, &size);
       },
       EFI_INVALID_PARAMETER},
      {"no pool for the response",
       [](Rig &r) {
         r.Send(0x06, 0, 0x01);
         r.fw().InjectFailure(Call::AllocatePool, EFI_OUT_OF_RESOURCES);
         return r.Receive(32).status;
       },
       EFI_OUT_OF_RESOURCES},
      {"response too large", [](Rig &r) { r.Send(0x06, 0, 0x01); return r.Receive(2).status; },
       EFI_BUFFER_TOO_SMALL},
      {"two requests in a row", [](Rig &r) { r.Send(0x06, 0, 0x03); return r.Send(0x06, 0, 0x04); },
       EFI_SUCCESS},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_EQ(c.fail(rig), c.status);
    bool two_in_a_row = c.status == EFI_SUCCESS;
    if (!two_in_a_row) ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    auto r = rig.Receive(32);
    ASSERT_EQ(r.status, EFI_SUCCESS);
    // The answer to the last request, never one left over from before.
    EXPECT_EQ(r.cmd, two_in_a_row ? 0x04 : 0x01);
    EXPECT_EQ(r.cc, two_in_a_row ? 0xC1 : 0x00);
    rig.ExpectNothingLeaked();
  }
}

}  // namespace

// Many callers, one BMC: a caller at a higher TPL that interrupts an exchange
// is refused and the exchange goes on unbroken; take-over, the abandoned
// exchange's bound, the signal waits, and unload at each of those moments.
#include <functional>

#include "DriverFixture.h"
#include "driver/Pool.h"

using namespace host;
using model::Bytes;
using model::Call;

namespace {

// Answers every request with its own data, so each caller can tell its response.
Bytes Echo(const Bytes &request) {
  Bytes response = {static_cast<uint8_t>(request[0] + 4), request[1], 0x00};
  response.insert(response.end(), request.begin() + 2, request.end());
  return response;
}

bool AnyCall(Call) { return true; }

struct Outcome {
  EFI_STATUS sent = EFI_SUCCESS;
  Rig::Response received{};
};

// One exchange from the caller at `tpl`: Get Device ID, its response read.
Outcome Exchange(Rig &rig, EFI_TPL tpl, Bytes data = {}) {
  Outcome o;
  rig.fw().RunAt(tpl, [&] {
    o.sent = rig.Send(0x06, 0, 0x01, data);
    o.received = rig.Receive(32);
  });
  return o;
}

// What a refused call must be: IPMI_ERROR_BUSY, no port touched, no pool taken.
void ExpectRefused(Rig &rig, const std::function<EFI_STATUS()> &call, const char *what) {
  SCOPED_TRACE(what);
  size_t accesses = rig.bus().Log().size();
  size_t blocks = rig.fw().LivePoolBlocks();
  EXPECT_EQ(call(), IPMI_ERROR_BUSY);
  EXPECT_EQ(rig.bus().Log().size(), accesses);
  EXPECT_EQ(rig.fw().LivePoolBlocks(), blocks);
}

void ExpectAllRefused(Rig &rig) {
  ExpectRefused(rig, [&] { return rig.Send(0x06, 0, 0x01, {0x99}); }, "SendCommand");
  ExpectRefused(rig, [&] { return rig.Receive(32).status; }, "ReceiveResponse");
  ExpectRefused(rig, [&] { return rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_OBF, 0); },
                "WaitForSignal OBF");
}

TEST(Guard, NestedCallAtEveryPointOfAnExchangeIsRefusedAndTheExchangeUnbroken) {
  struct Case {
    EFI_TPL outer, inner;
  } cases[] = {
      {TPL_APPLICATION, TPL_CALLBACK},
      {TPL_APPLICATION, TPL_NOTIFY},
      {TPL_CALLBACK, TPL_NOTIFY},
  };
  for (auto &c : cases) {
    // The undisturbed exchange: its port sequence and its firmware calls.
    std::vector<model::PortAccess> alone;
    size_t points = 0;
    Outcome expected;
    {
      Rig rig;
      expected = Exchange(rig, c.outer);
      ASSERT_EQ(expected.received.status, EFI_SUCCESS);
      alone = rig.bus().Log();
      points = rig.fw().Calls().size();
    }
    for (size_t point = 1; point <= points; ++point) {
      SCOPED_TRACE("outer TPL " + std::to_string(c.outer) + ", inner TPL " +
                   std::to_string(c.inner) + ", after firmware call " + std::to_string(point));
      Rig rig;
      size_t inner_from = 0, inner_to = 0;
      bool ran = false;
      rig.fw().InterruptAfter(AnyCall, point, c.inner, [&] {
        ran = true;
        ExpectAllRefused(rig);
        // An SMS_ATN wait only reads the status register: it runs.
        inner_from = rig.bus().Log().size();
        rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 0);
        inner_to = rig.bus().Log().size();
      });
      Outcome got = Exchange(rig, c.outer);
      EXPECT_TRUE(ran);
      EXPECT_EQ(got.sent, EFI_SUCCESS);
      EXPECT_EQ(got.received.status, EFI_SUCCESS);
      EXPECT_EQ(got.received.data, expected.received.data);
      EXPECT_EQ(inner_to - inner_from, 1u);
      auto log = rig.bus().Log();
      log.erase(log.begin() + static_cast<long>(inner_from), log.begin() + static_cast<long>(inner_to));
      EXPECT_EQ(model::ToString(log), model::ToString(alone));
      EXPECT_EQ(rig.fw().BadTplChanges(), 0u);
      rig.ExpectNothingLeaked();
    }
  }
}

// Between the two calls of an exchange only a caller at a higher TPL than its
// owner's is refused; the same or a lower TPL is the owner, or finds it gone.
TEST(Guard, OpenExchangeRefusesHigherTplAndPassesToTheSameOrLower) {
  struct Case {
    const char *name;
    EFI_TPL owner, other;
    bool refused;
  } cases[] = {
      {"higher TPL is refused", TPL_APPLICATION, TPL_CALLBACK, true},
      {"notify over callback is refused", TPL_CALLBACK, TPL_NOTIFY, true},
      {"same TPL sends again and takes over", TPL_CALLBACK, TPL_CALLBACK, false},
      {"lower TPL: the owner has returned without reading", TPL_NOTIFY, TPL_APPLICATION, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.bmc().SetHandler(Echo);
    rig.fw().RunAt(c.owner, [&] { ASSERT_EQ(rig.Send(0x06, 0, 0x01, {0x11}), EFI_SUCCESS); });
    if (c.refused) {
      rig.fw().RunAt(c.other, [&] { ExpectAllRefused(rig); });
      // The owner reads its own response; then the other caller is served.
      rig.fw().RunAt(c.owner, [&] {
        auto r = rig.Receive(8);
        EXPECT_EQ(r.status, EFI_SUCCESS);
        EXPECT_EQ(r.data[0], 0x11);
      });
    }
    Outcome other = Exchange(rig, c.other, {0x22});
    EXPECT_EQ(other.sent, EFI_SUCCESS);
    EXPECT_EQ(other.received.status, EFI_SUCCESS);
    EXPECT_EQ(other.received.size, 1u);
    EXPECT_EQ(other.received.data[0], 0x22);
    rig.ExpectNothingLeaked();
  }
}

// An owner that never reads holds the interface until a contender has waited
// the 5 s a KCS read would wait for the response: then it is free again.
TEST(Guard, AbandonedExchangeStopsCountingAfterItsBound) {
  for (bool whole_seconds : {false, true}) {
    SCOPED_TRACE(whole_seconds ? "clock of whole seconds" : "clock of milliseconds");
    Rig rig;
    rig.bmc().SetHandler(Echo);
    rig.fw().SetRtcWholeSeconds(whole_seconds);
    ASSERT_EQ(rig.Send(0x06, 0, 0x01, {0x11}), EFI_SUCCESS);
    uint64_t first = rig.fw().NowNs();
    EFI_STATUS status = IPMI_ERROR_BUSY;
    size_t accesses = rig.bus().Log().size();
    while (status == IPMI_ERROR_BUSY && rig.ElapsedMs(first) < 10000) {
      rig.fw().RunAt(TPL_NOTIFY, [&] { status = rig.Send(0x06, 0, 0x01, {0x22}); });
      if (status == IPMI_ERROR_BUSY) {
        EXPECT_EQ(rig.bus().Log().size(), accesses);
        rig.fw().Advance(10000000);  // the contender's next 10 ms tick
      }
    }
    EXPECT_EQ(status, EFI_SUCCESS);
    double held = rig.ElapsedMs(first);
    EXPECT_GE(held, 5000);
    EXPECT_LE(held, whole_seconds ? 6100 : 5100);
    rig.fw().RunAt(TPL_NOTIFY, [&] {
      auto r = rig.Receive(8);
      EXPECT_EQ(r.status, EFI_SUCCESS);
      EXPECT_EQ(r.data[0], 0x22);
    });
    // The owner that comes back finds nothing of its own and no foreign answer.
    EXPECT_EQ(rig.Receive(8).status, IPMI_ERROR_TIMEOUT);
    rig.ExpectNothingLeaked();
  }
}

TEST(Guard, SignalWaits) {
  Rig rig;
  rig.bmc().SetSmsAtn(true);
  ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
  // OBF during another caller's exchange would be that exchange's: refused.
  rig.fw().RunAt(TPL_CALLBACK, [&] {
    ExpectRefused(rig, [&] { return rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_OBF, 100); },
                  "OBF from a callback");
    size_t accesses = rig.bus().Log().size();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 100), EFI_SUCCESS);
    EXPECT_EQ(rig.bus().Log().size(), accesses + 1);
  });
  // The owner waits for its own response.
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_OBF, 100), EFI_SUCCESS);
  EXPECT_EQ(rig.Receive(32).status, EFI_SUCCESS);

  // A callback may run a whole exchange inside an SMS_ATN wait.
  rig.bmc().SetSmsAtn(false);
  Outcome inner;
  rig.fw().InterruptAfter(model::IsPortAccess, 3, TPL_CALLBACK,
                          [&] { inner = Exchange(rig, TPL_CALLBACK); });
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 50), EFI_TIMEOUT);
  EXPECT_EQ(inner.sent, EFI_SUCCESS);
  EXPECT_EQ(inner.received.status, EFI_SUCCESS);
  rig.ExpectNothingLeaked();
}

// A caller that runs into a wait of the exchange it interrupted is refused
// also while that exchange's call is polling at length.
TEST(Guard, CallRunningForSecondsStillRefusesAtOnce) {
  Rig rig;
  rig.bmc().SetIbfStuck(true);
  size_t refused = 0;
  rig.fw().InterruptAfter(AnyCall, 2000, TPL_NOTIFY, [&] {
    uint64_t at = rig.fw().NowNs();
    ExpectAllRefused(rig);
    EXPECT_LT(rig.ElapsedMs(at), 1.0);
    refused++;
  });
  EXPECT_EQ(rig.Send(0x06, 0, 0x01), IPMI_ERROR_BUSY);  // the BMC's own busy, after 5 s
  EXPECT_EQ(refused, 1u);
  rig.bmc().SetIbfStuck(false);
  EXPECT_EQ(Exchange(rig, TPL_APPLICATION).received.status, EFI_SUCCESS);
  rig.ExpectNothingLeaked();
}

const std::string kRefusedUnload = "Error 800000000000000F unloading interface\r\n";

// Unload at each moment it must be refused: nothing is released, the protocol
// stays installed and the call or exchange in progress finishes.
TEST(GuardUnload, RefusedWhileACallRunsOrAnExchangeIsOpen) {
  struct Case {
    const char *name;
    std::function<bool(Call)> at;
    size_t nth;
    EFI_TPL tpl;
  } cases[] = {
      {"inside SendCommand", model::IsPortAccess, 3, TPL_NOTIFY},
      {"inside ReceiveResponse", model::IsPortAccess, 40, TPL_CALLBACK},
      {"between SendCommand and ReceiveResponse",
       [](Call c) { return c == Call::RaiseTPL; }, 2, TPL_NOTIFY},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    model::Platform p;
    model::DriverImage image;
    ASSERT_EQ(image.Load(), EFI_SUCCESS);
    auto *proto = model::InstalledProtocol(image.Handle());
    void *held = AllocateZeroed(16);  // what a teardown would release
    size_t blocks = p.fw.LivePoolBlocks();
    p.fw.ClearConsole();
    EFI_STATUS unloaded = EFI_SUCCESS;
    p.fw.InterruptAfter(c.at, c.nth, c.tpl, [&] {
      size_t live = p.fw.LivePoolBlocks();
      unloaded = image.Unload();
      EXPECT_EQ(p.fw.LivePoolBlocks(), live);
    });
    UINT8 netfn, lun, cmd, cc, data[32];
    UINT32 size = sizeof data;
    EXPECT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
    EXPECT_EQ(proto->ReceiveResponse(proto, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(unloaded, EFI_ACCESS_DENIED);
    EXPECT_EQ(p.fw.ConsoleText(), kRefusedUnload);
    EXPECT_TRUE(image.Loaded());
    EXPECT_EQ(model::InstalledProtocol(image.Handle()), proto);
    EXPECT_EQ(p.fw.LivePoolBlocks(), blocks);
    EXPECT_EQ(p.fw.CountCalls(Call::UninstallProtocolInterface), 0u);
    // Once the exchange is over the unload goes through and releases all.
    EXPECT_EQ(image.Unload(), EFI_SUCCESS);
    EXPECT_EQ(p.fw.LivePoolBlocks(), blocks - 1);
    EXPECT_EQ(p.fw.LiveEvents(), 0u);
    (void)held;
  }
}

// After a successful unload nothing of the driver is left to run: no event,
// no block; an instance pointer kept by a careless consumer touches nothing.
TEST(GuardUnload, SuccessLeavesNothingBehind) {
  model::Platform p;
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  auto *proto = model::InstalledProtocol(image.Handle());
  UINT8 netfn, lun, cmd, cc, data[32];
  UINT32 size = sizeof data;
  ASSERT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(proto->ReceiveResponse(proto, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
  p.fw.ClearConsole();
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  EXPECT_EQ(p.fw.ConsoleText(), "");
  EXPECT_EQ(p.fw.LiveEvents(), 0u);
  EXPECT_EQ(p.fw.LivePoolBlocks(), 0u);
  p.bus.ClearLog();
  EXPECT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), IPMI_ERROR_BUSY);
  EXPECT_TRUE(p.bus.Log().empty());
}

}  // namespace

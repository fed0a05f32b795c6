// Deadlines on the counter calibrated against Stall, and the waits bounded by them.
#include "DriverFixture.h"
#include "hw/Clock.h"

using namespace host;
using model::Call;

namespace {

// No wait ends before its time, and none later than this after it.
constexpr double kLateMs = 20;

struct Date {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint32_t ns;
};

// The counter's rate is measured once, at the first wait that must wait,
// against Stall, and counted in that wait's time; later waits call nothing
// but their condition.
TEST(Clock, RateIsMeasuredOnceAtTheFirstWaitThatWaits) {
  Rig rig;
  EXPECT_TRUE(WaitUntil([] { return TRUE; }, 5000));
  EXPECT_EQ(rig.fw().CountCalls(Call::Stall), 0u);
  uint64_t start = rig.fw().NowNs();
  auto poll = [&] {
    rig.fw().Advance(model::kModelIoCostNs);
    return FALSE;
  };
  EXPECT_FALSE(WaitUntil(poll, 3));
  EXPECT_EQ(rig.fw().CountCalls(Call::Stall), CalibrationStalls);
  EXPECT_GE(rig.ElapsedMs(start), 3);
  EXPECT_LE(rig.ElapsedMs(start), 3 + CalibrationStalls * CalibrationStallUs / 1000.0 + 0.1);
  for (auto &r : rig.fw().Calls()) EXPECT_EQ(r.arg, CalibrationStallUs);
  rig.fw().ClearCalls();
  start = rig.fw().NowNs();
  EXPECT_FALSE(WaitUntil(poll, 300));
  EXPECT_TRUE(rig.fw().Calls().empty());
  EXPECT_GE(rig.ElapsedMs(start), 300);
  EXPECT_LE(rig.ElapsedMs(start), 300.3);
}

// Stall waits at least the time asked, often more, never less: the slowest
// Stall only makes waits longer, the fastest of the measurements counts.
TEST(Clock, StallThatOverrunsNeverMakesAWaitEarly) {
  for (uint64_t overrun_ns : {0ull, 600ull, 200000ull, 2000000ull}) {
    SCOPED_TRACE(overrun_ns);
    Rig rig;
    rig.fw().SetStallOverrun(overrun_ns);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 300), EFI_TIMEOUT);
    EXPECT_GE(rig.ElapsedMs(start), 300);
    start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 1), EFI_TIMEOUT);
    EXPECT_GE(rig.ElapsedMs(start), 1);
  }
}

TEST(Clock, ConditionThatHoldsCostsNoFirmwareCall) {
  Rig rig;
  int tests = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++tests == 1; }, 5000));
  EXPECT_EQ(tests, 1);
  EXPECT_TRUE(rig.fw().Calls().empty());
}

// The condition is seen at the next poll after it came (the first wait that
// waits measures the rate first).
TEST(Clock, ConditionIsSeenSoonAfterItComes) {
  for (uint64_t comes_ns : {10000ull, 500000ull, 3000000ull, 40000000ull, 1000000000ull, 4900000000ull}) {
    SCOPED_TRACE(comes_ns);
    Rig rig;
    CounterTicksPerMs();
    uint64_t start = rig.fw().NowNs();
    auto comes = [&] {
      rig.fw().Advance(model::kOvmfIoCostNs);
      return rig.fw().NowNs() - start >= comes_ns;
    };
    EXPECT_TRUE(WaitUntil(comes, 5000));
    EXPECT_LE(rig.fw().NowNs() - start, comes_ns + model::kOvmfIoCostNs);
  }
}

// A wait of T ms lasts from T to T + 20 ms whatever a poll costs, up to 10
// ms. The rate is off only by what the measuring Stalls overran (0.06 % on
// OVMF under QEMU), which a wait of a minute or more shows.
TEST(Clock, WaitsLastTheirTimeWhateverAPollCosts) {
  for (uint64_t io_ns : {uint64_t{model::kOvmfIoCostNs * 10}, uint64_t{model::kModelIoCostNs}, uint64_t{10000000}}) {
    for (UINT32 timeout : {1u, 100u, 300u, 5000u}) {
      if (io_ns < model::kModelIoCostNs && timeout > 300) continue;  // millions of polls
      SCOPED_TRACE(testing::Message() << timeout << " ms, " << io_ns << " ns a port read");
      Rig rig;
      rig.fw().SetIoCost(io_ns);
      uint64_t start = rig.fw().NowNs();
      EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, timeout), EFI_TIMEOUT);
      EXPECT_GE(rig.ElapsedMs(start), timeout);
      EXPECT_LE(rig.ElapsedMs(start), timeout + kLateMs);
    }
  }
}

// Nothing wraps: a timeout of 2^32 - 1 ms is waited in full.
TEST(Clock, TimeoutsNearTwoToTheThirtyTwoAreWaitedInFull) {
  Rig rig;
  rig.fw().SetIoCost(3600ull * 1000000000ull);  // an hour a poll keeps this short
  uint64_t start = rig.fw().NowNs();
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 0xFFFFFFFFu), EFI_TIMEOUT);
  EXPECT_GE(rig.ElapsedMs(start), 4294967295.0);
  // The measuring Stalls' overrun (0.6 us in 1 ms) makes it 0.06 % late.
  EXPECT_LE(rig.ElapsedMs(start), 4294967295.0 * 1.0008 + 2 * 3600e3);
}

// Neither the real-time clock's resolution nor the calendar, nor anyone
// setting the clock, has any say in how long a wait lasts.
TEST(Clock, TheRealTimeClockHasNoSayInAWait) {
  struct Case {
    const char *name;
    Date start;
    bool whole_seconds;
    int64_t set_by_s;  // someone sets the clock 50 ms into the wait
    UINT32 timeout;
  } cases[] = {
      {"plain", {2026, 1, 15, 12, 0, 0, 0}, false, 0, 250},
      {"midnight", {2026, 1, 15, 23, 59, 59, 900000000}, false, 0, 250},
      {"month turn", {2026, 1, 31, 23, 59, 59, 950000000}, false, 0, 100},
      {"leap February", {2028, 2, 29, 23, 59, 59, 990000000}, false, 0, 30},
      {"new year", {2026, 12, 31, 23, 59, 59, 500000000}, false, 0, 1000},
      {"whole seconds, on the second", {2026, 1, 15, 12, 0, 0, 0}, true, 0, 300},
      {"whole seconds, late", {2026, 1, 15, 12, 0, 0, 990000000}, true, 0, 1},
      {"whole seconds, 5 s", {2026, 1, 15, 12, 0, 0, 33000000}, true, 0, 5000},
      {"set back a day", {2026, 1, 15, 12, 0, 0, 0}, false, -86400, 300},
      {"set forward a minute", {2026, 1, 15, 12, 0, 0, 0}, true, 60, 300},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto &d = c.start;
    rig.fw().SetDate(d.year, d.month, d.day, d.hour, d.minute, d.second, d.ns);
    rig.fw().SetRtcWholeSeconds(c.whole_seconds);
    rig.fw().StepRtcAt(rig.fw().NowNs() + 50000000, c.set_by_s);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, c.timeout), EFI_TIMEOUT);
    EXPECT_GE(rig.ElapsedMs(start), c.timeout);
    EXPECT_LE(rig.ElapsedMs(start), c.timeout + kLateMs);
  }
}

// A wait makes no call but port reads and Stall, both allowed up to
// TPL_HIGH_LEVEL: no GetTime, no timer event, so nothing of either can fail
// it, nor make it hang.
TEST(Clock, WaitsUseNothingButPortReadsAndStall) {
  Rig rig;
  rig.fw().InjectFailure(Call::GetTime, EFI_DEVICE_ERROR, 0, -1);
  rig.fw().InjectFailure(Call::CreateEvent, EFI_OUT_OF_RESOURCES, 0, -1);
  rig.fw().InjectFailure(Call::SetTimer, EFI_OUT_OF_RESOURCES, 0, -1);
  rig.fw().InjectFailure(Call::CheckEvent, EFI_INVALID_PARAMETER, 0, -1);
  uint64_t start = rig.fw().NowNs();
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_OBF, 300), EFI_TIMEOUT);
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 300), EFI_TIMEOUT);
  EXPECT_GE(rig.ElapsedMs(start), 600);
  EXPECT_LE(rig.ElapsedMs(start), 600 + 2 * kLateMs);
  for (auto &r : rig.fw().Calls()) {
    // RaiseTPL/RestoreTPL: the guard's, around the call.
    EXPECT_TRUE(r.call == Call::PciIoRead || r.call == Call::Stall || r.call == Call::RaiseTPL ||
                r.call == Call::RestoreTPL)
        << model::CallName(r.call);
  }
}

}  // namespace

namespace {

// As from a callback at TPL_NOTIFY, the first wait of the image included
// (it measures the counter's rate there): the time asked, at most 20 ms more.
TEST(Clock, AttentionWaitOfOneMsAtTplNotifyLastsItsTime) {
  Rig rig;
  for (int round = 0; round < 2; round++) {
    EFI_STATUS status = EFI_SUCCESS;
    uint64_t start = rig.fw().NowNs();
    rig.fw().RunAt(TPL_NOTIFY, [&] {
      status = rig.proto()->WaitForSignal(rig.proto(), IPMI_SIGNAL_SMS_ATN, 1);
    });
    EXPECT_EQ(status, EFI_TIMEOUT);
    EXPECT_GE(rig.ElapsedMs(start), 1);
    EXPECT_LE(rig.ElapsedMs(start), 1 + kLateMs);
  }
  EXPECT_EQ(rig.fw().BadTplChanges(), 0u);
}

}  // namespace

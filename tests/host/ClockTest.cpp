// Millisecond clock and the waits bounded by it, on the virtual RTC.
#include "DriverFixture.h"
#include "hw/Clock.h"

using namespace host;
using model::Call;

namespace {

struct Date {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  uint32_t ns;
};

TEST(Clock, MillisecondsFromDayAndTimeOfDay) {
  struct Case {
    Date date;
    uint32_t ms;
  } cases[] = {
      {{2026, 3, 1, 0, 0, 0, 0}, 86400000u},
      {{2026, 1, 31, 23, 59, 59, 999999999}, 2764799999u},
      {{2026, 1, 15, 12, 0, 0, 500000000}, 15u * 86400000u + 43200000u + 500u},
      {{2031, 7, 15, 12, 0, 0, 500999999}, 15u * 86400000u + 43200000u + 500u},  // month, year unused
  };
  Rig rig;
  rig.fw().SetPollCost(0);
  for (auto &c : cases) {
    auto &d = c.date;
    rig.fw().SetDate(d.year, d.month, d.day, d.hour, d.minute, d.second, d.ns);
    EXPECT_EQ(GetMilliseconds(), c.ms);
  }
}

// A timeout of 0 has passed at the first test. Any other counts from the
// clock's first step after it was set, so that the step under way at the
// start, of unknown length, never shortens it.
TEST(Clock, DeadlineCountsFromTheFirstStep) {
  Rig rig;
  rig.fw().SetPollCost(0);
  MS_DEADLINE deadline;
  SetDeadline(&deadline, 0);
  EXPECT_EQ(DeadlinePassed(&deadline), 1u);
  SetDeadline(&deadline, 5);
  EXPECT_EQ(DeadlinePassed(&deadline), 0u);
  rig.fw().Advance(1000000);  // the step under way ends: counting begins
  EXPECT_EQ(DeadlinePassed(&deadline), 0u);
  rig.fw().Advance(4000000);
  EXPECT_EQ(DeadlinePassed(&deadline), 0u);
  rig.fw().Advance(1000000);
  EXPECT_EQ(DeadlinePassed(&deadline), 1u);
}

// An attention wait that never sees SMS_ATN ends when its timeout has run,
// whatever the calendar does meanwhile.
TEST(Clock, WaitsEndOnTimeAcrossMidnightMonthAndYear) {
  struct Case {
    const char *name;
    Date start;
    bool whole_seconds;
    UINT32 timeout;
    double min_ms, max_ms;
  } cases[] = {
      {"plain", {2026, 1, 15, 12, 0, 0, 0}, false, 250, 250, 253},
      {"midnight", {2026, 1, 15, 23, 59, 59, 900000000}, false, 250, 250, 253},
      {"month turn", {2026, 1, 31, 23, 59, 59, 950000000}, false, 100, 100, 103},
      {"30-day month", {2026, 4, 30, 23, 59, 59, 0}, false, 2000, 2000, 2003},
      {"leap February", {2028, 2, 29, 23, 59, 59, 990000000}, false, 30, 30, 33},
      {"new year", {2026, 12, 31, 23, 59, 59, 500000000}, false, 1000, 1000, 1003},
      // An RTC without sub-second time: never shorter than the timeout, at
      // most one second longer, wherever in its second the wait starts.
      {"whole seconds, on the second", {2026, 1, 15, 12, 0, 0, 0}, true, 300, 1000, 2003},
      {"whole seconds, mid", {2026, 1, 15, 12, 0, 0, 300000000}, true, 100, 1000, 1703},
      {"whole seconds, late", {2026, 1, 15, 12, 0, 0, 990000000}, true, 300, 1000, 1013},
      {"whole seconds, 5 s", {2026, 1, 15, 12, 0, 0, 33000000}, true, 5000, 5000, 5970},
      {"whole seconds, month turn", {2026, 1, 31, 23, 59, 59, 300000000}, true, 100, 1000, 1703},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto &d = c.start;
    rig.fw().SetDate(d.year, d.month, d.day, d.hour, d.minute, d.second, d.ns);
    rig.fw().SetRtcWholeSeconds(c.whole_seconds);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x04, c.timeout), EFI_TIMEOUT);
    EXPECT_GE(rig.ElapsedMs(start), c.min_ms);
    EXPECT_LE(rig.ElapsedMs(start), c.max_ms);
  }
}

TEST(Clock, ClockSetDuringAWaitNeitherEndsNorStretchesIt) {
  struct Case {
    const char *name;
    int64_t step_s;
  } cases[] = {
      {"set back an hour", -3600},
      {"set back a day", -86400},
      {"set forward a minute", 60},  // counted as elapsed: the wait ends then
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.fw().StepRtcAt(rig.fw().NowNs() + 2000000000ULL, c.step_s);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x04, 10000), EFI_TIMEOUT);
    double expected = c.step_s < 0 ? 10000 : 2000;
    EXPECT_NEAR(rig.ElapsedMs(start), expected, 3);
  }
}

TEST(Clock, TimeoutsNearTwoToTheThirtyTwoAreWaitedInFull) {
  Rig rig;
  rig.fw().SetPollCost(3600ull * 1000000000ull);  // an hour per poll keeps this short
  uint64_t start = rig.fw().NowNs();
  EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x04, 0xFFFFFFFFu), EFI_TIMEOUT);
  EXPECT_GE(rig.ElapsedMs(start), 4294967295.0);
}

TEST(Clock, PassingGetTimeErrorsAreRiddenOut) {
  struct Case {
    int after, times;
  } cases[] = {{0, 1}, {5, 2}};  // at the start; twice in a row mid-wait
  for (auto &c : cases) {
    Rig rig;
    rig.fw().InjectFailure(Call::GetTime, EFI_DEVICE_ERROR, c.after, c.times);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x04, 300), EFI_TIMEOUT);
    EXPECT_NEAR(rig.ElapsedMs(start), 300, 3);
  }
}

TEST(Clock, FailingGetTimeEndsWaitsInsteadOfHanging) {
  struct Case {
    int good_calls;  // GetTime calls that succeed before it fails for good
  } cases[] = {{0}, {1}, {20}};
  for (auto &c : cases) {
    Rig rig;
    rig.fw().InjectFailure(Call::GetTime, EFI_DEVICE_ERROR, c.good_calls, -1);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x20, 60000), EFI_TIMEOUT);
    EXPECT_EQ(rig.proto()->WaitForSignal(rig.proto(), 0x04, 60000), EFI_TIMEOUT);
    EXPECT_LT(rig.ElapsedMs(start), 2.0 * c.good_calls + 10);
  }
}

}  // namespace

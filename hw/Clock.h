// Millisecond clock from the real-time clock, and deadlines on it.
#pragma once

#include "driver/EfiBase.h"

constexpr UINT32 MsPerDay = 86400000;

// A deadline keeps the time still to run and the last reading, rather than an
// absolute end: the clock falls back when the month turns (it counts only the
// day of the month), and an absolute end set late in a month would then lie
// weeks ahead. Each test subtracts the time elapsed since the previous one.
// Nothing wraps either: a timeout near 2^32 ms is waited in full, where an
// absolute end would wrap to a small value and count as passed at once.
// Time counts from the clock's first step after the wait began: the part of
// the step under way at the start is unknown (up to a second on an RTC that
// shows whole seconds), so counting it could end a wait early.
struct MS_DEADLINE {
  UINT32 LastReading;
  UINT32 Remaining;
  BOOLEAN HaveReading;  // a reading succeeded
  BOOLEAN Counting;     // the clock has stepped since then: time counts
  UINT8 Failures;       // failed readings in a row
};

// A passing RTC error is ridden out; this many in a row end the wait, since
// the time can no longer be told.
constexpr UINT8 ClockFailuresTolerated = 3;

// Returns (Day * 86400 + Hour * 3600 + Minute * 60 + Second) * 1000 +
// Nanosecond / 1e6 of the RTC now; whatever GetTime left in a zeroed record
// when it fails.
UINT32 GetMilliseconds();
// Starts a wait of Timeout ms: reads the clock once (a failed reading is
// made up for at the first test).
VOID SetDeadline(MS_DEADLINE *Deadline, UINT32 Timeout);
// Returns 1 once the timeout has elapsed since the clock's first step in the
// wait (at once for a timeout of 0), or when the clock failed three times in
// a row; else 0. On a clock of step S a wait of T ms so lasts from T to T
// rounded up to a multiple of S, plus S.
UINT32 DeadlinePassed(MS_DEADLINE *Deadline);

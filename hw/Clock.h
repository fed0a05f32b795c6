// Deadlines for the driver's waits, on the time stamp counter calibrated
// against Stall.
#pragma once

#include "base/EfiBase.h"

// Measured on OVMF under QEMU (the firmware test's "timebase" mode), the
// firmware's own time bases each fail a wait somewhere it must work: the
// real-time clock shows whole seconds; timer events fire on a 10 ms tick, up
// to a tick early, and never inside a timer callback (the tick that would
// signal them is the one being served); and a wait counted in Stall calls
// misses the time between them, which under load came to 3 % of the wait.
// So a wait reads the time stamp counter, which runs at any TPL and costs
// no firmware call, at the rate measured once against Stall: UEFI has Stall
// wait at least the time asked, so the rate measured is never below the true
// one, and no wait ends early while the counter keeps its rate (every x86-64
// processor with an invariant TSC; under QEMU it follows the host's).
struct MS_DEADLINE {
  UINT32 Timeout;   // ms
  BOOLEAN Started;  // the wait has missed its condition once
  UINT64 Start;     // the counter then
};

// The rate is the fastest of a few Stalls of this length: the one that the
// firmware (or, under QEMU, the host's load) disturbed least. Taken at the first wait that must wait (counted in
// that wait's time), so a driver whose conditions always hold never takes it.
constexpr UINTN CalibrationStallUs = 1000;
constexpr UINT32 CalibrationStalls = 4;

// Returns the counter ticks per ms, measuring them first if no wait has yet;
// never 0.
UINT64 CounterTicksPerMs();
// Starts a wait of Timeout ms. Makes no firmware call and reads no counter.
inline VOID SetDeadline(MS_DEADLINE *Deadline, UINT32 Timeout) {
  Deadline->Timeout = Timeout;
  Deadline->Started = FALSE;
  Deadline->Start = 0;
}
// Returns TRUE once Timeout ms have passed since the first test (at once for
// a timeout of 0), else FALSE. The first test reads the counter (and may
// measure its rate); the later ones read it only.
BOOLEAN DeadlinePassed(MS_DEADLINE *Deadline);

// The rest of WaitUntil once Holds has failed at its first call. Out of line:
// the caller's code stays a port read and a test.
template <typename CONDITION>
[[gnu::noinline]] BOOLEAN WaitUntilMissed(CONDITION Holds, UINT32 Timeout) {
  MS_DEADLINE Deadline;
  SetDeadline(&Deadline, Timeout);
  for (;;) {
    if (DeadlinePassed(&Deadline)) return FALSE;
    if (Holds()) return TRUE;
  }
}

// The same, also giving up once AbsentMs have passed while Absent() (asked
// after each poll of Holds) has been TRUE every time: for a register that
// nothing decodes, where waiting the whole Timeout would only cost time.
template <typename CONDITION, typename ABSENT>
[[gnu::noinline]] BOOLEAN WaitUntilMissed(CONDITION Holds, UINT32 Timeout, ABSENT Absent,
                                          UINT32 AbsentMs) {
  MS_DEADLINE Deadline, Silence;
  SetDeadline(&Deadline, Timeout);
  SetDeadline(&Silence, AbsentMs);
  BOOLEAN Answered = FALSE;
  for (;;) {
    if (DeadlinePassed(&Deadline)) return FALSE;
    if (Holds()) return TRUE;
    Answered = Answered || !Absent();
    if (!Answered && DeadlinePassed(&Silence)) return FALSE;
  }
}

// Polls Holds() until it returns TRUE or Timeout ms have passed. Returns
// TRUE when the condition came, FALSE when the time ran out. Holds is called
// at least once, also for a timeout of 0, and a pass of the loop is a call of
// Holds and a counter read; a condition that holds at the first call costs
// no firmware call and no counter read.
template <typename CONDITION>
[[gnu::always_inline]] inline BOOLEAN WaitUntil(CONDITION Holds, UINT32 Timeout) {
  if (Holds()) return TRUE;
  return WaitUntilMissed(Holds, Timeout);
}

#if defined(IPMI_HOST_BUILD)
// The host's stand-in for the counter: the platform model's virtual clock.
extern UINT64 (*HostCounter)();
#endif

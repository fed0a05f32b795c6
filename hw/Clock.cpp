#include "hw/Clock.h"

#if defined(IPMI_HOST_BUILD)
UINT64 (*HostCounter)();
static UINT64 ReadCounter() { return HostCounter(); }
#else
static UINT64 ReadCounter() {
  UINT32 Lo, Hi;
  // lfence: the reading is not taken before the polls it follows.
  __asm__ __volatile__("lfence; rdtsc" : "=a"(Lo), "=d"(Hi)::"memory");
  return ((UINT64)Hi << 32) | Lo;
}
#endif

static UINT64 TicksPerMs IMAGE_STATE;

UINT64 CounterTicksPerMs() {
  if (TicksPerMs == 0) {
    UINT64 Fastest = ~0ULL;
    for (UINT32 Stall = 0; Stall < CalibrationStalls; Stall++) {
      UINT64 Before = ReadCounter();
      BS->Stall(CalibrationStallUs);
      UINT64 Ticks = ReadCounter() - Before;
      if (Ticks < Fastest) Fastest = Ticks;
    }
    // Rounded up: a rate a fraction too high only lengthens a wait.
    UINT64 PerMs = (Fastest * 1000 + CalibrationStallUs - 1) / CalibrationStallUs;
    // A nested wait (a callback's) may have measured it meanwhile: either
    // value is a sound one.
    TicksPerMs = PerMs ? PerMs : 1;
  }
  return TicksPerMs;
}

BOOLEAN DeadlinePassed(MS_DEADLINE *Deadline) {
  if (Deadline->Timeout == 0) {
    return TRUE;
  }
  if (!Deadline->Started) {
    Deadline->Started = TRUE;
    Deadline->Start = ReadCounter();
    CounterTicksPerMs();
  }
  // At most about 2^32 ms times a 10 GHz counter's 10^7 ticks: no overflow.
  return ReadCounter() - Deadline->Start >= (UINT64)Deadline->Timeout * CounterTicksPerMs();
}

#include "hw/Clock.h"

static EFI_STATUS ReadMilliseconds(UINT32 *Milliseconds) {
  EFI_TIME Time = {};
  EFI_TIME_CAPABILITIES Capabilities = {};
  EFI_STATUS Status = RT->GetTime(&Time, &Capabilities);
  *Milliseconds = ((UINT32)Time.Day * 86400U + (UINT32)Time.Hour * 3600U +
                   (UINT32)Time.Minute * 60U + (UINT32)Time.Second) * 1000U +
                  Time.Nanosecond / 1000000U;
  return Status;
}

UINT32 GetMilliseconds() {
  UINT32 Milliseconds;
  ReadMilliseconds(&Milliseconds);
  return Milliseconds;
}

VOID SetDeadline(MS_DEADLINE *Deadline, UINT32 Timeout) {
  UINT32 Now;
  Deadline->HaveReading = !EFI_ERROR(ReadMilliseconds(&Now));
  Deadline->LastReading = Deadline->HaveReading ? Now : 0;
  Deadline->Counting = FALSE;
  Deadline->Remaining = Timeout;
  Deadline->Failures = 0;
}

// A reading below the last one: the month turned, or the clock was set back.
static UINT32 ElapsedAcrossFallBack(UINT32 Last, UINT32 Now) {
  // A month's turn goes from day 28 or later to day 1; count it as the one
  // midnight crossing it is.
  if (Now / MsPerDay == 1 && Last / MsPerDay >= 28) {
    return (MsPerDay - Last % MsPerDay) + Now % MsPerDay;
  }
  // A clock set back: the time lost is unknown, so none is counted and the
  // wait goes on from the new reading.
  return 0;
}

UINT32 DeadlinePassed(MS_DEADLINE *Deadline) {
  if (Deadline->Remaining == 0) {
    return 1;
  }
  UINT32 Now;
  if (EFI_ERROR(ReadMilliseconds(&Now))) {
    // Without a clock the wait cannot be bounded: end it, unless the error passes.
    return ++Deadline->Failures >= ClockFailuresTolerated ? 1 : 0;
  }
  Deadline->Failures = 0;
  if (!Deadline->HaveReading || !Deadline->Counting) {
    // Any change is a step, a fall-back included; the next one counts.
    Deadline->Counting = Deadline->HaveReading && Now != Deadline->LastReading;
    Deadline->HaveReading = TRUE;
    Deadline->LastReading = Now;
    return 0;
  }
  UINT32 Elapsed;
  if (Now >= Deadline->LastReading) {
    Elapsed = Now - Deadline->LastReading;
  } else {
    Elapsed = ElapsedAcrossFallBack(Deadline->LastReading, Now);
  }
  if (Elapsed >= Deadline->Remaining) {
    return 1;
  }
  Deadline->Remaining -= Elapsed;
  Deadline->LastReading = Now;
  return 0;
}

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
  Deadline->Started = !EFI_ERROR(ReadMilliseconds(&Now));
  Deadline->LastReading = Deadline->Started ? Now : 0;
  Deadline->Remaining = Timeout;
}

UINT32 DeadlinePassed(MS_DEADLINE *Deadline) {
  UINT32 Now;
  // Without a clock there is no way to bound the wait: end it now.
  if (EFI_ERROR(ReadMilliseconds(&Now))) {
    return 1;
  }
  UINT32 Elapsed;
  if (!Deadline->Started) {
    Deadline->Started = TRUE;
    Elapsed = 0;
  } else if (Now >= Deadline->LastReading) {
    Elapsed = Now - Deadline->LastReading;
  } else {
    // The clock fell back: the month turned (or the clock was set back).
    // Count it as one midnight crossing, which is what a month's turn is.
    Elapsed = (MsPerDay - Deadline->LastReading % MsPerDay) + Now % MsPerDay;
  }
  if (Elapsed >= Deadline->Remaining) {
    return 1;
  }
  Deadline->Remaining -= Elapsed;
  Deadline->LastReading = Now;
  return 0;
}

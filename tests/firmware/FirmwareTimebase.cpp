// The "timebase" mode: what each time base OVMF offers is worth for the
// driver's waits, measured against the TSC (itself calibrated on the RTC's
// second edges over several seconds). A report, not a test; its lines start
// with "TIMEBASE ".
#include "FirmwareTest.h"
#include "hw/TimerArch.h"

namespace fwtest {
namespace {

EFI_GUID TimerArchGuid = EFI_TIMER_ARCH_PROTOCOL_GUID;
// UEFI 2.4 EFI_TIMESTAMP_PROTOCOL.
EFI_GUID TimestampGuid = {0xAFBFDE41, 0x2E6E, 0x4262, {0xBA, 0x65, 0x62, 0xB9, 0x23, 0x6E, 0x54, 0x95}};
struct TIMESTAMP_PROPERTIES {
  UINT64 Frequency, EndValue;
};
// Calls go through these slots by position, so the order and EFIAPI must match what the firmware
// publishes.
struct TIMESTAMP_PROTOCOL {
  UINT64(EFIAPI *GetTimestamp)();
  EFI_STATUS(EFIAPI *GetProperties)(TIMESTAMP_PROPERTIES *Properties);
};

// RunTimebase must set this before anything calls Us, which divides by it.
UINT64 TicksPerMs;  // from the RTC
// Callers that pass ticks already multiplied by 1000 get nanoseconds back instead of microseconds.
UINT64 Us(UINT64 Ticks) { return Ticks * 1000 / TicksPerMs; }

// Polls the clock until its seconds field changes, so the return falls just after an edge. A first
// call waits for whatever is left of the current second; calls made back to back then last one
// second each.
VOID SecondEdge() {
  EFI_TIME Start, Now;
  RT->GetTime(&Start, nullptr);
  do RT->GetTime(&Now, nullptr);
  while (Now.Second == Start.Second);
}

struct SPREAD {
  UINT64 Min, Max;
};
constexpr UINT32 Trials = 16;

template <typename OP>
SPREAD Spread(OP Op) {
  // Min starts at the largest value and Max at 0, so the first trial replaces both. A trial that
  // gave up returns 0 and so shows up as Min.
  SPREAD S = {~0ULL, 0};
  for (UINT32 I = 0; I < Trials; I++) {
    UINT64 V = Op();
    if (V < S.Min) S.Min = V;
    if (V > S.Max) S.Max = V;
  }
  return S;
}

// Microseconds from SetTimer(relative) until CheckEvent first says fired;
// given up (reported as 0) after 2 s counted in Stall(100) steps.
UINT64 TimerOnce(UINT64 Hundreds) {
  EFI_EVENT Timer;
  if (EFI_ERROR(BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Timer))) return 0;
  UINT64 Start = ReadTsc();
  BS->SetTimer(Timer, TimerRelative, Hundreds);
  UINT32 Stalls = 0;
  while (BS->CheckEvent(Timer) != EFI_SUCCESS) {
    // Waits above 0.5 s (5000000 units of 100 ns) are polled without Stall and have no give-up
    // limit. Shorter ones sleep 100 us between polls, so their result can be late by about one
    // such step.
    if (Hundreds > 5000000 || Stalls > 20000) continue;
    BS->Stall(100);
    if (++Stalls > 20000) break;
  }
  UINT64 Ticks = ReadTsc() - Start;
  BS->CloseEvent(Timer);
  // The loop leaves with 20001 only when it gave up, after about 2 s of stalls; 0 then stands for
  // "not fired".
  return Stalls > 20000 ? 0 : Us(Ticks);
}

const UINT64 TimerCasesUs[] = {1000, 5000, 10000, 11000, 20000, 100000};

VOID ReportTimers(const CHAR16 *Where) {
  for (UINT64 T : TimerCasesUs) {
    // SetTimer counts in 100 ns units, hence the factor 10: 1000 us becomes 10000.
    SPREAD S = Spread([&] { return TimerOnce(T * 10); });
    Print(W("TIMEBASE   timer event %6ld us %s: fired after %ld to %ld us\n"), T, Where, S.Min,
          S.Max);
  }
}

template <typename OP>
UINT64 CostNs(OP Op) {
  constexpr UINT32 N = 200;
  UINT64 Start = ReadTsc();
  for (UINT32 I = 0; I < N; I++) Op();
  // Scaling the ticks by 1000 first makes Us return nanoseconds. With 3000000 ticks per ms, 600000
  // ticks for the 200 calls give 200000 ns, so 1000 ns per call. The loop's own overhead is
  // included.
  return Us((ReadTsc() - Start) * 1000) / N;
}

// Written in the timer callback and polled by FromCallback; volatile makes the loop read it again
// on each pass.
volatile BOOLEAN CallbackDone;
// Runs at the TPL its event was created with and repeats the timer and Stall measurements there.
// The flag is set last, because FromCallback closes the event once it sees it.
VOID EFIAPI InCallback(EFI_EVENT, VOID *Context) {
  // One try: a timer that does not fire here costs 2 s.
  Print(W("TIMEBASE   timer event 10 ms %s: fired after %ld us (0: not within 2 s)\n"),
        (const CHAR16 *)Context, TimerOnce(100000));
  SPREAD S = Spread([] {
    UINT64 Start = ReadTsc();
    BS->Stall(1000);
    return Us(ReadTsc() - Start);
  });
  Print(W("TIMEBASE   Stall(1000) %s: %ld to %ld us\n"), (const CHAR16 *)Context, S.Min, S.Max);
  CallbackDone = TRUE;
}

// Must be called below Tpl: the callback is dispatched only while the current TPL is lower, and
// the wait for CallbackDone has no limit.
VOID FromCallback(EFI_TPL Tpl, const CHAR16 *Where) {
  EFI_EVENT Event;
  CallbackDone = FALSE;
  if (EFI_ERROR(BS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, Tpl, InCallback, (VOID *)Where,
                                &Event))) {
    Print(W("TIMEBASE   no callback event at TPL %d\n"), Tpl);
    return;
  }
  // Fires 1 ms from now. CallbackDone was cleared before this, so a quick callback cannot have its
  // result overwritten.
  BS->SetTimer(Event, TimerRelative, 10000);
  while (!CallbackDone) BS->Stall(1000);
  BS->CloseEvent(Event);
}

}  // namespace

VOID RunTimebase(const TEST_MODE &) {
  // The TSC against the RTC's second edges: 3 s.
  SecondEdge();
  UINT64 Start = ReadTsc();
  // The call before Start lined the reading up with an edge, so these three cover 3 full seconds,
  // or the 3000 ms divided by below.
  for (int I = 0; I < 3; I++) SecondEdge();
  TicksPerMs = (ReadTsc() - Start) / 3000;
  UINT32 Eax, Ebx, Ecx, Edx;
  __asm__ __volatile__("cpuid" : "=a"(Eax), "=b"(Ebx), "=c"(Ecx), "=d"(Edx) : "a"(0x80000007), "c"(0));
  // CPUID leaf 0x80000007 reports the invariant TSC in EDX bit 8; without it the tick rate may
  // change with the processor's power state.
  Print(W("TIMEBASE TSC: %ld ticks per ms against the RTC over 3 s; invariant TSC bit %d\n"),
        TicksPerMs, (Edx >> 8) & 1);
  Start = ReadTsc();
  BS->Stall(1000000);
  Print(W("TIMEBASE   Stall(1 s) took %ld us by it\n"), Us(ReadTsc() - Start));
  Print(W("TIMEBASE   timer event 1 s took %ld us by it\n"), TimerOnce(10000000));

  EFI_TIME Time;
  EFI_TIME_CAPABILITIES Caps;
  RT->GetTime(&Time, &Caps);
  Print(W("TIMEBASE GetTime: Nanosecond %d, Resolution %d, Accuracy %d, cost %ld ns\n"),
        Time.Nanosecond, Caps.Resolution, Caps.Accuracy,
        CostNs([&] { RT->GetTime(&Time, nullptr); }));

  EFI_TIMER_ARCH_PROTOCOL *TimerArch = nullptr;
  UINT64 Period = 0;
  EFI_STATUS Status = BS->LocateProtocol(&TimerArchGuid, nullptr, (VOID **)&TimerArch);
  // Status ends up as the result of whichever call failed first, and Period stays 0 if the
  // protocol is missing.
  if (!EFI_ERROR(Status)) Status = TimerArch->GetTimerPeriod(TimerArch, &Period);
  Print(W("TIMEBASE Timer arch protocol: %r, period %ld x 100 ns\n"), Status, Period);

  TIMESTAMP_PROTOCOL *Timestamp = nullptr;
  Status = BS->LocateProtocol(&TimestampGuid, nullptr, (VOID **)&Timestamp);
  Print(W("TIMEBASE Timestamp protocol: %r\n"), Status);
  if (!EFI_ERROR(Status)) {
    TIMESTAMP_PROPERTIES P = {};
    Timestamp->GetProperties(&P);
    Print(W("TIMEBASE   frequency %ld Hz, end value 0x%lx, cost %ld ns\n"), P.Frequency,
          P.EndValue, CostNs([&] { Timestamp->GetTimestamp(); }));
  }

  Print(W("TIMEBASE Stall (16 trials each):\n"));
  const UINTN StallCases[] = {1, 10, 100, 1000, 10000};
  for (UINTN T : StallCases) {
    SPREAD S = Spread([&] {
      UINT64 Begin = ReadTsc();
      BS->Stall(T);
      // The extra factor 1000 gives nanoseconds, since a 1 us stall would be lost in whole
      // microseconds.
      return Us((ReadTsc() - Begin) * 1000);
    });
    Print(W("TIMEBASE   Stall(%5d us): %ld to %ld ns\n"), T, S.Min, S.Max);
  }

  Print(W("TIMEBASE Timer events, polled with CheckEvent (16 trials each; 0: never fired within 2 s):\n"));
  ReportTimers(W("at TPL_APPLICATION"));
  EFI_TPL Old = BS->RaiseTPL(TPL_NOTIFY);
  ReportTimers(W("at TPL_NOTIFY"));
  // The TPL has to come down again before FromCallback, whose callbacks could not run while
  // TPL_NOTIFY is held.
  BS->RestoreTPL(Old);
  FromCallback(TPL_CALLBACK, W("in a TPL_CALLBACK timer callback"));
  FromCallback(TPL_NOTIFY, W("in a TPL_NOTIFY timer callback"));

  Print(W("TIMEBASE Costs per call:\n"));
  EFI_EVENT Armed;
  BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Armed);
  // Armed 5 s ahead so that the CheckEvent calls timed below meet a pending event, not a fired
  // one.
  BS->SetTimer(Armed, TimerRelative, 50000000);
  Print(W("TIMEBASE   CheckEvent %ld ns, Stall(0) %ld ns, Stall(1) %ld ns, rdtsc %ld ns\n"),
        CostNs([&] { BS->CheckEvent(Armed); }), CostNs([] { BS->Stall(0); }),
        CostNs([] { BS->Stall(1); }), CostNs([] { ReadTsc(); }));
  Print(W("TIMEBASE   CreateEvent+SetTimer+CloseEvent %ld ns, SetTimer %ld ns\n"), CostNs([] {
          EFI_EVENT E;
          BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &E);
          BS->SetTimer(E, TimerRelative, 50000000);
          BS->CloseEvent(E);
        }),
        CostNs([&] { BS->SetTimer(Armed, TimerRelative, 50000000); }));
  BS->CloseEvent(Armed);
  EFI_GUID RootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *Bridge = nullptr;
  BS->LocateProtocol(&RootBridgeGuid, nullptr, (VOID **)&Bridge);
  UINT64 Byte = 0;
  // Bridge stays nullptr when no root bridge protocol is found, and the port read costs are then
  // left out.
  if (Bridge != nullptr) {
    Print(W("TIMEBASE   root bridge Io.Read of 0xCA3 %ld ns; read+Stall(10) %ld ns, read+Stall(100) %ld ns\n"),
          CostNs([&] { Bridge->Io.Read(Bridge, EfiPciIoWidthUint8, 0xCA3, 1, &Byte); }),
          CostNs([&] { Bridge->Io.Read(Bridge, EfiPciIoWidthUint8, 0xCA3, 1, &Byte); BS->Stall(10); }),
          CostNs([&] { Bridge->Io.Read(Bridge, EfiPciIoWidthUint8, 0xCA3, 1, &Byte); BS->Stall(100); }));
  }
  // No condition is ever put to this check, so its destructor counts it as passed and prints the
  // PASS line after the whole report.
  Check C(W("timebase"));
}

}  // namespace fwtest

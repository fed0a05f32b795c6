// The driver under bad input and an unsteady BMC, in OVMF: a consumer told of
// the protocol inside its installation, arguments it must refuse, the request
// after each kind of failure, waits timed against the TSC on OVMF's
// whole-second clock, and back-to-back exchanges while the BMC goes away.
#include "FirmwareTest.h"
#include "ipmi/Kcs.h"

namespace fwtest {
namespace {

EFI_GUID IpmiGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
constexpr UINT8 CmdGetGlobalEnables = 0x2F;  // one QEMU's BMC answers

// ---- a consumer that registered before the driver was loaded ----

struct CONSUMER {
  VOID *Registration;
  UINT32 Calls;
  UINT16 BaseSeen;
  EXCHANGE X;
};

VOID EFIAPI ConsumerNotify(EFI_EVENT, VOID *Context) {
  auto *Consumer = static_cast<CONSUMER *>(Context);
  IPMI_TRANSPORT_PROTOCOL *Ipmi = nullptr;
  if (EFI_ERROR(BS->LocateProtocol(&IpmiGuid, Consumer->Registration, (VOID **)&Ipmi))) return;
  Consumer->Calls++;
  Consumer->BaseSeen = Ipmi->KcsBaseAddress;
  Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &Consumer->X);
}

// ---- arguments the protocol must refuse ----

// Address 0, hidden from the compiler: OVMF maps page 0, so a driver that
// used a NULL buffer would read or write there without a fault.
volatile UINT8 *PageZero() {
  UINTN Address = 0;
  __asm__("" : "+r"(Address));
  return reinterpret_cast<volatile UINT8 *>(Address);
}
constexpr UINTN CanarySize = 64;

VOID CheckRefusedArguments(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("refused-arguments"));
  UINT8 Saved[CanarySize];
  volatile UINT8 *Zero = PageZero();
  for (UINTN Index = 0; Index < CanarySize; Index++) {
    Saved[Index] = Zero[Index];
    Zero[Index] = (UINT8)(0xC0 + Index);
  }
  struct SEND_CASE {
    UINT8 NetFn, Lun;
    BOOLEAN NullData;
    UINT32 Size;
  } Sends[] = {
      {NetFnApp, 0, TRUE, 1}, {NetFnApp, 0, TRUE, 5},    {NetFnApp, 0, TRUE, 64},
      {NetFnApp, 0, TRUE, 4096}, {NetFnApp, 4, FALSE, 0}, {NetFnApp, 8, FALSE, 0},
      {0x40, 0, FALSE, 0},      {0xFF, 3, FALSE, 0},
  };
  UINT8 Byte = 0;
  for (const SEND_CASE &S : Sends) {
    if (!C.Status(W("SendCommand"),
                  Ipmi->SendCommand(Ipmi, S.NetFn, S.Lun, CmdGetDeviceId,
                                    S.NullData ? nullptr : &Byte, S.Size),
                  EFI_INVALID_PARAMETER)) {
      Print(W("  NetFn 0x%x, LUN %d, DataSize %d\n"), S.NetFn, S.Lun, S.Size);
    }
  }
  // A response waits, so that a driver which went ahead would write it out.
  EXCHANGE Pending;
  Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &Pending, 0, ReceiveAlways);
  C.Status(W("SendCommand before the receives"), Pending.SendStatus, EFI_SUCCESS);
  for (UINTN Null = 0; Null < 6; Null++) {
    UINT8 Out[4], Data[16];
    UINT32 Size = sizeof(Data);
    EFI_STATUS Status = Ipmi->ReceiveResponse(
        Ipmi, Null == 0 ? nullptr : &Out[0], Null == 1 ? nullptr : &Out[1],
        Null == 2 ? nullptr : &Out[2], Null == 3 ? nullptr : &Out[3], Null == 4 ? nullptr : Data,
        Null == 5 ? nullptr : &Size);
    if (!C.Status(W("ReceiveResponse"), Status, EFI_INVALID_PARAMETER)) {
      Print(W("  output %d NULL\n"), Null);
    }
  }
  UINTN Changed = 0;
  for (UINTN Index = 0; Index < CanarySize; Index++) {
    Changed += Zero[Index] != (UINT8)(0xC0 + Index);
    Zero[Index] = Saved[Index];
  }
  C.Equal(W("bytes at address 0 changed"), Changed, 0);
}

// ---- the request after a failure ----

VOID CheckNextExchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, const CHAR16 *Name, EFI_STATUS Failed,
                       EFI_STATUS Want, UINT8 Cmd = CmdGetDeviceId, BOOLEAN Send = TRUE) {
  Check C(Name);
  C.Status(W("the failing call"), Failed, Want);
  EXCHANGE X;
  if (Send) {
    Exchange(Ipmi, NetFnApp, Cmd, nullptr, 0, &X);
  } else {
    X.SendStatus = EFI_SUCCESS;
    X.Overran = FALSE;
    X.DataSize = sizeof(X.Data);
    X.ReceiveStatus = Ipmi->ReceiveResponse(Ipmi, &X.NetFn, &X.Lun, &X.Cmd, &X.CompletionCode,
                                            X.Data, &X.DataSize);
  }
  ExpectAnswered(C, X, NetFnApp, Cmd);
}

VOID CheckRequestsStandAlone(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  UINT8 NetFn, Lun, Cmd, Cc, Data[32];
  UINT32 Size = sizeof(Data);
  // Nothing outstanding: the read waits its 5 s for OBF and aborts.
  TscTicksPerMs();
  EFI_STATUS Status = EFI_SUCCESS;
  auto Measure = [&] {
    UINT64 Start = ReadTsc();
    Size = sizeof(Data);
    Status = Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size);
    UINT64 Us = TscToUs(ReadTsc() - Start);
    Print(W("  ReceiveResponse with nothing outstanding: %r after %ld us\n"), Status, Us);
    return Us;
  };
  {
    Check C(W("kcs-timeout-keeps-its-time"));
    WithinAfterRetries(C, W("microseconds"), Measure, kcs::BufferWaitTimeout * 1000ULL,
                       (kcs::BufferWaitTimeout + WaitLateMs) * 1000);
  }
  CheckNextExchange(Ipmi, W("after-receive-with-nothing-outstanding"), Status, IPMI_ERROR_TIMEOUT);
  // A capacity the driver cannot take leaves the response in the BMC.
  Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0);
  Size = 0xFFFFFFFF;
  CheckNextExchange(Ipmi, W("after-refused-capacity"),
                    Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size),
                    EFI_INVALID_PARAMETER);
  // Two requests in a row: the response read is the second one's.
  Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0);
  CheckNextExchange(Ipmi, W("after-two-requests-in-a-row"),
                    Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetGlobalEnables, nullptr, 0),
                    EFI_SUCCESS, CmdGetGlobalEnables, FALSE);
}

// ---- waits against the TSC ----

struct WAIT_CASE {
  UINT32 OffsetMs;  // into the real-time clock's second when the wait starts
  UINT32 TimeoutMs;
};

// WaitForSignal(SMS_ATN) with no attention up: the whole time, at most 20 ms
// more. Returns FALSE when a wait was off.
BOOLEAN TimedAttentionWait(Check &C, IPMI_TRANSPORT_PROTOCOL *Ipmi, UINT32 TimeoutMs,
                           const CHAR16 *Where) {
  BOOLEAN StatusOk = TRUE;
  auto Measure = [&] {
    UINT64 Start = ReadTsc();
    EFI_STATUS Status = Ipmi->WaitForSignal(Ipmi, IPMI_SIGNAL_SMS_ATN, TimeoutMs);
    UINT64 Us = TscToUs(ReadTsc() - Start);
    Print(W("  WaitForSignal(SMS_ATN, %d) %s: %ld us\n"), TimeoutMs, Where, Us);
    StatusOk = C.Status(W("WaitForSignal"), Status, EFI_TIMEOUT) && StatusOk;
    return Us;
  };
  BOOLEAN InTime = WithinAfterRetries(C, W("microseconds"), Measure, TimeoutMs * 1000ULL,
                                      (TimeoutMs + WaitLateMs) * 1000);
  return StatusOk && InTime;
}

VOID CheckWaitDurations(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  const WAIT_CASE Cases[] = {{0, 1},     {500, 1},   {0, 300},   {150, 300},
                             {850, 300}, {990, 300}, {400, 1000}};
  TscTicksPerMs();
  Check C(W("waits-keep-their-time"));
  for (const WAIT_CASE &Case : Cases) {
    SyncToClockStep();
    if (Case.OffsetMs) BS->Stall(Case.OffsetMs * 1000);
    if (!TimedAttentionWait(C, Ipmi, Case.TimeoutMs, W("at TPL_APPLICATION"))) {
      Print(W("  started %d ms into a second\n"), Case.OffsetMs);
    }
  }
}

// Waits inside a timer callback, where OVMF's timer events do not fire.
struct CALLBACK_WAITS {
  IPMI_TRANSPORT_PROTOCOL *Ipmi;
  Check *C;
  const CHAR16 *Where;
  volatile BOOLEAN Done;
};

VOID EFIAPI WaitInCallback(EFI_EVENT, VOID *Context) {
  auto *Waits = static_cast<CALLBACK_WAITS *>(Context);
  if (!Waits->Done) {
    const UINT32 Timeouts[] = {1, 1, 300};
    for (UINT32 TimeoutMs : Timeouts) TimedAttentionWait(*Waits->C, Waits->Ipmi, TimeoutMs, Waits->Where);
  }
  Waits->Done = TRUE;
}

VOID CheckWaitsInCallbacks(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  struct {
    EFI_TPL Tpl;
    const CHAR16 *Where;
  } Levels[] = {{TPL_CALLBACK, W("in a TPL_CALLBACK timer callback")},
                {TPL_NOTIFY, W("in a TPL_NOTIFY timer callback")}};
  TscTicksPerMs();
  Check C(W("waits-keep-their-time-in-callbacks"));
  for (auto &Level : Levels) {
    CALLBACK_WAITS Waits = {Ipmi, &C, Level.Where, FALSE};
    EFI_EVENT Event = nullptr;
    if (!C.Status(W("CreateEvent"),
                  BS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, Level.Tpl, WaitInCallback, &Waits,
                                  &Event),
                  EFI_SUCCESS)) {
      continue;
    }
    BS->SetTimer(Event, TimerRelative, 10000);
    UINT64 Start = ReadTsc();
    while (!Waits.Done && TscToMs(ReadTsc() - Start) < 5000) BS->Stall(1000);
    C.That(W("the callback ran"), Waits.Done);
    BS->CloseEvent(Event);
  }
}

VOID CheckZeroTimeoutSeesSignal(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("zero-timeout-sees-obf"));
  C.Status(W("SendCommand"), Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0),
           EFI_SUCCESS);
  // The BMC puts the first response byte out once it has the request.
  EFI_STATUS Status = EFI_TIMEOUT;
  for (UINTN Try = 0; Try < 100 && Status != EFI_SUCCESS; Try++) {
    BS->Stall(1000);
    Status = Ipmi->WaitForSignal(Ipmi, IPMI_SIGNAL_OBF, 0);
  }
  C.Status(W("WaitForSignal(OBF, 0)"), Status, EFI_SUCCESS);
  UINT8 NetFn, Lun, Cmd, Cc, Data[32];
  UINT32 Size = sizeof(Data);
  C.Status(W("ReceiveResponse"), Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size),
           EFI_SUCCESS);
}

}  // namespace

VOID CheckNoSignalWithoutBmc(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("no-bmc-no-signal"));
  const UINT8 Selectors[] = {IPMI_SIGNAL_OBF, IPMI_SIGNAL_SMS_ATN};
  for (UINT8 Selector : Selectors) {
    auto Measure = [&] {
      UINT64 Start = ReadTsc();
      C.Status(W("WaitForSignal"), Ipmi->WaitForSignal(Ipmi, Selector, 300), EFI_TIMEOUT);
      return TscToUs(ReadTsc() - Start);
    };
    WithinAfterRetries(C, W("microseconds"), Measure, 300000, (300 + WaitLateMs) * 1000);
  }
}

VOID RunSafety(const TEST_MODE &Mode) {
  static CONSUMER Consumer;
  EFI_EVENT Event = nullptr;
  {
    Check C(W("register-for-the-protocol"));
    C.Status(W("CreateEvent"),
             BS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ConsumerNotify, &Consumer, &Event),
             EFI_SUCCESS);
    C.Status(W("RegisterProtocolNotify"),
             BS->RegisterProtocolNotify(&IpmiGuid, Event, &Consumer.Registration), EFI_SUCCESS);
  }
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  {
    Check C(W("consumer-notified-at-installation"));
    C.Equal(W("notify calls"), Consumer.Calls, 1);
    C.Equal(W("KcsBaseAddress seen"), Consumer.BaseSeen, Mode.KcsBase);
    ExpectAnswered(C, Consumer.X, NetFnApp, CmdGetDeviceId);
  }
  if (Event != nullptr) BS->CloseEvent(Event);
  if (Ipmi == nullptr) return;
  CheckRefusedArguments(Ipmi);
  CheckRequestsStandAlone(Ipmi);
  CheckZeroTimeoutSeesSignal(Ipmi);
  CheckWaitDurations(Ipmi);
  CheckWaitsInCallbacks(Ipmi);
  CheckUnload(Image);
}

// ---- the BMC going away ----

// Back-to-back Get Device IDs for a fixed time while the harness stops,
// continues, kills and restarts the simulator behind QEMU's BMC link.
constexpr UINT32 AwayRunMs = 32000;
// No call may last longer than one KCS wait (5 s) and some slack.
constexpr UINT64 AwayCallBoundMs = 6000;

VOID RunBmcAway(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  EXCHANGE First;
  Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &First);
  {
    Check C(W("answered-before"));
    if (!ExpectAnswered(C, First, NetFnApp, CmdGetDeviceId)) return;
  }
  TscTicksPerMs();
  Print(W("bmc-away: running\n"));
  UINT64 Begin = ReadTsc(), Longest = 0;
  UINT32 Exchanges = 0, Answered = 0, Refused = 0, Wrong = 0, FailureRuns = 0, TrailingOk = 0;
  BOOLEAN InFailure = FALSE;
  while (TscToMs(ReadTsc() - Begin) < AwayRunMs) {
    EXCHANGE X;
    UINT64 Start = ReadTsc();
    Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &X);
    UINT64 Ms = TscToMs(ReadTsc() - Start);
    if (Ms > Longest) Longest = Ms;
    Exchanges++;
    BOOLEAN Ok = X.SendStatus == EFI_SUCCESS && X.ReceiveStatus == EFI_SUCCESS &&
                 X.CompletionCode == 0;
    if (Ok) {
      // A success must be the BMC's answer to this very request.
      BOOLEAN Same = X.NetFn == (NetFnApp | 1) && X.Cmd == CmdGetDeviceId &&
                     X.DataSize == First.DataSize;
      for (UINT32 Index = 0; Same && Index < X.DataSize; Index++) {
        Same = X.Data[Index] == First.Data[Index];
      }
      if (!Same) {
        Wrong++;
        Print(W("  wrong answer: NetFn 0x%x Cmd 0x%x,"), X.NetFn, X.Cmd);
        PrintBytes(X.Data, X.DataSize);
        Print(W("\n"));
      }
      Answered++;
      TrailingOk++;
      if (InFailure) {
        Print(W("bmc-away: answered again after %ld ms\n"), TscToMs(ReadTsc() - Begin));
      }
      InFailure = FALSE;
    } else {
      if (!InFailure) {
        FailureRuns++;
        Print(W("bmc-away: failing from %ld ms (%r, %r, completion code 0x%x)\n"),
              TscToMs(Start - Begin), X.SendStatus, X.ReceiveStatus,
              X.ReceiveStatus == EFI_SUCCESS ? X.CompletionCode : 0);
      }
      Refused++;
      TrailingOk = 0;
      InFailure = TRUE;
    }
  }
  Print(W("bmc-away: %d exchanges, %d answered, %d failed, %d failure runs, longest call %ld ms\n"),
        Exchanges, Answered, Refused, FailureRuns, Longest);
  Check C(W("bmc-away"));
  C.Within(W("longest call in ms"), Longest, 0, AwayCallBoundMs);
  C.Equal(W("wrong answers"), Wrong, 0);
  // Stopped then continued, killed then restarted: at most two runs of
  // failures, and none once it is back. A BMC never seen away shows nothing.
  C.Within(W("runs of failures"), FailureRuns, 1, 2);
  C.That(W("answered at the end"), TrailingOk > 0);
  CheckUnload(Image);
}

}  // namespace fwtest

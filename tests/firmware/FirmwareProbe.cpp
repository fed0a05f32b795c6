// Many callers, one BMC, on OVMF: a periodic timer callback sends requests at
// TPL_CALLBACK and then at TPL_NOTIFY while the main loop runs checked
// exchanges; unload attempted from a callback mid-exchange and with the
// protocol held BY_DRIVER; and the KCS base from a 3.x-only SMBIOS table.
#include "FirmwareTest.h"

namespace fwtest {
namespace {

EFI_GUID IpmiGuid = IPMI_TRANSPORT_PROTOCOL_GUID;

// Each phase lasts this long: about 2,000 callbacks, a callback every 10 ms,
// against about 15,000 main exchanges under TCG.
constexpr UINT32 PhaseMs = 20000;
constexpr UINT64 TickPeriod = 100000;  // 10 ms in 100 ns units

// Where the main loop is, as the callback sees it.
enum MAIN_AT : UINT32 { MainIdle, MainSending, MainBetween, MainReceiving, MainAtCount };

struct PROBE {
  IPMI_TRANSPORT_PROTOCOL *Ipmi;
  EFI_HANDLE Driver;
  volatile UINT32 At;
  // Callback results.
  UINT32 Ticks, Answered, Busy, Wrong;
  UINT32 BusyAt[MainAtCount];     // refusals by where the main loop was
  UINT32 ObfClaimed;              // WaitForSignal(OBF) succeeding without an exchange of its own
  // Unload from a callback while the main loop has an exchange open.
  BOOLEAN TryUnload;
  EFI_STATUS UnloadStatus;
  UINT32 UnloadAt;
  BOOLEAN Unloaded;
};
PROBE Probe;

const UINT8 DeviceId[11] = {0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};

BOOLEAN IsDeviceId(UINT8 NetFn, UINT8 Cmd, UINT8 Cc, const UINT8 *Data, UINT32 Size) {
  if (NetFn != (NetFnApp | 1) || Cmd != CmdGetDeviceId || Cc != 0 || Size != sizeof(DeviceId)) {
    return FALSE;
  }
  for (UINT32 Index = 0; Index < Size; Index++) {
    if (Data[Index] != DeviceId[Index]) return FALSE;
  }
  return TRUE;
}

VOID EFIAPI Tick(EFI_EVENT, VOID *) {
  PROBE &P = Probe;
  P.Ticks++;
  UINT32 At = P.At;
  // Only between the main loop's two calls is an exchange surely open: the
  // labels around the calls are set just outside them.
  if (P.TryUnload && At == MainBetween) {
    P.TryUnload = FALSE;
    P.UnloadAt = At;
    P.UnloadStatus = BS->UnloadImage(P.Driver);
    P.Unloaded = P.UnloadStatus == EFI_SUCCESS;
  }
  if (P.Unloaded) return;
  IPMI_TRANSPORT_PROTOCOL *Ipmi = P.Ipmi;
  EFI_STATUS Sent = Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0);
  if (Sent == IPMI_ERROR_BUSY) {
    P.Busy++;
    P.BusyAt[At]++;
  } else if (Sent != EFI_SUCCESS) {
    P.Wrong++;
  } else {
    UINT8 NetFn = 0, Lun = 0, Cmd = 0, Cc = 0xFF, Data[32];
    UINT32 Size = sizeof(Data);
    EFI_STATUS Got = Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size);
    if (Got == EFI_SUCCESS && IsDeviceId(NetFn, Cmd, Cc, Data, Size)) {
      P.Answered++;
    } else {
      P.Wrong++;
    }
  }
  // No exchange of its own is open now: any OBF would be the main loop's.
  if (Ipmi->WaitForSignal(Ipmi, IPMI_SIGNAL_OBF, 0) == EFI_SUCCESS) P.ObfClaimed++;
}

struct MAIN_COUNTS {
  UINT32 Exchanges, Failed;
  EFI_STATUS FirstFailure;
};

// Get Device ID, compared; every other exchange waits 1 ms between its two
// calls, so that callbacks also land while the exchange is open, and every
// fourth is followed by 3 ms without one, so that callbacks are served too.
VOID MainExchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, MAIN_COUNTS *Counts) {
  Probe.At = MainSending;
  EFI_STATUS Status = Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0);
  UINT8 NetFn = 0, Lun = 0, Cmd = 0, Cc = 0xFF, Data[32];
  UINT32 Size = sizeof(Data);
  if (Status == EFI_SUCCESS) {
    Probe.At = MainBetween;
    if (Counts->Exchanges % 2 == 1) BS->Stall(1000);
    Probe.At = MainReceiving;
    Status = Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size);
  }
  Probe.At = MainIdle;
  if (Counts->Exchanges % 4 == 3) BS->Stall(3000);
  Counts->Exchanges++;
  if (Status == EFI_SUCCESS && !IsDeviceId(NetFn, Cmd, Cc, Data, Size)) Status = EFI_CRC_ERROR;
  if (Status != EFI_SUCCESS) {
    if (Counts->Failed++ == 0) Counts->FirstFailure = Status;
  }
}

VOID RunPhase(EFI_TPL Tpl, const CHAR16 *Name, BOOLEAN TryUnload) {
  Probe.Ticks = Probe.Answered = Probe.Busy = Probe.Wrong = Probe.ObfClaimed = 0;
  for (UINT32 &Count : Probe.BusyAt) Count = 0;
  Probe.TryUnload = TryUnload;
  Probe.UnloadStatus = EFI_NOT_STARTED;
  // Calibrated before the callbacks start: it takes seconds, on a quiet clock.
  UINT64 Ticks = PhaseMs * TscTicksPerMs();
  Check C(Name);
  EFI_EVENT Timer = nullptr;
  if (!C.Status(W("CreateEvent"), BS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, Tpl, Tick,
                                                  nullptr, &Timer),
                EFI_SUCCESS) ||
      !C.Status(W("SetTimer"), BS->SetTimer(Timer, TimerPeriodic, TickPeriod), EFI_SUCCESS)) {
    if (Timer != nullptr) BS->CloseEvent(Timer);
    return;
  }
  MAIN_COUNTS Main = {0, 0, EFI_SUCCESS};
  UINT64 Start = ReadTsc();
  while (ReadTsc() - Start < Ticks && !Probe.Unloaded) MainExchange(Probe.Ipmi, &Main);
  BS->SetTimer(Timer, TimerCancel, 0);
  BS->CloseEvent(Timer);
  Print(W("  %s: main %d exchanges, %d failed; callbacks %d: %d answered, %d busy (main sending "
          "%d, between %d, receiving %d, idle %d), %d wrong, %d OBF claimed\n"),
        Name, Main.Exchanges, Main.Failed, Probe.Ticks, Probe.Answered, Probe.Busy,
        Probe.BusyAt[MainSending], Probe.BusyAt[MainBetween], Probe.BusyAt[MainReceiving],
        Probe.BusyAt[MainIdle], Probe.Wrong, Probe.ObfClaimed);
  if (Main.Failed != 0) C.Status(W("first failed main exchange"), Main.FirstFailure, EFI_SUCCESS);
  C.Equal(W("failed main exchanges"), Main.Failed, 0);
  C.That(W("main exchanges made"), Main.Exchanges >= 50);
  C.That(W("callbacks ran"), Probe.Ticks >= PhaseMs / 20);
  C.Equal(W("callback results other than an answer or IPMI_ERROR_BUSY"), Probe.Wrong, 0);
  C.That(W("some callbacks answered"), Probe.Answered > 0);
  C.That(W("callbacks refused inside the main SendCommand"), Probe.BusyAt[MainSending] > 0);
  C.That(W("callbacks refused inside the main ReceiveResponse"), Probe.BusyAt[MainReceiving] > 0);
  C.That(W("callbacks refused between the main calls"), Probe.BusyAt[MainBetween] > 0);
  C.Equal(W("callbacks refused while the main loop was idle"), Probe.BusyAt[MainIdle], 0);
  C.Equal(W("OBF of the main exchange claimed by a callback"), Probe.ObfClaimed, 0);
  if (TryUnload) {
    Print(W("  unload from a callback with the main loop at %d: %r\n"), Probe.UnloadAt,
          Probe.UnloadStatus);
    C.Status(W("UnloadImage from a callback mid-exchange"), Probe.UnloadStatus,
             EFI_ACCESS_DENIED);
  }
}

// A driver holding the protocol BY_DRIVER: the uninstall fails, the unload
// with it, and the protocol goes on answering.
VOID CheckUnloadWhileHeld(const TEST_MODE &Mode, EFI_HANDLE Driver, IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("unload-while-held-by-driver"));
  VOID *Held = nullptr;
  if (!C.Status(W("OpenProtocol BY_DRIVER"),
                BS->OpenProtocol(Driver, &IpmiGuid, &Held, SelfHandle, Driver,
                                 EFI_OPEN_PROTOCOL_BY_DRIVER),
                EFI_SUCCESS)) {
    return;
  }
  EFI_STATUS Unloaded = BS->UnloadImage(Driver);
  C.That(W("UnloadImage refused"), EFI_ERROR(Unloaded));
  MAIN_COUNTS Main = {0, 0, EFI_SUCCESS};
  MainExchange(Ipmi, &Main);
  C.Status(W("exchange after the refused unload"), Main.FirstFailure, EFI_SUCCESS);
  C.Status(W("CloseProtocol"), BS->CloseProtocol(Driver, &IpmiGuid, SelfHandle, Driver),
           EFI_SUCCESS);
  (void)Mode;
}

}  // namespace

VOID RunCallers(const TEST_MODE &Mode) {
  EFI_HANDLE Driver = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Driver);
  if (Ipmi == nullptr) return;
  Probe.Unloaded = FALSE;
  Probe.Ipmi = Ipmi;
  Probe.Driver = Driver;
  RunPhase(TPL_CALLBACK, W("callers-at-tpl-callback"), TRUE);
  RunPhase(TPL_NOTIFY, W("callers-at-tpl-notify"), FALSE);
  CheckUnloadWhileHeld(Mode, Driver, Ipmi);
  CheckUnload(Driver);
}

// OVMF with smbios-entry-point-type=64 publishes both entry points; removing
// the 2.x one leaves firmware that publishes SMBIOS 3 alone.
VOID RunSmbios3Only(const TEST_MODE &Mode) {
  {
    Check C(W("smbios-3-only"));
    EFI_GUID Smbios2 = SMBIOS_TABLE_GUID;
    EFI_GUID Smbios3 = SMBIOS3_TABLE_GUID;
    VOID *Found = nullptr;
    C.Status(W("3.x entry point published"), LibGetSystemConfigurationTable(&Smbios3, &Found),
             EFI_SUCCESS);
    C.Status(W("2.x entry point removed"), BS->InstallConfigurationTable(&Smbios2, nullptr),
             EFI_SUCCESS);
    if (!C.Ok()) return;
  }
  EFI_HANDLE Driver = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Driver);
  if (Ipmi == nullptr) return;
  {
    Check C(W("get-device-id-at-0xca8"));
    MAIN_COUNTS Main = {0, 0, EFI_SUCCESS};
    MainExchange(Ipmi, &Main);
    C.Status(W("Get Device ID"), Main.FirstFailure, EFI_SUCCESS);
  }
  CheckUnload(Driver);
}

}  // namespace fwtest

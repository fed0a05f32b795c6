// Firmware test application: boots as \EFI\BOOT\BOOTX64.EFI under OVMF, loads
// IpmiTransport.efi from the same directory and checks the installed protocol
// against the machine QEMU was started with. The harness names that machine in
// \EFI\BOOT\ipmi-test.cfg (one word: a mode from the table below).
//
// Output, one line per check: "PASS <name>" or "FAIL <name>: <details>",
// informational lines indented, then "SUMMARY: <n> passed, <m> failed". The
// machine is powered off at the end so that QEMU exits.
extern "C" {
#include <efi.h>
#include <efilib.h>
}

#include "IpmiTransport.h"

#define W(s) ((CHAR16 *)u"" s)

namespace {

EFI_GUID IpmiGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

CHAR16 *const ConfigPath = W("\\EFI\\BOOT\\ipmi-test.cfg");
CHAR16 *const DriverPath = W("\\EFI\\BOOT\\IpmiTransport.efi");

// Every exchange must end within this, success or failure: the driver's own
// KCS waits are 5 s each, so a wait that ran out shows up here.
constexpr UINT32 ExchangeBoundMs = 3000;

constexpr UINT8 NetFnApp = 0x06;
constexpr UINT8 NetFnStorage = 0x0A;
constexpr UINT8 CmdGetDeviceId = 0x01;
constexpr UINT8 CmdGetSelEntry = 0x43;
constexpr UINT8 CmdAddSelEntry = 0x44;

// What a BMC answers that the checks compare against.
struct BMC_PROFILE {
  UINT8 DeviceId[15];
  UINT32 DeviceIdSize;
};

// QEMU's ipmi-bmc-sim.
const BMC_PROFILE QemuBmcSim = {{0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00},
                                11};

struct TEST_MODE {
  const char *Name;  // as written in the config file
  UINT16 KcsBase;    // KcsBaseAddress the driver must publish
  const BMC_PROFILE *Bmc;  // nullptr: no IPMI device, both KCS ports read 0xFF
  BOOLEAN Demo;      // one annotated exchange instead of the full run
};

const TEST_MODE Modes[] = {
    {"kcs", 0xCA2, &QemuBmcSim, FALSE},
    // isa-ipmi-kcs,ioport=0xca8: the base comes from SMBIOS type 38 only.
    {"kcs-ca8", 0xCA8, &QemuBmcSim, FALSE},
    // No BMC: the driver settles on SMIC, where nothing answers either.
    {"no-ipmi", 0xCA2, nullptr, FALSE},
    {"demo", 0xCA2, &QemuBmcSim, TRUE},
};

EFI_HANDLE SelfHandle;
EFI_LOADED_IMAGE *Self;
UINTN Passed;
UINTN Failed;

VOID PrintBytes(const UINT8 *Bytes, UINT32 Size) {
  if (Size == 0) {
    Print(W(" (none)"));
  }
  for (UINT32 Index = 0; Index < Size; Index++) {
    Print(W(" %02x"), Bytes[Index]);
  }
}

// One named check: any number of conditions, each failed one printed as its
// own FAIL line; the check counts once, as passed only if all held.
class Check {
 public:
  explicit Check(const CHAR16 *Name) : Name_(Name) {}
  Check(const Check &) = delete;
  Check &operator=(const Check &) = delete;
  ~Check() {
    if (Ok_) {
      Passed++;
      Print(W("PASS %s\n"), Name_);
    } else {
      Failed++;
    }
  }

  BOOLEAN Ok() const { return Ok_; }

  BOOLEAN Status(const CHAR16 *What, EFI_STATUS Got, EFI_STATUS Want) {
    if (Got == Want) return TRUE;
    Begin(What);
    Print(W("%r (0x%lx), want %r (0x%lx)\n"), Got, Got, Want, Want);
    return FALSE;
  }

  BOOLEAN Equal(const CHAR16 *What, UINT64 Got, UINT64 Want) {
    if (Got == Want) return TRUE;
    Begin(What);
    Print(W("0x%lx, want 0x%lx\n"), Got, Want);
    return FALSE;
  }

  BOOLEAN Bytes(const CHAR16 *What, const UINT8 *Got, UINT32 GotSize, const UINT8 *Want,
                UINT32 WantSize) {
    BOOLEAN Same = GotSize == WantSize;
    for (UINT32 Index = 0; Same && Index < GotSize; Index++) {
      Same = Got[Index] == Want[Index];
    }
    if (Same) return TRUE;
    Begin(What);
    PrintBytes(Got, GotSize);
    Print(W(", want"));
    PrintBytes(Want, WantSize);
    Print(W("\n"));
    return FALSE;
  }

  BOOLEAN That(const CHAR16 *What, BOOLEAN Holds) {
    if (Holds) return TRUE;
    Begin(What);
    Print(W("does not hold\n"));
    return FALSE;
  }

 private:
  VOID Begin(const CHAR16 *What) {
    Ok_ = FALSE;
    Print(W("FAIL %s: %s = "), Name_, What);
  }

  const CHAR16 *Name_;
  BOOLEAN Ok_ = TRUE;
};

// A one-shot timer: tells afterwards whether a call overran its bound.
class Bound {
 public:
  explicit Bound(UINT32 Milliseconds) {
    if (EFI_ERROR(BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Timer_)) ||
        EFI_ERROR(BS->SetTimer(Timer_, TimerRelative, (UINT64)Milliseconds * 10000))) {
      Timer_ = nullptr;
    }
  }
  Bound(const Bound &) = delete;
  Bound &operator=(const Bound &) = delete;
  ~Bound() {
    if (Timer_ != nullptr) BS->CloseEvent(Timer_);
  }
  // No timer means no measurement: count it as overrun rather than hide it.
  BOOLEAN Overran() { return Timer_ == nullptr || BS->CheckEvent(Timer_) == EFI_SUCCESS; }

 private:
  EFI_EVENT Timer_ = nullptr;
};

// Outputs are prefilled with these so that untouched ones can be told apart.
constexpr UINT8 HeaderFill = 0xA5;
constexpr UINT8 DataFill = 0x5A;

struct EXCHANGE {
  EFI_STATUS SendStatus;
  EFI_STATUS ReceiveStatus;
  BOOLEAN Overran;
  UINT8 NetFn, Lun, Cmd, CompletionCode;
  UINT32 Capacity;  // *DataSize passed in
  UINT32 DataSize;  // *DataSize after the call
  UINT8 Data[64];
};

// As a consumer would, ReceiveResponse only follows a SendCommand that
// succeeded, unless the check is about both failing.
enum RECEIVE_WHEN { ReceiveAfterSent, ReceiveAlways };

VOID Exchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, UINT8 NetFn, UINT8 Cmd, const UINT8 *Request,
              UINT32 RequestSize, EXCHANGE *Out, UINT32 Capacity = sizeof(EXCHANGE::Data),
              RECEIVE_WHEN When = ReceiveAfterSent) {
  Out->NetFn = Out->Lun = Out->Cmd = Out->CompletionCode = HeaderFill;
  for (UINT8 &Byte : Out->Data) Byte = DataFill;
  Out->Capacity = Out->DataSize = Capacity;
  // SendCommand takes a mutable buffer; the request tables stay const.
  UINT8 Copy[32];
  if (RequestSize > sizeof(Copy)) RequestSize = sizeof(Copy);
  for (UINT32 Index = 0; Index < RequestSize; Index++) {
    Copy[Index] = Request[Index];
  }
  Bound Limit(ExchangeBoundMs);
  Out->SendStatus =
      Ipmi->SendCommand(Ipmi, NetFn, 0, Cmd, RequestSize ? Copy : nullptr, RequestSize);
  Out->ReceiveStatus = EFI_NOT_STARTED;
  if (Out->SendStatus == EFI_SUCCESS || When == ReceiveAlways) {
    Out->ReceiveStatus = Ipmi->ReceiveResponse(Ipmi, &Out->NetFn, &Out->Lun, &Out->Cmd,
                                               &Out->CompletionCode, Out->Data, &Out->DataSize);
  }
  Out->Overran = Limit.Overran();
}

// A successful exchange: response header for the request, completion code 0.
BOOLEAN ExpectAnswered(Check &C, const EXCHANGE &X, UINT8 NetFn, UINT8 Cmd) {
  C.That(W("finished within the bound"), !X.Overran);
  if (!C.Status(W("SendCommand"), X.SendStatus, EFI_SUCCESS) ||
      !C.Status(W("ReceiveResponse"), X.ReceiveStatus, EFI_SUCCESS)) {
    return FALSE;
  }
  C.Equal(W("response NetFn"), X.NetFn, NetFn | 1);
  C.Equal(W("LUN"), X.Lun, 0);
  C.Equal(W("Cmd"), X.Cmd, Cmd);
  C.Equal(W("completion code"), X.CompletionCode, 0);
  return C.Ok();
}

// A failed ReceiveResponse leaves every output and *DataSize as they were.
VOID ExpectUntouched(Check &C, const EXCHANGE &X) {
  C.Equal(W("*DataSize"), X.DataSize, X.Capacity);
  C.Equal(W("NetFn"), X.NetFn, HeaderFill);
  C.Equal(W("Lun"), X.Lun, HeaderFill);
  C.Equal(W("Cmd"), X.Cmd, HeaderFill);
  C.Equal(W("CompletionCode"), X.CompletionCode, HeaderFill);
  UINT32 Written = 0;
  for (UINT8 Byte : X.Data) Written += Byte != DataFill;
  C.Equal(W("data bytes written"), Written, 0);
}

// ---- image handling ----

EFI_STATUS LoadDriver(EFI_HANDLE *Image) {
  *Image = nullptr;
  EFI_DEVICE_PATH *Path = FileDevicePath(Self->DeviceHandle, DriverPath);
  if (Path == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = BS->LoadImage(FALSE, SelfHandle, Path, nullptr, 0, Image);
  FreePool(Path);
  return Status;
}

EFI_STATUS StartDriver(EFI_HANDLE Image) {
  UINTN ExitDataSize = 0;
  CHAR16 *ExitData = nullptr;
  EFI_STATUS Status = BS->StartImage(Image, &ExitDataSize, &ExitData);
  if (ExitData != nullptr) FreePool(ExitData);
  return Status;
}

// Handles carrying the protocol; EFI_NOT_FOUND leaves *Count 0.
EFI_STATUS IpmiHandles(EFI_HANDLE *Handles, UINTN *Count) {
  UINTN Size = *Count * sizeof(EFI_HANDLE);
  EFI_STATUS Status = BS->LocateHandle(ByProtocol, &IpmiGuid, nullptr, &Size, Handles);
  *Count = EFI_ERROR(Status) ? 0 : Size / sizeof(EFI_HANDLE);
  return Status;
}

// Loads and starts the driver, checks what it installed; nullptr on failure.
IPMI_TRANSPORT_PROTOCOL *LoadAndCheckProtocol(const TEST_MODE &Mode, const CHAR16 *LoadName,
                                              const CHAR16 *ProtocolName, EFI_HANDLE *Image) {
  {
    Check C(LoadName);
    if (!C.Status(W("LoadImage"), LoadDriver(Image), EFI_SUCCESS)) return nullptr;
    if (!C.Status(W("StartImage"), StartDriver(*Image), EFI_SUCCESS)) return nullptr;
  }
  Check C(ProtocolName);
  IPMI_TRANSPORT_PROTOCOL *Ipmi = nullptr;
  if (!C.Status(W("HandleProtocol on the image handle"),
                BS->HandleProtocol(*Image, &IpmiGuid, (VOID **)&Ipmi), EFI_SUCCESS)) {
    return nullptr;
  }
  EFI_HANDLE Handles[4];
  UINTN Count = 4;
  IpmiHandles(Handles, &Count);
  C.Equal(W("handles with the protocol"), Count, 1);
  C.That(W("the one handle is the image's"), Count == 1 && Handles[0] == *Image);
  C.Equal(W("Revision"), Ipmi->Revision, IPMI_TRANSPORT_PROTOCOL_REVISION);
  C.Equal(W("KcsBaseAddress"), Ipmi->KcsBaseAddress, Mode.KcsBase);
  C.That(W("functions set"), Ipmi->SendCommand != nullptr && Ipmi->ReceiveResponse != nullptr &&
                                 Ipmi->WaitForSignal != nullptr);
  return Ipmi;
}

// ---- checks on a loaded driver ----

VOID CheckGetDeviceId(const TEST_MODE &Mode, IPMI_TRANSPORT_PROTOCOL *Ipmi, const CHAR16 *Name) {
  EXCHANGE X;
  Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &X, sizeof(X.Data),
           Mode.Bmc == nullptr ? ReceiveAlways : ReceiveAfterSent);
  Check C(Name);
  if (Mode.Bmc == nullptr) {
    // Nothing answers: both calls fail within the bound and ReceiveResponse
    // writes nothing.
    C.Status(W("SendCommand"), X.SendStatus, IPMI_ERROR_STATE);
    C.Status(W("ReceiveResponse"), X.ReceiveStatus, IPMI_ERROR_STATE);
    C.That(W("finished within the bound"), !X.Overran);
    ExpectUntouched(C, X);
    return;
  }
  if (!ExpectAnswered(C, X, NetFnApp, CmdGetDeviceId)) return;
  C.Bytes(W("data"), X.Data, X.DataSize, Mode.Bmc->DeviceId, Mode.Bmc->DeviceIdSize);
  Print(W("  Get Device ID data:"));
  PrintBytes(X.Data, X.DataSize);
  Print(W("\n"));
}

// Add SEL Entry with 16 request bytes, then Get SEL Entry of that record: an
// 18-byte response (next record ID + the record) that must hold what was added.
VOID CheckSelRoundTrip(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  const UINT8 Record[16] = {
      0x00, 0x00,              // record ID: assigned by the BMC
      0x02,                    // system event record
      0x00, 0x00, 0x00, 0x00,  // timestamp
      0x41, 0x00,              // generator: system software ID 20h
      0x04,                    // event message format revision
      0x12, 0x6B,              // sensor type (system event), sensor number
      0x6F,                    // sensor-specific, assertion
      0xA1, 0xB2, 0xC3,        // event data
  };
  UINT16 RecordId = 0;
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnStorage, CmdAddSelEntry, Record, sizeof(Record), &X);
    Check C(W("add-sel-entry"));
    ExpectAnswered(C, X, NetFnStorage, CmdAddSelEntry);
    if (!C.Ok() || !C.Equal(W("response bytes"), X.DataSize, 2)) {
      return;
    }
    RecordId = (UINT16)(X.Data[0] | X.Data[1] << 8);
    Print(W("  record ID 0x%04x\n"), RecordId);
  }
  EXCHANGE X;
  const UINT8 Request[6] = {0x00, 0x00, (UINT8)RecordId, (UINT8)(RecordId >> 8), 0x00, 0xFF};
  Exchange(Ipmi, NetFnStorage, CmdGetSelEntry, Request, sizeof(Request), &X);
  Check C(W("get-sel-entry"));
  ExpectAnswered(C, X, NetFnStorage, CmdGetSelEntry);
  if (!C.Ok() || !C.Equal(W("response bytes"), X.DataSize, 2 + sizeof(Record))) {
    return;
  }
  UINT8 Want[sizeof(Record)];
  for (UINTN Index = 0; Index < sizeof(Record); Index++) Want[Index] = Record[Index];
  Want[0] = (UINT8)RecordId;
  Want[1] = (UINT8)(RecordId >> 8);
  // The BMC stamps a system event record with its own SEL time.
  for (UINTN Index = 3; Index < 7; Index++) Want[Index] = X.Data[2 + Index];
  C.Bytes(W("record"), X.Data + 2, X.DataSize - 2, Want, sizeof(Want));
  Print(W("  Get SEL Entry data:"));
  PrintBytes(X.Data, X.DataSize);
  Print(W("\n"));
}

// *DataSize smaller than the response: EFI_BUFFER_TOO_SMALL, nothing written.
// The next exchange must still work, however the transfer was left.
VOID CheckShortBuffer(const TEST_MODE &Mode, IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &X, 2);
    Check C(W("short-buffer"));
    if (!C.Status(W("SendCommand"), X.SendStatus, EFI_SUCCESS)) return;
    C.Status(W("ReceiveResponse"), X.ReceiveStatus, EFI_BUFFER_TOO_SMALL);
    C.That(W("finished within the bound"), !X.Overran);
    ExpectUntouched(C, X);
  }
  CheckGetDeviceId(Mode, Ipmi, W("get-device-id-after-short-buffer"));
}

VOID CheckSecondStart(EFI_HANDLE First, IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("second-start"));
  EFI_HANDLE Second = nullptr;
  if (!C.Status(W("LoadImage"), LoadDriver(&Second), EFI_SUCCESS)) return;
  // A driver whose entry point fails is unloaded by the firmware itself.
  C.Status(W("StartImage"), StartDriver(Second), EFI_ALREADY_STARTED);
  EFI_HANDLE Handles[4];
  UINTN Count = 4;
  IpmiHandles(Handles, &Count);
  C.That(W("the protocol is still only on the first image"),
         Count == 1 && Handles[0] == First);
  VOID *Found = nullptr;
  C.That(W("the first instance is the one found"),
         BS->LocateProtocol(&IpmiGuid, nullptr, &Found) == EFI_SUCCESS && Found == Ipmi);
}

VOID CheckUnload(EFI_HANDLE Image) {
  Check C(W("unload"));
  C.Status(W("UnloadImage"), BS->UnloadImage(Image), EFI_SUCCESS);
  VOID *Found = nullptr;
  C.Status(W("LocateProtocol"), BS->LocateProtocol(&IpmiGuid, nullptr, &Found), EFI_NOT_FOUND);
  EFI_HANDLE Handles[4];
  UINTN Count = 4;
  C.Status(W("LocateHandle"), IpmiHandles(Handles, &Count), EFI_NOT_FOUND);
}

VOID RunChecks(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  CheckGetDeviceId(Mode, Ipmi, W("get-device-id"));
  if (Mode.Bmc != nullptr) {
    CheckSelRoundTrip(Ipmi);
    CheckShortBuffer(Mode, Ipmi);
  }
  CheckSecondStart(Image, Ipmi);
  CheckUnload(Image);

  Ipmi = LoadAndCheckProtocol(Mode, W("reload-driver"), W("protocol-after-reload"), &Image);
  if (Ipmi == nullptr) return;
  CheckGetDeviceId(Mode, Ipmi, W("get-device-id-after-reload"));
  CheckUnload(Image);
}

// ---- demo: one exchange, annotated ----

VOID RunDemo(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  Print(W("\nIPMI_TRANSPORT_PROTOCOL revision 0x%08lx, KCS data port 0x%x, status port 0x%x\n"),
        Ipmi->Revision, Ipmi->KcsBaseAddress, Ipmi->KcsBaseAddress + 1);
  Print(W("Request:  NetFn 06h (App), LUN 0, Cmd 01h (Get Device ID), no data\n"));
  Print(W("          request bytes: %02x %02x (NetFn << 2 | LUN, Cmd)\n"), NetFnApp << 2,
        CmdGetDeviceId);
  EXCHANGE X;
  Exchange(Ipmi, NetFnApp, CmdGetDeviceId, nullptr, 0, &X);
  Print(W("SendCommand: %r, ReceiveResponse: %r\n"), X.SendStatus, X.ReceiveStatus);
  if (X.ReceiveStatus == EFI_SUCCESS) {
    Print(W("Response: NetFn %02xh, LUN %d, Cmd %02xh, completion code %02xh\n"), X.NetFn,
          X.Lun, X.Cmd, X.CompletionCode);
    Print(W("          data (%d bytes):"), X.DataSize);
    PrintBytes(X.Data, X.DataSize);
    Print(W("\n"));
  }
  if (X.ReceiveStatus == EFI_SUCCESS && X.DataSize >= 11) {
    const UINT8 *D = X.Data;
    // Firmware minor revision and IPMI version are BCD; the version keeps
    // its major digit in the low nibble.
    Print(W("          device ID %02xh, device revision %d, firmware %d.%02x, IPMI %d.%d\n"),
          D[0], D[1] & 0x0F, D[2] & 0x7F, D[3], D[4] & 0x0F, D[4] >> 4);
    Print(W("          additional device support %02xh, manufacturer %02x%02x%02xh, "
            "product %02x%02xh\n\n"),
          D[5], D[8], D[7], D[6], D[10], D[9]);
  }
  {
    Check C(W("get-device-id"));
    ExpectAnswered(C, X, NetFnApp, CmdGetDeviceId);
  }
  CheckUnload(Image);
}

// ---- configuration ----

// The mode named in the config file, or nullptr (reported as a failure).
const TEST_MODE *ReadMode() {
  Check C(W("config"));
  EFI_FILE_HANDLE Root = LibOpenRoot(Self->DeviceHandle);
  if (!C.That(W("boot volume opened"), Root != nullptr)) return nullptr;
  EFI_FILE_HANDLE File = nullptr;
  EFI_STATUS Status = Root->Open(Root, &File, ConfigPath, EFI_FILE_MODE_READ, 0);
  char Text[64] = {};
  UINTN Size = sizeof(Text) - 1;
  if (C.Status(W("opening \\EFI\\BOOT\\ipmi-test.cfg"), Status, EFI_SUCCESS)) {
    C.Status(W("reading it"), File->Read(File, &Size, Text), EFI_SUCCESS);
    File->Close(File);
  }
  Root->Close(Root);
  if (!C.Ok()) return nullptr;
  UINTN Length = 0;
  while (Length < Size && Text[Length] > ' ') Length++;
  for (const TEST_MODE &Mode : Modes) {
    UINTN Index = 0;
    while (Index < Length && Mode.Name[Index] == Text[Index]) Index++;
    if (Index == Length && Mode.Name[Index] == '\0') {
      Print(W("  mode %a\n"), Mode.Name);
      return &Mode;
    }
  }
  Text[Length] = '\0';
  C.That(W("known mode"), FALSE);
  Print(W("  unknown mode \"%a\"\n"), Text);
  return nullptr;
}

}  // namespace

// Debian's crt0 calls this with the System V convention: no EFIAPI.
extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  InitializeLib(ImageHandle, SystemTable);
  SelfHandle = ImageHandle;
  // The harness bounds the run; a watchdog reset would only turn into a reboot.
  BS->SetWatchdogTimer(0, 0, 0, nullptr);
  Print(W("\nIPMI transport firmware test\n"));
  if (EFI_ERROR(BS->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&Self))) {
    Check C(W("loaded-image"));
    C.That(W("LoadedImage protocol on the application"), FALSE);
  } else if (const TEST_MODE *Mode = ReadMode()) {
    if (Mode->Demo) {
      RunDemo(*Mode);
    } else {
      RunChecks(*Mode);
    }
  }
  Print(W("SUMMARY: %ld passed, %ld failed\n"), Passed, Failed);
  RT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

// Firmware test application: boots as \EFI\BOOT\BOOTX64.EFI under OVMF, loads
// IpmiTransport.efi from the same directory and checks the installed protocol
// against the machine QEMU was started with. The harness names that machine in
// \EFI\BOOT\ipmi-test.cfg (one word: a mode from the table below).
//
// Output, one line per check: "PASS <name>" or "FAIL <name>: <details>",
// informational lines indented, then "SUMMARY: <n> passed, <m> failed". Lines
// "  host-check <what>: <bytes>" are for the harness, which compares them with
// what it reads from the same BMC over LAN. The machine is powered off at the
// end so that QEMU exits.
#include "FirmwareTest.h"

namespace fwtest {

EFI_HANDLE SelfHandle;
EFI_LOADED_IMAGE *Self;
UINTN Passed;
UINTN Failed;

namespace {

EFI_GUID IpmiGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

CHAR16 *const ConfigPath = W("\\EFI\\BOOT\\ipmi-test.cfg");
CHAR16 *const DriverPath = W("\\EFI\\BOOT\\IpmiTransport.efi");

// Every exchange must end within this, success or failure: the driver's own
// KCS waits are 5 s each, so a wait that ran out shows up here. Without a BMC
// each SMIC call ends at its first 100 ms wait: a request fails within 0.5 s.
constexpr UINT32 KcsExchangeBoundMs = 3000;
constexpr UINT32 SmicExchangeBoundMs = 500;
UINT32 ExchangeBoundMs = KcsExchangeBoundMs;

// QEMU's ipmi-bmc-sim.
const BMC_PROFILE QemuBmcSim = {
    {0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}, 11, FALSE};
// OpenIPMI's ipmi_sim behind ipmi-bmc-extern: its answers are whatever the
// harness's configuration made them, so the harness compares.
const BMC_PROFILE OpenIpmiSim = {{}, 0, TRUE};

VOID RunChecks(const TEST_MODE &Mode);
VOID RunAttention(const TEST_MODE &Mode);
VOID RunSoak(const TEST_MODE &Mode);
VOID RunDemo(const TEST_MODE &Mode);

// One row per machine; run-firmware-test.sh knows the same names and starts
// the machine, tests/firmware/CMakeLists.txt registers the ones ctest runs.
const TEST_MODE Modes[] = {
    {"kcs", 0xCA2, &QemuBmcSim, TRUE, RunChecks},
    // isa-ipmi-kcs,ioport=0xca8: the base comes from SMBIOS type 38 only.
    {"kcs-ca8", 0xCA8, &QemuBmcSim, TRUE, RunChecks},
    // No BMC: the driver settles on SMIC, where nothing answers either.
    {"no-ipmi", 0xCA2, nullptr, FALSE, RunChecks},
    {"ipmi-sim", 0xCA2, &OpenIpmiSim, TRUE, RunChecks},
    {"kcs-attention", 0xCA2, &QemuBmcSim, TRUE, RunAttention},
    {"kcs-soak", 0xCA2, &QemuBmcSim, TRUE, RunSoak},
    // isa-ipmi-bt at 0xE4 and QEMU's type 38 record for it: the driver speaks BT.
    {"bt", 0xE4, &QemuBmcSim, TRUE, RunChecks},
    {"bt-soak", 0xE4, &QemuBmcSim, TRUE, RunSoak},
    // The BMC at 0xCA8: a consumer notified inside the installation must
    // already see that base.
    {"safety", 0xCA8, &QemuBmcSim, TRUE, RunSafety},
    {"bmc-away", 0xCA2, &OpenIpmiSim, TRUE, RunBmcAway},
    // Timer callbacks at TPL_CALLBACK and TPL_NOTIFY against the main loop.
    {"callers", 0xCA2, &QemuBmcSim, TRUE, RunCallers},
    // smbios-entry-point-type=64 and the 2.x entry point removed: type 38
    // from the 3.x table gives the BMC's 0xCA8.
    {"kcs-3only", 0xCA8, &QemuBmcSim, TRUE, RunSmbios3Only},
    // QEMU's BMC and -smbios fields; the harness compares with dmidecode.
    {"smbios", 0xCA2, &QemuBmcSim, TRUE, RunSmbios},
    {"demo", 0xCA2, &QemuBmcSim, TRUE, RunDemo},
    {"bench", 0xCA2, &QemuBmcSim, TRUE, RunBench},
    // smbus-ipmi at 42h with QEMU's type 38 for it, SmbusHc.efi beside the driver.
    {"bench-ssif", 0, &QemuBmcSim, TRUE, RunSsifBench},
    {"timebase", 0xCA2, &QemuBmcSim, TRUE, RunTimebase},
};

}  // namespace

VOID PrintBytes(const UINT8 *Bytes, UINT32 Size) {
  if (Size == 0) {
    Print(W(" (none)"));
  }
  for (UINT32 Index = 0; Index < Size; Index++) {
    Print(W(" %02x"), Bytes[Index]);
  }
}

// The TSC when the real-time clock steps, bracketed by the last reading
// before the step and the first after it.
struct EDGE {
  UINT64 Before, After;
};
EDGE ClockStep() {
  EFI_TIME Start, Now;
  RT->GetTime(&Start, nullptr);
  UINT64 Before = ReadTsc(), After;
  for (;;) {
    After = ReadTsc();
    RT->GetTime(&Now, nullptr);
    if (Now.Second != Start.Second) break;
    Before = After;
  }
  return {Before, ReadTsc()};
}

// Against the real-time clock's second edges, not Stall: the driver's waits
// rest on Stall, and a reference built on it would not see Stall err. A
// guest descheduled at an edge (a loaded host) widens its bracket: the
// measurement is taken again until both edges are sharp to 100 us.
UINT64 TscTicksPerMs() {
  static UINT64 PerMs;
  if (PerMs == 0) {
    constexpr UINT32 Seconds = 2, Tries = 5;
    UINT64 BestSpread = ~0ULL;
    for (UINT32 Try = 0; Try < Tries; Try++) {
      ClockStep();
      EDGE First = ClockStep(), Last = First;
      for (UINT32 Step = 0; Step < Seconds; Step++) Last = ClockStep();
      UINT64 Spread = (First.After - First.Before) + (Last.After - Last.Before);
      if (Spread < BestSpread) {
        BestSpread = Spread;
        // The middle of each bracket.
        PerMs = ((Last.Before + Last.After) / 2 - (First.Before + First.After) / 2) / (Seconds * 1000);
      }
      if (PerMs != 0 && Spread < 100 * PerMs / 1000) break;
    }
    if (PerMs == 0) PerMs = 1;
  }
  return PerMs;
}

VOID SyncToClockStep() { ClockStep(); }

VOID Exchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, UINT8 NetFn, UINT8 Cmd, const UINT8 *Request,
              UINT32 RequestSize, EXCHANGE *Out, UINT32 Capacity, RECEIVE_WHEN When) {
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

namespace {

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

VOID PrintHostCheck(const CHAR16 *What, const UINT8 *Bytes, UINT32 Size) {
  Print(W("  host-check %s:"), What);
  PrintBytes(Bytes, Size);
  Print(W("\n"));
}

// ---- image handling ----

EFI_STATUS LoadDriver(EFI_HANDLE *Image) { return LoadBootFile(DriverPath, Image); }

EFI_STATUS StartDriver(EFI_HANDLE Image) {
  UINTN ExitDataSize = 0;
  CHAR16 *ExitData = nullptr;
  EFI_STATUS Status = BS->StartImage(Image, &ExitDataSize, &ExitData);
  if (ExitData != nullptr) FreePool(ExitData);
  return Status;
}

// Text that reached the console, kept as code units.
struct CAPTURED {
  CHAR16 Text[256];
  UINTN Length;
  BOOLEAN Overflow;

  BOOLEAN Is(const CHAR16 *Want) const {
    UINTN Index = 0;
    while (Index < Length && Want[Index] == Text[Index]) Index++;
    return !Overflow && Index == Length && Want[Index] == 0;
  }
  // Shown on a mismatch: code units, so that CR, LF and case show.
  VOID PrintUnits() const {
    Print(W("  console during the start (%d code units%a):"), Length,
          Overflow ? ", more not kept" : "");
    for (UINTN Index = 0; Index < Length; Index++) Print(W(" %02x"), Text[Index]);
    Print(W("\n"));
  }
};

// Captures the console while alive. The driver prints through its own copy
// of the system table, which shares the firmware's ConOut instance: the
// instance's OutputString is wrapped, and the text still goes out.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(CAPTURED *Into) {
    Into_ = Into;
    Into_->Length = 0;
    Into_->Overflow = FALSE;
    Original_ = ST->ConOut->OutputString;
    ST->ConOut->OutputString = Hook;
  }
  ~ConsoleCapture() { ST->ConOut->OutputString = Original_; }
  ConsoleCapture(const ConsoleCapture &) = delete;
  ConsoleCapture &operator=(const ConsoleCapture &) = delete;

 private:
  static EFI_STATUS EFIAPI Hook(SIMPLE_TEXT_OUTPUT_INTERFACE *This, CHAR16 *String) {
    for (UINTN Index = 0; String[Index] != 0; Index++) {
      if (Into_->Length < sizeof(Into_->Text) / sizeof(Into_->Text[0])) {
        Into_->Text[Into_->Length++] = String[Index];
      } else {
        Into_->Overflow = TRUE;
      }
    }
    return Original_(This, String);
  }

  static inline EFI_TEXT_OUTPUT_STRING Original_;
  static inline CAPTURED *Into_;
};

// The driver's one start-up message (gnu-efi's Print turns \n into CR LF).
const CHAR16 *const NoType38Warning =
    W("Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2\r\n");

// Handles carrying the protocol; EFI_NOT_FOUND leaves *Count 0.
EFI_STATUS IpmiHandles(EFI_HANDLE *Handles, UINTN *Count) {
  UINTN Size = *Count * sizeof(EFI_HANDLE);
  EFI_STATUS Status = BS->LocateHandle(ByProtocol, &IpmiGuid, nullptr, &Size, Handles);
  *Count = EFI_ERROR(Status) ? 0 : Size / sizeof(EFI_HANDLE);
  return Status;
}

}  // namespace

EFI_STATUS LoadBootFile(const CHAR16 *Path, EFI_HANDLE *Image) {
  *Image = nullptr;
  EFI_DEVICE_PATH *File = FileDevicePath(Self->DeviceHandle, const_cast<CHAR16 *>(Path));
  if (File == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = BS->LoadImage(FALSE, SelfHandle, File, nullptr, 0, Image);
  FreePool(File);
  return Status;
}

IPMI_TRANSPORT_PROTOCOL *LoadAndCheckProtocol(const TEST_MODE &Mode, const CHAR16 *LoadName,
                                              const CHAR16 *ProtocolName, EFI_HANDLE *Image) {
  {
    Check C(LoadName);
    if (!C.Status(W("LoadImage"), LoadDriver(Image), EFI_SUCCESS)) return nullptr;
    CAPTURED Console;
    EFI_STATUS Status;
    {
      ConsoleCapture Capture(&Console);
      Status = StartDriver(*Image);
    }
    if (!C.Status(W("StartImage"), Status, EFI_SUCCESS)) return nullptr;
    if (!C.That(Mode.KcsFromSmbios ? W("nothing printed") : W("the fixed-port warning printed"),
                Console.Is(Mode.KcsFromSmbios ? W("") : NoType38Warning))) {
      Console.PrintUnits();
    }
    // The harness counts these against the warnings on the console.
    Print(W("  driver started\n"));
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

VOID CheckUnload(EFI_HANDLE Image) {
  Check C(W("unload"));
  C.Status(W("UnloadImage"), BS->UnloadImage(Image), EFI_SUCCESS);
  VOID *Found = nullptr;
  C.Status(W("LocateProtocol"), BS->LocateProtocol(&IpmiGuid, nullptr, &Found), EFI_NOT_FOUND);
  EFI_HANDLE Handles[4];
  UINTN Count = 4;
  C.Status(W("LocateHandle"), IpmiHandles(Handles, &Count), EFI_NOT_FOUND);
}

namespace {

// ---- checks on a loaded driver ----

// Without a BMC each call fails at its first SMIC wait, which lasts 100 ms
// and no more than 20 ms longer: a request (both calls) within 0.5 s.
VOID CheckNoBmcRequestTime(Check &C, IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  constexpr UINT64 SmicWaitMs = 100;
  UINT8 NetFn, Lun, Cmd, Cc, Data[16];
  UINT32 Size = sizeof(Data);
  TscTicksPerMs();
  UINT64 SendUs = 0, ReceiveUs = 0;
  auto Send = [&] {
    UINT64 Start = ReadTsc();
    C.Status(W("SendCommand"), Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0),
             IPMI_ERROR_STATE);
    SendUs = TscToUs(ReadTsc() - Start);
    return SendUs;
  };
  auto Receive = [&] {
    UINT64 Start = ReadTsc();
    Size = sizeof(Data);
    C.Status(W("ReceiveResponse"),
             Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Data, &Size), IPMI_ERROR_STATE);
    ReceiveUs = TscToUs(ReadTsc() - Start);
    return ReceiveUs;
  };
  WithinAfterRetries(C, W("SendCommand us"), Send, SmicWaitMs * 1000,
                     (SmicWaitMs + WaitLateMs) * 1000);
  WithinAfterRetries(C, W("ReceiveResponse us"), Receive, SmicWaitMs * 1000,
                     (SmicWaitMs + WaitLateMs) * 1000);
  Print(W("  no BMC: SendCommand failed after %ld us, ReceiveResponse after %ld us\n"), SendUs,
        ReceiveUs);
  C.Within(W("request us"), SendUs + ReceiveUs, 0, 500000);
}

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
    CheckNoBmcRequestTime(C, Ipmi);
    return;
  }
  if (!ExpectAnswered(C, X, NetFnApp, CmdGetDeviceId)) return;
  if (Mode.Bmc->DeviceIdSize != 0) {
    C.Bytes(W("data"), X.Data, X.DataSize, Mode.Bmc->DeviceId, Mode.Bmc->DeviceIdSize);
  } else {
    // Get Device ID carries at least 11 bytes (IPMI v2.0, 20.1).
    C.That(W("11 data bytes or more"), X.DataSize >= 11);
  }
  Print(W("  Get Device ID data:"));
  PrintBytes(X.Data, X.DataSize);
  Print(W("\n"));
  if (Mode.Bmc->HostCompares) PrintHostCheck(W("device-id"), X.Data, X.DataSize);
}

constexpr UINT32 SelRecordSize = 16;

// System event records as software adds them: record ID and timestamp are the
// BMC's; sensor number and event data differ so that each can be recognised.
const UINT8 SelRecords[][SelRecordSize] = {
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6B, 0x6F, 0xA1, 0xB2, 0xC3},
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6C, 0x6F, 0xA5, 0x01, 0x02},
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6D, 0x6F, 0xA3, 0xFE, 0xDC},
};

// Add SEL Entry with 16 request bytes, then Get SEL Entry of that record: an
// 18-byte response (next record ID + the record) that must hold what was added.
VOID CheckSelRoundTrip(const TEST_MODE &Mode, IPMI_TRANSPORT_PROTOCOL *Ipmi,
                       const UINT8 (&Record)[SelRecordSize]) {
  UINT16 RecordId = 0;
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnStorage, CmdAddSelEntry, Record, SelRecordSize, &X);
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
  if (!C.Ok() || !C.Equal(W("response bytes"), X.DataSize, 2 + SelRecordSize)) {
    return;
  }
  UINT8 Want[SelRecordSize];
  for (UINTN Index = 0; Index < SelRecordSize; Index++) Want[Index] = Record[Index];
  Want[0] = (UINT8)RecordId;
  Want[1] = (UINT8)(RecordId >> 8);
  // The BMC stamps a system event record with its own SEL time.
  for (UINTN Index = 3; Index < 7; Index++) Want[Index] = X.Data[2 + Index];
  C.Bytes(W("record"), X.Data + 2, X.DataSize - 2, Want, sizeof(Want));
  Print(W("  Get SEL Entry data:"));
  PrintBytes(X.Data, X.DataSize);
  Print(W("\n"));
  if (Mode.Bmc->HostCompares) PrintHostCheck(W("sel-entry"), X.Data + 2, X.DataSize - 2);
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
  // A driver whose entry point fails is unloaded by the firmware itself. It
  // is refused before it looks at SMBIOS: no warning either.
  CAPTURED Console;
  EFI_STATUS Status;
  {
    ConsoleCapture Capture(&Console);
    Status = StartDriver(Second);
  }
  C.Status(W("StartImage"), Status, EFI_ALREADY_STARTED);
  if (!C.That(W("nothing printed"), Console.Is(W("")))) Console.PrintUnits();
  EFI_HANDLE Handles[4];
  UINTN Count = 4;
  IpmiHandles(Handles, &Count);
  C.That(W("the protocol is still only on the first image"),
         Count == 1 && Handles[0] == First);
  VOID *Found = nullptr;
  C.That(W("the first instance is the one found"),
         BS->LocateProtocol(&IpmiGuid, nullptr, &Found) == EFI_SUCCESS && Found == Ipmi);
}

VOID RunChecks(const TEST_MODE &Mode) {
  if (Mode.Bmc == nullptr) ExchangeBoundMs = SmicExchangeBoundMs;
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  CheckGetDeviceId(Mode, Ipmi, W("get-device-id"));
  if (Mode.Bmc != nullptr) {
    for (const auto &Record : SelRecords) CheckSelRoundTrip(Mode, Ipmi, Record);
    CheckShortBuffer(Mode, Ipmi);
  } else {
    CheckNoSignalWithoutBmc(Ipmi);
  }
  CheckSecondStart(Image, Ipmi);
  CheckUnload(Image);

  Ipmi = LoadAndCheckProtocol(Mode, W("reload-driver"), W("protocol-after-reload"), &Image);
  if (Ipmi == nullptr) return;
  CheckGetDeviceId(Mode, Ipmi, W("get-device-id-after-reload"));
  CheckUnload(Image);
}

// ---- attention: a message queued for the host raises SMS_ATN ----

// Send Message on channel 0 (IPMB) with an IPMB Get Device ID to slave
// address 0x40: rsSA, NetFn/rsLUN, checksum, rqSA, rqSeq/rqLUN, Cmd, checksum
// behind the channel byte. The BMC queues the answer for the host and keeps
// SMS_ATN up until Get Message has taken it.
const UINT8 SendMessageRequest[8] = {0x00, 0x40, 0x18, 0xA8, 0x20, 0x06, 0x01, 0xD9};
// Every selector but IPMI_SIGNAL_OBF waits for SMS_ATN.
const UINT8 AttentionSelectors[] = {IPMI_SIGNAL_SMS_ATN, 0x00, 0x21, 0xFF};
constexpr UINT32 AttentionWaitMs = 1000;
// The wait that must run out, in full and at most 20 ms longer.
constexpr UINT32 QuietWaitMs = 2000;
constexpr UINT8 CompletionDataNotAvailable = 0x80;

struct TIMED_WAIT {
  EFI_STATUS Status;
  UINT64 Ms;
};

TIMED_WAIT TimedWait(IPMI_TRANSPORT_PROTOCOL *Ipmi, UINT8 Selector, UINT32 TimeoutMs) {
  UINT64 Start = ReadTsc();
  EFI_STATUS Status = Ipmi->WaitForSignal(Ipmi, Selector, TimeoutMs);
  return {Status, TscToMs(ReadTsc() - Start)};
}

VOID RunAttention(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  TscTicksPerMs();  // calibrated before anything is timed
  {
    Check C(W("no-attention-at-start"));
    C.Status(W("WaitForSignal(SMS_ATN, 0)"), Ipmi->WaitForSignal(Ipmi, IPMI_SIGNAL_SMS_ATN, 0),
             EFI_TIMEOUT);
  }
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnApp, CmdSendMessage, SendMessageRequest, sizeof(SendMessageRequest), &X);
    Check C(W("send-message"));
    ExpectAnswered(C, X, NetFnApp, CmdSendMessage);
  }
  {
    Check C(W("attention-raised"));
    for (UINT8 Selector : AttentionSelectors) {
      TIMED_WAIT Wait = TimedWait(Ipmi, Selector, AttentionWaitMs);
      if (!C.Status(W("WaitForSignal"), Wait.Status, EFI_SUCCESS) ||
          !C.Within(W("milliseconds until it returned"), Wait.Ms, 0, AttentionWaitMs / 2)) {
        Print(W("  selector 0x%02x\n"), Selector);
      }
    }
  }
  {
    // SMS_ATN is no output: the OBF selector still waits for a byte.
    Check C(W("obf-selector-ignores-attention"));
    C.Status(W("WaitForSignal(0x20, 500)"), Ipmi->WaitForSignal(Ipmi, IPMI_SIGNAL_OBF, 500),
             EFI_TIMEOUT);
  }
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnApp, CmdGetMessage, nullptr, 0, &X);
    Check C(W("get-message"));
    if (ExpectAnswered(C, X, NetFnApp, CmdGetMessage)) {
      // Channel byte, then the IPMB response as QEMU's BMC hands it over,
      // from the NetFn/rqLUN byte on: NetFn/rqLUN, checksum, rsSA, rqSeq/rsLUN,
      // Cmd, completion code, data, checksum.
      if (C.Within(W("data bytes"), X.DataSize, 8, sizeof(X.Data))) {
        C.Equal(W("channel"), X.Data[0] & 0x0F, 0);
        C.Equal(W("NetFn"), X.Data[1] >> 2, NetFnApp | 1);
        C.Equal(W("responder"), X.Data[3], 0x40);
        C.Equal(W("Cmd"), X.Data[5], CmdGetDeviceId);
        C.Equal(W("IPMB completion code"), X.Data[6], 0);
        UINT8 Sum = 0;
        for (UINT32 Index = 3; Index < X.DataSize; Index++) Sum += X.Data[Index];
        C.Equal(W("header checksum"), (UINT8)(X.Data[1] + X.Data[2]), 0);
        C.Equal(W("message checksum"), Sum, 0);
      }
    }
    Print(W("  Get Message data:"));
    PrintBytes(X.Data, X.DataSize);
    Print(W("\n"));
  }
  {
    Check C(W("attention-cleared"));
    auto Measure = [&] {
      TIMED_WAIT Wait = TimedWait(Ipmi, IPMI_SIGNAL_SMS_ATN, QuietWaitMs);
      C.Status(W("WaitForSignal"), Wait.Status, EFI_TIMEOUT);
      Print(W("  WaitForSignal(SMS_ATN, %d) ran out after %ld ms\n"), QuietWaitMs, Wait.Ms);
      return Wait.Ms * 1000;
    };
    WithinAfterRetries(C, W("microseconds until it returned"), Measure, QuietWaitMs * 1000ULL,
                       (QuietWaitMs + WaitLateMs) * 1000);
  }
  {
    EXCHANGE X;
    Exchange(Ipmi, NetFnApp, CmdGetMessage, nullptr, 0, &X);
    Check C(W("message-queue-empty"));
    C.Status(W("SendCommand"), X.SendStatus, EFI_SUCCESS);
    C.Status(W("ReceiveResponse"), X.ReceiveStatus, EFI_SUCCESS);
    C.Equal(W("completion code"), X.CompletionCode, CompletionDataNotAvailable);
  }
  CheckUnload(Image);
}

// ---- soak: many exchanges, no failure, no pool growth ----

// Answers that later requests carry (written little-endian at Offset).
enum SOAK_SLOT : UINT8 { SlotNone, SlotReservation, SlotRecordId, SlotCount };

struct SOAK_STEP {
  UINT8 NetFn, Cmd;
  UINT8 Request[SelRecordSize];
  UINT32 RequestSize;
  UINT32 ResponseSize;  // data bytes after the completion code
  SOAK_SLOT Keeps;      // data[0..1] of the answer
  SOAK_SLOT Uses;       // patched into the request at UsesOffset
  UINT8 UsesOffset;
};

// One round: request sizes 0, 6 and 16, responses of 1 to 18 bytes. Clear SEL
// keeps the added records from filling the SEL.
const SOAK_STEP SoakRound[] = {
    {NetFnApp, CmdGetDeviceId, {}, 0, 11, SlotNone, SlotNone, 0},
    {NetFnStorage, 0x42, {}, 0, 2, SlotReservation, SlotNone, 0},  // Reserve SEL
    {NetFnStorage, 0x47, {0, 0, 'C', 'L', 'R', 0xAA}, 6, 1, SlotNone, SlotReservation, 0},
    {NetFnStorage, CmdAddSelEntry,
     {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6B, 0x6F, 0xA1, 0xB2, 0xC3},
     SelRecordSize, 2, SlotRecordId, SlotNone, 0},
    {NetFnStorage, CmdGetSelEntry, {0, 0, 0, 0, 0, 0xFF}, 6, 18, SlotNone, SlotRecordId, 2},
    {NetFnStorage, 0x40, {}, 0, 14, SlotNone, SlotNone, 0},  // Get SEL Info
    {NetFnApp, 0x2F, {}, 0, 1, SlotNone, SlotNone, 0},       // Get BMC Global Enables
    {NetFnApp, 0x25, {}, 0, 8, SlotNone, SlotNone, 0},       // Get Watchdog Timer
};
constexpr UINT32 SoakExchanges = 2000;
// They took 0.4 s under TCG here; the bound catches a soak that crawls, well
// before the harness's limit for the whole boot.
constexpr UINT64 SoakBoundMs = 20000;
constexpr UINT32 SoakWarmUpRounds = 4;
constexpr UINT32 SoakFailuresShown = 5;

// Pages by memory type, from one memory map buffer allocated up front so that
// taking the map does not change it. The driver's frames and the timer events
// of its waits come from pool, which the firmware carves out of
// EfiBootServicesData pages: a leak of one 24-byte block per exchange showed
// as 60 more pages (and 60 fewer free ones) after 2,000 exchanges.
class MemoryMap {
 public:
  struct PAGES {
    UINT64 BootServicesData;
    UINT64 Conventional;  // free
  };
  MemoryMap() {
    UINTN Key, DescSize;
    UINT32 Version;
    UINTN Size = 0;
    BS->GetMemoryMap(&Size, nullptr, &Key, &DescSize, &Version);
    // Room for the descriptors that this allocation and later ones may add.
    Capacity_ = Size + 32 * (DescSize ? DescSize : sizeof(EFI_MEMORY_DESCRIPTOR));
    if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Capacity_, &Buffer_))) Buffer_ = nullptr;
  }
  ~MemoryMap() {
    if (Buffer_ != nullptr) BS->FreePool(Buffer_);
  }
  MemoryMap(const MemoryMap &) = delete;
  MemoryMap &operator=(const MemoryMap &) = delete;

  BOOLEAN Take(PAGES *Out) {
    Out->BootServicesData = Out->Conventional = 0;
    UINTN Size = Capacity_, Key, DescSize;
    UINT32 Version;
    if (Buffer_ == nullptr ||
        EFI_ERROR(BS->GetMemoryMap(&Size, (EFI_MEMORY_DESCRIPTOR *)Buffer_, &Key, &DescSize,
                                   &Version))) {
      return FALSE;
    }
    for (UINTN Offset = 0; Offset + DescSize <= Size; Offset += DescSize) {
      auto *D = (EFI_MEMORY_DESCRIPTOR *)((UINT8 *)Buffer_ + Offset);
      if (D->Type == EfiBootServicesData) Out->BootServicesData += D->NumberOfPages;
      if (D->Type == EfiConventionalMemory) Out->Conventional += D->NumberOfPages;
    }
    return TRUE;
  }

 private:
  VOID *Buffer_ = nullptr;
  UINTN Capacity_ = 0;
};

// One soak exchange; returns TRUE when it was answered as the step expects.
BOOLEAN SoakExchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, const SOAK_STEP &Step, UINT16 *Slots,
                     const TEST_MODE &Mode, EXCHANGE *X) {
  UINT8 Request[SelRecordSize];
  for (UINT32 Index = 0; Index < Step.RequestSize; Index++) Request[Index] = Step.Request[Index];
  if (Step.Uses != SlotNone) {
    Request[Step.UsesOffset] = (UINT8)Slots[Step.Uses];
    Request[Step.UsesOffset + 1] = (UINT8)(Slots[Step.Uses] >> 8);
  }
  Exchange(Ipmi, Step.NetFn, Step.Cmd, Request, Step.RequestSize, X);
  BOOLEAN Ok = !X->Overran && X->SendStatus == EFI_SUCCESS && X->ReceiveStatus == EFI_SUCCESS &&
               X->NetFn == (Step.NetFn | 1) && X->Cmd == Step.Cmd && X->CompletionCode == 0 &&
               X->DataSize == Step.ResponseSize;
  if (Ok && Step.Cmd == CmdGetDeviceId && Step.NetFn == NetFnApp) {
    for (UINT32 Index = 0; Index < X->DataSize; Index++) {
      Ok = Ok && X->Data[Index] == Mode.Bmc->DeviceId[Index];
    }
  }
  if (Ok && Step.Keeps != SlotNone) Slots[Step.Keeps] = (UINT16)(X->Data[0] | X->Data[1] << 8);
  return Ok;
}

VOID RunSoak(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  TscTicksPerMs();
  constexpr UINT32 RoundSize = sizeof(SoakRound) / sizeof(SoakRound[0]);
  UINT16 Slots[SlotCount] = {};
  EXCHANGE X;
  UINT32 WarmUpFailures = 0;
  // The pool's free lists and the driver's first-call work settle first.
  for (UINT32 Index = 0; Index < SoakWarmUpRounds * RoundSize; Index++) {
    WarmUpFailures += !SoakExchange(Ipmi, SoakRound[Index % RoundSize], Slots, Mode, &X);
  }
  MemoryMap Map;
  MemoryMap::PAGES Before, After;
  BOOLEAN Mapped = Map.Take(&Before);
  UINT32 Failures = 0;
  UINT64 Start = ReadTsc();
  for (UINT32 Index = 0; Index < SoakExchanges; Index++) {
    const SOAK_STEP &Step = SoakRound[Index % RoundSize];
    if (SoakExchange(Ipmi, Step, Slots, Mode, &X)) continue;
    if (++Failures <= SoakFailuresShown) {
      Print(W("  exchange %d (NetFn %02x Cmd %02x): send %r, receive %r, overran %d, "
              "NetFn %02x Cmd %02x cc %02x, %d data bytes\n"),
            Index, Step.NetFn, Step.Cmd, X.SendStatus, X.ReceiveStatus, X.Overran, X.NetFn,
            X.Cmd, X.CompletionCode, X.DataSize);
    }
  }
  UINT64 Ms = TscToMs(ReadTsc() - Start);
  Mapped = Map.Take(&After) && Mapped;
  Print(W("  %d exchanges in %ld ms (%ld us each)\n"), SoakExchanges, Ms,
        Ms * 1000 / SoakExchanges);
  Print(W("  EfiBootServicesData pages %ld before, %ld after; free pages %ld before, %ld after\n"),
        Before.BootServicesData, After.BootServicesData, Before.Conventional, After.Conventional);
  {
    Check C(W("soak"));
    C.Equal(W("failed warm-up exchanges"), WarmUpFailures, 0);
    C.Equal(W("failed exchanges"), Failures, 0);
    C.Within(W("milliseconds"), Ms, 0, SoakBoundMs);
  }
  {
    Check C(W("soak-pool"));
    if (C.That(W("memory map read"), Mapped)) {
      C.Within(W("EfiBootServicesData pages after"), After.BootServicesData, 0,
               Before.BootServicesData);
      C.That(W("no fewer free pages after"), After.Conventional >= Before.Conventional);
    }
  }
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

}  // namespace fwtest

using namespace fwtest;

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
    Mode->Run(*Mode);
  }
  Print(W("SUMMARY: %ld passed, %ld failed\n"), Passed, Failed);
  RT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

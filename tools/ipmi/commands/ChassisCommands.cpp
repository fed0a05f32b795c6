// chassis: power, boot device, identify and status, in ipmitool's words.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/decode/SelDecode.h"

namespace {


// IPMI v2.0 table 28-3, Get Chassis Status.
const TOOL_BYTE_FIELD ChassisStatusFields[] = {
    {"System Power", 0, 0x01, ToolFieldFlag, {"on", "off"}},
    {"Power Overload", 0, 0x02, ToolFieldFlag, {"true", "false"}},
    {"Power Interlock", 0, 0x04, ToolFieldFlag, {"active", "inactive"}},
    {"Main Power Fault", 0, 0x08, ToolFieldFlag, {"true", "false"}},
    {"Power Control Fault", 0, 0x10, ToolFieldFlag, {"true", "false"}},
    {"Power Restore Policy",
     0,
     0x60,
     ToolFieldChoice,
     {"always-off", "previous", "always-on", "unknown"}},
    {"Last Power Event",
     1,
     0x1F,
     ToolFieldBitList,
     {"ac-failed", "overload", "interlock", "fault", "command"}},
    {"Chassis Intrusion", 2, 0x01, ToolFieldFlag, {"active", "inactive"}},
    {"Front-Panel Lockout", 2, 0x02, ToolFieldFlag, {"active", "inactive"}},
    {"Drive Fault", 2, 0x04, ToolFieldFlag, {"true", "false"}},
    {"Cooling/Fan Fault", 2, 0x08, ToolFieldFlag, {"true", "false"}},
    // The fourth byte (front panel buttons) is optional.
    {"Sleep Button Disable", 3, 0x80, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Diag Button Disable", 3, 0x40, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Reset Button Disable", 3, 0x20, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Power Button Disable", 3, 0x10, ToolFieldFlag, {"allowed", "not allowed"}},
    {"Sleep Button Disabled", 3, 0x08, ToolFieldFlag, {"true", "false"}},
    {"Diag Button Disabled", 3, 0x04, ToolFieldFlag, {"true", "false"}},
    {"Reset Button Disabled", 3, 0x02, ToolFieldFlag, {"true", "false"}},
    {"Power Button Disabled", 3, 0x01, ToolFieldFlag, {"true", "false"}},
};

EFI_STATUS ChassisStatus(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get Chassis Status"), IpmiNetFnChassis,
                                  IpmiCmdGetChassisStatus, nullptr, 0, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  ToolPrintByteFields(Tool, ChassisStatusFields,
                      sizeof(ChassisStatusFields) / sizeof(ChassisStatusFields[0]), R.Data,
                      R.DataSize, 21);
  return EFI_SUCCESS;
}

// ---- power ----

// Chassis Control data byte 1 (IPMI v2.0 table 28-4); status reads instead.
struct POWER_ACTION {
  const char *Word;
  UINT8 Control;
  const char *Done;
};
constexpr UINT8 PowerStatus = 0xFF;
const POWER_ACTION PowerActions[] = {
    {"status", PowerStatus, nullptr}, {"on", 0x01, "Up/On"},    {"off", 0x00, "Down/Off"},
    {"cycle", 0x02, "Cycle"},         {"reset", 0x03, "Reset"}, {"soft", 0x05, "Soft"},
};

EFI_STATUS ChassisPower(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  const POWER_ACTION *Action = ToolChoose(Argv[0], PowerActions);
  if (Action == nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("power status, on, off, cycle, reset or soft, not"),
                          Argv[0]);
  }
  IPMI_RESPONSE R;
  EFI_STATUS Status;
  if (Action->Control == PowerStatus) {
    Status = ToolRequest(Tool, EFI_TEXT("Get Chassis Status"), IpmiNetFnChassis,
                         IpmiCmdGetChassisStatus, nullptr, 0, &R, 1);
    if (EFI_ERROR(Status)) return Status;
    ToolPrint(Tool, EFI_TEXT("Chassis Power is %a\n"), (R.Data[0] & 1) != 0 ? "on" : "off");
    return EFI_SUCCESS;
  }
  Status = ToolRequest(Tool, EFI_TEXT("Chassis Control"), IpmiNetFnChassis, IpmiCmdChassisControl,
                       &Action->Control, 1, &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Chassis Power Control: %a\n"), Action->Done);
  return EFI_SUCCESS;
}

// ---- identify ----

EFI_STATUS ChassisIdentify(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  // No data: the BMC's default of 15 s; 0 s ends identification.
  UINT8 Request[2] = {0, 0};
  UINT32 Size = 0;
  UINT64 Seconds = 0;
  if (Argc == 1 && ToolSame(Argv[0], "force")) {
    Request[1] = 0x01;  // Force Identify On
    Size = 2;
  } else if (Argc == 1) {
    if (!ToolParseNumber(Argv[0], 0xFF, &Seconds)) {
      return ToolBadNumber(Tool, EFI_TEXT("the interval in seconds"), Argv[0], 0xFF);
    }
    Request[0] = (UINT8)Seconds;
    Size = 1;
  }
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Chassis Identify"), IpmiNetFnChassis,
                                  IpmiCmdChassisIdentify, Request, Size, &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Chassis identify interval: "));
  if (Size == 0) {
    ToolPrint(Tool, EFI_TEXT("default (15 seconds)\n"));
  } else if (Size == 2) {
    ToolPrint(Tool, EFI_TEXT("indefinite\n"));
  } else if (Seconds == 0) {
    ToolPrint(Tool, EFI_TEXT("off\n"));
  } else {
    ToolPrint(Tool, EFI_TEXT("%d seconds\n"), (UINT32)Seconds);
  }
  return EFI_SUCCESS;
}

// ---- bootdev ----

// Boot flags parameter (5) data 2 bits 5:2, the device selector.
struct BOOT_DEVICE {
  const char *Word;
  UINT8 Selector;
};
const BOOT_DEVICE BootDevices[] = {
    {"none", IpmiBootNoOverride << IpmiBootDeviceShift},
    {"pxe", IpmiBootPxe << IpmiBootDeviceShift},
    {"disk", IpmiBootDisk << IpmiBootDeviceShift},
    {"safe", IpmiBootDiskSafe << IpmiBootDeviceShift},
    {"diag", IpmiBootDiagnostic << IpmiBootDeviceShift},
    {"cdrom", IpmiBootCdDvd << IpmiBootDeviceShift},
    {"bios", IpmiBootSetup << IpmiBootDeviceShift},
    {"floppy", IpmiBootFloppy << IpmiBootDeviceShift},
};

// options=...: bits of the boot flags' data 1 and data 2.
struct BOOT_OPTION {
  const char *Word;
  UINT8 Byte;
  UINT8 Bit;
};
const BOOT_OPTION BootOptions[] = {
    {"persistent", 0, IpmiBootPersistent},
    {"efiboot", 0, IpmiBootEfi},
    {"clear-cmos", 1, IpmiBootCmosClear}};

BOOLEAN IsTransportFailure(EFI_STATUS Status) {
  return EFI_ERROR(Status) && Status != EFI_DEVICE_ERROR;
}

// Set System Boot Options: parameter 5 takes two bytes and three zero ones,
// parameter 4 two, parameter 0 one (Second unused). Loud: completion codes
// are named; otherwise only transport failures are.
EFI_STATUS SetBootParameter(IPMI_TOOL *Tool, UINT8 Parameter, UINT8 First, UINT8 Second,
                            BOOLEAN Loud) {
  const UINT8 Request[6] = {Parameter, First, Second, 0x00, 0x00, 0x00};
  UINT32 Size = 1u + IpmiBootParameterSizes[Parameter];
  CHAR16 What[40];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("Set System Boot Options parameter %d"),
                (UINT32)Parameter);
  IPMI_RESPONSE R;
  EFI_STATUS Status =
      ToolExchange(Tool, What, IpmiNetFnChassis, IpmiCmdSetSystemBootOptions, Request, Size, &R);
  if (EFI_ERROR(Status)) return Status;
  if (R.CompletionCode == 0) return EFI_SUCCESS;
  return Loud ? ToolCheckResponse(Tool, What, &R, 0) : EFI_DEVICE_ERROR;
}

// Parameters 0 (set in progress) and 4 (boot info acknowledge) come first, as
// ipmitool sends them; a BMC that refuses them is named but still given the
// boot flags, which alone decide success.
EFI_STATUS ChassisBootdev(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const BOOT_DEVICE *Device = ToolChoose(Argv[0], BootDevices);
  if (Device == nullptr) {
    return ToolUsageError(
        Tool, EFI_TEXT("boot device none, pxe, disk, safe, diag, cdrom, bios or floppy, not"),
        Argv[0]);
  }
  UINT8 Flags[2] = {IpmiBootFlagsValid, Device->Selector};
  for (UINTN Index = 1; Index < Argc; Index++) {
    const CHAR16 *Argument = Argv[Index];
    if (ToolSame(Argument, "clear-cmos=yes")) {
      Flags[1] |= IpmiBootCmosClear;
      continue;
    }
    if (ToolSame(Argument, "clear-cmos=no")) continue;
    const char *Prefix = "options=";
    UINTN At = 0;
    while (Prefix[At] != 0 && (Argument[At] | 0x20) == Prefix[At]) At++;
    if (Prefix[At] != 0) return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argument);
    // Comma-separated words; each one copied out to compare it whole.
    for (const CHAR16 *Word = Argument + At; *Word != 0;) {
      CHAR16 One[16];
      UINTN Length = 0;
      while (Word[Length] != 0 && Word[Length] != ',' && Length + 1 < 16) {
        One[Length] = Word[Length];
        Length++;
      }
      One[Length] = 0;
      const BOOT_OPTION *Option = ToolChoose(One, BootOptions);
      if (Option == nullptr || (Word[Length] != 0 && Word[Length] != ',')) {
        return ToolUsageError(Tool, EFI_TEXT("options are persistent, efiboot and clear-cmos, not"),
                              Argument);
      }
      Flags[Option->Byte] |= Option->Bit;
      Word += Length;
      if (*Word == ',') Word++;
    }
  }
  // Set-in-progress (parameter 0) is optional: a BMC without it gets the
  // flags all the same, and no commit. Boot info acknowledge (4) failing is
  // named and the flags (5) still go; they alone decide whether the device
  // is set.
  // Acknowledge data: a mask of the BIOS/POST bit, then that bit.
  constexpr UINT8 BiosPost = 0x01;
  BOOLEAN Locked = !EFI_ERROR(
      SetBootParameter(Tool, IpmiParamSetInProgress, IpmiSetInProgress, 0x00, FALSE));
  EFI_STATUS Acknowledged =
      SetBootParameter(Tool, IpmiBootInfoAcknowledge, BiosPost, BiosPost, TRUE);
  if (IsTransportFailure(Acknowledged)) return Acknowledged;
  EFI_STATUS Status = SetBootParameter(Tool, IpmiBootFlags, Flags[0], Flags[1], TRUE);
  if (Locked) {
    if (!EFI_ERROR(Status)) {
      SetBootParameter(Tool, IpmiParamSetInProgress, IpmiCommitWrite, 0x00, FALSE);
    }
    SetBootParameter(Tool, IpmiParamSetInProgress, IpmiSetComplete, 0x00, FALSE);
  }
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Set Boot Device to %a\n"), Device->Word);
  return Acknowledged;
}

// ---- policy ----

// Set Power Restore Policy (IPMI v2.0 table 28-8): the policy, and its bit
// among the supported ones in the answer, in the order ipmitool lists them
// (with its spacing).
struct POWER_POLICY {
  const char *Word;
  UINT8 Policy;
  UINT8 Supported;
  const char *Listed;
};
const POWER_POLICY PowerPolicies[] = {
    {"always-off", 0x00, 0x01, "always-off "},
    {"always-on", 0x02, 0x04, "always-on "},
    {"previous", 0x01, 0x02, "previous"},
};
constexpr UINT8 PolicyNoChange = 0x03;  // only asks for the supported ones

EFI_STATUS ChassisPolicy(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  const POWER_POLICY *Policy = ToolChoose(Argv[0], PowerPolicies);
  if (Policy == nullptr && !ToolSame(Argv[0], "list")) {
    return ToolUsageError(Tool, EFI_TEXT("policy list, always-on, previous or always-off, not"),
                          Argv[0]);
  }
  const UINT8 Request = Policy != nullptr ? Policy->Policy : PolicyNoChange;
  IPMI_RESPONSE R;
  EFI_STATUS Status =
      ToolRequest(Tool, EFI_TEXT("chassis policy: Set Power Restore Policy"), IpmiNetFnChassis,
                  IpmiCmdSetPowerRestorePolicy, &Request, 1, &R, Policy != nullptr ? 0 : 1);
  if (EFI_ERROR(Status)) return Status;
  if (Policy != nullptr) {
    ToolPrint(Tool, EFI_TEXT("Set chassis power restore policy to %a\n"), Policy->Word);
    return EFI_SUCCESS;
  }
  ToolPrint(Tool, EFI_TEXT("Supported chassis power policy:  "));
  for (const POWER_POLICY &Each : PowerPolicies) {
    if ((R.Data[0] & Each.Supported) != 0) ToolPrint(Tool, EFI_TEXT("%a"), Each.Listed);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// ---- bootparam get ----

// Boot option parameters (IPMI v2.0 table 28-14) as ipmitool shows them:
// each line a flag that shows when set (or a text for either state), or a
// field of a few bits named by its value.
enum BOOT_LINE_KIND : UINT8 { BootLineFlag, BootLineEither, BootLineField };
struct BOOT_LINE {
  UINT8 Byte;  // of the parameter data
  UINT8 Mask;
  BOOT_LINE_KIND Kind;
  const char *Label;      // field: "Boot Device Selector : "
  const char *Texts[16];  // flag: its text; either: set, clear; field: by value
};

const BOOT_LINE BootFlagLines[] = {
    {0, IpmiBootFlagsValid, BootLineEither, "", {"Boot Flag Valid", "Boot Flag Invalid"}},
    {0,
     IpmiBootPersistent,
     BootLineEither,
     "",
     {"Options apply to all future boots", "Options apply to only next boot"}},
    {0, IpmiBootEfi, BootLineEither, "", {"BIOS EFI boot ", "BIOS PC Compatible (legacy) boot "}},
    {1, IpmiBootCmosClear, BootLineFlag, "", {"CMOS Clear"}},
    {1, IpmiBootLockKeyboard, BootLineFlag, "", {"Lock Keyboard"}},
    {1,
     IpmiBootDeviceMask,
     BootLineField,
     "Boot Device Selector : ",
     {"No override", "Force PXE", "Force Boot from default Hard-Drive",
      "Force Boot from default Hard-Drive, request Safe-Mode",
      "Force Boot from Diagnostic Partition", "Force Boot from CD/DVD",
      "Force Boot into BIOS Setup",
      "Force Boot from remotely connected Floppy/primary removable media",
      "Force Boot from remotely connected CD/DVD", "Force Boot from primary remote media",
      nullptr, "Force Boot from remotely connected Hard-Drive", nullptr, nullptr, nullptr,
      "Force Boot from Floppy/primary removable media"}},
    {1, IpmiBootScreenBlank, BootLineFlag, "", {"Screen blank"}},
    {1, IpmiBootLockReset, BootLineFlag, "", {"Lock out Reset buttons"}},
    {2, IpmiBootLockPower, BootLineFlag, "", {"Lock out (power off/sleep request) via Power Button"}},
    {2,
     IpmiBootVerbosityMask,
     BootLineField,
     "BIOS verbosity : ",
     {"System Default", "Request Quiet Display", "Request Verbose Display"}},
    {2, IpmiBootProgressTraps, BootLineFlag, "", {"Force progress event traps"}},
    {2, IpmiBootPasswordBypass, BootLineFlag, "", {"User password bypass"}},
    {2, IpmiBootLockSleep, BootLineFlag, "", {"Lock Out Sleep Button"}},
    {2,
     IpmiBootConsoleMask,
     BootLineField,
     "Console Redirection control : ",
     {"Console redirection occurs per BIOS configuration setting (default)",
      "Suppress (skip) console redirection if enabled",
      "Request console redirection be enabled"}},
    {3, IpmiBootSharedOverride, BootLineFlag, "", {"BIOS Shared Mode Override"}},
    {3,
     IpmiBootMuxMask,
     BootLineField,
     "BIOS Mux Control Override : ",
     {"BIOS uses recommended setting of the mux at the end of POST",
      "Requests BIOS to force mux to BMC at conclusion of POST/start of OS boot",
      "Requests BIOS to force mux to system at conclusion of POST/start of OS boot"}},
};

// Flag lists: a line for each bit set, in ipmitool's order, or "No flag
// set".
struct BOOT_FLAG {
  UINT8 Bit;
  const char *Text;
};
struct BOOT_FLAG_LIST {
  const char *Title;
  UINT8 Byte;
  const char *Indent;
  BOOT_FLAG Flags[5];  // Text nullptr: no more
};
const BOOT_FLAG_LIST ServicePartitionScan = {
    " Service Partition Scan :",
    0,
    "     - ",
    {{0x01, "Request BIOS to scan"}, {0x02, "Service Partition Discovered"}}};
const BOOT_FLAG_LIST ValidBitClearing = {
    " BMC boot flag valid bit clearing :",
    0,
    "     - ",
    {{0x10, "Don't clear valid bit on reset/power cycle cause by PEF"},
     {0x08, "Don't automatically clear boot flag valid bit on timeout"},
     {0x04, "Don't clear valid bit on reset/power cycle cause by watchdog"},
     {0x02, "Don't clear valid bit on push button reset // soft reset"},
     {0x01, "Don't clear valid bit on power up via power push button or wake event"}}};
const BOOT_FLAG_LIST InfoAcknowledge = {" Boot Info Acknowledge :",
                                        1,
                                        "    - ",
                                        {{0x10, "OEM has handled boot info"},
                                         {0x08, "SMS has handled boot info"},
                                         {0x04, "OS // service partition has handled boot info"},
                                         {0x02, "OS Loader has handled boot info"},
                                         {0x01, "BIOS/POST has handled boot info"}}};

VOID PrintFlagList(IPMI_TOOL *Tool, const BOOT_FLAG_LIST &List, const UINT8 *Data) {
  ToolPrint(Tool, EFI_TEXT("%a\n"), List.Title);
  BOOLEAN Any = FALSE;
  for (const BOOT_FLAG &Flag : List.Flags) {
    if (Flag.Text == nullptr || (Data[List.Byte] & Flag.Bit) == 0) continue;
    ToolPrint(Tool, EFI_TEXT("%a%a\n"), List.Indent, Flag.Text);
    Any = TRUE;
  }
  if (!Any) ToolPrint(Tool, EFI_TEXT("     No flag set\n"));
}

VOID PrintBootFlags(IPMI_TOOL *Tool, const UINT8 *Data) {
  ToolPrint(Tool, EFI_TEXT(" Boot Flags :\n"));
  for (const BOOT_LINE &Line : BootFlagLines) {
    UINT8 Value = Data[Line.Byte] & Line.Mask;
    const char *Text = nullptr;
    if (Line.Kind == BootLineField) {
      UINT8 Shift = 0;
      while (((Line.Mask >> Shift) & 1) == 0) Shift++;
      Text = Line.Texts[Value >> Shift];
      if (Text == nullptr) Text = "Flag error";
    } else if (Line.Kind == BootLineEither) {
      Text = Line.Texts[Value != 0 ? 0 : 1];
    } else if (Value != 0) {
      Text = Line.Texts[0];
    }
    if (Text != nullptr) ToolPrint(Tool, EFI_TEXT("   - %a%a\n"), Line.Label, Text);
  }
}

const char *const SetInProgressTexts[] = {"set complete", "set in progress", "commit write",
                                          "error, reserved bit"};

EFI_STATUS ChassisBootparam(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (!ToolSame(Argv[0], "get")) {
    return ToolUsageError(Tool, EFI_TEXT("bootparam takes get, not"), Argv[0]);
  }
  UINT64 Parameter = 0, Set = 0;
  if (!ToolParseNumber(Argv[1], 0x7F, &Parameter)) {
    return ToolBadNumber(Tool, EFI_TEXT("the boot parameter"), Argv[1], 0x7F);
  }
  if (Argc > 2 && !ToolParseNumber(Argv[2], 0xFF, &Set)) {
    return ToolBadNumber(Tool, EFI_TEXT("the set selector"), Argv[2], 0xFF);
  }
  const UINT8 Request[] = {(UINT8)Parameter, (UINT8)Set, 0x00};
  CHAR16 What[64];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("chassis bootparam: Get System Boot Options %d"),
                (UINT32)Parameter);
  IPMI_RESPONSE R;
  // Version and parameter, then the parameter's data; the mailbox's first
  // block (set 0) begins with the IANA number.
  UINT32 Size = Parameter < IpmiBootParameterCount ? IpmiBootParameterSizes[Parameter] : 0;
  if (Parameter == 7 && Set == 0) Size = 4;
  EFI_STATUS Status = ToolRequest(Tool, What, IpmiNetFnChassis, IpmiCmdGetSystemBootOptions, Request,
                                  sizeof(Request), &R, 2 + Size);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data + 2;
  ToolPrint(Tool, EFI_TEXT("Boot parameter version: %d\n"), R.Data[0]);
  ToolPrint(Tool, EFI_TEXT("Boot parameter %d is %a\n"), R.Data[1] & 0x7F,
            (R.Data[1] & 0x80) != 0 ? "invalid/locked" : "valid/unlocked");
  ToolPrint(Tool, EFI_TEXT("Boot parameter data: "));
  for (UINT32 Index = 2; Index < R.DataSize; Index++) {
    ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(R.Data[Index], 2).Text);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  switch (Parameter) {
    case 0:
      ToolPrint(Tool, EFI_TEXT(" Set In Progress : %a\n"), SetInProgressTexts[D[0] & IpmiSetStateMask]);
      break;
    case 1:
      ToolPrint(Tool, EFI_TEXT(" Service Partition Selector : "));
      if (D[0] == 0) {
        ToolPrint(Tool, EFI_TEXT("unspecified\n"));
      } else {
        ToolPrint(Tool, EFI_TEXT("%d\n"), D[0]);
      }
      break;
    case 2:
      PrintFlagList(Tool, ServicePartitionScan, D);
      break;
    case 3:
      PrintFlagList(Tool, ValidBitClearing, D);
      break;
    case 4:
      PrintFlagList(Tool, InfoAcknowledge, D);
      break;
    case 5:
      PrintBootFlags(Tool, D);
      break;
    case 6:
      ToolPrint(Tool, EFI_TEXT(" Boot Initiator Info :\n"));
      ToolPrint(Tool, EFI_TEXT("    Channel Number : %d\n"), D[0] & 0x0F);
      ToolPrint(Tool, EFI_TEXT("    Session Id     : %08xh\n"), ToolDword(D + 1));
      ToolPrint(Tool, EFI_TEXT("    Timestamp      : "));
      SelPrintTime(Tool, ToolDword(D + 5));
      ToolPrint(Tool, EFI_TEXT("\n"));
      break;
    case 7: {
      ToolPrint(Tool, EFI_TEXT(" Selector       : %d\n"), D[0]);
      UINT32 Block = 1;
      if (D[0] == 0) {
        UINT32 Pen = (UINT32)D[1] | (UINT32)D[2] << 8 | (UINT32)D[3] << 16;
        ToolPrint(Tool, EFI_TEXT(" IANA PEN       : %d ["), Pen);
        ToolPrintManufacturer(Tool, Pen);
        ToolPrint(Tool, EFI_TEXT("]\n"));
        Block = 4;
      }
      ToolPrint(Tool, EFI_TEXT(" Block Data     : "));
      for (UINT32 Index = 2 + Block; Index < R.DataSize; Index++) {
        ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(R.Data[Index], 2).Text);
      }
      ToolPrint(Tool, EFI_TEXT("\n"));
      break;
    }
    default:
      ToolPrint(Tool, EFI_TEXT(" Unsupported parameter %d\n"), (UINT32)Parameter);
      break;
  }
  return EFI_SUCCESS;
}

const TOOL_COMMAND ChassisRows[] = {
    {{"chassis", "status"},
     0,
     0,
     TRUE,
     ChassisStatus,
     EFI_TEXT("chassis status"),
     EFI_TEXT("Get Chassis Status, decoded")},
    {{"chassis", "power"},
     1,
     1,
     TRUE,
     ChassisPower,
     EFI_TEXT("chassis power status|on|off|cycle|reset|soft"),
     EFI_TEXT("power state, or Chassis Control")},
    {{"chassis", "bootdev"},
     1,
     3,
     TRUE,
     ChassisBootdev,
     EFI_TEXT("chassis bootdev <device> [clear-cmos=yes]\n"
              "        [options=persistent,efiboot[,clear-cmos]]"),
     EFI_TEXT("the device of the next boot")},
    {{"chassis", "identify"},
     0,
     1,
     TRUE,
     ChassisIdentify,
     EFI_TEXT("chassis identify [seconds|force]"),
     EFI_TEXT("the chassis identify light")},
    {{"chassis", "policy"},
     1,
     1,
     TRUE,
     ChassisPolicy,
     EFI_TEXT("chassis policy list|always-on|previous|always-off"),
     EFI_TEXT("the power restore policy")},
    {{"chassis", "bootparam"},
     2,
     3,
     TRUE,
     ChassisBootparam,
     EFI_TEXT("chassis bootparam get <param #> [<set selector>]"),
     EFI_TEXT("a boot option parameter, decoded")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupChassis = {
    "chassis",
    EFI_TEXT("  device: pxe, disk, cdrom, bios, safe, diag, floppy or none\n"
             "  identify: seconds up to 255, 0 turns the light off, force keeps it on\n"
             "  bootparam: param # up to 127\n"),
    TOOL_ROWS(ChassisRows)};

// chassis: power, boot device, identify and status, in ipmitool's words.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"

namespace {

constexpr UINT8 CmdGetChassisStatus = 0x01;
constexpr UINT8 CmdChassisControl = 0x02;
constexpr UINT8 CmdChassisIdentify = 0x04;
constexpr UINT8 CmdSetBootOptions = 0x08;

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
                                  CmdGetChassisStatus, nullptr, 0, &R, 3);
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
                         CmdGetChassisStatus, nullptr, 0, &R, 1);
    if (EFI_ERROR(Status)) return Status;
    ToolPrint(Tool, EFI_TEXT("Chassis Power is %a\n"), (R.Data[0] & 1) != 0 ? "on" : "off");
    return EFI_SUCCESS;
  }
  Status = ToolRequest(Tool, EFI_TEXT("Chassis Control"), IpmiNetFnChassis, CmdChassisControl,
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
                                  CmdChassisIdentify, Request, Size, &R, 0);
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
    {"none", 0x00}, {"pxe", 0x04},   {"disk", 0x08}, {"safe", 0x0C},
    {"diag", 0x10}, {"cdrom", 0x14}, {"bios", 0x18}, {"floppy", 0x3C},
};

// options=...: bits of the boot flags' data 1 and data 2.
struct BOOT_OPTION {
  const char *Word;
  UINT8 Byte;
  UINT8 Bit;
};
const BOOT_OPTION BootOptions[] = {
    {"persistent", 0, 0x40}, {"efiboot", 0, 0x20}, {"clear-cmos", 1, 0x80}};

constexpr UINT8 BootFlagsValid = 0x80;

BOOLEAN IsTransportFailure(EFI_STATUS Status) {
  return EFI_ERROR(Status) && Status != EFI_DEVICE_ERROR;
}

// Set System Boot Options: parameter 5 takes two bytes and three zero ones,
// parameter 4 two, parameter 0 one (Second unused). Loud: completion codes
// are named; otherwise only transport failures are.
EFI_STATUS SetBootParameter(IPMI_TOOL *Tool, UINT8 Parameter, UINT8 First, UINT8 Second,
                            BOOLEAN Loud) {
  const UINT8 Request[6] = {Parameter, First, Second, 0x00, 0x00, 0x00};
  UINT32 Size = Parameter == 0x05 ? 6 : Parameter == 0x04 ? 3 : 2;
  CHAR16 What[40];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("Set System Boot Options parameter %d"),
                (UINT32)Parameter);
  IPMI_RESPONSE R;
  EFI_STATUS Status =
      ToolExchange(Tool, What, IpmiNetFnChassis, CmdSetBootOptions, Request, Size, &R);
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
  UINT8 Flags[2] = {BootFlagsValid, Device->Selector};
  for (UINTN Index = 1; Index < Argc; Index++) {
    const CHAR16 *Argument = Argv[Index];
    if (ToolSame(Argument, "clear-cmos=yes")) {
      Flags[1] |= 0x80;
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
  BOOLEAN Locked = !EFI_ERROR(SetBootParameter(Tool, 0x00, 0x01, 0x00, FALSE));
  EFI_STATUS Acknowledged = SetBootParameter(Tool, 0x04, 0x01, 0x01, TRUE);
  if (IsTransportFailure(Acknowledged)) return Acknowledged;
  EFI_STATUS Status = SetBootParameter(Tool, 0x05, Flags[0], Flags[1], TRUE);
  if (Locked) {
    if (!EFI_ERROR(Status)) SetBootParameter(Tool, 0x00, 0x02, 0x00, FALSE);  // commit write
    SetBootParameter(Tool, 0x00, 0x00, 0x00, FALSE);                          // set complete
  }
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Set Boot Device to %a\n"), Device->Word);
  return Acknowledged;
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
     EFI_TEXT("chassis bootdev <device> [clear-cmos=yes] [options=persistent,efiboot]"),
     EFI_TEXT("the device of the next boot")},
    {{"chassis", "identify"},
     0,
     1,
     TRUE,
     ChassisIdentify,
     EFI_TEXT("chassis identify [seconds|force]"),
     EFI_TEXT("the chassis identify light")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupChassis = {
    "chassis",
    EFI_TEXT("usage: ipmi chassis status\n"
             "       ipmi chassis power status|on|off|cycle|reset|soft\n"
             "       ipmi chassis bootdev pxe|disk|cdrom|bios|safe|diag|floppy|none\n"
             "                    [clear-cmos=yes] [options=persistent,efiboot[,clear-cmos]]\n"
             "       ipmi chassis identify [seconds|force]   seconds up to 255, 0 turns it off\n"),
    TOOL_ROWS(ChassisRows)};

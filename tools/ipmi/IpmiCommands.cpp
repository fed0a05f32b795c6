// The BMC commands: raw, mc, chassis, sel, wait and status. Field names and
// layouts follow ipmitool's output, so that the two can be read side by side.
#include "tools/ipmi/IpmiTool.h"

namespace {

constexpr UINT8 NetFnChassis = 0x00;
constexpr UINT8 NetFnApp = 0x06;
constexpr UINT8 NetFnStorage = 0x0A;
constexpr UINT8 CmdGetChassisStatus = 0x01;
constexpr UINT8 CmdGetDeviceId = 0x01;
constexpr UINT8 CmdGetDeviceGuid = 0x08;
constexpr UINT8 CmdGetSystemGuid = 0x37;
constexpr UINT8 CmdGetSelInfo = 0x40;
constexpr UINT8 CmdGetSelEntry = 0x43;
constexpr UINT8 CompletionInvalidCommand = 0xC1;
constexpr UINT8 CompletionNotPresent = 0xCB;

constexpr UINTN RawDataMax = 64;
constexpr UINT8 NetFnMax = 0x3F;  // six bits in the request's first byte

UINT16 Word(const UINT8 *Bytes) { return (UINT16)(Bytes[0] | Bytes[1] << 8); }
UINT32 Dword(const UINT8 *Bytes) {
  return (UINT32)Bytes[0] | (UINT32)Bytes[1] << 8 | (UINT32)Bytes[2] << 16 | (UINT32)Bytes[3] << 24;
}

const char *YesNo(BOOLEAN Value) { return Value ? "yes" : "no"; }

// ---- bit-field tables ----

// One line of a decoded byte: a flag (two texts), a choice among up to four
// values of a two-bit field, or a list of the names of the bits set.
enum FIELD_KIND : UINT8 { FieldFlag, FieldChoice, FieldBitList };

struct BYTE_FIELD {
  const char *Name;
  UINT8 Byte;  // index into the response data
  UINT8 Mask;  // flag: the bit; choice: the two bits; list: bits considered
  FIELD_KIND Kind;
  const char *Texts[8];  // flag: set, clear; choice: by value; list: by bit, 0 first
};

VOID PrintByteFields(IPMI_TOOL *Tool, const BYTE_FIELD *Fields, UINTN Count, const UINT8 *Data,
                     UINT32 DataSize, UINTN Width) {
  for (UINTN Index = 0; Index < Count; Index++) {
    const BYTE_FIELD &Field = Fields[Index];
    if (Field.Byte >= DataSize) continue;  // optional bytes the BMC left out
    UINT8 Value = Data[Field.Byte] & Field.Mask;
    ToolField(Tool, Field.Name, Width);
    switch (Field.Kind) {
      case FieldFlag:
        ToolPrint(Tool, EFI_TEXT(" %a"), Value != 0 ? Field.Texts[0] : Field.Texts[1]);
        break;
      case FieldChoice: {
        UINT8 Shift = 0;
        while (((Field.Mask >> Shift) & 1) == 0) Shift++;
        ToolPrint(Tool, EFI_TEXT(" %a"), Field.Texts[(Value >> Shift) & 3]);
        break;
      }
      case FieldBitList:
        for (UINT8 Bit = 0; Bit < 8; Bit++) {
          if ((Value >> Bit) & 1) ToolPrint(Tool, EFI_TEXT(" %a"), Field.Texts[Bit]);
        }
        break;
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
}

// IPMI v2.0 table 28-3, Get Chassis Status.
const BYTE_FIELD ChassisStatusFields[] = {
    {"System Power", 0, 0x01, FieldFlag, {"on", "off"}},
    {"Power Overload", 0, 0x02, FieldFlag, {"true", "false"}},
    {"Power Interlock", 0, 0x04, FieldFlag, {"active", "inactive"}},
    {"Main Power Fault", 0, 0x08, FieldFlag, {"true", "false"}},
    {"Power Control Fault", 0, 0x10, FieldFlag, {"true", "false"}},
    {"Power Restore Policy",
     0,
     0x60,
     FieldChoice,
     {"always-off", "previous", "always-on", "unknown"}},
    {"Last Power Event",
     1,
     0x1F,
     FieldBitList,
     {"ac-failed", "overload", "interlock", "fault", "command"}},
    {"Chassis Intrusion", 2, 0x01, FieldFlag, {"active", "inactive"}},
    {"Front-Panel Lockout", 2, 0x02, FieldFlag, {"active", "inactive"}},
    {"Drive Fault", 2, 0x04, FieldFlag, {"true", "false"}},
    {"Cooling/Fan Fault", 2, 0x08, FieldFlag, {"true", "false"}},
    // The fourth byte (front panel buttons) is optional.
    {"Sleep Button Disable", 3, 0x80, FieldFlag, {"allowed", "not allowed"}},
    {"Diag Button Disable", 3, 0x40, FieldFlag, {"allowed", "not allowed"}},
    {"Reset Button Disable", 3, 0x20, FieldFlag, {"allowed", "not allowed"}},
    {"Power Button Disable", 3, 0x10, FieldFlag, {"allowed", "not allowed"}},
    {"Sleep Button Disabled", 3, 0x08, FieldFlag, {"true", "false"}},
    {"Diag Button Disabled", 3, 0x04, FieldFlag, {"true", "false"}},
    {"Reset Button Disabled", 3, 0x02, FieldFlag, {"true", "false"}},
    {"Power Button Disabled", 3, 0x01, FieldFlag, {"true", "false"}},
};

// IPMI v2.0 table 20-2, Get Device ID byte 6.
const char *const AdditionalDeviceSupport[8] = {
    "Sensor Device",       "SDR Repository Device", "SEL Device", "FRU Inventory Device",
    "IPMB Event Receiver", "IPMB Event Generator",  "Bridge",     "Chassis Device",
};

// IPMI v2.0 table 31-2, Get SEL Info byte 14, in ipmitool's order.
struct SEL_OPERATION {
  UINT8 Bit;
  const char *Name;
};
const SEL_OPERATION SelOperations[] = {
    {0x08, "Delete"}, {0x04, "Partial Add"}, {0x02, "Reserve"}, {0x01, "Get Alloc Info"}};

// IPMI v2.0 table 42-3, sensor type codes.
const char *const SensorTypes[] = {
    "Reserved",
    "Temperature",
    "Voltage",
    "Current",
    "Fan",
    "Physical Security",
    "Platform Security",
    "Processor",
    "Power Supply",
    "Power Unit",
    "Cooling Device",
    "Other Units-based Sensor",
    "Memory",
    "Drive Slot (Bay)",
    "POST Memory Resize",
    "System Firmware Progress",
    "Event Logging Disabled",
    "Watchdog 1",
    "System Event",
    "Critical Interrupt",
    "Button / Switch",
    "Module / Board",
    "Microcontroller / Coprocessor",
    "Add-in Card",
    "Chassis",
    "Chip Set",
    "Other FRU",
    "Cable / Interconnect",
    "Terminator",
    "System Boot / Restart Initiated",
    "Boot Error",
    "Base OS Boot / Installation Status",
    "OS Stop / Shutdown",
    "Slot / Connector",
    "System ACPI Power State",
    "Watchdog 2",
    "Platform Alert",
    "Entity Presence",
    "Monitor ASIC / IC",
    "LAN",
    "Management Subsystem Health",
    "Battery",
    "Session Audit",
    "Version Change",
    "FRU State",
};

// GUID version, the top four bits of time_hi_and_version (RFC 4122).
const char *const GuidVersions[] = {
    "Unknown",          "Time-based", "DCE Security with POSIX UIDs",
    "Name-based (MD5)", "Random",     "Name-based (SHA-1)",
};

// ---- IPMI time stamps: seconds since 1970-01-01 00:00:00 ----

constexpr UINT32 TimestampUnspecified = 0xFFFFFFFF;
// At or below this, a time stamp counts seconds since the BMC's
// initialization rather than calendar time (IPMI v2.0 section 37.1).
constexpr UINT32 TimestampInitMax = 0x20000000;

struct CALENDAR {
  UINT32 Year, Month, Day, Hour, Minute, Second;
};

// Proleptic Gregorian calendar from a day count (after H. Hinnant's
// days-to-civil, limited to dates after 1970).
CALENDAR ToCalendar(UINT32 Seconds) {
  CALENDAR C;
  UINT32 Days = Seconds / 86400;
  UINT32 Rest = Seconds % 86400;
  C.Hour = Rest / 3600;
  C.Minute = Rest / 60 % 60;
  C.Second = Rest % 60;
  UINT32 Z = Days + 719468;
  UINT32 Era = Z / 146097;
  UINT32 DayOfEra = Z - Era * 146097;
  UINT32 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  UINT32 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  UINT32 MonthIndex = (5 * DayOfYear + 2) / 153;
  C.Day = DayOfYear - (153 * MonthIndex + 2) / 5 + 1;
  C.Month = MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9;
  C.Year = YearOfEra + Era * 400 + (C.Month <= 2 ? 1 : 0);
  return C;
}

// " MM/DD/YYYY<Separator>HH:MM:SS", or for a time stamp that is no calendar
// time " Pre-Init<Separator>" and the seconds since the BMC started.
VOID PrintTimestamp(IPMI_TOOL *Tool, UINT32 Timestamp, const CHAR16 *Separator) {
  if (Timestamp == TimestampUnspecified) {
    ToolPrint(Tool, EFI_TEXT(" Not Available"));
  } else if (Timestamp <= TimestampInitMax) {
    ToolPrint(Tool, EFI_TEXT(" Pre-Init%s%010d"), Separator, Timestamp);
  } else {
    CALENDAR C = ToCalendar(Timestamp);
    ToolPrint(Tool, EFI_TEXT(" %02d/%02d/%04d%s%02d:%02d:%02d"), C.Month, C.Day, C.Year, Separator,
              C.Hour, C.Minute, C.Second);
  }
}

}  // namespace

// ---- raw ----

EFI_STATUS CommandRaw(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT64 NetFn = 0, Cmd = 0;
  if (!ToolParseHex(Argv[0], NetFnMax, &NetFn)) {
    return ToolUsageError(Tool, EFI_TEXT("netfn must be a hex number up to 3f, not"), Argv[0]);
  }
  if (!ToolParseHex(Argv[1], 0xFF, &Cmd)) {
    return ToolUsageError(Tool, EFI_TEXT("cmd must be a hex byte, not"), Argv[1]);
  }
  if (Argc - 2 > RawDataMax) {
    return ToolUsageError(Tool, EFI_TEXT("too many data bytes (at most 64)"), nullptr);
  }
  UINT8 Request[RawDataMax];
  for (UINTN Index = 2; Index < Argc; Index++) {
    UINT64 Byte = 0;
    if (!ToolParseHex(Argv[Index], 0xFF, &Byte)) {
      return ToolUsageError(Tool, EFI_TEXT("data must be hex bytes, not"), Argv[Index]);
    }
    Request[Index - 2] = (UINT8)Byte;
  }
  CHAR16 What[40];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("raw NetFn %sh Cmd %sh"), ToolHex(NetFn, 2).Text,
                ToolHex(Cmd, 2).Text);
  IPMI_RESPONSE Response;
  EFI_STATUS Status =
      ToolRequest(Tool, What, (UINT8)NetFn, (UINT8)Cmd, Request, (UINT32)(Argc - 2), &Response, 0);
  if (EFI_ERROR(Status)) return Status;
  if (Response.DataSize == 0) {
    ToolPrint(Tool, EFI_TEXT("\n"));
  } else {
    ToolHexLines(Tool, Response.Data, Response.DataSize, 16);
  }
  return EFI_SUCCESS;
}

// ---- mc ----

EFI_STATUS CommandMcInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status =
      ToolRequest(Tool, EFI_TEXT("Get Device ID"), NetFnApp, CmdGetDeviceId, nullptr, 0, &R, 11);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 26;
  ToolField(Tool, "Device ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)D[0]);
  ToolField(Tool, "Device Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)(D[1] & 0x0F));
  // Major revision in binary, minor in BCD.
  ToolField(Tool, "Firmware Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" %d.%s\n"), (UINT32)(D[2] & 0x7F), ToolHex(D[3], 2).Text);
  // BCD with the major digit in the low nibble.
  ToolField(Tool, "IPMI Version", Width);
  ToolPrint(Tool, EFI_TEXT(" %s.%s\n"), ToolHex(D[4] & 0x0F, 1).Text, ToolHex(D[4] >> 4, 1).Text);
  ToolField(Tool, "Manufacturer ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)(D[6] | D[7] << 8 | (D[8] & 0x0F) << 16));
  ToolField(Tool, "Product ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d (0x%s)\n"), (UINT32)Word(D + 9), ToolHex(Word(D + 9), 4).Text);
  // Bit 7 set: firmware, SDR update or self-initialization in progress.
  ToolField(Tool, "Device Available", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[2] & 0x80) == 0));
  ToolField(Tool, "Provides Device SDRs", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[1] & 0x80) != 0));
  ToolField(Tool, "Additional Device Support", Width);
  ToolPrint(Tool, EFI_TEXT("\n"));
  for (UINT8 Bit = 0; Bit < 8; Bit++) {
    if ((D[5] >> Bit) & 1) ToolPrint(Tool, EFI_TEXT("    %a\n"), AdditionalDeviceSupport[Bit]);
  }
  if (R.DataSize >= 15) {
    ToolField(Tool, "Aux Firmware Rev Info", Width);
    ToolPrint(Tool, EFI_TEXT("\n"));
    for (UINTN Index = 11; Index < 15; Index++) {
      ToolPrint(Tool, EFI_TEXT("    0x%s\n"), ToolHex(D[Index], 2).Text);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS CommandMcGuid(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  const char *Kind = "System GUID";
  // Get System GUID is optional; many BMCs have only the device's.
  const CHAR16 *What = EFI_TEXT("Get System GUID");
  EFI_STATUS Status = ToolExchange(Tool, What, NetFnApp, CmdGetSystemGuid, nullptr, 0, &R);
  if (!EFI_ERROR(Status) && R.CompletionCode == CompletionInvalidCommand) {
    Kind = "Device GUID";
    What = EFI_TEXT("Get Device GUID");
    Status = ToolExchange(Tool, What, NetFnApp, CmdGetDeviceGuid, nullptr, 0, &R);
  }
  if (!EFI_ERROR(Status)) Status = ToolCheckResponse(Tool, What, &R, 16);
  if (EFI_ERROR(Status)) return Status;
  // IPMI sends the GUID least significant byte first: the text reads the
  // sixteen bytes backwards.
  const UINT8 *G = R.Data;
  constexpr UINTN Width = 14;
  ToolField(Tool, Kind, Width);
  ToolPrint(Tool, EFI_TEXT(" "));
  for (UINTN Index = 16; Index-- > 0;) {
    ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(G[Index], 2).Text);
    if (Index == 12 || Index == 10 || Index == 8 || Index == 6) ToolPrint(Tool, EFI_TEXT("-"));
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  UINT8 Version = G[9] >> 4;
  ToolField(Tool, "GUID Version", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            GuidVersions[Version < sizeof(GuidVersions) / sizeof(GuidVersions[0]) ? Version : 0]);
  return EFI_SUCCESS;
}

// ---- chassis ----

EFI_STATUS CommandChassisStatus(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get Chassis Status"), NetFnChassis,
                                  CmdGetChassisStatus, nullptr, 0, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  PrintByteFields(Tool, ChassisStatusFields,
                  sizeof(ChassisStatusFields) / sizeof(ChassisStatusFields[0]), R.Data, R.DataSize,
                  21);
  return EFI_SUCCESS;
}

// ---- sel ----

namespace {

constexpr UINTN SelRecordSize = 16;
constexpr UINTN SelInfoSize = 14;

EFI_STATUS GetSelInfo(IPMI_TOOL *Tool, IPMI_RESPONSE *R) {
  return ToolRequest(Tool, EFI_TEXT("Get SEL Info"), NetFnStorage, CmdGetSelInfo, nullptr, 0, R,
                     SelInfoSize);
}

VOID PrintSelRecord(IPMI_TOOL *Tool, const UINT8 *E) {
  UINT8 Type = E[2];
  TOOL_HEX Id = ToolHex(Word(E), 4);
  // ipmitool's right-aligned hex record ID.
  for (UINTN Index = 0; Index < 3 && Id.Text[Index] == '0'; Index++) Id.Text[Index] = ' ';
  ToolPrint(Tool, EFI_TEXT("%s | %s |"), Id.Text, ToolHex(Type, 2).Text);
  if (Type >= 0xE0) {
    // Non-timestamped OEM record: 13 bytes of OEM data.
    ToolPrint(Tool, EFI_TEXT(" OEM record | "));
    for (UINTN Index = 3; Index < SelRecordSize; Index++) {
      ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(E[Index], 2).Text);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  PrintTimestamp(Tool, Dword(E + 3), EFI_TEXT(" | "));
  if (Type >= 0xC0) {
    // Timestamped OEM record: manufacturer ID, then six bytes of OEM data.
    ToolPrint(Tool, EFI_TEXT(" | OEM record | %s | "),
              ToolHex((UINT32)E[9] << 16 | (UINT32)E[8] << 8 | E[7], 6).Text);
    for (UINTN Index = 10; Index < SelRecordSize; Index++) {
      ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(E[Index], 2).Text);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  // System event record (type 02h; other types below C0h share its layout).
  UINT8 SensorType = E[10];
  if (SensorType < sizeof(SensorTypes) / sizeof(SensorTypes[0])) {
    ToolPrint(Tool, EFI_TEXT(" | %a"), SensorTypes[SensorType]);
  } else {
    ToolPrint(Tool, EFI_TEXT(" | Sensor Type %sh"), ToolHex(SensorType, 2).Text);
  }
  // Event Dir | Event Type, then the three event data bytes.
  ToolPrint(Tool, EFI_TEXT(" #0x%s | Event %s: %s %s %s | %a\n"), ToolHex(E[11], 2).Text,
            ToolHex(E[12] & 0x7F, 2).Text, ToolHex(E[13], 2).Text, ToolHex(E[14], 2).Text,
            ToolHex(E[15], 2).Text, (E[12] & 0x80) != 0 ? "Deasserted" : "Asserted");
}

}  // namespace

EFI_STATUS CommandSelInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 17;
  UINT32 Entries = Word(D + 1), Free = Word(D + 3);
  ToolPrint(Tool, EFI_TEXT("SEL Information\n"));
  ToolField(Tool, "Version", Width);
  // BCD, the minor digit in the high nibble: 51h is version 1.5.
  ToolPrint(Tool, EFI_TEXT(" %s.%s%a\n"), ToolHex(D[0] & 0x0F, 1).Text, ToolHex(D[0] >> 4, 1).Text,
            D[0] == 0x51 ? " (v1.5, v2 compliant)" : "");
  ToolField(Tool, "Entries", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Entries);
  ToolField(Tool, "Free Space", Width);
  ToolPrint(Tool, EFI_TEXT(" %d bytes\n"), Free);
  UINT32 Used = Entries * SelRecordSize;
  ToolField(Tool, "Percent Used", Width);
  ToolPrint(Tool, EFI_TEXT(" %d%%\n"), Used + Free == 0 ? 0 : Used * 100 / (Used + Free));
  // Zero as well as FFFFFFFFh: no addition or erase since the log began.
  const char *Times[2] = {"Last Add Time", "Last Del Time"};
  for (UINTN Index = 0; Index < 2; Index++) {
    UINT32 Time = Dword(D + 5 + 4 * Index);
    ToolField(Tool, Times[Index], Width);
    PrintTimestamp(Tool, Time == 0 ? TimestampUnspecified : Time, EFI_TEXT(" "));
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
  ToolField(Tool, "Overflow", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[13] & 0x80) != 0 ? "true" : "false");
  ToolField(Tool, "Supported Cmds", Width);
  for (const SEL_OPERATION &Operation : SelOperations) {
    if ((D[13] & Operation.Bit) != 0) ToolPrint(Tool, EFI_TEXT(" '%a'"), Operation.Name);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

EFI_STATUS CommandSelList(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  UINT32 Entries = Word(R.Data + 1);
  if (Entries == 0) {
    ToolPrint(Tool, EFI_TEXT("SEL has no entries\n"));
    return EFI_SUCCESS;
  }
  // Record 0000h is the first; FFFFh as the next ID ends the log. Bounded,
  // so that a BMC whose records link in a loop cannot keep the walk going.
  UINT16 RecordId = 0x0000;
  for (UINT32 Read = 0; RecordId != 0xFFFF && Read <= 0xFFFF; Read++) {
    // Reservation ID 0 is allowed when reading whole records.
    const UINT8 Request[6] = {0x00, 0x00, (UINT8)RecordId, (UINT8)(RecordId >> 8), 0x00, 0xFF};
    Status = ToolExchange(Tool, EFI_TEXT("Get SEL Entry"), NetFnStorage, CmdGetSelEntry, Request,
                          sizeof(Request), &R);
    if (EFI_ERROR(Status)) return Status;
    // The log emptied since Get SEL Info.
    if (R.CompletionCode == CompletionNotPresent && Read == 0) {
      ToolPrint(Tool, EFI_TEXT("SEL has no entries\n"));
      return EFI_SUCCESS;
    }
    Status = ToolCheckResponse(Tool, EFI_TEXT("Get SEL Entry"), &R, 2 + SelRecordSize);
    if (EFI_ERROR(Status)) return Status;
    PrintSelRecord(Tool, R.Data + 2);
    RecordId = Word(R.Data);
  }
  return EFI_SUCCESS;
}

// ---- wait ----

EFI_STATUS CommandWait(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  UINT64 Selector = 0;
  const char *Name = nullptr;
  if (ToolSame(Argv[0], "obf")) {
    Selector = IPMI_SIGNAL_OBF;
    Name = "OBF";
  } else if (ToolSame(Argv[0], "atn")) {
    Selector = IPMI_SIGNAL_SMS_ATN;
    Name = "SMS_ATN";
  } else if (ToolParseHex(Argv[0], 0xFF, &Selector)) {
    Name = Selector == IPMI_SIGNAL_OBF ? "OBF" : "SMS_ATN";
  } else {
    return ToolUsageError(Tool, EFI_TEXT("wait for obf or atn, not"), Argv[0]);
  }
  UINT64 Timeout = 0;
  if (!ToolParseDecimal(Argv[1], 0xFFFFFFFF, &Timeout)) {
    return ToolUsageError(Tool, EFI_TEXT("the timeout is a decimal number of ms, not"), Argv[1]);
  }
  EFI_STATUS Status = Tool->Ipmi->WaitForSignal(Tool->Ipmi, (UINT8)Selector, (UINT32)Timeout);
  if (EFI_ERROR(Status)) {
    CHAR16 What[48];
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("WaitForSignal(%a, %d ms)"), Name, (UINT32)Timeout);
    return ToolFail(Tool, What, Status);
  }
  ToolPrint(Tool, EFI_TEXT("%a set\n"), Name);
  return EFI_SUCCESS;
}

// ---- status ----

EFI_STATUS CommandStatus(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  constexpr UINTN Width = 14;
  ToolField(Tool, "Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s\n"), ToolHex(Ipmi->Revision, 8).Text);
  ToolField(Tool, "KcsBaseAddress", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s (status/command port 0x%s)\n"),
            ToolHex(Ipmi->KcsBaseAddress, 4).Text, ToolHex(Ipmi->KcsBaseAddress + 1u, 4).Text);
  return EFI_SUCCESS;
}

// sel: the System Event Log, as ipmitool shows it.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/IpmiTables.h"

namespace {

constexpr UINT8 CmdGetSelInfo = 0x40;
constexpr UINT8 CmdGetSelEntry = 0x43;

// IPMI v2.0 table 31-2, Get SEL Info byte 14, in ipmitool's order.
struct SEL_OPERATION {
  UINT8 Bit;
  const char *Name;
};
const SEL_OPERATION SelOperations[] = {
    {0x08, "Delete"}, {0x04, "Partial Add"}, {0x02, "Reserve"}, {0x01, "Get Alloc Info"}};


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


constexpr UINTN SelRecordSize = 16;
constexpr UINTN SelInfoSize = 14;

EFI_STATUS GetSelInfo(IPMI_TOOL *Tool, IPMI_RESPONSE *R) {
  return ToolRequest(Tool, EFI_TEXT("Get SEL Info"), IpmiNetFnStorage, CmdGetSelInfo, nullptr, 0, R,
                     SelInfoSize);
}

VOID PrintSelRecord(IPMI_TOOL *Tool, const UINT8 *E) {
  UINT8 Type = E[2];
  TOOL_HEX Id = ToolHex(ToolWord(E), 4);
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
  PrintTimestamp(Tool, ToolDword(E + 3), EFI_TEXT(" | "));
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
  if (const char *Text = IpmiSensorTypeText(SensorType)) {
    ToolPrint(Tool, EFI_TEXT(" | %a"), Text);
  } else {
    ToolPrint(Tool, EFI_TEXT(" | Sensor Type %sh"), ToolHex(SensorType, 2).Text);
  }
  // Event Dir | Event Type, then the three event data bytes.
  ToolPrint(Tool, EFI_TEXT(" #0x%s | Event %s: %s %s %s | %a\n"), ToolHex(E[11], 2).Text,
            ToolHex(E[12] & 0x7F, 2).Text, ToolHex(E[13], 2).Text, ToolHex(E[14], 2).Text,
            ToolHex(E[15], 2).Text, (E[12] & 0x80) != 0 ? "Deasserted" : "Asserted");
}


EFI_STATUS SelInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 17;
  UINT32 Entries = ToolWord(D + 1), Free = ToolWord(D + 3);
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
    UINT32 Time = ToolDword(D + 5 + 4 * Index);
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

EFI_STATUS SelList(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  UINT32 Entries = ToolWord(R.Data + 1);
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
    Status = ToolExchange(Tool, EFI_TEXT("Get SEL Entry"), IpmiNetFnStorage, CmdGetSelEntry, Request,
                          sizeof(Request), &R);
    if (EFI_ERROR(Status)) return Status;
    // The log emptied since Get SEL Info.
    if (R.CompletionCode == IpmiCompletionNotPresent && Read == 0) {
      ToolPrint(Tool, EFI_TEXT("SEL has no entries\n"));
      return EFI_SUCCESS;
    }
    Status = ToolCheckResponse(Tool, EFI_TEXT("Get SEL Entry"), &R, 2 + SelRecordSize);
    if (EFI_ERROR(Status)) return Status;
    PrintSelRecord(Tool, R.Data + 2);
    RecordId = ToolWord(R.Data);
  }
  return EFI_SUCCESS;
}

const TOOL_COMMAND SelRows[] = {
    {{"sel", "info"}, 0, 0, TRUE, SelInfo, EFI_TEXT("sel info"), EFI_TEXT("Get SEL Info, decoded")},
    {{"sel", "list"},
     0,
     0,
     TRUE,
     SelList,
     EFI_TEXT("sel list"),
     EFI_TEXT("the SEL entries, one a line")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSel = {"sel",
                                         EFI_TEXT("usage: ipmi sel info\n"
                                                  "       ipmi sel list\n"),
                                         TOOL_ROWS(SelRows)};

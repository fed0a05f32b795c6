// SEL record decoding in ipmitool's layout.
#include "tools/ipmi/decode/SelDecode.h"

#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINT32 TimestampUnspecified = 0xFFFFFFFF;
// Below this a time stamp counts seconds since the BMC's initialization
// (IPMI v2.0 section 37.1).
constexpr UINT32 TimestampPreInit = 0x20000000;

struct CALENDAR {
  UINT32 Year, Month, Day, DayOfYear, Hour, Minute, Second;
};

BOOLEAN IsLeap(UINT32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

const UINT8 MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

CALENDAR ToCalendar(UINT32 Seconds) {
  CALENDAR C;
  UINT32 Days = Seconds / 86400;
  UINT32 Rest = Seconds % 86400;
  C.Hour = Rest / 3600;
  C.Minute = Rest / 60 % 60;
  C.Second = Rest % 60;
  for (C.Year = 1970; Days >= (IsLeap(C.Year) ? 366u : 365u); C.Year++) {
    Days -= IsLeap(C.Year) ? 366 : 365;
  }
  C.DayOfYear = Days + 1;
  for (C.Month = 1; C.Month <= 12; C.Month++) {
    UINT32 Length = MonthDays[C.Month - 1] + (C.Month == 2 && IsLeap(C.Year) ? 1 : 0);
    if (Days < Length) break;
    Days -= Length;
  }
  C.Day = Days + 1;
  return C;
}

// ipmitool shows calendar time in UTC, but the one second that is the
// pre-init boundary itself comes out with "GMT".
const char *Zone(UINT32 Timestamp) { return Timestamp == TimestampPreInit ? "GMT" : "UTC"; }

// The date and time columns of a listing, with the bar that ends them.
VOID PrintListTime(IPMI_TOOL *Tool, UINT32 Timestamp) {
  if (Timestamp == TimestampUnspecified) {
    ToolPrint(Tool, EFI_TEXT(" Unspecified | Unspecified |"));
  } else if (Timestamp < TimestampPreInit) {
    ToolPrint(Tool, EFI_TEXT("  Pre-Init  |%010d|"), Timestamp);
  } else {
    CALENDAR C = ToCalendar(Timestamp);
    ToolPrint(Tool, EFI_TEXT(" %02d/%02d/%02d | %02d:%02d:%02d %a |"), C.Month, C.Day, C.Year % 100,
              C.Hour, C.Minute, C.Second, Zone(Timestamp));
  }
}

// A reading or threshold of a full sensor record as ipmitool's sel elist
// writes it: whole values without decimals, others with two.
VOID ReadingText(const SDR_RECORD *Sensor, UINT8 Raw, char *Text, UINTN Size) {
  double Value = 0;
  SdrConvert(Sensor, Raw, &Value);
  SdrFormatFixed(Value, SdrIsWhole(Value) ? 0 : 2, Text, Size);
}

// ipmitool's match (a record of another type for the same number does not
// name the event).
const SDR_RECORD *FindSensor(const SDR_RECORD *Sensors, UINTN Count, const UINT8 *Event) {
  for (UINTN Index = 0; Index < Count; Index++) {
    if (SelNamesSensor(Event, &Sensors[Index])) return &Sensors[Index];
  }
  return nullptr;
}

// " | Reading <value>[ <|> Threshold <value> <unit>]" of a threshold event
// whose sensor has a full record. Data 2 holds the reading and data 3 the
// threshold only where data 1 bits 7:6 and 5:4 say so; ipmitool then shows
// a reading of raw 0 and no threshold.
VOID PrintThresholdDetails(IPMI_TOOL *Tool, const SDR_RECORD *Sensor, const UINT8 *E) {
  UINT8 Data1 = E[13];
  char Text[48];
  ReadingText(Sensor, (Data1 >> 6) == 1 ? E[14] : 0, Text, sizeof(Text));
  ToolPrint(Tool, EFI_TEXT(" | Reading %a"), Text);
  if (((Data1 >> 4) & 3) != 1) return;
  // Odd offsets go high; a deassertion is the way back.
  BOOLEAN Above = ((Data1 & 1) != 0) != ((E[12] & 0x80) != 0);
  ReadingText(Sensor, E[15], Text, sizeof(Text));
  char Units[48];
  ToolPrint(Tool, EFI_TEXT(" %a Threshold %a %a"), Above ? ">" : "<", Text,
            SdrUnitsText(Sensor, Units, sizeof(Units)));
}

}  // namespace

VOID SelPrintRecord(IPMI_TOOL *Tool, const UINT8 *E, const SDR_RECORD *Sensors, UINTN Count) {
  UINT8 Type = E[2];
  // ipmitool's right-aligned hex record ID.
  TOOL_HEX Id = ToolHex(ToolWord(E), 4);
  for (UINTN Index = 0; Index < 3 && Id.Text[Index] == '0'; Index++) Id.Text[Index] = ' ';
  ToolPrint(Tool, EFI_TEXT("%s |"), Id.Text);
  if (Type >= 0xE0) {
    // Non-timestamped OEM record: 13 bytes of OEM data.
    ToolPrint(Tool, EFI_TEXT(" OEM record %s | "), ToolHex(Type, 2).Text);
    for (UINTN Index = 3; Index < SelRecordSize; Index++) {
      ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(E[Index], 2).Text);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  PrintListTime(Tool, ToolDword(E + 3));
  if (Type >= 0xC0) {
    // Timestamped OEM record: manufacturer ID, then six bytes of OEM data.
    ToolPrint(Tool, EFI_TEXT(" OEM record %s | %s | "), ToolHex(Type, 2).Text,
              ToolHex((UINT32)E[9] << 16 | (UINT32)E[8] << 8 | E[7], 6).Text);
    for (UINTN Index = 10; Index < SelRecordSize; Index++) {
      ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(E[Index], 2).Text);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  // System event record (02h; ipmitool reads the other types below C0h alike).
  UINT8 SensorType = E[10], Number = E[11], EventType = E[12] & 0x7F;
  const SDR_RECORD *Sensor = FindSensor(Sensors, Count, E);
  ToolPrint(Tool, EFI_TEXT(" %a "), IpmiSensorTypeText(SensorType));
  if (Sensor != nullptr) {
    ToolPrint(Tool, EFI_TEXT("%a"), Sensor->Name);
  } else {
    ToolPrint(Tool, EFI_TEXT("#0x%s"), ToolHex(Number, 2).Text);
  }
  IPMI_EVENT_TEXT Text = IpmiEventText(EventType, SensorType, E[13], E[14]);
  ToolPrint(Tool, EFI_TEXT(" | %a%a%a | %a"), Text.Text, Text.Joiner, Text.Detail,
            (E[12] & 0x80) != 0 ? "Deasserted" : "Asserted");
  if (Sensor != nullptr && Sensor->Type == SdrTypeFull && EventType == SdrEventTypeThreshold) {
    PrintThresholdDetails(Tool, Sensor, E);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

BOOLEAN SelNamesSensor(const UINT8 *E, const SDR_RECORD *S) {
  return E[2] < 0xC0 && S->OwnerId == E[7] && S->Number == E[11] && S->SensorType == E[10];
}

namespace {

constexpr UINTN DetailWidth = 23;

// sel get's names of event/reading types (0Ch among the reserved ones, as
// ipmitool 1.8.19 has it). Known: with a sensor record, the raw data is
// not shown a second time.
struct EVENT_CLASS {
  UINT8 First, Last;
  const char *Text;
  BOOLEAN Known;
};
const EVENT_CLASS EventClasses[] = {
    {0x00, 0x00, "Unspecified", FALSE},       {0x01, 0x01, "Threshold", TRUE},
    {0x02, 0x0B, "Generic Discrete", TRUE},   {0x0C, 0x0C, "Reserved", TRUE},
    {0x6F, 0x6F, "Sensor-specific Discrete", TRUE}, {0x70, 0x7F, "OEM", TRUE},
};
const EVENT_CLASS Reserved = {0x00, 0x00, "Reserved", FALSE};

const EVENT_CLASS &EventClass(UINT8 EventType) {
  for (const EVENT_CLASS &Class : EventClasses) {
    if (EventType >= Class.First && EventType <= Class.Last) return Class;
  }
  return Reserved;
}

VOID DetailField(IPMI_TOOL *Tool, const char *Name) { ToolField(Tool, Name, DetailWidth); }

// The date alone, twice over, as ipmitool 1.8.19 has it; seconds since the
// BMC's start as "S+ YY/DDD".
VOID PrintDetailTime(IPMI_TOOL *Tool, UINT32 Timestamp) {
  DetailField(Tool, " Timestamp");
  CALENDAR C = ToCalendar(Timestamp);
  for (UINTN Twice = 0; Twice < 2; Twice++) {
    if (Timestamp == TimestampUnspecified) {
      ToolPrint(Tool, EFI_TEXT(" Unspecified"));
    } else if (Timestamp < TimestampPreInit) {
      ToolPrint(Tool, EFI_TEXT(" S+ %02d/%03d"), C.Year % 100, C.DayOfYear);
    } else {
      ToolPrint(Tool, EFI_TEXT(" %02d/%02d/%02d"), C.Month, C.Day, C.Year % 100);
    }
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// The bytes in hex, then as text with a dot for each unprintable one.
VOID PrintOemData(IPMI_TOOL *Tool, const UINT8 *Bytes, UINTN Count) {
  DetailField(Tool, " OEM Defined");
  ToolPrint(Tool, EFI_TEXT(" "));
  for (UINTN Index = 0; Index < Count; Index++) {
    ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(Bytes[Index], 2).Text);
  }
  CHAR16 Text[SelRecordSize + 1];
  for (UINTN Index = 0; Index < Count; Index++) {
    Text[Index] = Bytes[Index] >= 0x20 && Bytes[Index] < 0x7F ? Bytes[Index] : '.';
  }
  Text[Count] = 0;
  ToolPrint(Tool, EFI_TEXT(" [%s]\n"), Text);
}

// A trigger value of a threshold event: three decimals and the units with
// no blank between (0 without analog readings), as ipmitool prints them.
VOID PrintTrigger(IPMI_TOOL *Tool, const char *Name, const SDR_RECORD *Sensor, UINT8 Raw) {
  double Value = 0;
  SdrConvert(Sensor, Raw, &Value);
  char Text[48], Units[48];
  DetailField(Tool, Name);
  ToolPrint(Tool, EFI_TEXT(" %a%a\n"), SdrFormatFixed(Value, 3, Text, sizeof(Text)),
            SdrUnitsText(Sensor, Units, sizeof(Units)));
}

}  // namespace

VOID SelPrintDetail(IPMI_TOOL *Tool, const UINT8 *E, const SDR_RECORD *Sensor) {
  UINT8 Type = E[2];
  DetailField(Tool, "SEL Record ID");
  ToolPrint(Tool, EFI_TEXT(" %s\n"), ToolHex(ToolWord(E), 4).Text);
  DetailField(Tool, " Record Type");
  if (Type >= 0xC0) {
    BOOLEAN Stamped = Type < 0xE0;
    ToolPrint(Tool, EFI_TEXT(" %s  (OEM %a)\n"), ToolHex(Type, 2).Text,
              Stamped ? "timestamped" : "non-timestamped");
    if (Stamped) {
      PrintDetailTime(Tool, ToolDword(E + 3));
      DetailField(Tool, " Manufactacturer ID");  // ipmitool's spelling
      ToolPrint(Tool, EFI_TEXT(" %s\n"),
                ToolHex((UINT32)E[9] << 16 | (UINT32)E[8] << 8 | E[7], 6).Text);
      PrintOemData(Tool, E + 10, 6);
    } else {
      PrintOemData(Tool, E + 3, 13);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  ToolPrint(Tool, EFI_TEXT(" %s\n"), ToolHex(Type, 2).Text);
  PrintDetailTime(Tool, ToolDword(E + 3));
  UINT8 EventType = E[12] & 0x7F, Data1 = E[13];
  DetailField(Tool, " Generator ID");
  ToolPrint(Tool, EFI_TEXT(" %s\n"), ToolHex(ToolWord(E + 7), 4).Text);
  DetailField(Tool, " EvM Revision");
  ToolPrint(Tool, EFI_TEXT(" %s\n"), ToolHex(E[9], 2).Text);
  DetailField(Tool, " Sensor Type");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), IpmiSensorTypeText(E[10]));
  DetailField(Tool, " Sensor Number");
  ToolPrint(Tool, EFI_TEXT(" %s\n"), ToolHex(E[11], 2).Text);
  DetailField(Tool, " Event Type");
  const EVENT_CLASS &Class = EventClass(EventType);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), Class.Text);
  DetailField(Tool, " Event Direction");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (E[12] & 0x80) != 0 ? "Deassertion Event" : "Assertion Event");
  for (UINTN Line = 0; Line < 2; Line++) {
    // The raw line with a sensor, then the plain one without, or for a
    // type ipmitool does not know.
    BOOLEAN Raw = Line == 0;
    if (Raw ? Sensor == nullptr : Sensor != nullptr && Class.Known) continue;
    DetailField(Tool, Raw ? " Event Data (RAW)" : " Event Data");
    ToolPrint(Tool, EFI_TEXT(" %s%s%s\n"), ToolHex(E[13], 2).Text, ToolHex(E[14], 2).Text,
              ToolHex(E[15], 2).Text);
  }
  if (Sensor != nullptr && EventType == SdrEventTypeThreshold) {
    // Data 2 and 3 hold them where data 1 bits 7:6 and 5:4 say so.
    if ((Data1 >> 6) == 1) PrintTrigger(Tool, " Trigger Reading", Sensor, E[14]);
    if (((Data1 >> 4) & 3) == 1) PrintTrigger(Tool, " Trigger Threshold", Sensor, E[15]);
  }
  // ipmitool 1.8.19 interprets no sensor-specific event data.
  if (Sensor != nullptr && EventType == 0x6F) {
    DetailField(Tool, " Event Interpretation");
    ToolPrint(Tool, EFI_TEXT(" Missing\n"));
  }
  IPMI_EVENT_TEXT Text = IpmiEventText(EventType, E[10], Data1, E[14]);
  DetailField(Tool, " Description");
  ToolPrint(Tool, EFI_TEXT(" %a%a%a\n\n"), Text.Text, Text.Joiner, Text.Detail);
}

VOID SelPrintTime(IPMI_TOOL *Tool, UINT32 Timestamp) {
  if (Timestamp == TimestampUnspecified) {
    ToolPrint(Tool, EFI_TEXT("Unspecified"));
    return;
  }
  CALENDAR C = ToCalendar(Timestamp);
  if (Timestamp >= TimestampPreInit) {
    ToolPrint(Tool, EFI_TEXT("%02d/%02d/%02d %02d:%02d:%02d %a"), C.Month, C.Day, C.Year % 100,
              C.Hour, C.Minute, C.Second, Zone(Timestamp));
  } else if (Timestamp < 86400) {
    ToolPrint(Tool, EFI_TEXT("S+ %02d:%02d:%02d"), C.Hour, C.Minute, C.Second);
  } else {
    ToolPrint(Tool, EFI_TEXT("S+ %02d/%03d %02d:%02d:%02d"), C.Year % 100, C.DayOfYear, C.Hour,
              C.Minute, C.Second);
  }
}

VOID SelPrintInfoTime(IPMI_TOOL *Tool, UINT32 Timestamp) {
  // Zero as well as FFFFFFFFh: nothing added or erased since the log began.
  if (Timestamp == 0 || Timestamp == TimestampUnspecified) {
    ToolPrint(Tool, EFI_TEXT(" Not Available\n"));
    return;
  }
  ToolPrint(Tool, EFI_TEXT(" "));
  SelPrintTime(Tool, Timestamp);
  ToolPrint(Tool, EFI_TEXT("\n"));
}

CHAR16 *SelSaveLine(const UINT8 *E, CHAR16 *Line, UINTN Size) {
  IPMI_EVENT_TEXT Text = IpmiEventText(E[12] & 0x7F, E[10], E[13], E[14]);
  // ToolHex for the lower-case hex ipmitool writes; the newline is added
  // after, since gnu-efi's formatting would make it CR LF.
  UnicodeSPrint(Line, Size - sizeof(CHAR16),
                EFI_TEXT("0x%s 0x%s 0x%s 0x%s 0x%s 0x%s 0x%s # %a #0x%s %a%a%a"),
                ToolHex(E[9], 2).Text, ToolHex(E[10], 2).Text, ToolHex(E[11], 2).Text,
                ToolHex(E[12], 2).Text, ToolHex(E[13], 2).Text, ToolHex(E[14], 2).Text,
                ToolHex(E[15], 2).Text, IpmiSensorTypeText(E[10]), ToolHex(E[11], 2).Text,
                Text.Text[0] != 0 ? Text.Text : "Unknown", Text.Joiner, Text.Detail);
  UINTN Length = StrLen(Line);
  Line[Length] = '\n';
  Line[Length + 1] = 0;
  return Line;
}

UINT32 SelMonthDays(UINT32 Year, UINT32 Month) {
  return MonthDays[Month - 1] + (Month == 2 && IsLeap(Year) ? 1 : 0);
}

UINT64 SelEpochSeconds(UINT32 Year, UINT32 Month, UINT32 Day, UINT32 Hour, UINT32 Minute,
                       UINT32 Second) {
  UINT64 Days = Day - 1;
  for (UINT32 Each = 1; Each < Month; Each++) Days += SelMonthDays(Year, Each);
  for (UINT32 Each = 1970; Each < Year; Each++) Days += IsLeap(Each) ? 366 : 365;
  return ((Days * 24 + Hour) * 60 + Minute) * 60 + Second;
}


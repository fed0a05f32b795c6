// SEL record decoding in ipmitool's layout.
#include "tools/ipmi/SelDecode.h"

#include "tools/ipmi/IpmiTables.h"

namespace {

constexpr UINT32 TimestampUnspecified = 0xFFFFFFFF;
// Below this a time stamp counts seconds since the BMC's initialization
// (IPMI v2.0 section 37.1).
constexpr UINT32 TimestampPreInit = 0x20000000;

struct CALENDAR {
  UINT32 Year, Month, Day, DayOfYear, Hour, Minute, Second;
};

BOOLEAN IsLeap(UINT32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

CALENDAR ToCalendar(UINT32 Seconds) {
  static const UINT8 MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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

INT16 TenBits(UINT8 Low, UINT8 High) {
  INT16 Value = (INT16)(Low | (High & 0xC0) << 2);
  return Value >= 512 ? (INT16)(Value - 1024) : Value;
}

INT8 FourBits(UINT8 Nibble) { return Nibble >= 8 ? (INT8)(Nibble - 16) : (INT8)Nibble; }

double Power10(INT8 Exponent) {
  double Value = 1;
  for (INT8 Step = 0; Step < Exponent; Step++) Value *= 10;
  for (INT8 Step = 0; Step > Exponent; Step--) Value /= 10;
  return Value;
}

const SEL_SENSOR *FindSensor(const SEL_SENSOR *Sensors, UINTN Count, UINT8 Owner, UINT8 Number,
                             UINT8 SensorType) {
  for (UINTN Index = 0; Index < Count; Index++) {
    const SEL_SENSOR &S = Sensors[Index];
    if (S.Owner == Owner && S.Number == Number && S.SensorType == SensorType) return &S;
  }
  return nullptr;
}

// " | Reading <value>[ <|> Threshold <value> <unit>]" of a threshold event
// whose sensor has a full record. Data 2 holds the reading and data 3 the
// threshold only where data 1 bits 7:6 and 5:4 say so; ipmitool then shows
// a reading of raw 0 and no threshold.
VOID PrintThresholdDetails(IPMI_TOOL *Tool, const SEL_SENSOR *Sensor, const UINT8 *E) {
  UINT8 Data1 = E[13];
  CHAR16 Text[32];
  SelFormatReading(Sensor, (Data1 >> 6) == 1 ? E[14] : 0, Text, sizeof(Text));
  ToolPrint(Tool, EFI_TEXT(" | Reading %s"), Text);
  if (((Data1 >> 4) & 3) != 1) return;
  // Odd offsets go high; a deassertion is the way back.
  BOOLEAN Above = ((Data1 & 1) != 0) != ((E[12] & 0x80) != 0);
  SelFormatReading(Sensor, E[15], Text, sizeof(Text));
  ToolPrint(Tool, EFI_TEXT(" %a Threshold %s %a%a"), Above ? ">" : "<", Text,
            (Sensor->Units1 & 1) != 0 ? "% " : "", IpmiUnitText(Sensor->Unit));
}

}  // namespace

BOOLEAN SelSensorFromSdr(const UINT8 *Record, UINTN Size, SEL_SENSOR *Sensor) {
  // Offsets of the sensor type and of the name's type/length byte.
  UINTN TypeAt, NameAt;
  switch (Size >= 5 ? Record[3] : 0) {
    case 0x01:
      TypeAt = 12, NameAt = 47;
      break;
    case 0x02:
      TypeAt = 12, NameAt = 31;
      break;
    case 0x03:
      TypeAt = 10, NameAt = 16;
      break;
    default:
      return FALSE;
  }
  if (Size <= NameAt) return FALSE;
  *Sensor = {};
  Sensor->RecordType = Record[3];
  Sensor->Owner = Record[5];
  Sensor->Number = Record[7];
  Sensor->SensorType = Record[TypeAt];
  UINTN Length = Record[NameAt] & 0x1F;
  for (UINTN Index = 0; Index < Length && Index < 16 && NameAt + 1 + Index < Size; Index++) {
    Sensor->Name[Index] = (CHAR8)Record[NameAt + 1 + Index];
  }
  if (Sensor->RecordType == 0x01) {
    Sensor->Units1 = Record[20];
    Sensor->Unit = Record[21];
    Sensor->Linearization = Record[23] & 0x7F;
    Sensor->M = TenBits(Record[24], Record[25]);
    Sensor->B = TenBits(Record[26], Record[27]);
    Sensor->RExp = FourBits(Record[29] >> 4);
    Sensor->BExp = FourBits(Record[29] & 0x0F);
  }
  return TRUE;
}

VOID SelFormatReading(const SEL_SENSOR *Sensor, UINT8 Raw, CHAR16 *Text, UINTN Bytes) {
  INT32 X = Raw;
  if ((Sensor->Units1 >> 6) == 1 && (Raw & 0x80) != 0) X = -(INT32)(UINT8)~Raw;  // 1's complement
  if ((Sensor->Units1 >> 6) == 2) X = (INT8)Raw;                                 // 2's complement
  double Value =
      ((double)Sensor->M * X + (double)Sensor->B * Power10(Sensor->BExp)) * Power10(Sensor->RExp);
  // The linearizations that need no library; the logarithms and powers of
  // table 43-2 are shown linear.
  switch (Sensor->Linearization) {
    case 7:
      Value = Value != 0 ? 1 / Value : 0;
      break;
    case 8:
      Value = Value * Value;
      break;
    case 9:
      Value = Value * Value * Value;
      break;
    default:
      break;
  }
  INT64 Whole = (INT64)Value;
  if ((double)Whole == Value) {
    UnicodeSPrint(Text, Bytes, EFI_TEXT("%ld"), Whole);
    return;
  }
  BOOLEAN Negative = Value < 0;
  UINT64 Hundredths = (UINT64)((Negative ? -Value : Value) * 100 + 0.5);
  UnicodeSPrint(Text, Bytes, EFI_TEXT("%a%ld.%02ld"), Negative ? "-" : "", Hundredths / 100,
                Hundredths % 100);
}

VOID SelPrintRecord(IPMI_TOOL *Tool, const UINT8 *E, const SEL_SENSOR *Sensors, UINTN Count) {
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
  const SEL_SENSOR *Sensor = FindSensor(Sensors, Count, E[7], Number, SensorType);
  ToolPrint(Tool, EFI_TEXT(" %a "), IpmiSensorTypeText(SensorType));
  if (Sensor != nullptr) {
    ToolPrint(Tool, EFI_TEXT("%a"), Sensor->Name);
  } else {
    ToolPrint(Tool, EFI_TEXT("#0x%s"), ToolHex(Number, 2).Text);
  }
  IPMI_EVENT_TEXT Text = IpmiEventText(EventType, SensorType, E[13], E[14]);
  ToolPrint(Tool, EFI_TEXT(" | %a%a%a | %a"), Text.Text, Text.Joiner, Text.Detail,
            (E[12] & 0x80) != 0 ? "Deasserted" : "Asserted");
  if (Sensor != nullptr && Sensor->RecordType == 0x01 && EventType == 0x01) {
    PrintThresholdDetails(Tool, Sensor, E);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

VOID SelPrintInfoTime(IPMI_TOOL *Tool, UINT32 Timestamp) {
  // Zero as well as FFFFFFFFh: nothing added or erased since the log began.
  if (Timestamp == 0 || Timestamp == TimestampUnspecified) {
    ToolPrint(Tool, EFI_TEXT(" Not Available\n"));
    return;
  }
  CALENDAR C = ToCalendar(Timestamp);
  if (Timestamp >= TimestampPreInit) {
    ToolPrint(Tool, EFI_TEXT(" %02d/%02d/%02d %02d:%02d:%02d %a\n"), C.Month, C.Day, C.Year % 100,
              C.Hour, C.Minute, C.Second, Zone(Timestamp));
  } else if (Timestamp < 86400) {
    ToolPrint(Tool, EFI_TEXT(" S+ %02d:%02d:%02d\n"), C.Hour, C.Minute, C.Second);
  } else {
    ToolPrint(Tool, EFI_TEXT(" S+ %02d/%03d %02d:%02d:%02d\n"), C.Year % 100, C.DayOfYear, C.Hour,
              C.Minute, C.Second);
  }
}

// FRU info area decoding with ipmitool's field names and texts.
#include "tools/ipmi/decode/FruDecode.h"

#include "tools/ipmi/TextBuffer.h"

namespace {

// SMBIOS chassis types 00h-1Dh, as ipmitool names them (its spellings are
// not dmidecode's, so the SMBIOS view keeps its own list).
const char *const ChassisTypes[] = {
    "Unspecified",
    "Other",
    "Unknown",
    "Desktop",
    "Low Profile Desktop",
    "Pizza Box",
    "Mini Tower",
    "Tower",
    "Portable",
    "LapTop",
    "Notebook",
    "Hand Held",
    "Docking Station",
    "All in One",
    "Sub Notebook",
    "Space-saving",
    "Lunch Box",
    "Main Server Chassis",
    "Expansion Chassis",
    "SubChassis",
    "Bus Expansion Chassis",
    "Peripheral Chassis",
    "RAID Chassis",
    "Rack Mount Chassis",
    "Sealed-case PC",
    "Multi-system Chassis",
    "CompactPCI",
    "AdvancedTCA",
    "Blade",
    "Blade Enclosure",
};

// Each area: the bytes before its first field, the names of its Fixed
// predefined fields in order (nullptr: the FRU File ID, not shown), and the
// name of the custom fields after them.
struct AREA_LAYOUT {
  FRU_AREA Area;
  UINT8 FirstField;
  UINT8 Fixed;
  const char *Names[7];
  const char *Extra;
};

const AREA_LAYOUT AreaLayouts[] = {
    {FruAreaChassis, 3, 2, {"Chassis Part Number", "Chassis Serial"}, "Chassis Extra"},
    {FruAreaBoard,
     6,
     5,
     {"Board Mfg", "Board Product", "Board Serial", "Board Part Number", nullptr},
     "Board Extra"},
    {FruAreaProduct,
     3,
     7,
     {"Product Manufacturer", "Product Name", "Product Part Number", "Product Version",
      "Product Serial", "Product Asset Tag", nullptr},
     "Product Extra"},
};

constexpr UINT8 EndOfFields = 0xC1;

const char *const WeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

BOOLEAN LeapYear(UINT32 Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

}  // namespace

BOOLEAN FruChecksumOk(const UINT8 *Bytes, UINTN Size) {
  UINT8 Sum = 0;
  for (UINTN I = 0; I < Size; I++) Sum = (UINT8)(Sum + Bytes[I]);
  return Sum == 0;
}

const char *FruChassisTypeText(UINT8 Type) {
  return Type < sizeof(ChassisTypes) / sizeof(ChassisTypes[0]) ? ChassisTypes[Type] : "Unknown";
}

char *FruFieldText(UINT8 TypeLength, const UINT8 *Data, char *Text, UINTN Size) {
  static const char Hex[] = "0123456789abcdef";
  static const char BcdPlus[] = "0123456789 -.:,_";
  TEXT_BUFFER T = TextStart(Text, Size);
  UINTN Count = TypeLength & 0x3F;
  switch (TypeLength >> 6) {
    case 0:  // binary
      for (UINTN I = 0; I < Count; I++) {
        TextChar(&T, Hex[Data[I] >> 4]);
        TextChar(&T, Hex[Data[I] & 0x0F]);
      }
      break;
    case 1:  // BCD plus, high digit first
      for (UINTN I = 0; I < Count; I++) {
        TextChar(&T, BcdPlus[Data[I] >> 4]);
        TextChar(&T, BcdPlus[Data[I] & 0x0F]);
      }
      break;
    case 2:  // 6-bit ASCII, four characters in every three bytes, low bits first
      // A last partial group is read as if zero-padded, so it ends in
      // blanks, as ipmitool prints it.
      for (UINTN Group = 0; Group < Count; Group += 3) {
        UINT32 Bits = 0;
        for (UINTN I = 0; I < 3; I++) {
          if (Group + I < Count) Bits |= (UINT32)Data[Group + I] << (8 * I);
        }
        for (UINTN I = 0; I < 4; I++) TextChar(&T, (char)(0x20 + ((Bits >> (6 * I)) & 0x3F)));
      }
      break;
    default:  // 8-bit ASCII (English; other languages' Unicode is shown bytewise too)
      for (UINTN I = 0; I < Count; I++) TextChar(&T, (char)Data[I]);
      break;
  }
  return Text;
}

char *FruDateText(UINT32 Minutes, char *Text, UINTN Size) {
  TEXT_BUFFER T = TextStart(Text, Size);
  if (Minutes == 0) {
    TextAdd(&T, "Unspecified");
    return Text;
  }
  UINT32 Days = Minutes / 1440, Rest = Minutes % 1440;
  const char *Weekday = WeekDays[(Days + 1) % 7];  // 1996-01-01 was a Monday
  UINT32 Year = 1996;
  while (Days >= (LeapYear(Year) ? 366u : 365u)) Days -= LeapYear(Year++) ? 366 : 365;
  static const UINT8 MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  UINT32 Month = 0;
  for (;; Month++) {
    UINT32 InMonth = MonthDays[Month] + (Month == 1 && LeapYear(Year) ? 1 : 0);
    if (Days < InMonth) break;
    Days -= InMonth;
  }
  TextAdd(&T, Weekday);
  TextChar(&T, ' ');
  TextAdd(&T, MonthNames[Month]);
  TextChar(&T, ' ');
  TextNumber(&T, Days + 1, 10, 2, ' ');
  TextChar(&T, ' ');
  TextNumber(&T, Rest / 60, 10, 2, '0');
  TextChar(&T, ':');
  TextNumber(&T, Rest % 60, 10, 2, '0');
  TextAdd(&T, ":00 ");
  TextNumber(&T, Year, 10, 1, ' ');
  TextAdd(&T, " UTC");
  return Text;
}

BOOLEAN FruDecodeArea(FRU_AREA Area, const UINT8 *Bytes, UINTN Size, FRU_LINE Line,
                      VOID *Context) {
  const AREA_LAYOUT *Layout = nullptr;
  for (const AREA_LAYOUT &L : AreaLayouts) {
    if (L.Area == Area) Layout = &L;
  }
  if (Layout == nullptr || Size < Layout->FirstField) return FALSE;
  char Text[3 * 64];
  if (Area == FruAreaChassis) Line(Context, "Chassis Type", FruChassisTypeText(Bytes[2]));
  if (Area == FruAreaBoard) {
    UINT32 Minutes = Bytes[3] | (UINT32)Bytes[4] << 8 | (UINT32)Bytes[5] << 16;
    Line(Context, "Board Mfg Date", FruDateText(Minutes, Text, sizeof(Text)));
  }
  UINTN Offset = Layout->FirstField;
  for (UINTN Field = 0; Offset < Size; Field++) {
    UINT8 TypeLength = Bytes[Offset];
    // C1h ends the fields wherever it stands, the predefined ones too: it
    // is no one-character text (which ipmitool makes of it there).
    if (TypeLength == EndOfFields) return TRUE;
    UINTN Count = TypeLength & 0x3F;
    if (Offset + 1 + Count > Size) return FALSE;
    const char *Name = Field < Layout->Fixed ? Layout->Names[Field] : Layout->Extra;
    if (Name != nullptr && Count != 0) {
      Line(Context, Name, FruFieldText(TypeLength, Bytes + Offset + 1, Text, sizeof(Text)));
    }
    Offset += 1 + Count;
  }
  return FALSE;
}

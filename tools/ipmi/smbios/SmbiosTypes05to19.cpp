// Types 5 to 19 of the `ipmi smbios` view: memory controller and modules,
// caches, connectors, slots, on-board devices, string lists, group
// associations, the event log, memory arrays, devices, errors and mappings,
// as dmidecode 3.4 prints them. Names are the SMBIOS 3.x reference's, in
// dmidecode's wording where it has its own.
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

// The table's name is made from the array's: NAMES(CacheModes) defines CacheModesNames, so
// renaming an array renames its table. Here the first entry stands for value 0, or for bit 0 where
// the table names bits.
#define NAMES(Array) const SMBIOS_NAMES Array##Names = SMBIOS_DENSE(0, Array)
// As NAMES, but the first entry stands for First. Many SMBIOS enumerations begin at 1, which
// leaves 0 without a name.
#define NAMES_FROM(First, Array) const SMBIOS_NAMES Array##Names = SMBIOS_DENSE(First, Array)

// A field with every member given (masks, minimum lengths, version gates).
#define FIELD_EX(Kind, Offset, Width, Version, Flags, MinLength, Mask, Label, Names, Format) \
  { Label, Offset, Width, Version, Kind, Flags, MinLength, Mask, Names, nullptr, 0, Format }
// For a few bits of a wider word. Several rows can read the same offset with different masks, and
// the name table is numbered by the masked bits alone, from 0.
#define ENUM_MASKED(Offset, Width, Version, Label, Names, Mask) \
  FIELD_EX(SmbiosKindEnum, Offset, Width, Version, 0, 0, Mask, Label, &Names, nullptr)
// MinLength can ask for more than the field's own end. Rows given the same MinLength then appear
// or vanish together.
#define ENUM_FROM(Offset, Version, MinLength, Label, Names) \
  FIELD_EX(SmbiosKindEnum, Offset, 1, Version, 0, MinLength, 0, Label, &Names, nullptr)
// Passes a name table to a custom formatter through Field->Names, so one formatter can serve
// several rows.
#define CUSTOM_NAMED(Offset, Width, Version, Label, Names, Format) \
  FIELD_EX(SmbiosKindCustom, Offset, Width, Version, 0, 0, 0, Label, &Names, Format)
// A custom row that also depends on bytes behind its own field; MinLength states how far the
// structure must reach before the formatter may run.
#define CUSTOM_FROM(Offset, Width, Version, MinLength, Label, Format) \
  FIELD_EX(SmbiosKindCustom, Offset, Width, Version, 0, MinLength, 0, Label, nullptr, Format)

// A number with names for its special values ("Unknown" for 0 ...).
#define NUMBER(Kind, Offset, Width, Version, MinLength, Label, Names, Unit) \
  { Label, Offset, Width, Version, Kind, 0, MinLength, 0, &Names, Unit, 0, nullptr }

// ---- shared pieces ----

const SMBIOS_NAME ZeroUnknown[] = {{0, "Unknown"}};
// Sparse tables list value and name pairs, for fields where a few values have a meaning and the
// rest are plain numbers.
const SMBIOS_NAMES ZeroUnknownNames = SMBIOS_SPARSE(ZeroUnknown);

// Handles that may stand for no structure.
const SMBIOS_NAME ErrorHandles[] = {{0xFFFE, "Not Provided"}, {0xFFFF, "No Error"}};
const SMBIOS_NAMES ErrorHandlesNames = SMBIOS_SPARSE(ErrorHandles);

// A field that its neighbour's formatter shows (a wider form of the same
// value, or the second half of a list); listed for the length it adds.
VOID ShownWithAnother(SMBIOS_VIEW *, const SMBIOS_FIELD *) {}
// Gives such a row the empty formatter, so it counts towards the structure's length and prints
// nothing.
#define SHOWN_WITH_ANOTHER(Offset, Width, Version, Label) \
  SMBIOS_CUSTOM(Offset, Width, Version, Label, ShownWithAnother)

// Writes one whole line, label to line end. Formatters that build a value from pieces call the
// three steps themselves.
VOID Line(SMBIOS_VIEW *View, const char *Label, const char *Text) {
  SmbiosLabel(View, Label);
  SmbiosText(View, Text);
  SmbiosEndLine(View);
}

// Unit is appended as it stands, so callers pass it with its leading blank, as in " MB"; null
// means a bare number.
VOID DecimalLine(SMBIOS_VIEW *View, const char *Label, UINT64 Value, const char *Unit) {
  SmbiosLabel(View, Label);
  SmbiosDecimal(View, Value);
  if (Unit != nullptr) SmbiosText(View, Unit);
  SmbiosEndLine(View);
}

// Digits is the fixed width of the number, so a 16-bit ID passes 4.
VOID HexLine(SMBIOS_VIEW *View, const char *Label, UINT64 Value, UINTN Digits) {
  SmbiosLabel(View, Label);
  SmbiosText(View, "0x");
  SmbiosHexDigits(View, Value, Digits);
  SmbiosEndLine(View);
}

// Lets BitListOrNone choose between "None" and a heading before anything is printed. Bits without
// a name do not count, so a value with nothing but reserved bits is treated as empty.
BOOLEAN AnyNamedBit(const SMBIOS_NAMES *Names, UINT64 Value) {
  for (UINTN Bit = 0; Bit < 64; Bit++) {
    if ((Value >> Bit & 1) != 0 && SmbiosNameOf(Names, Bit) != nullptr) return TRUE;
  }
  return FALSE;
}

// Named bits on one line, a blank between; None when no bit has a name.
VOID BitWords(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT64 Value, const char *None) {
  BOOLEAN First = TRUE;
  for (UINTN Bit = 0; Bit < 64; Bit++) {
    // A bit that is clear and a bit without a name end up the same here, as null, and are skipped.
    const char *Name = (Value >> Bit & 1) != 0 ? SmbiosNameOf(Names, Bit) : nullptr;
    if (Name == nullptr) continue;
    if (!First) SmbiosText(View, " ");
    SmbiosText(View, Name);
    First = FALSE;
  }
  // First is still TRUE only if no name was written, so it doubles as the test for an empty list.
  // The text for that case is the caller's: "None" for most, "Unknown" for module voltages.
  if (First) SmbiosText(View, None);
}

// A bit list dmidecode prints as "Label: None" when no named bit is set.
VOID BitListOrNone(SMBIOS_VIEW *View, const char *Label, const SMBIOS_NAMES *Names,
                   UINT64 Value) {
  // The test has to come first, since the "None" form puts its text on the label's line while the
  // list form starts with a heading of its own.
  if (!AnyNamedBit(Names, Value)) {
    Line(View, Label, "None");
    return;
  }
  SmbiosSubLabel(View, Label);
  SmbiosBitLines(View, Names, Value);
}

// Row formatter for a bit field shown one name a line; the row supplies label, names and the field
// to read.
VOID ShowBitList(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BitListOrNone(View, Field->Label, Field->Names, SmbiosFieldValue(View, Field));
}

// Row formatter for the same kind of field on a single line, as for an installed memory type: bits
// 7 and 8 of a type 6 module read "SIMM DIMM".
VOID ShowBitWords(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  SmbiosLabel(View, Field->Label);
  BitWords(View, Field->Names, SmbiosFieldValue(View, Field), "None");
  SmbiosEndLine(View);
}

// Shift: the unit of Value, 0 bytes, 1 kB, 2 MB; nothing is still counted
// in it ("0 kB").
VOID SizeLine(SMBIOS_VIEW *View, const char *Label, UINT64 Value, UINTN Shift) {
  // Indexed by Shift, so Shift must stay within 0 to 2.
  static const char *const Zero[] = {"0 bytes", "0 kB", "0 MB"};
  SmbiosLabel(View, Label);
  if (Value == 0) {
    SmbiosText(View, Zero[Shift]);
  } else {
    // Each step of Shift is a factor of 1024, so this hands over bytes: 512 with Shift 2 becomes
    // 512 << 20, or 512 MB.
    SmbiosSizeValue(View, Value << (10 * Shift));
  }
  SmbiosEndLine(View);
}

// Strings 1 to N of a string list, "Label N: text".
VOID StringList(SMBIOS_VIEW *View, const char *Label, UINT8 Count) {
  // Number is a byte and wraps from 255 to 0. With a Count of 255 the second test alone would hold
  // forever; Number != 0 stops the loop after string 255. Strings are numbered from 1, so 0 is
  // free to act as the stop.
  for (UINT8 Number = 1; Number != 0 && Number <= Count; Number++) {
    SmbiosText(View, "\t");
    SmbiosText(View, Label);
    SmbiosText(View, " ");
    SmbiosDecimal(View, Number);
    SmbiosText(View, ": ");
    SmbiosStringValue(View, Number);
    SmbiosEndLine(View);
  }
}

// ---- type 5: memory controller ----

const char *const ErrorDetectingMethods[] = {
    "Other", "Unknown", "None", "8-bit Parity", "32-bit ECC", "64-bit ECC", "128-bit ECC", "CRC",
};
// This field holds one value, numbered from 1: 3 is "None" and 6 is "64-bit ECC".
NAMES_FROM(1, ErrorDetectingMethods);

const char *const ErrorCorrectingCapabilities[] = {
    "Other",
    "Unknown",
    "None",
    "Single-bit Error Correcting",
    "Double-bit Error Correcting",
    "Error Scrubbing",
};
// Numbered from 0 because the field is a set of bits, not one value: 08h, bit 3, is "Single-bit
// Error Correcting". The supported and the enabled capabilities both use it.
NAMES(ErrorCorrectingCapabilities);

const char *const Interleaves[] = {
    "Other",
    "Unknown",
    "One-way Interleave",
    "Two-way Interleave",
    "Four-way Interleave",
    "Eight-way Interleave",
    "Sixteen-way Interleave",
};
NAMES_FROM(1, Interleaves);

const char *const MemorySpeeds[] = {"Other", "Unknown", "70 ns", "60 ns", "50 ns"};
NAMES(MemorySpeeds);

// Also the types of a type 6 memory module.
const char *const MemoryModuleTypes[] = {
    "Other", "Unknown", "Standard", "FPM",  "EDO",       "Parity",
    "ECC",   "SIMM",    "DIMM",     "Burst EDO", "SDRAM",
};
NAMES(MemoryModuleTypes);

const char *const ModuleVoltages[] = {"5.0 V", "3.3 V", "2.9 V"};
// Three bits, used only while bit 7 of the voltage byte is clear.
NAMES(ModuleVoltages);

// Number of slot handles. The maximum total size and the place of the enabled error correction
// byte both depend on it.
constexpr UINT8 Type5SlotCount = 0x0E;
// First slot handle; each takes two bytes.
constexpr UINT8 Type5Slots = 0x0F;

// 2^n MB. No module reaches 2^32 MB; for the nonsense beyond, the view
// computes in 32 bits as dmidecode does (2^(n mod 32), products wrapping),
// so that both read the same.
UINT32 PowerOfTwoMegabytes(UINT64 Exponent) { return (UINT32)1 << (Exponent & 31); }

VOID ShowModuleSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  DecimalLine(View, Field->Label, PowerOfTwoMegabytes(SmbiosFieldValue(View, Field)), " MB");
}

VOID ShowTotalSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT32 Module = PowerOfTwoMegabytes(SmbiosFieldValue(View, Field));
  // The product is formed in 64 bits and cut back to 32. Size exponent 9 and 4 slots give 512 * 4
  // = 2048 MB.
  DecimalLine(View, Field->Label, (UINT32)(Module * SmbiosRead(View, Type5SlotCount, 1)), " MB");
}

// Bit 7 set: bits 6:0 are the voltage in tenths of a volt, as in type 4.
VOID ShowModuleVoltage(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // B2h has bit 7 set and 32h, or 50, below it, which prints "5.0 V"; A1h holds 33 and prints "3.3
  // V".
  UINT8 Value = (UINT8)SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if ((Value & 0x80) != 0) {
    SmbiosDecimal(View, (Value & 0x7F) / 10);
    SmbiosText(View, ".");
    SmbiosDecimal(View, (Value & 0x7F) % 10);
    SmbiosText(View, " V");
  } else {
    // With bit 7 clear the low bits are flags, and several voltages can be listed: 03h reads "5.0
    // V 3.3 V".
    BitWords(View, Field->Names, Value, "Unknown");
  }
  SmbiosEndLine(View);
}

// The handles are there only when the structure holds all of them.
VOID ShowAssociatedSlots(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Count = (UINT8)SmbiosFieldValue(View, Field);
  // Two slots need a length of 0Fh + 4 = 13h. A shorter structure leaves out the whole field,
  // count included.
  if (View->Length < Type5Slots + 2 * Count) return;
  DecimalLine(View, Field->Label, Count, nullptr);
  for (UINT8 Index = 0; Index < Count; Index++) {
    SmbiosText(View, "\t\t0x");
    SmbiosHexDigits(View, SmbiosRead(View, (UINT8)(Type5Slots + 2 * Index), 2), 4);
    SmbiosEndLine(View);
  }
}

// Behind the slot handles, from SMBIOS 2.1 on.
VOID ShowEnabledCorrection(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The byte has no fixed offset: with three slots it lies at 0Fh + 6 = 15h. The row's own offset
  // 0Eh is the slot count, from which this place is worked out.
  UINTN At = Type5Slots + 2 * (UINTN)SmbiosRead(View, Type5SlotCount, 1);
  // The structure must reach past the byte, since the next line indexes the raw data directly.
  if (View->Length < At + 1) return;
  BitListOrNone(View, Field->Label, Field->Names, View->Data[At]);
}

// Two pairs of rows share an offset. 08h gives the size of one module and, times the slot count,
// the total, which is why the second asks for a length of 0Fh. 0Eh gives the slots and then the
// correction byte behind them.
const SMBIOS_FIELD Type5Fields[] = {
    SMBIOS_ENUM(0x04, 1, 0x0200, "Error Detecting Method", ErrorDetectingMethodsNames),
    CUSTOM_NAMED(0x05, 1, 0x0200, "Error Correcting Capabilities",
                 ErrorCorrectingCapabilitiesNames, ShowBitList),
    SMBIOS_ENUM(0x06, 1, 0x0200, "Supported Interleave", InterleavesNames),
    SMBIOS_ENUM(0x07, 1, 0x0200, "Current Interleave", InterleavesNames),
    SMBIOS_CUSTOM(0x08, 1, 0x0200, "Maximum Memory Module Size", ShowModuleSize),
    CUSTOM_FROM(0x08, 1, 0x0200, 0x0F, "Maximum Total Memory Size", ShowTotalSize),
    CUSTOM_NAMED(0x09, 2, 0x0200, "Supported Speeds", MemorySpeedsNames, ShowBitList),
    CUSTOM_NAMED(0x0B, 2, 0x0200, "Supported Memory Types", MemoryModuleTypesNames, ShowBitList),
    CUSTOM_NAMED(0x0D, 1, 0x0200, "Memory Module Voltage", ModuleVoltagesNames,
                 ShowModuleVoltage),
    SMBIOS_CUSTOM(0x0E, 1, 0x0200, "Associated Memory Slots", ShowAssociatedSlots),
    CUSTOM_NAMED(0x0E, 1, 0x0201, "Enabled Error Correcting Capabilities",
                 ErrorCorrectingCapabilitiesNames, ShowEnabledCorrection),
};
const SMBIOS_TYPE_VIEW Type5 = SMBIOS_TYPE(5, "Memory Controller Information", Type5Fields);

// ---- type 6: memory module ----

// Two RAS lines, one a nibble; Fh is no connection.
VOID ShowBankConnections(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Value = (UINT8)SmbiosFieldValue(View, Field);
  // 12h reads "1 2", 1Fh reads "1" and FFh reads "None". The tests below do not exclude one
  // another; for any value they add up to one of these forms.
  UINT8 High = Value >> 4, Low = Value & 0x0F;
  SmbiosLabel(View, Field->Label);
  if (High == 0x0F && Low == 0x0F) SmbiosText(View, "None");
  if (High != 0x0F) SmbiosDecimal(View, High);
  // The blank belongs between two numbers, so it needs both halves to be connected.
  if (High != 0x0F && Low != 0x0F) SmbiosText(View, " ");
  if (Low != 0x0F) SmbiosDecimal(View, Low);
  SmbiosEndLine(View);
}

// Bits 6:0 are n of 2^n MB or a special value; bit 7 says double-bank.
VOID ShowModuleBankSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Value = (UINT8)SmbiosFieldValue(View, Field);
  // The bank bit has to come off before the special values are compared, or FFh would not be seen
  // as 7Fh.
  UINT8 Size = Value & 0x7F;
  SmbiosLabel(View, Field->Label);
  // An empty socket returns early, as it has no bank connection to add. The other special values
  // go on to the suffix.
  if (Size == 0x7F) {
    SmbiosText(View, "Not Installed");
    SmbiosEndLine(View);
    return;
  }
  if (Size == 0x7D) {
    SmbiosText(View, "Not Determinable");
  } else if (Size == 0x7E) {
    SmbiosText(View, "Disabled");
  } else {
    // 87h is exponent 7 with the bank bit: "128 MB (Double-bank Connection)".
    SmbiosDecimal(View, PowerOfTwoMegabytes(Size));
    SmbiosText(View, " MB");
  }
  SmbiosText(View, (Value & 0x80) != 0 ? " (Double-bank Connection)" : " (Single-bank Connection)");
  SmbiosEndLine(View);
}

VOID ShowModuleErrorStatus(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Indexed by the two low bits, bit 0 for uncorrectable and bit 1 for correctable errors, so the
  // order of the four texts matters: 2 is "Correctable Errors" and 3 is both.
  static const char *const Status[] = {"OK", "Uncorrectable Errors", "Correctable Errors",
                                       "Correctable and Uncorrectable Errors"};
  UINT8 Value = (UINT8)SmbiosFieldValue(View, Field);
  // The event log, when it has the details, is all there is to say.
  Line(View, Field->Label, (Value & 0x04) != 0 ? "See Event Log" : Status[Value & 0x03]);
}

// Installed and enabled size have the same encoding and share a formatter; speed 0 reads "Unknown"
// through the name table.
const SMBIOS_FIELD Type6Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Socket Designation"),
    SMBIOS_CUSTOM(0x05, 1, 0x0200, "Bank Connections", ShowBankConnections),
    NUMBER(SmbiosKindDecimal, 0x06, 1, 0x0200, 0, "Current Speed", ZeroUnknownNames, "ns"),
    CUSTOM_NAMED(0x07, 2, 0x0200, "Type", MemoryModuleTypesNames, ShowBitWords),
    SMBIOS_CUSTOM(0x09, 1, 0x0200, "Installed Size", ShowModuleBankSize),
    SMBIOS_CUSTOM(0x0A, 1, 0x0200, "Enabled Size", ShowModuleBankSize),
    SMBIOS_CUSTOM(0x0B, 1, 0x0200, "Error Status", ShowModuleErrorStatus),
};
const SMBIOS_TYPE_VIEW Type6 = SMBIOS_TYPE(6, "Memory Module Information", Type6Fields);

// ---- type 7: cache ----

const char *const CacheModes[] = {"Write Through", "Write Back", "Varies With Memory Address",
                                  "Unknown"};
NAMES(CacheModes);

// The null holds the place of value 2, which has no name, so that "Unknown" stays at 3.
const char *const CacheLocations[] = {"Internal", "External", nullptr, "Unknown"};
NAMES(CacheLocations);

const char *const SramTypes[] = {
    "Other", "Unknown", "Non-burst", "Burst", "Pipeline Burst", "Synchronous", "Asynchronous",
};
// Bits from 0, used twice: one line per name for the supported types, a single line for the
// installed type.
NAMES(SramTypes);

const char *const CacheErrorCorrection[] = {
    "Other", "Unknown", "None", "Parity", "Single-bit ECC", "Multi-bit ECC",
};
NAMES_FROM(1, CacheErrorCorrection);

const char *const CacheSystemTypes[] = {"Other", "Unknown", "Instruction", "Data", "Unified"};
NAMES_FROM(1, CacheSystemTypes);

const char *const CacheAssociativity[] = {
    "Other",
    "Unknown",
    "Direct Mapped",
    "2-way Set-associative",
    "4-way Set-associative",
    "Fully Associative",
    "8-way Set-associative",
    "16-way Set-associative",
    "12-way Set-associative",
    "24-way Set-associative",
    "32-way Set-associative",
    "48-way Set-associative",
    "64-way Set-associative",
    "20-way Set-associative",
};
// Not in order of size: entries were numbered as they came, so 9 is 12-way and 0Eh is 20-way. A
// new one goes at the end.
NAMES_FROM(1, CacheAssociativity);

VOID ShowCacheConfiguration(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Three facts from one word: bit 7 enabled, bit 3 socketed, bits 2:0 the level less one. 0180h
  // reads "Enabled, Not Socketed, Level 1". The mode and location rows take their bits from the
  // same word.
  UINT16 Value = (UINT16)SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  SmbiosText(View, (Value & 0x0080) != 0 ? "Enabled, " : "Disabled, ");
  SmbiosText(View, (Value & 0x0008) != 0 ? "Socketed, " : "Not Socketed, ");
  SmbiosText(View, "Level ");
  SmbiosDecimal(View, (Value & 0x0007) + 1);
  SmbiosEndLine(View);
}

// The 16-bit size counts 1 kB or, with bit 15, 64 kB; from SMBIOS 3.1 the
// 32-bit one (bit 31 the granularity) replaces it: 13h for the maximum at
// 07h, 17h for the installed size at 09h.
VOID ShowCacheSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Kilobytes;
  // Maps the row's offset to its wide twin: 07h gives 13h, and 09h gives 13h + 4 = 17h. It holds
  // for these two offsets alone.
  UINT8 Wide = (UINT8)(0x13 + 2 * (Field->Offset - 0x07));
  // 1Bh is the end of the second 32-bit size, so both rows switch to the wide form together.
  if (View->Length >= 0x1B) {
    UINT64 Value = SmbiosRead(View, Wide, 4);
    Kilobytes = (Value & 0x80000000) != 0 ? (Value & 0x7FFFFFFF) << 6 : Value;
  } else {
    UINT64 Value = SmbiosFieldValue(View, Field);
    // Either granularity ends up in kB, since 64 kB units shifted left by 6 are kB: 8010h is 16
    // units, or 1024 kB, while 0200h is 512 kB as it stands.
    Kilobytes = (Value & 0x8000) != 0 ? (Value & 0x7FFF) << 6 : Value;
  }
  SizeLine(View, Field->Label, Kilobytes, 1);
}

// Installed Size stands before Maximum Size although its offset is higher, as dmidecode prints
// them. Configuration, mode and location are three views of the word at 05h.
const SMBIOS_FIELD Type7Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Socket Designation"),
    SMBIOS_CUSTOM(0x05, 2, 0x0200, "Configuration", ShowCacheConfiguration),
    ENUM_MASKED(0x05, 2, 0x0200, "Operational Mode", CacheModesNames, 0x0300),
    ENUM_MASKED(0x05, 2, 0x0200, "Location", CacheLocationsNames, 0x0060),
    SMBIOS_CUSTOM(0x09, 2, 0x0200, "Installed Size", ShowCacheSize),
    SMBIOS_CUSTOM(0x07, 2, 0x0200, "Maximum Size", ShowCacheSize),
    CUSTOM_NAMED(0x0B, 2, 0x0200, "Supported SRAM Types", SramTypesNames, ShowBitList),
    CUSTOM_NAMED(0x0D, 2, 0x0200, "Installed SRAM Type", SramTypesNames, ShowBitWords),
    // dmidecode shows the four SMBIOS 2.1 fields together or not at all.
    NUMBER(SmbiosKindDecimal, 0x0F, 1, 0x0201, 0x13, "Speed", ZeroUnknownNames, "ns"),
    ENUM_FROM(0x10, 0x0201, 0x13, "Error Correction Type", CacheErrorCorrectionNames),
    ENUM_FROM(0x11, 0x0201, 0x13, "System Type", CacheSystemTypesNames),
    ENUM_FROM(0x12, 0x0201, 0x13, "Associativity", CacheAssociativityNames),
    SHOWN_WITH_ANOTHER(0x13, 4, 0x0301, "Maximum Cache Size 2"),
    SHOWN_WITH_ANOTHER(0x17, 4, 0x0301, "Installed Cache Size 2"),
};
const SMBIOS_TYPE_VIEW Type7 = SMBIOS_TYPE(7, "Cache Information", Type7Fields);

// ---- type 8: port connector ----

const char *const ConnectorTypes[] = {
    "None",
    "Centronics",
    "Mini Centronics",
    "Proprietary",
    "DB-25 male",
    "DB-25 female",
    "DB-15 male",
    "DB-15 female",
    "DB-9 male",
    "DB-9 female",
    "RJ-11",
    "RJ-45",
    "50 Pin MiniSCSI",
    "Mini DIN",
    "Micro DIN",
    "PS/2",
    "Infrared",
    "HP-HIL",
    "Access Bus (USB)",
    "SSA SCSI",
    "Circular DIN-8 male",
    "Circular DIN-8 female",
    "On Board IDE",
    "On Board Floppy",
    "9 Pin Dual Inline (pin 10 cut)",
    "25 Pin Dual Inline (pin 26 cut)",
    "50 Pin Dual Inline",
    "68 Pin Dual Inline",
    "On Board Sound Input From CD-ROM",
    "Mini Centronics Type-14",
    "Mini Centronics Type-26",
    "Mini Jack (headphones)",
    "BNC",
    "IEEE 1394",
    "SAS/SATA Plug Receptacle",
    "USB Type-C Receptacle",
};
// Codes far above the dense range go here, so the dense array need not be padded with nulls up to
// FFh.
const SMBIOS_NAME ConnectorTypesMore[] = {
    {0xA0, "PC-98"},      {0xA1, "PC-98 Hireso"}, {0xA2, "PC-H98"},
    {0xA3, "PC-98 Note"}, {0xA4, "PC-98 Full"},   {0xFF, "Other"},
};
// Written out because it joins both forms: the dense part covers 0 to 23h, and the pairs cover A0h
// to A4h and FFh.
const SMBIOS_NAMES ConnectorTypesNames = {0, SMBIOS_COUNT(ConnectorTypes), ConnectorTypes,
                                          ConnectorTypesMore, SMBIOS_COUNT(ConnectorTypesMore)};

const char *const PortTypes[] = {
    "None",
    "Parallel Port XT/AT Compatible",
    "Parallel Port PS/2",
    "Parallel Port ECP",
    "Parallel Port EPP",
    "Parallel Port ECP/EPP",
    "Serial Port XT/AT Compatible",
    "Serial Port 16450 Compatible",
    "Serial Port 16550 Compatible",
    "Serial Port 16550A Compatible",
    "SCSI Port",
    "MIDI Port",
    "Joystick Port",
    "Keyboard Port",
    "Mouse Port",
    "SSA SCSI",
    "USB",
    "Firewire (IEEE P1394)",
    "PCMCIA Type I",
    "PCMCIA Type II",
    "PCMCIA Type III",
    "Cardbus",
    "Access Bus Port",
    "SCSI II",
    "SCSI Wide",
    "PC-98",
    "PC-98 Hireso",
    "PC-H98",
    "Video Port",
    "Audio Port",
    "Modem Port",
    "Network Port",
    "SATA",
    "SAS",
};
const SMBIOS_NAME PortTypesMore[] = {
    {0xA0, "8251 Compatible"},
    {0xA1, "8251 FIFO Compatible"},
    {0xFF, "Other"},
};
// The same mixed form as the connector table, with a dense part from 0 to 21h.
const SMBIOS_NAMES PortTypesNames = {0, SMBIOS_COUNT(PortTypes), PortTypes, PortTypesMore,
                                     SMBIOS_COUNT(PortTypesMore)};

const SMBIOS_FIELD Type8Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Internal Reference Designator"),
    SMBIOS_ENUM(0x05, 1, 0x0200, "Internal Connector Type", ConnectorTypesNames),
    SMBIOS_STRING(0x06, 0x0200, "External Reference Designator"),
    SMBIOS_ENUM(0x07, 1, 0x0200, "External Connector Type", ConnectorTypesNames),
    SMBIOS_ENUM(0x08, 1, 0x0200, "Port Type", PortTypesNames),
};
const SMBIOS_TYPE_VIEW Type8 = SMBIOS_TYPE(8, "Port Connector Information", Type8Fields);

// ---- type 9: system slots ----

const char *const SlotTypes[] = {
    "Other",
    "Unknown",
    "ISA",
    "MCA",
    "EISA",
    "PCI",
    "PC Card (PCMCIA)",
    "VLB",
    "Proprietary",
    "Processor Card",
    "Proprietary Memory Card",
    "I/O Riser Card",
    "NuBus",
    "PCI-66",
    "AGP",
    "AGP 2x",
    "AGP 4x",
    "PCI-X",
    "AGP 8x",
    "M.2 Socket 1-DP",
    "M.2 Socket 1-SD",
    "M.2 Socket 2",
    "M.2 Socket 3",
    "MXM Type I",
    "MXM Type II",
    "MXM Type III",
    "MXM Type III-HE",
    "MXM Type IV",
    "MXM 3.0 Type A",
    "MXM 3.0 Type B",
    "PCI Express 2 SFF-8639 (U.2)",
    "PCI Express 3 SFF-8639 (U.2)",
    "PCI Express Mini 52-pin with bottom-side keep-outs",
    "PCI Express Mini 52-pin without bottom-side keep-outs",
    "PCI Express Mini 76-pin",
    "PCI Express 4 SFF-8639 (U.2)",
    "PCI Express 5 SFF-8639 (U.2)",
    "OCP NIC 3.0 Small Form Factor (SFF)",
    "OCP NIC 3.0 Large Form Factor (LFF)",
    "OCP NIC Prior to 3.0",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "CXL FLexbus 1.0",  // sic: dmidecode 3.4's spelling
};
// Found by code, not by place. B7h is missing on purpose, and SlotBus leaves out the same value; a
// code added here may need a decision there as well.
const SMBIOS_NAME SlotTypesMore[] = {
    {0xA0, "PC-98/C20"},
    {0xA1, "PC-98/C24"},
    {0xA2, "PC-98/E"},
    {0xA3, "PC-98/Local Bus"},
    {0xA4, "PC-98/Card"},
    {0xA5, "PCI Express"},
    {0xA6, "PCI Express x1"},
    {0xA7, "PCI Express x2"},
    {0xA8, "PCI Express x4"},
    {0xA9, "PCI Express x8"},
    {0xAA, "PCI Express x16"},
    {0xAB, "PCI Express 2"},
    {0xAC, "PCI Express 2 x1"},
    {0xAD, "PCI Express 2 x2"},
    {0xAE, "PCI Express 2 x4"},
    {0xAF, "PCI Express 2 x8"},
    {0xB0, "PCI Express 2 x16"},
    {0xB1, "PCI Express 3"},
    {0xB2, "PCI Express 3 x1"},
    {0xB3, "PCI Express 3 x2"},
    {0xB4, "PCI Express 3 x4"},
    {0xB5, "PCI Express 3 x8"},
    {0xB6, "PCI Express 3 x16"},
    {0xB8, "PCI Express 4"},
    {0xB9, "PCI Express 4 x1"},
    {0xBA, "PCI Express 4 x2"},
    {0xBB, "PCI Express 4 x4"},
    {0xBC, "PCI Express 4 x8"},
    {0xBD, "PCI Express 4 x16"},
    {0xBE, "PCI Express 5"},
    {0xBF, "PCI Express 5 x1"},
    {0xC0, "PCI Express 5 x2"},
    {0xC1, "PCI Express 5 x4"},
    {0xC2, "PCI Express 5 x8"},
    {0xC3, "PCI Express 5 x16"},
    {0xC4, "PCI Express 6+"},
    {0xC5, "EDSFF E1"},
    {0xC6, "EDSFF E3"},
};
// The dense part counts from 1 and runs to 30h. Its seven nulls hold 29h to 2Fh so that the CXL
// entry lands on 30h.
const SMBIOS_NAMES SlotTypesNames = {1, SMBIOS_COUNT(SlotTypes), SlotTypes, SlotTypesMore,
                                     SMBIOS_COUNT(SlotTypesMore)};

const char *const SlotWidths[] = {
    "Other", "Unknown", "8-bit", "16-bit", "32-bit", "64-bit", "128-bit",
    "x1",    "x2",      "x4",    "x8",     "x12",    "x16",    "x32",
};
// Serves two fields, the data bus width at 06h and the physical width added in SMBIOS 3.4. Both
// count from 1, so 0Dh is "x16".
NAMES_FROM(1, SlotWidths);

const char *const SlotUsages[] = {"Other", "Unknown", "Available", "In Use", "Unavailable"};
NAMES_FROM(1, SlotUsages);

const char *const SlotLengths[] = {
    "Other", "Unknown", "Short", "Long", "2.5\" drive form factor", "3.5\" drive form factor",
};
NAMES_FROM(1, SlotLengths);

const char *const SlotCharacteristics[] = {
    nullptr,  // bit 0, Unknown, stands alone
    "5.0 V is provided",
    "3.3 V is provided",
    "Opening is shared",
    "PC Card-16 is supported",
    "Cardbus is supported",
    "Zoom Video is supported",
    "Modem ring resume is supported",
    "PME signal is supported",
    "Hot-plug devices are supported",
    "SMBus signal is supported",
    "PCIe slot bifurcation is supported",
    "Async/surprise removal is supported",
    "Flexbus slot, CXL 1.0 capable",
    "Flexbus slot, CXL 2.0 capable",
};
// Numbered over two bytes joined: bits 0 to 7 come from characteristics 1 and bits 8 to 14 from
// characteristics 2, so "PME signal is supported" is bit 0 of the second byte.
NAMES(SlotCharacteristics);

const char *const SlotHeights[] = {"Not applicable", "Other", "Unknown", "Full height",
                                   "Low-profile"};
NAMES(SlotHeights);

// Read again by the ID and generation formatters, whose meaning depends on the slot type.
constexpr UINT8 Type9SlotType = 0x05;
constexpr UINT8 Type9PeerCount = 0x12;
constexpr UINT8 Type9Peers = 0x13;
// Bytes in one peer group: segment (2), bus, device and function, width. PciAddress takes the
// first four and ShowPeers the fifth.
constexpr UINT8 PeerSize = 5;

// Groups slot types by how their ID is read, not strictly by bus. Slots in SlotOtherBus get no ID
// line and no generation line.
enum SLOT_BUS : UINT8 { SlotOtherBus, SlotPci, SlotPcmcia, SlotPciExpress };

// What a slot's ID and its SMBIOS 3.4 generation mean depends on its bus.
SLOT_BUS SlotBus(UINT8 Type) {
  if (Type == 0x07) return SlotPcmcia;
  // The ranges follow the codes in the slot name tables. 1Fh to 23h are U.2 and Mini slots; A5h to
  // C4h run from "PCI Express" to "PCI Express 6+", less the unnamed B7h.
  if ((Type >= 0x1F && Type <= 0x23) || (Type >= 0xA5 && Type <= 0xC4 && Type != 0xB7)) {
    return SlotPciExpress;
  }
  // 04h and 05h are MCA and EISA, and 0Eh to 13h include AGP and PCI-X. They are together with PCI
  // because their ID is likewise a number in the low byte.
  if ((Type >= 0x04 && Type <= 0x06) || (Type >= 0x0E && Type <= 0x13)) return SlotPci;
  return SlotOtherBus;
}

// The data bus width leads the slot type ("x16 PCI Express 3 x16").
VOID ShowSlotType(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Width = (UINT8)SmbiosRead(View, 0x06, 1);
  SmbiosLabel(View, Field->Label);
  // Widths 1 and 2 are "Other" and "Unknown", which would say nothing in front of the type, so the
  // type then stands alone.
  if (Width != 1 && Width != 2) {
    SmbiosNameValue(View, &SlotWidthsNames, Width);
    SmbiosText(View, " ");
  }
  SmbiosNameValue(View, Field->Names, SmbiosFieldValue(View, Field));
  SmbiosEndLine(View);
}

VOID ShowSlotId(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The ID is a 16-bit word. For PCMCIA 0102h is adapter 2, socket 1; for the PCI kinds the low
  // byte is the slot number and the high byte is ignored. Other slots print no line at all.
  UINT16 Id = (UINT16)SmbiosFieldValue(View, Field);
  switch (SlotBus((UINT8)SmbiosRead(View, Type9SlotType, 1))) {
    case SlotPcmcia:
      SmbiosLabel(View, Field->Label);
      SmbiosText(View, "Adapter ");
      SmbiosDecimal(View, Id & 0xFF);
      SmbiosText(View, ", Socket ");
      SmbiosDecimal(View, Id >> 8);
      SmbiosEndLine(View);
      break;
    case SlotPci:
    case SlotPciExpress:
      DecimalLine(View, Field->Label, Id & 0xFF, nullptr);
      break;
    default:
      break;
  }
}

// Characteristics 1, and 2 from SMBIOS 2.1 on, as one list. dmidecode 3.4
// says None when only bits 3 and up of characteristics 2 are set, though it
// names them otherwise; the view names them whenever they are set.
VOID ShowSlotCharacteristics(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Value = SmbiosRead(View, 0x0B, 1);
  // The second byte joins in only when the structure reaches 0Dh. Shifted by 8, it lines up with
  // the name table, where its bit 0 is bit 8.
  if (View->Length >= 0x0D) Value |= SmbiosRead(View, 0x0C, 1) << 8;
  // Bit 0 says that the characteristics are not known, so it overrides whatever else is set.
  if ((Value & 1) != 0) {
    Line(View, Field->Label, "Unknown");
  } else {
    BitListOrNone(View, Field->Label, Field->Names, Value);
  }
}

// Reads four bytes at Offset and writes them as segment:bus:device.function. It prints neither
// label nor line end, so the bus address row and the peer list can both build a line around it.
VOID PciAddress(SMBIOS_VIEW *View, UINT8 Offset) {
  static const char Hex[] = "0123456789abcdef";
  UINT16 Segment = (UINT16)SmbiosRead(View, Offset, 2);
  UINT8 Bus = (UINT8)SmbiosRead(View, Offset + 2, 1);
  UINT8 DeviceFunction = (UINT8)SmbiosRead(View, Offset + 3, 1);
  // A template of the right length; the digits are filled in place, while the colons, the dot and
  // the terminator stay as they are.
  char Text[] = "ssss:bb:dd.f";
  // Takes the highest nibble first, with shifts of 12, 8, 4 and 0.
  for (UINTN Index = 0; Index < 4; Index++) Text[Index] = Hex[Segment >> (12 - 4 * Index) & 0xF];
  Text[5] = Hex[Bus >> 4];
  Text[6] = Hex[Bus & 0xF];
  // Five bits of device over three of function: FAh is device 1Fh, function 2, written "1f.2".
  UINT8 Device = DeviceFunction >> 3;
  Text[8] = Hex[Device >> 4];
  Text[9] = Hex[Device & 0xF];
  Text[11] = Hex[DeviceFunction & 7];
  SmbiosText(View, Text);
}

VOID ShowBusAddress(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // All ones: the slot has no address to give.
  if (SmbiosRead(View, Field->Offset, 4) == 0xFFFFFFFF) return;
  SmbiosLabel(View, Field->Label);
  PciAddress(View, Field->Offset);
  SmbiosEndLine(View);
}

// Besides listing the peers, this count decides where the later fields of the structure lie; see
// AfterPeers.
UINTN PeerCount(const SMBIOS_VIEW *View) { return (UINTN)SmbiosRead(View, Type9PeerCount, 1); }

VOID ShowPeers(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINTN Count = PeerCount(View);
  DecimalLine(View, Field->Label, Count, nullptr);
  // The count is printed even when the groups do not fit; only the list is dropped. Two peers need
  // a length of 13h + 10 = 1Dh.
  if (View->Length < Type9Peers + PeerSize * Count) return;
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT8 At = (UINT8)(Type9Peers + PeerSize * Index);
    SmbiosText(View, "\tPeer Device ");
    SmbiosDecimal(View, Index + 1);
    SmbiosText(View, ": ");
    PciAddress(View, At);
    SmbiosText(View, " (Width ");
    SmbiosDecimal(View, SmbiosRead(View, At + 4, 1));
    SmbiosText(View, ")\n");
  }
}

// The SMBIOS 3.4 and 3.5 fields follow the peer groups; Field->Offset is
// their place behind a table of no peers.
UINT8 AfterPeers(const SMBIOS_VIEW *View, const SMBIOS_FIELD *Field, BOOLEAN *Present) {
  // Each peer moves the later fields by five bytes: with two peers the generation row, listed at
  // 13h, is read at 1Dh.
  UINTN At = Field->Offset + PeerSize * PeerCount(View);
  *Present = View->Length >= At + Field->Width && At + Field->Width <= 0xFF;
  // Zero is a filler for an absent field, not an offset to read. Callers have to look at Present
  // first.
  return *Present ? (UINT8)At : 0;
}

VOID ShowSlotGeneration(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Present;
  UINT8 At = AfterPeers(View, Field, &Present);
  // dmidecode reads the 3.4 fields only when all of them are there.
  if (!Present || View->Length < At + 4) return;
  UINT8 Generation = (UINT8)SmbiosRead(View, At, 1);
  // A generation of 0 is not given, and on a slot that is not PCI Express the byte means something
  // else, so neither prints a line.
  if (Generation == 0 || SlotBus((UINT8)SmbiosRead(View, Type9SlotType, 1)) != SlotPciExpress) {
    return;
  }
  DecimalLine(View, Field->Label, Generation, nullptr);
}

VOID ShowSlotPhysicalWidth(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Present;
  UINT8 At = AfterPeers(View, Field, &Present);
  // The width lies one byte behind the generation, so three bytes from here reach the same end as
  // four do there: the end of the pitch.
  if (!Present || View->Length < At + 3) return;
  UINT8 Width = (UINT8)SmbiosRead(View, At, 1);
  if (Width == 0) return;
  SmbiosLabel(View, Field->Label);
  SmbiosNameValue(View, Field->Names, Width);
  SmbiosEndLine(View);
}

VOID ShowSlotPitch(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Present;
  UINT8 At = AfterPeers(View, Field, &Present);
  // The pitch is the last of the 3.4 fields, so its own two bytes being present is the whole test.
  if (!Present) return;
  UINT16 Pitch = (UINT16)SmbiosRead(View, At, 2);  // in 1/100 mm
  if (Pitch == 0) return;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Pitch / 100);
  SmbiosText(View, ".");
  // Keeps hundredths at two digits: 1905 would otherwise read "19.5 mm" instead of "19.05 mm".
  // 2032 reads "20.32 mm".
  if (Pitch % 100 < 10) SmbiosText(View, "0");
  SmbiosDecimal(View, Pitch % 100);
  SmbiosText(View, " mm");
  SmbiosEndLine(View);
}

VOID ShowSlotHeight(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Present;
  UINT8 At = AfterPeers(View, Field, &Present);
  // Unlike generation, width and pitch, a height of 0 is printed, since 0 has a name here, "Not
  // applicable".
  if (!Present) return;
  SmbiosLabel(View, Field->Label);
  SmbiosNameValue(View, Field->Names, SmbiosRead(View, At, 1));
  SmbiosEndLine(View);
}

// From 13h on the offsets hold for a slot without peers, and the formatters shift them. Those rows
// therefore have to use formatters that go through AfterPeers, not the plain enum or decimal
// kinds.
const SMBIOS_FIELD Type9Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Designation"),
    CUSTOM_NAMED(0x05, 1, 0x0200, "Type", SlotTypesNames, ShowSlotType),
    SMBIOS_ENUM(0x07, 1, 0x0200, "Current Usage", SlotUsagesNames),
    SMBIOS_ENUM(0x08, 1, 0x0200, "Length", SlotLengthsNames),
    SMBIOS_CUSTOM(0x09, 2, 0x0200, "ID", ShowSlotId),
    CUSTOM_NAMED(0x0B, 1, 0x0200, "Characteristics", SlotCharacteristicsNames,
                 ShowSlotCharacteristics),
    SHOWN_WITH_ANOTHER(0x0C, 1, 0x0201, "Slot Characteristics 2"),
    SMBIOS_CUSTOM(0x0D, 4, 0x0206, "Bus Address", ShowBusAddress),
    SMBIOS_DECIMAL(0x11, 1, 0x0302, "Data Bus Width", nullptr),
    SMBIOS_CUSTOM(0x12, 1, 0x0302, "Peer Devices", ShowPeers),
    SMBIOS_CUSTOM(0x13, 1, 0x0304, "PCI Express Generation", ShowSlotGeneration),
    CUSTOM_NAMED(0x14, 1, 0x0304, "Slot Physical Width", SlotWidthsNames, ShowSlotPhysicalWidth),
    SMBIOS_CUSTOM(0x15, 2, 0x0304, "Pitch", ShowSlotPitch),
    CUSTOM_NAMED(0x17, 1, 0x0305, "Height", SlotHeightsNames, ShowSlotHeight),
};
const SMBIOS_TYPE_VIEW Type9 = SMBIOS_TYPE(9, "System Slot Information", Type9Fields);

// ---- type 10: on-board devices ----

const char *const OnBoardDeviceTypes[] = {
    "Other",          "Unknown",         "Video",           "SCSI Controller", "Ethernet",
    "Token Ring",     "Sound",           "PATA Controller", "SATA Controller", "SAS Controller",
    "Wireless LAN",   "Bluetooth",       "WWAN",            "eMMC",            "NVMe Controller",
    "UFS Controller",
};
NAMES_FROM(1, OnBoardDeviceTypes);

// One block per device, each titled by itself (numbered when there are
// several); the structure has no title of its own.
VOID ShowOnBoardDevices(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // There is no count field. Behind the four-byte header each device takes two bytes, so a length
  // of 8 means two devices.
  UINTN Count = (View->Length - 4) / 2;
  for (UINTN Index = 0; Index < Count; Index++) {
    // Bit 7 of the type byte is the status and the low seven bits are the type: 83h is an enabled
    // "Video" device.
    UINT8 Type = (UINT8)SmbiosRead(View, (UINT8)(4 + 2 * Index), 1);
    SmbiosText(View, "On Board Device ");
    // A single device is titled "On Board Device Information"; with two or more the titles read
    // "On Board Device 1 Information" and so on.
    if (Count > 1) {
      SmbiosDecimal(View, Index + 1);
      SmbiosText(View, " ");
    }
    SmbiosText(View, "Information\n");
    SmbiosLabel(View, "Type");
    SmbiosNameValue(View, Field->Names, Type & 0x7F);
    SmbiosEndLine(View);
    Line(View, "Status", (Type & 0x80) != 0 ? "Enabled" : "Disabled");
    SmbiosLabel(View, "Description");
    SmbiosStringValue(View, (UINT8)SmbiosRead(View, (UINT8)(5 + 2 * Index), 1));
    SmbiosEndLine(View);
  }
}

const SMBIOS_FIELD Type10Fields[] = {
    CUSTOM_NAMED(0x04, 2, 0x0200, "Devices", OnBoardDeviceTypesNames, ShowOnBoardDevices),
};
// The title is null because ShowOnBoardDevices writes a title for each device, so this view is
// filled in by hand.
const SMBIOS_TYPE_VIEW Type10 = {10, nullptr, Type10Fields, SMBIOS_COUNT(Type10Fields)};

// ---- types 11 and 12: OEM strings, configuration options ----

VOID ShowOemStrings(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The byte is the number of strings, and the strings are simply 1 to that number. The word
  // before each number comes from the row, so types 11 and 12 share this.
  StringList(View, Field->Label, (UINT8)SmbiosFieldValue(View, Field));
}

const SMBIOS_FIELD Type11Fields[] = {SMBIOS_CUSTOM(0x04, 1, 0x0200, "String", ShowOemStrings)};
const SMBIOS_TYPE_VIEW Type11 = SMBIOS_TYPE(11, "OEM Strings", Type11Fields);

// Differs from type 11 in the label alone: its lines read "Option 1: ..." where type 11 has
// "String 1: ...".
const SMBIOS_FIELD Type12Fields[] = {SMBIOS_CUSTOM(0x04, 1, 0x0200, "Option", ShowOemStrings)};
const SMBIOS_TYPE_VIEW Type12 = SMBIOS_TYPE(12, "System Configuration Options", Type12Fields);

// ---- type 13: BIOS language ----

VOID ShowLanguageFormat(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Bit 0 alone decides; the other bits of the flags byte are masked off.
  Line(View, Field->Label, (SmbiosFieldValue(View, Field) & 1) != 0 ? "Abbreviated" : "Long");
}

VOID ShowLanguages(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Count = (UINT8)SmbiosFieldValue(View, Field);
  DecimalLine(View, Field->Label, Count, nullptr);
  // The languages are strings 1 to Count. Number != 0 ends the loop when the byte wraps after 255,
  // as in StringList.
  for (UINT8 Number = 1; Number != 0 && Number <= Count; Number++) {
    SmbiosText(View, "\t\t");
    SmbiosStringValue(View, Number);
    SmbiosEndLine(View);
  }
}

// The format row comes first although its offset is the higher, to match dmidecode. The current
// language at 15h is a string number, like the entries listed above it.
const SMBIOS_FIELD Type13Fields[] = {
    // The flags byte was reserved before SMBIOS 2.1, whatever the length.
    FIELD_EX(SmbiosKindCustom, 0x05, 1, 0x0201, SmbiosGateVersion, 0, 0,
             "Language Description Format", nullptr, ShowLanguageFormat),
    SMBIOS_CUSTOM(0x04, 1, 0x0200, "Installable Languages", ShowLanguages),
    SMBIOS_STRING(0x15, 0x0200, "Currently Installed Language"),
};
const SMBIOS_TYPE_VIEW Type13 = SMBIOS_TYPE(13, "BIOS Language Information", Type13Fields);

// ---- type 14: group associations ----

// How dmidecode names a structure type in a reference to it.
const char *const StructureTypes[] = {
    "BIOS",
    "System",
    "Base Board",
    "Chassis",
    "Processor",
    "Memory Controller",
    "Memory Module",
    "Cache",
    "Port Connector",
    "System Slots",
    "On Board Devices",
    "OEM Strings",
    "System Configuration Options",
    "BIOS Language",
    "Group Associations",
    "System Event Log",
    "Physical Memory Array",
    "Memory Device",
    "32-bit Memory Error",
    "Memory Array Mapped Address",
    "Memory Device Mapped Address",
    "Built-in Pointing Device",
    "Portable Battery",
    "System Reset",
    "Hardware Security",
    "System Power Controls",
    "Voltage Probe",
    "Cooling Device",
    "Temperature Probe",
    "Electrical Current Probe",
    "Out-of-band Remote Access",
    "Boot Integrity Services",
    "System Boot",
    "64-bit Memory Error",
    "Management Device",
    "Management Device Component",
    "Management Device Threshold Data",
    "Memory Channel",
    "IPMI Device",
    "Power Supply",
    "Additional Information",
    "Onboard Device",
    "Management Controller Host Interface",
    "TPM Device",
    "Processor",
    "Firmware",
    "String Property",
};


// One byte of structure type and a two-byte handle.
constexpr UINT8 GroupItemSize = 3;

VOID ShowGroupItems(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The number of items follows from the length: 0Bh less the 5 bytes before the items leaves 6,
  // so two items. The test keeps the subtraction from going below zero, and a remainder short of a
  // full item is dropped.
  UINTN Count = View->Length >= Field->Offset ? (View->Length - Field->Offset) / GroupItemSize : 0;
  DecimalLine(View, Field->Label, Count, nullptr);
  for (UINTN Index = 0; Index < Count; Index++) {
    UINT8 At = (UINT8)(Field->Offset + GroupItemSize * Index);
    UINT8 Type = (UINT8)SmbiosRead(View, At, 1);
    SmbiosText(View, "\t\t0x");
    SmbiosHexDigits(View, SmbiosRead(View, At + 1, 2), 4);
    SmbiosText(View, " (");
    // Structure types from 128 up belong to the maker of the system and have no entry in the name
    // table.
    if (Type >= 128) {
      SmbiosText(View, "OEM-specific");
    } else {
      SmbiosNameValue(View, Field->Names, Type);
    }
    SmbiosText(View, ")\n");
  }
}

// The items row has a minimum length of 05h, less than its own offset and width would need, so a
// group without items still prints "Items: 0".
const SMBIOS_FIELD Type14Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Name"),
    FIELD_EX(SmbiosKindCustom, 0x05, 3, 0x0200, 0, 0x05, 0, "Items", &SmbiosStructureTypeNames,
             ShowGroupItems),
};
const SMBIOS_TYPE_VIEW Type14 = SMBIOS_TYPE(14, "Group Associations", Type14Fields);

// ---- type 15: system event log ----

const char *const LogAccessMethods[] = {
    "Indexed I/O, one 8-bit index port, one 8-bit data port",
    "Indexed I/O, two 8-bit index ports, one 8-bit data port",
    "Indexed I/O, one 16-bit index port, one 8-bit data port",
    "Memory-mapped physical 32-bit address",
    "General-purpose non-volatile data functions",
};
NAMES(LogAccessMethods);

const char *const LogHeaderFormats[] = {"No Header", "Type 1"};
NAMES(LogHeaderFormats);

const char *const LogDescriptorTypes[] = {
    "Single-bit ECC memory error",
    "Multi-bit ECC memory error",
    "Parity memory error",
    "Bus timeout",
    "I/O channel block",
    "Software NMI",
    "POST memory resize",
    "POST error",
    "PCI parity error",
    "PCI system error",
    "CPU failure",
    "EISA failsafe timer timeout",
    "Correctable memory log disabled",
    "Logging disabled",
    nullptr,
    "System limit exceeded",
    "Asynchronous hardware timer expired",
    "System configuration information",
    "Hard disk information",
    "System reconfigured",
    "Uncorrectable CPU-complex error",
    "Log area reset/cleared",
    "System boot",
};
// Counts from 1, with a null holding 0Fh so that "System limit exceeded" stays at 10h. FFh, the
// end of the log, is not here; ShowLogDescriptors handles it.
NAMES_FROM(1, LogDescriptorTypes);

const char *const LogDataFormats[] = {
    "None",
    "Handle",
    "Multiple-event",
    "Multiple-event handle",
    "POST results bitmap",
    "System management",
    "Multiple-event system management",
};
NAMES(LogDataFormats);

// 80h to FFh are the OEM's in each of the log's enumerations.
VOID OemOrName(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT8 Value) {
  // The table is asked first, so a name given for a value of 80h or more would win over
  // "OEM-specific". Unnamed values below 80h go to SmbiosNameValue like any other.
  if (Value >= 0x80 && SmbiosNameOf(Names, Value) == nullptr) {
    SmbiosText(View, "OEM-specific");
  } else {
    SmbiosNameValue(View, Names, Value);
  }
}

// Used in place of the plain enum kind for access method and header format, because it knows the
// OEM range.
VOID ShowLogEnum(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  SmbiosLabel(View, Field->Label);
  OemOrName(View, Field->Names, (UINT8)SmbiosFieldValue(View, Field));
  SmbiosEndLine(View);
}

// The header runs from its start to the data's start, when it runs at all.
VOID ShowLogHeaderLength(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT16 HeaderStart = (UINT16)SmbiosRead(View, 0x06, 2);
  UINT16 DataStart = (UINT16)SmbiosRead(View, 0x08, 2);
  // Equal offsets mean that there is no header, so no line is printed. A header at 0 with data at
  // 10h gives "16 bytes".
  if (HeaderStart == DataStart) return;
  UINT32 Length = (UINT32)(DataStart - HeaderStart);
  DecimalLine(View, Field->Label, Length, Length == 1 ? " byte" : " bytes");
}

VOID ShowLogAddress(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT32 Address = (UINT32)SmbiosFieldValue(View, Field);
  // The access method decides how the four address bytes are read, so this row depends on the byte
  // at 0Ah as well as on its own.
  UINT8 Method = (UINT8)SmbiosRead(View, 0x0A, 1);
  SmbiosLabel(View, Field->Label);
  // The three indexed I/O methods pack two ports into the value, index in the low half and data in
  // the high: 00710070h reads "Index 0x0070, Data 0x0071".
  if (Method <= 2) {
    SmbiosText(View, "Index 0x");
    SmbiosHexDigits(View, Address & 0xFFFF, 4);
    SmbiosText(View, ", Data 0x");
    SmbiosHexDigits(View, Address >> 16, 4);
  } else if (Method == 3) {
    SmbiosText(View, "0x");
    SmbiosHexDigits(View, Address, 8);
  } else if (Method == 4) {
    SmbiosText(View, "0x");
    // For the general-purpose functions only the low 16 bits are used.
    SmbiosHexDigits(View, Address & 0xFFFF, 4);
  } else {
    SmbiosText(View, "Unknown");
  }
  SmbiosEndLine(View);
}

VOID ShowLogStatus(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Status = (UINT8)SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  // Bit 0 is valid and bit 1 is full, and both are spelled out whether set or clear: 1 reads
  // "Valid, Not Full".
  SmbiosText(View, (Status & 1) != 0 ? "Valid, " : "Invalid, ");
  SmbiosText(View, (Status & 2) != 0 ? "Full" : "Not Full");
  SmbiosEndLine(View);
}

constexpr UINT8 Type15DescriptorCount = 0x15;
// Bytes from one descriptor to the next, as given by the structure itself, so the loop must step
// by this value and not by the two bytes it reads.
constexpr UINT8 Type15DescriptorSize = 0x16;
constexpr UINT8 Type15Descriptors = 0x17;

// Each descriptor is a type and a data format; a descriptor longer than
// that carries nothing dmidecode shows.
VOID ShowLogDescriptors(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINTN Count = (UINTN)SmbiosFieldValue(View, Field);
  UINTN Size = (UINTN)SmbiosRead(View, Type15DescriptorSize, 1);
  DecimalLine(View, Field->Label, Count, nullptr);
  // Size must cover the two bytes read per descriptor, and all of them must lie within the
  // structure: five of size 2 need 17h + 10 = 21h. The count has been printed by then.
  if (Size < 2 || View->Length < Type15Descriptors + Count * Size) return;
  for (UINTN Index = 0; Index < Count; Index++) {
    // Points into the raw data, which the check above allows; At[0] is the type and At[1] the data
    // format.
    const UINT8 *At = View->Data + Type15Descriptors + Index * Size;
    SmbiosText(View, "\tDescriptor ");
    SmbiosDecimal(View, Index + 1);
    SmbiosText(View, ": ");
    // Has to be tested before OemOrName, which would call FFh "OEM-specific".
    if (At[0] == 0xFF) {
      SmbiosText(View, "End of log");
    } else {
      OemOrName(View, &LogDescriptorTypesNames, At[0]);
    }
    SmbiosText(View, "\n\tData Format ");
    SmbiosDecimal(View, Index + 1);
    SmbiosText(View, ": ");
    OemOrName(View, &LogDataFormatsNames, At[1]);
    SmbiosEndLine(View);
  }
}

// Several rows reuse bytes. Header Length spans both start offsets, 06h to 09h, so it needs the
// two words present. The descriptor row asks for 17h because its formatter also reads the size
// byte at 16h.
const SMBIOS_FIELD Type15Fields[] = {
    SMBIOS_DECIMAL(0x04, 2, 0x0200, "Area Length", "bytes"),
    SMBIOS_HEX(0x06, 2, 0x0200, "Header Start Offset"),
    SMBIOS_CUSTOM(0x06, 4, 0x0200, "Header Length", ShowLogHeaderLength),
    SMBIOS_HEX(0x08, 2, 0x0200, "Data Start Offset"),
    CUSTOM_NAMED(0x0A, 1, 0x0200, "Access Method", LogAccessMethodsNames, ShowLogEnum),
    SMBIOS_CUSTOM(0x10, 4, 0x0200, "Access Address", ShowLogAddress),
    SMBIOS_CUSTOM(0x0B, 1, 0x0200, "Status", ShowLogStatus),
    SMBIOS_HEX(0x0C, 4, 0x0200, "Change Token"),
    CUSTOM_NAMED(0x14, 1, 0x0201, "Header Format", LogHeaderFormatsNames, ShowLogEnum),
    FIELD_EX(SmbiosKindCustom, 0x15, 1, 0x0201, 0, 0x17, 0, "Supported Log Type Descriptors",
             nullptr, ShowLogDescriptors),
};
const SMBIOS_TYPE_VIEW Type15 = SMBIOS_TYPE(15, "System Event Log", Type15Fields);

// ---- type 16: physical memory array ----

const char *const ArrayLocations[] = {
    "Other",           "Unknown",         "System Board Or Motherboard",
    "ISA Add-on Card", "EISA Add-on Card", "PCI Add-on Card",
    "MCA Add-on Card", "PCMCIA Add-on Card", "Proprietary Add-on Card",
    "NuBus",
};
const SMBIOS_NAME ArrayLocationsMore[] = {
    {0xA0, "PC-98/C20 Add-on Card"},
    {0xA1, "PC-98/C24 Add-on Card"},
    {0xA2, "PC-98/E Add-on Card"},
    {0xA3, "PC-98/Local Bus Add-on Card"},
    {0xA4, "CXL Flexbus 1.0"},
};
// Dense from 1 to 0Ah, then the pairs from A0h.
const SMBIOS_NAMES ArrayLocationsNames = {1, SMBIOS_COUNT(ArrayLocations), ArrayLocations,
                                          ArrayLocationsMore, SMBIOS_COUNT(ArrayLocationsMore)};

const char *const ArrayUses[] = {
    "Other",          "Unknown",          "System Memory", "Video Memory",
    "Flash Memory",   "Non-volatile RAM", "Cache Memory",
};
NAMES_FROM(1, ArrayUses);

const char *const ArrayErrorCorrection[] = {
    "Other", "Unknown", "None", "Parity", "Single-bit ECC", "Multi-bit ECC", "CRC",
};
NAMES_FROM(1, ArrayErrorCorrection);

// In kB; 80000000h hands over to the 64-bit byte count of SMBIOS 2.7.
VOID ShowArrayCapacity(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Capacity = SmbiosFieldValue(View, Field);
  // 01000000h kB is 16 GB. The value 80000000h is a marker, not a size, and must not reach
  // SizeLine as kB.
  if (Capacity != 0x80000000) {
    SizeLine(View, Field->Label, Capacity, 1);
  } else if (View->Length >= 0x17) {
    SizeLine(View, Field->Label, SmbiosRead(View, 0x0F, 8), 0);
  } else {
    Line(View, Field->Label, "Unknown");
  }
}

// The wide capacity has a silent row, as ShowArrayCapacity prints it under "Maximum Capacity".
const SMBIOS_FIELD Type16Fields[] = {
    SMBIOS_ENUM(0x04, 1, 0x0201, "Location", ArrayLocationsNames),
    SMBIOS_ENUM(0x05, 1, 0x0201, "Use", ArrayUsesNames),
    SMBIOS_ENUM(0x06, 1, 0x0201, "Error Correction Type", ArrayErrorCorrectionNames),
    SMBIOS_CUSTOM(0x07, 4, 0x0201, "Maximum Capacity", ShowArrayCapacity),
    NUMBER(SmbiosKindHandle, 0x0B, 2, 0x0201, 0, "Error Information Handle", ErrorHandlesNames,
           nullptr),
    SMBIOS_DECIMAL(0x0D, 2, 0x0201, "Number Of Devices", nullptr),
    SHOWN_WITH_ANOTHER(0x0F, 8, 0x0207, "Extended Maximum Capacity"),
};
const SMBIOS_TYPE_VIEW Type16 = SMBIOS_TYPE(16, "Physical Memory Array", Type16Fields);

// ---- type 17: memory device ----

const char *const FormFactors[] = {
    "Other", "Unknown", "SIMM",         "SIP",  "Chip", "DIP",   "ZIP",     "Proprietary Card",
    "DIMM",  "TSOP",    "Row Of Chips", "RIMM", "SODIMM", "SRIMM", "FB-DIMM", "Die",
};
NAMES_FROM(1, FormFactors);

const char *const MemoryDeviceTypes[] = {
    "Other",
    "Unknown",
    "DRAM",
    "EDRAM",
    "VRAM",
    "SRAM",
    "RAM",
    "ROM",
    "Flash",
    "EEPROM",
    "FEPROM",
    "EPROM",
    "CDRAM",
    "3DRAM",
    "SDRAM",
    "SGRAM",
    "RDRAM",
    "DDR",
    "DDR2",
    "DDR2 FB-DIMM",
    "Reserved",
    "Reserved",
    "Reserved",
    "DDR3",
    "FBD2",
    "DDR4",
    "LPDDR",
    "LPDDR2",
    "LPDDR3",
    "LPDDR4",
    "Logical non-volatile device",
    "HBM",
    "HBM2",
    "DDR5",
    "LPDDR5",
};
// The three "Reserved" entries are printed as text and also hold 15h to 17h, which puts DDR3 at
// 18h and DDR4 at 1Ah.
NAMES_FROM(1, MemoryDeviceTypes);

const char *const MemoryTypeDetails[] = {
    nullptr,  // reserved
    "Other",
    "Unknown",
    "Fast-paged",
    "Static Column",
    "Pseudo-static",
    "RAMBus",
    "Synchronous",
    "CMOS",
    "EDO",
    "Window DRAM",
    "Cache DRAM",
    "Non-Volatile",
    "Registered (Buffered)",
    "Unbuffered (Unregistered)",
    "LRDIMM",
};
// Bit 0 is null, so it is passed over when the names are written; 0080h, bit 7, is "Synchronous".
NAMES(MemoryTypeDetails);

const char *const MemoryTechnologies[] = {
    "Other",    "Unknown",  "DRAM",
    "NVDIMM-N", "NVDIMM-F", "NVDIMM-P",
    "Intel Optane DC persistent memory",
};
NAMES_FROM(1, MemoryTechnologies);

const char *const OperatingModes[] = {
    nullptr,  // reserved
    "Other",
    "Unknown",
    "Volatile memory",
    "Byte-accessible persistent memory",
    "Block-accessible persistent memory",
};
NAMES(OperatingModes);

// The size word also tells whether a module is there: Installed takes 0 as an empty socket. The
// formatters for the fields behind the type detail ask it before they print anything.
constexpr UINT8 Type17Size = 0x0C;

const SMBIOS_NAME BusWidths[] = {{0, "Unknown"}, {0xFFFF, "Unknown"}};
// 0 and FFFFh both read "Unknown"; other widths print as a number of bits.
const SMBIOS_NAMES BusWidthsNames = SMBIOS_SPARSE(BusWidths);

const SMBIOS_NAME DeviceSets[] = {{0, "None"}, {0xFF, "Unknown"}};
// 0 means that the device is in no set, while FFh means that it is not known.
const SMBIOS_NAMES DeviceSetsNames = SMBIOS_SPARSE(DeviceSets);

// Past the type detail, dmidecode says nothing of an empty socket.
BOOLEAN Installed(const SMBIOS_VIEW *View) { return SmbiosRead(View, Type17Size, 2) != 0; }

// MB, or kB with bit 15; 7FFFh hands over to the extended size (MB).
VOID ShowDeviceSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT16 Size = (UINT16)SmbiosFieldValue(View, Field);
  // 0, FFFFh and 7FFFh are taken out before bit 15 is looked at, since FFFFh has that bit set too
  // and would read as a size in kB.
  if (Size == 0) {
    Line(View, Field->Label, "No Module Installed");
  } else if (Size == 0xFFFF) {
    Line(View, Field->Label, "Unknown");
  } else if (Size == 0x7FFF && View->Length >= 0x20) {
    // dmidecode names the extended size in the largest unit it is a whole
    // number of, unlike its other sizes.
    UINT64 Megabytes = SmbiosRead(View, 0x1C, 4) & 0x7FFFFFFF;
    // The low ten bits are the part of a GB and the next ten the part of a TB, so the first group
    // that is not zero sets the unit. 32768 MB has its low ten bits clear and prints "32 GB";
    // 33000 MB stays in MB; 1048576 MB prints "1 TB".
    UINTN Unit = (Megabytes & 0x3FF) != 0 ? 0 : (Megabytes & 0xFFC00) != 0 ? 1 : 2;
    static const char *const Units[] = {" MB", " GB", " TB"};
    DecimalLine(View, Field->Label, Megabytes >> (10 * Unit), Units[Unit]);
  } else if ((Size & 0x8000) != 0) {
    // Bit 15 selects kB: 8200h is 512 kB.
    SizeLine(View, Field->Label, Size & 0x7FFF, 1);
  } else {
    // Plain MB. 7FFFh also comes here when the structure is too short for the extended size, and
    // is then taken at face value.
    SizeLine(View, Field->Label, Size, 2);
  }
}

// MT/s; FFFFh hands over to the 32-bit speed of SMBIOS 3.3 at Extended, and
// is unknown without it.
VOID SpeedLine(SMBIOS_VIEW *View, const char *Label, UINT16 Speed, UINT8 Extended) {
  UINT64 Value = Speed;
  // 5Ch is the end of the second 32-bit speed, so both rows use the wide values together. Without
  // them the marker turns into 0, which is printed as "Unknown", the same as a speed of 0.
  if (Speed == 0xFFFF) Value = View->Length >= 0x5C ? SmbiosRead(View, Extended, 4) : 0;
  if (Value == 0) {
    Line(View, Label, "Unknown");
  } else {
    DecimalLine(View, Label, Value, " MT/s");
  }
}

VOID ShowSpeed(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  // 54h is the wide form of this speed; ShowConfiguredSpeed passes 58h for its own.
  SpeedLine(View, Field->Label, (UINT16)SmbiosFieldValue(View, Field), 0x54);
}

VOID ShowConfiguredSpeed(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  SpeedLine(View, Field->Label, (UINT16)SmbiosFieldValue(View, Field), 0x58);
}

VOID ShowRank(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  // The row's mask leaves the low four bits of the byte, so a rank is 1 to 15 and 0 is unknown.
  UINT8 Rank = (UINT8)SmbiosFieldValue(View, Field);
  if (Rank == 0) {
    Line(View, Field->Label, "Unknown");
  } else {
    DecimalLine(View, Field->Label, Rank, nullptr);
  }
}

// Millivolts, shown in volts with the digits they need (1.2 V, 1.35 V).
VOID ShowVoltage(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  UINT16 Millivolts = (UINT16)SmbiosFieldValue(View, Field);
  if (Millivolts == 0) {
    Line(View, Field->Label, "Unknown");
    return;
  }
  // The part below one volt, 0 to 999. The branches print it without trailing zeros but must put
  // back leading ones, because SmbiosDecimal is given a plain number.
  UINT16 Fraction = Millivolts % 1000;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Millivolts / 1000);
  SmbiosText(View, ".");
  // Whole tenths take one digit: 1200 reads "1.2 V" and 1000 reads "1.0 V", so there is a digit
  // behind the point in any case.
  if (Millivolts % 100 == 0) {
    SmbiosDecimal(View, Fraction / 100);
  } else if (Millivolts % 10 == 0) {
    // 1050 leaves 50, which prints as 5 after the added zero, "1.05 V"; 1350 needs none and reads
    // "1.35 V".
    if (Fraction < 100) SmbiosText(View, "0");
    SmbiosDecimal(View, Fraction / 10);
  } else {
    // Three digits are needed here, so 1005 takes both zeros and reads "1.005 V".
    if (Fraction < 100) SmbiosText(View, "0");
    if (Fraction < 10) SmbiosText(View, "0");
    SmbiosDecimal(View, Fraction);
  }
  SmbiosText(View, " V");
  SmbiosEndLine(View);
}

// A JEDEC manufacturer: bank (continuation codes + 1) and the ID byte.
VOID ShowJedecId(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  UINT16 Id = (UINT16)SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Id == 0) {
    SmbiosText(View, "Unknown");
  } else {
    SmbiosText(View, "Bank ");
    // The low byte holds the continuation count under a parity bit, which the mask drops, and the
    // high byte is the ID. 2C80h reads "Bank 1, Hex 0x2C".
    SmbiosDecimal(View, (Id & 0x7F) + 1);
    SmbiosText(View, ", Hex 0x");
    SmbiosHexDigits(View, Id >> 8, 2);
  }
  SmbiosEndLine(View);
}

VOID ShowProductId(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  UINT16 Id = (UINT16)SmbiosFieldValue(View, Field);
  // Zero is no product ID. Others print as four digits in the order of the stored word, without
  // the bank split of the manufacturer IDs.
  if (Id == 0) {
    Line(View, Field->Label, "Unknown");
  } else {
    HexLine(View, Field->Label, Id, 4);
  }
}

// Bytes; 0 is none, all ones unknown.
VOID ShowRegionSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  UINT64 Size = SmbiosFieldValue(View, Field);
  if (Size == 0) {
    Line(View, Field->Label, "None");
  } else if (Size == ~0ULL) {
    Line(View, Field->Label, "Unknown");
  } else {
    SizeLine(View, Field->Label, Size, 0);
  }
}

// A string row that stays silent for an empty socket; the plain string kind would print its line
// there too.
VOID ShowDeviceString(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  SmbiosLabel(View, Field->Label);
  SmbiosStringValue(View, (UINT8)SmbiosFieldValue(View, Field));
  SmbiosEndLine(View);
}

// The enum counterpart of ShowDeviceString, used for the memory technology.
VOID ShowDeviceEnum(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  SmbiosLabel(View, Field->Label);
  SmbiosNameValue(View, Field->Names, SmbiosFieldValue(View, Field));
  SmbiosEndLine(View);
}

// Bit 0 is reserved: None is for no other bit, named or not.
VOID ShowOperatingModes(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!Installed(View)) return;
  UINT64 Value = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  BitWords(View, Field->Names, Value, (Value & ~1ULL) == 0 ? "None" : "");
  SmbiosEndLine(View);
}

// The macro itself checks nothing. It marks rows whose formatter calls Installed first, so a
// formatter used with it has to make that call.
#define INSTALLED(Offset, Width, Version, Label, Format) \
  FIELD_EX(SmbiosKindCustom, Offset, Width, Version, 0, 0, 0, Label, nullptr, Format)

// Rows up to Type Detail are printed for an empty socket as well; from Speed on the formatters ask
// Installed. The two extended speeds at the end print nothing, as the speed rows read them.
const SMBIOS_FIELD Type17Fields[] = {
    SMBIOS_HANDLE(0x04, 0x0201, "Array Handle"),
    NUMBER(SmbiosKindHandle, 0x06, 2, 0x0201, 0, "Error Information Handle", ErrorHandlesNames,
           nullptr),
    NUMBER(SmbiosKindDecimal, 0x08, 2, 0x0201, 0, "Total Width", BusWidthsNames, "bits"),
    NUMBER(SmbiosKindDecimal, 0x0A, 2, 0x0201, 0, "Data Width", BusWidthsNames, "bits"),
    SMBIOS_CUSTOM(0x0C, 2, 0x0201, "Size", ShowDeviceSize),
    SMBIOS_ENUM(0x0E, 1, 0x0201, "Form Factor", FormFactorsNames),
    NUMBER(SmbiosKindDecimal, 0x0F, 1, 0x0201, 0, "Set", DeviceSetsNames, nullptr),
    SMBIOS_STRING(0x10, 0x0201, "Locator"),
    SMBIOS_STRING(0x11, 0x0201, "Bank Locator"),
    SMBIOS_ENUM(0x12, 1, 0x0201, "Type", MemoryDeviceTypesNames),
    CUSTOM_NAMED(0x13, 2, 0x0201, "Type Detail", MemoryTypeDetailsNames, ShowBitWords),
    INSTALLED(0x15, 2, 0x0203, "Speed", ShowSpeed),
    INSTALLED(0x17, 1, 0x0203, "Manufacturer", ShowDeviceString),
    INSTALLED(0x18, 1, 0x0203, "Serial Number", ShowDeviceString),
    INSTALLED(0x19, 1, 0x0203, "Asset Tag", ShowDeviceString),
    INSTALLED(0x1A, 1, 0x0203, "Part Number", ShowDeviceString),
    FIELD_EX(SmbiosKindCustom, 0x1B, 1, 0x0206, 0, 0, 0x0F, "Rank", nullptr, ShowRank),
    INSTALLED(0x20, 2, 0x0207, "Configured Memory Speed", ShowConfiguredSpeed),
    INSTALLED(0x22, 2, 0x0208, "Minimum Voltage", ShowVoltage),
    INSTALLED(0x24, 2, 0x0208, "Maximum Voltage", ShowVoltage),
    INSTALLED(0x26, 2, 0x0208, "Configured Voltage", ShowVoltage),
    CUSTOM_NAMED(0x28, 1, 0x0302, "Memory Technology", MemoryTechnologiesNames, ShowDeviceEnum),
    CUSTOM_NAMED(0x29, 2, 0x0302, "Memory Operating Mode Capability", OperatingModesNames,
                 ShowOperatingModes),
    INSTALLED(0x2B, 1, 0x0302, "Firmware Version", ShowDeviceString),
    INSTALLED(0x2C, 2, 0x0302, "Module Manufacturer ID", ShowJedecId),
    INSTALLED(0x2E, 2, 0x0302, "Module Product ID", ShowProductId),
    INSTALLED(0x30, 2, 0x0302, "Memory Subsystem Controller Manufacturer ID", ShowJedecId),
    INSTALLED(0x32, 2, 0x0302, "Memory Subsystem Controller Product ID", ShowProductId),
    INSTALLED(0x34, 8, 0x0302, "Non-Volatile Size", ShowRegionSize),
    INSTALLED(0x3C, 8, 0x0302, "Volatile Size", ShowRegionSize),
    INSTALLED(0x44, 8, 0x0302, "Cache Size", ShowRegionSize),
    INSTALLED(0x4C, 8, 0x0302, "Logical Size", ShowRegionSize),
    SHOWN_WITH_ANOTHER(0x54, 4, 0x0303, "Extended Speed"),
    SHOWN_WITH_ANOTHER(0x58, 4, 0x0303, "Extended Configured Memory Speed"),
};
const SMBIOS_TYPE_VIEW Type17 = SMBIOS_TYPE(17, "Memory Device", Type17Fields);

// ---- type 18: 32-bit memory error ----

const char *const MemoryErrorTypes[] = {
    "Other",
    "Unknown",
    "OK",
    "Bad Read",
    "Parity Error",
    "Single-bit Error",
    "Double-bit Error",
    "Multi-bit Error",
    "Nibble Error",
    "Checksum Error",
    "CRC Error",
    "Corrected Single-bit Error",
    "Corrected Error",
    "Uncorrectable Error",
};

const char *const MemoryErrorGranularities[] = {"Other", "Unknown", "Device Level",
                                                "Memory Partition Level"};

const char *const MemoryErrorOperations[] = {"Other", "Unknown", "Read", "Write",
                                             "Partial Write"};

const SMBIOS_NAME ErrorValues[] = {{0x80000000, "Unknown"}};
// The marker for an address or resolution that is not known. The vendor syndrome has 0 for that
// and so uses another table.
const SMBIOS_NAMES ErrorValuesNames = SMBIOS_SPARSE(ErrorValues);

// The three name tables are exported at the end of the file, outside the unnamed namespace. They
// can be used here ahead of their definitions because the header declares them.
const SMBIOS_FIELD Type18Fields[] = {
    SMBIOS_ENUM(0x04, 1, 0x0201, "Type", SmbiosMemoryErrorTypeNames),
    SMBIOS_ENUM(0x05, 1, 0x0201, "Granularity", SmbiosMemoryErrorGranularityNames),
    SMBIOS_ENUM(0x06, 1, 0x0201, "Operation", SmbiosMemoryErrorOperationNames),
    NUMBER(SmbiosKindHex, 0x07, 4, 0x0201, 0, "Vendor Syndrome", ZeroUnknownNames, nullptr),
    NUMBER(SmbiosKindHex, 0x0B, 4, 0x0201, 0, "Memory Array Address", ErrorValuesNames, nullptr),
    NUMBER(SmbiosKindHex, 0x0F, 4, 0x0201, 0, "Device Address", ErrorValuesNames, nullptr),
    NUMBER(SmbiosKindHex, 0x13, 4, 0x0201, 0, "Resolution", ErrorValuesNames, nullptr),
};
const SMBIOS_TYPE_VIEW Type18 = SMBIOS_TYPE(18, "32-bit Memory Error Information", Type18Fields);

// ---- type 19: memory array mapped address ----

// Addresses in kB; FFFFFFFFh as the start hands over to the 64-bit byte
// addresses of SMBIOS 2.7.
BOOLEAN WideRange(const SMBIOS_VIEW *View) {
  // Both conditions are needed: a length of 1Fh, which is the end of the two 64-bit addresses, and
  // the marker in the start field. The start field alone decides for start, end and size, so the
  // three lines agree on the form.
  return View->Length >= 0x1F && SmbiosRead(View, 0x04, 4) == 0xFFFFFFFF;
}

// dmidecode 3.4 puts a stray "k" after a 64-bit address; the view does not.
VOID AddressLine(SMBIOS_VIEW *View, const char *Label, UINT64 Bytes, BOOLEAN Wide) {
  SmbiosLabel(View, Label);
  SmbiosText(View, "0x");
  // A kB address fits 42 bits, so 11 digits; a 64-bit one takes 16.
  SmbiosHexDigits(View, Bytes, Wide ? 16 : 11);
  SmbiosEndLine(View);
}

VOID ShowRangeStart(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Wide = WideRange(View);
  // The narrow form counts kB, so the shift by 10 makes bytes: 00100000h becomes 40000000h. The
  // wide form already holds bytes.
  UINT64 Start = Wide ? SmbiosRead(View, 0x0F, 8) : SmbiosFieldValue(View, Field) << 10;
  AddressLine(View, Field->Label, Start, Wide);
}

VOID ShowRangeEnd(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Wide = WideRange(View);
  // The narrow end names the last kB of the range, so its ten low bits are filled with ones to
  // reach the last byte: 003FFFFFh becomes FFFFFFFFh. The wide end is already a byte address.
  UINT64 End =
      Wide ? SmbiosRead(View, 0x17, 8) : (SmbiosFieldValue(View, Field) << 10) | 0x3FF;
  AddressLine(View, Field->Label, End, Wide);
}

// end - start + 1. For the 64-bit form dmidecode 3.4 calls a one-byte range
// invalid and wraps an inverted one; the view says Invalid for the latter.
VOID ShowRangeSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  BOOLEAN Wide = WideRange(View);
  // Narrow values stay in kB here, unlike in the two address lines; the last argument of SizeLine
  // makes up for it.
  UINT64 Start = Wide ? SmbiosRead(View, 0x0F, 8) : SmbiosRead(View, 0x04, 4);
  UINT64 End = Wide ? SmbiosRead(View, 0x17, 8) : SmbiosRead(View, 0x08, 4);
  // Checked before the subtraction, which is unsigned and would wrap to a huge size.
  if (End < Start) {
    Line(View, Field->Label, "Invalid");
  } else {
    // Both ends belong to the range, hence the 1: a start of 0 and an end of 003FFFFFh give
    // 00400000h kB, or 4 GB.
    SizeLine(View, Field->Label, End - Start + 1, Wide ? 0 : 1);
  }
}

// Range Size starts at 04h and is eight bytes wide, so it needs both addresses present. It works
// on the two words itself instead of reading the row's field as one value.
const SMBIOS_FIELD Type19Fields[] = {
    SMBIOS_CUSTOM(0x04, 4, 0x0201, "Starting Address", ShowRangeStart),
    SMBIOS_CUSTOM(0x08, 4, 0x0201, "Ending Address", ShowRangeEnd),
    SMBIOS_CUSTOM(0x04, 8, 0x0201, "Range Size", ShowRangeSize),
    SMBIOS_HANDLE(0x0C, 0x0201, "Physical Array Handle"),
    SMBIOS_DECIMAL(0x0E, 1, 0x0201, "Partition Width", nullptr),
    SHOWN_WITH_ANOTHER(0x0F, 8, 0x0207, "Extended Starting Address"),
    SHOWN_WITH_ANOTHER(0x17, 8, 0x0207, "Extended Ending Address"),
};
const SMBIOS_TYPE_VIEW Type19 = SMBIOS_TYPE(19, "Memory Array Mapped Address", Type19Fields);

}  // namespace

// These four tables stand outside the unnamed namespace, because names inside it cannot be reached
// from another file. The chassis view uses this one for contained elements, and the group view
// above uses it for its items.
const SMBIOS_NAMES SmbiosStructureTypeNames = SMBIOS_DENSE(0, StructureTypes);
// Error types count from 1, as do granularity and operation below, so 3 is "OK" and 0 has no name.
const SMBIOS_NAMES SmbiosMemoryErrorTypeNames = SMBIOS_DENSE(1, MemoryErrorTypes);
const SMBIOS_NAMES SmbiosMemoryErrorGranularityNames = SMBIOS_DENSE(1, MemoryErrorGranularities);
const SMBIOS_NAMES SmbiosMemoryErrorOperationNames = SMBIOS_DENSE(1, MemoryErrorOperations);

// The views stand in order of type number. The list is exported without a count, so the null must
// stay last to mark its end.
const SMBIOS_TYPE_VIEW *const SmbiosTypes05to19[] = {
    &Type5,  &Type6,  &Type7,  &Type8,  &Type9,  &Type10, &Type11, &Type12,
    &Type13, &Type14, &Type15, &Type16, &Type17, &Type18, &Type19, nullptr,
};

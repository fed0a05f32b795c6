// The `ipmi smbios` view: each SMBIOS structure type is one table of fields,
// and one engine prints any structure from its type's table in dmidecode
// 3.4's layout. The host comparison with dmidecode reads the same tables
// (which types exist, their fields and the SMBIOS versions that added them).
//
// Adding a type
// -------------
// 1. In the group's file (SmbiosTypes00to04.cpp, SmbiosTypes05to19.cpp,
//    SmbiosTypes20to39.cpp), describe each field once, in the order dmidecode
//    prints them:
//
//      const SMBIOS_FIELD Type9Fields[] = {
//          SMBIOS_STRING(0x04, 0x0201, "Designation"),
//          SMBIOS_ENUM(0x05, 1, 0x0201, "Type", SlotTypes),
//          SMBIOS_DECIMAL(0x0D, 1, 0x0201, "ID", ""),
//          SMBIOS_CUSTOM(0x0D, 2, 0x0302, "Bus Address", PrintBusAddress),
//      };
//      const SMBIOS_TYPE_VIEW Type9 = SMBIOS_TYPE(9, "System Slot Information", Type9Fields);
//
//    Offset and Width are those of the standard's structure (offset 0 is the
//    type byte). A field is printed when the structure is long enough for it
//    (Offset + Width, or MinLength when set); Version is the SMBIOS version
//    that added it, which the host tests use to build a structure of each
//    version's length. SmbiosGateVersion also hides a field from tables of an
//    older version, for the few fields dmidecode gates so.
// 2. Add `&Type9,` to the group's list (SmbiosTypes05to19[] ...). That is the
//    registry: nothing else changes, neither the command nor the tests.
//
// Values: SMBIOS_HEX (0x%0*X), SMBIOS_DECIMAL (with a unit), SMBIOS_STRING
// (dmidecode's "Not Specified" and "<BAD INDEX>"), SMBIOS_ENUM and SMBIOS_BITS
// by a name table, SMBIOS_SIZE (a count of Unit bytes, printed as dmidecode
// prints sizes), SMBIOS_HANDLE, SMBIOS_UUID, and SMBIOS_CUSTOM for the odd
// ones: a formatter that prints the whole field, label included, with the
// helpers below. A field's Names also give special values of a number
// ("Unknown" for 0 ...); Mask picks bits out of the value before anything
// else looks at it.
#pragma once

#include "tools/ipmi/IpmiTool.h"

#define SMBIOS_COUNT(Array) ((UINT16)(sizeof(Array) / sizeof((Array)[0])))

// One structure being shown.
struct SMBIOS_VIEW {
  IPMI_TOOL *Tool;
  const UINT8 *Data;  // the structure: formatted area, strings, double NUL
  UINT16 Size;        // all of it
  UINT8 Length;       // the formatted area (Data[1])
  UINT16 Version;     // the table's SMBIOS version, 0xMMmm (0x0302 is 3.2)
  BOOLEAN Quiet;      // dmidecode -q: no handles, no blocks of types 126, 127 and OEM
  BOOLEAN ValueOnly;  // dmidecode -s: labels are left out
  BOOLEAN FromFile;   // --from-dump: not the firmware's table
};

enum SMBIOS_FIELD_KIND : UINT8 {
  SmbiosKindHex,
  SmbiosKindDecimal,
  SmbiosKindString,
  SmbiosKindEnum,
  SmbiosKindBits,
  SmbiosKindSize,
  SmbiosKindHandle,
  SmbiosKindUuid,
  SmbiosKindCustom,
};

enum SMBIOS_FIELD_FLAGS : UINT8 {
  SmbiosGateVersion = 1,  // also needs a table of at least Version
};

struct SMBIOS_NAME {
  UINT32 Value;
  const char *Name;
};

// Names of values (or of bits, for SMBIOS_BITS): Names[i] names First + i, a
// nullptr entry names nothing; Sparse lists further values one by one.
struct SMBIOS_NAMES {
  UINT32 First;
  UINT16 Count;
  const char *const *Names;
  const SMBIOS_NAME *Sparse;
  UINT16 SparseCount;
};
#define SMBIOS_DENSE(First, Array) \
  { First, SMBIOS_COUNT(Array), Array, nullptr, 0 }
#define SMBIOS_SPARSE(Array) \
  { 0, 0, nullptr, Array, SMBIOS_COUNT(Array) }

struct SMBIOS_FIELD;
typedef VOID (*SMBIOS_FORMATTER)(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field);

struct SMBIOS_FIELD {
  const char *Label;  // dmidecode's
  UINT8 Offset;
  UINT8 Width;        // bytes read: 1, 2, 4 or 8 (16 for a UUID)
  UINT16 Version;     // that added the field, 0xMMmm
  SMBIOS_FIELD_KIND Kind;
  UINT8 Flags;
  UINT8 MinLength;    // 0: Offset + Width
  UINT64 Mask;        // 0: the whole value
  const SMBIOS_NAMES *Names;
  const char *Unit;   // after a decimal ("MHz" gives "800 MHz"); size: see SMBIOS_SIZE
  UINT64 Scale;       // size: bytes per count
  SMBIOS_FORMATTER Format;
};

#define SMBIOS_FIELD_OF(Kind, Offset, Width, Version, Label, Names, Unit, Scale, Format) \
  { Label, Offset, Width, Version, Kind, 0, 0, 0, Names, Unit, Scale, Format }
#define SMBIOS_HEX(Offset, Width, Version, Label) \
  SMBIOS_FIELD_OF(SmbiosKindHex, Offset, Width, Version, Label, nullptr, nullptr, 0, nullptr)
#define SMBIOS_DECIMAL(Offset, Width, Version, Label, Unit) \
  SMBIOS_FIELD_OF(SmbiosKindDecimal, Offset, Width, Version, Label, nullptr, Unit, 0, nullptr)
#define SMBIOS_STRING(Offset, Version, Label) \
  SMBIOS_FIELD_OF(SmbiosKindString, Offset, 1, Version, Label, nullptr, nullptr, 0, nullptr)
#define SMBIOS_ENUM(Offset, Width, Version, Label, Names) \
  SMBIOS_FIELD_OF(SmbiosKindEnum, Offset, Width, Version, Label, &Names, nullptr, 0, nullptr)
#define SMBIOS_BITS(Offset, Width, Version, Label, Names) \
  SMBIOS_FIELD_OF(SmbiosKindBits, Offset, Width, Version, Label, &Names, nullptr, 0, nullptr)
#define SMBIOS_SIZE(Offset, Width, Version, Label, Scale) \
  SMBIOS_FIELD_OF(SmbiosKindSize, Offset, Width, Version, Label, nullptr, nullptr, Scale, nullptr)
#define SMBIOS_HANDLE(Offset, Version, Label) \
  SMBIOS_FIELD_OF(SmbiosKindHandle, Offset, 2, Version, Label, nullptr, nullptr, 0, nullptr)
#define SMBIOS_UUID(Offset, Version, Label) \
  SMBIOS_FIELD_OF(SmbiosKindUuid, Offset, 16, Version, Label, nullptr, nullptr, 0, nullptr)
#define SMBIOS_CUSTOM(Offset, Width, Version, Label, Format) \
  SMBIOS_FIELD_OF(SmbiosKindCustom, Offset, Width, Version, Label, nullptr, nullptr, 0, Format)

struct SMBIOS_TYPE_VIEW {
  UINT8 Type;
  const char *Title;  // dmidecode's block title; nullptr: the fields print their own
  const SMBIOS_FIELD *Fields;
  UINT16 FieldCount;
};
#define SMBIOS_TYPE(Type, Title, Fields) \
  { Type, Title, Fields, SMBIOS_COUNT(Fields) }

// The registry: each group's list ends with nullptr.
extern const SMBIOS_TYPE_VIEW *const SmbiosTypes00to04[];
extern const SMBIOS_TYPE_VIEW *const SmbiosTypes05to19[];
extern const SMBIOS_TYPE_VIEW *const SmbiosTypes20to39[];

// Name tables that more than one type reads (SmbiosTypes05to19.cpp).
extern const SMBIOS_NAMES SmbiosStructureTypeNames;  // a type as references name it (3, 14)
extern const SMBIOS_NAMES SmbiosMemoryErrorTypeNames;  // 18 and 33
extern const SMBIOS_NAMES SmbiosMemoryErrorGranularityNames;
extern const SMBIOS_NAMES SmbiosMemoryErrorOperationNames;

// The table of Type, or nullptr when none is registered.
const SMBIOS_TYPE_VIEW *SmbiosFindTypeView(UINT8 Type);
// The block title dmidecode gives Type, also for types without a table.
const char *SmbiosTypeTitle(UINT8 Type);

// ---- the engine ----

// "Handle 0x0000, DMI type 0, 26 bytes" and the block; Raw: dmidecode -u.
// Quiet views print neither the handle line nor the blocks dmidecode -q
// leaves out.
VOID SmbiosShowStructure(SMBIOS_VIEW *View, BOOLEAN Raw);
// The field of Type's table that Label names, or nullptr.
const SMBIOS_FIELD *SmbiosFindField(UINT8 Type, const char *Label);
// One field from its table entry, if the structure holds it.
VOID SmbiosShowField(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field);
BOOLEAN SmbiosHasField(const SMBIOS_VIEW *View, const SMBIOS_FIELD *Field);

// ---- helpers for formatters ----

// Little-endian value of Width bytes at Offset (0 past the formatted area).
UINT64 SmbiosRead(const SMBIOS_VIEW *View, UINT8 Offset, UINT8 Width);
// The field's value, Mask applied (shifted down to bit 0).
UINT64 SmbiosFieldValue(const SMBIOS_VIEW *View, const SMBIOS_FIELD *Field);
// String Number of the structure; nullptr for 0 or a number beyond its
// strings. *Size: its length.
const UINT8 *SmbiosStringOf(const SMBIOS_VIEW *View, UINT8 Number, UINT16 *Size);
// The name of Value, or nullptr.
const char *SmbiosNameOf(const SMBIOS_NAMES *Names, UINT64 Value);

// Output pieces; a line is "\t" Label ": " value "\n".
VOID SmbiosText(SMBIOS_VIEW *View, const char *Text);
VOID SmbiosChars(SMBIOS_VIEW *View, const UINT8 *Text, UINTN Size);  // non-printable as '.'
VOID SmbiosDecimal(SMBIOS_VIEW *View, UINT64 Value);
VOID SmbiosHexDigits(SMBIOS_VIEW *View, UINT64 Value, UINTN Digits);  // upper case, no 0x
VOID SmbiosLabel(SMBIOS_VIEW *View, const char *Label);  // "\tLabel: ", nothing when ValueOnly
VOID SmbiosSubLabel(SMBIOS_VIEW *View, const char *Label);  // "\tLabel:\n", a list follows
VOID SmbiosEndLine(SMBIOS_VIEW *View);
// The string as dmidecode prints it: "Not Specified" for 0, "<BAD INDEX>".
VOID SmbiosStringValue(SMBIOS_VIEW *View, UINT8 Number);
// "<OUT OF SPEC>" where dmidecode prints it for a value without a name.
VOID SmbiosNameValue(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT64 Value);
// Bytes as dmidecode prints sizes: in the largest of bytes, kB, MB, GB, TB,
// PB and EB with a nonzero count, or one unit lower when that unit's share is
// nonzero too (1536 MB); smaller remainders are dropped.
VOID SmbiosSizeValue(SMBIOS_VIEW *View, UINT64 Bytes);
// "\t\t" name, one line per set bit that has a name.
VOID SmbiosBitLines(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT64 Value);

// SMBIOS types 0 to 4 for the `ipmi smbios` view: BIOS, system, baseboard,
// chassis and processor, as dmidecode 3.4 prints them.
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

// ---- type 0: BIOS Information ----

// Bits 4 to 31 of BIOS Characteristics.
const char *const BiosCharacteristics[] = {
    "ISA is supported",
    "MCA is supported",
    "EISA is supported",
    "PCI is supported",
    "PC Card (PCMCIA) is supported",
    "PNP is supported",
    "APM is supported",
    "BIOS is upgradeable",
    "BIOS shadowing is allowed",
    "VLB is supported",
    "ESCD support is available",
    "Boot from CD is supported",
    "Selectable boot is supported",
    "BIOS ROM is socketed",
    "Boot from PC Card (PCMCIA) is supported",
    "EDD is supported",
    "Japanese floppy for NEC 9800 1.2 MB is supported (int 13h)",
    "Japanese floppy for Toshiba 1.2 MB is supported (int 13h)",
    "5.25\"/360 kB floppy services are supported (int 13h)",
    "5.25\"/1.2 MB floppy services are supported (int 13h)",
    "3.5\"/720 kB floppy services are supported (int 13h)",
    "3.5\"/2.88 MB floppy services are supported (int 13h)",
    "Print screen service is supported (int 5h)",
    "8042 keyboard services are supported (int 9h)",
    "Serial services are supported (int 14h)",
    "Printer services are supported (int 17h)",
    "CGA/mono video services are supported (int 10h)",
    "NEC PC-98",
};
// A name's place in the array plus 4 is its bit number, so the first name is bit 4, "PCI is
// supported" is bit 7 and the 28th and last is bit 31. A name added or dropped in the middle would
// move those behind it to the wrong bit.
const SMBIOS_NAMES BiosCharacteristicNames = SMBIOS_DENSE(4, BiosCharacteristics);

const char *const BiosExtension1[] = {
    "ACPI is supported",
    "USB legacy is supported",
    "AGP is supported",
    "I2O boot is supported",
    "LS-120 boot is supported",
    "ATAPI Zip drive boot is supported",
    "IEEE 1394 boot is supported",
    "Smart battery is supported",
};
// These eight names fill the byte, bit 0 for ACPI up to bit 7 for the smart battery.
const SMBIOS_NAMES BiosExtension1Names = SMBIOS_DENSE(0, BiosExtension1);

const char *const BiosExtension2[] = {
    "BIOS boot specification is supported",
    "Function key-initiated network boot is supported",
    "Targeted content distribution is supported",
    "UEFI is supported",
    "System is a virtual machine",
    "Manufacturing mode is supported",
    "Manufacturing mode is enabled",
};
// Seven names for eight bits: bit 7 has no entry, so the table ends at bit 6.
const SMBIOS_NAMES BiosExtension2Names = SMBIOS_DENSE(0, BiosExtension2);

// A legacy BIOS has a starting segment; the runtime size is what lies from
// it to the end of the first megabyte. UEFI firmware gives segment 0.
VOID PrintBiosAddress(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Segment 0 returns before any label is written, so Address and Runtime Size are both left out.
  UINT64 Segment = SmbiosRead(View, Field->Offset, 2);
  if (Segment == 0) return;
  SmbiosLabel(View, "Address");
  SmbiosText(View, "0x");
  SmbiosHexDigits(View, Segment, 4);
  // The extra "0" multiplies the four hex digits by 16, turning a segment into a linear address:
  // segment F000h reads 0xF0000.
  SmbiosText(View, "0");
  SmbiosEndLine(View);
  SmbiosLabel(View, "Runtime Size");
  // Segments count 16-byte paragraphs and 10000h of them make the first megabyte. For F000h, 1000h
  // paragraphs are left, and the shift by 4 gives 10000h bytes, or 64 kB; for E800h it gives
  // 18000h, or 96 kB.
  SmbiosSizeValue(View, (0x10000 - Segment) << 4);
  SmbiosEndLine(View);
}

// 64 kB units, or from SMBIOS 3.1 (FFh) the Extended BIOS ROM Size: 14 bits
// and a unit (MB, GB) in the top two.
VOID PrintRomSize(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Size = SmbiosRead(View, Field->Offset, 1);
  SmbiosLabel(View, Field->Label);
  // FFh defers to the extended size only when the structure reaches 1Ah, the end of the word at
  // 18h. In a shorter structure FFh is an ordinary count.
  if (Size != 0xFF || View->Length < 0x1A) {
    // The byte holds one less than the number of 64 kB blocks, so 0Fh is 16 blocks, or 1 MB, and
    // FFh in a short structure is 256 blocks, or 16 MB.
    SmbiosSizeValue(View, (Size + 1) << 16);
  } else {
    UINT64 Extended = SmbiosRead(View, 0x18, 2);
    static const char *const Units[] = {"MB", "GB", nullptr, nullptr};
    // A 16-bit value shifted by 14 leaves 0 to 3, which is why the array has four entries, with
    // null for the two units not defined. 4010h gives index 1 and the number 10h, printed as "16
    // GB".
    const char *Unit = Units[Extended >> 14];
    SmbiosDecimal(View, Extended & 0x3FFF);
    SmbiosText(View, " ");
    SmbiosText(View, Unit != nullptr ? Unit : "<OUT OF SPEC>");
  }
  SmbiosEndLine(View);
}

VOID PrintBiosCharacteristics(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Bits = SmbiosRead(View, Field->Offset, 8);
  // The heading goes out before the test, so it stands above either the bit list or the "not
  // supported" line.
  SmbiosSubLabel(View, Field->Label);
  // The shift binds tighter than the mask, so this tests bit 3. When it is set, the other bits are
  // not decoded.
  if ((Bits & 1 << 3) != 0) {
    SmbiosText(View, "\t\tBIOS characteristics not supported\n");
    return;
  }
  SmbiosBitLines(View, &BiosCharacteristicNames, Bits);
}

// The extension bytes continue the characteristics list.
VOID PrintBiosExtension(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // One formatter serves both extension rows, and the row's offset picks the names: 12h the first
  // table, 13h the second. It writes no label, so its rows have to stay right behind
  // Characteristics for the lines to read as one list.
  SmbiosBitLines(View, Field->Offset == 0x12 ? &BiosExtension1Names : &BiosExtension2Names,
                 SmbiosRead(View, Field->Offset, 1));
}

// "BIOS Revision: 2.8", left out when both bytes are FFh (not given).
VOID PrintRevision(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Major = SmbiosRead(View, Field->Offset, 1), Minor = SmbiosRead(View, Field->Offset + 1, 1);
  // Both bytes must be FFh to drop the line; with a single FFh the pair is still printed, for
  // example as "2.255".
  if (Major == 0xFF && Minor == 0xFF) return;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Major);
  SmbiosText(View, ".");
  SmbiosDecimal(View, Minor);
  SmbiosEndLine(View);
}

// Rows follow dmidecode's order of output, not the offsets: Release Date at 08h comes before
// Address at 06h. Each row carries the SMBIOS version that brought in its field.
const SMBIOS_FIELD Type0Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Vendor"),
    SMBIOS_STRING(0x05, 0x0200, "Version"),
    SMBIOS_STRING(0x08, 0x0200, "Release Date"),
    SMBIOS_CUSTOM(0x06, 2, 0x0200, "Address", PrintBiosAddress),
    SMBIOS_CUSTOM(0x09, 1, 0x0200, "ROM Size", PrintRomSize),
    SMBIOS_CUSTOM(0x0A, 8, 0x0200, "Characteristics", PrintBiosCharacteristics),
    SMBIOS_CUSTOM(0x12, 1, 0x0201, "Characteristics Extension Byte 1", PrintBiosExtension),
    SMBIOS_CUSTOM(0x13, 1, 0x0203, "Characteristics Extension Byte 2", PrintBiosExtension),
    SMBIOS_CUSTOM(0x14, 2, 0x0204, "BIOS Revision", PrintRevision),
    SMBIOS_CUSTOM(0x16, 2, 0x0204, "Firmware Revision", PrintRevision),
    // Read by PrintRomSize; listed for the 3.1 structure length.
    SMBIOS_CUSTOM(0x18, 2, 0x0301, "Extended BIOS ROM Size", nullptr),
};

// ---- type 1: System Information ----

const char *const WakeUpTypes[] = {
    "Reserved", "Other",      "Unknown",  "APM Timer",         "Modem Ring",
    "LAN Remote", "Power Switch", "PCI PME#", "AC Power Restored",
};
const SMBIOS_NAMES WakeUpTypeNames = SMBIOS_DENSE(0, WakeUpTypes);

const SMBIOS_FIELD Type1Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Manufacturer"),
    SMBIOS_STRING(0x05, 0x0200, "Product Name"),
    SMBIOS_STRING(0x06, 0x0200, "Version"),
    SMBIOS_STRING(0x07, 0x0200, "Serial Number"),
    SMBIOS_UUID(0x08, 0x0201, "UUID"),
    SMBIOS_ENUM(0x18, 1, 0x0201, "Wake-up Type", WakeUpTypeNames),
    SMBIOS_STRING(0x19, 0x0204, "SKU Number"),
    SMBIOS_STRING(0x1A, 0x0204, "Family"),
};

// ---- type 2: Baseboard Information ----

const char *const BoardFeatures[] = {
    "Board is a hosting board",
    "Board requires at least one daughter board",
    "Board is removable",
    "Board is replaceable",
    "Board is hot swappable",
};
const SMBIOS_NAMES BoardFeatureNames = SMBIOS_DENSE(0, BoardFeatures);

const char *const BoardTypes[] = {
    "Unknown",
    "Other",
    "Server Blade",
    "Connectivity Switch",
    "System Management Module",
    "Processor Module",
    "I/O Module",
    "Memory Module",
    "Daughter Board",
    "Motherboard",
    "Processor+Memory Module",
    "Processor+I/O Module",
    "Interconnect Board",
};
// Board types count from 1, so 0 has no name and 0Ah is "Motherboard". Type 3 uses the same table
// for its contained elements.
const SMBIOS_NAMES BoardTypeNames = SMBIOS_DENSE(1, BoardTypes);

VOID PrintBoardFeatures(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // The mask keeps the five bits that have names. Without it a reserved bit alone would pass the
  // test for zero and leave a heading with no lines under it.
  UINT64 Bits = SmbiosRead(View, Field->Offset, 1) & 0x1F;
  if (Bits == 0) {
    SmbiosLabel(View, Field->Label);
    SmbiosText(View, "None\n");
    return;
  }
  SmbiosSubLabel(View, Field->Label);
  SmbiosBitLines(View, &BoardFeatureNames, Bits);
}

// A count, then that many handles; left out when the structure is too
// short for them all.
VOID PrintContainedHandles(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Count = SmbiosRead(View, Field->Offset, 1);
  // The count byte and all handles must fit. With three handles the structure has to reach 0Eh + 1
  // + 6 = 15h, else not even the count is shown. A count of 0 passes and prints "0".
  if (View->Length < Field->Offset + 1 + 2 * Count) return;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Count);
  SmbiosEndLine(View);
  for (UINT64 Index = 0; Index < Count; Index++) {
    SmbiosText(View, "\t\t0x");
    // The check above keeps the last handle inside a structure whose length is one byte, so the
    // cast back to UINT8 loses nothing.
    SmbiosHexDigits(View, SmbiosRead(View, (UINT8)(Field->Offset + 1 + 2 * Index), 2), 4);
    SmbiosEndLine(View);
  }
}

// Location, chassis handle and type share the minimum length 0Eh, so they appear together or not
// at all, even if a shorter structure holds the first of them.
const SMBIOS_FIELD Type2Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Manufacturer"),
    SMBIOS_STRING(0x05, 0x0200, "Product Name"),
    SMBIOS_STRING(0x06, 0x0200, "Version"),
    SMBIOS_STRING(0x07, 0x0200, "Serial Number"),
    SMBIOS_STRING(0x08, 0x0200, "Asset Tag"),
    SMBIOS_CUSTOM(0x09, 1, 0x0200, "Features", PrintBoardFeatures),
    {"Location In Chassis", 0x0A, 1, 0x0200, SmbiosKindString, 0, 0x0E, 0, nullptr, nullptr, 0,
     nullptr},
    {"Chassis Handle", 0x0B, 2, 0x0200, SmbiosKindHandle, 0, 0x0E, 0, nullptr, nullptr, 0,
     nullptr},
    {"Type", 0x0D, 1, 0x0200, SmbiosKindEnum, 0, 0x0E, 0, &BoardTypeNames, nullptr, 0, nullptr},
    SMBIOS_CUSTOM(0x0E, 1, 0x0200, "Contained Object Handles", PrintContainedHandles),
};

// ---- type 3: System Enclosure or Chassis ----

const char *const ChassisTypes[] = {
    "Other",
    "Unknown",
    "Desktop",
    "Low Profile Desktop",
    "Pizza Box",
    "Mini Tower",
    "Tower",
    "Portable",
    "Laptop",
    "Notebook",
    "Hand Held",
    "Docking Station",
    "All In One",
    "Sub Notebook",
    "Space-saving",
    "Lunch Box",
    "Main Server Chassis",
    "Expansion Chassis",
    "Sub Chassis",
    "Bus Expansion Chassis",
    "Peripheral Chassis",
    "RAID Chassis",
    "Rack Mount Chassis",
    "Sealed-case PC",
    "Multi-system",
    "CompactPCI",
    "AdvancedTCA",
    "Blade",
    "Blade Enclosing",
    "Tablet",
    "Convertible",
    "Detachable",
    "IoT Gateway",
    "Embedded PC",
    "Mini PC",
    "Stick PC",
};
const SMBIOS_NAMES ChassisTypeNames = SMBIOS_DENSE(1, ChassisTypes);

const char *const ChassisLocks[] = {"Not Present", "Present"};
// Lock is the top bit of the chassis type byte. Its names are numbered 0 and 1, so the lookup
// needs the masked bit brought down to 0 or 1, not 80h.
const SMBIOS_NAMES ChassisLockNames = SMBIOS_DENSE(0, ChassisLocks);

const char *const ChassisStates[] = {
    "Other", "Unknown", "Safe", "Warning", "Critical", "Non-recoverable",
};
const SMBIOS_NAMES ChassisStateNames = SMBIOS_DENSE(1, ChassisStates);

const char *const ChassisSecurity[] = {
    "Other", "Unknown", "None", "External Interface Locked Out", "External Interface Enabled",
};
const SMBIOS_NAMES ChassisSecurityNames = SMBIOS_DENSE(1, ChassisSecurity);

const SMBIOS_NAME Unspecified[] = {{0, "Unspecified"}};
const SMBIOS_NAMES UnspecifiedNames = SMBIOS_SPARSE(Unspecified);

// Contained Elements: a count, a record length, then the records.
UINT64 ElementBytes(const SMBIOS_VIEW *View) {
  // Two records of three bytes give 6. PrintChassisSku adds this to find the byte behind the
  // records.
  return SmbiosRead(View, 0x13, 1) * SmbiosRead(View, 0x14, 1);
}

VOID PrintContainedElements(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Count and record length sit side by side at 13h and 14h, which is why the row is two bytes
  // wide; the records start at 15h.
  UINT64 Count = SmbiosRead(View, 0x13, 1), Size = SmbiosRead(View, 0x14, 1);
  // Records running past the structure leave the whole field out; records
  // shorter than their three bytes leave out the list.
  if (View->Length < 0x15 + Count * Size) return;
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Count);
  SmbiosEndLine(View);
  // The three bytes read below are type, minimum and maximum, so a shorter record would make them
  // run into the next one. The count has already been printed. Longer records are fine, as the
  // loop steps by Size.
  if (Size < 3) return;
  for (UINT64 Index = 0; Index < Count; Index++) {
    UINT8 At = (UINT8)(0x15 + Index * Size);
    UINT64 Type = SmbiosRead(View, At, 1);
    UINT64 Minimum = SmbiosRead(View, At + 1, 1), Maximum = SmbiosRead(View, At + 2, 1);
    SmbiosText(View, "\t\t");
    // Bit 7: an SMBIOS structure type; else a baseboard type.
    SmbiosNameValue(View, (Type & 0x80) != 0 ? &SmbiosStructureTypeNames : &BoardTypeNames, Type & 0x7F);
    SmbiosText(View, " (");
    SmbiosDecimal(View, Minimum);
    // A range is written only when the two differ: 1 and 4 read "(1-4)", 2 and 2 read "(2)".
    if (Maximum != Minimum) {
      SmbiosText(View, "-");
      SmbiosDecimal(View, Maximum);
    }
    SmbiosText(View, ")\n");
  }
}

// The SKU string follows the contained elements.
VOID PrintChassisSku(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Field->Offset is 15h, where the string number stands when there are no records. With two
  // records of three bytes it moves to 1Bh, and the structure must then be at least 1Ch long.
  UINT64 At = Field->Offset + ElementBytes(View);
  if (View->Length < At + 1) return;
  SmbiosLabel(View, Field->Label);
  SmbiosStringValue(View, (UINT8)SmbiosRead(View, (UINT8)At, 1));
  SmbiosEndLine(View);
}

// One-byte state fields of SMBIOS 2.1. The minimum length 0Dh covers all four, so a structure
// ending among them shows none.
#define STATE(Offset, Label, Names) \
  {Label, Offset, 1, 0x0201, SmbiosKindEnum, 0, 0x0D, 0, &Names, nullptr, 0, nullptr}
// Type and Lock read the same byte at 05h through the masks 7Fh and 80h. Height and power cords
// need a length of 13h, and their value 0 reads "Unspecified".
const SMBIOS_FIELD Type3Fields[] = {
    SMBIOS_STRING(0x04, 0x0200, "Manufacturer"),
    {"Type", 0x05, 1, 0x0200, SmbiosKindEnum, 0, 0, 0x7F, &ChassisTypeNames, nullptr, 0, nullptr},
    {"Lock", 0x05, 1, 0x0200, SmbiosKindEnum, 0, 0, 0x80, &ChassisLockNames, nullptr, 0, nullptr},
    SMBIOS_STRING(0x06, 0x0200, "Version"),
    SMBIOS_STRING(0x07, 0x0200, "Serial Number"),
    SMBIOS_STRING(0x08, 0x0200, "Asset Tag"),
    STATE(0x09, "Boot-up State", ChassisStateNames),
    STATE(0x0A, "Power Supply State", ChassisStateNames),
    STATE(0x0B, "Thermal State", ChassisStateNames),
    STATE(0x0C, "Security Status", ChassisSecurityNames),
    SMBIOS_HEX(0x0D, 4, 0x0203, "OEM Information"),
    {"Height", 0x11, 1, 0x0203, SmbiosKindDecimal, 0, 0x13, 0, &UnspecifiedNames, "U", 0, nullptr},
    {"Number Of Power Cords", 0x12, 1, 0x0203, SmbiosKindDecimal, 0, 0x13, 0, &UnspecifiedNames,
     nullptr, 0, nullptr},
    {"Contained Elements", 0x13, 2, 0x0203, SmbiosKindCustom, 0, 0x15, 0, nullptr, nullptr, 0,
     PrintContainedElements},
    SMBIOS_CUSTOM(0x15, 1, 0x0207, "SKU Number", PrintChassisSku),
};
#undef STATE

const SMBIOS_TYPE_VIEW Type0 = SMBIOS_TYPE(0, "BIOS Information", Type0Fields);
const SMBIOS_TYPE_VIEW Type1 = SMBIOS_TYPE(1, "System Information", Type1Fields);
const SMBIOS_TYPE_VIEW Type2 = SMBIOS_TYPE(2, "Base Board Information", Type2Fields);
const SMBIOS_TYPE_VIEW Type3 = SMBIOS_TYPE(3, "Chassis Information", Type3Fields);

}  // namespace

// A const object at namespace scope is local to its file unless declared extern, so this
// declaration is what lets the list below take the address of a view defined elsewhere.
extern const SMBIOS_TYPE_VIEW SmbiosType4;  // SmbiosType04.cpp

// The list is exported without a count, so the null entry marks its end and has to stay last.
const SMBIOS_TYPE_VIEW *const SmbiosTypes00to04[] = {
    &Type0, &Type1, &Type2, &Type3, &SmbiosType4, nullptr,
};

// The "smbios" mode: the SMBIOS library on the table OVMF publishes. The
// application checks what it can on its own (the raw walk reproduces the
// table byte for byte, the decoded walk steps with it, per-type searches find
// the same structures, the driver takes its KCS base from the same type 38),
// then prints the raw bytes and the library's view between markers; the
// harness rebuilds a dmidecode dump from the bytes and compares the two views.
//
// Console format, one item a line (the harness parses it):
//   SMBIOS-ENTRY-POINT-BEGIN / -END   entry point bytes, hex, 16 a line
//   SMBIOS-TABLE-BEGIN / -END         structure table bytes, likewise
//   SMBIOS-VIEW-BEGIN / -END          entry-point ..., then per structure
//     structure handle=0xHHHH type=T length=L size=S
//       Field = "text" | 0xNUMBER | hex bytes
#include "FirmwareTest.h"
#include "smbios/Smbios.h"

namespace fwtest {
namespace {

// Tells PrintField how to read the bytes at a field's offset: a NUL-ended text slot, a
// little-endian number of 1, 2, 4 or 8 bytes, 16 raw bytes, whatever is left of the record, or a
// run of text slots counted by the byte just before them.
enum FIELD_KIND : UINT8 { Text, U8, U16, U32, U64, Bytes16, Tail, StringList };

// One decoded field to print. Present only when the raw Length exceeds
// LengthAbove: the tails of types 4 and 38 that older structures lack.
struct VIEW_FIELD {
  UINT8 Type;
  const char *Name;
  UINT16 Offset;
  FIELD_KIND Kind;
  // Compared strictly with the raw structure's Length, so 0 lets through every structure with a
  // header, and 35 needs a Length of 36 or more.
  UINT8 LengthAbove;
};

// The member's own identifier becomes the printed name through #Member, so renaming a record
// member also changes the console text the harness parses.
#define VF(Type, Record, Member, Kind) \
  {Type, #Member, (UINT16)__builtin_offsetof(Record, Member), Kind, 0}
// For a member that older structures lack. With Above at 16, a type 38 structure of Length 16
// prints no BaseAddressModifier, while one of Length 18 does.
#define VF_IF(Type, Record, Member, Kind, Above) \
  {Type, #Member, (UINT16)__builtin_offsetof(Record, Member), Kind, Above}

// The types QEMU and OVMF publish, every decoded field. The harness decides
// which of them dmidecode prints in a comparable form.
const VIEW_FIELD ViewFields[] = {
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, Vendor, Text),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, BiosVersion, Text),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, BiosStartingAddressSegment, U16),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, BiosReleaseDate, Text),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, BiosRomSize, U8),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, BiosCharacteristics, U64),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, ExtensionByteCount, U8),
    VF(0, SMBIOS_BIOS_INFORMATION_RECORD, ExtensionBytes, Tail),

    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, Manufacturer, Text),
    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, ProductName, Text),
    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, Version, Text),
    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, SerialNumber, Text),
    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, Uuid, Bytes16),
    VF(1, SMBIOS_SYSTEM_INFORMATION_RECORD, WakeUpType, U8),

    VF(2, SMBIOS_BASEBOARD_INFORMATION_RECORD, Manufacturer, Text),
    VF(2, SMBIOS_BASEBOARD_INFORMATION_RECORD, Product, Text),
    VF(2, SMBIOS_BASEBOARD_INFORMATION_RECORD, Version, Text),
    VF(2, SMBIOS_BASEBOARD_INFORMATION_RECORD, SerialNumber, Text),

    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, Manufacturer, Text),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, Type, U8),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, Version, Text),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, SerialNumber, Text),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, AssetTagNumber, Text),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, BootUpState, U8),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, PowerSupplyState, U8),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, ThermalState, U8),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, SecurityStatus, U8),
    VF(3, SMBIOS_SYSTEM_ENCLOSURE_RECORD, OemDefined, U32),

    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, SocketDesignation, Text),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorType, U8),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorFamily, U8),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorManufacturer, Text),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorId, U64),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorVersion, Text),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, Voltage, U8),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ExternalClock, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, MaxSpeed, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, CurrentSpeed, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, Status, U8),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorUpgrade, U8),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, L1CacheHandle, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, L2CacheHandle, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, L3CacheHandle, U16),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, SerialNumber, Text),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, AssetTag, Text),
    VF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, PartNumber, Text),
    VF_IF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, CoreCount, U8, 35),
    VF_IF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, CoreEnabled, U8, 35),
    VF_IF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ThreadCount, U8, 35),
    VF_IF(4, SMBIOS_PROCESSOR_INFORMATION_RECORD, ProcessorCharacteristics, U16, 35),

    VF(11, SMBIOS_STRING_LIST_RECORD, Count, U8),
    VF(11, SMBIOS_STRING_LIST_RECORD, Strings, StringList),

    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, Location, U8),
    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, Use, U8),
    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, MemoryErrorCorrection, U8),
    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, MaximumCapacity, U32),
    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, MemoryErrorInformationHandle, U16),
    VF(16, SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, NumberOfMemoryDevices, U16),

    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, PhysicalMemoryArrayHandle, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, MemoryErrorInformationHandle, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, TotalWidth, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, DataWidth, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, Size, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, FormFactor, U8),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, DeviceSet, U8),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, DeviceLocator, Text),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, BankLocator, Text),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, MemoryType, U8),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, TypeDetail, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, Speed, U16),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, Manufacturer, Text),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, SerialNumber, Text),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, AssetTag, Text),
    VF(17, SMBIOS_MEMORY_DEVICE_RECORD, PartNumber, Text),

    VF(19, SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD, StartingAddress, U32),
    VF(19, SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD, EndingAddress, U32),
    VF(19, SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD, MemoryArrayHandle, U16),
    VF(19, SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD, PartitionWidth, U8),

    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, StartingAddress, U32),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, EndingAddress, U32),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, MemoryDeviceHandle, U16),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, MemoryArrayMappedAddressHandle, U16),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, PartitionRowPosition, U8),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, InterleavePosition, U8),
    VF(20, SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, InterleavedDataDepth, U8),

    VF(32, SMBIOS_SYSTEM_BOOT_INFORMATION_RECORD, BootStatus, U8),

    VF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, InterfaceType, U8),
    VF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, IpmiSpecificationRevision, U8),
    VF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, I2cTargetAddress, U8),
    VF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, NvStorageDeviceAddress, U8),
    VF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, BaseAddress, U64),
    VF_IF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, BaseAddressModifier, U8, 16),
    VF_IF(38, SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, InterruptNumber, U8, 16),
};

// Far more than OVMF's few dozen; a table that overflows it is reported.
constexpr UINT32 MaxStructures = 128;

// What the walk by type needs to remember of the all-types walk, whose buffers are freed at each
// step. The entries stay in table order.
struct WALKED {
  UINT16 Handle;
  UINT8 Type;
};

// Builds the value from the highest byte down, one byte at a time, so the field needs no
// alignment. Bytes 34 12 with Width 2 give 0x12 first and then 0x1234. Width may be at most 8.
UINT64 ReadLe(const UINT8 *Bytes, UINT32 Width) {
  UINT64 Value = 0;
  // The test comes before the decrement, so the body sees Width - 1 down to 0 and the unsigned
  // index never wraps inside it; a Width of 0 gives 0.
  for (UINT32 Index = Width; Index-- > 0;) Value = Value << 8 | Bytes[Index];
  return Value;
}

BOOLEAN SameBytes(const UINT8 *A, const UINT8 *B, UINT32 Size) {
  for (UINT32 Index = 0; Index < Size; Index++) {
    if (A[Index] != B[Index]) return FALSE;
  }
  return TRUE;
}

VOID PrintHexBlock(const char *Marker, const UINT8 *Bytes, UINT32 Size) {
  Print(W("%a-BEGIN\n"), Marker);
  for (UINT32 Index = 0; Index < Size; Index++) {
    // A line ends after every sixteenth byte and after the last one. 31 bytes make lines of 16 and
    // 15, and exactly 16 bytes make one line with no blank line before the end marker.
    Print(W("%02x%a"), Bytes[Index], (Index % 16 == 15 || Index + 1 == Size) ? "\n" : " ");
  }
  Print(W("%a-END\n"), Marker);
}

// A text field quoted, bounded at its 64 bytes; quote, backslash and anything
// unprintable as \xNN so that the harness gets the bytes back exactly.
VOID PrintText(const char *Name, const CHAR8 *Field) {
  // Worst case: each byte of the field escaped to four characters, plus two quotes and the
  // terminator, which is 64 * 4 + 3 = 259 for a 64-byte field.
  char Quoted[SmbiosTextFieldSize * 4 + 3];
  UINT32 Out = 0;
  Quoted[Out++] = '"';
  // The size is tested before the byte is read, because a text that fills its field need not have
  // a terminator.
  for (UINT32 Index = 0; Index < SmbiosTextFieldSize && Field[Index] != 0; Index++) {
    // Unsigned, so that a byte above 0x7F gives a digit index from 0 to 15 below whatever the
    // signedness of CHAR8.
    UINT8 Byte = (UINT8)Field[Index];
    // The backslash is escaped too, otherwise a literal \x41 in a string could not be told from an
    // escaped byte. A quote comes out as \x22.
    if (Byte < 0x20 || Byte > 0x7E || Byte == '"' || Byte == '\\') {
      const char *Digits = "0123456789abcdef";
      Quoted[Out++] = '\\';
      Quoted[Out++] = 'x';
      Quoted[Out++] = Digits[Byte >> 4];
      Quoted[Out++] = Digits[Byte & 0x0F];
    } else {
      Quoted[Out++] = (char)Byte;
    }
  }
  Quoted[Out++] = '"';
  Quoted[Out] = 0;
  Print(W("  %a = %a\n"), Name, Quoted);
}

// Does not check the record's type or length itself: PrintView must already have matched both
// against F. Size matters only to a Tail field.
VOID PrintField(const VIEW_FIELD &F, const UINT8 *Record, UINT16 Size) {
  const UINT8 *At = Record + F.Offset;
  switch (F.Kind) {
    case Text:
      PrintText(F.Name, (const CHAR8 *)At);
      break;
    case U8:
    case U16:
    case U32:
    case U64: {
      // All four number kinds go through ReadLe and come back as 64 bits, so the single %lx below
      // fits each of them.
      UINT32 Width = F.Kind == U8 ? 1 : F.Kind == U16 ? 2 : F.Kind == U32 ? 4 : 8;
      Print(W("  %a = 0x%lx\n"), F.Name, ReadLe(At, Width));
      break;
    }
    case Bytes16:
    case Tail:
      Print(W("  %a ="), F.Name);
      // A Tail runs to the end of the record: with Size 40 and the field at offset 30, 10 bytes
      // are printed.
      PrintBytes(At, F.Kind == Bytes16 ? 16 : Size - F.Offset);
      Print(W("\n"));
      break;
    case StringList:
      // Count is the byte before the list (types 11 and 12).
      for (UINT32 Index = 0; Index < At[-1]; Index++) {
        char Name[16] = "Strings[";
        // Names count from 1, as SMBIOS string numbers do. Length starts at 8, just past the
        // "Strings[" already in the buffer.
        UINT32 Length = 8, Number = Index + 1;
        // Writes the number without leading zeros: 7 gives "7", and 105 gives "1", then 10 % 10 =
        // "0", then "5". The count is a byte, so three digits are enough, and "Strings[255]" with
        // its terminator takes 13 of the 16 characters.
        if (Number >= 100) Name[Length++] = (char)('0' + Number / 100);
        if (Number >= 10) Name[Length++] = (char)('0' + Number / 10 % 10);
        Name[Length++] = (char)('0' + Number % 10);
        Name[Length++] = ']';
        Name[Length] = 0;
        // The slots lie back to back at a fixed size, so the third text starts two slots past At.
        PrintText(Name, (const CHAR8 *)(At + Index * SmbiosTextFieldSize));
      }
      break;
  }
}

// Takes a decoded record or a raw structure, since both begin with the same header. Fields come
// out in the order of ViewFields, and a type with no rows there prints its header line alone.
VOID PrintView(const UINT8 *Record, UINT16 Size, UINT16 RawSize) {
  const auto *H = (const SMBIOS_RECORD_HEADER *)Record;
  Print(W("structure handle=0x%04x type=%d length=%d size=%d raw=%d\n"), H->Handle, H->Type,
        H->Length, Size, RawSize);
  for (const VIEW_FIELD &F : ViewFields) {
    // Length is still the raw structure's, even in a decoded record, so it tells whether the
    // firmware supplied the tail fields. Size, the record's own size, would not.
    if (F.Type == H->Type && H->Length > F.LengthAbove) PrintField(F, Record, Size);
  }
}

// Skips NULL so that the loops can free both results of a step whatever the calls returned. This
// relies on each pointer being set to nullptr before its call.
VOID FreeIfAny(VOID *Record) {
  if (Record != nullptr) SmbiosFreeRecord(Record);
}

}  // namespace

// Runs in a fixed order: the all-types walk fills Walked and Structures, which the search by type
// and the printed view then depend on. Entry is held until the view is printed, and the driver is
// loaded last.
VOID RunSmbios(const TEST_MODE &Mode) {
  {
    Check C(W("smbios-initialize"));
    if (!C.Status(W("SmbiosInitialize"), SmbiosInitialize(SelfHandle, ST), EFI_SUCCESS)) return;
  }
  SMBIOS_ENTRY_POINT *Entry = nullptr;
  {
    Check C(W("smbios-entry-point"));
    if (!C.Status(W("SmbiosGetEntryPoint"), SmbiosGetEntryPoint(&Entry), EFI_SUCCESS)) {
      FreeIfAny(Entry);
      return;
    }
    const auto *Bytes = (const UINT8 *)Entry;
    UINT8 Sum = 0, Intermediate = 0;
    // The sums are kept in a UINT8 and so wrap modulo 256; a valid checksum byte brings the total
    // to 0.
    for (UINT32 Index = 0; Index < Entry->EntryPointLength; Index++) Sum += Bytes[Index];
    // The intermediate part is the 15 bytes at offsets 16 to 30, beginning with the "_DMI_"
    // anchor, and has a checksum of its own.
    for (UINT32 Index = 16; Index < 31; Index++) Intermediate += Bytes[Index];
    C.Equal(W("entry point checksum"), Sum, 0);
    C.Equal(W("intermediate checksum"), Intermediate, 0);
    // Five bytes only: the anchor field has no terminator, so the literal's NUL must stay out of
    // the comparison.
    C.That(W("\"_DMI_\" anchor"), SameBytes(Entry->IntermediateAnchorString, (const UINT8 *)"_DMI_", 5));
  }
  const auto *Table = (const UINT8 *)(UINTN)Entry->StructureTableAddress;
  const UINT16 TableLength = Entry->StructureTableLength;
  const UINT16 Count = Entry->NumberOfSmbiosStructures;

  // The all-types walk, raw and decoded in lockstep: the raw copies must
  // tile the table exactly and the two cursors must step alike.
  WALKED Walked[MaxStructures];
  // Counts the filled entries of Walked and bounds every later loop over them, so a walk that
  // stops early leaves the rest unread.
  UINT32 Structures = 0;
  {
    Check C(W("smbios-walk"));
    UINT16 RawCursor = SmbiosCursorStart, Cursor = SmbiosCursorStart;
    // Bytes tiled so far, and so the table offset where the next raw copy must begin. Its 32 bits
    // keep Covered + RawSize from wrapping at 64 KiB.
    UINT32 Covered = 0;
    for (;;) {
      VOID *Raw = nullptr, *Record = nullptr;
      UINT16 RawSize = 0, Size = 0;
      EFI_STATUS RawStatus =
          SmbiosGetRawStructure(SmbiosAnyType, SmbiosAnyHandle, &Raw, &RawSize, &RawCursor);
      EFI_STATUS Status =
          SmbiosGetStructure(SmbiosAnyType, SmbiosAnyHandle, &Record, &Size, &Cursor);
      // The raw walk decides where the table ends. The decoded walk must miss in the same step,
      // and both cursors must be back at their start value, ready for a new search.
      if (RawStatus == SMBIOS_ERROR_NOT_FOUND) {
        C.Status(W("decoded walk at the end"), Status, SMBIOS_ERROR_NOT_FOUND);
        C.Equal(W("raw cursor at the end"), RawCursor, SmbiosCursorStart);
        C.Equal(W("decoded cursor at the end"), Cursor, SmbiosCursorStart);
        break;
      }
      // The order matters: && stops at the first failure, and the two bounds must hold before the
      // table is compared and Walked is written. A type the library does not decode must still
      // give EFI_SUCCESS here, only without a record.
      BOOLEAN Ok = C.Status(W("SmbiosGetRawStructure"), RawStatus, EFI_SUCCESS) &&
                   C.Status(W("SmbiosGetStructure"), Status, EFI_SUCCESS) &&
                   C.Equal(W("cursors"), Cursor, RawCursor) &&
                   C.That(W("at most 128 structures"), Structures < MaxStructures) &&
                   C.That(W("raw copy within the table"), Covered + RawSize <= TableLength);
      if (Ok) {
        const auto *Bytes = (const UINT8 *)Raw;
        C.That(W("raw copy equals the table's bytes"), SameBytes(Bytes, Table + Covered, RawSize));
        if (Record != nullptr) {
          C.That(W("record header equals the raw header"),
                 SameBytes((const UINT8 *)Record, Bytes, sizeof(SMBIOS_RECORD_HEADER)));
        }
        // Read straight from the raw header: the type is byte 0 and the handle is the
        // little-endian word at bytes 2 and 3.
        Walked[Structures++] = {(UINT16)ReadLe(Bytes + 2, 2), Bytes[0]};
        Covered += RawSize;
        // The cursor is a byte offset into the table. After a first structure of 90 bytes both
        // values must be 90.
        C.Equal(W("cursor past the structure"), RawCursor, Covered);
      }
      // Both buffers are freed before the break, so a failed step releases its copies too.
      FreeIfAny(Raw);
      FreeIfAny(Record);
      if (!Ok) break;
    }
    C.Equal(W("bytes covered"), Covered, TableLength);
    C.Equal(W("structures walked"), Structures, Count);
  }

  // Per type, the search resumed at its cursor finds that type's structures
  // of the walk, in order.
  {
    Check C(W("smbios-walk-by-type"));
    for (UINT32 First = 0; First < Structures; First++) {
      UINT8 Type = Walked[First].Type;
      BOOLEAN Seen = FALSE;
      // Each type is searched once, from its first appearance; later structures of the same type
      // were covered by that pass.
      for (UINT32 Index = 0; Index < First; Index++) Seen = Seen || Walked[Index].Type == Type;
      if (Seen) continue;
      UINT16 Cursor = SmbiosCursorStart;
      // Goes one past the last structure on purpose, for the search that must miss. With walked
      // types 0, 1, 17, 17, 32, type 17 is searched at indexes 2 and 3, skips 4, and at 5 wants
      // SMBIOS_ERROR_NOT_FOUND.
      for (UINT32 Index = First; Index <= Structures; Index++) {
        // The bound is tested first, so the extra turn does not read Walked past its filled
        // entries.
        if (Index < Structures && Walked[Index].Type != Type) continue;
        VOID *Record = nullptr;
        UINT16 Size = 0;
        EFI_STATUS Status = SmbiosGetStructure(Type, SmbiosAnyHandle, &Record, &Size, &Cursor);
        EFI_STATUS Want = Index == Structures           ? SMBIOS_ERROR_NOT_FOUND
                          : SmbiosIsDecodableType(Type) ? EFI_SUCCESS
                                                        : SMBIOS_ERROR_NOT_DECODED;
        if (!C.Status(W("SmbiosGetStructure by type"), Status, Want)) {
          Print(W("  type %d, structure %d\n"), Type, Index);
        } else if (Index < Structures) {
          C.Equal(W("handle found by type"), ((SMBIOS_RECORD_HEADER *)Record)->Handle,
                  Walked[Index].Handle);
        }
        FreeIfAny(Record);  // a miss writes none
      }
    }
  }

  // The driver reads the first type 38 through the same library.
  UINT64 Type38Base = 0;
  BOOLEAN HasType38 = FALSE;
  {
    VOID *Record = nullptr;
    UINT16 Size = 0, Cursor = SmbiosCursorStart;
    if (SmbiosGetStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle, &Record, &Size,
                           &Cursor) == EFI_SUCCESS) {
      HasType38 = TRUE;
      // The base is copied out because the record is freed on the next line.
      Type38Base = ((SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *)Record)->BaseAddress;
      FreeIfAny(Record);
    }
    Check C(W("smbios-type-38"));
    // Checks both ways: a mode that takes its KCS base from SMBIOS needs the structure, and any
    // other mode must not have one.
    C.That(W("a type 38 structure"), HasType38 == Mode.KcsFromSmbios);
    // In type 38, bit 0 of the address marks I/O space and is not part of the port, so 0xCA3
    // stands for port 0xCA2. The mask also keeps only the 16 bits of a port number.
    if (HasType38) C.Equal(W("Base Address AND 0xFFFE"), Type38Base & 0xFFFE, Mode.KcsBase);
  }

  PrintHexBlock("SMBIOS-ENTRY-POINT", (const UINT8 *)Entry, Entry->EntryPointLength);
  PrintHexBlock("SMBIOS-TABLE", Table, TableLength);
  Print(W("SMBIOS-VIEW-BEGIN\n"));
  Print(W("entry-point version=%d.%d structures=%d table-length=%d\n"), Entry->MajorVersion,
        Entry->MinorVersion, Count, TableLength);
  {
    // Walks the table again from the start, because the first walk freed its copies. It takes just
    // the number of steps accepted there, so after an early stop the view holds only those
    // structures.
    UINT16 RawCursor = SmbiosCursorStart, Cursor = SmbiosCursorStart;
    for (UINT32 Index = 0; Index < Structures; Index++) {
      VOID *Raw = nullptr, *Record = nullptr;
      UINT16 RawSize = 0, Size = 0;
      SmbiosGetRawStructure(SmbiosAnyType, SmbiosAnyHandle, &Raw, &RawSize, &RawCursor);
      SmbiosGetStructure(SmbiosAnyType, SmbiosAnyHandle, &Record, &Size, &Cursor);
      // A type without decoding comes back without a record: its raw header
      // stands in.
      PrintView(Record != nullptr ? (const UINT8 *)Record : (const UINT8 *)Raw, Size, RawSize);
      FreeIfAny(Raw);
      FreeIfAny(Record);
    }
  }
  Print(W("SMBIOS-VIEW-END\n"));
  SmbiosFreeRecord(Entry);

  // What the driver made of the same table.
  EFI_HANDLE Image = nullptr;
  // Unloading is checked only if the protocol came back; without it, the run ends here.
  if (LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image) != nullptr) {
    CheckUnload(Image);
  }
}

}  // namespace fwtest

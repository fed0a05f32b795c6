// The engine of the `ipmi smbios` view: a structure printed from its type's
// field table, in dmidecode 3.4's layout.
#include "tools/ipmi/smbios/SmbiosView.h"

#include "smbios/Smbios.h"

namespace {

// Output goes straight to the sink in pieces: a string may be far longer
// than any formatted line.
constexpr UINTN ChunkChars = 128;

// Every piece of output in this file ends here. Text must end in NUL. Without a sink the text is
// dropped, so callers need no check of their own.
VOID Emit(SMBIOS_VIEW *View, const CHAR16 *Text) {
  SIMPLE_TEXT_OUTPUT_INTERFACE *Out = View->Tool->Out;
  if (Out != nullptr) Out->OutputString(Out, (CHAR16 *)Text);
}

// Titles of the types dmidecode 3.4 names, for types whose table is not
// registered (their blocks are then raw); 126, 127 and OEM types aside.
const char *const TypeTitles[] = {
    "BIOS Information",
    "System Information",
    "Base Board Information",
    "Chassis Information",
    "Processor Information",
    "Memory Controller Information",
    "Memory Module Information",
    "Cache Information",
    "Port Connector Information",
    "System Slot Information",
    "On Board Device Information",
    "OEM Strings",
    "System Configuration Options",
    "BIOS Language Information",
    "Group Associations",
    "System Event Log",
    "Physical Memory Array",
    "Memory Device",
    "32-bit Memory Error Information",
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
    "Boot Integrity Services Entry Point",
    "System Boot Information",
    "64-bit Memory Error Information",
    "Management Device",
    "Management Device Component",
    "Management Device Threshold Data",
    "Memory Channel",
    "IPMI Device Information",
    "System Power Supply",
    "Additional Information",
    "Onboard Device",
    "Management Controller Host Interface",
    "TPM Device",
    nullptr,  // 44: not known to dmidecode 3.4
    "Firmware Inventory Information",
};

// Searched in this order, so a type listed in two groups is served by the earlier one. A new
// group's list has to be added here to be found.
const SMBIOS_TYPE_VIEW *const *const Groups[] = {SmbiosTypes00to04, SmbiosTypes05to19,
                                                 SmbiosTypes20to39};

// Little-endian: the last byte is taken first and ends up highest, so 34 12 gives 0x1234. Reading
// byte by byte needs no alignment. There is no bounds check; the caller has to know that Width
// bytes are there.
UINT64 Widen(const UINT8 *Bytes, UINTN Width) {
  UINT64 Value = 0;
  for (UINTN Index = Width; Index-- > 0;) Value = Value << 8 | Bytes[Index];
  return Value;
}

// dmidecode's hex lines: 16 bytes each, upper case, one blank between.
VOID HexLines(SMBIOS_VIEW *View, const UINT8 *Bytes, UINTN Size) {
  for (UINTN Start = 0; Start < Size; Start += 16) {
    SmbiosText(View, "\t\t");
    for (UINTN Index = Start; Index < Size && Index < Start + 16; Index++) {
      if (Index != Start) SmbiosText(View, " ");
      SmbiosHexDigits(View, Bytes[Index], 2);
    }
    SmbiosEndLine(View);
  }
}

// Header and Data, then each string (as hex first when Raw, as -u does).
VOID ShowBytes(SMBIOS_VIEW *View, BOOLEAN Raw) {
  SmbiosText(View, "\tHeader and Data:\n");
  HexLines(View, View->Data, View->Length);
  UINTN Offset = View->Length;
  // The strings start right after the formatted area. A structure without any has its closing NULs
  // there, and then the heading is left out too.
  if (Offset + 1 >= View->Size || View->Data[Offset] == 0) return;
  SmbiosText(View, "\tStrings:\n");
  // Each pass handles one string and steps over its NUL, so the second NUL of the closing pair
  // looks like an empty string and ends the loop.
  while (Offset < View->Size && View->Data[Offset] != 0) {
    UINTN End = Offset;
    while (End < View->Size && View->Data[End] != 0) End++;
    if (Raw) HexLines(View, View->Data + Offset, End + 1 - Offset);
    SmbiosText(View, "\t\t");
    SmbiosChars(View, View->Data + Offset, End - Offset);
    SmbiosEndLine(View);
    Offset = End + 1;
  }
}

// Reads 16 bytes without a check: SmbiosShowField has already asked SmbiosHasField, and
// SMBIOS_UUID sets a Width of 16.
VOID ShowUuid(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  const UINT8 *At = View->Data + Field->Offset;
  BOOLEAN AllSame = TRUE;
  for (UINTN Index = 1; Index < 16; Index++) AllSame = AllSame && At[Index] == At[0];
  SmbiosLabel(View, Field->Label);
  // Only all 00 and all FF have a meaning; sixteen equal bytes of another value are printed as an
  // ordinary UUID.
  if (AllSame && (At[0] == 0x00 || At[0] == 0xFF)) {
    SmbiosText(View, At[0] == 0 ? "Not Settable" : "Not Present");
    SmbiosEndLine(View);
    return;
  }
  // From SMBIOS 2.6 on the first three fields are little-endian; dmidecode
  // reads older tables' bytes as they lie, and so does this view.
  BOOLEAN Swap = View->Version >= 0x0206;
  // Indexed by print position, giving the stored position: 33 22 11 00 55 44 77 66 prints as
  // 00112233-4455-6677. The last eight bytes keep their order.
  static const UINT8 Order26[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char Hex[] = "0123456789abcdef";
  // 32 digits, 4 dashes and the NUL.
  char Text[37];
  UINTN Out = 0;
  for (UINTN Index = 0; Index < 16; Index++) {
    if (Index == 4 || Index == 6 || Index == 8 || Index == 10) Text[Out++] = '-';
    UINT8 Byte = At[Swap ? Order26[Index] : Index];
    Text[Out++] = Hex[Byte >> 4];
    Text[Out++] = Hex[Byte & 0x0F];
  }
  Text[Out] = 0;
  SmbiosText(View, Text);
  SmbiosEndLine(View);
}

}  // namespace

const SMBIOS_TYPE_VIEW *SmbiosFindTypeView(UINT8 Type) {
  for (const SMBIOS_TYPE_VIEW *const *Group : Groups) {
    for (UINTN Index = 0; Group[Index] != nullptr; Index++) {
      if (Group[Index]->Type == Type) return Group[Index];
    }
  }
  return nullptr;
}

// A registered table decides alone, even with a nullptr title, which SmbiosShowStructure takes as
// "print no title". Otherwise the list above is asked, then the ranges: 44 and 46 to 125 are
// unknown, 128 and up are OEM types.
const char *SmbiosTypeTitle(UINT8 Type) {
  const SMBIOS_TYPE_VIEW *Table = SmbiosFindTypeView(Type);
  if (Table != nullptr) return Table->Title;
  if (Type < SMBIOS_COUNT(TypeTitles) && TypeTitles[Type] != nullptr) return TypeTitles[Type];
  if (Type == 126) return "Inactive";
  if (Type == 127) return "End Of Table";
  return Type >= 128 ? "OEM-specific Type" : "Unknown Type";
}

UINT64 SmbiosRead(const SMBIOS_VIEW *View, UINT8 Offset, UINT8 Width) {
  // The sum is made in UINTN, as it could wrap in 8 bits. A field that is only partly inside gives
  // 0, not its first bytes; a caller that must tell this from a stored 0 asks SmbiosHasField.
  if ((UINTN)Offset + Width > View->Length) return 0;
  return Widen(View->Data + Offset, Width <= 8 ? Width : 8);
}

UINT64 SmbiosFieldValue(const SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Value = SmbiosRead(View, Field->Offset, Field->Width);
  // This return is also what lets the loop below end: a zero mask never gets a set lowest bit.
  if (Field->Mask == 0) return Value;
  Value &= Field->Mask;
  // Shifts by the mask's trailing zeros: with Mask 0x70, a byte of 0x35 becomes 0x30 and then 3.
  for (UINT64 Mask = Field->Mask; (Mask & 1) == 0; Mask >>= 1) Value >>= 1;
  return Value;
}

// Passes Size, not Length, since the strings lie behind the formatted area.
const UINT8 *SmbiosStringOf(const SMBIOS_VIEW *View, UINT8 Number, UINT16 *Size) {
  return SmbiosStringAt(View->Data, View->Size, Number, Size);
}

const char *SmbiosNameOf(const SMBIOS_NAMES *Names, UINT64 Value) {
  if (Names == nullptr) return nullptr;
  // The first test keeps the subtraction from wrapping. Inside the dense range its entry is final:
  // a nullptr there is returned without a look at Sparse.
  if (Value >= Names->First && Value - Names->First < Names->Count) {
    return Names->Names[Value - Names->First];
  }
  for (UINTN Index = 0; Index < Names->SparseCount; Index++) {
    if (Names->Sparse[Index].Value == Value) return Names->Sparse[Index].Name;
  }
  return nullptr;
}

VOID SmbiosText(SMBIOS_VIEW *View, const char *Text) {
  UINTN Size = 0;
  while (Text[Size] != 0) Size++;
  CHAR16 Chunk[ChunkChars + 1];
  for (UINTN Start = 0; Start < Size; Start += ChunkChars) {
    UINTN Count = 0;
    for (; Count < ChunkChars && Start + Count < Size; Count++) {
      // Through UINT8, so that a char above 0x7F is not sign-extended into an unrelated 16-bit
      // character.
      Chunk[Count] = (UINT8)Text[Start + Count];
    }
    Chunk[Count] = 0;
    Emit(View, Chunk);
  }
}

// Takes a size instead of relying on a NUL, for text that comes from the structure itself.
VOID SmbiosChars(SMBIOS_VIEW *View, const UINT8 *Text, UINTN Size) {
  CHAR16 Chunk[ChunkChars + 1];
  for (UINTN Start = 0; Start < Size; Start += ChunkChars) {
    UINTN Count = 0;
    for (; Count < ChunkChars && Start + Count < Size; Count++) {
      UINT8 C = Text[Start + Count];
      // Replacing control bytes keeps a string from breaking lines or moving the cursor, and a NUL
      // from cutting the chunk short. Each byte counts alone, so a two-byte UTF-8 character shows
      // as two dots.
      Chunk[Count] = (C >= 0x20 && C < 0x7F) ? C : '.';
    }
    Chunk[Count] = 0;
    Emit(View, Chunk);
  }
}

VOID SmbiosDecimal(SMBIOS_VIEW *View, UINT64 Value) {
  // The largest UINT64 has 20 digits; one more for the NUL.
  char Text[21];
  UINTN At = sizeof(Text) - 1;
  Text[At] = 0;
  // Digits are filled in from the end. The test comes last so that 0 still prints one digit.
  do {
    Text[--At] = (char)('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  SmbiosText(View, Text + At);
}

// Digits is a minimum, not a limit: with 4, 0x2F prints as 002F and 0x12345 as 12345. The cap of
// 16 keeps the count within Text.
VOID SmbiosHexDigits(SMBIOS_VIEW *View, UINT64 Value, UINTN Digits) {
  static const char Hex[] = "0123456789ABCDEF";
  char Text[17];
  UINTN Count = 0;
  for (UINT64 Rest = Value; Rest != 0 && Count < 16; Rest >>= 4) Count++;
  if (Count < Digits) Count = Digits;
  if (Count > 16) Count = 16;
  Text[Count] = 0;
  for (UINTN Index = Count; Index-- > 0; Value >>= 4) Text[Index] = Hex[Value & 0x0F];
  SmbiosText(View, Text);
}

VOID SmbiosLabel(SMBIOS_VIEW *View, const char *Label) {
  if (View->ValueOnly) return;
  SmbiosText(View, "\t");
  SmbiosText(View, Label);
  SmbiosText(View, ": ");
}

VOID SmbiosSubLabel(SMBIOS_VIEW *View, const char *Label) {
  SmbiosText(View, "\t");
  SmbiosText(View, Label);
  SmbiosText(View, ":\n");
}

VOID SmbiosEndLine(SMBIOS_VIEW *View) { SmbiosText(View, "\n"); }

VOID SmbiosStringValue(SMBIOS_VIEW *View, UINT8 Number) {
  UINT16 Size = 0;
  const UINT8 *Text = SmbiosStringOf(View, Number, &Size);
  if (Text != nullptr) {
    SmbiosChars(View, Text, Size);
  } else {
    // The lookup gives nullptr in both cases, so the number tells a string left unset from a
    // reference to one that does not exist.
    SmbiosText(View, Number == 0 ? "Not Specified" : "<BAD INDEX>");
  }
}

VOID SmbiosNameValue(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT64 Value) {
  const char *Name = SmbiosNameOf(Names, Value);
  SmbiosText(View, Name != nullptr ? Name : "<OUT OF SPEC>");
}

VOID SmbiosSizeValue(SMBIOS_VIEW *View, UINT64 Bytes) {
  static const char *const Units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  // The largest unit with a nonzero count, or one lower when that one's
  // count is nonzero too (1025 MB, not 1 GB); the rest is dropped.
  UINTN Unit = SMBIOS_COUNT(Units) - 1;
  while (Unit > 0 && (Bytes >> (10 * Unit)) == 0) Unit--;
  // Only the next lower unit is looked at. 1.5 GB has 512 MB over and prints as 1536 MB; 1 GB plus
  // 1 kB has no MB over and prints as 1 GB. Zero ends at "0 bytes".
  if (Unit > 0 && (Bytes >> (10 * (Unit - 1)) & 0x3FF) != 0) Unit--;
  SmbiosDecimal(View, Bytes >> (10 * Unit));
  SmbiosText(View, " ");
  SmbiosText(View, Units[Unit]);
}

// Names is looked up by bit number, not by bit value. When the field has a Mask, Value is already
// shifted, so bit 0 is the mask's lowest bit.
VOID SmbiosBitLines(SMBIOS_VIEW *View, const SMBIOS_NAMES *Names, UINT64 Value) {
  for (UINTN Bit = 0; Bit < 64; Bit++) {
    if ((Value >> Bit & 1) == 0) continue;
    const char *Name = SmbiosNameOf(Names, Bit);
    if (Name == nullptr) continue;
    SmbiosText(View, "\t\t");
    SmbiosText(View, Name);
    SmbiosEndLine(View);
  }
}

BOOLEAN SmbiosHasField(const SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Without MinLength the whole field has to fit: Offset 0x1A with Width 2 needs a Length of 28.
  UINTN Needed = Field->MinLength != 0 ? Field->MinLength : (UINTN)Field->Offset + Field->Width;
  if (View->Length < Needed) return FALSE;
  // Without the flag, Version plays no part: a structure that is long enough shows the field even
  // in an older table.
  return (Field->Flags & SmbiosGateVersion) == 0 || View->Version >= Field->Version;
}

namespace {

BOOLEAN EndsWith(const char *Text, const char *End) {
  UINTN Size = 0, EndSize = 0;
  while (Text[Size] != 0) Size++;
  while (End[EndSize] != 0) EndSize++;
  // Also keeps Size - EndSize below from wrapping.
  if (EndSize > Size) return FALSE;
  for (UINTN Index = 0; Index < EndSize; Index++) {
    if (Text[Size - EndSize + Index] != End[Index]) return FALSE;
  }
  return TRUE;
}

BOOLEAN Same(const char *A, const char *B) {
  while (*A != 0 && *A == *B) A++, B++;
  // The loop stops at the first difference or at A's end, so equal characters here mean that both
  // ended together.
  return *A == *B;
}

// dmidecode -q leaves out references to other structures, lists of them
// (type 2's Contained Object Handles) too.
BOOLEAN HiddenWhenQuiet(const SMBIOS_FIELD *Field) {
  // The labels are tested as well because a handle printed by a custom formatter has a different
  // Kind.
  return Field->Kind == SmbiosKindHandle || EndsWith(Field->Label, " Handle") ||
         EndsWith(Field->Label, " Handles");
}

}  // namespace

// The match is exact, case included, and the first of several equal labels wins. Whether a
// structure holds the field is left to SmbiosShowField.
const SMBIOS_FIELD *SmbiosFindField(UINT8 Type, const char *Label) {
  const SMBIOS_TYPE_VIEW *Table = SmbiosFindTypeView(Type);
  for (UINTN Index = 0; Table != nullptr && Index < Table->FieldCount; Index++) {
    if (Same(Table->Fields[Index].Label, Label)) return &Table->Fields[Index];
  }
  return nullptr;
}

VOID SmbiosShowField(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  // Comes before everything else, so ShowUuid and the formatters run only for a field the
  // structure is long enough to hold.
  if (!SmbiosHasField(View, Field)) return;
  if (View->Quiet && HiddenWhenQuiet(Field)) return;
  if (Field->Kind == SmbiosKindCustom) {
    // Without a formatter the field is shown by another one's.
    if (Field->Format != nullptr) Field->Format(View, Field);
    return;
  }
  // Has its own path because 16 bytes do not fit the UINT64 that the kinds below work on.
  if (Field->Kind == SmbiosKindUuid) {
    ShowUuid(View, Field);
    return;
  }
  UINT64 Value = SmbiosFieldValue(View, Field);
  // Has to leave before the lookup of special values, since here Names names bits and not whole
  // values.
  if (Field->Kind == SmbiosKindBits) {
    SmbiosSubLabel(View, Field->Label);
    SmbiosBitLines(View, Field->Names, Value);
    return;
  }
  SmbiosLabel(View, Field->Label);
  // A named value replaces the number, unit included. Enums are left out because SmbiosNameValue
  // does their lookup and also covers values without a name.
  const char *Special = Field->Kind == SmbiosKindEnum ? nullptr : SmbiosNameOf(Field->Names, Value);
  if (Special != nullptr) {
    SmbiosText(View, Special);
  } else {
    switch (Field->Kind) {
      case SmbiosKindHex:
        SmbiosText(View, "0x");
        // Two digits per byte of Width, so a masked value is still padded to the full field.
        SmbiosHexDigits(View, Value, 2 * (UINTN)Field->Width);
        break;
      case SmbiosKindHandle:
        SmbiosText(View, "0x");
        SmbiosHexDigits(View, Value, 4);
        break;
      case SmbiosKindDecimal:
        SmbiosDecimal(View, Value);
        if (Field->Unit != nullptr && Field->Unit[0] != 0) {
          SmbiosText(View, " ");
          SmbiosText(View, Field->Unit);
        }
        break;
      case SmbiosKindString:
        SmbiosStringValue(View, (UINT8)Value);
        break;
      case SmbiosKindEnum:
        SmbiosNameValue(View, Field->Names, Value);
        break;
      case SmbiosKindSize:
        // A count of 3 with a Scale of 65536 is 196608 bytes and prints as 192 kB.
        SmbiosSizeValue(View, Value * Field->Scale);
        break;
      default:
        break;
    }
  }
  SmbiosEndLine(View);
}

VOID SmbiosShowStructure(SMBIOS_VIEW *View, BOOLEAN Raw) {
  // Returns before the closing blank line too, so a skipped structure leaves no gap.
  if (View->Quiet && View->Data[0] >= 126) return;
  if (!View->Quiet) {
    SmbiosText(View, "Handle 0x");
    // The handle is bytes 2 and 3, read without a length check: Data has to hold at least the
    // four-byte header.
    SmbiosHexDigits(View, Widen(View->Data + 2, 2), 4);
    SmbiosText(View, ", DMI type ");
    SmbiosDecimal(View, View->Data[0]);
    SmbiosText(View, ", ");
    SmbiosDecimal(View, View->Length);
    SmbiosText(View, " bytes\n");
  }
  if (Raw) {
    ShowBytes(View, TRUE);
  } else {
    UINT8 Type = View->Data[0];
    const SMBIOS_TYPE_VIEW *Table = SmbiosFindTypeView(Type);
    // A table without a title titles its own blocks (type 10, one per device).
    const char *Title = SmbiosTypeTitle(Type);
    if (Title != nullptr) {
      SmbiosText(View, Title);
      SmbiosEndLine(View);
    }
    // A registered table replaces the byte dump completely, and fields the structure is too short
    // for are skipped one by one. Types 126 and 127 without a table show just their title.
    if (Table != nullptr) {
      for (UINTN Index = 0; Index < Table->FieldCount; Index++) {
        SmbiosShowField(View, &Table->Fields[Index]);
      }
    } else if (Type != 126 && Type != 127) {
      ShowBytes(View, FALSE);
    }
  }
  // The blank line that separates this block from the next.
  SmbiosEndLine(View);
}

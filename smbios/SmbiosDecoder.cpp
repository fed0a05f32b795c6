// SmbiosDecodeStructure: one raw structure into a self-contained record whose
// string numbers are replaced by the texts, driven by the type's field steps.
#include "smbios/SmbiosInternal.h"
#include "smbios/SmbiosLayouts.h"

namespace {

// A structure shorter than its type's fields (an older version of the
// standard) lacks the ones that do not lie wholly inside its formatted area.
// They are not read: the bytes behind the formatted area are strings, or
// another structure. The record is cleared first, so absent fields read zero.
BOOLEAN FieldPresent(const UINT8 *Structure, UINT32 RawOffset, UINT32 Width) {
  return RawOffset + Width <= Structure[1];
}

UINT8 ByteIfPresent(const UINT8 *Structure, UINT32 RawOffset) {
  return FieldPresent(Structure, RawOffset, 1) ? Structure[RawOffset] : 0;
}

// Entries a list step writes; also what it adds to the record's size.
UINT32 StepEntryCount(const SMBIOS_FIELD_STEP &Step, const UINT8 *Structure) {
  switch (Step.Kind) {
    case SmbiosStepTail: {
      UINT8 Length = Structure[1];
      // A BIOS Information structure shorter than 18 bytes has no extension
      // bytes; its record keeps the 208-byte fixed part all the same.
      return Length > Step.Raw ? (UINT32)(Length - Step.Raw) : 0;
    }
    case SmbiosStepStrings:
      return ByteIfPresent(Structure, Step.CountAt);
    case SmbiosStepEntries: {
      UINT32 Count = ByteIfPresent(Structure, Step.CountAt);
      return (Step.Room != 0 && Count > Step.Room) ? Step.Room : Count;
    }
    default:
      return 0;
  }
}

UINT32 VariableBytes(const SMBIOS_FIELD_STEP &Step, const UINT8 *Structure) {
  switch (Step.Kind) {
    case SmbiosStepStrings:
      return StepEntryCount(Step, Structure) * SmbiosTextFieldSize;
    case SmbiosStepEntries:
      return Step.Room == 0 ? StepEntryCount(Step, Structure) * Step.Width : 0;
    case SmbiosStepTail:
      return StepEntryCount(Step, Structure);
    default:
      return 0;
  }
}

UINT16 RecordSize(const SMBIOS_TYPE_LAYOUT &Layout, const UINT8 *Structure) {
  UINT32 Size = Layout.FixedSize;
  for (UINT32 Index = 0; Index < Layout.StepCount; Index++) {
    Size += VariableBytes(Layout.Steps[Index], Structure);
  }
  // At most 5 + 255 x 64 (a string list of 255): always fits.
  return (UINT16)Size;
}

VOID CopyIfPresent(UINT8 *Destination, const UINT8 *Structure, UINT32 RawOffset, UINT32 Width) {
  if (FieldPresent(Structure, RawOffset, Width)) {
    SmbiosCopyMem(Destination, Structure + RawOffset, Width);
  }
}

VOID PerformStep(const SMBIOS_FIELD_STEP &Step, UINT8 *Record, const UINT8 *Structure,
                 UINT16 Length) {
  UINT8 *Field = Record + Step.Record;
  switch (Step.Kind) {
    case SmbiosStepCopy:
      CopyIfPresent(Field, Structure, Step.Raw, Step.Width);
      break;
    case SmbiosStepText:
      // A string number the structure does not have is string 0: empty.
      // An over-long string is cut to 64 bytes; the status changes nothing.
      SmbiosFetchString(Structure, Length, ByteIfPresent(Structure, Step.Raw), (CHAR8 *)Field);
      break;
    case SmbiosStepStrings: {
      UINT32 Count = StepEntryCount(Step, Structure);
      for (UINT32 Number = 1; Number <= Count; Number++) {
        SmbiosFetchString(Structure, Length, (UINT16)Number,
                          (CHAR8 *)(Field + (Number - 1) * SmbiosTextFieldSize));
      }
      break;
    }
    case SmbiosStepEntries: {
      UINT32 Count = StepEntryCount(Step, Structure);
      for (UINT32 Entry = 0; Entry < Count; Entry++) {
        CopyIfPresent(Field + Entry * Step.Width, Structure, Step.Raw + Entry * Step.Width,
                      Step.Width);
      }
      break;
    }
    case SmbiosStepBehindList:
      CopyIfPresent(Field, Structure,
                    Step.Raw + (UINT32)Step.Stride * ByteIfPresent(Structure, Step.CountAt),
                    Step.Width);
      break;
    case SmbiosStepTail: {
      UINT32 Count = StepEntryCount(Step, Structure);
      Field[0] = (UINT8)Count;
      CopyIfPresent(Field + 1, Structure, Step.Raw, Count);
      break;
    }
  }
}

}  // namespace

UINT16 SmbiosDecodeMeasured(UINT8 Type, VOID **Record, const UINT8 *Structure, UINT16 Length) {
  *Record = nullptr;
  const SMBIOS_TYPE_LAYOUT *Layout = SmbiosLayoutFor(Type);
  if (Layout == nullptr) {
    return 0;
  }
  UINT16 Size = RecordSize(*Layout, Structure);
  auto *Decoded = static_cast<UINT8 *>(SmbiosAllocatePool(Size));
  if (Decoded == nullptr) {
    return Size;  // no record, but the size it needed
  }
  // Cleared so that fields a short structure lacks, and bytes behind a text's
  // NUL, read as zero rather than as old pool contents.
  for (UINT16 Index = 0; Index < Size; Index++) {
    Decoded[Index] = 0;
  }
  SmbiosCopyMem(Decoded, Structure, sizeof(SMBIOS_RECORD_HEADER));
  for (UINT32 Index = 0; Index < Layout->StepCount; Index++) {
    PerformStep(Layout->Steps[Index], Decoded, Structure, Length);
  }
  *Record = Decoded;
  return Size;
}

UINT16 SmbiosDecodeStructure(UINT8 Type, VOID **Record, const VOID *Structure) {
  *Record = nullptr;
  if (!SmbiosIsDecodableType(Type)) {
    return 0;  // the structure is not read
  }
  const auto *Raw = static_cast<const UINT8 *>(Structure);
  UINT16 Length = 0;
  // A structure without a whole header, or whose strings run to the table's
  // end without their double NUL, is not decoded: no record, size 0.
  if (!SmbiosMeasure(Raw, SmbiosReadableBytes(Raw), &Length)) {
    return 0;
  }
  UINT16 Size = SmbiosDecodeMeasured(Type, Record, Raw, Length);
  return *Record == nullptr ? 0 : Size;  // a failed allocation: no record, size 0
}

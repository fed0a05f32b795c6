// Structure services: record pool, byte copy, structure length, string fetch,
// the decodable-type test and a hex dump.
#include "smbios/SmbiosInternal.h"
#include "smbios/SmbiosLayouts.h"

EFI_BOOT_SERVICES *SmbiosBootServices IMAGE_STATE = nullptr;

VOID *SmbiosAllocatePool(UINT64 Size) {
  VOID *Buffer = nullptr;
  if (EFI_ERROR(SmbiosBootServices->AllocatePool(EfiLoaderData, Size, &Buffer))) {
    return nullptr;
  }
  return Buffer;
}

VOID SmbiosCopyMem(VOID *Destination, const VOID *Source, UINT64 Length) {
  auto *To = static_cast<UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  for (UINT64 Index = 0; Index < Length; Index++) {
    To[Index] = From[Index];
  }
}

EFI_STATUS SmbiosFreeRecord(VOID *Record) {
  return SmbiosBootServices->FreePool(Record);
}

UINT16 SmbiosScanLength(const UINT8 *Structure, UINT16 Available, BOOLEAN *Terminated) {
  *Terminated = FALSE;
  if (Available < 2) {
    return Available;  // not even the Length byte
  }
  for (UINT32 Position = Structure[1]; Position + 1 < Available; Position++) {
    if (Structure[Position] == 0 && Structure[Position + 1] == 0) {
      *Terminated = TRUE;
      return (UINT16)(Position + 2);
    }
  }
  return Available;
}

BOOLEAN SmbiosMeasure(const UINT8 *Structure, UINT16 Available, UINT16 *Length) {
  BOOLEAN Terminated = FALSE;
  UINT16 Measured = SmbiosScanLength(Structure, Available, &Terminated);
  if (!Terminated || Structure[1] < sizeof(SMBIOS_RECORD_HEADER)) {
    return FALSE;
  }
  *Length = Measured;
  return TRUE;
}

// Bounds come from the entry point in place, tested as the lookup tests its
// copy, so the services stay within the table also when called directly.
UINT16 SmbiosReadableBytes(const UINT8 *Structure) {
  SMBIOS_TABLE Table;
  if (SmbiosCurrentTable(&Table)) {
    UINTN Start = (UINTN)Table.Start;
    UINTN End = Start + Table.Length;
    UINTN At = (UINTN)Structure;
    if (At >= Start && At < End) {
      return (UINT16)(End - At);
    }
  }
  return 0xFFFF;
}

const UINT8 *SmbiosStringAt(const UINT8 *Structure, UINT16 End, UINT16 Number, UINT16 *Length) {
  UINT32 Position = End >= 2 ? Structure[1] : End;
  // Without strings the formatted area is followed by two NULs.
  if (Number == 0 || Position >= End ||
      (Structure[Position] == 0 && (Position + 1 >= End || Structure[Position + 1] == 0))) {
    return nullptr;
  }
  // Every NUL ends a string, an empty one among them.
  for (UINT16 Passed = 1; Passed < Number && Position < End; Position++) {
    if (Structure[Position] == 0) Passed++;
  }
  // Past End, or on the closing NUL: no such string.
  if (Position >= End || (Structure[Position] == 0 && Position + 1 >= End)) return nullptr;
  // A string that End cuts short ends there.
  UINT32 Stop = Position;
  while (Stop < End && Structure[Stop] != 0) Stop++;
  *Length = (UINT16)(Stop - Position);
  return Structure + Position;
}

EFI_STATUS SmbiosFetchString(const UINT8 *Structure, UINT16 End, UINT16 StringNumber,
                             CHAR8 *Field) {
  // String 0, or a number past the last string: an empty text, as for a
  // structure without strings. One too long for the field fills it.
  UINT16 Length = 0;
  const UINT8 *Text = SmbiosStringAt(Structure, End, StringNumber, &Length);
  for (UINT16 Index = 0; Index < Length && Index < SmbiosTextFieldSize; Index++) {
    Field[Index] = (CHAR8)Text[Index];
  }
  if (Length >= SmbiosTextFieldSize) return SMBIOS_ERROR_STRING_TOO_LONG;
  Field[Length] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS SmbiosGetString(const VOID *Structure, UINT16 StringNumber, CHAR8 *Field) {
  const auto *Raw = static_cast<const UINT8 *>(Structure);
  UINT16 End = 0;
  if (StringNumber != 0) {
    BOOLEAN Terminated = FALSE;
    End = SmbiosScanLength(Raw, SmbiosReadableBytes(Raw), &Terminated);
  }
  return SmbiosFetchString(Raw, End, StringNumber, Field);
}

BOOLEAN SmbiosIsDecodableType(UINT8 Type) {
  return SmbiosTypeHasDecoding(Type) ? TRUE : FALSE;
}

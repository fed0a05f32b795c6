// SMBIOS table access: the 2.x (or, without one, the 3.x) entry point from
// the EFI configuration table and the structure walk by type, by handle or
// both.
#include "base/ConfigurationTable.h"
#include "smbios/SmbiosInternal.h"
#include "smbios/SmbiosLayouts.h"

SMBIOS_ENTRY_POINT *SmbiosEntryPoint IMAGE_STATE = nullptr;
SMBIOS3_ENTRY_POINT *Smbios3EntryPoint IMAGE_STATE = nullptr;

namespace {

constexpr UINT8 SmbiosAnchor[4] = {'_', 'S', 'M', '_'};
constexpr UINT8 Smbios3Anchor[5] = {'_', 'S', 'M', '3', '_'};

template <UINT32 N>
BOOLEAN AnchorIs(const UINT8 *Bytes, const UINT8 (&Anchor)[N]) {
  for (UINT32 Index = 0; Index < N; Index++) {
    if (Bytes[Index] != Anchor[Index]) {
      return FALSE;
    }
  }
  return TRUE;
}

// The 2.x table's bounds come from a copy of its entry point, taken and
// tested afresh for every lookup.
EFI_STATUS TableOf2x(SMBIOS_TABLE *Table) {
  SMBIOS_ENTRY_POINT *Copy = nullptr;
  EFI_STATUS Status = SmbiosGetEntryPoint(&Copy);
  if (EFI_ERROR(Status)) {
    return Status;  // no copy is handed out with an error
  }
  Table->Start = (const UINT8 *)(UINTN)Copy->StructureTableAddress;
  Table->Length = Copy->StructureTableLength;
  Table->Count = Copy->NumberOfSmbiosStructures;
  Table->EndsAtEndOfTable = FALSE;
  SmbiosFreeRecord(Copy);
  return EFI_SUCCESS;
}

EFI_STATUS Lookup(UINT16 Type, UINT16 Handle, VOID **Record, UINT16 *Size, UINT16 *Cursor,
                  BOOLEAN AlwaysRaw) {
  BOOLEAN ByType = Type != SmbiosAnyType;
  BOOLEAN ByHandle = Handle != SmbiosAnyHandle;

  SMBIOS_TABLE Walked = {};
  EFI_STATUS Status = EFI_SUCCESS;
  if (Smbios3EntryPoint != nullptr) {
    SmbiosCurrentTable(&Walked);
  } else {
    Status = TableOf2x(&Walked);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  const UINT8 *Table = Walked.Start;
  if (ByHandle && Cursor == nullptr) {
    return SMBIOS_ERROR_NO_TABLE;
  }
  // A handle search always covers the whole table.
  UINT16 Offset = Cursor != nullptr ? *Cursor : 0;
  if (ByHandle || Offset == SmbiosCursorStart) {
    Offset = 0;
  }
  BOOLEAN Raw = AlwaysRaw;
  EFI_STATUS Pending = EFI_SUCCESS;
  if (!AlwaysRaw && ByType && !SmbiosIsDecodableType((UINT8)Type)) {
    Raw = TRUE;
    Pending = SMBIOS_ERROR_NOT_DECODED;
  }
  UINT16 Count = Walked.Count;
  UINT16 TableLength = Walked.Length;

  // A cursor beyond the table, a count larger than the table holds, or a
  // table length of 0 simply end the walk: the offset never passes the
  // Structure Table Length, so the 16-bit arithmetic cannot wrap.
  BOOLEAN Found = FALSE;
  for (UINT16 Visited = 0; Visited < Count && Offset < TableLength; Visited++) {
    const UINT8 *Structure = Table + Offset;
    UINT16 Length = 0;
    // A structure that cannot be measured inside the table (header shorter
    // than 4 bytes, strings running past the table's end) cannot be stepped
    // over either: the walk ends before it, as if the table ended there.
    if (!SmbiosMeasure(Structure, (UINT16)(TableLength - Offset), &Length)) {
      break;
    }
    UINT8 StructureType = Structure[0];
    UINT16 StructureHandle = (UINT16)(Structure[2] | (Structure[3] << 8));
    if ((ByType && StructureType != Type) || (ByHandle && StructureHandle != Handle)) {
      Offset = (UINT16)(Offset + Length);
      if (Walked.EndsAtEndOfTable && StructureType == SmbiosTypeEndOfTable) {
        break;  // what lies behind it up to the maximum size is no structure
      }
      continue;
    }
    if (Raw) {
      *Size = Length;
      *Record = SmbiosAllocatePool(Length);
      if (*Record == nullptr) {
        return EFI_BUFFER_TOO_SMALL;
      }
      SmbiosCopyMem(*Record, Structure, Length);
      Status = Pending;
    } else {
      *Size = SmbiosDecodeMeasured(StructureType, Record, Structure, Length);
      // A type without decoding (a match of Type 0xFFFF) gives no record and
      // size 0. A size without a record is a failed pool allocation, reported
      // as in raw mode: the size that could not be had, the cursor left alone.
      if (*Record == nullptr && *Size != 0) {
        return EFI_BUFFER_TOO_SMALL;
      }
      Status = EFI_SUCCESS;
    }
    Offset = (UINT16)(Offset + Length);
    Found = TRUE;
    break;
  }
  if (!Found) {
    Status = SMBIOS_ERROR_NOT_FOUND;
    Offset = SmbiosCursorStart;
  }
  if (Cursor != nullptr) {
    *Cursor = Offset;
  }
  return Status;
}

}  // namespace

// The anchor first: something else under the GUID is read no further.
BOOLEAN SmbiosEntryPointUsable(const SMBIOS_ENTRY_POINT *EntryPoint) {
  return AnchorIs(EntryPoint->AnchorString, SmbiosAnchor) &&
         EntryPoint->EntryPointLength >= SmbiosMinimumEntryPointLength;
}

BOOLEAN Smbios3EntryPointUsable(const SMBIOS3_ENTRY_POINT *EntryPoint) {
  return AnchorIs(EntryPoint->AnchorString, Smbios3Anchor) &&
         EntryPoint->EntryPointLength >= Smbios3MinimumEntryPointLength;
}

BOOLEAN SmbiosCurrentTable(SMBIOS_TABLE *Table) {
  if (Smbios3EntryPoint != nullptr) {
    const SMBIOS3_ENTRY_POINT *EntryPoint = Smbios3EntryPoint;
    UINT32 Maximum = EntryPoint->StructureTableMaximumSize;
    Table->Start = (const UINT8 *)(UINTN)EntryPoint->StructureTableAddress;
    Table->Length = Maximum < Smbios3WalkLimit ? (UINT16)Maximum : Smbios3WalkLimit;
    Table->Count = 0xFFFF;
    Table->EndsAtEndOfTable = TRUE;
    return TRUE;
  }
  const SMBIOS_ENTRY_POINT *EntryPoint = SmbiosEntryPoint;
  if (EntryPoint == nullptr || !SmbiosEntryPointUsable(EntryPoint)) {
    return FALSE;
  }
  Table->Start = (const UINT8 *)(UINTN)EntryPoint->StructureTableAddress;
  Table->Length = EntryPoint->StructureTableLength;
  Table->Count = EntryPoint->NumberOfSmbiosStructures;
  Table->EndsAtEndOfTable = FALSE;
  return TRUE;
}

EFI_STATUS SmbiosInitialize(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  SmbiosBootServices = SystemTable->BootServices;
  InitializeLib(ImageHandle, SystemTable);
  // No entry point of an earlier search outlives this one: a 3.x-only
  // firmware would otherwise leave SmbiosGetEntryPoint a stale one to read.
  const EFI_GUID SmbiosTableGuid = SMBIOS_TABLE_GUID;
  SmbiosEntryPoint = (SMBIOS_ENTRY_POINT *)EfiPublishedTable(SystemTable, SmbiosTableGuid);
  BOOLEAN Have2x = SmbiosEntryPoint != nullptr;
  Smbios3EntryPoint = nullptr;
  if (Have2x && SmbiosEntryPointUsable(SmbiosEntryPoint)) {
    return EFI_SUCCESS;  // with both, the 2.x table stays the one read
  }
  const EFI_GUID Smbios3TableGuid = SMBIOS3_TABLE_GUID;
  VOID *Found3 = EfiPublishedTable(SystemTable, Smbios3TableGuid);
  if (Found3 != nullptr && Smbios3EntryPointUsable((SMBIOS3_ENTRY_POINT *)Found3)) {
    Smbios3EntryPoint = (SMBIOS3_ENTRY_POINT *)Found3;
    return EFI_SUCCESS;
  }
  return Have2x ? EFI_SUCCESS : SMBIOS_ERROR_NO_TABLE;
}

EFI_STATUS SmbiosGetEntryPoint(SMBIOS_ENTRY_POINT **EntryPoint) {
  *EntryPoint = nullptr;
  // Tested in place, before anything is copied: an entry point too short for
  // the fields read, or with another anchor, gives no copy at all, so the
  // copy is never read beyond its own length.
  if (SmbiosEntryPoint == nullptr || !SmbiosEntryPointUsable(SmbiosEntryPoint)) {
    return SMBIOS_ERROR_NOT_FOUND;
  }
  UINT8 Length = SmbiosEntryPoint->EntryPointLength;
  auto *Copy = static_cast<SMBIOS_ENTRY_POINT *>(SmbiosAllocatePool(Length));
  if (Copy == nullptr) {
    return SMBIOS_ERROR_NOT_FOUND;
  }
  SmbiosCopyMem(Copy, SmbiosEntryPoint, Length);
  *EntryPoint = Copy;
  return EFI_SUCCESS;
}

EFI_STATUS SmbiosGetStructure(UINT16 Type, UINT16 Handle, VOID **Record, UINT16 *Size,
                              UINT16 *Cursor) {
  return Lookup(Type, Handle, Record, Size, Cursor, FALSE);
}

EFI_STATUS SmbiosGetRawStructure(UINT16 Type, UINT16 Handle, VOID **Record, UINT16 *Size,
                                 UINT16 *Cursor) {
  return Lookup(Type, Handle, Record, Size, Cursor, TRUE);
}

// SMBIOS table access: the entry point from the EFI configuration table (the
// 2.x one, or the 3.x one where firmware publishes no 2.x entry point),
// structure lookup by type and/or handle, raw copies and decoded records.
//
// Records handed out by a lookup (with EFI_SUCCESS, or SMBIOS_ERROR_NOT_DECODED
// for a raw copy) are pool buffers that the caller releases with
// SmbiosFreeRecord.
#pragma once

#include "base/EfiBase.h"

// The library's own statuses: error bit set, module 03h in bits 16..23.
#define SMBIOS_ERROR_STRING_TOO_LONG 0xC000000000030001ULL
#define SMBIOS_ERROR_NOT_FOUND       0xC000000000030002ULL
#define SMBIOS_ERROR_NOT_DECODED     0xC000000000030003ULL
#define SMBIOS_ERROR_NO_TABLE        0xC000000000030004ULL
#include "smbios/decoded_records/SmbiosDecodedRecord.h"

constexpr UINT16 SmbiosAnyType = 0xFFFF;
constexpr UINT16 SmbiosAnyHandle = 0xFFFF;
constexpr UINT16 SmbiosCursorStart = 0xFFFF;  // in: walk from the first structure; out: no match
constexpr UINT8 SmbiosTypeIpmiDeviceInformation = 38;

#pragma pack(push, 1)

// The SMBIOS 2.1 (32-bit) entry point, "_SM_".
typedef struct {
  UINT8 AnchorString[4];
  UINT8 EntryPointChecksum;
  UINT8 EntryPointLength;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT16 MaximumStructureSize;
  UINT8 EntryPointRevision;
  UINT8 FormattedArea[5];
  UINT8 IntermediateAnchorString[5];
  UINT8 IntermediateChecksum;
  UINT16 StructureTableLength;
  UINT32 StructureTableAddress;
  UINT16 NumberOfSmbiosStructures;
  UINT8 SmbiosBcdRevision;
} SMBIOS_ENTRY_POINT;

// The SMBIOS 3.0 (64-bit) entry point, "_SM3_".
typedef struct {
  UINT8 AnchorString[5];
  UINT8 EntryPointChecksum;
  UINT8 EntryPointLength;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
  UINT8 DocRev;
  UINT8 EntryPointRevision;
  UINT8 Reserved;
  UINT32 StructureTableMaximumSize;
  UINT64 StructureTableAddress;
} SMBIOS3_ENTRY_POINT;

#pragma pack(pop)

SMBIOS_RECORD_SIZE(SMBIOS_ENTRY_POINT, 31);
SMBIOS_FIELD_AT(SMBIOS_ENTRY_POINT, EntryPointLength, 5);
SMBIOS_FIELD_AT(SMBIOS_ENTRY_POINT, StructureTableLength, 22);
SMBIOS_FIELD_AT(SMBIOS_ENTRY_POINT, StructureTableAddress, 24);
SMBIOS_FIELD_AT(SMBIOS_ENTRY_POINT, NumberOfSmbiosStructures, 28);

SMBIOS_RECORD_SIZE(SMBIOS3_ENTRY_POINT, 24);
SMBIOS_FIELD_AT(SMBIOS3_ENTRY_POINT, EntryPointLength, 6);
SMBIOS_FIELD_AT(SMBIOS3_ENTRY_POINT, StructureTableMaximumSize, 12);
SMBIOS_FIELD_AT(SMBIOS3_ENTRY_POINT, StructureTableAddress, 16);

// The shortest entry point read: through Number of SMBIOS Structures. The 2.1
// standard's own 0x1E (one short of the real 0x1F) is still accepted.
constexpr UINT8 SmbiosMinimumEntryPointLength = 30;

// The shortest 3.x entry point read: through Structure Table Address.
constexpr UINT8 Smbios3MinimumEntryPointLength = sizeof(SMBIOS3_ENTRY_POINT);
// A 3.x table has no structure count and may be larger than a 16-bit cursor
// reaches: its walk ends after the End-of-Table structure (type 127), or at
// this many bytes, whichever comes first (0xFFFF stays the cursor's "none").
constexpr UINT16 Smbios3WalkLimit = 0xFFFE;

extern EFI_BOOT_SERVICES *SmbiosBootServices;
extern SMBIOS_ENTRY_POINT *SmbiosEntryPoint;
// Set by SmbiosInitialize only when no usable 2.x entry point is published
// and a usable 3.x one is; the lookups then walk its table.
extern SMBIOS3_ENTRY_POINT *Smbios3EntryPoint;

// ---- table access and lookup ----
// Finds the table the lookups read: the 2.x entry point under
// SMBIOS_TABLE_GUID when it is usable ("_SM_", long enough), else a usable
// 3.x one ("_SM3_") under SMBIOS3_TABLE_GUID. Returns EFI_SUCCESS when either
// is there (also for an unusable 2.x one without a 3.x one: the lookups then
// give SMBIOS_ERROR_NOT_FOUND); SMBIOS_ERROR_NO_TABLE when neither GUID has
// an entry.
EFI_STATUS SmbiosInitialize(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// The 2.x entry point. The copy is the caller's to release. A foreign anchor or an entry point too
// short for the fields read gives SMBIOS_ERROR_NOT_FOUND and no copy (NULL):
// its length byte cannot be trusted to say how much may be read.
EFI_STATUS SmbiosGetEntryPoint(SMBIOS_ENTRY_POINT **EntryPoint);
EFI_STATUS SmbiosGetStructure(UINT16 Type, UINT16 Handle, VOID **Record, UINT16 *Size,
                              UINT16 *Cursor);
EFI_STATUS SmbiosGetRawStructure(UINT16 Type, UINT16 Handle, VOID **Record, UINT16 *Size,
                                 UINT16 *Cursor);

// ---- decoder ----
UINT16 SmbiosDecodeStructure(UINT8 Type, VOID **Record, const VOID *Structure);

// ---- structure services ----
VOID *SmbiosAllocatePool(UINT64 Size);
VOID SmbiosCopyMem(VOID *Destination, const VOID *Source, UINT64 Length);
EFI_STATUS SmbiosFreeRecord(VOID *Record);
EFI_STATUS SmbiosGetString(const VOID *Structure, UINT16 StringNumber, CHAR8 *Field);
// String Number (from 1) of a structure whose first End bytes may be read:
// its text, *Length bytes without a NUL, or NULL for 0 or a number past the
// structure's strings.
const UINT8 *SmbiosStringAt(const UINT8 *Structure, UINT16 End, UINT16 Number, UINT16 *Length);
BOOLEAN SmbiosIsDecodableType(UINT8 Type);

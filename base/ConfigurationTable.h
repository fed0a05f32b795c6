// The tables firmware publishes in the system table's configuration table
// (SMBIOS entry points, the ACPI RSDP).
#pragma once

#include "base/EfiBase.h"

inline BOOLEAN EfiGuidIs(const EFI_GUID &A, const EFI_GUID &B) {
  const UINT8 *X = (const UINT8 *)&A;
  const UINT8 *Y = (const UINT8 *)&B;
  for (UINTN Index = 0; Index < sizeof(EFI_GUID); Index++) {
    if (X[Index] != Y[Index]) return FALSE;
  }
  return TRUE;
}

// The table of the first entry published under Guid in SystemTable's
// configuration table, or NULL. Read from the system table given, not
// gnu-efi's: the library keeps the first one it was initialized with, which
// may be an image's load-time copy, stale once a table is published later.
inline VOID *EfiPublishedTable(const EFI_SYSTEM_TABLE *SystemTable, const EFI_GUID &Guid) {
  if (SystemTable == nullptr || SystemTable->ConfigurationTable == nullptr) return nullptr;
  for (UINTN Entry = 0; Entry < SystemTable->NumberOfTableEntries; Entry++) {
    const EFI_CONFIGURATION_TABLE &Config = SystemTable->ConfigurationTable[Entry];
    if (EfiGuidIs(Config.VendorGuid, Guid)) return Config.VendorTable;
  }
  return nullptr;
}

#include "acpi/Acpi.h"

#include "base/ConfigurationTable.h"

namespace {

EFI_GUID Acpi20TableGuid = ACPI_20_TABLE_GUID;

constexpr CHAR8 RsdpSignature[8] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '};
constexpr UINT8 RsdpXsdtRevision = 2;

// The RSDP is read no further than its 20-byte ACPI 1.0 part until that
// part's signature and checksum hold and its revision says the rest exists.
const ACPI_RSDP *UsableRsdp(const VOID *Candidate) {
  const auto *Rsdp = (const ACPI_RSDP *)Candidate;
  if (Rsdp == nullptr) return nullptr;
  for (UINTN Index = 0; Index < sizeof(RsdpSignature); Index++) {
    if (Rsdp->Signature[Index] != RsdpSignature[Index]) return nullptr;
  }
  if (!AcpiChecksumValid(Rsdp, AcpiRsdpV1Length) || Rsdp->Revision < RsdpXsdtRevision) {
    return nullptr;
  }
  if (Rsdp->Length < sizeof(ACPI_RSDP) || Rsdp->Length > AcpiMaxTableLength ||
      !AcpiChecksumValid(Rsdp, Rsdp->Length) || Rsdp->XsdtAddress == 0) {
    return nullptr;
  }
  return Rsdp;
}

// Only the signature and length are read before the bounds hold; the
// checksum then covers what the caller will read.
const ACPI_TABLE_HEADER *UsableTable(UINT64 Address, UINT32 Signature, UINT32 MinLength) {
  const auto *Header = (const ACPI_TABLE_HEADER *)(UINTN)Address;
  if (Header == nullptr || Header->Signature != Signature) return nullptr;
  if (Header->Length < MinLength || Header->Length > AcpiMaxTableLength) return nullptr;
  return AcpiChecksumValid(Header, Header->Length) ? Header : nullptr;
}

const ACPI_TABLE_HEADER *FindXsdt(EFI_SYSTEM_TABLE *SystemTable) {
  // One ACPI 2.0 entry is published; a broken one leaves no other to try.
  const ACPI_RSDP *Rsdp = UsableRsdp(EfiPublishedTable(SystemTable, Acpi20TableGuid));
  if (Rsdp == nullptr) return nullptr;
  return UsableTable(Rsdp->XsdtAddress, AcpiSignatureXsdt, sizeof(ACPI_TABLE_HEADER));
}

}  // namespace

BOOLEAN AcpiChecksumValid(const VOID *Bytes, UINT32 Length) {
  const UINT8 *Byte = (const UINT8 *)Bytes;
  UINT8 Sum = 0;
  for (UINT32 Index = 0; Index < Length; Index++) Sum = (UINT8)(Sum + Byte[Index]);
  return Sum == 0;
}

EFI_STATUS AcpiFindTable(EFI_SYSTEM_TABLE *SystemTable, UINT32 Signature, UINT32 MinLength,
                         UINT32 *Index, const ACPI_TABLE_HEADER **Table) {
  if (MinLength < sizeof(ACPI_TABLE_HEADER)) MinLength = sizeof(ACPI_TABLE_HEADER);
  const ACPI_TABLE_HEADER *Xsdt = FindXsdt(SystemTable);
  if (Xsdt == nullptr) return EFI_NOT_FOUND;
  // 64-bit entries after the header; a partial entry at the end is none.
  const UINT8 *Entries = (const UINT8 *)Xsdt + sizeof(ACPI_TABLE_HEADER);
  UINT32 Count = (Xsdt->Length - (UINT32)sizeof(ACPI_TABLE_HEADER)) / sizeof(UINT64);
  for (UINT32 Entry = *Index; Entry < Count; Entry++) {
    // The entries sit at offset 36: not 8-byte aligned.
    UINT64 Address = 0;
    for (UINT32 Byte = 0; Byte < sizeof(UINT64); Byte++) {
      Address |= (UINT64)Entries[Entry * sizeof(UINT64) + Byte] << (8 * Byte);
    }
    const ACPI_TABLE_HEADER *Found = UsableTable(Address, Signature, MinLength);
    if (Found != nullptr) {
      *Index = Entry + 1;
      *Table = Found;
      return EFI_SUCCESS;
    }
  }
  *Index = Count;
  return EFI_NOT_FOUND;
}

// The firmware's ACPI tables: the ACPI 2.0 RSDP from the EFI configuration
// table, its XSDT, and the tables it lists, each checked (signature,
// length, checksum) before any of its fields is used.
#pragma once

#include "base/EfiBase.h"

#pragma pack(push, 1)
// Root System Description Pointer, ACPI 2.0 and later (ACPI 5.2.5.3).
typedef struct {
  CHAR8 Signature[8];  // "RSD PTR "
  UINT8 Checksum;      // of the first 20 bytes
  CHAR8 OemId[6];
  UINT8 Revision;      // 2 or more: the XSDT fields are there
  UINT32 RsdtAddress;
  UINT32 Length;       // of the whole structure
  UINT64 XsdtAddress;
  UINT8 ExtendedChecksum;  // of Length bytes
  UINT8 Reserved[3];
} ACPI_RSDP;

// The header every description table starts with (ACPI 5.2.6).
typedef struct {
  UINT32 Signature;
  UINT32 Length;  // of the whole table, header included
  UINT8 Revision;
  UINT8 Checksum;  // the table's Length bytes sum to 0
  CHAR8 OemId[6];
  CHAR8 OemTableId[8];
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
} ACPI_TABLE_HEADER;

// Generic Address Structure (ACPI 5.2.3.2).
typedef struct {
  UINT8 AddressSpaceId;  // 0 system memory, 1 system I/O, 4 SMBus
  UINT8 RegisterBitWidth;
  UINT8 RegisterBitOffset;
  UINT8 AccessSize;
  UINT64 Address;
} ACPI_GAS;
#pragma pack(pop)

static_assert(sizeof(ACPI_RSDP) == 36, "ACPI 2.0 RSDP");
static_assert(__builtin_offsetof(ACPI_RSDP, Length) == 20, "RSDP layout");
static_assert(__builtin_offsetof(ACPI_RSDP, XsdtAddress) == 24, "RSDP layout");
static_assert(__builtin_offsetof(ACPI_RSDP, ExtendedChecksum) == 32, "RSDP layout");
static_assert(sizeof(ACPI_TABLE_HEADER) == 36, "description header");
static_assert(sizeof(ACPI_GAS) == 12, "GAS");
static_assert(__builtin_offsetof(ACPI_GAS, Address) == 4, "GAS layout");

// A signature as the header's first four bytes read little-endian.
constexpr UINT32 AcpiSignature(const char (&Text)[5]) {
  return (UINT32)(UINT8)Text[0] | (UINT32)(UINT8)Text[1] << 8 | (UINT32)(UINT8)Text[2] << 16 |
         (UINT32)(UINT8)Text[3] << 24;
}
constexpr UINT32 AcpiSignatureXsdt = AcpiSignature("XSDT");
constexpr UINT32 AcpiSignatureSpmi = AcpiSignature("SPMI");

// The RSDP's first checksum covers the ACPI 1.0 part, before Length.
constexpr UINT32 AcpiRsdpV1Length = 20;
// No table the driver reads comes near this; a larger Length is taken for a
// corrupt header rather than summed over (and read) that far.
constexpr UINT32 AcpiMaxTableLength = 0x10000;

// TRUE when the Length bytes at Bytes sum to 0 modulo 256.
BOOLEAN AcpiChecksumValid(const VOID *Bytes, UINT32 Length);

// Returns the next table with Signature that the XSDT lists, from *Index on
// (0 to begin), whose Length lies between MinLength and AcpiMaxTableLength
// and whose checksum holds; tables that fail these are passed over. *Index
// is advanced past the table returned, so that a second call finds the next.
// @param SystemTable  the table whose configuration table holds the RSDP
//                     (ACPI_20_TABLE_GUID).
// @param Signature    e.g. AcpiSignatureSpmi.
// @param MinLength    the least Length the caller reads (at least the header).
// @param Index        in: the XSDT entry to start at; out: the one after the
//                     table returned.
// @param Table        out: the table, valid for Length bytes.
// @retval EFI_SUCCESS    *Table found.
// @retval EFI_NOT_FOUND  no further such table, or no usable RSDP or XSDT
//                        (missing, revision below 2, a length out of bounds,
//                        a checksum that fails).
EFI_STATUS AcpiFindTable(EFI_SYSTEM_TABLE *SystemTable, UINT32 Signature, UINT32 MinLength,
                         UINT32 *Index, const ACPI_TABLE_HEADER **Table);

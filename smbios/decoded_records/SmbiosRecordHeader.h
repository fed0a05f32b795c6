// Common parts of the decoded SMBIOS records: the 4-byte structure header and
// the 64-byte text field that replaces a raw string number.
//
// Records are packed byte layouts (SMBIOS fields sit at odd offsets); every
// multi-byte field holds the raw structure's little-endian bytes unchanged.
#pragma once

#include "base/EfiBase.h"

#define SMBIOS_RECORD_SIZE(Record, Size) \
  static_assert(sizeof(Record) == (Size), #Record " size")
#define SMBIOS_FIELD_AT(Record, Field, Offset) \
  static_assert(__builtin_offsetof(Record, Field) == (Offset), #Record "." #Field " offset")

constexpr UINT16 SmbiosTextFieldSize = 64;

#pragma pack(push, 1)

typedef struct {
  UINT8 Type;
  UINT8 Length;  // of the raw formatted area, not of the record
  UINT16 Handle;
} SMBIOS_RECORD_HEADER;

// Up to 63 characters and a NUL, or the first 64 characters of a longer
// string without one: read it bounded at 64 bytes.
typedef CHAR8 SMBIOS_TEXT_FIELD[SmbiosTextFieldSize];

// Types 126 (Inactive) and 127 (End-of-Table) decode to the header alone.
typedef struct {
  SMBIOS_RECORD_HEADER Header;
} SMBIOS_HEADER_ONLY_RECORD;

#pragma pack(pop)

SMBIOS_RECORD_SIZE(SMBIOS_RECORD_HEADER, 4);
SMBIOS_FIELD_AT(SMBIOS_RECORD_HEADER, Type, 0);
SMBIOS_FIELD_AT(SMBIOS_RECORD_HEADER, Length, 1);
SMBIOS_FIELD_AT(SMBIOS_RECORD_HEADER, Handle, 2);
SMBIOS_RECORD_SIZE(SMBIOS_TEXT_FIELD, 64);
SMBIOS_RECORD_SIZE(SMBIOS_HEADER_ONLY_RECORD, 4);

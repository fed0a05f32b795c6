// FRU inventory areas (IPMI Platform Management FRU Information Storage
// Definition v1.0): the common header, the chassis, board and product info
// areas and their type/length-coded fields, decoded to ipmitool's lines.
// Pure functions over bytes.
#pragma once

#include "base/EfiBase.h"

constexpr UINTN FruHeaderSize = 8;

// Indexes of the area offsets in the common header, in the order printed.
enum FRU_AREA : UINT8 { FruAreaChassis = 2, FruAreaBoard = 3, FruAreaProduct = 4 };

// The common header's format version (bits 3:0), 1 for this definition.
constexpr UINT8 FruFormatVersion = 0x01;

// Bytes that sum to zero modulo 256, as headers and areas must.
BOOLEAN FruChecksumOk(const UINT8 *Bytes, UINTN Size);

// One decoded line: Name is ipmitool's field name ("Board Mfg"), Text its
// value.
typedef VOID (*FRU_LINE)(VOID *Context, const char *Name, const char *Text);

// Decodes one info area (Size bytes, from its version byte on) into lines.
// Fields that are empty, and the FRU File ID, give no line, as in ipmitool.
// The end-of-fields mark C1h ends the area wherever it stands: predefined
// fields after it are not there.
// Returns FALSE when a field runs past the area or the end-of-fields mark is
// missing (the lines before it are given).
BOOLEAN FruDecodeArea(FRU_AREA Area, const UINT8 *Bytes, UINTN Size, FRU_LINE Line,
                      VOID *Context);

// A field's text by its type/length byte: 8-bit ASCII as is, 6-bit packed
// ASCII, BCD plus, binary as lower-case hex. Returns Text (NUL-terminated,
// cut at Size).
char *FruFieldText(UINT8 TypeLength, const UINT8 *Data, char *Text, UINTN Size);

// The board's manufacturing date, minutes since 1996-01-01 00:00 UTC, as
// "Mon Jan  1 00:01:00 1996 UTC"; 0 is "Unspecified". Returns Text.
char *FruDateText(UINT32 Minutes, char *Text, UINTN Size);

// The SMBIOS chassis type name ipmitool gives a chassis type byte.
const char *FruChassisTypeText(UINT8 Type);

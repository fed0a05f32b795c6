// Bounded helpers shared by the lookup, the decoder and the structure
// services. Every read of a structure goes through a byte count that ends at
// the structure table's end (or at the structure's own double NUL), so a
// malformed table is never read past.
#pragma once

#include "smbios/Smbios.h"

// TRUE for an entry point this library reads: the "_SM_" anchor and a length
// covering every field used. Reads bytes 0 to 5 of it at most.
BOOLEAN SmbiosEntryPointUsable(const SMBIOS_ENTRY_POINT *EntryPoint);
// The same for a 3.x entry point: "_SM3_" and a length covering the table
// address. Reads bytes 0 to 6 of it at most.
BOOLEAN Smbios3EntryPointUsable(const SMBIOS3_ENTRY_POINT *EntryPoint);

// The structure table the lookups walk. Length bounds every read; Count
// bounds the structures visited (2.x); EndsAtEndOfTable ends the walk after
// type 127 (3.x, which counts no structures).
struct SMBIOS_TABLE {
  const UINT8 *Start;
  UINT16 Length;
  UINT16 Count;
  BOOLEAN EndsAtEndOfTable;
};
// The table of the entry point in use, read in place. FALSE when there is
// none usable.
BOOLEAN SmbiosCurrentTable(SMBIOS_TABLE *Table);

// How many bytes may be read from Structure on: to the end of the published
// structure table when Structure lies in it. Anything else is a caller's own
// buffer (a raw copy the lookup handed out is one), trusted to be well formed;
// the 16-bit count still ends there.
UINT16 SmbiosReadableBytes(const UINT8 *Structure);

// The structure's length with its string set and closing double NUL, the scan
// stopping after Available bytes; *Terminated tells whether the double NUL was
// found (if not, the result is Available).
UINT16 SmbiosScanLength(const UINT8 *Structure, UINT16 Available, BOOLEAN *Terminated);

// TRUE when the structure has a whole header (Length 4 or more) and its
// double NUL lies within Available bytes; *Length is then its full length.
BOOLEAN SmbiosMeasure(const UINT8 *Structure, UINT16 Available, UINT16 *Length);

// String StringNumber of a structure whose first End bytes may be read.
EFI_STATUS SmbiosFetchString(const UINT8 *Structure, UINT16 End, UINT16 StringNumber,
                             CHAR8 *Field);

// The decoder for a structure already measured (Length: its full length).
// Returns the record's size, 0 for a type without decoding; when the pool
// allocation fails, *Record stays NULL and the size is still returned.
UINT16 SmbiosDecodeMeasured(UINT8 Type, VOID **Record, const UINT8 *Structure, UINT16 Length);

// smbios: the SMBIOS table as dmidecode 3.4 shows it, with dmidecode's -t, -H,
// -u, -q, -s, --dump-bin and --from-dump. The 2.x table is read through the
// project's library; a table that firmware publishes only with an SMBIOS 3
// entry point is walked here, whole (the library, and the driver with it,
// walks such a table only as far as a 16-bit cursor reaches).
#include "base/ConfigurationTable.h"
#include "smbios/Smbios.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

struct TYPE_KEYWORD {
  const char *Word;
  UINT8 Types[5];  // ends at the first 0 after the first entry
  UINT8 Count;
};

// dmidecode's -t keywords and the types each selects.
const TYPE_KEYWORD TypeKeywords[] = {
    {"bios", {0, 13}, 2},
    {"system", {1, 12, 15, 23, 32}, 5},
    {"baseboard", {2, 10, 41}, 3},
    {"chassis", {3}, 1},
    {"processor", {4}, 1},
    {"memory", {5, 6, 16, 17}, 4},
    {"cache", {7}, 1},
    {"connector", {8}, 1},
    {"slot", {9}, 1},
};

// dmidecode's -s keywords: the field each prints, from its type's table.
struct STRING_KEYWORD {
  const char *Word;
  UINT8 Type;
  const char *Label;
};

const STRING_KEYWORD StringKeywords[] = {
    {"bios-vendor", 0, "Vendor"},
    {"bios-version", 0, "Version"},
    {"bios-release-date", 0, "Release Date"},
    {"bios-revision", 0, "BIOS Revision"},
    {"firmware-revision", 0, "Firmware Revision"},
    {"system-manufacturer", 1, "Manufacturer"},
    {"system-product-name", 1, "Product Name"},
    {"system-version", 1, "Version"},
    {"system-serial-number", 1, "Serial Number"},
    {"system-uuid", 1, "UUID"},
    {"system-sku-number", 1, "SKU Number"},
    {"system-family", 1, "Family"},
    {"baseboard-manufacturer", 2, "Manufacturer"},
    {"baseboard-product-name", 2, "Product Name"},
    {"baseboard-version", 2, "Version"},
    {"baseboard-serial-number", 2, "Serial Number"},
    {"baseboard-asset-tag", 2, "Asset Tag"},
    {"chassis-manufacturer", 3, "Manufacturer"},
    {"chassis-type", 3, "Type"},
    {"chassis-version", 3, "Version"},
    {"chassis-serial-number", 3, "Serial Number"},
    {"chassis-asset-tag", 3, "Asset Tag"},
    {"processor-family", 4, "Family"},
    {"processor-manufacturer", 4, "Manufacturer"},
    {"processor-version", 4, "Version"},
    {"processor-frequency", 4, "Current Speed"},
};

struct SMBIOS_OPTIONS {
  UINT8 Types[32];  // a bit per type; all clear: every type
  BOOLEAN ByType;
  BOOLEAN ByHandle;
  UINT16 Handle;
  BOOLEAN Raw;
  BOOLEAN Quiet;
  const STRING_KEYWORD *Keyword;  // -s
  const CHAR16 *DumpTo;           // --dump-bin
  const CHAR16 *DumpFrom;         // --from-dump
};

BOOLEAN Selected(const SMBIOS_OPTIONS &Options, const UINT8 *Structure) {
  if (Options.Keyword != nullptr) return Structure[0] == Options.Keyword->Type;
  if (Options.ByType && (Options.Types[Structure[0] >> 3] >> (Structure[0] & 7) & 1) == 0) {
    return FALSE;
  }
  UINT16 Handle = (UINT16)(Structure[2] | Structure[3] << 8);
  return !Options.ByHandle || Handle == Options.Handle;
}

VOID Select(SMBIOS_OPTIONS *Options, UINT8 Type) {
  Options->ByType = TRUE;
  Options->Types[Type >> 3] |= (UINT8)(1 << (Type & 7));
}

// -t takes a keyword, or numbers separated by commas (empty items are
// skipped, as dmidecode skips them); repeated, the selections add up.
BOOLEAN SelectTypes(SMBIOS_OPTIONS *Options, const CHAR16 *Text) {
  if (Text[0] < '0' || Text[0] > '9') {
    for (const TYPE_KEYWORD &Keyword : TypeKeywords) {
      if (!ToolSame(Text, Keyword.Word)) continue;
      for (UINTN Index = 0; Index < Keyword.Count; Index++) Select(Options, Keyword.Types[Index]);
      return TRUE;
    }
    return FALSE;
  }
  while (*Text != 0) {
    const CHAR16 *End = Text;
    while (*End != 0 && *End != ',') End++;
    CHAR16 Item[8];
    UINTN Size = (UINTN)(End - Text);
    if (Size >= SMBIOS_COUNT(Item)) return FALSE;
    for (UINTN Index = 0; Index < Size; Index++) Item[Index] = Text[Index];
    Item[Size] = 0;
    // Numbers as dmidecode reads them: 0x hex, a leading 0 octal, else decimal.
    UINT64 Type = 0;
    if (Size != 0) {
      if (!ToolParseNumber(Item, 255, &Type)) return FALSE;
      Select(Options, (UINT8)Type);
    }
    Text = *End == ',' ? End + 1 : End;
  }
  return TRUE;
}

// dmidecode's answer to a missing or unknown -s keyword: the list.
EFI_STATUS BadKeyword(IPMI_TOOL *Tool, const CHAR16 *Keyword) {
  if (Keyword == nullptr) {
    ToolError(Tool, EFI_TEXT("ipmi: smbios: string keyword expected\n"));
  } else {
    ToolError(Tool, EFI_TEXT("ipmi: smbios: invalid string keyword '%s'\n"), Keyword);
  }
  ToolError(Tool, EFI_TEXT("Valid string keywords are:\n"));
  for (const STRING_KEYWORD &Row : StringKeywords) ToolError(Tool, EFI_TEXT("  %a\n"), Row.Word);
  return EFI_INVALID_PARAMETER;
}

// dmidecode refuses -t with -H; here both may be given and both must match,
// as the tool's earlier `-t 38 -H 0x27` did. -s, --dump-bin and a selection
// exclude each other, as with dmidecode.
EFI_STATUS ParseOptions(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, SMBIOS_OPTIONS *Options) {
  *Options = {};
  for (UINTN Index = 0; Index < Argc; Index++) {
    const CHAR16 *Option = Argv[Index];
    if (ToolExactly(Option, "-u") || ToolExactly(Option, "--dump")) {
      Options->Raw = TRUE;
      continue;
    }
    if (ToolExactly(Option, "-q") || ToolExactly(Option, "--quiet")) {
      Options->Quiet = TRUE;
      continue;
    }
    BOOLEAN IsType = ToolExactly(Option, "-t") || ToolExactly(Option, "--type");
    BOOLEAN IsHandle = ToolExactly(Option, "-H") || ToolExactly(Option, "--handle");
    BOOLEAN IsString = ToolExactly(Option, "-s") || ToolExactly(Option, "--string");
    BOOLEAN IsDumpTo = ToolExactly(Option, "--dump-bin");
    BOOLEAN IsDumpFrom = ToolExactly(Option, "--from-dump");
    if (!IsType && !IsHandle && !IsString && !IsDumpTo && !IsDumpFrom) {
      return ToolUsageError(Tool, EFI_TEXT("unknown option"), Option);
    }
    if (++Index >= Argc) {
      if (IsString) return BadKeyword(Tool, nullptr);
      return ToolUsageError(Tool, EFI_TEXT("missing value after"), Option);
    }
    const CHAR16 *Value = Argv[Index];
    if (IsType) {
      if (!SelectTypes(Options, Value)) {
        return ToolUsageError(Tool, EFI_TEXT("no type number up to 255 or type keyword:"), Value);
      }
    } else if (IsHandle) {
      // As with dmidecode, the last -H counts.
      UINT64 Handle = 0;
      if (!ToolParseNumber(Value, 0xFFFF, &Handle)) {
        return ToolUsageError(Tool, EFI_TEXT("the handle is a number up to 0xffff, not"), Value);
      }
      Options->ByHandle = TRUE;
      Options->Handle = (UINT16)Handle;
    } else if (IsString) {
      if (Options->Keyword != nullptr) {
        return ToolUsageError(Tool, EFI_TEXT("only one string keyword can be given:"), Value);
      }
      for (const STRING_KEYWORD &Row : StringKeywords) {
        if (ToolSame(Value, Row.Word)) Options->Keyword = &Row;
      }
      if (Options->Keyword == nullptr) return BadKeyword(Tool, Value);
    } else if (IsDumpTo) {
      Options->DumpTo = Value;
    } else {
      Options->DumpFrom = Value;
    }
  }
  UINTN Modes = (Options->Keyword != nullptr) + (Options->DumpTo != nullptr) +
                (Options->ByType || Options->ByHandle);
  if (Modes > 1) {
    return ToolUsageError(Tool, EFI_TEXT("options -s, -t or -H, and --dump-bin exclude each other"),
                          nullptr);
  }
  if (Options->DumpTo != nullptr && Options->DumpFrom != nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("options --from-dump and --dump-bin exclude each other"),
                          nullptr);
  }
  return EFI_SUCCESS;
}

struct WALK {
  IPMI_TOOL *Tool;
  const SMBIOS_OPTIONS *Options;
  UINT16 Version;
  BOOLEAN FromFile;
};

// Neither -q nor -s prints the lines before the structures.
BOOLEAN Preamble(const WALK *Walk) {
  return !Walk->Options->Quiet && Walk->Options->Keyword == nullptr;
}

VOID Show(WALK *Walk, const UINT8 *Structure, UINT16 Size) {
  if (!Selected(*Walk->Options, Structure)) return;
  SMBIOS_VIEW View = {Walk->Tool, Structure, Size, Structure[1], Walk->Version,
                      Walk->Options->Quiet, FALSE, Walk->FromFile};
  const STRING_KEYWORD *Keyword = Walk->Options->Keyword;
  if (Keyword == nullptr) {
    SmbiosShowStructure(&View, Walk->Options->Raw);
    return;
  }
  // The field's value alone, once per structure that holds it.
  View.ValueOnly = TRUE;
  const SMBIOS_FIELD *Field = SmbiosFindField(Keyword->Type, Keyword->Label);
  if (Field != nullptr) SmbiosShowField(&View, Field);
}

VOID PrintVersion(WALK *Walk, UINT8 Major, UINT8 Minor, const UINT8 *DocRev) {
  Walk->Version = (UINT16)(Major << 8 | Minor);
  if (!Preamble(Walk)) return;
  ToolPrint(Walk->Tool, EFI_TEXT("SMBIOS %d.%d"), (UINT32)Major, (UINT32)Minor);
  if (DocRev != nullptr) ToolPrint(Walk->Tool, EFI_TEXT(".%d"), (UINT32)*DocRev);
  ToolPrint(Walk->Tool, EFI_TEXT(" present.\n"));
}

VOID PrintCount(WALK *Walk, UINT16 Count, UINT16 Length) {
  if (Preamble(Walk) && !Walk->Options->ByType) {
    ToolPrint(Walk->Tool, EFI_TEXT("%d structures occupying %d bytes.\n"), (UINT32)Count,
              (UINT32)Length);
  }
}

VOID EndPreamble(WALK *Walk) {
  if (Preamble(Walk)) ToolPrint(Walk->Tool, EFI_TEXT("\n"));
}

// The 2.x table, structure by structure through the library.
EFI_STATUS Walk2(WALK *Walk, const SMBIOS_ENTRY_POINT *EntryPoint,
                 const SMBIOS3_STRUCTURE_TABLE *Also) {
  PrintVersion(Walk, EntryPoint->MajorVersion, EntryPoint->MinorVersion, nullptr);
  if (Also != nullptr && Preamble(Walk)) {
    // Not a dmidecode line: dmidecode reads one entry point, this view the
    // one the driver reads too.
    ToolPrint(Walk->Tool,
              EFI_TEXT("An SMBIOS %d.%d.%d entry point is also present; this is the 2.x table.\n"),
              (UINT32)Also->MajorVersion, (UINT32)Also->MinorVersion, (UINT32)Also->DocRev);
  }
  PrintCount(Walk, EntryPoint->NumberOfSmbiosStructures, EntryPoint->StructureTableLength);
  EndPreamble(Walk);

  // The cursor only moves forward; the bound guards against a table that
  // would lead it in circles all the same.
  UINT16 Cursor = SmbiosCursorStart;
  for (UINTN Step = 0; Step < 0xFFFF; Step++) {
    VOID *Record = nullptr;
    UINT16 Size = 0;
    EFI_STATUS Status = SmbiosGetRawStructure(SmbiosAnyType, SmbiosAnyHandle, &Record, &Size, &Cursor);
    if (Status == SMBIOS_ERROR_NOT_FOUND) return EFI_SUCCESS;
    if (EFI_ERROR(Status)) {
      if (Record != nullptr) SmbiosFreeRecord(Record);
      return ToolFail(Walk->Tool, EFI_TEXT("smbios: SmbiosGetRawStructure"), Status);
    }
    Show(Walk, (const UINT8 *)Record, Size);
    SmbiosFreeRecord(Record);
  }
  return EFI_SUCCESS;
}

// Structures laid out in memory from Table: at most Count of them (0: no
// count), none reaching past Limit, the last one type 127 when EndAt127 (a
// 3.x table has no count). Strings and their double NUL must lie within
// Limit, or the structure cannot be measured: the walk ends before it.
// Returns the bytes the structures take. Walk nullptr: measure only.
UINT32 WalkTable(WALK *Walk, const UINT8 *Table, UINT32 Limit, UINT16 Count, BOOLEAN EndAt127) {
  UINT32 Offset = 0;
  for (UINTN Seen = 0; (Count == 0 || Seen < Count) && Offset + 4 <= Limit; Seen++) {
    const UINT8 *Structure = Table + Offset;
    if (Structure[1] < 4) break;
    UINT32 End = Offset + Structure[1];
    while (End + 1 < Limit && (Table[End] != 0 || Table[End + 1] != 0)) End++;
    if (End + 1 >= Limit) break;
    UINT16 Size = (UINT16)(End + 2 - Offset);
    if (Walk != nullptr) Show(Walk, Structure, Size);
    Offset += Size;
    if (EndAt127 && Structure[0] == 127) break;
  }
  return Offset;
}

const SMBIOS3_STRUCTURE_TABLE *Published3xEntryPoint(const EFI_SYSTEM_TABLE *SystemTable) {
  VOID *Found = EfiPublishedTable(SystemTable, SMBIOS3TableGuid);
  if (Found == nullptr) return nullptr;
  const auto *EntryPoint = (const SMBIOS3_STRUCTURE_TABLE *)Found;
  const UINT8 Anchor[5] = {'_', 'S', 'M', '3', '_'};
  for (UINTN Index = 0; Index < sizeof(Anchor); Index++) {
    if (EntryPoint->AnchorString[Index] != Anchor[Index]) return nullptr;
  }
  return EntryPoint;
}

// ---- dmidecode's dump files: the entry point at 0, the table at 32 ----

constexpr UINT32 DumpTableOffset = 32;
constexpr UINTN Smbios3EntryPointSize = 24;

// An entry point and the structures it leads to, in memory.
struct TABLE {
  const UINT8 *EntryPoint;
  UINTN EntryPointSize;
  BOOLEAN Smbios3;
  const UINT8 *Structures;
  UINT32 Size;  // 2.x: the table's length; 3.x: the bytes up to type 127
};

UINT8 Sum(const UINT8 *Bytes, UINTN Size) {
  UINT8 Total = 0;
  for (UINTN Index = 0; Index < Size; Index++) Total = (UINT8)(Total + Bytes[Index]);
  return Total;
}

BOOLEAN HasAnchor(const UINT8 *Bytes, UINTN Size, const char *Anchor) {
  for (UINTN Index = 0; Anchor[Index] != 0; Index++) {
    if (Index >= Size || Bytes[Index] != (UINT8)Anchor[Index]) return FALSE;
  }
  return TRUE;
}

VOID PutLe(UINT8 *At, UINT64 Value, UINTN Width) {
  for (UINTN Index = 0; Index < Width; Index++, Value >>= 8) At[Index] = (UINT8)Value;
}

// The file's entry point, checked as dmidecode checks it (anchor, length,
// checksums), and a table that lies within the file. FALSE: not a dump.
BOOLEAN ParseDump(const UINT8 *File, UINTN Size, TABLE *Out) {
  *Out = {};
  UINT64 Address = 0, Length = 0;
  if (HasAnchor(File, Size, "_SM3_")) {
    if (Size < Smbios3EntryPointSize || File[6] < Smbios3EntryPointSize || File[6] > Size ||
        Sum(File, File[6]) != 0) {
      return FALSE;
    }
    Out->Smbios3 = TRUE;
    Length = ToolDword(File + 12);
    Address = ToolDword(File + 16) | (UINT64)ToolDword(File + 20) << 32;
  } else if (HasAnchor(File, Size, "_SM_")) {
    if (Size < sizeof(SMBIOS_ENTRY_POINT) || File[5] < SmbiosMinimumEntryPointLength ||
        File[5] > Size || Sum(File, File[5]) != 0 || !HasAnchor(File + 16, 5, "_DMI_") ||
        Sum(File + 16, 15) != 0) {
      return FALSE;
    }
    Length = ToolWord(File + 22);
    Address = ToolDword(File + 24);
  } else {
    return FALSE;
  }
  if (Address > Size || Length > Size - Address) {
    // A 3.x maximum may reach past the end of what was saved.
    if (!Out->Smbios3 || Address > Size) return FALSE;
    Length = Size - Address;
  }
  Out->EntryPoint = File;
  Out->EntryPointSize = Out->Smbios3 ? File[6] : File[5];
  Out->Structures = File + Address;
  Out->Size = (UINT32)Length;
  return TRUE;
}

// The walk of a table read from a file: 2.x by its count, 3.x to type 127.
VOID WalkDump(WALK *Walk, const TABLE &Table) {
  const UINT8 *Ep = Table.EntryPoint;
  if (Table.Smbios3) {
    PrintVersion(Walk, Ep[7], Ep[8], Ep + 9);
    EndPreamble(Walk);
    WalkTable(Walk, Table.Structures, Table.Size, 0, TRUE);
    return;
  }
  PrintVersion(Walk, Ep[6], Ep[7], nullptr);
  UINT16 Count = ToolWord(Ep + 28);
  PrintCount(Walk, Count, ToolWord(Ep + 22));
  EndPreamble(Walk);
  WalkTable(Walk, Table.Structures, Table.Size, Count, FALSE);
}

// The entry point (its address now the file offset 32, its checksums made
// good again), zeros up to 32, then the structures: what dmidecode
// --from-dump reads.
EFI_STATUS SaveDump(IPMI_TOOL *Tool, const TABLE &Table, const CHAR16 *Path, BOOLEAN Quiet) {
  UINTN Size = DumpTableOffset + Table.Size;
  UINT8 *File = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Size, (VOID **)&File)) || File == nullptr) {
    return ToolFail(Tool, EFI_TEXT("smbios: --dump-bin"), EFI_OUT_OF_RESOURCES);
  }
  ZeroMem(File, Size);
  UINTN EntrySize = Table.EntryPointSize < DumpTableOffset ? Table.EntryPointSize : DumpTableOffset;
  CopyMem(File, (VOID *)Table.EntryPoint, EntrySize);
  CopyMem(File + DumpTableOffset, (VOID *)Table.Structures, Table.Size);
  if (Table.Smbios3) {
    PutLe(File + 12, Table.Size, 4);
    PutLe(File + 16, DumpTableOffset, 8);
    File[5] = 0;
    File[5] = (UINT8)(0 - Sum(File, EntrySize));
  } else {
    PutLe(File + 24, DumpTableOffset, 4);
    File[21] = 0;
    File[21] = (UINT8)(0 - Sum(File + 16, 15));
    File[4] = 0;
    File[4] = (UINT8)(0 - Sum(File, EntrySize));
  }
  if (!Quiet) {
    ToolPrint(Tool, EFI_TEXT("# Writing %d bytes to %s.\n"), (UINT32)Table.Size, Path);
    ToolPrint(Tool, EFI_TEXT("# Writing %d bytes to %s.\n"), (UINT32)EntrySize, Path);
  }
  EFI_STATUS Status = ToolWriteFile(Tool, Path, File, Size);
  BS->FreePool(File);
  return EFI_ERROR(Status) ? ToolFail(Tool, Path, Status) : EFI_SUCCESS;
}

// --from-dump: the file's table instead of the firmware's.
EFI_STATUS FromDump(IPMI_TOOL *Tool, const SMBIOS_OPTIONS &Options) {
  VOID *Data = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ToolReadFile(Tool, Options.DumpFrom, &Data, &Size);
  if (EFI_ERROR(Status)) return ToolFail(Tool, Options.DumpFrom, Status);
  TABLE Table;
  if (!ParseDump((const UINT8 *)Data, Size, &Table)) {
    CHAR16 What[160];
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: %s holds no SMBIOS entry point"),
                  Options.DumpFrom);
    Status = ToolFail(Tool, What, EFI_VOLUME_CORRUPTED);
  } else {
    WALK Walk = {Tool, &Options, 0, TRUE};
    if (Preamble(&Walk)) {
      ToolPrint(Tool, EFI_TEXT("Reading SMBIOS/DMI data from file %s.\n"), Options.DumpFrom);
    }
    WalkDump(&Walk, Table);
  }
  if (Data != nullptr) BS->FreePool(Data);
  return Status;
}

}  // namespace

EFI_STATUS CommandSmbios(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  SMBIOS_OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, &Options);
  if (EFI_ERROR(Status)) return Status;
  // It also initialises the EFI library, for the 3.x search and the pool.
  EFI_STATUS Found2 = SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable);
  if (Options.DumpFrom != nullptr) return FromDump(Tool, Options);
  SMBIOS_ENTRY_POINT *EntryPoint2 = nullptr;
  if (Found2 == EFI_SUCCESS) Found2 = SmbiosGetEntryPoint(&EntryPoint2);
  const SMBIOS3_STRUCTURE_TABLE *EntryPoint3 = Published3xEntryPoint(Tool->SystemTable);
  if (EntryPoint2 == nullptr && EntryPoint3 == nullptr) {
    return ToolFail(Tool, EFI_TEXT("smbios: SmbiosInitialize"), Found2);
  }

  // Nothing selected is no failure: dmidecode then prints the preamble alone
  // and exits with 0.
  WALK Walk = {Tool, &Options, 0, FALSE};
  if (Options.DumpTo != nullptr) {
    // The table the view shows: the 2.x one when there is one.
    TABLE Table;
    if (EntryPoint2 != nullptr) {
      Table = {(const UINT8 *)EntryPoint2, EntryPoint2->EntryPointLength, FALSE,
               (const UINT8 *)(UINTN)EntryPoint2->StructureTableAddress,
               EntryPoint2->StructureTableLength};
      PrintVersion(&Walk, EntryPoint2->MajorVersion, EntryPoint2->MinorVersion, nullptr);
      PrintCount(&Walk, EntryPoint2->NumberOfSmbiosStructures, EntryPoint2->StructureTableLength);
    } else {
      const auto *Structures = (const UINT8 *)(UINTN)EntryPoint3->TableAddress;
      Table = {(const UINT8 *)EntryPoint3, Smbios3EntryPointSize, TRUE, Structures,
               WalkTable(nullptr, Structures, EntryPoint3->TableMaximumSize, 0, TRUE)};
      PrintVersion(&Walk, EntryPoint3->MajorVersion, EntryPoint3->MinorVersion,
                   &EntryPoint3->DocRev);
    }
    EndPreamble(&Walk);
    Status = SaveDump(Tool, Table, Options.DumpTo, Options.Quiet);
  } else if (EntryPoint2 != nullptr) {
    Status = Walk2(&Walk, EntryPoint2, EntryPoint3);
  } else {
    PrintVersion(&Walk, EntryPoint3->MajorVersion, EntryPoint3->MinorVersion,
                 &EntryPoint3->DocRev);
    EndPreamble(&Walk);
    WalkTable(&Walk, (const UINT8 *)(UINTN)EntryPoint3->TableAddress,
              EntryPoint3->TableMaximumSize, 0, TRUE);
  }
  if (EntryPoint2 != nullptr) SmbiosFreeRecord(EntryPoint2);
  return Status;
}

namespace {
const TOOL_COMMAND SmbiosRows[] = {
    {{"smbios", nullptr},
     0,
     ToolUnbounded,
     FALSE,
     CommandSmbios,
     EFI_TEXT("smbios [-t type] [-H handle] [-u] [-q]\n"
              "smbios -s keyword\n"
              "smbios --dump-bin file | --from-dump file [options]"),
     EFI_TEXT("SMBIOS structures, decoded")},
};
}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSmbios = {
    "smbios", EFI_TEXT(
                  "  as dmidecode: -t takes numbers (commas between) or bios, system, baseboard,\n"
                  "  chassis, processor, memory, cache, connector, slot, and adds up when\n"
                  "  repeated; the last -H counts; -u dumps the bytes; -q leaves out handles\n"
                  "  and what is not decoded; -s prints one field (system-serial-number ...);\n"
                  "  --dump-bin saves the table as dmidecode --from-dump reads it, and\n"
                  "  --from-dump shows a saved table instead of the firmware's\n"), TOOL_ROWS(SmbiosRows)};

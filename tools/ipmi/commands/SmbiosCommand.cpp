// smbios: the SMBIOS table as dmidecode 3.4 shows it, with dmidecode's -t, -H
// and -u. The 2.x table is read through the project's library; a table that
// firmware publishes only with an SMBIOS 3 entry point is walked here, whole
// (the library, and the driver with it, walks such a table only as far as a
// 16-bit cursor reaches).
#include "smbios/Smbios.h"
#include "tools/ipmi/IpmiTool.h"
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

struct SMBIOS_OPTIONS {
  UINT8 Types[32];  // a bit per type; all clear: every type
  BOOLEAN ByType;
  BOOLEAN ByHandle;
  UINT16 Handle;
  BOOLEAN Raw;
};

BOOLEAN Selected(const SMBIOS_OPTIONS &Options, const UINT8 *Structure) {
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

// dmidecode refuses -t with -H; here both may be given and both must match,
// as the tool's earlier `-t 38 -H 0x27` did.
EFI_STATUS ParseOptions(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, SMBIOS_OPTIONS *Options) {
  *Options = {};
  for (UINTN Index = 0; Index < Argc; Index++) {
    const CHAR16 *Option = Argv[Index];
    if (ToolExactly(Option, "-u") || ToolExactly(Option, "--dump")) {
      Options->Raw = TRUE;
      continue;
    }
    BOOLEAN IsType = ToolExactly(Option, "-t") || ToolExactly(Option, "--type");
    if (!IsType && !ToolExactly(Option, "-H") && !ToolExactly(Option, "--handle")) {
      return ToolUsageError(Tool, EFI_TEXT("unknown option"), Option);
    }
    if (++Index >= Argc) return ToolUsageError(Tool, EFI_TEXT("missing value after"), Option);
    const CHAR16 *Value = Argv[Index];
    if (IsType) {
      if (!SelectTypes(Options, Value)) {
        return ToolUsageError(Tool, EFI_TEXT("no type number up to 255 or type keyword:"), Value);
      }
      continue;
    }
    // As with dmidecode, the last -H counts.
    UINT64 Handle = 0;
    if (!ToolParseNumber(Value, 0xFFFF, &Handle)) {
      return ToolUsageError(Tool, EFI_TEXT("the handle is a number up to 0xffff, not"), Value);
    }
    Options->ByHandle = TRUE;
    Options->Handle = (UINT16)Handle;
  }
  return EFI_SUCCESS;
}

struct WALK {
  IPMI_TOOL *Tool;
  const SMBIOS_OPTIONS *Options;
  UINT16 Version;
  UINTN Shown;
};

VOID Show(WALK *Walk, const UINT8 *Structure, UINT16 Size) {
  if (!Selected(*Walk->Options, Structure)) return;
  SMBIOS_VIEW View = {Walk->Tool, Structure, Size, Structure[1], Walk->Version};
  SmbiosShowStructure(&View, Walk->Options->Raw);
  Walk->Shown++;
}

VOID PrintVersion(IPMI_TOOL *Tool, UINT8 Major, UINT8 Minor, const UINT8 *DocRev) {
  ToolPrint(Tool, EFI_TEXT("SMBIOS %d.%d"), (UINT32)Major, (UINT32)Minor);
  if (DocRev != nullptr) ToolPrint(Tool, EFI_TEXT(".%d"), (UINT32)*DocRev);
  ToolPrint(Tool, EFI_TEXT(" present.\n"));
}

// The 2.x table, structure by structure through the library.
EFI_STATUS Walk2(WALK *Walk, const SMBIOS_ENTRY_POINT *EntryPoint,
                 const SMBIOS3_STRUCTURE_TABLE *Also) {
  Walk->Version = (UINT16)(EntryPoint->MajorVersion << 8 | EntryPoint->MinorVersion);
  PrintVersion(Walk->Tool, EntryPoint->MajorVersion, EntryPoint->MinorVersion, nullptr);
  if (Also != nullptr) {
    // Not a dmidecode line: dmidecode reads one entry point, this view the
    // one the driver reads too.
    ToolPrint(Walk->Tool,
              EFI_TEXT("An SMBIOS %d.%d.%d entry point is also present; this is the 2.x table.\n"),
              (UINT32)Also->MajorVersion, (UINT32)Also->MinorVersion, (UINT32)Also->DocRev);
  }
  if (!Walk->Options->ByType) {
    ToolPrint(Walk->Tool, EFI_TEXT("%d structures occupying %d bytes.\n"),
              (UINT32)EntryPoint->NumberOfSmbiosStructures,
              (UINT32)EntryPoint->StructureTableLength);
  }
  ToolPrint(Walk->Tool, EFI_TEXT("\n"));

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

// A table published only with an SMBIOS 3 entry point: the structures from
// the table address up to its maximum size, ending after type 127 (the 3.x
// table has no structure count).
EFI_STATUS Walk3(WALK *Walk, const SMBIOS3_STRUCTURE_TABLE *EntryPoint) {
  Walk->Version = (UINT16)(EntryPoint->MajorVersion << 8 | EntryPoint->MinorVersion);
  PrintVersion(Walk->Tool, EntryPoint->MajorVersion, EntryPoint->MinorVersion,
               &EntryPoint->DocRev);
  ToolPrint(Walk->Tool, EFI_TEXT("\n"));
  const auto *Table = (const UINT8 *)(UINTN)EntryPoint->TableAddress;
  UINT32 Limit = EntryPoint->TableMaximumSize;
  UINT32 Offset = 0;
  while (Offset + 4 <= Limit) {
    const UINT8 *Structure = Table + Offset;
    if (Structure[1] < 4) break;
    // Strings and their double NUL must lie within the table, or the
    // structure cannot be measured: the walk ends before it.
    UINT32 End = Offset + Structure[1];
    while (End + 1 < Limit && (Table[End] != 0 || Table[End + 1] != 0)) End++;
    if (End + 1 >= Limit) break;
    UINT16 Size = (UINT16)(End + 2 - Offset);
    Show(Walk, Structure, Size);
    if (Structure[0] == 127) break;
    Offset += Size;
  }
  return EFI_SUCCESS;
}

const SMBIOS3_STRUCTURE_TABLE *Published3xEntryPoint() {
  VOID *Found = nullptr;
  if (EFI_ERROR(LibGetSystemConfigurationTable(&SMBIOS3TableGuid, &Found)) || Found == nullptr) {
    return nullptr;
  }
  const auto *EntryPoint = (const SMBIOS3_STRUCTURE_TABLE *)Found;
  const UINT8 Anchor[5] = {'_', 'S', 'M', '3', '_'};
  for (UINTN Index = 0; Index < sizeof(Anchor); Index++) {
    if (EntryPoint->AnchorString[Index] != Anchor[Index]) return nullptr;
  }
  return EntryPoint;
}

}  // namespace

EFI_STATUS CommandSmbios(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  SMBIOS_OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, &Options);
  if (EFI_ERROR(Status)) return Status;
  // It also initialises the EFI library for the 3.x search.
  EFI_STATUS Found2 = SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable);
  SMBIOS_ENTRY_POINT *EntryPoint2 = nullptr;
  if (Found2 == EFI_SUCCESS) Found2 = SmbiosGetEntryPoint(&EntryPoint2);
  const SMBIOS3_STRUCTURE_TABLE *EntryPoint3 = Published3xEntryPoint();

  WALK Walk = {Tool, &Options, 0, 0};
  if (EntryPoint2 != nullptr) {
    Status = Walk2(&Walk, EntryPoint2, EntryPoint3);
    SmbiosFreeRecord(EntryPoint2);
  } else if (EntryPoint3 != nullptr) {
    Status = Walk3(&Walk, EntryPoint3);
  } else {
    return ToolFail(Tool, EFI_TEXT("smbios: SmbiosInitialize"), Found2);
  }
  if (EFI_ERROR(Status) || Walk.Shown != 0) return Status;

  // Nothing matched: dmidecode says nothing more; the tool's status says so.
  CHAR16 What[64];
  if (Options.ByHandle) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no structure with handle 0x%04x"),
                  (UINT32)Options.Handle);
  } else {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no structure of the types asked for"));
  }
  return ToolFail(Tool, What, SMBIOS_ERROR_NOT_FOUND);
}

namespace {
const TOOL_COMMAND SmbiosRows[] = {
    {{"smbios", nullptr},
     0,
     ToolUnbounded,
     FALSE,
     CommandSmbios,
     EFI_TEXT("smbios [-t type] [-H handle]"),
     EFI_TEXT("SMBIOS structures, decoded")},
};
}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSmbios = {
    "smbios", EFI_TEXT(
                  "usage: ipmi smbios [-t type] [-H handle] [-u]\n"
                  "  as dmidecode: -t takes numbers (commas between) or bios, system, baseboard,\n"
                  "  chassis, processor, memory, cache, connector, slot, and adds up when\n"
                  "  repeated; the last -H counts; -u dumps the bytes\n"), TOOL_ROWS(SmbiosRows)};

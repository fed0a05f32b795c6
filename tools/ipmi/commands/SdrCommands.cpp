// sdr list|elist|type|entity|dump: the BMC's SDR repository (or a dump
// file's), each sensor's reading through NetFn Sensor, laid out as ipmitool
// lays them out.
#include "tools/ipmi/commands/SdrLines.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/decode/SdrRepository.h"
#include "tools/ipmi/decode/SensorReading.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// ipmitool's reading text: the value with two decimals unless whole, and
// the units, cut to 15 characters.
constexpr UINTN ReadingTextSize = 16;

VOID ValueText(const SDR_RECORD *S, double Value, char *Text) {
  char Number[ReadingTextSize], Units[48];
  TEXT_BUFFER T = TextStart(Text, ReadingTextSize);
  TextAdd(&T, SdrFormatFixed(Value, SdrIsWhole(Value) ? 0 : 2, Number, sizeof(Number)));
  TextChar(&T, ' ');
  TextAdd(&T, SdrUnitsText(S, Units, sizeof(Units)));
}

// ---- sdr list and elist ----

enum SDR_FILTER : UINT8 { FilterSensors, FilterAll, FilterFull, FilterCompact, FilterEvent,
                          FilterMc, FilterFru, FilterSensorType, FilterEntity };

struct FILTER_NAME {
  const char *Word;
  SDR_FILTER Filter;
};

const FILTER_NAME FilterNames[] = {
    {"all", FilterAll},     {"full", FilterFull}, {"compact", FilterCompact},
    {"event", FilterEvent}, {"mcloc", FilterMc},  {"fru", FilterFru},
};

// The records a listing shows: by record type, sensor type or entity.
struct SELECTION {
  SDR_FILTER Filter;
  UINT8 SensorType;
  UINT8 Entity;
  BOOLEAN AnyInstance;
  UINT8 Instance;
};

BOOLEAN IsSensorRecord(UINT8 Type) {
  return Type == SdrTypeFull || Type == SdrTypeCompact || Type == SdrTypeEventOnly;
}

BOOLEAN Selected(const SELECTION &Selection, const SDR_RECORD &S) {
  switch (Selection.Filter) {
    case FilterSensors: return S.Type == SdrTypeFull || S.Type == SdrTypeCompact;
    case FilterFull: return S.Type == SdrTypeFull;
    case FilterCompact: return S.Type == SdrTypeCompact;
    case FilterEvent: return S.Type == SdrTypeEventOnly;
    case FilterMc: return S.Type == SdrTypeMcLocator;
    case FilterFru: return S.Type == SdrTypeFruLocator;
    case FilterAll: return TRUE;
    case FilterSensorType: return IsSensorRecord(S.Type) && S.SensorType == Selection.SensorType;
    case FilterEntity:
      return S.EntityId == Selection.Entity &&
             (Selection.AnyInstance || S.EntityInstance == Selection.Instance);
  }
  return FALSE;
}

// The event texts of the offsets set, joined by ", ".
VOID DiscreteText(const SDR_RECORD *S, const SDR_READING *Reading, char *Text, UINTN Size) {
  TEXT_BUFFER T = TextStart(Text, Size);
  UINT16 Offsets = (UINT16)(Reading->States[0] | Reading->States[1] << 8);
  for (UINT8 Offset = 0; Offset < 15; Offset++) {
    if (((Offsets >> Offset) & 1) == 0) continue;
    // The offset as event data 1 with no event data 2 to add a detail.
    IPMI_EVENT_TEXT Event = IpmiEventText(S->EventType, S->SensorType, Offset, 0xFF);
    if (Event.Text[0] == 0) continue;
    if (T.Length != 0) TextAdd(&T, ", ");
    TextAdd(&T, Event.Text);
  }
}

// One line of sdr list (Extended FALSE) or elist.
EFI_STATUS PrintSdrLine(IPMI_TOOL *Tool, const SDR_RECORD *S, BOOLEAN Extended) {
  char Text[256];
  const char *Status = "ok";
  UINT8 Number = S->Number;
  if (S->Type == SdrTypeEventOnly) {
    SdrCopyText(Text, sizeof(Text), "Event-Only");
    Status = "ns";
  } else if (S->Type == SdrTypeMcLocator) {
    TEXT_BUFFER T = TextStart(Text, sizeof(Text));
    TextAdd(&T, S->Static ? "Static MC @ " : "Dynamic MC @ ");
    TextNumber(&T, S->OwnerId, 16, 2, '0', TRUE);
    TextChar(&T, 'h');
  } else if (S->Type == SdrTypeFruLocator) {
    TEXT_BUFFER T = TextStart(Text, sizeof(Text));
    if (Extended) {
      TextAdd(&T, S->Logical ? "Logical FRU @" : "Physical FRU @");
      Status = "ns";
    } else {
      TextAdd(&T, S->Logical ? "Log FRU @" : "Phy FRU @");
    }
    TextNumber(&T, S->Number, 16, 2, '0', TRUE);
    TextChar(&T, 'h');
    if (!Extended) {
      TextChar(&T, ' ');
      TextNumber(&T, S->EntityId, 16, 2, '0');
      TextChar(&T, '.');
      TextNumber(&T, S->EntityInstance, 16, 1, '0');
    }
    Number = 0;
  } else {
    SDR_READING Reading;
    EFI_STATUS Result = SdrGetReading(Tool, S, &Reading);
    if (EFI_ERROR(Result)) return Result;
    if (Reading.State != SdrReadingOk) {
      Status = "ns";
      if (Extended) {
        SdrCopyText(Text, sizeof(Text),
                    Reading.State == SdrReadingDisabled ? "Disabled" : "No Reading");
      } else if (S->Type == SdrTypeCompact) {
        SdrCopyText(Text, sizeof(Text), "Not Readable");
      } else {
        SdrCopyText(Text, sizeof(Text),
                    Reading.State == SdrReadingDisabled ? "disabled" : "no reading");
      }
    } else if (SdrIsThreshold(S)) {
      Status = Extended ? SdrThresholdStatusLong(Reading.States[0])
                        : SdrThresholdStatus(Reading.States[0]);
      if (Reading.Kind == SdrValueNumber) {
        ValueText(S, Reading.Value, Text);
      } else if (Extended) {
        Text[0] = 0;
      } else {
        SdrHexText(Text, sizeof(Text), Reading.States[0], 2);
      }
    } else if (Extended) {
      DiscreteText(S, &Reading, Text, sizeof(Text));
    } else {
      SdrHexText(Text, sizeof(Text), Reading.States[0], 2);
    }
  }
  SdrColumn(Tool, S->Name, 16);
  if (Extended) {
    char Hex[4];
    TEXT_BUFFER T = TextStart(Hex, sizeof(Hex));
    TextNumber(&T, Number, 16, 2, '0', TRUE);
    ToolPrint(Tool, EFI_TEXT(" | %ah | "), Hex);
    SdrColumn(Tool, Status, 3);
    ToolPrint(Tool, EFI_TEXT(" | %2d.%d | %a\n"), (UINT32)S->EntityId, (UINT32)S->EntityInstance,
              Text);
  } else {
    ToolPrint(Tool, EFI_TEXT(" | "));
    SdrColumn(Tool, Text, 17);
    ToolPrint(Tool, EFI_TEXT(" | %a\n"), Status);
  }
  return EFI_SUCCESS;
}

// The same record as ipmitool -c prints it: name, then the reading and
// units and state of a threshold sensor with a value, or the number, state,
// entity and event text of the others (their text left out for locators).
EFI_STATUS PrintSdrCsv(IPMI_TOOL *Tool, const SDR_RECORD *S, BOOLEAN Extended) {
  char Text[256];
  Text[0] = 0;
  const char *Status = "ok";
  BOOLEAN HasText = TRUE;
  UINT8 Number = S->Number;
  ToolPrint(Tool, EFI_TEXT("%a,"), S->Name);
  if (S->Type == SdrTypeEventOnly) {
    SdrCopyText(Text, sizeof(Text), "Event-Only");
    Status = "ns";
  } else if (S->Type == SdrTypeMcLocator || S->Type == SdrTypeFruLocator) {
    HasText = FALSE;
    Number = 0;
    if (S->Type == SdrTypeFruLocator) Status = "ns";
  } else {
    SDR_READING Reading;
    EFI_STATUS Result = SdrGetReading(Tool, S, &Reading);
    if (EFI_ERROR(Result)) return Result;
    if (SdrIsThreshold(S)) {
      if (Reading.State != SdrReadingOk) {
        ToolPrint(Tool, EFI_TEXT(",,ns\n"));
        return EFI_SUCCESS;
      }
      Status = Extended ? SdrThresholdStatusLong(Reading.States[0])
                        : SdrThresholdStatus(Reading.States[0]);
      if (Reading.Kind == SdrValueNumber) {
        char Number[ReadingTextSize], Units[48];
        SdrFormatFixed(Reading.Value, SdrIsWhole(Reading.Value) ? 0 : 3, Number, sizeof(Number));
        ToolPrint(Tool, EFI_TEXT("%a,%a,%a\n"), Number, SdrUnitsText(S, Units, sizeof(Units)),
                  Status);
        return EFI_SUCCESS;
      }
    } else if (Reading.State != SdrReadingOk) {
      Status = "ns";
      SdrCopyText(Text, sizeof(Text), "No Reading");
    } else {
      DiscreteText(S, &Reading, Text, sizeof(Text));
    }
  }
  char Hex[4];
  TEXT_BUFFER T = TextStart(Hex, sizeof(Hex));
  TextNumber(&T, Number, 16, 2, '0', TRUE);
  ToolPrint(Tool, EFI_TEXT("%ah,%a,%d.%d"), Hex, Status, (UINT32)S->EntityId,
            (UINT32)S->EntityInstance);
  if (HasText) ToolPrint(Tool, EFI_TEXT(",%a"), Text);
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// The records a listing shows, and how.
struct LISTING {
  SELECTION Selection;
  BOOLEAN Extended;  // sdr elist's line rather than sdr list's
};

EFI_STATUS ShowSelected(IPMI_TOOL *Tool, const SDR_RECORD *S, const VOID *Context) {
  const LISTING *Listing = (const LISTING *)Context;
  if (!Selected(Listing->Selection, *S)) return EFI_SUCCESS;
  return Tool->Csv ? PrintSdrCsv(Tool, S, Listing->Extended)
                   : PrintSdrLine(Tool, S, Listing->Extended);
}

EFI_STATUS ShowListing(IPMI_TOOL *Tool, const CHAR16 *What, const SELECTION &Selection,
                       BOOLEAN Extended) {
  const LISTING Listing = {Selection, Extended};
  return SdrForEach(Tool, What, ShowSelected, &Listing);
}

EFI_STATUS SdrListing(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, BOOLEAN Extended) {
  SELECTION Selection = {FilterSensors, 0, 0, FALSE, 0};
  if (Argc > 0) {
    const FILTER_NAME *Name = ToolChoose(Argv[0], FilterNames);
    if (Name == nullptr) return ToolUsageError(Tool, EFI_TEXT("unknown record type"), Argv[0]);
    Selection.Filter = Name->Filter;
  }
  return ShowListing(Tool, Extended ? EFI_TEXT("sdr elist") : EFI_TEXT("sdr list"), Selection,
                     Extended);
}

EFI_STATUS SdrList(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  return SdrListing(Tool, Argc, Argv, FALSE);
}

EFI_STATUS SdrElist(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  return SdrListing(Tool, Argc, Argv, TRUE);
}

// ---- sdr type and sdr entity ----

// ipmitool's table of sensor types, two to a line.
VOID PrintSensorTypes(IPMI_TOOL *Tool, BOOLEAN ToErr) {
  auto Say = ToErr ? ToolError : ToolPrint;
  Say(Tool, EFI_TEXT("Sensor Types:\n"));
  for (UINT8 Type = 1; Type <= IpmiSensorTypeLast(); Type++) {
    char Name[32];
    TEXT_BUFFER T = TextStart(Name, sizeof(Name));
    TextAdd(&T, IpmiSensorTypeText(Type));
    while (T.Length < 25) TextChar(&T, ' ');
    BOOLEAN First = (Type & 1) != 0;
    Say(Tool, First ? EFI_TEXT("\t%a (0x%s)") : EFI_TEXT("   %a (0x%s)\n"), Name,
        ToolHex(Type, 2).Text);
  }
  if ((IpmiSensorTypeLast() & 1) != 0) Say(Tool, EFI_TEXT("\n"));
}

// ipmitool's table of entity IDs, two to a line between blank lines.
VOID PrintEntities(IPMI_TOOL *Tool) {
  ToolPrint(Tool, EFI_TEXT("\nEntity IDs:\n\n"));
  for (UINTN Index = 0; Index < IpmiEntityNameCount; Index++) {
    char Name[40];
    TEXT_BUFFER T = TextStart(Name, sizeof(Name));
    TextAdd(&T, IpmiEntityNames[Index].Name);
    BOOLEAN First = (Index & 1) == 0;
    while (T.Length < 32) TextChar(&T, ' ');
    if (First) TextAdd(&T, "  ");
    ToolPrint(Tool, EFI_TEXT("%6d  %a"), (UINT32)IpmiEntityNames[Index].Value, Name);
    if (!First) ToolPrint(Tool, EFI_TEXT("\n"));
  }
  if ((IpmiEntityNameCount & 1) != 0) ToolPrint(Tool, EFI_TEXT("\n"));
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// A sensor type by number (as the tool reads numbers) or by ipmitool's name
// of it, any case; without one, the table.
EFI_STATUS SdrType(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (Argc == 0 || ToolSame(Argv[0], "list")) {
    PrintSensorTypes(Tool, FALSE);
    return EFI_SUCCESS;
  }
  SELECTION Selection = {FilterSensorType, 0, 0, FALSE, 0};
  UINT64 Type = 0;
  if (Argv[0][0] >= '0' && Argv[0][0] <= '9') {
    if (!ToolParseNumber(Argv[0], 0xFF, &Type)) {
      return ToolBadNumber(Tool, EFI_TEXT("the sensor type"), Argv[0], 0xFF);
    }
  } else {
    for (Type = 1; Type <= IpmiSensorTypeLast(); Type++) {
      if (ToolSame(Argv[0], IpmiSensorTypeText((UINT8)Type))) break;
    }
    if (Type > IpmiSensorTypeLast()) {
      ToolError(Tool, EFI_TEXT("ipmi: sensor type '%s' not found\n"), Argv[0]);
      PrintSensorTypes(Tool, TRUE);
      return EFI_NOT_FOUND;
    }
  }
  Selection.SensorType = (UINT8)Type;
  return ShowListing(Tool, EFI_TEXT("sdr type"), Selection, TRUE);
}

// <id>[.<instance>], each a number up to 255; without one, the table.
EFI_STATUS SdrEntity(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (Argc == 0) {
    PrintEntities(Tool);
    return EFI_SUCCESS;
  }
  SELECTION Selection = {FilterEntity, 0, 0, TRUE, 0};
  CHAR16 Id[8];
  UINTN Length = 0;
  const CHAR16 *Dot = Argv[0];
  while (*Dot != 0 && *Dot != '.') Dot++;
  Length = (UINTN)(Dot - Argv[0]);
  UINT64 Entity = 0, Instance = 0;
  BOOLEAN Good = Length > 0 && Length < sizeof(Id) / sizeof(Id[0]);
  if (Good) {
    CopyMem(Id, Argv[0], Length * sizeof(CHAR16));
    Id[Length] = 0;
    Good = ToolParseNumber(Id, 0xFF, &Entity);
  }
  if (Good && *Dot == '.') {
    Good = ToolParseNumber(Dot + 1, 0xFF, &Instance);
    Selection.AnyInstance = FALSE;
  }
  if (!Good) {
    return ToolUsageError(Tool, EFI_TEXT("the entity is <id>[.<instance>], numbers up to 255, not"),
                          Argv[0]);
  }
  Selection.Entity = (UINT8)Entity;
  Selection.Instance = (UINT8)Instance;
  return ShowListing(Tool, EFI_TEXT("sdr entity"), Selection, TRUE);
}

// ---- sdr dump ----

// The records as the repository holds them, one after the other: the file
// ipmitool sdr dump writes and ipmitool -S reads.
EFI_STATUS SdrDump(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  ToolPrint(Tool, EFI_TEXT("Dumping Sensor Data Repository to '%s'\n"), Argv[0]);
  UINT8 *Dump = nullptr;
  UINTN Used = 0, Room = 0;
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  UINT8 Record[SdrMaxRecordSize];
  EFI_STATUS Status = EFI_SUCCESS;
  for (;;) {
    if (ToolAborted(Tool)) {
      Status = ToolStopped(Tool, EFI_TEXT("sdr dump"));
      break;
    }
    UINTN Size = 0;
    Status = SdrWalkNext(Tool, &Walk, Record, &Size);
    if (Status == EFI_NOT_FOUND) Status = EFI_SUCCESS;
    if (EFI_ERROR(Status) || Size == 0) break;
    if (Used + Size > Room) {
      UINTN Grown = Room == 0 ? 4096 : 2 * Room;
      UINT8 *Bigger = nullptr;
      if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Grown, (VOID **)&Bigger)) ||
          Bigger == nullptr) {
        Status = ToolFail(Tool, EFI_TEXT("sdr dump"), EFI_OUT_OF_RESOURCES);
        break;
      }
      if (Dump != nullptr) {
        CopyMem(Bigger, Dump, Used);
        BS->FreePool(Dump);
      }
      Dump = Bigger;
      Room = Grown;
    }
    CopyMem(Dump + Used, Record, Size);
    Used += Size;
  }
  SdrWalkEnd(Tool, &Walk);
  if (!EFI_ERROR(Status)) {
    Status = ToolWriteFile(Tool, Argv[0], Dump, Used);
    if (EFI_ERROR(Status)) ToolFail(Tool, Argv[0], Status);
  }
  if (Dump != nullptr) BS->FreePool(Dump);
  return Status;
}

const TOOL_COMMAND SdrRows[] = {
    {{"sdr", "list"},
     0,
     1,
     TRUE,
     SdrList,
     EFI_TEXT("sdr list [<type>]"),
     EFI_TEXT("sensors, readings and states")},
    {{"sdr", "elist"},
     0,
     1,
     TRUE,
     SdrElist,
     EFI_TEXT("sdr elist [<type>]"),
     EFI_TEXT("the same with numbers and entities")},
    {{"sdr", "type"},
     0,
     1,
     TRUE,
     SdrType,
     EFI_TEXT("sdr type [<sensor type>|list]"),
     EFI_TEXT("the sensors of one type")},
    {{"sdr", "entity"},
     0,
     1,
     TRUE,
     SdrEntity,
     EFI_TEXT("sdr entity [<id>[.<instance>]]"),
     EFI_TEXT("the records of one entity")},
    {{"sdr", "dump"},
     1,
     1,
     TRUE,
     SdrDump,
     EFI_TEXT("sdr dump <file>"),
     EFI_TEXT("save the SDR repository in a file")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSdr = {
    "sdr",
    EFI_TEXT("  type: all, full, compact, event, mcloc or fru; full and compact without it\n"
             "  sdr type: a sensor type by number or name (\"sdr type list\" names them)\n"
             "  sdr entity: without an entity, the entity IDs; -c (before the command):\n"
             "  comma-separated, as ipmitool -c; a key ends a listing (-b: Q or Esc)\n"
             "  -S <file> (before the command): the records of a sdr dump file\n"),
    TOOL_ROWS(SdrRows)};


// sdr list|elist and sensor list: the BMC's SDR repository read through
// NetFn Storage, each sensor's reading and thresholds through NetFn Sensor,
// laid out as ipmitool lays them out.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/decode/SensorDecode.h"
#include "tools/ipmi/TextBuffer.h"

namespace {

constexpr UINT8 CmdReserveSdrRepository = 0x22;
constexpr UINT8 CmdGetSdr = 0x23;
constexpr UINT8 CmdGetSensorThresholds = 0x27;
constexpr UINT8 CmdGetSensorReading = 0x2D;

constexpr UINT8 CompletionReservationCanceled = 0xC5;
constexpr UINT8 CompletionCannotReturn = 0xCA;
constexpr UINT8 CompletionLengthInvalid = 0xC7;
constexpr UINT8 CompletionLengthExceeded = 0xC8;

// ipmi_sim refuses Get SDR reads of more than 32 bytes; smaller pieces are
// tried when a BMC refuses even these.
constexpr UINT8 SdrPiece = 32;
constexpr UINT8 SdrMinPiece = 4;
constexpr UINTN SdrRetries = 4;

// ToolCheckResponse, but a quiet walk takes a completion code, without a
// word, for the end of what the BMC will give.
EFI_STATUS Check(IPMI_TOOL *Tool, SDR_WALK *Walk, const CHAR16 *What, const IPMI_RESPONSE *R,
                 UINT32 MinData) {
  if (Walk->Quiet && R->CompletionCode != 0) {
    Walk->Refused = TRUE;
    return EFI_DEVICE_ERROR;
  }
  return ToolCheckResponse(Tool, What, R, MinData);
}

EFI_STATUS Reserve(IPMI_TOOL *Tool, SDR_WALK *Walk) {
  IPMI_RESPONSE R;
  const CHAR16 *What = EFI_TEXT("Reserve SDR Repository");
  EFI_STATUS Status =
      ToolExchange(Tool, What, IpmiNetFnStorage, CmdReserveSdrRepository, nullptr, 0, &R);
  if (!EFI_ERROR(Status)) Status = Check(Tool, Walk, What, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  Walk->Reservation = ToolWord(R.Data);
  Walk->Reserved = TRUE;
  return EFI_SUCCESS;
}

// Count bytes at Offset of record Id into Out and the next record's ID into
// *Next; Count may shrink to Walk->Piece. EFI_NOT_FOUND: no such record.
EFI_STATUS ReadPart(IPMI_TOOL *Tool, SDR_WALK *Walk, UINT16 Id, UINT8 Offset, UINT8 *Count,
                    UINT8 *Out, UINT16 *Next) {
  const CHAR16 *What = EFI_TEXT("Get SDR");
  UINTN Reservations = 0;
  for (;;) {
    if (!Walk->Reserved) {
      EFI_STATUS Status = Reserve(Tool, Walk);
      if (EFI_ERROR(Status)) return Status;
    }
    if (*Count > Walk->Piece) *Count = Walk->Piece;
    const UINT8 Request[6] = {(UINT8)Walk->Reservation, (UINT8)(Walk->Reservation >> 8), (UINT8)Id,
                              (UINT8)(Id >> 8),        Offset,                           *Count};
    IPMI_RESPONSE R;
    EFI_STATUS Status =
        ToolExchange(Tool, What, IpmiNetFnStorage, CmdGetSdr, Request, sizeof(Request), &R);
    if (EFI_ERROR(Status)) return Status;
    UINT8 Code = R.CompletionCode;
    // Another requester reserved the repository in between: take it again.
    if (Code == CompletionReservationCanceled && Reservations++ < SdrRetries) {
      Walk->Reserved = FALSE;
      continue;
    }
    if ((Code == CompletionCannotReturn || Code == CompletionLengthInvalid ||
         Code == CompletionLengthExceeded) &&
        Walk->Piece > SdrMinPiece) {
      Walk->Piece /= 2;
      continue;
    }
    if (Code == IpmiCompletionNotPresent && Offset == 0) return EFI_NOT_FOUND;
    Status = Check(Tool, Walk, What, &R, 2u + *Count);
    if (EFI_ERROR(Status)) return Status;
    *Next = ToolWord(R.Data);
    CopyMem(Out, R.Data + 2, *Count);
    return EFI_SUCCESS;
  }
}

}  // namespace

VOID SdrWalkStart(SDR_WALK *Walk, BOOLEAN Quiet) {
  Walk->Next = 0x0000;
  Walk->Reservation = 0;
  Walk->Reserved = FALSE;
  Walk->Quiet = Quiet;
  Walk->Refused = FALSE;
  Walk->Piece = SdrPiece;
  Walk->Records = 0;
  Walk->Seen.Bits = nullptr;
}

VOID SdrWalkEnd(IPMI_TOOL *Tool, SDR_WALK *Walk) { ToolIdSetFree(Tool, &Walk->Seen); }

EFI_STATUS SdrWalkNext(IPMI_TOOL *Tool, SDR_WALK *Walk, UINT8 *Record, UINTN *Size) {
  // FFFFh ends the repository.
  if (Walk->Next == 0xFFFF || Walk->Refused) return EFI_NOT_FOUND;
  UINT16 Id = Walk->Next, Next = 0xFFFF;
  EFI_STATUS Status = ToolIdSetMark(Tool, &Walk->Seen, ToolIdSdrRecord, Id);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Count = (UINT8)SdrHeaderSize;
  Status = ReadPart(Tool, Walk, Id, 0, &Count, Record, &Next);
  // A piece smaller than the header: read it whole in pieces too.
  for (UINTN Have = Count; !EFI_ERROR(Status) && Have < SdrHeaderSize; Have += Count) {
    Count = (UINT8)(SdrHeaderSize - Have);
    Status = ReadPart(Tool, Walk, Id, (UINT8)Have, &Count, Record + Have, &Next);
  }
  if (EFI_ERROR(Status)) {
    if (Walk->Refused) return EFI_NOT_FOUND;
    if (Status == EFI_NOT_FOUND && Walk->Records != 0) {
      // A record that vanished after its predecessor named it.
      ToolError(Tool, EFI_TEXT("ipmi: Get SDR: record %sh is gone: EFI_PROTOCOL_ERROR\n"),
                ToolHex(Id, 4).Text);
      return EFI_PROTOCOL_ERROR;
    }
    return Status;
  }
  // 0000h stands for the first record: its own ID is read too, so that a
  // link back to it is seen as the loop it is.
  UINT16 Own = ToolWord(Record);
  if (Id == 0x0000 && Own != Id) {
    Status = ToolIdSetMark(Tool, &Walk->Seen, ToolIdSdrRecord, Own);
    if (EFI_ERROR(Status)) return Status;
  }
  // Get SDR takes a one-byte offset: bytes past 255 cannot be asked for.
  UINTN Total = SdrHeaderSize + Record[4];
  if (Total > 0x100) Total = 0x100;
  for (UINTN Have = SdrHeaderSize; Have < Total; Have += Count) {
    Count = (UINT8)(Total - Have > 0xFF ? 0xFF : Total - Have);
    Status = ReadPart(Tool, Walk, Id, (UINT8)Have, &Count, Record + Have, &Next);
    if (EFI_ERROR(Status)) {
      if (Walk->Refused) return EFI_NOT_FOUND;
      return Status == EFI_NOT_FOUND ? EFI_PROTOCOL_ERROR : Status;
    }
  }
  *Size = Total;
  Walk->Next = Next;
  Walk->Records++;
  return EFI_SUCCESS;
}

EFI_STATUS SdrFindSensor(IPMI_TOOL *Tool, const CHAR16 *Name, SDR_RECORD *Found, UINT8 *Record,
                         UINTN *Size) {
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  EFI_STATUS Status = EFI_SUCCESS;
  for (;;) {
    Status = SdrWalkNext(Tool, &Walk, Record, Size);
    if (EFI_ERROR(Status)) break;
    if (!SdrParse(Record, *Size, Found)) continue;
    UINTN Index = 0;
    while (Found->Name[Index] != 0 && Name[Index] == (CHAR16)(UINT8)Found->Name[Index]) Index++;
    if (Found->Name[Index] == 0 && Name[Index] == 0) break;
  }
  SdrWalkEnd(Tool, &Walk);
  if (Status == EFI_NOT_FOUND) {
    ToolError(Tool, EFI_TEXT("ipmi: sensor '%s': no sensor data record of that name: EFI_NOT_FOUND\n"),
              Name);
  }
  return Status;
}

SDR_WHAT SdrWhat(const char *Request, UINT8 Number) {
  SDR_WHAT What;
  UnicodeSPrint(What.Text, sizeof(What.Text), EFI_TEXT("%a (sensor %sh)"), Request,
                ToolHex(Number, 2).Text);
  return What;
}

// A completion code or a reading the BMC calls unavailable is no reading,
// as with ipmitool; a failed exchange or an answer without the bytes a
// reading needs (the states byte, when it is one) ends the listing.
EFI_STATUS SdrGetReading(IPMI_TOOL *Tool, const SDR_RECORD *S, SDR_READING *Reading) {
  ZeroMem(Reading, sizeof(*Reading));
  Reading->State = SdrReadingNone;
  IPMI_RESPONSE R;
  SDR_WHAT What = SdrWhat("Get Sensor Reading", S->Number);
  EFI_STATUS Status = ToolExchange(Tool, What.Text, IpmiNetFnSensor, CmdGetSensorReading,
                                   &S->Number, 1, &R);
  if (EFI_ERROR(Status)) return Status;
  if (R.CompletionCode != 0) return EFI_SUCCESS;
  Status = ToolCheckResponse(Tool, What.Text, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  Reading->Raw = R.Data[0];
  if ((R.Data[1] & 0x40) == 0) {
    Reading->State = SdrReadingDisabled;  // scanning disabled
    return EFI_SUCCESS;
  }
  if ((R.Data[1] & 0x20) != 0) return EFI_SUCCESS;  // reading unavailable
  Status = ToolCheckResponse(Tool, What.Text, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  Reading->State = SdrReadingOk;
  Reading->States[0] = R.Data[2];
  // Offsets 8-14 are optional: a discrete sensor may have none.
  if (R.DataSize > 3) Reading->States[1] = R.Data[3] & 0x7F;
  return EFI_SUCCESS;
}

namespace {

// ---- readings ----

BOOLEAN IsThreshold(const SDR_RECORD *S) { return S->EventType == SdrEventTypeThreshold; }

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

VOID Copy(char *Text, UINTN Size, const char *From) {
  TEXT_BUFFER T = TextStart(Text, Size);
  TextAdd(&T, From);
}

// "0x" and Value in lower-case hex of at least Digits digits.
VOID HexText(char *Text, UINTN Size, UINT32 Value, UINTN Digits) {
  TEXT_BUFFER T = TextStart(Text, Size);
  TextAdd(&T, "0x");
  TextNumber(&T, Value, 16, Digits, '0');
}

// Padded to Width with blanks, never cut.
VOID Column(IPMI_TOOL *Tool, const char *Text, UINTN Width) {
  ToolPrint(Tool, EFI_TEXT("%a"), Text);
  for (UINTN Length = TextLength(Text); Length < Width; Length++) {
    ToolPrint(Tool, EFI_TEXT(" "));
  }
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
    Copy(Text, sizeof(Text), "Event-Only");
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
    double Value = 0;
    SDR_VALUE_KIND Kind = SdrConvert(S, Reading.Raw, &Value);
    if (Reading.State == SdrReadingOk && IsThreshold(S) && Kind == SdrValueNonLinear) {
      Reading.State = SdrReadingNone;
    }
    if (Reading.State != SdrReadingOk) {
      Status = "ns";
      if (Extended) {
        Copy(Text, sizeof(Text), Reading.State == SdrReadingDisabled ? "Disabled" : "No Reading");
      } else if (S->Type == SdrTypeCompact) {
        Copy(Text, sizeof(Text), "Not Readable");
      } else {
        Copy(Text, sizeof(Text), Reading.State == SdrReadingDisabled ? "disabled" : "no reading");
      }
    } else if (IsThreshold(S)) {
      Status = Extended ? SdrThresholdStatusLong(Reading.States[0])
                        : SdrThresholdStatus(Reading.States[0]);
      if (Kind == SdrValueNumber) {
        ValueText(S, Value, Text);
      } else if (Extended) {
        Text[0] = 0;
      } else {
        HexText(Text, sizeof(Text), Reading.States[0], 2);
      }
    } else if (Extended) {
      DiscreteText(S, &Reading, Text, sizeof(Text));
    } else {
      HexText(Text, sizeof(Text), Reading.States[0], 2);
    }
  }
  Column(Tool, S->Name, 16);
  if (Extended) {
    char Hex[4];
    TEXT_BUFFER T = TextStart(Hex, sizeof(Hex));
    TextNumber(&T, Number, 16, 2, '0', TRUE);
    ToolPrint(Tool, EFI_TEXT(" | %ah | "), Hex);
    Column(Tool, Status, 3);
    ToolPrint(Tool, EFI_TEXT(" | %2d.%d | %a\n"), (UINT32)S->EntityId, (UINT32)S->EntityInstance,
              Text);
  } else {
    ToolPrint(Tool, EFI_TEXT(" | "));
    Column(Tool, Text, 17);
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
    Copy(Text, sizeof(Text), "Event-Only");
    Status = "ns";
  } else if (S->Type == SdrTypeMcLocator || S->Type == SdrTypeFruLocator) {
    HasText = FALSE;
    Number = 0;
    if (S->Type == SdrTypeFruLocator) Status = "ns";
  } else {
    SDR_READING Reading;
    EFI_STATUS Result = SdrGetReading(Tool, S, &Reading);
    if (EFI_ERROR(Result)) return Result;
    double Value = 0;
    SDR_VALUE_KIND Kind = SdrConvert(S, Reading.Raw, &Value);
    if (IsThreshold(S)) {
      if (Reading.State != SdrReadingOk || Kind == SdrValueNonLinear) {
        ToolPrint(Tool, EFI_TEXT(",,ns\n"));
        return EFI_SUCCESS;
      }
      Status = Extended ? SdrThresholdStatusLong(Reading.States[0])
                        : SdrThresholdStatus(Reading.States[0]);
      if (Kind == SdrValueNumber) {
        char Number[ReadingTextSize], Units[48];
        SdrFormatFixed(Value, SdrIsWhole(Value) ? 0 : 3, Number, sizeof(Number));
        ToolPrint(Tool, EFI_TEXT("%a,%a,%a\n"), Number, SdrUnitsText(S, Units, sizeof(Units)),
                  Status);
        return EFI_SUCCESS;
      }
    } else if (Reading.State != SdrReadingOk) {
      Status = "ns";
      Copy(Text, sizeof(Text), "No Reading");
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

typedef EFI_STATUS (*SDR_LINE)(IPMI_TOOL *Tool, const SDR_RECORD *S, BOOLEAN Extended);

// Every record selected, one line each, until a key press.
EFI_STATUS ForEachRecord(IPMI_TOOL *Tool, const CHAR16 *What, const SELECTION &Selection,
                         SDR_LINE Line, BOOLEAN Extended) {
  SDR_WALK Walk;
  SdrWalkStart(&Walk, FALSE);
  UINT8 Record[SdrMaxRecordSize];
  EFI_STATUS Status = EFI_SUCCESS;
  while (!EFI_ERROR(Status)) {
    if (ToolAborted(Tool)) {
      Status = ToolStopped(Tool, What);
      break;
    }
    UINTN Size = 0;
    Status = SdrWalkNext(Tool, &Walk, Record, &Size);
    if (Status == EFI_NOT_FOUND) {
      Status = EFI_SUCCESS;
      break;
    }
    SDR_RECORD S;
    if (EFI_ERROR(Status) || !SdrParse(Record, Size, &S) || !Selected(Selection, S)) continue;
    Status = Line(Tool, &S, Extended);
  }
  SdrWalkEnd(Tool, &Walk);
  return Status;
}

EFI_STATUS SdrListing(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, BOOLEAN Extended) {
  SELECTION Selection = {FilterSensors, 0, 0, FALSE, 0};
  if (Argc > 0) {
    const FILTER_NAME *Name = ToolChoose(Argv[0], FilterNames);
    if (Name == nullptr) return ToolUsageError(Tool, EFI_TEXT("unknown record type"), Argv[0]);
    Selection.Filter = Name->Filter;
  }
  return ForEachRecord(Tool, Extended ? EFI_TEXT("sdr elist") : EFI_TEXT("sdr list"), Selection,
                       Tool->Csv ? PrintSdrCsv : PrintSdrLine, Extended);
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
    ToolPrint(Tool, EFI_TEXT("%6d  %a"), (UINT32)IpmiEntityNames[Index].Id, Name);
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
  return ForEachRecord(Tool, EFI_TEXT("sdr type"), Selection,
                       Tool->Csv ? PrintSdrCsv : PrintSdrLine, TRUE);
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
  return ForEachRecord(Tool, EFI_TEXT("sdr entity"), Selection,
                       Tool->Csv ? PrintSdrCsv : PrintSdrLine, TRUE);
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

// ---- sensor list ----

constexpr UINTN SensorColumnSize = 48;

// A threshold or reading as "%.3f", or raw in hex without analog data.
VOID SensorValueText(const SDR_RECORD *S, UINT8 Raw, BOOLEAN Linear, char *Text) {
  double Value = 0;
  SDR_VALUE_KIND Kind = SdrConvert(S, Raw, &Value);
  if (Kind == SdrValueNoAnalog || (Kind == SdrValueNonLinear && !Linear)) {
    HexText(Text, SensorColumnSize, Raw, 1);
  } else {
    SdrFormatFixed(Value, 3, Text, SensorColumnSize);
  }
}

EFI_STATUS PrintSensorLine(IPMI_TOOL *Tool, const SDR_RECORD *S, BOOLEAN) {
  SDR_READING Reading;
  EFI_STATUS Status = SdrGetReading(Tool, S, &Reading);
  if (EFI_ERROR(Status)) return Status;
  char Value[SensorColumnSize], Units[SensorColumnSize], State[SensorColumnSize];
  char Thresholds[6][SensorColumnSize];
  for (auto &Threshold : Thresholds) Copy(Threshold, SensorColumnSize, "na");
  Copy(Value, sizeof(Value), "na");
  Copy(State, sizeof(State), "na");
  Copy(Units, sizeof(Units), IsThreshold(S) ? "" : "discrete");
  if (IsThreshold(S)) {
    double Converted = 0;
    SDR_VALUE_KIND Kind = SdrConvert(S, Reading.Raw, &Converted);
    if (Reading.State == SdrReadingOk && Kind != SdrValueNonLinear) {
      SensorValueText(S, Reading.Raw, FALSE, Value);
      if (Kind == SdrValueNumber) SdrUnitsText(S, Units, sizeof(Units));
      Copy(State, sizeof(State), SdrThresholdStatus(Reading.States[0]));
    }
    // Only full records carry what converts thresholds.
    if (S->Type == SdrTypeFull) {
      IPMI_RESPONSE R;
      SDR_WHAT What = SdrWhat("Get Sensor Thresholds", S->Number);
      Status = ToolExchange(Tool, What.Text, IpmiNetFnSensor, CmdGetSensorThresholds, &S->Number,
                            1, &R);
      // A completion code: no thresholds, as with ipmitool.
      if (!EFI_ERROR(Status) && R.CompletionCode == 0) {
        Status = ToolCheckResponse(Tool, What.Text, &R, 7);
      }
      if (EFI_ERROR(Status)) return Status;
      if (R.CompletionCode == 0) {
        // The response holds lnc, lcr, lnr, unc, ucr, unr; ipmitool shows
        // lnr, lcr, lnc, unc, ucr, unr.
        static const UINT8 Order[6] = {2, 1, 0, 3, 4, 5};
        for (UINTN Column = 0; Column < 6; Column++) {
          UINT8 Index = Order[Column];
          if ((R.Data[0] >> Index) & 1) {
            SensorValueText(S, R.Data[1 + Index], TRUE, Thresholds[Column]);
          }
        }
      }
    }
  } else if (Reading.State == SdrReadingOk) {
    // ipmitool -c shows the reading byte here, the listing the first states.
    HexText(Value, sizeof(Value), Tool->Csv ? Reading.Raw : Reading.States[0], 1);
    HexText(State, sizeof(State), (UINT32)Reading.States[0] << 8 | Reading.States[1], 4);
  }
  if (Tool->Csv) {
    ToolPrint(Tool, EFI_TEXT("%a,%a,%a,%a"), S->Name, Value, Units, State);
    for (const auto &Threshold : Thresholds) ToolPrint(Tool, EFI_TEXT(",%a"), Threshold);
    ToolPrint(Tool, EFI_TEXT("\n"));
    return EFI_SUCCESS;
  }
  Column(Tool, S->Name, 16);
  ToolPrint(Tool, EFI_TEXT(" | "));
  Column(Tool, Value, 10);
  ToolPrint(Tool, EFI_TEXT(" | "));
  Column(Tool, Units, 10);
  ToolPrint(Tool, EFI_TEXT(" | "));
  Column(Tool, State, 6);
  for (const auto &Threshold : Thresholds) {
    ToolPrint(Tool, EFI_TEXT("| "));
    Column(Tool, Threshold, 10);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// ---- sensor thresh ----

constexpr UINT8 CmdSetSensorThresholds = 0x26;

// The six thresholds: the bit of each in the masks of Get/Set Sensor
// Thresholds (and its byte after the mask), by value from lowest to highest.
struct THRESHOLD {
  const char *Word;
  const char *Name;
  UINT8 Bit;
};

const THRESHOLD Thresholds[] = {
    {"lnr", "Lower Non-Recoverable", 2}, {"lcr", "Lower Critical", 1},
    {"lnc", "Lower Non-Critical", 0},    {"unc", "Upper Non-Critical", 3},
    {"ucr", "Upper Critical", 4},        {"unr", "Upper Non-Recoverable", 5},
};
constexpr UINTN LowerThresholds = 0;  // lower: lnr lcr lnc; upper: unc ucr unr
constexpr UINTN UpperThresholds = 3;

// A decimal value as strtod reads the usual ones: sign, digits, a point,
// digits, an exponent.
BOOLEAN ParseValue(const CHAR16 *Text, double *Value) {
  BOOLEAN Negative = *Text == '-';
  if (*Text == '-' || *Text == '+') Text++;
  double Digits = 0;
  INT32 Scale = 0;
  UINTN Count = 0;
  for (; *Text >= '0' && *Text <= '9'; Text++, Count++) Digits = Digits * 10 + (*Text - '0');
  if (*Text == '.') {
    for (Text++; *Text >= '0' && *Text <= '9'; Text++, Count++, Scale--) {
      Digits = Digits * 10 + (*Text - '0');
    }
  }
  if (Count == 0) return FALSE;
  if (*Text == 'e' || *Text == 'E') {
    Text++;
    BOOLEAN Down = *Text == '-';
    if (*Text == '-' || *Text == '+') Text++;
    INT32 Exponent = 0;
    UINTN ExponentDigits = 0;
    for (; *Text >= '0' && *Text <= '9' && Exponent < 1000; Text++, ExponentDigits++) {
      Exponent = Exponent * 10 + (*Text - '0');
    }
    if (ExponentDigits == 0) return FALSE;
    Scale += Down ? -Exponent : Exponent;
  }
  if (*Text != 0) return FALSE;
  *Value = (Negative ? -Digits : Digits) * SdrPow10(Scale);
  return TRUE;
}

// The threshold's value as shown (the linear part of a non-linear sensor).
double ThresholdValue(const SDR_RECORD *S, UINT8 Raw) {
  double Value = 0;
  SdrConvert(S, Raw, &Value);
  return Value;
}

// The raw byte whose value lies nearest to Value; FALSE when Value lies
// beyond the record's range by more than half a step.
BOOLEAN RawOf(const SDR_RECORD *S, double Value, UINT8 *Raw) {
  UINTN Best = 0;
  double BestDistance = 0;
  for (UINTN Candidate = 0; Candidate < 0x100; Candidate++) {
    double Distance = ThresholdValue(S, (UINT8)Candidate) - Value;
    if (Distance < 0) Distance = -Distance;
    if (Candidate == 0 || Distance < BestDistance) {
      Best = Candidate;
      BestDistance = Distance;
    }
  }
  // Beyond the range the nearest is an end of it, farther than the step to
  // its nearest neighbour in value.
  double Step = -1;
  for (UINTN Other = 0; Other < 0x100; Other++) {
    if (Other == Best) continue;
    double Gap = ThresholdValue(S, (UINT8)Other) - ThresholdValue(S, (UINT8)Best);
    if (Gap < 0) Gap = -Gap;
    if (Gap > 0 && (Step < 0 || Gap < Step)) Step = Gap;
  }
  if (Step < 0 || BestDistance > Step / 2) return FALSE;
  *Raw = (UINT8)Best;
  return TRUE;
}

// sensor thresh <id> <threshold> <value> | <id> lower|upper <v1> <v2> <v3>:
// Set Sensor Thresholds, one threshold a request, each value turned back
// into the raw byte through the full record's factors. A single threshold
// must lie between its neighbours, as ipmitool checks it.
EFI_STATUS SensorThresh(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const THRESHOLD *Which[3] = {};
  double Values[3] = {};
  UINTN Count = 0;
  if (ToolExactly(Argv[1], "lower") || ToolExactly(Argv[1], "upper")) {
    if (Argc != 5) return ToolUsageError(Tool, EFI_TEXT("lower and upper take three values"), nullptr);
    UINTN First = ToolExactly(Argv[1], "lower") ? LowerThresholds : UpperThresholds;
    for (Count = 0; Count < 3; Count++) Which[Count] = &Thresholds[First + Count];
  } else {
    if (Argc != 3) return ToolUsageError(Tool, EFI_TEXT("one threshold takes one value"), nullptr);
    for (const THRESHOLD &Row : Thresholds) {
      if (ToolExactly(Argv[1], Row.Word)) Which[0] = &Row;
    }
    if (Which[0] == nullptr) return ToolUsageError(Tool, EFI_TEXT("unknown threshold"), Argv[1]);
    Count = 1;
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    if (!ParseValue(Argv[Argc - Count + Index], &Values[Index])) {
      return ToolUsageError(Tool, EFI_TEXT("a threshold is a decimal number, not"),
                            Argv[Argc - Count + Index]);
    }
  }

  ToolPrint(Tool, EFI_TEXT("Locating sensor record '%s'...\n"), Argv[0]);
  SDR_RECORD S;
  UINT8 Record[SdrMaxRecordSize];
  UINTN Size = 0;
  EFI_STATUS Status = SdrFindSensor(Tool, Argv[0], &S, Record, &Size);
  if (EFI_ERROR(Status)) return Status;
  double Probe = 0;
  if (!IsThreshold(&S) || SdrConvert(&S, 0, &Probe) == SdrValueNoAnalog) {
    ToolError(Tool,
              EFI_TEXT("ipmi: sensor '%s': no thresholds to convert (event/reading type %sh, "
                       "record type %sh): EFI_UNSUPPORTED\n"),
              Argv[0], ToolHex(S.EventType, 2).Text, ToolHex(S.Type, 2).Text);
    return EFI_UNSUPPORTED;
  }
  IPMI_RESPONSE R;
  Status = ToolRequest(Tool, EFI_TEXT("Get Sensor Thresholds"), IpmiNetFnSensor,
                       CmdGetSensorThresholds, &S.Number, 1, &R, 7);
  if (EFI_ERROR(Status)) return Status;

  UINT8 Raws[3] = {};
  for (UINTN Index = 0; Index < Count; Index++) {
    char Text[48];
    SdrFormatFixed(Values[Index], 3, Text, sizeof(Text));
    if (Count == 1) {
      // Strictly between the readable thresholds next to it.
      UINTN At = (UINTN)(Which[0] - Thresholds);
      for (UINTN Side = 0; Side < 2; Side++) {
        for (UINTN N = At; Side == 0 ? N-- > 0 : ++N < 6;) {
          if (((R.Data[0] >> Thresholds[N].Bit) & 1) == 0) continue;
          double Neighbour = ThresholdValue(&S, R.Data[1 + Thresholds[N].Bit]);
          if (Side == 0 ? Values[0] <= Neighbour : Values[0] >= Neighbour) {
            char Other[48];
            SdrFormatFixed(Neighbour, 3, Other, sizeof(Other));
            ToolError(Tool,
                      EFI_TEXT("ipmi: sensor '%s': %a %a must lie %a %a (%a): "
                               "EFI_INVALID_PARAMETER\n"),
                      Argv[0], Which[0]->Word, Text, Side == 0 ? "above" : "below",
                      Thresholds[N].Word, Other);
            return EFI_INVALID_PARAMETER;
          }
          break;
        }
      }
    }
    if (!RawOf(&S, Values[Index], &Raws[Index])) {
      char Low[48], High[48];
      double A = ThresholdValue(&S, 0), B = A;
      for (UINTN Raw = 1; Raw < 0x100; Raw++) {
        double V = ThresholdValue(&S, (UINT8)Raw);
        if (V < A) A = V;
        if (V > B) B = V;
      }
      ToolError(Tool,
                EFI_TEXT("ipmi: sensor '%s': %a %a lies outside the record's range, %a to %a: "
                         "EFI_INVALID_PARAMETER\n"),
                Argv[0], Which[Index]->Word, Text, SdrFormatFixed(A, 3, Low, sizeof(Low)),
                SdrFormatFixed(B, 3, High, sizeof(High)));
      return EFI_INVALID_PARAMETER;
    }
  }
  for (UINTN Index = 0; Index < Count; Index++) {
    char Text[48];
    ToolPrint(Tool, EFI_TEXT("Setting sensor \"%a\" %a threshold to %a\n"), S.Name,
              Which[Index]->Name, SdrFormatFixed(Values[Index], 3, Text, sizeof(Text)));
    UINT8 Request[8] = {S.Number, (UINT8)(1 << Which[Index]->Bit)};
    Request[2 + Which[Index]->Bit] = Raws[Index];
    IPMI_RESPONSE Set;
    Status = ToolRequest(Tool, EFI_TEXT("Set Sensor Thresholds"), IpmiNetFnSensor,
                         CmdSetSensorThresholds, Request, sizeof(Request), &Set, 0);
    if (EFI_ERROR(Status)) return Status;
  }
  return EFI_SUCCESS;
}

// sensor get <id> ...: each named sensor in full. A name without a record
// or a sensor without a reading is reported and makes the status nonzero;
// the names after it are still shown.
EFI_STATUS SensorGet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  ToolPrint(Tool, EFI_TEXT("Locating sensor record...\n"));
  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 0; Index < Argc; Index++) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, EFI_TEXT("sensor get"));
    SDR_RECORD S;
    UINT8 Record[SdrMaxRecordSize];
    UINTN Size = 0;
    EFI_STATUS Status = SdrFindSensor(Tool, Argv[Index], &S, Record, &Size);
    if (!EFI_ERROR(Status)) Status = SensorPrintDetail(Tool, &S, Record, Size);
    if (Status == EFI_NOT_READY) {
      ToolError(Tool, EFI_TEXT("ipmi: sensor '%s': no reading: EFI_NOT_READY\n"), Argv[Index]);
    }
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
  }
  return Result;
}

EFI_STATUS SensorList(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  const SELECTION Sensors = {FilterSensors, 0, 0, FALSE, 0};
  return ForEachRecord(Tool, EFI_TEXT("sensor list"), Sensors, PrintSensorLine, FALSE);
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

const TOOL_COMMAND SensorRows[] = {
    {{"sensor", "list"},
     0,
     0,
     TRUE,
     SensorList,
     EFI_TEXT("sensor list"),
     EFI_TEXT("readings, units, states, thresholds")},
    {{"sensor", "get"},
     1,
     ToolUnbounded,
     TRUE,
     SensorGet,
     EFI_TEXT("sensor get <id> ..."),
     EFI_TEXT("sensors in full, with thresholds")},
    {{"sensor", "thresh"},
     3,
     5,
     TRUE,
     SensorThresh,
     EFI_TEXT("sensor thresh <id> <thr> <value>"),
     EFI_TEXT("set thresholds (lower|upper: three)")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSdr = {
    "sdr",
    EFI_TEXT("  type: all, full, compact, event, mcloc or fru; full and compact without it\n"
             "  sdr type: a sensor type by number or name (\"sdr type list\" names them)\n"
             "  sdr entity: without an entity, the entity IDs; -c (before the command):\n"
             "  comma-separated, as ipmitool -c; a key ends a listing (-b: Q or Esc)\n"),
    TOOL_ROWS(SdrRows)};

const TOOL_COMMAND_GROUP ToolGroupSensor = {
    "sensor",
    EFI_TEXT("  -c (before the command): comma-separated, as ipmitool -c; a key ends a\n"
             "  listing (-b: Q or Esc)\n"
             "  get: <id> is a sensor's name (in quotes where it holds blanks)\n"
             "  thresh: <thr> is lnr, lcr, lnc, unc, ucr or unr; lower <lnr> <lcr> <lnc>\n"
             "  and upper <unc> <ucr> <unr> set three\n"),
    TOOL_ROWS(SensorRows)};

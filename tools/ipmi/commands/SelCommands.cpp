// sel: the System Event Log, line for line as ipmitool shows it.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/decode/SdrRepository.h"
#include "tools/ipmi/decode/SelDecode.h"
#include "tools/ipmi/decode/SensorReading.h"

namespace {

constexpr UINTN SelInfoSize = 14;

// IPMI v2.0 table 31-2, Get SEL Info byte 14, in ipmitool's order.
struct SEL_OPERATION {
  UINT8 Bit;
  const char *Name;
};
const SEL_OPERATION SelOperations[] = {
    {0x08, "Delete"}, {0x04, "Partial Add"}, {0x02, "Reserve"}, {0x01, "Get Alloc Info"}};

EFI_STATUS GetSelInfo(IPMI_TOOL *Tool, IPMI_RESPONSE *R) {
  return ToolRequest(Tool, EFI_TEXT("Get SEL Info"), IpmiNetFnStorage, IpmiCmdGetSelInfo, nullptr, 0, R,
                     SelInfoSize);
}

// ---- the SDR repository, for sensor names ----

constexpr UINTN MaxSensors = 1024;

// Every sensor record of the repository into Sensors (from the pool). A
// repository the BMC refuses leaves fewer or none: the log is shown all the
// same, with sensor numbers where names are missing, as ipmitool does. A
// repository that fails otherwise (a loop, a short answer) is reported, and
// its status returned once the log is shown.
EFI_STATUS ReadSensorRecords(IPMI_TOOL *Tool, SDR_RECORD **Sensors, UINTN *Count) {
  *Count = 0;
  VOID *Pool = nullptr;
  if (EFI_ERROR(Tool->SystemTable->BootServices->AllocatePool(
          EfiLoaderData, MaxSensors * sizeof(SDR_RECORD), &Pool))) {
    *Sensors = nullptr;
    return ToolFail(Tool, EFI_TEXT("sel elist: sensor names"), EFI_OUT_OF_RESOURCES);
  }
  *Sensors = (SDR_RECORD *)Pool;
  SDR_WALK Walk;
  SdrWalkStart(&Walk, TRUE);
  UINT8 Record[SdrMaxRecordSize];
  UINTN Size = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  while (*Count < MaxSensors) {
    if (ToolAborted(Tool)) {
      Status = ToolStopped(Tool, EFI_TEXT("sel elist"));
      break;
    }
    Status = SdrWalkNext(Tool, &Walk, Record, &Size);
    if (EFI_ERROR(Status)) break;
    SDR_RECORD *Sensor = &(*Sensors)[*Count];
    if (SdrParse(Record, Size, Sensor) &&
        (Sensor->Type == SdrTypeFull || Sensor->Type == SdrTypeCompact ||
         Sensor->Type == SdrTypeEventOnly)) {
      (*Count)++;
    }
  }
  SdrWalkEnd(Tool, &Walk);
  return Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}

}  // namespace

VOID SelWalkStart(SEL_WALK *Walk) {
  Walk->Next = 0x0000;
  Walk->Entries = 0;
  Walk->Seen.Bits = nullptr;
}

VOID SelWalkEnd(IPMI_TOOL *Tool, SEL_WALK *Walk) { ToolIdSetFree(Tool, &Walk->Seen); }

EFI_STATUS SelWalkNext(IPMI_TOOL *Tool, SEL_WALK *Walk, UINT8 Record[SelRecordSize]) {
  // Record 0000h is the first; FFFFh as the next ID ends the log.
  if (Walk->Next == 0xFFFF) return EFI_NOT_FOUND;
  UINT16 Id = Walk->Next;
  EFI_STATUS Status = ToolIdSetMark(Tool, &Walk->Seen, ToolIdSelEntry, Id);
  if (EFI_ERROR(Status)) return Status;
  // Reservation ID 0 is allowed when reading whole records.
  const UINT8 Request[6] = {0x00, 0x00, (UINT8)Id, (UINT8)(Id >> 8), 0x00, 0xFF};
  const CHAR16 *What = EFI_TEXT("Get SEL Entry");
  IPMI_RESPONSE R;
  Status = ToolExchange(Tool, What, IpmiNetFnStorage, IpmiCmdGetSelEntry, Request, sizeof(Request), &R);
  if (EFI_ERROR(Status)) return Status;
  // The log emptied since the caller learnt it held entries.
  if (R.CompletionCode == IpmiCompletionNotPresent && Walk->Entries == 0) return EFI_NOT_FOUND;
  Status = ToolCheckResponse(Tool, What, &R, 2 + SelRecordSize);
  if (EFI_ERROR(Status)) return Status;
  // As with the SDRs, the first entry's own ID is read too.
  UINT16 Own = ToolWord(R.Data + 2);
  if (Id == 0x0000 && Own != Id) {
    Status = ToolIdSetMark(Tool, &Walk->Seen, ToolIdSelEntry, Own);
    if (EFI_ERROR(Status)) return Status;
  }
  CopyMem(Record, R.Data + 2, SelRecordSize);
  Walk->Next = ToolWord(R.Data);
  Walk->Entries++;
  return EFI_SUCCESS;
}

namespace {

// ---- the file of sel save ----

// ASCII text in a pool buffer that grows as the log is read.
struct SAVE_FILE {
  const CHAR16 *Path;
  CHAR8 *Data;
  UINTN Size, Capacity;
};

EFI_STATUS SaveRecord(IPMI_TOOL *Tool, SAVE_FILE *File, const UINT8 *Record) {
  CHAR16 Line[256];
  SelSaveLine(Record, Line, sizeof(Line));
  UINTN Length = StrLen(Line);
  if (File->Size + Length > File->Capacity) {
    EFI_BOOT_SERVICES *BS = Tool->SystemTable->BootServices;
    UINTN Capacity = File->Capacity == 0 ? 4096 : 2 * File->Capacity;
    VOID *Grown = nullptr;
    if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Capacity, &Grown))) {
      return ToolFail(Tool, File->Path, EFI_OUT_OF_RESOURCES);
    }
    if (File->Data != nullptr) {
      CopyMem(Grown, File->Data, File->Size);
      BS->FreePool(File->Data);
    }
    File->Data = (CHAR8 *)Grown;
    File->Capacity = Capacity;
  }
  for (UINTN Index = 0; Index < Length; Index++) File->Data[File->Size++] = (CHAR8)Line[Index];
  return EFI_SUCCESS;
}

// ---- listing ----

// sel list, sel elist (Extended) and sel save (Save: each record also into
// the file, written once the log is read whole).
EFI_STATUS ListSel(IPMI_TOOL *Tool, BOOLEAN Extended, SAVE_FILE *Save = nullptr) {

  const CHAR16 *What = Extended ? EFI_TEXT("sel elist") : EFI_TEXT("sel list");
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  // On Err, as ipmitool has it: the listing itself is empty.
  if (ToolWord(R.Data + 1) == 0) {
    ToolError(Tool, EFI_TEXT("SEL has no entries\n"));
    return EFI_SUCCESS;
  }
  SDR_RECORD *Sensors = nullptr;
  UINTN SensorCount = 0;
  EFI_STATUS Names = EFI_SUCCESS;
  if (Extended) Names = ReadSensorRecords(Tool, &Sensors, &SensorCount);
  if (Names == EFI_ABORTED || Names == EFI_OUT_OF_RESOURCES) Status = Names;
  SEL_WALK Walk;
  SelWalkStart(&Walk);
  UINT8 Record[SelRecordSize];
  while (!EFI_ERROR(Status)) {
    if (ToolAborted(Tool)) {
      Status = ToolStopped(Tool, What);
      break;
    }
    Status = SelWalkNext(Tool, &Walk, Record);
    if (EFI_ERROR(Status)) break;
    SelPrintRecord(Tool, Record, Sensors, SensorCount);
    if (Save != nullptr) Status = SaveRecord(Tool, Save, Record);
  }
  if (Status == EFI_NOT_FOUND) {
    if (Walk.Entries == 0) ToolError(Tool, EFI_TEXT("SEL has no entries\n"));
    Status = Names;
  }
  SelWalkEnd(Tool, &Walk);
  if (Sensors != nullptr) Tool->SystemTable->BootServices->FreePool(Sensors);
  // Only a log read whole is saved.
  if (Save != nullptr && Save->Data != nullptr) {
    if (!EFI_ERROR(Status)) {
      Status = ToolWriteFile(Tool, Save->Path, Save->Data, Save->Size);
      if (EFI_ERROR(Status)) ToolFail(Tool, Save->Path, Status);
    }
    Tool->SystemTable->BootServices->FreePool(Save->Data);
  }
  return Status;
}

EFI_STATUS SelInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = GetSelInfo(Tool, &R);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 17;
  UINT32 Entries = ToolWord(D + 1), Free = ToolWord(D + 3);
  ToolPrint(Tool, EFI_TEXT("SEL Information\n"));
  ToolField(Tool, "Version", Width);
  // BCD, the minor digit in the high nibble: 51h is version 1.5.
  ToolPrint(Tool, EFI_TEXT(" %s.%s%a\n"), ToolHex(D[0] & 0x0F, 1).Text, ToolHex(D[0] >> 4, 1).Text,
            D[0] == 0x51 ? " (v1.5, v2 compliant)" : "");
  ToolField(Tool, "Entries", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Entries);
  ToolField(Tool, "Free Space", Width);
  ToolPrint(Tool, EFI_TEXT(" %d bytes\n"), Free);
  UINT32 Used = Entries * (UINT32)SelRecordSize;
  ToolField(Tool, "Percent Used", Width);
  ToolPrint(Tool, EFI_TEXT(" %d%%\n"), Used + Free == 0 ? 0 : Used * 100 / (Used + Free));
  const char *Times[2] = {"Last Add Time", "Last Del Time"};
  for (UINTN Index = 0; Index < 2; Index++) {
    ToolField(Tool, Times[Index], Width);
    SelPrintInfoTime(Tool, ToolDword(D + 5 + 4 * Index));
  }
  ToolField(Tool, "Overflow", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[13] & 0x80) != 0 ? "true" : "false");
  ToolField(Tool, "Supported Cmds", Width);
  for (const SEL_OPERATION &Operation : SelOperations) {
    if ((D[13] & Operation.Bit) != 0) ToolPrint(Tool, EFI_TEXT(" '%a'"), Operation.Name);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

EFI_STATUS SelList(IPMI_TOOL *Tool, UINTN, CHAR16 **) { return ListSel(Tool, FALSE); }

// The listing of sel list, and the file; an empty log writes none, as with
// ipmitool.
EFI_STATUS SelSave(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  SAVE_FILE File = {Argv[0], nullptr, 0, 0};
  return ListSel(Tool, FALSE, &File);
}

// ---- time ----

// Digits at *Text ending at Stop (0: the end of the text), Count of them
// (4: two or four); moves past Stop. FALSE when they are not there.
BOOLEAN TakeField(const CHAR16 **Text, CHAR16 Stop, UINTN Count, UINT32 *Value) {
  UINTN Length = 0;
  *Value = 0;
  for (; (*Text)[Length] >= '0' && (*Text)[Length] <= '9' && Length < 4; Length++) {
    *Value = *Value * 10 + ((*Text)[Length] - '0');
  }
  if (Length != Count && !(Count == 4 && Length == 2)) return FALSE;
  if ((*Text)[Length] != Stop) return FALSE;
  *Text += Length + (Stop != 0 ? 1 : 0);
  return TRUE;
}

// "MM/DD/YY HH:MM:SS" (ipmitool's form: 69 to 99 are 19xx) or with a
// four-digit year, as one argument or two, taken as UTC; a date that does
// not exist or does not fit the SEL's 32-bit seconds is refused.
BOOLEAN ParseSelTime(const CHAR16 *Date, const CHAR16 *Time, UINT32 *Seconds) {
  UINT32 Month, Day, Year, Hour, Minute, Second;
  const CHAR16 *At = Date;
  if (!TakeField(&At, '/', 2, &Month) || !TakeField(&At, '/', 2, &Day)) return FALSE;
  const CHAR16 *YearStart = At;
  if (!TakeField(&At, Time == nullptr ? ' ' : 0, 4, &Year)) return FALSE;
  if (At - YearStart <= 3) Year += Year >= 69 ? 1900 : 2000;
  if (Time != nullptr) At = Time;
  if (!TakeField(&At, ':', 2, &Hour) || !TakeField(&At, ':', 2, &Minute) ||
      !TakeField(&At, 0, 2, &Second)) {
    return FALSE;
  }
  if (Year < 1970 || Month < 1 || Month > 12 || Day < 1 || Hour > 23 || Minute > 59 ||
      Second > 59 || Day > SelMonthDays(Year, Month)) {
    return FALSE;
  }
  UINT64 Total = SelEpochSeconds(Year, Month, Day, Hour, Minute, Second);
  if (Total > 0xFFFFFFFF) return FALSE;
  *Seconds = (UINT32)Total;
  return TRUE;
}

// The firmware's clock in UTC (a time zone it knows is taken off).
EFI_STATUS FirmwareNow(IPMI_TOOL *Tool, UINT32 *Seconds) {
  const CHAR16 *What = EFI_TEXT("sel time set now: GetTime");
  EFI_TIME Now;
  EFI_STATUS Status = Tool->SystemTable->RuntimeServices->GetTime(&Now, nullptr);
  if (EFI_ERROR(Status)) return ToolFail(Tool, What, Status);
  if (Now.Year < 1970 || Now.Month < 1 || Now.Month > 12 || Now.Day < 1 || Now.Day > 31) {
    return ToolFail(Tool, What, EFI_DEVICE_ERROR);
  }
  INT64 Total =
      (INT64)SelEpochSeconds(Now.Year, Now.Month, Now.Day, Now.Hour, Now.Minute, Now.Second);
  // UEFI: local time is UTC minus TimeZone minutes.
  if (Now.TimeZone != EFI_UNSPECIFIED_TIMEZONE) Total += (INT64)Now.TimeZone * 60;
  if (Total < 0 || Total > 0xFFFFFFFF) return ToolFail(Tool, What, EFI_DEVICE_ERROR);
  *Seconds = (UINT32)Total;
  return EFI_SUCCESS;
}

EFI_STATUS PrintSelTime(IPMI_TOOL *Tool) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("sel time: Get SEL Time"), IpmiNetFnStorage,
                                  IpmiCmdGetSelTime, nullptr, 0, &R, 4);
  if (EFI_ERROR(Status)) return Status;
  SelPrintTime(Tool, ToolDword(R.Data));
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// get; set <time>|now, then the time the BMC keeps, as ipmitool shows it.
EFI_STATUS SelTime(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (ToolSame(Argv[0], "get")) {
    if (Argc > 1) return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[1]);
    return PrintSelTime(Tool);
  }
  if (!ToolSame(Argv[0], "set")) {
    return ToolUsageError(Tool, EFI_TEXT("sel time takes get or set, not"), Argv[0]);
  }
  if (Argc < 2) return ToolUsageError(Tool, EFI_TEXT("too few arguments"), nullptr);
  UINT32 Seconds = 0;
  if (Argc == 2 && ToolSame(Argv[1], "now")) {
    EFI_STATUS Status = FirmwareNow(Tool, &Seconds);
    if (EFI_ERROR(Status)) return Status;
  } else if (!ParseSelTime(Argv[1], Argc > 2 ? Argv[2] : nullptr, &Seconds)) {
    return ToolUsageError(
        Tool, EFI_TEXT("the time is \"MM/DD/YYYY HH:MM:SS\" (or MM/DD/YY) from 1970 on, not"),
        Argc > 2 ? Argv[2] : Argv[1]);
  }
  const UINT8 Request[4] = {(UINT8)Seconds, (UINT8)(Seconds >> 8), (UINT8)(Seconds >> 16),
                            (UINT8)(Seconds >> 24)};
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("sel time set: Set SEL Time"), IpmiNetFnStorage,
                                  IpmiCmdSetSelTime, Request, sizeof(Request), &R, 0);
  if (EFI_ERROR(Status)) return Status;
  return PrintSelTime(Tool);
}

// ---- one entry ----

// The record of the sensor an event names, when the repository holds one.
// The walk is quiet: a repository the BMC refuses leaves the event without
// its sensor, as with ipmitool; a loop or a short answer is reported.
EFI_STATUS FindEventSensor(IPMI_TOOL *Tool, const UINT8 *Event, SDR_RECORD *Sensor, UINT8 *Record,
                           UINTN *Size, BOOLEAN *Found) {
  *Found = FALSE;
  if (Event[2] >= 0xC0) return EFI_SUCCESS;  // OEM records name no sensor
  SDR_WALK Walk;
  SdrWalkStart(&Walk, TRUE);
  EFI_STATUS Status;
  for (;;) {
    Status = SdrWalkNext(Tool, &Walk, Record, Size);
    if (EFI_ERROR(Status)) break;
    if (SdrParse(Record, *Size, Sensor) && Sensor->Type != SdrTypeFruLocator &&
        Sensor->Type != SdrTypeMcLocator && SelNamesSensor(Event, Sensor)) {
      *Found = TRUE;
      break;
    }
  }
  SdrWalkEnd(Tool, &Walk);
  return Status == EFI_NOT_FOUND ? EFI_SUCCESS : Status;
}

// sel get <id> ...: each entry in full (0000h the first, FFFFh the last),
// then the sensor it names as sensor get shows it. An entry that cannot be
// read is reported and makes the status nonzero; the IDs after it are
// still shown. Every ID is checked before the first request.
EFI_STATUS SelGet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  for (UINTN Index = 0; Index < Argc; Index++) {
    UINT64 Id = 0;
    if (!ToolParseNumber(Argv[Index], 0xFFFF, &Id)) {
      return ToolBadNumber(Tool, EFI_TEXT("a SEL ID"), Argv[Index], 0xFFFF);
    }
  }
  EFI_STATUS Result = EFI_SUCCESS;
  for (UINTN Index = 0; Index < Argc; Index++) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, EFI_TEXT("sel get"));
    UINT64 Id = 0;
    ToolParseNumber(Argv[Index], 0xFFFF, &Id);
    CHAR16 What[40];
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("Get SEL Entry %sh"), ToolHex(Id, 4).Text);
    // Reservation ID 0 is allowed when reading whole records.
    const UINT8 Request[6] = {0x00, 0x00, (UINT8)Id, (UINT8)(Id >> 8), 0x00, 0xFF};
    IPMI_RESPONSE R;
    EFI_STATUS Status = ToolRequest(Tool, What, IpmiNetFnStorage, IpmiCmdGetSelEntry, Request,
                                    sizeof(Request), &R, 2 + SelRecordSize);
    SDR_RECORD Sensor;
    UINT8 Record[SdrMaxRecordSize];
    UINTN Size = 0;
    BOOLEAN Found = FALSE;
    if (EFI_ERROR(Status)) {
      if (!EFI_ERROR(Result)) Result = Status;
      continue;
    }
    // A repository that fails (a loop) leaves the entry without its sensor.
    Status = FindEventSensor(Tool, R.Data + 2, &Sensor, Record, &Size, &Found);
    if (EFI_ERROR(Status) && !EFI_ERROR(Result)) Result = Status;
    SelPrintDetail(Tool, R.Data + 2, Found ? &Sensor : nullptr);
    if (!Found) continue;
    // A sensor without a reading says so; the entry was shown all the same,
    // and ipmitool counts it a success too.
    Status = SensorPrintDetail(Tool, &Sensor, Record, Size);
    if (EFI_ERROR(Status) && Status != EFI_NOT_READY) {
      if (!EFI_ERROR(Result)) Result = Status;
      continue;
    }
    if (Index + 1 < Argc) ToolPrint(Tool, EFI_TEXT("----------------------\n\n"));
  }
  return Result;
}

EFI_STATUS SelElist(IPMI_TOOL *Tool, UINTN, CHAR16 **) { return ListSel(Tool, TRUE); }

EFI_STATUS SelClear(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Reserve SEL"), IpmiNetFnStorage, IpmiCmdReserveSel,
                                  nullptr, 0, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  // "CLR" and AAh: initiate erase (IPMI v2.0 section 31.9).
  const UINT8 Request[6] = {R.Data[0], R.Data[1], 'C', 'L', 'R', 0xAA};
  Status = ToolRequest(Tool, EFI_TEXT("Clear SEL"), IpmiNetFnStorage, IpmiCmdClearSel, Request,
                       sizeof(Request), &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Clearing SEL.  Please allow a few seconds to erase.\n"));
  return EFI_SUCCESS;
}

const TOOL_COMMAND SelRows[] = {
    {{"sel", "info"}, 0, 0, TRUE, SelInfo, EFI_TEXT("sel info"), EFI_TEXT("Get SEL Info, decoded")},
    {{"sel", "list"},
     0,
     0,
     TRUE,
     SelList,
     EFI_TEXT("sel list"),
     EFI_TEXT("the SEL entries, one a line")},
    {{"sel", "elist"},
     0,
     0,
     TRUE,
     SelElist,
     EFI_TEXT("sel elist"),
     EFI_TEXT("the same with sensor names and readings")},
    {{"sel", "get"},
     1,
     ToolUnbounded,
     TRUE,
     SelGet,
     EFI_TEXT("sel get <id> ..."),
     EFI_TEXT("SEL entries in full, and their sensors")},
    {{"sel", "clear"}, 0, 0, TRUE, SelClear, EFI_TEXT("sel clear"), EFI_TEXT("erase the SEL")},
    {{"sel", "time"},
     1,
     3,
     TRUE,
     SelTime,
     EFI_TEXT("sel time get\nsel time set <time>|now"),
     EFI_TEXT("the SEL clock")},
    {{"sel", "save"},
     1,
     1,
     TRUE,
     SelSave,
     EFI_TEXT("sel save <file>"),
     EFI_TEXT("sel list, and the events into a file")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSel = {"sel",
                                         EFI_TEXT("  get: <id> is an entry's record ID (0: the first, 0xffff: the last)\n"
                                                  "  time: \"MM/DD/YYYY HH:MM:SS\" (or MM/DD/YY), UTC, or now\n"
                                                  "  a key ends a listing; with -b, Q or Esc does\n"
                                                  "  -S <file> (before the command): the sensors of a sdr dump file\n"),
                                         TOOL_ROWS(SelRows)};

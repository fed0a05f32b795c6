// sel: the System Event Log, line for line as ipmitool shows it.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/decode/SelDecode.h"

namespace {

constexpr UINT8 CmdGetSelInfo = 0x40;
constexpr UINT8 CmdReserveSel = 0x42;
constexpr UINT8 CmdGetSelEntry = 0x43;
constexpr UINT8 CmdClearSel = 0x47;

constexpr UINTN SelInfoSize = 14;

// IPMI v2.0 table 31-2, Get SEL Info byte 14, in ipmitool's order.
struct SEL_OPERATION {
  UINT8 Bit;
  const char *Name;
};
const SEL_OPERATION SelOperations[] = {
    {0x08, "Delete"}, {0x04, "Partial Add"}, {0x02, "Reserve"}, {0x01, "Get Alloc Info"}};

EFI_STATUS GetSelInfo(IPMI_TOOL *Tool, IPMI_RESPONSE *R) {
  return ToolRequest(Tool, EFI_TEXT("Get SEL Info"), IpmiNetFnStorage, CmdGetSelInfo, nullptr, 0, R,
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
  Status = ToolExchange(Tool, What, IpmiNetFnStorage, CmdGetSelEntry, Request, sizeof(Request), &R);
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

// ---- listing ----

EFI_STATUS ListSel(IPMI_TOOL *Tool, BOOLEAN Extended) {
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
  }
  if (Status == EFI_NOT_FOUND) {
    if (Walk.Entries == 0) ToolError(Tool, EFI_TEXT("SEL has no entries\n"));
    Status = Names;
  }
  SelWalkEnd(Tool, &Walk);
  if (Sensors != nullptr) Tool->SystemTable->BootServices->FreePool(Sensors);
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
EFI_STATUS SelElist(IPMI_TOOL *Tool, UINTN, CHAR16 **) { return ListSel(Tool, TRUE); }

EFI_STATUS SelClear(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Reserve SEL"), IpmiNetFnStorage, CmdReserveSel,
                                  nullptr, 0, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  // "CLR" and AAh: initiate erase (IPMI v2.0 section 31.9).
  const UINT8 Request[6] = {R.Data[0], R.Data[1], 'C', 'L', 'R', 0xAA};
  Status = ToolRequest(Tool, EFI_TEXT("Clear SEL"), IpmiNetFnStorage, CmdClearSel, Request,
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
    {{"sel", "clear"}, 0, 0, TRUE, SelClear, EFI_TEXT("sel clear"), EFI_TEXT("erase the SEL")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSel = {"sel", EFI_TEXT("  a key ends a listing; with -b, Q or Esc does\n"),
                                         TOOL_ROWS(SelRows)};

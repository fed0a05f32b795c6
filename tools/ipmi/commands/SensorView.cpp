// One sensor in full, as ipmitool's sensor get lays it out: the record's
// fields, the reading through NetFn Sensor, the thresholds and the enabled
// events. sel get shows the same view after an event of the sensor.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/decode/SensorReading.h"

namespace {

// Names end at column 23, the colon after them.
constexpr UINTN Width = 23;

// Where a full and a compact record keep what the view shows beyond the
// parse (IPMI v2.0 tables 43-1 and 43-2).
constexpr UINTN FullTolerance = 25;  // bits 5:0, in half counts
constexpr UINTN FullHysteresis = 42;
constexpr UINTN CompactHysteresis = 25;

// The six thresholds in the order shown; Bit is each one's in the readable
// mask of Get Sensor Thresholds, its byte following the mask.
struct THRESHOLD_LINE {
  const char *Name;
  UINT8 Bit;
};
const THRESHOLD_LINE ThresholdLines[] = {
    {" Lower Non-Recoverable", 2}, {" Lower Critical", 1}, {" Lower Non-Critical", 0},
    {" Upper Non-Critical", 3},    {" Upper Critical", 4}, {" Upper Non-Recoverable", 5},
};

// The reading's state by the short names SdrThresholdStatusLong gives.
struct STATE_NAME {
  const char *Short;
  const char *Long;
};
const STATE_NAME StateNames[] = {
    {"lnr", "Lower Non-Recoverable"}, {"lcr", "Lower Critical"}, {"lnc", "Lower Non-Critical"},
    {"unc", "Upper Non-Critical"},    {"ucr", "Upper Critical"}, {"unr", "Upper Non-Recoverable"},
};

// Threshold event offsets 0 to 11 (IPMI v2.0 table 42-2) as the enable
// masks list them.
const char *const EventNames[12] = {"lnc-", "lnc+", "lcr-", "lcr+", "lnr-", "lnr+",
                                    "unc-", "unc+", "ucr-", "ucr+", "unr-", "unr+"};
constexpr UINT16 ThresholdEvents = 0x0FFF;

BOOLEAN Same(const char *A, const char *B) {
  while (*A != 0 && *A == *B) A++, B++;
  return *A == *B;
}

// "0x" and lower-case hex of at least Digits digits.
char *HexText(UINT32 Value, UINTN Digits, char *Text, UINTN Size) {
  TEXT_BUFFER T = TextStart(Text, Size);
  TextAdd(&T, "0x");
  TextNumber(&T, Value, 16, Digits, '0');
  return Text;
}

// A value as the view writes a reading: whole without decimals, else three.
char *ReadingText(double Value, char *Text, UINTN Size) {
  return SdrFormatFixed(Value, SdrIsWhole(Value) ? 0 : 3, Text, Size);
}

const char *EntityName(UINT8 Id) {
  return IpmiNameOf(IpmiEntityNames, IpmiEntityNameCount, Id, "Unknown");
}

VOID Field(IPMI_TOOL *Tool, const char *Name) { ToolField(Tool, Name, Width); }

// "Sensor ID : <name> (0x<number>)" and the entity's number, under
// EntityField (" Entity ID" or "Entity ID"), without a newline.
VOID PrintHeading(IPMI_TOOL *Tool, const SDR_RECORD *S, const char *EntityField) {
  char Number[12];
  Field(Tool, "Sensor ID");
  ToolPrint(Tool, EFI_TEXT(" %a (%a)\n"), S->Name, HexText(S->Number, 1, Number, sizeof(Number)));
  Field(Tool, EntityField);
  ToolPrint(Tool, EFI_TEXT(" %d.%d"), (UINT32)S->EntityId, (UINT32)S->EntityInstance);
}

// The sensor's answer to Cmd, of at least MinData bytes; a completion code
// leaves *Answered FALSE: nothing to show, as with ipmitool.
EFI_STATUS AskSensor(IPMI_TOOL *Tool, const char *Request, UINT8 Cmd, const SDR_RECORD *S,
                     UINT32 MinData, IPMI_RESPONSE *R, BOOLEAN *Answered) {
  *Answered = FALSE;
  SDR_WHAT What = SdrWhat(Request, S->Number);
  EFI_STATUS Status = ToolExchange(Tool, What.Text, IpmiNetFnSensor, Cmd, &S->Number, 1, R);
  if (EFI_ERROR(Status) || R->CompletionCode != 0) return Status;
  *Answered = TRUE;
  return ToolCheckResponse(Tool, What.Text, R, MinData);
}

// Get Sensor Event Enable's threshold events, assertions and then (when
// any is enabled) deassertions.
EFI_STATUS PrintEnables(IPMI_TOOL *Tool, const SDR_RECORD *S) {
  IPMI_RESPONSE R;
  BOOLEAN Answered;
  EFI_STATUS Status =
      AskSensor(Tool, "Get Sensor Event Enable", IpmiCmdGetSensorEventEnable, S, 1, &R, &Answered);
  if (EFI_ERROR(Status) || !Answered) return Status;
  // The masks' bytes are optional: those left out enable nothing.
  UINT8 Bytes[4] = {};
  for (UINTN Index = 0; Index < 4 && Index + 1 < R.DataSize; Index++) Bytes[Index] = R.Data[1 + Index];
  const char *Names[2] = {" Assertions Enabled", " Deassertions Enabled"};
  for (UINTN Kind = 0; Kind < 2; Kind++) {
    UINT16 Mask = (UINT16)((Bytes[2 * Kind] | Bytes[2 * Kind + 1] << 8) & ThresholdEvents);
    if (Kind == 1 && Mask == 0) break;
    Field(Tool, Names[Kind]);
    ToolPrint(Tool, EFI_TEXT(" "));
    for (UINTN Offset = 0; Offset < 12; Offset++) {
      if ((Mask >> Offset) & 1) ToolPrint(Tool, EFI_TEXT("%a "), EventNames[Offset]);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
  return EFI_SUCCESS;
}

// A threshold as shown: three decimals, or the raw byte in hex without
// analog readings.
char *ThresholdText(const SDR_RECORD *S, UINT8 Raw, char *Text, UINTN Size) {
  double Value = 0;
  if (SdrConvert(S, Raw, &Value) == SdrValueNoAnalog) return HexText(Raw, 1, Text, Size);
  return SdrFormatFixed(Value, 3, Text, Size);
}

EFI_STATUS PrintThresholds(IPMI_TOOL *Tool, const SDR_RECORD *S) {
  IPMI_RESPONSE R;
  BOOLEAN Answered;
  EFI_STATUS Status =
      AskSensor(Tool, "Get Sensor Thresholds", IpmiCmdGetSensorThresholds, S, 7, &R, &Answered);
  if (EFI_ERROR(Status) || !Answered) return Status;
  for (const THRESHOLD_LINE &Line : ThresholdLines) {
    char Text[48];
    Field(Tool, Line.Name);
    ToolPrint(Tool, EFI_TEXT(" %a\n"), ((R.Data[0] >> Line.Bit) & 1) != 0
                                           ? ThresholdText(S, R.Data[1 + Line.Bit], Text, sizeof(Text))
                                           : "na");
  }
  return EFI_SUCCESS;
}

// Hysteresis is unsigned, in counts of M 10^K2; 0 and FFh give none.
VOID PrintHysteresis(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record, UINTN Size) {
  UINTN At = S->Type == SdrTypeFull ? FullHysteresis : CompactHysteresis;
  const char *Names[2] = {" Positive Hysteresis", " Negative Hysteresis"};
  for (UINTN Index = 0; Index < 2; Index++) {
    UINT8 Raw = At + Index < Size ? Record[At + Index] : 0;
    char Text[48];
    double Probe = 0;
    Field(Tool, Names[Index]);
    if (Raw == 0 || Raw == 0xFF) {
      ToolPrint(Tool, EFI_TEXT(" Unspecified\n"));
    } else if (SdrConvert(S, 0, &Probe) == SdrValueNoAnalog) {
      ToolPrint(Tool, EFI_TEXT(" %a\n"), HexText(Raw, 2, Text, sizeof(Text)));
    } else {
      ToolPrint(Tool, EFI_TEXT(" %a\n"),
                SdrFormatFixed((double)S->M * Raw * SdrPow10(S->K2), 3, Text, sizeof(Text)));
    }
  }
}

const char *StateText(UINT8 States) {
  const char *Short = SdrThresholdStatusLong(States);
  for (const STATE_NAME &Name : StateNames) {
    if (Same(Short, Name.Short)) return Name.Long;
  }
  return Short;
}

// ipmitool's words for any sensor without a reading, whatever the cause.
const char *const Unreadable = "Unable to read sensor: Device Not Present";

EFI_STATUS PrintThresholdSensor(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record,
                                UINTN Size) {
  // Wider than the others' names, as ipmitool has it.
  ToolPrint(Tool, EFI_TEXT(" Sensor Type (Threshold)  : %a\n"), IpmiSensorTypeText(S->SensorType));
  SDR_READING Reading;
  EFI_STATUS Status = SdrGetReading(Tool, S, &Reading);
  if (EFI_ERROR(Status)) return Status;
  if (Reading.State != SdrReadingOk) {
    // Without a reading only the enabled events follow.
    Field(Tool, " Sensor Reading");
    ToolPrint(Tool, EFI_TEXT("  %a\n\n"), Unreadable);
    Status = PrintEnables(Tool, S);
    ToolPrint(Tool, EFI_TEXT("\n"));
    return EFI_ERROR(Status) ? Status : EFI_NOT_READY;
  }
  UINT8 Tolerance = S->Type == SdrTypeFull && Size > FullTolerance ? Record[FullTolerance] & 0x3F : 0;
  char Text[48], Plus[48], Units[48];
  Field(Tool, " Sensor Reading");
  BOOLEAN Compact = S->Type == SdrTypeCompact;
  if (Compact) {
    // No factors, tolerance or thresholds to convert: ipmitool asks for none.
    ToolPrint(Tool, EFI_TEXT(" %a \n"), HexText(Reading.Raw, 1, Text, sizeof(Text)));
  } else if (Reading.Kind == SdrValueNoAnalog) {
    ToolPrint(Tool, EFI_TEXT(" %a (+/- %a) \n"), HexText(Reading.Raw, 1, Text, sizeof(Text)),
              HexText(Tolerance, 1, Plus, sizeof(Plus)));
  } else {
    // Half counts of M 10^K2, through the record's linearization.
    double Tol = SdrLinearize(S->Linearization, (double)S->M * Tolerance / 2 * SdrPow10(S->K2));
    ToolPrint(Tool, EFI_TEXT(" %a (+/- %a) %a\n"), ReadingText(Reading.Value, Text, sizeof(Text)),
              ReadingText(Tol, Plus, sizeof(Plus)), SdrUnitsText(S, Units, sizeof(Units)));
  }
  Field(Tool, " Status");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), StateText(Reading.States[0]));
  Status = Compact ? EFI_SUCCESS : PrintThresholds(Tool, S);
  if (EFI_ERROR(Status)) return Status;
  PrintHysteresis(Tool, S, Record, Size);
  Status = PrintEnables(Tool, S);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

EFI_STATUS PrintDiscreteSensor(IPMI_TOOL *Tool, const SDR_RECORD *S) {
  const char *Type = IpmiSensorTypeText(S->SensorType);
  Field(Tool, " Sensor Type (Discrete)");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), Type);
  SDR_READING Reading;
  EFI_STATUS Status = SdrGetReading(Tool, S, &Reading);
  if (EFI_ERROR(Status)) return Status;
  if (Reading.State != SdrReadingOk) {
    // Without the reading's field name here, as ipmitool has it.
    ToolPrint(Tool, EFI_TEXT(" %a\n\n"), Unreadable);
    return EFI_NOT_READY;
  }
  UINT16 Offsets = (UINT16)(Reading.States[0] | Reading.States[1] << 8);
  BOOLEAN Any = FALSE;
  for (UINT8 Offset = 0; Offset < 15; Offset++) {
    if (((Offsets >> Offset) & 1) == 0) continue;
    IPMI_EVENT_TEXT Event = IpmiEventText(S->EventType, S->SensorType, Offset, 0xFF);
    if (Event.Text[0] == 0) continue;
    if (!Any) {
      Field(Tool, " States Asserted");
      ToolPrint(Tool, EFI_TEXT(" %a\n"), Type);
      Any = TRUE;
    }
    ToolPrint(Tool, EFI_TEXT("                         [%a]\n"), Event.Text);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// An MC locator's fields (IPMI v2.0 table 43-7), bytes 7 and 8.
const TOOL_BYTE_FIELD McFields[] = {
    {"ACPI System P/S Notif", 7, 0x80, ToolFieldFlag, {"Required", "Not Required"}},
    {"ACPI Device P/S Notif", 7, 0x40, ToolFieldFlag, {"Required", "Not Required"}},
    {"Controller Presence", 7, 0x20, ToolFieldFlag, {"Static", "Dynamic"}},
    {"Logs Init Agent Errors", 7, 0x08, ToolFieldFlag, {"Yes", "No"}},
    {"Event Message Gen", 7, 0x03, ToolFieldChoice, {"Enable", "Disable", "Do Not Init", "Reserved"}},
};
const TOOL_BYTE_FIELD McCapabilities[] = {
    {" Chassis Device", 8, 0x80, ToolFieldFlag, {"Yes", "No"}},
    {" Bridge", 8, 0x40, ToolFieldFlag, {"Yes", "No"}},
    {" IPMB Event Generator", 8, 0x20, ToolFieldFlag, {"Yes", "No"}},
    {" IPMB Event Receiver", 8, 0x10, ToolFieldFlag, {"Yes", "No"}},
    {" FRU Inventory Device", 8, 0x08, ToolFieldFlag, {"Yes", "No"}},
    {" SEL Device", 8, 0x04, ToolFieldFlag, {"Yes", "No"}},
    {" SDR Repository", 8, 0x02, ToolFieldFlag, {"Yes", "No"}},
    {" Sensor Device", 8, 0x01, ToolFieldFlag, {"Yes", "No"}},
};

VOID PrintMcLocator(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record, UINTN Size) {
  Field(Tool, "Device ID");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), S->Name);
  Field(Tool, "Entity ID");
  ToolPrint(Tool, EFI_TEXT(" %d.%d (%a)\n"), (UINT32)S->EntityId, (UINT32)S->EntityInstance,
            EntityName(S->EntityId));
  Field(Tool, "Device Slave Address");
  ToolPrint(Tool, EFI_TEXT(" %02xh\n"), (UINT32)S->OwnerId);
  Field(Tool, "Channel Number");
  ToolPrint(Tool, EFI_TEXT(" %xh\n"), (UINT32)(Record[6] & 0x0F));
  ToolPrintByteFields(Tool, TOOL_ROWS(McFields), Record, (UINT32)Size, Width);
  ToolPrint(Tool, EFI_TEXT("Device Capabilities\n"));
  ToolPrintByteFields(Tool, TOOL_ROWS(McCapabilities), Record, (UINT32)Size, Width);
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// A FRU device locator's fields (IPMI v2.0 table 43-8). Device types by
// type and modifier (table 43-12); only 10h.00h was seen named by ipmitool.
struct DEVICE_TYPE {
  UINT8 Type, Modifier;
  const char *Name;
};
const DEVICE_TYPE DeviceTypes[] = {{0x10, 0x00, "IPMI FRU Inventory"}};

VOID PrintFruLocator(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record) {
  Field(Tool, "Device ID");
  ToolPrint(Tool, EFI_TEXT(" %a\n"), S->Name);
  Field(Tool, "Entity ID");
  ToolPrint(Tool, EFI_TEXT(" %d.%d (%a)\n"), (UINT32)S->EntityId, (UINT32)S->EntityInstance,
            EntityName(S->EntityId));
  Field(Tool, "Device Access Address");
  ToolPrint(Tool, EFI_TEXT(" %02xh\n"), (UINT32)Record[5]);
  Field(Tool, S->Logical ? "Logical FRU Device" : "Slave Address");
  ToolPrint(Tool, EFI_TEXT(" %02xh\n"), (UINT32)Record[6]);
  Field(Tool, "Channel Number");
  ToolPrint(Tool, EFI_TEXT(" %xh\n"), (UINT32)(Record[8] >> 4));
  Field(Tool, "LUN.Bus");
  ToolPrint(Tool, EFI_TEXT(" %xh.%xh\n"), (UINT32)((Record[7] >> 3) & 0x03),
            (UINT32)(Record[7] & 0x07));
  const char *Type = "Unknown";
  for (const DEVICE_TYPE &Row : DeviceTypes) {
    if (Row.Type == Record[10] && Row.Modifier == Record[11]) Type = Row.Name;
  }
  Field(Tool, "Device Type.Modifier");
  ToolPrint(Tool, EFI_TEXT(" %02xh.%xh (%a)\n"), (UINT32)Record[10], (UINT32)Record[11], Type);
  Field(Tool, "OEM");
  ToolPrint(Tool, EFI_TEXT(" %02xh\n\n"), (UINT32)Record[14]);
}

}  // namespace

EFI_STATUS SensorPrintDetail(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record,
                             UINTN Size) {
  if (S->Type == SdrTypeMcLocator) {
    PrintMcLocator(Tool, S, Record, Size);
    return EFI_SUCCESS;
  }
  if (S->Type == SdrTypeFruLocator) {
    PrintFruLocator(Tool, S, Record);
    return EFI_SUCCESS;
  }
  if (S->Type == SdrTypeEventOnly) {
    PrintHeading(Tool, S, "Entity ID");
    ToolPrint(Tool, EFI_TEXT(" (%a)\n"), EntityName(S->EntityId));
    Field(Tool, "Sensor Type");
    ToolPrint(Tool, EFI_TEXT(" %a (0x%s)\n\n"), IpmiSensorTypeText(S->SensorType),
              ToolHex(S->SensorType, 2).Text);
    return EFI_SUCCESS;
  }
  PrintHeading(Tool, S, " Entity ID");
  ToolPrint(Tool, EFI_TEXT("\n"));
  if (S->EventType == SdrEventTypeThreshold) return PrintThresholdSensor(Tool, S, Record, Size);
  return PrintDiscreteSensor(Tool, S);
}

// sensor list, get and thresh: the sensors of the SDR repository, their
// readings and thresholds through NetFn Sensor, laid out as ipmitool lays
// them out.
#include "tools/ipmi/commands/SdrLines.h"
#include "tools/ipmi/decode/SdrRepository.h"
#include "tools/ipmi/decode/SensorReading.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// ---- sensor list ----

constexpr UINTN SensorColumnSize = 48;

// A threshold or reading as "%.3f", or raw in hex without analog data.
VOID SensorValueText(const SDR_RECORD *S, UINT8 Raw, BOOLEAN Linear, char *Text) {
  double Value = 0;
  SDR_VALUE_KIND Kind = SdrConvert(S, Raw, &Value);
  if (Kind == SdrValueNoAnalog || (Kind == SdrValueNonLinear && !Linear)) {
    SdrHexText(Text, SensorColumnSize, Raw, 1);
  } else {
    SdrFormatFixed(Value, 3, Text, SensorColumnSize);
  }
}

// A full or compact record's line; the other records have none.
EFI_STATUS PrintSensorLine(IPMI_TOOL *Tool, const SDR_RECORD *S, const VOID *) {
  if (S->Type != SdrTypeFull && S->Type != SdrTypeCompact) return EFI_SUCCESS;
  SDR_READING Reading;
  EFI_STATUS Status = SdrGetReading(Tool, S, &Reading);
  if (EFI_ERROR(Status)) return Status;
  char Value[SensorColumnSize], Units[SensorColumnSize], State[SensorColumnSize];
  char Thresholds[6][SensorColumnSize];
  for (auto &Threshold : Thresholds) SdrCopyText(Threshold, SensorColumnSize, "na");
  SdrCopyText(Value, sizeof(Value), "na");
  SdrCopyText(State, sizeof(State), "na");
  SdrCopyText(Units, sizeof(Units), SdrIsThreshold(S) ? "" : "discrete");
  if (SdrIsThreshold(S)) {
    if (Reading.State == SdrReadingOk) {
      SensorValueText(S, Reading.Raw, FALSE, Value);
      if (Reading.Kind == SdrValueNumber) SdrUnitsText(S, Units, sizeof(Units));
      SdrCopyText(State, sizeof(State), SdrThresholdStatus(Reading.States[0]));
    }
    // Only full records carry what converts thresholds.
    if (S->Type == SdrTypeFull) {
      IPMI_RESPONSE R;
      SDR_WHAT What = SdrWhat("Get Sensor Thresholds", S->Number);
      Status = ToolExchange(Tool, What.Text, IpmiNetFnSensor, IpmiCmdGetSensorThresholds, &S->Number,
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
    SdrHexText(Value, sizeof(Value), Tool->Csv ? Reading.Raw : Reading.States[0], 1);
    SdrHexText(State, sizeof(State), (UINT32)Reading.States[0] << 8 | Reading.States[1], 4);
  }
  if (Tool->Csv) {
    ToolPrint(Tool, EFI_TEXT("%a,%a,%a,%a"), S->Name, Value, Units, State);
    for (const auto &Threshold : Thresholds) ToolPrint(Tool, EFI_TEXT(",%a"), Threshold);
    ToolPrint(Tool, EFI_TEXT("\n"));
    return EFI_SUCCESS;
  }
  SdrColumn(Tool, S->Name, 16);
  ToolPrint(Tool, EFI_TEXT(" | "));
  SdrColumn(Tool, Value, 10);
  ToolPrint(Tool, EFI_TEXT(" | "));
  SdrColumn(Tool, Units, 10);
  ToolPrint(Tool, EFI_TEXT(" | "));
  SdrColumn(Tool, State, 6);
  for (const auto &Threshold : Thresholds) {
    ToolPrint(Tool, EFI_TEXT("| "));
    SdrColumn(Tool, Threshold, 10);
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  return EFI_SUCCESS;
}

// ---- sensor thresh ----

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
  if (!SdrIsThreshold(&S) || SdrConvert(&S, 0, &Probe) == SdrValueNoAnalog) {
    ToolError(Tool,
              EFI_TEXT("ipmi: sensor '%s': no thresholds to convert (event/reading type %sh, "
                       "record type %sh): EFI_UNSUPPORTED\n"),
              Argv[0], ToolHex(S.EventType, 2).Text, ToolHex(S.Type, 2).Text);
    return EFI_UNSUPPORTED;
  }
  IPMI_RESPONSE R;
  Status = ToolRequest(Tool, EFI_TEXT("Get Sensor Thresholds"), IpmiNetFnSensor,
                       IpmiCmdGetSensorThresholds, &S.Number, 1, &R, 7);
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
                         IpmiCmdSetSensorThresholds, Request, sizeof(Request), &Set, 0);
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
  return SdrForEach(Tool, EFI_TEXT("sensor list"), PrintSensorLine, nullptr);
}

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

const TOOL_COMMAND_GROUP ToolGroupSensor = {
    "sensor",
    EFI_TEXT("  -c (before the command): comma-separated, as ipmitool -c; a key ends a\n"
             "  listing (-b: Q or Esc); -S <file>: the records of a sdr dump file\n"
             "  get: <id> is a sensor's name (in quotes where it holds blanks)\n"
             "  thresh: <thr> is lnr, lcr, lnc, unc, ucr or unr; lower <lnr> <lcr> <lnc>\n"
             "  and upper <unc> <ucr> <unr> set three\n"),
    TOOL_ROWS(SensorRows)};

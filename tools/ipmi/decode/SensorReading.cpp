// Get Sensor Reading, decided once for every view.
#include "tools/ipmi/decode/SensorReading.h"

#include "tools/ipmi/tables/IpmiTables.h"

SDR_WHAT SdrWhat(const char *Request, UINT8 Number) {
  SDR_WHAT What;
  UnicodeSPrint(What.Text, sizeof(What.Text), EFI_TEXT("%a (sensor %sh)"), Request,
                ToolHex(Number, 2).Text);
  return What;
}

EFI_STATUS SdrGetReading(IPMI_TOOL *Tool, const SDR_RECORD *S, SDR_READING *Reading) {
  ZeroMem(Reading, sizeof(*Reading));
  Reading->State = SdrReadingNone;
  IPMI_RESPONSE R;
  SDR_WHAT What = SdrWhat("Get Sensor Reading", S->Number);
  EFI_STATUS Status = ToolExchange(Tool, What.Text, IpmiNetFnSensor, IpmiCmdGetSensorReading,
                                   &S->Number, 1, &R);
  if (EFI_ERROR(Status)) return Status;
  if (R.CompletionCode != 0) return EFI_SUCCESS;
  Status = ToolCheckResponse(Tool, What.Text, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  Reading->Raw = R.Data[0];
  Reading->Kind = SdrConvert(S, Reading->Raw, &Reading->Value);
  if ((R.Data[1] & 0x40) == 0) {
    Reading->State = SdrReadingDisabled;  // scanning disabled
    return EFI_SUCCESS;
  }
  if ((R.Data[1] & 0x20) != 0) return EFI_SUCCESS;  // reading unavailable
  Status = ToolCheckResponse(Tool, What.Text, &R, 3);
  if (EFI_ERROR(Status)) return Status;
  Reading->States[0] = R.Data[2];
  // Offsets 8-14 are optional: a discrete sensor may have none.
  if (R.DataSize > 3) Reading->States[1] = R.Data[3] & 0x7F;
  // ipmitool shows no value it cannot convert, and then no state either.
  BOOLEAN Threshold = S->EventType == SdrEventTypeThreshold;
  if (!Threshold || Reading->Kind != SdrValueNonLinear) Reading->State = SdrReadingOk;
  return EFI_SUCCESS;
}

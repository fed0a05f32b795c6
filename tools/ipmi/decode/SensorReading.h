// A sensor's reading through NetFn Sensor, and what every view (sdr list
// and elist, their -c lines, sensor list, sensor get) shows of it.
#pragma once

#include "tools/ipmi/decode/SensorDecode.h"

enum SDR_READING_STATE : UINT8 { SdrReadingOk, SdrReadingNone, SdrReadingDisabled };

struct SDR_READING {
  SDR_READING_STATE State;
  UINT8 Raw;
  UINT8 States[2];      // threshold states or discrete offsets 0-7, 8-14
  SDR_VALUE_KIND Kind;  // Raw through the record (SdrConvert)
  double Value;
};

// "Get Sensor Reading (sensor 01h)": which sensor's answer a failure names.
struct SDR_WHAT {
  CHAR16 Text[48];
};
SDR_WHAT SdrWhat(const char *Request, UINT8 Number);

// Get Sensor Reading, and the one decision of what a view shows: a
// completion code, a reading the BMC calls unavailable, or a threshold
// sensor whose linearization needs reading factors (70h-7Fh) is
// SdrReadingNone (EFI_SUCCESS), as with ipmitool; scanning off is
// SdrReadingDisabled. A failed exchange or an answer without the bytes a
// reading needs is reported and returned.
EFI_STATUS SdrGetReading(IPMI_TOOL *Tool, const SDR_RECORD *S, SDR_READING *Reading);

// ---- sensor get's view (commands/SensorView.cpp) ----

// One sensor in full as ipmitool's sensor get (and sel get after the event)
// shows it, from its whole record and its parse: reading and tolerance,
// state, thresholds, hysteresis and the enabled events of a threshold
// sensor; the asserted states of a discrete one; the fields of an event-only
// record or an MC or FRU locator. Ends with a blank line. EFI_SUCCESS; EFI_NOT_READY
// (not reported: the text says so) when the sensor gives no reading, for
// which ipmitool exits 1; an exchange's failure, reported.
EFI_STATUS SensorPrintDetail(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record,
                             UINTN Size);

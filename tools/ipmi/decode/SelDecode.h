// SEL records and the sensor records that name them, decoded as ipmitool
// shows them in sel list and sel elist.
#pragma once

#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/decode/SensorDecode.h"

constexpr UINTN SelRecordSize = 16;
// One line of sel list (Sensors nullptr) or sel elist (names and readings
// from these sensors) for a 16-byte SEL record.
VOID SelPrintRecord(IPMI_TOOL *Tool, const UINT8 *Record, const SDR_RECORD *Sensors, UINTN Count);

// " <time>\n" of sel info's Last Add Time and Last Del Time.
VOID SelPrintInfoTime(IPMI_TOOL *Tool, UINT32 Timestamp);

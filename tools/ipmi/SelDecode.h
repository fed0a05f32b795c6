// SEL records and the sensor records that name them, decoded as ipmitool
// shows them in sel list and sel elist.
#pragma once

#include "tools/ipmi/IpmiTool.h"

constexpr UINTN SelRecordSize = 16;
// The longest sensor record kept: a full sensor record with a 16-byte name.
constexpr UINTN SelSdrBytes = 64;

// What a sensor record tells the log: its key, its type, its name and, for a
// full sensor record (type 01h), the conversion of its readings.
struct SEL_SENSOR {
  UINT8 RecordType;
  UINT8 Owner;
  UINT8 Number;
  UINT8 SensorType;
  UINT8 Units1;  // bits 7:6 the reading's format, bit 0 percentage
  UINT8 Unit;
  UINT8 Linearization;
  INT16 M, B;  // ten-bit signed
  INT8 RExp, BExp;
  CHAR8 Name[17];
};

// A full (01h), compact (02h) or event-only (03h) sensor record of Size
// bytes, header included; FALSE for other records and short ones.
BOOLEAN SelSensorFromSdr(const UINT8 *Record, UINTN Size, SEL_SENSOR *Sensor);

// A raw reading of a full sensor record, converted (IPMI v2.0 section 36.3)
// and written as ipmitool does: whole values without decimals, others with two.
VOID SelFormatReading(const SEL_SENSOR *Sensor, UINT8 Raw, CHAR16 *Text, UINTN Bytes);

// One line of sel list (Sensors nullptr) or sel elist (names and readings
// from these sensors) for a 16-byte SEL record.
VOID SelPrintRecord(IPMI_TOOL *Tool, const UINT8 *Record, const SEL_SENSOR *Sensors, UINTN Count);

// " <time>\n" of sel info's Last Add Time and Last Del Time.
VOID SelPrintInfoTime(IPMI_TOOL *Tool, UINT32 Timestamp);

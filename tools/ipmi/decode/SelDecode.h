// SEL records and the sensor records that name them, decoded as ipmitool
// shows them in sel list and sel elist.
#pragma once

#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/decode/SensorDecode.h"

constexpr UINTN SelRecordSize = 16;
// One line of sel list (Sensors nullptr) or sel elist (names and readings
// from these sensors) for a 16-byte SEL record.
VOID SelPrintRecord(IPMI_TOOL *Tool, const UINT8 *Record, const SDR_RECORD *Sensors, UINTN Count);

// sel get's view of a 16-byte SEL record, as ipmitool 1.8.19 prints it,
// ending with a blank line. Sensor: the record of the sensor the event
// names (SelNamesSensor), or nullptr; with one the view also shows the raw
// event data as such and, for a threshold event, the trigger reading and
// threshold it holds.
VOID SelPrintDetail(IPMI_TOOL *Tool, const UINT8 *Record, const SDR_RECORD *Sensor);
// TRUE when Record is a system event record of Sensor's: owner, number and
// sensor type, as ipmitool matches them.
BOOLEAN SelNamesSensor(const UINT8 *Record, const SDR_RECORD *Sensor);

// A time stamp as ipmitool writes one outside listings: "MM/DD/YY HH:MM:SS
// UTC", "S+ HH:MM:SS" or "S+ YY/DDD HH:MM:SS" (seconds since the BMC's start),
// "Unspecified" for FFFFFFFFh; no newline.
VOID SelPrintTime(IPMI_TOOL *Tool, UINT32 Timestamp);

// The days of a month (1 to 12) of a year.
UINT32 SelMonthDays(UINT32 Year, UINT32 Month);
// Seconds since 1970-01-01 00:00:00 of a date and time that exist, from 1970
// on (no limit: the caller checks they fit a time stamp).
UINT64 SelEpochSeconds(UINT32 Year, UINT32 Month, UINT32 Day, UINT32 Hour, UINT32 Minute,
                       UINT32 Second);

// " <time>\n" of sel info's Last Add Time and Last Del Time.
VOID SelPrintInfoTime(IPMI_TOOL *Tool, UINT32 Timestamp);

// ---- the BMC's SEL (SelCommands.cpp) ----

// Walks the log from its first entry with Get SEL Entry, whole records
// under reservation ID 0.
struct SEL_WALK {
  UINT16 Next;      // FFFFh: the walk is over
  UINT32 Entries;   // read so far
  TOOL_ID_SET Seen; // the IDs read, which a log that loops repeats
};

VOID SelWalkStart(SEL_WALK *Walk);
// The next entry's 16 bytes into Record. EFI_NOT_FOUND at the end, also
// when the log is empty (Walk->Entries 0: the caller says so). Other
// failures are reported: a completion code, a short answer, an entry ID
// seen before (EFI_PROTOCOL_ERROR).
EFI_STATUS SelWalkNext(IPMI_TOOL *Tool, SEL_WALK *Walk, UINT8 Record[SelRecordSize]);
// Gives back what the walk took from the pool; every started walk ends so.
VOID SelWalkEnd(IPMI_TOOL *Tool, SEL_WALK *Walk);

// A record's line in the file sel save writes, as ipmitool writes it and
// its event file command reads it: event message revision, sensor type,
// sensor number, event direction and type, event data 1 to 3 (record bytes
// 9 to 15, whatever the record type) as "0x.." each, then " # <sensor type>
// #0x<number> <event>" ("Unknown" for an event without text) and a newline.
// Returns Line.
CHAR16 *SelSaveLine(const UINT8 *Record, CHAR16 *Line, UINTN Size);


// IPMI enumerations as data: completion codes, sensor types, event/reading
// types and event offset texts (IPMI v2.0 tables 5-2, 42-1, 42-2 and 42-3).
#pragma once

#include "tools/ipmi/tables/IpmiCommands.h"

// The meaning of a completion code; ranges without one are named by kind.
const char *ToolCompletionCodeText(UINT8 Code);

// A sensor type's name (table 42-3): "reserved" for 00h, "Unknown" beyond
// the table (OEM types), as ipmitool names them.
const char *IpmiSensorTypeText(UINT8 SensorType);

// The highest sensor type IpmiSensorTypeText names (2Ch, FRU State).
UINT8 IpmiSensorTypeLast();

// Entity IDs (table 43-13) as ipmitool lists them, in its order.
extern const IPMI_NAME IpmiEntityNames[];
extern const UINTN IpmiEntityNameCount;

// The class of an event/reading type code (table 42-1).
const char *IpmiEventReadingTypeText(UINT8 EventType);

// An event's text as ipmitool shows it: Text, then Joiner and Detail (both
// "" unless event data 2 adds a detail). Text is "" for offsets without one.
struct IPMI_EVENT_TEXT {
  const char *Text;
  const char *Joiner;
  const char *Detail;
};
// Event/reading type (01h threshold, 02h-0Ch generic, 6Fh sensor-specific),
// sensor type, and event data 1 and 2 of a system event record.
IPMI_EVENT_TEXT IpmiEventText(UINT8 EventType, UINT8 SensorType, UINT8 Data1, UINT8 Data2);

// A sensor unit's name (table 43-15), as ipmitool prints it.
const char *IpmiUnitText(UINT8 Unit);

// IANA's enterprise numbers, generated at build time from the registry
// (tables/generate): the organization names of IDs 0 to Count - 1 in ID
// order, each ended by a NUL, UTF-8; an unassigned ID has an empty name.
extern const UINT32 ToolEnterpriseCount;
extern const char ToolEnterpriseNames[];
// The registry's name of a manufacturer ID (UTF-8), or nullptr where it has
// none.
const char *ToolEnterpriseName(UINT32 Id);

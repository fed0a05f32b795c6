// IPMI enumerations as tables of data.
#include "tools/ipmi/IpmiTables.h"

namespace {

struct COMPLETION_CODE {
  UINT8 Code;
  const char *Text;
};

// IPMI v2.0, table 5-2 (generic completion codes).
const COMPLETION_CODE CompletionCodes[] = {
    {0x00, "Command Completed Normally"},
    {0xC0, "Node Busy"},
    {0xC1, "Invalid Command"},
    {0xC2, "Command invalid for given LUN"},
    {0xC3, "Timeout while processing command"},
    {0xC4, "Out of space"},
    {0xC5, "Reservation Canceled or Invalid Reservation ID"},
    {0xC6, "Request data truncated"},
    {0xC7, "Request data length invalid"},
    {0xC8, "Request data field length limit exceeded"},
    {0xC9, "Parameter out of range"},
    {0xCA, "Cannot return number of requested data bytes"},
    {0xCB, "Requested Sensor, data, or record not present"},
    {0xCC, "Invalid data field in Request"},
    {0xCD, "Command illegal for specified sensor or record type"},
    {0xCE, "Command response could not be provided"},
    {0xCF, "Cannot execute duplicated request"},
    {0xD0, "Command response could not be provided: SDR Repository in update mode"},
    {0xD1, "Command response could not be provided: device in firmware update mode"},
    {0xD2,
     "Command response could not be provided: BMC initialization or initialization "
     "agent in progress"},
    {0xD3, "Destination unavailable"},
    {0xD4, "Cannot execute command due to insufficient privilege level"},
    {0xD5,
     "Cannot execute command: command, or request parameter, not supported in present "
     "state"},
    {0xD6,
     "Cannot execute command: parameter is illegal because command sub-function has "
     "been disabled or is unavailable"},
    {0xFF, "Unspecified error"},
};

// IPMI v2.0 table 42-3, sensor type codes.
const char *const SensorTypes[] = {
    "Reserved",
    "Temperature",
    "Voltage",
    "Current",
    "Fan",
    "Physical Security",
    "Platform Security",
    "Processor",
    "Power Supply",
    "Power Unit",
    "Cooling Device",
    "Other Units-based Sensor",
    "Memory",
    "Drive Slot (Bay)",
    "POST Memory Resize",
    "System Firmware Progress",
    "Event Logging Disabled",
    "Watchdog 1",
    "System Event",
    "Critical Interrupt",
    "Button / Switch",
    "Module / Board",
    "Microcontroller / Coprocessor",
    "Add-in Card",
    "Chassis",
    "Chip Set",
    "Other FRU",
    "Cable / Interconnect",
    "Terminator",
    "System Boot / Restart Initiated",
    "Boot Error",
    "Base OS Boot / Installation Status",
    "OS Stop / Shutdown",
    "Slot / Connector",
    "System ACPI Power State",
    "Watchdog 2",
    "Platform Alert",
    "Entity Presence",
    "Monitor ASIC / IC",
    "LAN",
    "Management Subsystem Health",
    "Battery",
    "Session Audit",
    "Version Change",
    "FRU State",
};

}  // namespace

const char *ToolCompletionCodeText(UINT8 Code) {
  for (const COMPLETION_CODE &Entry : CompletionCodes) {
    if (Entry.Code == Code) return Entry.Text;
  }
  if (Code >= 0x01 && Code <= 0x7E) return "Device specific (OEM) completion code";
  if (Code >= 0x80 && Code <= 0xBE) return "Command-specific completion code";
  return "Reserved completion code";
}

const char *IpmiSensorTypeText(UINT8 SensorType) {
  if (SensorType >= sizeof(SensorTypes) / sizeof(SensorTypes[0])) return nullptr;
  return SensorTypes[SensorType];
}

// IPMI enumerations as tables of data. The texts are ipmitool's, as its
// output shows them, so that the two read alike.
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

template <typename T, UINTN N>
constexpr UINTN Count(T (&)[N]) {
  return N;
}

// IPMI v2.0, table 5-2 (generic completion codes).
const IPMI_NAME CompletionCodes[] = {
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

// ipmitool's names of the sensor types (IPMI v2.0 table 42-3), by code.
const char *const SensorTypes[] = {
    "reserved",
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
    "Other",
    "Memory",
    "Drive Slot / Bay",
    "POST Memory Resize",
    "System Firmwares",
    "Event Logging Disabled",
    "Watchdog1",
    "System Event",
    "Critical Interrupt",
    "Button",
    "Module / Board",
    "Microcontroller",
    "Add-in Card",
    "Chassis",
    "Chip Set",
    "Other FRU",
    "Cable / Interconnect",
    "Terminator",
    "System Boot Initiated",
    "Boot Error",
    "OS Boot",
    "OS Critical Stop",
    "Slot / Connector",
    "System ACPI Power State",
    "Watchdog2",
    "Platform Alert",
    "Entity Presence",
    "Monitor ASIC",
    "LAN",
    "Management Subsys Health",
    "Battery",
    "Session Audit",
    "Version Change",
    "FRU State",
};

// Threshold events (event/reading type 01h), by offset.
const char *const ThresholdTexts[] = {
    "Lower Non-critical going low ",    "Lower Non-critical going high",
    "Lower Critical going low ",        "Lower Critical going high",
    "Lower Non-recoverable going low ", "Lower Non-recoverable going high",
    "Upper Non-critical going low ",    "Upper Non-critical going high",
    "Upper Critical going low ",        "Upper Critical going high",
    "Upper Non-recoverable going low ", "Upper Non-recoverable going high",
};

// Generic discrete events (table 42-2), by event/reading type and offset.
const char *const Generic02[] = {"Transition to Idle", "Transition to Active",
                                 "Transition to Busy"};
const char *const Generic03[] = {"State Deasserted", "State Asserted"};
const char *const Generic04[] = {"Predictive Failure Deasserted", "Predictive Failure Asserted"};
const char *const Generic05[] = {"Limit Not Exceeded", "Limit Exceeded"};
const char *const Generic06[] = {"Performance Met", "Performance Lags"};
const char *const Generic07[] = {"Transition to OK",
                                 "Transition to Non-critical from OK",
                                 "Transition to Critical from less severe",
                                 "Transition to Non-recoverable from less severe",
                                 "Transition to Non-critical from more severe",
                                 "Transition to Critical from Non-recoverable",
                                 "Transition to Non-recoverable",
                                 "Monitor",
                                 "Informational"};
const char *const Generic08[] = {"Device Absent", "Device Present"};
const char *const Generic09[] = {"Device Disabled", "Device Enabled"};
const char *const Generic0A[] = {
    "Transition to Running",  "Transition to In Test",    "Transition to Power Off",
    "Transition to On Line",  "Transition to Off Line",   "Transition to Off Duty",
    "Transition to Degraded", "Transition to Power Save", "Install Error"};
const char *const Generic0B[] = {"Fully Redundant",
                                 "Redundancy Lost",
                                 "Redundancy Degraded",
                                 "Non-Redundant: Sufficient from Redundant",
                                 "Non-Redundant: Sufficient from Insufficient",
                                 "Non-Redundant: Insufficient Resources",
                                 "Redundancy Degraded from Fully Redundant",
                                 "Redundancy Degraded from Non-Redundant"};
const char *const Generic0C[] = {"D0 Power State", "D1 Power State", "D2 Power State",
                                 "D3 Power State"};

// Sensor-specific events (table 42-3), by sensor type and offset.
const char *const Specific05[] = {"General Chassis intrusion", "Drive Bay intrusion",
                                  "I/O Card area intrusion",   "Processor area intrusion",
                                  "System unplugged from LAN", "Unauthorized dock",
                                  "FAN area intrusion"};
const char *const Specific06[] = {"Front Panel Lockout violation attempted",
                                  "Pre-boot password violation - user password",
                                  "Pre-boot password violation - setup password",
                                  "Pre-boot password violation - network boot password",
                                  "Other pre-boot password violation",
                                  "Out-of-band access password violation"};
const char *const Specific07[] = {"IERR",
                                  "Thermal Trip",
                                  "FRB1/BIST failure",
                                  "FRB2/Hang in POST failure",
                                  "FRB3/Processor startup/init failure",
                                  "Configuration Error",
                                  "SM BIOS Uncorrectable CPU-complex Error",
                                  "Presence detected",
                                  "Disabled",
                                  "Terminator presence detected",
                                  "Throttled",
                                  "Uncorrectable machine check exception",
                                  "Correctable machine check error"};
const char *const Specific08[] = {
    "Presence detected",    "Failure detected",        "Predictive failure",
    "Power Supply AC lost", "AC lost or out-of-range", "AC out-of-range, but present",
    "Config Error",         "Power Supply Inactive"};
const char *const Specific09[] = {"Power off/down",   "Power cycle",
                                  "240VA power down", "Interlock power down",
                                  "AC lost",          "Soft-power control failure",
                                  "Failure detected", "Predictive failure"};
const char *const Specific0C[] = {
    "Correctable ECC",     "Uncorrectable ECC",       "Parity",
    "Memory Scrub Failed", "Memory Device Disabled",  "Correctable ECC logging limit reached",
    "Presence Detected",   "Configuration Error",     "Spare",
    "Throttled",           "Critical Overtemperature"};
const char *const Specific0D[] = {"Drive Present",
                                  "Drive Fault",
                                  "Predictive Failure",
                                  "Hot Spare",
                                  "Parity Check In Progress",
                                  "In Critical Array",
                                  "In Failed Array",
                                  "Rebuild In Progress",
                                  "Rebuild Aborted"};
const char *const Specific0F[] = {"Unknown Error", "Unknown Hang", "Unknown Progress"};
const char *const Specific10[] = {"Correctable memory error logging disabled",
                                  "Event logging disabled",
                                  "Log area reset/cleared",
                                  "All event logging disabled",
                                  "Log full",
                                  "Log almost full"};
const char *const Specific11[] = {"BIOS Reset",     "OS Reset",
                                  "OS Shut Down",   "OS Power Down",
                                  "OS Power Cycle", "OS NMI/Diag Interrupt",
                                  "OS Expired",     "OS pre-timeout Interrupt"};
const char *const Specific12[] = {"System Reconfigured",
                                  "OEM System boot event",
                                  "Undetermined system hardware failure",
                                  "Entry added to auxiliary log",
                                  "PEF Action",
                                  "Timestamp Clock Sync"};
const char *const Specific13[] = {"NMI/Diag Interrupt",
                                  "Bus Timeout",
                                  "I/O Channel check NMI",
                                  "Software NMI",
                                  "PCI PERR",
                                  "PCI SERR",
                                  "EISA failsafe timeout",
                                  "Bus Correctable error",
                                  "Bus Uncorrectable error",
                                  "Fatal NMI",
                                  "Bus Fatal Error",
                                  "Bus Degraded"};
const char *const Specific14[] = {"Power Button pressed", "Sleep Button pressed",
                                  "Reset Button pressed", "FRU Latch", "FRU Service"};
const char *const Specific19[] = {"Soft Power Control Failure", "Thermal Trip"};
const char *const Specific1B[] = {"Connected", "Config Error"};
const char *const Specific1D[] = {"Initiated by power up",        "Initiated by hard reset",
                                  "Initiated by warm reset",      "User requested PXE boot",
                                  "Automatic boot to diagnostic", "OS initiated hard reset",
                                  "OS initiated warm reset",      "System Restart"};
const char *const Specific1E[] = {"No bootable media", "Non-bootable disk in drive",
                                  "PXE server not found", "Invalid boot sector",
                                  "Timeout waiting for selection"};
const char *const Specific1F[] = {"A: boot completed",
                                  "C: boot completed",
                                  "PXE boot completed",
                                  "Diagnostic boot completed",
                                  "CD-ROM boot completed",
                                  "ROM boot completed",
                                  "boot completed - device not specified",
                                  "Installation started",
                                  "Installation completed",
                                  "Installation aborted",
                                  "Installation failed"};
const char *const Specific20[] = {
    "Error during system startup", "Run-time critical stop",      "OS graceful stop",
    "OS graceful shutdown",        "PEF initiated soft shutdown", "Agent not responding"};
const char *const Specific21[] = {"Fault Status",
                                  "Identify Status",
                                  "Device Installed",
                                  "Ready for Device Installation",
                                  "Ready for Device Removal",
                                  "Slot Power is Off",
                                  "Device Removal Request",
                                  "Interlock",
                                  "Slot is Disabled",
                                  "Spare Device"};
const char *const Specific22[] = {"S0/G0: working",
                                  "S1: sleeping with system hw & processor context maintained",
                                  "S2: sleeping, processor context lost",
                                  "S3: sleeping, processor & hw context lost, memory retained",
                                  "S4: non-volatile sleep/suspend-to-disk",
                                  "S5/G2: soft-off",
                                  "S4/S5: soft-off",
                                  "G3: mechanical off",
                                  "Sleeping in S1/S2/S3 state",
                                  "G1: sleeping",
                                  "S5: entered by override",
                                  "Legacy ON state",
                                  "Legacy OFF state",
                                  nullptr,
                                  "Unknown"};
const char *const Specific23[] = {"Timer expired", "Hard reset", "Power down",
                                  "Power cycle",   "reserved",   "reserved",
                                  "reserved",      "reserved",   "Timer interrupt"};
const char *const Specific24[] = {"Platform generated page", "Platform generated LAN alert",
                                  "Platform Event Trap generated",
                                  "Platform generated SNMP trap, OEM format"};
const char *const Specific25[] = {"Present", "Absent", "Disabled"};
const char *const Specific27[] = {"Heartbeat Lost", "Heartbeat"};
const char *const Specific28[] = {"Sensor access degraded or unavailable",
                                  "Controller access degraded or unavailable",
                                  "Management controller off-line",
                                  "Management controller unavailable",
                                  "Sensor failure",
                                  "FRU failure"};
const char *const Specific29[] = {"Low", "Failed", "Presence Detected"};
const char *const Specific2B[] = {"Hardware change detected",
                                  nullptr,
                                  "Hardware incompatibility detected",
                                  "Firmware or software incompatibility detected",
                                  "Invalid or unsupported hardware version",
                                  "Invalid or unsupported firmware or software version",
                                  "Hardware change success"};
const char *const Specific2C[] = {"Not Installed",
                                  "Inactive",
                                  "Activation Requested",
                                  "Activation in Progress",
                                  "Active",
                                  "Deactivation Requested",
                                  "Deactivation in Progress",
                                  "Communication lost"};

// ---- texts chosen by event data 2 ----

// System Firmware Progress (0Fh) offset 0, by event data 2.
const char *const FirmwareErrors[] = {
    "Unspecified",
    "No system memory installed",
    "No usable system memory",
    "Unrecoverable IDE device failure",
    "Unrecoverable system-board failure",
    "Unrecoverable diskette failure",
    "Unrecoverable hard-disk controller failure",
    "Unrecoverable PS/2 or USB keyboard failure",
    "Removable boot media not found",
    "Unrecoverable video controller failure",
    "No video device selected",
    "BIOS corruption detected",
    "CPU voltage mismatch",
    "CPU speed mismatch failure",
};
// System Firmware Progress offsets 1 (hang) and 2 (progress), by event data 2.
const char *const FirmwareProgress[] = {
    "Unspecified",
    "Memory initialization",
    "Hard-disk initialization",
    "Secondary CPU Initialization",
    "User authentication",
    "User-initiated system setup",
    "USB resource configuration",
    "PCI resource configuration",
    "Option ROM initialization",
    "Video initialization",
    "Cache initialization",
    "SMBus initialization",
    "Keyboard controller initialization",
    "Management controller initialization",
    "Docking station attachment",
    "Enabling docking station",
    "Docking station ejection",
    "Disabling docking station",
    "Calling operating system wake-up vector",
    "System boot initiated",
    "Motherboard initialization",
    "reserved",
    "Floppy initialization",
    "Keyboard test",
    "Pointing device test",
    "Primary CPU initialization",
};
// Power Supply (08h) offset 6, configuration error, by event data 2.
const char *const PowerSupplyConfigErrors[] = {
    "Vendor Mismatch",         "Revision Mismatch",
    "Processor Missing",       "Power Supply Rating Mismatch",
    "Voltage Rating Mismatch",
};
// Version Change (2Bh) offsets 1 and 7, the changed entity by event data 2.
const char *const VersionChanges[] = {
    nullptr,
    "Mngmt Ctrl Dev Id",
    "Mngmt Ctrl Firm Rev",
    "Mngmt Ctrl Dev Rev",
    "Mngmt Ctrl Manuf Id",
    "Mngmt Ctrl IPMI Vers",
    "Mngmt Ctrl Aux Firm Id",
    "Mngmt Ctrl Firm Boot Block",
    "Mngmt Ctrl Other",
    "BIOS/EFI change",
    "SMBIOS change",
    "O/S change",
    "O/S loader change",
    "Service Diag change",
    "Mngmt SW agent change",
    "Mngmt SW App change",
    "Mngmt SW Middle",
    "Prog HW Change (FPGA)",
    "board/FRU module change",
    "board/FRU component change",
    "board/FRU replace equ ver",
    "board/FRU replace new ver",
    "board/FRU replace old ver",
    "board/FRU HW conf change",
};

// Where event data 1 says that data 2 extends the event, these offsets name
// it: a detail replaces the offset's text (Joiner nullptr) or follows it.
// Data 2 beyond the details, or not extending, leaves the plain offset text.
struct EVENT_EXTENSION {
  UINT8 SensorType;
  UINT8 Offset;
  const char *Text;
  const char *Joiner;
  const char *const *Details;
  UINTN Count;
};

const EVENT_EXTENSION Extensions[] = {
    {0x08, 6, "Config Error", ": ", PowerSupplyConfigErrors, Count(PowerSupplyConfigErrors)},
    {0x0F, 0, nullptr, nullptr, FirmwareErrors, Count(FirmwareErrors)},
    {0x0F, 1, nullptr, nullptr, FirmwareProgress, Count(FirmwareProgress)},
    {0x0F, 2, nullptr, nullptr, FirmwareProgress, Count(FirmwareProgress)},
    {0x2B, 1, "Firmware or software change detected", ", ", VersionChanges, Count(VersionChanges)},
    {0x2B, 7, "Firmware or software change success", ", ", VersionChanges, Count(VersionChanges)},
};

struct OFFSET_TEXTS {
  UINT8 Code;
  const char *Name;  // event/reading type (table 42-1); nullptr for sensor types
  const char *const *Texts;
  UINTN Count;
};

#define TEXTS(Array) Array, Count(Array)
const OFFSET_TEXTS GenericTypes[] = {
    {0x01, "Threshold", TEXTS(ThresholdTexts)}, {0x02, "DMI-based Usage State", TEXTS(Generic02)},
    {0x03, "Digital State", TEXTS(Generic03)},  {0x04, "Predictive Failure", TEXTS(Generic04)},
    {0x05, "Limit", TEXTS(Generic05)},          {0x06, "Performance", TEXTS(Generic06)},
    {0x07, "Severity", TEXTS(Generic07)},       {0x08, "Device Presence", TEXTS(Generic08)},
    {0x09, "Device Enabled", TEXTS(Generic09)}, {0x0A, "Availability State", TEXTS(Generic0A)},
    {0x0B, "Redundancy", TEXTS(Generic0B)},     {0x0C, "ACPI Device Power State", TEXTS(Generic0C)},
};

const OFFSET_TEXTS SpecificTypes[] = {
    {0x05, nullptr, TEXTS(Specific05)}, {0x06, nullptr, TEXTS(Specific06)},
    {0x07, nullptr, TEXTS(Specific07)}, {0x08, nullptr, TEXTS(Specific08)},
    {0x09, nullptr, TEXTS(Specific09)}, {0x0C, nullptr, TEXTS(Specific0C)},
    {0x0D, nullptr, TEXTS(Specific0D)}, {0x0F, nullptr, TEXTS(Specific0F)},
    {0x10, nullptr, TEXTS(Specific10)}, {0x11, nullptr, TEXTS(Specific11)},
    {0x12, nullptr, TEXTS(Specific12)}, {0x13, nullptr, TEXTS(Specific13)},
    {0x14, nullptr, TEXTS(Specific14)}, {0x19, nullptr, TEXTS(Specific19)},
    {0x1B, nullptr, TEXTS(Specific1B)}, {0x1D, nullptr, TEXTS(Specific1D)},
    {0x1E, nullptr, TEXTS(Specific1E)}, {0x1F, nullptr, TEXTS(Specific1F)},
    {0x20, nullptr, TEXTS(Specific20)}, {0x21, nullptr, TEXTS(Specific21)},
    {0x22, nullptr, TEXTS(Specific22)}, {0x23, nullptr, TEXTS(Specific23)},
    {0x24, nullptr, TEXTS(Specific24)}, {0x25, nullptr, TEXTS(Specific25)},
    {0x27, nullptr, TEXTS(Specific27)}, {0x28, nullptr, TEXTS(Specific28)},
    {0x29, nullptr, TEXTS(Specific29)}, {0x2B, nullptr, TEXTS(Specific2B)},
    {0x2C, nullptr, TEXTS(Specific2C)},
};
#undef TEXTS

// IPMI v2.0 table 43-15, sensor unit type codes.
const char *const Units[] = {
    "unspecified",
    "degrees C",
    "degrees F",
    "degrees K",
    "Volts",
    "Amps",
    "Watts",
    "Joules",
    "Coulombs",
    "VA",
    "Nits",
    "lumen",
    "lux",
    "Candela",
    "kPa",
    "PSI",
    "Newton",
    "CFM",
    "RPM",
    "Hz",
    "microsecond",
    "millisecond",
    "second",
    "minute",
    "hour",
    "day",
    "week",
    "mil",
    "inches",
    "feet",
    "cu in",
    "cu feet",
    "mm",
    "cm",
    "m",
    "cu cm",
    "cu m",
    "liters",
    "fluid ounce",
    "radians",
    "steradians",
    "revolutions",
    "cycles",
    "gravities",
    "ounce",
    "pound",
    "ft-lb",
    "oz-in",
    "gauss",
    "gilberts",
    "henry",
    "millihenry",
    "farad",
    "microfarad",
    "ohms",
    "siemens",
    "mole",
    "becquerel",
    "PPM",
    "reserved",
    "Decibels",
    "DbA",
    "DbC",
    "gray",
    "sievert",
    "color temp deg K",
    "bit",
    "kilobit",
    "megabit",
    "gigabit",
    "byte",
    "kilobyte",
    "megabyte",
    "gigabyte",
    "word",
    "dword",
    "qword",
    "line",
    "hit",
    "miss",
    "retry",
    "reset",
    "overflow",
    "underrun",
    "collision",
    "packets",
    "messages",
    "characters",
    "error",
    "correctable error",
    "uncorrectable error",
    "fatal error",
    "grams",
};

const char *OffsetText(const OFFSET_TEXTS *Table, UINTN Rows, UINT8 Code, UINT8 Offset) {
  for (UINTN Index = 0; Index < Rows; Index++) {
    if (Table[Index].Code != Code) continue;
    return Offset < Table[Index].Count ? Table[Index].Texts[Offset] : nullptr;
  }
  return nullptr;
}

}  // namespace

const char *ToolCompletionCodeText(UINT8 Code) {
  const char *Text = IpmiNameOf(CompletionCodes, Code, nullptr);
  if (Text != nullptr) return Text;
  if (Code >= 0x01 && Code <= 0x7E) return "Device specific (OEM) completion code";
  if (Code >= 0x80 && Code <= 0xBE) return "Command-specific completion code";
  return "Reserved completion code";
}

// ipmitool's names and spellings, the reserved codes it lists among them.
const IPMI_NAME IpmiEntityNames[] = {
    {0, "Unspecified"},
    {1, "Other"},
    {2, "Unknown"},
    {3, "Processor"},
    {4, "Disk or Disk Bay"},
    {5, "Peripheral Bay"},
    {6, "System Management Module"},
    {7, "System Board"},
    {8, "Memory Module"},
    {9, "Processor Module"},
    {10, "Power Supply"},
    {11, "Add-in Card"},
    {12, "Front Panel Board"},
    {13, "Back Panel Board"},
    {14, "Power System Board"},
    {15, "Drive Backplane"},
    {16, "System Internal Expansion Board"},
    {17, "Other System Board"},
    {18, "Processor Board"},
    {19, "Power Unit"},
    {20, "Power Module"},
    {21, "Power Management"},
    {22, "Chassis Back Panel Board"},
    {23, "System Chassis"},
    {24, "Sub-Chassis"},
    {25, "Other Chassis Board"},
    {26, "Disk Drive Bay"},
    {27, "Peripheral Bay"},
    {28, "Device Bay"},
    {29, "Fan Device"},
    {30, "Cooling Unit"},
    {31, "Cable/Interconnect"},
    {32, "Memory Device"},
    {33, "System Management Software"},
    {34, "BIOS"},
    {35, "Operating System"},
    {36, "System Bus"},
    {37, "Group"},
    {38, "Remote Management Device"},
    {39, "External Environment"},
    {40, "Battery"},
    {41, "Processing Blade"},
    {42, "Connectivity Switch"},
    {43, "Processor/Memory Module"},
    {44, "I/O Module"},
    {45, "Processor/IO Module"},
    {46, "Management Controller Firmware"},
    {47, "IPMI Channel"},
    {48, "PCI Bus"},
    {49, "PCI Express Bus"},
    {50, "SCSI Bus (parallel)"},
    {51, "SATA/SAS Bus"},
    {52, "Processor/Front-Side Bus"},
    {53, "Real Time Clock(RTC)"},
    {54, "Reserved"},
    {55, "Air Inlet"},
    {56, "Reserved"},
    {57, "Reserved"},
    {58, "Reserved"},
    {59, "Reserved"},
    {60, "Reserved"},
    {61, "Reserved"},
    {62, "Reserved"},
    {63, "Reserved"},
    {64, "Air Inlet"},
    {65, "Processor"},
    {66, "Baseboard/Main System Board"},
    {160, "PICMG Front Board"},
    {192, "PICMG Rear Transition Module"},
    {193, "PICMG AdvancedMC Module"},
    {240, "PICMG Shelf Management Controller"},
    {241, "PICMG Filtration Unit"},
    {242, "PICMG Shelf FRU Information"},
    {243, "PICMG Alarm Panel"},
};
const UINTN IpmiEntityNameCount = Count(IpmiEntityNames);

UINT8 IpmiSensorTypeLast() { return (UINT8)(Count(SensorTypes) - 1); }

const char *IpmiSensorTypeText(UINT8 SensorType) {
  return SensorType < Count(SensorTypes) ? SensorTypes[SensorType] : "Unknown";
}

const char *IpmiEventReadingTypeText(UINT8 EventType) {
  if (EventType == 0x6F) return "Sensor-specific";
  if (EventType >= 0x70 && EventType <= 0x7F) return "OEM";
  for (const OFFSET_TEXTS &Row : GenericTypes) {
    if (Row.Code == EventType) return Row.Name;
  }
  return "Unspecified";
}

IPMI_EVENT_TEXT IpmiEventText(UINT8 EventType, UINT8 SensorType, UINT8 Data1, UINT8 Data2) {
  IPMI_EVENT_TEXT Result = {"", "", ""};
  UINT8 Offset = Data1 & 0x0F;
  const char *Text = nullptr;
  if (EventType == 0x6F) {
    // Bits 7:6 of data 1 zero: data 2 is unspecified and selects nothing.
    UINT8 Extension = (Data1 & 0xC0) != 0 ? Data2 : 0xFF;
    for (const EVENT_EXTENSION &Row : Extensions) {
      if (Row.SensorType != SensorType || Row.Offset != Offset || Extension >= Row.Count) continue;
      if (Row.Joiner == nullptr) {
        Result.Text = Row.Details[Extension];
      } else {
        Result.Text = Row.Text;
        if (Row.Details[Extension] != nullptr) {
          Result.Joiner = Row.Joiner;
          Result.Detail = Row.Details[Extension];
        }
      }
      return Result;
    }
    Text = OffsetText(SpecificTypes, Count(SpecificTypes), SensorType, Offset);
  } else {
    Text = OffsetText(GenericTypes, Count(GenericTypes), EventType, Offset);
  }
  if (Text != nullptr) Result.Text = Text;
  return Result;
}

const char *IpmiUnitText(UINT8 Unit) { return Unit < Count(Units) ? Units[Unit] : "unknown"; }

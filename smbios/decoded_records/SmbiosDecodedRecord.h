// SMBIOS_DECODED_RECORD: a structure with its strings expanded into 64-byte
// text fields, readable at offsets fixed by its type. Header.Type tells which
// member applies; the record's size comes back from the lookup beside it.
#pragma once

#include "smbios/decoded_records/DeviceRecords.h"
#include "smbios/decoded_records/ManagementRecords.h"
#include "smbios/decoded_records/ProcessorMemoryRecords.h"
#include "smbios/decoded_records/SystemRecords.h"

typedef union {
  SMBIOS_RECORD_HEADER Header;
  SMBIOS_BIOS_INFORMATION_RECORD BiosInformation;                     // 0
  SMBIOS_SYSTEM_INFORMATION_RECORD SystemInformation;                 // 1
  SMBIOS_BASEBOARD_INFORMATION_RECORD BaseboardInformation;           // 2
  SMBIOS_SYSTEM_ENCLOSURE_RECORD SystemEnclosure;                     // 3
  SMBIOS_PROCESSOR_INFORMATION_RECORD ProcessorInformation;           // 4
  SMBIOS_MEMORY_CONTROLLER_INFORMATION_RECORD MemoryController;       // 5
  SMBIOS_MEMORY_MODULE_INFORMATION_RECORD MemoryModule;               // 6
  SMBIOS_CACHE_INFORMATION_RECORD CacheInformation;                   // 7
  SMBIOS_PORT_CONNECTOR_INFORMATION_RECORD PortConnector;             // 8
  SMBIOS_SYSTEM_SLOTS_RECORD SystemSlots;                             // 9
  SMBIOS_ON_BOARD_DEVICES_INFORMATION_RECORD OnBoardDevices;          // 10
  SMBIOS_STRING_LIST_RECORD StringList;                               // 11, 12
  SMBIOS_BIOS_LANGUAGE_INFORMATION_RECORD BiosLanguage;               // 13
  SMBIOS_GROUP_ASSOCIATIONS_RECORD GroupAssociations;                 // 14
  SMBIOS_SYSTEM_EVENT_LOG_RECORD SystemEventLog;                      // 15
  SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD PhysicalMemoryArray;            // 16
  SMBIOS_MEMORY_DEVICE_RECORD MemoryDevice;                           // 17
  SMBIOS_MEMORY_ERROR_INFORMATION_32_RECORD MemoryError32;            // 18
  SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD MemoryArrayMappedAddress;  // 19
  SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD MemoryDeviceMappedAddress;  // 20
  SMBIOS_BUILT_IN_POINTING_DEVICE_RECORD BuiltInPointingDevice;       // 21
  SMBIOS_PORTABLE_BATTERY_RECORD PortableBattery;                     // 22
  SMBIOS_SYSTEM_RESET_RECORD SystemReset;                             // 23
  SMBIOS_HARDWARE_SECURITY_RECORD HardwareSecurity;                   // 24
  SMBIOS_SYSTEM_POWER_CONTROLS_RECORD SystemPowerControls;            // 25
  SMBIOS_PROBE_RECORD Probe;                                          // 26, 28, 29
  SMBIOS_COOLING_DEVICE_RECORD CoolingDevice;                         // 27
  SMBIOS_OUT_OF_BAND_REMOTE_ACCESS_RECORD OutOfBandRemoteAccess;      // 30
  SMBIOS_SYSTEM_BOOT_INFORMATION_RECORD SystemBootInformation;        // 32
  SMBIOS_MEMORY_ERROR_INFORMATION_64_RECORD MemoryError64;            // 33
  SMBIOS_MANAGEMENT_DEVICE_RECORD ManagementDevice;                   // 34
  SMBIOS_MANAGEMENT_DEVICE_COMPONENT_RECORD ManagementDeviceComponent;  // 35
  SMBIOS_MANAGEMENT_DEVICE_THRESHOLD_DATA_RECORD ManagementDeviceThreshold;  // 36
  SMBIOS_MEMORY_CHANNEL_RECORD MemoryChannel;                         // 37
  SMBIOS_IPMI_DEVICE_INFORMATION_RECORD IpmiDeviceInformation;        // 38
  SMBIOS_SYSTEM_POWER_SUPPLY_RECORD SystemPowerSupply;                // 39
  SMBIOS_HEADER_ONLY_RECORD HeaderOnly;                               // 126, 127
} SMBIOS_DECODED_RECORD;

static_assert(alignof(SMBIOS_DECODED_RECORD) == 1, "records are packed byte layouts");

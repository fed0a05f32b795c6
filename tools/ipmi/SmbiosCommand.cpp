// smbios: SMBIOS structures through the project's library, one block each in
// dmidecode's manner ("Handle 0x0200, DMI type 38, 18 bytes", then the
// fields), read from the decoded records.
#include "smbios/Smbios.h"
#include "tools/ipmi/IpmiTool.h"

namespace {

// Prints SMBIOS structures as named fields, driven by tables instead of code for each type.
// CommandSmbios parses the options, initializes the library and walks the structures with a
// cursor. A decoded record goes to PrintDecoded, which finds the type's field list through ViewFor
// and passes its entries to PrintField, where the format picks the rendering. Structures the
// library does not decode go through PrintHeader and PrintRaw, as hex and strings. The library
// must be initialized before the first lookup, and a printed record is freed before the next one
// is fetched.
enum VIEW_FORMAT : UINT8 {
  ViewHex,        // little-endian number of Width bytes, in hex
  ViewDecimal,    // the same, in decimal
  ViewText,       // 64-byte text field
  ViewBytes,      // Width bytes in hex, as they lie
  ViewUuid,       // 16 bytes, SMBIOS 2.6 byte order
  ViewBcd,        // one byte, major digit in the high nibble (20h is 2.0)
  ViewInterface,  // IPMI interface type
  ViewIoBase,     // type 38 Base Address: the address and its space
  ViewKcsPort,    // type 38 Base Address: the KCS port the driver takes from it
  ViewTextList,   // 64-byte texts, as many as the byte at CountAt says
  ViewByteList,   // Width-byte entries, as many as the byte at CountAt says (one
                  // line for single bytes)
  ViewLoadHandle  // type 37 devices: load byte and handle, CountAt entries
};

// One printable field: where its bytes lie and how to render them. A CountAt or MinLength of 0
// means "not used". That works for CountAt because byte 0 of a record is the structure type and so
// cannot be a list's count.
struct FIELD_VIEW {
  const char *Name;
  UINT16 Offset;  // in the decoded record
  UINT16 Width;
  VIEW_FORMAT Format;
  UINT16 CountAt;   // lists: record offset of their count byte
  UINT8 MinLength;  // shown only when the structure's Length exceeds this
};

// The display name of a structure type and its fields in print order. Where Fields is nullptr,
// Count is 0, so the loop in PrintDecoded does not touch the pointer.
struct TYPE_VIEW {
  const char *Name;
  const FIELD_VIEW *Fields;
  UINTN Count;
};

// The cast matches the 16-bit Offset and CountAt members of FIELD_VIEW, so offsets have to stay
// below 65536.
#define AT(Record, Field) ((UINT16) __builtin_offsetof(Record, Field))
// A plain field. The width comes from the member's declaration, so changing a member's type in the
// record also changes how many digits or bytes are printed. The two zeros switch off the list and
// minimum length rules in PrintField.
#define FIELD(Record, Field, Name, Format) \
  { Name, AT(Record, Field), sizeof(Record::Field), Format, 0, 0 }
// A field that shorter structures lack. PrintField leaves it out unless the structure's Length
// byte is above MinLength, so that a value the firmware did not supply is not shown as if it had
// been.
#define TAIL(Record, Field, Name, Format, MinLength) \
  { Name, AT(Record, Field), sizeof(Record::Field), Format, 0, MinLength }
// Width is the size of one entry and is given by hand, because sizeof of the member would be that
// of the whole array. Count names the member that holds the number of entries; PrintField reads a
// single byte there.
#define LIST(Record, Field, Name, Format, Width, Count) \
  { Name, AT(Record, Field), Width, Format, AT(Record, Count), 0 }
#define HEX(Record, Field, Name) FIELD(Record, Field, Name, ViewHex)
#define DEC(Record, Field, Name) FIELD(Record, Field, Name, ViewDecimal)
#define TEXT(Record, Field, Name) FIELD(Record, Field, Name, ViewText)

// R is shorthand for the record type of the next table. It is undefined again right after the
// table so that the following one can set its own, and so that the name is free for ordinary code.
#define R SMBIOS_BIOS_INFORMATION_RECORD
// The order of the rows is the order of the printed lines. The extension bytes have an entry width
// of 1, which PrintField puts on one line; a count of 0 leaves just the name and its colon.
const FIELD_VIEW BiosInformation[] = {
    TEXT(R, Vendor, "Vendor"),
    TEXT(R, BiosVersion, "BIOS Version"),
    HEX(R, BiosStartingAddressSegment, "BIOS Starting Address Segment"),
    TEXT(R, BiosReleaseDate, "BIOS Release Date"),
    HEX(R, BiosRomSize, "BIOS ROM Size"),
    HEX(R, BiosCharacteristics, "BIOS Characteristics"),
    LIST(R, ExtensionBytes, "BIOS Characteristics Extension Bytes", ViewByteList, 1,
         ExtensionByteCount),
};
#undef R

#define R SMBIOS_SYSTEM_INFORMATION_RECORD
const FIELD_VIEW SystemInformation[] = {
    TEXT(R, Manufacturer, "Manufacturer"), TEXT(R, ProductName, "Product Name"),
    TEXT(R, Version, "Version"),           TEXT(R, SerialNumber, "Serial Number"),
    FIELD(R, Uuid, "UUID", ViewUuid),      HEX(R, WakeUpType, "Wake-up Type"),
};
#undef R

#define R SMBIOS_BASEBOARD_INFORMATION_RECORD
const FIELD_VIEW BaseboardInformation[] = {
    TEXT(R, Manufacturer, "Manufacturer"),
    TEXT(R, Product, "Product"),
    TEXT(R, Version, "Version"),
    TEXT(R, SerialNumber, "Serial Number"),
};
#undef R

#define R SMBIOS_SYSTEM_ENCLOSURE_RECORD
// Codes such as Type and ThermalState are printed as bare hex numbers; the table has no texts for
// their values.
const FIELD_VIEW SystemEnclosure[] = {
    TEXT(R, Manufacturer, "Manufacturer"),
    HEX(R, Type, "Type"),
    TEXT(R, Version, "Version"),
    TEXT(R, SerialNumber, "Serial Number"),
    TEXT(R, AssetTagNumber, "Asset Tag Number"),
    HEX(R, BootUpState, "Boot-up State"),
    HEX(R, PowerSupplyState, "Power Supply State"),
    HEX(R, ThermalState, "Thermal State"),
    HEX(R, SecurityStatus, "Security Status"),
    HEX(R, OemDefined, "OEM-defined"),
};
#undef R

// The last five exist from SMBIOS 2.5 on, in structures longer than 35 bytes.
#define R SMBIOS_PROCESSOR_INFORMATION_RECORD
// ProcessorId is shown as bytes in stored order, where ViewHex would turn it into one number with
// the last byte first. The MHz in the names is text only, no value is converted. A structure of
// exactly 35 bytes hides the TAIL rows, one of 36 shows them.
const FIELD_VIEW ProcessorInformation[] = {
    TEXT(R, SocketDesignation, "Socket Designation"),
    HEX(R, ProcessorType, "Processor Type"),
    HEX(R, ProcessorFamily, "Processor Family"),
    TEXT(R, ProcessorManufacturer, "Processor Manufacturer"),
    FIELD(R, ProcessorId, "Processor ID", ViewBytes),
    TEXT(R, ProcessorVersion, "Processor Version"),
    HEX(R, Voltage, "Voltage"),
    DEC(R, ExternalClock, "External Clock (MHz)"),
    DEC(R, MaxSpeed, "Max Speed (MHz)"),
    DEC(R, CurrentSpeed, "Current Speed (MHz)"),
    HEX(R, Status, "Status"),
    HEX(R, ProcessorUpgrade, "Processor Upgrade"),
    HEX(R, L1CacheHandle, "L1 Cache Handle"),
    HEX(R, L2CacheHandle, "L2 Cache Handle"),
    HEX(R, L3CacheHandle, "L3 Cache Handle"),
    TEXT(R, SerialNumber, "Serial Number"),
    TEXT(R, AssetTag, "Asset Tag"),
    TEXT(R, PartNumber, "Part Number"),
    TAIL(R, CoreCount, "Core Count", ViewDecimal, 35),
    TAIL(R, CoreEnabled, "Core Enabled", ViewDecimal, 35),
    TAIL(R, ThreadCount, "Thread Count", ViewDecimal, 35),
    TAIL(R, ProcessorCharacteristics, "Processor Characteristics", ViewHex, 35),
};
#undef R

#define R SMBIOS_MEMORY_CONTROLLER_INFORMATION_RECORD
const FIELD_VIEW MemoryController[] = {
    HEX(R, ErrorDetectingMethod, "Error Detecting Method"),
    HEX(R, ErrorCorrectingCapability, "Error Correcting Capability"),
    HEX(R, SupportedInterleave, "Supported Interleave"),
    HEX(R, CurrentInterleave, "Current Interleave"),
    HEX(R, MaximumMemoryModuleSize, "Maximum Memory Module Size"),
    HEX(R, SupportedSpeeds, "Supported Speeds"),
    HEX(R, SupportedMemoryTypes, "Supported Memory Types"),
    HEX(R, MemoryModuleVoltage, "Memory Module Voltage"),
    DEC(R, NumberOfAssociatedMemorySlots, "Number of Associated Memory Slots"),
    HEX(R, MemoryModuleConfigurationHandle, "Memory Module Configuration Handle"),
    HEX(R, EnabledErrorCorrectingCapabilities, "Enabled Error Correcting Capabilities"),
};
#undef R

#define R SMBIOS_MEMORY_MODULE_INFORMATION_RECORD
const FIELD_VIEW MemoryModule[] = {
    TEXT(R, SocketDesignation, "Socket Designation"),
    HEX(R, BankConnections, "Bank Connections"),
    HEX(R, CurrentSpeed, "Current Speed"),
    HEX(R, CurrentMemoryType, "Current Memory Type"),
    HEX(R, InstalledSize, "Installed Size"),
    HEX(R, EnabledSize, "Enabled Size"),
    HEX(R, ErrorStatus, "Error Status"),
};
#undef R

#define R SMBIOS_CACHE_INFORMATION_RECORD
const FIELD_VIEW CacheInformation[] = {
    TEXT(R, SocketDesignation, "Socket Designation"),
    HEX(R, CacheConfiguration, "Cache Configuration"),
    HEX(R, MaximumCacheSize, "Maximum Cache Size"),
    HEX(R, InstalledSize, "Installed Size"),
    HEX(R, SupportedSramType, "Supported SRAM Type"),
    HEX(R, CurrentSramType, "Current SRAM Type"),
    HEX(R, CacheSpeed, "Cache Speed"),
    HEX(R, ErrorCorrectionType, "Error Correction Type"),
    HEX(R, SystemCacheType, "System Cache Type"),
    HEX(R, Associativity, "Associativity"),
};
#undef R

#define R SMBIOS_PORT_CONNECTOR_INFORMATION_RECORD
const FIELD_VIEW PortConnector[] = {
    TEXT(R, InternalReferenceDesignator, "Internal Reference Designator"),
    HEX(R, InternalConnectorType, "Internal Connector Type"),
    TEXT(R, ExternalReferenceDesignator, "External Reference Designator"),
    HEX(R, ExternalConnectorType, "External Connector Type"),
    HEX(R, PortType, "Port Type"),
};
#undef R

#define R SMBIOS_SYSTEM_SLOTS_RECORD
const FIELD_VIEW SystemSlots[] = {
    TEXT(R, SlotDesignation, "Slot Designation"),
    HEX(R, SlotType, "Slot Type"),
    HEX(R, SlotDataBusWidth, "Slot Data Bus Width"),
    HEX(R, CurrentUsage, "Current Usage"),
    HEX(R, SlotLength, "Slot Length"),
    HEX(R, SlotId, "Slot ID"),
    HEX(R, SlotCharacteristics1, "Slot Characteristics 1"),
    HEX(R, SlotCharacteristics2, "Slot Characteristics 2"),
};
#undef R

#define R SMBIOS_ON_BOARD_DEVICES_INFORMATION_RECORD
const FIELD_VIEW OnBoardDevices[] = {
    HEX(R, DeviceType, "Device Type"),
    TEXT(R, DescriptionString, "Description String"),
};
#undef R

#define R SMBIOS_STRING_LIST_RECORD
// Used for both type 11 and type 12 in TypeViews. Count is printed on its own line and also limits
// the list: a Count of 2 is followed by "String 1:" and "String 2:".
const FIELD_VIEW StringList[] = {
    DEC(R, Count, "Count"),
    LIST(R, Strings, "String", ViewTextList, SmbiosTextFieldSize, Count),
};
#undef R

#define R SMBIOS_BIOS_LANGUAGE_INFORMATION_RECORD
// InstallableLanguages serves twice, as a printed number and as the count of the Language lines,
// which are numbered from 1.
const FIELD_VIEW BiosLanguage[] = {
    DEC(R, InstallableLanguages, "Installable Languages"),
    HEX(R, Flags, "Flags"),
    DEC(R, CurrentLanguage, "Current Language"),
    LIST(R, Languages, "Language", ViewTextList, SmbiosTextFieldSize, InstallableLanguages),
};
#undef R

#define R SMBIOS_GROUP_ASSOCIATIONS_RECORD
const FIELD_VIEW GroupAssociations[] = {
    TEXT(R, GroupName, "Group Name"),
    HEX(R, ItemType, "Item Type"),
    HEX(R, ItemHandle, "Item Handle"),
};
#undef R

#define R SMBIOS_SYSTEM_EVENT_LOG_RECORD
// The descriptors are taken two bytes at a time. With a width other than 1, PrintField gives each
// entry its own numbered line instead of one run of bytes.
const FIELD_VIEW SystemEventLog[] = {
    HEX(R, LogAreaLength, "Log Area Length"),
    HEX(R, LogHeaderStartOffset, "Log Header Start Offset"),
    HEX(R, LogDataStartOffset, "Log Data Start Offset"),
    HEX(R, AccessMethod, "Access Method"),
    HEX(R, LogStatus, "Log Status"),
    HEX(R, LogChangeToken, "Log Change Token"),
    HEX(R, AccessMethodAddress, "Access Method Address"),
    HEX(R, LogHeaderFormat, "Log Header Format"),
    DEC(R, NumberOfSupportedLogTypeDescriptors, "Number of Supported Log Type Descriptors"),
    DEC(R, LengthOfEachLogTypeDescriptor, "Length of each Log Type Descriptor"),
    LIST(R, LogTypeDescriptors, "Supported Event Log Type Descriptor", ViewByteList, 2,
         NumberOfSupportedLogTypeDescriptors),
};
#undef R

#define R SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD
const FIELD_VIEW PhysicalMemoryArray[] = {
    HEX(R, Location, "Location"),
    HEX(R, Use, "Use"),
    HEX(R, MemoryErrorCorrection, "Memory Error Correction"),
    HEX(R, MaximumCapacity, "Maximum Capacity"),
    HEX(R, MemoryErrorInformationHandle, "Memory Error Information Handle"),
    DEC(R, NumberOfMemoryDevices, "Number of Memory Devices"),
};
#undef R

#define R SMBIOS_MEMORY_DEVICE_RECORD
// Size stays in hex because it is not a plain number: SMBIOS uses its top bit to select the unit.
// Widths and speed are decimal, without a unit.
const FIELD_VIEW MemoryDevice[] = {
    HEX(R, PhysicalMemoryArrayHandle, "Physical Memory Array Handle"),
    HEX(R, MemoryErrorInformationHandle, "Memory Error Information Handle"),
    DEC(R, TotalWidth, "Total Width"),
    DEC(R, DataWidth, "Data Width"),
    HEX(R, Size, "Size"),
    HEX(R, FormFactor, "Form Factor"),
    HEX(R, DeviceSet, "Device Set"),
    TEXT(R, DeviceLocator, "Device Locator"),
    TEXT(R, BankLocator, "Bank Locator"),
    HEX(R, MemoryType, "Memory Type"),
    HEX(R, TypeDetail, "Type Detail"),
    DEC(R, Speed, "Speed"),
    TEXT(R, Manufacturer, "Manufacturer"),
    TEXT(R, SerialNumber, "Serial Number"),
    TEXT(R, AssetTag, "Asset Tag"),
    TEXT(R, PartNumber, "Part Number"),
};
#undef R

#define R SMBIOS_MEMORY_ERROR_INFORMATION_32_RECORD
const FIELD_VIEW MemoryError32[] = {
    HEX(R, ErrorType, "Error Type"),
    HEX(R, ErrorGranularity, "Error Granularity"),
    HEX(R, ErrorOperation, "Error Operation"),
    HEX(R, VendorSyndrome, "Vendor Syndrome"),
    HEX(R, MemoryArrayErrorAddress, "Memory Array Error Address"),
    HEX(R, DeviceErrorAddress, "Device Error Address"),
    HEX(R, ErrorResolution, "Error Resolution"),
};
#undef R

#define R SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD
// The addresses are printed as the record holds them, with no conversion of units.
const FIELD_VIEW MemoryArrayMappedAddress[] = {
    HEX(R, StartingAddress, "Starting Address"),
    HEX(R, EndingAddress, "Ending Address"),
    HEX(R, MemoryArrayHandle, "Memory Array Handle"),
    DEC(R, PartitionWidth, "Partition Width"),
};
#undef R

#define R SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD
const FIELD_VIEW MemoryDeviceMappedAddress[] = {
    HEX(R, StartingAddress, "Starting Address"),
    HEX(R, EndingAddress, "Ending Address"),
    HEX(R, MemoryDeviceHandle, "Memory Device Handle"),
    HEX(R, MemoryArrayMappedAddressHandle, "Memory Array Mapped Address Handle"),
    HEX(R, PartitionRowPosition, "Partition Row Position"),
    HEX(R, InterleavePosition, "Interleave Position"),
    HEX(R, InterleavedDataDepth, "Interleaved Data Depth"),
};
#undef R

#define R SMBIOS_BUILT_IN_POINTING_DEVICE_RECORD
const FIELD_VIEW BuiltInPointingDevice[] = {
    HEX(R, Type, "Type"),
    HEX(R, Interface, "Interface"),
    DEC(R, NumberOfButtons, "Number of Buttons"),
};
#undef R

#define R SMBIOS_PORTABLE_BATTERY_RECORD
// The plain and the SBDS forms of a value, such as the two serial numbers, are both listed.
// Nothing here chooses between them, so one of each pair may be empty or zero.
const FIELD_VIEW PortableBattery[] = {
    TEXT(R, Location, "Location"),
    TEXT(R, Manufacturer, "Manufacturer"),
    TEXT(R, ManufactureDate, "Manufacture Date"),
    TEXT(R, SerialNumber, "Serial Number"),
    TEXT(R, DeviceName, "Device Name"),
    HEX(R, DeviceChemistry, "Device Chemistry"),
    HEX(R, DesignCapacity, "Design Capacity"),
    HEX(R, DesignVoltage, "Design Voltage"),
    TEXT(R, SbdsVersionNumber, "SBDS Version Number"),
    HEX(R, MaximumErrorInBatteryData, "Maximum Error in Battery Data"),
    HEX(R, SbdsSerialNumber, "SBDS Serial Number"),
    HEX(R, SbdsManufactureDate, "SBDS Manufacture Date"),
    TEXT(R, SbdsDeviceChemistry, "SBDS Device Chemistry"),
    HEX(R, DesignCapacityMultiplier, "Design Capacity Multiplier"),
    HEX(R, OemSpecific, "OEM-specific"),
};
#undef R

#define R SMBIOS_SYSTEM_RESET_RECORD
const FIELD_VIEW SystemReset[] = {
    HEX(R, Capabilities, "Capabilities"), HEX(R, ResetCount, "Reset Count"),
    HEX(R, ResetLimit, "Reset Limit"),    HEX(R, TimerInterval, "Timer Interval"),
    HEX(R, Timeout, "Timeout"),
};
#undef R

#define R SMBIOS_HARDWARE_SECURITY_RECORD
const FIELD_VIEW HardwareSecurity[] = {
    HEX(R, HardwareSecuritySettings, "Hardware Security Settings"),
};
#undef R

#define R SMBIOS_SYSTEM_POWER_CONTROLS_RECORD
// SMBIOS keeps these in BCD, so the hex digits read as decimal ones: month 0x12 is December.
const FIELD_VIEW SystemPowerControls[] = {
    HEX(R, NextScheduledPowerOnMonth, "Next Scheduled Power-on Month"),
    HEX(R, NextScheduledPowerOnDayOfMonth, "Next Scheduled Power-on Day-of-month"),
    HEX(R, NextScheduledPowerOnHour, "Next Scheduled Power-on Hour"),
    HEX(R, NextScheduledPowerOnMinute, "Next Scheduled Power-on Minute"),
    HEX(R, NextScheduledPowerOnSecond, "Next Scheduled Power-on Second"),
};
#undef R

#define R SMBIOS_PROBE_RECORD
// Shared by the voltage, temperature and current probes, types 26, 28 and 29. Values are raw hex,
// so a negative reading appears in two's complement. The nominal value starts at offset 14h of the
// structure, hence the test for a Length above that.
const FIELD_VIEW Probe[] = {
    TEXT(R, Description, "Description"),
    HEX(R, LocationAndStatus, "Location and Status"),
    HEX(R, MaximumValue, "Maximum Value"),
    HEX(R, MinimumValue, "Minimum Value"),
    HEX(R, Resolution, "Resolution"),
    HEX(R, Tolerance, "Tolerance"),
    HEX(R, Accuracy, "Accuracy"),
    HEX(R, OemDefined, "OEM-defined"),
    TAIL(R, NominalValue, "Nominal Value", ViewHex, 0x14),
};
#undef R

#define R SMBIOS_COOLING_DEVICE_RECORD
// The nominal speed starts at offset 0Ch of the structure, so a Length of 0Ch ends just before it
// and the row is left out.
const FIELD_VIEW CoolingDevice[] = {
    HEX(R, TemperatureProbeHandle, "Temperature Probe Handle"),
    HEX(R, DeviceTypeAndStatus, "Device Type and Status"),
    HEX(R, CoolingUnitGroup, "Cooling Unit Group"),
    HEX(R, OemDefined, "OEM-defined"),
    TAIL(R, NominalSpeed, "Nominal Speed", ViewHex, 0x0C),
};
#undef R

#define R SMBIOS_OUT_OF_BAND_REMOTE_ACCESS_RECORD
const FIELD_VIEW OutOfBandRemoteAccess[] = {
    TEXT(R, ManufacturerName, "Manufacturer Name"),
    HEX(R, Connections, "Connections"),
};
#undef R

#define R SMBIOS_SYSTEM_BOOT_INFORMATION_RECORD
const FIELD_VIEW SystemBootInformation[] = {
    FIELD(R, Reserved, "Reserved", ViewBytes),
    HEX(R, BootStatus, "Boot Status"),
};
#undef R

#define R SMBIOS_MEMORY_ERROR_INFORMATION_64_RECORD
// The same rows as MemoryError32, but offsets and widths come from another record type, so the two
// tables cannot be merged although they read alike.
const FIELD_VIEW MemoryError64[] = {
    HEX(R, ErrorType, "Error Type"),
    HEX(R, ErrorGranularity, "Error Granularity"),
    HEX(R, ErrorOperation, "Error Operation"),
    HEX(R, VendorSyndrome, "Vendor Syndrome"),
    HEX(R, MemoryArrayErrorAddress, "Memory Array Error Address"),
    HEX(R, DeviceErrorAddress, "Device Error Address"),
    HEX(R, ErrorResolution, "Error Resolution"),
};
#undef R

#define R SMBIOS_MANAGEMENT_DEVICE_RECORD
const FIELD_VIEW ManagementDevice[] = {
    TEXT(R, Description, "Description"),
    HEX(R, Type, "Type"),
    HEX(R, Address, "Address"),
    HEX(R, AddressType, "Address Type"),
};
#undef R

#define R SMBIOS_MANAGEMENT_DEVICE_COMPONENT_RECORD
// Handles are printed in hex so that they can be matched with the "Handle 0x..." line that
// PrintHeader writes for the structure they refer to.
const FIELD_VIEW ManagementDeviceComponent[] = {
    TEXT(R, Description, "Description"),
    HEX(R, ManagementDeviceHandle, "Management Device Handle"),
    HEX(R, ComponentHandle, "Component Handle"),
    HEX(R, ThresholdHandle, "Threshold Handle"),
};
#undef R

#define R SMBIOS_MANAGEMENT_DEVICE_THRESHOLD_DATA_RECORD
const FIELD_VIEW ManagementDeviceThreshold[] = {
    HEX(R, LowerThresholdNonCritical, "Lower Threshold - Non-critical"),
    HEX(R, UpperThresholdNonCritical, "Upper Threshold - Non-critical"),
    HEX(R, LowerThresholdCritical, "Lower Threshold - Critical"),
    HEX(R, UpperThresholdCritical, "Upper Threshold - Critical"),
    HEX(R, LowerThresholdNonRecoverable, "Lower Threshold - Non-recoverable"),
    HEX(R, UpperThresholdNonRecoverable, "Upper Threshold - Non-recoverable"),
};
#undef R

#define R SMBIOS_MEMORY_CHANNEL_RECORD
// PrintField reads an entry as a load byte followed directly by a two-byte handle, so
// SMBIOS_MEMORY_CHANNEL_DEVICE has to keep that order without padding.
const FIELD_VIEW MemoryChannel[] = {
    HEX(R, ChannelType, "Channel Type"),
    HEX(R, MaximumChannelLoad, "Maximum Channel Load"),
    DEC(R, MemoryDeviceCount, "Memory Device Count"),
    LIST(R, Devices, "Memory Device", ViewLoadHandle, sizeof(SMBIOS_MEMORY_CHANNEL_DEVICE),
         MemoryDeviceCount),
};
#undef R

// The last two exist only in structures longer than 16 bytes.
#define R SMBIOS_IPMI_DEVICE_INFORMATION_RECORD
// BaseAddress is listed twice on purpose, first as stored and last as the port derived from it. A
// stored CA3h prints as 0x0000000000000ca3 (I/O space), and then as KCS base port 0x0ca2.
const FIELD_VIEW IpmiDeviceInformation[] = {
    FIELD(R, InterfaceType, "Interface Type", ViewInterface),
    FIELD(R, IpmiSpecificationRevision, "IPMI Specification Revision", ViewBcd),
    HEX(R, I2cTargetAddress, "I2C Target Address"),
    HEX(R, NvStorageDeviceAddress, "NV Storage Device Address"),
    FIELD(R, BaseAddress, "Base Address", ViewIoBase),
    TAIL(R, BaseAddressModifier, "Base Address Modifier / Interrupt Info", ViewHex, 16),
    TAIL(R, InterruptNumber, "Interrupt Number", ViewHex, 16),
    FIELD(R, BaseAddress, "KCS Base Port", ViewKcsPort),
};
#undef R

#define R SMBIOS_SYSTEM_POWER_SUPPLY_RECORD
const FIELD_VIEW SystemPowerSupply[] = {
    HEX(R, PowerUnitGroup, "Power Unit Group"),
    TEXT(R, Location, "Location"),
    TEXT(R, DeviceName, "Device Name"),
    TEXT(R, Manufacturer, "Manufacturer"),
    TEXT(R, SerialNumber, "Serial Number"),
    TEXT(R, AssetTagNumber, "Asset Tag Number"),
    TEXT(R, ModelPartNumber, "Model Part Number"),
    TEXT(R, RevisionLevel, "Revision Level"),
    HEX(R, MaxPowerCapacity, "Max Power Capacity"),
    HEX(R, PowerSupplyCharacteristics, "Power Supply Characteristics"),
    HEX(R, InputVoltageProbeHandle, "Input Voltage Probe Handle"),
    HEX(R, CoolingDeviceHandle, "Cooling Device Handle"),
    HEX(R, InputCurrentProbeHandle, "Input Current Probe Handle"),
};
#undef R

#undef AT
#undef FIELD
#undef TAIL
#undef LIST
#undef HEX
#undef DEC
#undef TEXT

// The division gives the number of rows only while Fields is the array itself; a pointer would
// compile and yield a wrong count.
#define VIEW(Name, Fields) \
  { Name, Fields, sizeof(Fields) / sizeof(Fields[0]) }
// For types that have a title but no field table. PrintDecoded would print just the header lines
// for them.
#define NAME_ONLY(Name) \
  { Name, nullptr, 0 }

// Indexed by type, 0 to 46 (SMBIOS 3.x names for the types the library
// does not decode).
const TYPE_VIEW TypeViews[] = {
    VIEW("BIOS Information", BiosInformation),
    VIEW("System Information", SystemInformation),
    VIEW("Baseboard Information", BaseboardInformation),
    VIEW("System Enclosure or Chassis", SystemEnclosure),
    VIEW("Processor Information", ProcessorInformation),
    VIEW("Memory Controller Information", MemoryController),
    VIEW("Memory Module Information", MemoryModule),
    VIEW("Cache Information", CacheInformation),
    VIEW("Port Connector Information", PortConnector),
    VIEW("System Slots", SystemSlots),
    VIEW("On Board Devices Information", OnBoardDevices),
    VIEW("OEM Strings", StringList),
    VIEW("System Configuration Options", StringList),
    VIEW("BIOS Language Information", BiosLanguage),
    VIEW("Group Associations", GroupAssociations),
    VIEW("System Event Log", SystemEventLog),
    VIEW("Physical Memory Array", PhysicalMemoryArray),
    VIEW("Memory Device", MemoryDevice),
    VIEW("32-Bit Memory Error Information", MemoryError32),
    VIEW("Memory Array Mapped Address", MemoryArrayMappedAddress),
    VIEW("Memory Device Mapped Address", MemoryDeviceMappedAddress),
    VIEW("Built-in Pointing Device", BuiltInPointingDevice),
    VIEW("Portable Battery", PortableBattery),
    VIEW("System Reset", SystemReset),
    VIEW("Hardware Security", HardwareSecurity),
    VIEW("System Power Controls", SystemPowerControls),
    VIEW("Voltage Probe", Probe),
    VIEW("Cooling Device", CoolingDevice),
    VIEW("Temperature Probe", Probe),
    VIEW("Electrical Current Probe", Probe),
    VIEW("Out-of-Band Remote Access", OutOfBandRemoteAccess),
    NAME_ONLY("Boot Integrity Services Entry Point"),
    VIEW("System Boot Information", SystemBootInformation),
    VIEW("64-Bit Memory Error Information", MemoryError64),
    VIEW("Management Device", ManagementDevice),
    VIEW("Management Device Component", ManagementDeviceComponent),
    VIEW("Management Device Threshold Data", ManagementDeviceThreshold),
    VIEW("Memory Channel", MemoryChannel),
    VIEW("IPMI Device Information", IpmiDeviceInformation),
    VIEW("System Power Supply", SystemPowerSupply),
    NAME_ONLY("Additional Information"),
    NAME_ONLY("Onboard Devices Extended Information"),
    NAME_ONLY("Management Controller Host Interface"),
    NAME_ONLY("TPM Device"),
    NAME_ONLY("Processor Additional Information"),
    NAME_ONLY("Firmware Inventory Information"),
    NAME_ONLY("String Property"),
};
// These four lie outside TypeViews because their type numbers do not continue its run from 0 to
// 46. They have static storage, so ViewFor can return references to them.
const TYPE_VIEW Inactive = NAME_ONLY("Inactive");
const TYPE_VIEW EndOfTable = NAME_ONLY("End of Table");
const TYPE_VIEW OemSpecific = NAME_ONLY("OEM-specific Type");
const TYPE_VIEW Unknown = NAME_ONLY("Unknown Type");
#undef VIEW
#undef NAME_ONLY

// Maps each of the 256 possible type bytes to a view, so callers need no check. Type 38 indexes
// the table, 47 to 125 are unknown, 126 and 127 have fixed meanings, and 128 to 255 belong to
// OEMs. The table test comes first, so a longer TypeViews takes over numbers from the unknown
// range without a change here.
const TYPE_VIEW &ViewFor(UINT8 Type) {
  if (Type < sizeof(TypeViews) / sizeof(TypeViews[0])) return TypeViews[Type];
  if (Type == 126) return Inactive;
  if (Type == 127) return EndOfTable;
  return Type >= 128 ? OemSpecific : Unknown;
}

// Indexed by the interface type byte. Entry 0 also serves the values beyond the end of the list,
// so it has to stay a neutral text.
const char *const IpmiInterfaceTypes[] = {"Unknown", "KCS (Keyboard Controller Style)",
                                          "SMIC (Server Management Interface Chip)",
                                          "BT (Block Transfer)", "SSIF (SMBus System Interface)"};

// The mask also drops everything above bit 15, so the result fits the four hex digits it is
// printed with.
constexpr UINT64 KcsBasePortMask = 0xFFFE;  // bit 0 flags I/O space

// Starts at the last byte, the most significant one, and shifts it up as the lower ones follow:
// A3h 0Ch becomes 0Ch, then 0CA3h. A Width of 0 gives 0; above 8 the upper bytes would be shifted
// out, so PrintField caps it.
UINT64 LittleEndian(const UINT8 *Bytes, UINTN Width) {
  UINT64 Value = 0;
  for (UINTN Index = Width; Index-- > 0;) Value = Value << 8 | Bytes[Index];
  return Value;
}

// Pads to the width of the field, so that 5 in a two-byte field prints as 0x0005. Widths other
// than 1, 2 and 4 get the full sixteen digits. Only that case passes a 64-bit argument, since the
// format and the argument size have to agree.
VOID PrintHexValue(IPMI_TOOL *Tool, UINT64 Value, UINTN Width) {
  switch (Width) {
    case 1:
      ToolPrint(Tool, EFI_TEXT("0x%02x"), (UINT32)Value);
      break;
    case 2:
      ToolPrint(Tool, EFI_TEXT("0x%04x"), (UINT32)Value);
      break;
    case 4:
      ToolPrint(Tool, EFI_TEXT("0x%08x"), (UINT32)Value);
      break;
    default:
      ToolPrint(Tool, EFI_TEXT("0x%016lx"), Value);
      break;
  }
}

// Bytes in stored order with a space between them. The first has none in front, so the caller
// decides what separates the run from the text before it.
VOID PrintBytes(IPMI_TOOL *Tool, const UINT8 *Bytes, UINTN Width) {
  for (UINTN Index = 0; Index < Width; Index++) {
    ToolPrint(Tool, Index == 0 ? EFI_TEXT("%02x") : EFI_TEXT(" %02x"), (UINT32)Bytes[Index]);
  }
}

// A text field holds up to 63 characters and a NUL, or 64 without one.
VOID PrintText(IPMI_TOOL *Tool, const UINT8 *Field) {
  // One more than the field, so that a text filling all of its bytes still gets a terminator.
  CHAR16 Text[SmbiosTextFieldSize + 1];
  UINTN Length = 0;
  while (Length < SmbiosTextFieldSize && Field[Length] != 0) {
    // Only printable ASCII: the strings come from the firmware as they are.
    UINT8 C = Field[Length];
    // The replacement keeps control characters away from the console and the length unchanged: 41h
    // 07h 42h prints as "A.B".
    Text[Length++] = (C >= 0x20 && C < 0x7F) ? C : '.';
  }
  Text[Length] = 0;
  ToolPrint(Tool, EFI_TEXT("%s"), Text);
}

// Prints one table row for a record of Size bytes, or nothing if the field does not apply. The
// bounds are settled first, then lists are printed and left early, and what remains is a single
// "name: value" line. Field.Width must not be 0 for a list, because it divides the remaining room.
VOID PrintField(IPMI_TOOL *Tool, const FIELD_VIEW &Field, const UINT8 *Record, UINT16 Size) {
  const UINT8 *At = Record + Field.Offset;
  UINTN Count = 0;
  if (Field.CountAt != 0) {
    // The count byte comes from the firmware's data, so it is limited by the space left: with Size
    // 200, Offset 8 and Width 64 there is room for (200 - 8) / 64 = 3 entries, even if the byte
    // says 10.
    Count = Record[Field.CountAt];
    // Never past the record, whatever the count says.
    UINTN Room = Size > Field.Offset ? (UINTN)(Size - Field.Offset) / Field.Width : 0;
    if (Count > Room) Count = Room;
  } else if (Field.Offset + Field.Width > Size) {
    // A single value that would reach past the end of the record is skipped without a message, and
    // the next row goes on as usual.
    return;
  }
  // Record[1] is the Length byte of the original structure, which differs from Size, the size of
  // the decoded record. The member exists in the record either way; Length tells whether the
  // firmware supplied it.
  if (Field.MinLength != 0 && Record[1] <= Field.MinLength) return;

  // Has to come before the switch, which would give every byte its own numbered line.
  if (Field.Format == ViewByteList && Field.Width == 1) {
    // A run of single bytes reads best on one line.
    ToolPrint(Tool, EFI_TEXT("\t%a:"), Field.Name);
    for (UINTN Index = 0; Index < Count; Index++)
      ToolPrint(Tool, EFI_TEXT(" %02x"), (UINT32)At[Index]);
    ToolPrint(Tool, EFI_TEXT("\n"));
    return;
  }
  switch (Field.Format) {
    case ViewTextList:
    case ViewByteList:
    case ViewLoadHandle:
      // Entries are numbered from 1. A Count of 0 prints nothing at all, not even the name, unlike
      // the run of single bytes above.
      for (UINTN Index = 0; Index < Count; Index++) {
        const UINT8 *Entry = At + Index * Field.Width;
        ToolPrint(Tool, EFI_TEXT("\t%a %d:"), Field.Name, (UINT32)(Index + 1));
        // An empty text gets no space after the colon, so the line carries no trailing blank. The
        // other list formats print something for each entry.
        if (Field.Format != ViewTextList || Entry[0] != 0) ToolPrint(Tool, EFI_TEXT(" "));
        if (Field.Format == ViewTextList) {
          PrintText(Tool, Entry);
        } else if (Field.Format == ViewByteList) {
          PrintBytes(Tool, Entry, Field.Width);
        } else {
          // The handle starts at the odd offset 1 and is put together byte by byte, which avoids
          // an unaligned 16-bit read.
          ToolPrint(Tool, EFI_TEXT("Load 0x%02x, Handle 0x%04x"), (UINT32)Entry[0],
                    (UINT32)LittleEndian(Entry + 1, 2));
        }
        ToolPrint(Tool, EFI_TEXT("\n"));
      }
      return;
    default:
      break;
  }

  ToolPrint(Tool, EFI_TEXT("\t%a:"), Field.Name);
  // An empty text (string number 0 among them) leaves the name alone.
  if (Field.Format != ViewText || At[0] != 0) ToolPrint(Tool, EFI_TEXT(" "));
  // Texts and UUIDs are wider than 8 bytes, so Value holds just their first eight; their cases
  // read from At instead.
  UINT64 Value = LittleEndian(At, Field.Width <= 8 ? Field.Width : 8);
  switch (Field.Format) {
    case ViewHex:
      PrintHexValue(Tool, Value, Field.Width);
      break;
    case ViewDecimal:
      ToolPrint(Tool, EFI_TEXT("%ld"), Value);
      break;
    case ViewText:
      PrintText(Tool, At);
      break;
    case ViewBytes:
      PrintBytes(Tool, At, Field.Width);
      break;
    // Stored bytes 00 11 22 33 44 55 66 77 88 99 AA and so on print as
    // 33221100-5544-7766-8899-aa...: three numbers with their bytes swapped, then single bytes,
    // with the last dash before byte 10.
    case ViewUuid:
      // The first three fields little-endian, the rest as stored.
      ToolPrint(Tool, EFI_TEXT("%08x-%04x-%04x-"), (UINT32)LittleEndian(At, 4),
                (UINT32)LittleEndian(At + 4, 2), (UINT32)LittleEndian(At + 6, 2));
      for (UINTN Index = 8; Index < 16; Index++) {
        ToolPrint(Tool, Index == 10 ? EFI_TEXT("-%02x") : EFI_TEXT("%02x"), (UINT32)At[Index]);
      }
      break;
    case ViewBcd:
      ToolPrint(Tool, EFI_TEXT("%x.%x"), (UINT32)(Value >> 4), (UINT32)(Value & 0x0F));
      break;
    case ViewInterface:
      // The number is printed in front of the name, so that a value outside the list can still be
      // read: 9 gives 0x09 (Unknown).
      PrintHexValue(Tool, Value, 1);
      ToolPrint(
          Tool, EFI_TEXT(" (%a)"),
          IpmiInterfaceTypes[Value < sizeof(IpmiInterfaceTypes) / sizeof(IpmiInterfaceTypes[0])
                                 ? Value
                                 : 0]);
      break;
    case ViewIoBase:
      PrintHexValue(Tool, Value, 8);
      // Bit 0 is a flag and not part of the address, but the number printed before it still
      // includes it. The ViewKcsPort row shows the address without it.
      ToolPrint(Tool, (Value & 1) != 0 ? EFI_TEXT(" (I/O space)") : EFI_TEXT(" (memory space)"));
      break;
    case ViewKcsPort:
      // What the driver publishes as KcsBaseAddress.
      ToolPrint(Tool, EFI_TEXT("0x%04x (Base Address AND 0xFFFE)"),
                (UINT32)(Value & KcsBasePortMask));
      break;
    // The list formats have returned before this point.
    default:
      break;
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// Formatted area in hex and the strings, for a structure without decoding.
VOID PrintRaw(IPMI_TOOL *Tool, const UINT8 *Structure, UINT16 Size) {
  // Structure[1] is the length of the formatted area, and the strings begin right behind it. It is
  // cut to Size so that a length byte larger than the copy cannot lead the dump past the end.
  UINT8 Length = Structure[1];
  if (Length > Size) Length = (UINT8)Size;
  ToolPrint(Tool, EFI_TEXT("\tHeader and Data:\n"));
  for (UINTN Start = 0; Start < Length; Start += 16) {
    ToolPrint(Tool, EFI_TEXT("\t\t"));
    // Sixteen bytes a row, the last one shorter: a Length of 18 gives rows of 16 and 2.
    PrintBytes(Tool, Structure + Start, Length - Start < 16 ? Length - Start : 16);
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
  // The string set ends with an empty string (the double NUL).
  UINTN Offset = Length;
  // Delays the "Strings:" title until there is a string to put under it. A structure without
  // strings has a zero byte here at once and gets no title.
  BOOLEAN Header = FALSE;
  while (Offset < Size && Structure[Offset] != 0) {
    if (!Header) ToolPrint(Tool, EFI_TEXT("\tStrings:\n"));
    Header = TRUE;
    CHAR16 Text[SmbiosTextFieldSize + 1];
    UINTN Length16 = 0;
    while (Offset < Size && Structure[Offset] != 0) {
      UINT8 C = Structure[Offset++];
      // A long string is cut to what Text can hold, but Offset still runs to its end. Otherwise
      // the rest would be taken for the next string.
      if (Length16 < SmbiosTextFieldSize) Text[Length16++] = (C >= 0x20 && C < 0x7F) ? C : '.';
    }
    Text[Length16] = 0;
    ToolPrint(Tool, EFI_TEXT("\t\t%s\n"), Text);
    // Steps over the NUL of this string. If the next byte is zero as well, the set is finished and
    // the outer loop ends; the test against Size ends it where that second NUL is absent.
    Offset++;
  }
}

// Used for raw copies and decoded records alike, so both have to begin with the same four bytes:
// type, length, and the handle with its low byte first.
VOID PrintHeader(IPMI_TOOL *Tool, const UINT8 *Header) {
  ToolPrint(Tool, EFI_TEXT("Handle 0x%04x, DMI type %d, %d bytes\n%a\n"),
            (UINT32)LittleEndian(Header + 2, 2), (UINT32)Header[0], (UINT32)Header[1],
            ViewFor(Header[0]).Name);
}

// A type whose view has no fields prints its header and nothing more.
VOID PrintDecoded(IPMI_TOOL *Tool, const UINT8 *Record, UINT16 Size) {
  PrintHeader(Tool, Record);
  const TYPE_VIEW &View = ViewFor(Record[0]);
  for (UINTN Index = 0; Index < View.Count; Index++) {
    PrintField(Tool, View.Fields[Index], Record, Size);
  }
}

// The selection made on the command line. Each member holds the library's "any" value until its
// option is given, and ReportNoMatch tests for those values to word its message.
struct SMBIOS_OPTIONS {
  UINT16 Type;
  UINT16 Handle;
};

// Expects Argv to start at the first option, without the command's own word. Both options are
// independent and may come in either order: "-t 38 -H 200" sets Type to 38 and Handle to 0200h. A
// repeated option overwrites the earlier value, and the first error ends the parsing with the
// status of ToolUsageError.
EFI_STATUS ParseOptions(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, SMBIOS_OPTIONS *Options) {
  Options->Type = SmbiosAnyType;
  Options->Handle = SmbiosAnyHandle;
  // Moves in pairs of option and value, so an even Index is where an option must stand. A value
  // left out in the middle makes the next option count as the value, which the number parsers then
  // have to judge.
  for (UINTN Index = 0; Index < Argc; Index += 2) {
    BOOLEAN IsType = ToolExactly(Argv[Index], "-t");
    if (!IsType && !ToolExactly(Argv[Index], "-H")) {
      return ToolUsageError(Tool, EFI_TEXT("unknown option"), Argv[Index]);
    }
    if (Index + 1 >= Argc)
      return ToolUsageError(Tool, EFI_TEXT("missing value after"), Argv[Index]);
    // The type is read as decimal and the handle as hex, the same notation in which PrintHeader
    // shows them, so numbers can be copied from a listing.
    UINT64 Value = 0;
    if (IsType) {
      if (!ToolParseDecimal(Argv[Index + 1], 255, &Value)) {
        return ToolUsageError(Tool, EFI_TEXT("the type is a decimal number up to 255, not"),
                              Argv[Index + 1]);
      }
      Options->Type = (UINT16)Value;
    } else {
      // FFFFh means "any handle" to the library.
      if (!ToolParseHex(Argv[Index + 1], 0xFFFE, &Value)) {
        return ToolUsageError(Tool, EFI_TEXT("the handle is a hex number up to fffe, not"),
                              Argv[Index + 1]);
      }
      Options->Handle = (UINT16)Value;
    }
  }
  return EFI_SUCCESS;
}

// A lookup that found nothing: for a selection, the failure; for the whole
// table, an empty table.
EFI_STATUS ReportNoMatch(IPMI_TOOL *Tool, const SMBIOS_OPTIONS &Options) {
  // The longest message, with a three-digit type and a four-digit handle, is 48 characters, which
  // leaves room for the terminator. UnicodeSPrint takes the buffer size in bytes, hence the plain
  // sizeof.
  CHAR16 What[64];
  if (Options.Handle != SmbiosAnyHandle && Options.Type != SmbiosAnyType) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no type %d structure with handle 0x%04x"),
                  (UINT32)Options.Type, (UINT32)Options.Handle);
  } else if (Options.Handle != SmbiosAnyHandle) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no structure with handle 0x%04x"),
                  (UINT32)Options.Handle);
  } else if (Options.Type != SmbiosAnyType) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no structure of type %d"),
                  (UINT32)Options.Type);
  } else {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("smbios: no structures"));
  }
  // All four wordings end in the same status, so a caller can tell "nothing found" from other
  // failures without reading the text.
  return ToolFail(Tool, What, SMBIOS_ERROR_NOT_FOUND);
}

}  // namespace

// Runs the smbios command. The status is success once at least one structure was printed and the
// walk came to its end; an error in the middle is reported and returned, although earlier
// structures are already on the console.
EFI_STATUS CommandSmbios(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  SMBIOS_OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, &Options);
  if (EFI_ERROR(Status)) return Status;
  Status = SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable);
  if (EFI_ERROR(Status)) return ToolFail(Tool, EFI_TEXT("smbios: SmbiosInitialize"), Status);

  // A handle search covers the whole table each time: it has one answer.
  // Any other walk moves on with the cursor until nothing is left; the bound
  // only guards against a table that would lead it in circles.
  UINT16 Cursor = SmbiosCursorStart;
  // Counts the printed structures. It places the blank lines between them and tells an empty
  // result from a finished walk.
  UINTN Shown = 0;
  for (UINTN Step = 0; Step < 0xFFFF; Step++) {
    // The lookup below may move the cursor even when it yields no record, so the position is kept
    // for asking again about the same structure.
    UINT16 Before = Cursor;
    VOID *Record = nullptr;
    UINT16 Size = 0;
    // Two outcomes lead to a raw dump: the status SMBIOS_ERROR_NOT_DECODED, and success without a
    // record. The second is turned into the first below, so the printing code has one case to
    // handle.
    Status = SmbiosGetStructure(Options.Type, Options.Handle, &Record, &Size, &Cursor);
    if (Status == SMBIOS_ERROR_NOT_FOUND) break;
    if (Status == EFI_SUCCESS && Record == nullptr) {
      // A type without decoding, met while walking any type: its raw copy.
      Cursor = Before;
      Status = SmbiosGetRawStructure(Options.Type, Options.Handle, &Record, &Size, &Cursor);
      // Marks the record as raw. Left at success, it would go to PrintDecoded, which would apply
      // offsets meant for a decoded record.
      if (Status == EFI_SUCCESS) Status = SMBIOS_ERROR_NOT_DECODED;
    }
    if (Status != EFI_SUCCESS && Status != SMBIOS_ERROR_NOT_DECODED) {
      // Some failures may still hand over a record, and this return would skip the release at the
      // end of the loop.
      if (Record != nullptr) SmbiosFreeRecord(Record);
      return ToolFail(Tool, EFI_TEXT("smbios: SmbiosGetStructure"), Status);
    }
    // The blank line goes before every structure but the first, so the output does not end with
    // one.
    if (Shown++ != 0) ToolPrint(Tool, EFI_TEXT("\n"));
    if (Status == SMBIOS_ERROR_NOT_DECODED) {
      PrintHeader(Tool, (const UINT8 *)Record);
      PrintRaw(Tool, (const UINT8 *)Record, Size);
    } else {
      // Size is the size of the record, and PrintField checks its table offsets against it.
      PrintDecoded(Tool, (const UINT8 *)Record, Size);
    }
    // Both print functions write straight to the console and keep no pointer into the record, so
    // it can be released here, whichever lookup supplied it.
    SmbiosFreeRecord(Record);
    if (Options.Handle != SmbiosAnyHandle) break;
  }
  // Reached after the walk found nothing at all. When structures were printed, the "not found"
  // that ended the loop is the normal end and is not passed on.
  if (Shown == 0) return ReportNoMatch(Tool, Options);
  return EFI_SUCCESS;
}

namespace {
// The anonymous namespace is opened again because the row needs CommandSmbios, which is defined
// outside it. The command is a single word, so the second one is nullptr. Two options with their
// values make four arguments. The code here sends no IPMI request, unlike the handlers behind the
// mc and sel rows.
const TOOL_COMMAND SmbiosRows[] = {
    {{"smbios", nullptr},
     0,
     4,
     FALSE,
     CommandSmbios,
     EFI_TEXT("smbios [-t type] [-H handle]"),
     EFI_TEXT("SMBIOS structures, decoded")},
};
}  // namespace

// The usage text repeats the options that ParseOptions accepts, so a new option has to be added in
// both places and in the row above.
const TOOL_COMMAND_GROUP ToolGroupSmbios = {
    "smbios", EFI_TEXT("usage: ipmi smbios [-t type] [-H handle]\n"), TOOL_ROWS(SmbiosRows)};

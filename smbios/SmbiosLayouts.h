// Field steps of every decoded type: how each record field is filled from the
// raw structure. Record offsets and widths come from the record layouts
// themselves; the raw offsets are checked at compile time against the
// front-to-back order of the SMBIOS structures (each field starts where the
// previous one ended, a string number taking one raw byte).
#pragma once

#include "smbios/decoded_records/SmbiosDecodedRecord.h"

// Each step turns one piece of a raw structure into one field of the decoded record. PerformStep
// in the decoder acts on the kind, StepEntryCount and VariableBytes work out from it how much a
// list adds to the record, and SmbiosLayoutIsSound checks it while compiling. A new kind therefore
// needs a case in PerformStep and in the check, and one in the size functions if its length
// depends on the structure; otherwise the record is allocated too small.
enum SMBIOS_STEP_KIND : UINT8 {
  // The field is copied whole or not at all: when its last byte lies beyond the structure's
  // Length, it stays zero.
  SmbiosStepCopy,        // Width bytes from raw Raw
  // Takes one raw byte but fills a 64-byte field. A string number of 0, or one the structure is
  // too short to hold, leaves the text empty.
  SmbiosStepText,        // text of the string whose number is the byte at raw Raw
  // The strings are fetched by number, not through offsets in the formatted area, so this kind
  // needs no raw position. Three strings add 3 x 64 = 192 bytes to the record.
  SmbiosStepStrings,     // texts of strings 1 to the count at raw CountAt, 64 bytes apart
  // With Room 0 the entries lie behind the fixed part and enlarge the record; with a Room they go
  // into space the fixed part already has, and entries beyond it are dropped.
  SmbiosStepEntries,     // Width-byte entries from raw Raw on, as many as the count at
                         // raw CountAt, or at most Room of them when Room is not 0
  SmbiosStepBehindList,  // Width bytes from raw Raw + Stride x the count at raw CountAt
  // The count is worked out, not read: the structure's Length less Raw, or 0 when the structure
  // ends before Raw. The bytes go into the record right behind the count byte.
  SmbiosStepTail,        // number of formatted-area bytes from raw Raw on, then the bytes
};

// One instruction for the decoder. Offsets called raw count from the start of the structure,
// header included; which of the members mean something depends on Kind, and the macros below set
// the others to 0.
typedef struct {
  UINT8 Kind;
  // A byte is enough, since the formatted area's length is itself held in one byte.
  UINT8 Raw;
  // The bytes of one field or one entry. A tail carries 1 here, which the decoder does not use,
  // because the soundness check refuses a width of 0.
  UINT8 Width;
  // The raw offset of the count byte, not the count. If the structure is too short to hold that
  // byte, the count is taken as 0.
  UINT8 CountAt;
  // The decoder multiplies by this only for a field behind a list. Entry lists advance by Width,
  // and the check insists that the two agree there.
  UINT8 Stride;
  UINT8 Room;
  // Needs 16 bits because texts grow from one byte to 64: the UUID of type 1 lies at raw 8 but at
  // record offset 4 + 4 x 64 = 260.
  UINT16 Record;
} SMBIOS_FIELD_STEP;

// How one structure type is decoded. The decoder allocates FixedSize plus whatever the list steps
// add, clears it, copies the header and then runs the steps in order.
typedef struct {
  UINT16 FixedSize;  // record bytes before any variable list
  UINT8 StepCount;
  // Points to one of the constant tables below; null only together with a StepCount of 0.
  const SMBIOS_FIELD_STEP *Steps;
} SMBIOS_TYPE_LAYOUT;

// Steps name fields of SMBIOS_LAYOUT_OF, defined before each table.
#define SMBIOS_AT(Field) ((UINT16)__builtin_offsetof(SMBIOS_LAYOUT_OF, Field))
// The width comes from the record's own field, so changing the field's type changes the copy, and
// the raw offsets behind it must then still fit or the build stops. The macro body is expanded
// where it is used, so it sees the SMBIOS_LAYOUT_OF defined just before that table.
#define SMBIOS_COPY(Field, Raw) \
  {SmbiosStepCopy, Raw, sizeof(SMBIOS_LAYOUT_OF::Field), 0, 0, 0, SMBIOS_AT(Field)}
// The width is the constant, not the field's size. A field of another size is caught all the same,
// because the next step's record offset, or the record's total size, no longer matches.
#define SMBIOS_TEXT(Field, Raw) {SmbiosStepText, Raw, SmbiosTextFieldSize, 0, 0, 0, SMBIOS_AT(Field)}
// Raw stays 0 because the strings are found by number; only the place of the count matters.
#define SMBIOS_STRINGS(Field, CountAt) \
  {SmbiosStepStrings, 0, SmbiosTextFieldSize, CountAt, 0, 0, SMBIOS_AT(Field)}
// Entry is named separately from Field, so that Width is the size of one element and not of the
// whole field. Room 0 means a list that ends the record.
#define SMBIOS_ENTRIES(Field, Entry, Raw, CountAt, Room) \
  {SmbiosStepEntries, Raw, sizeof(Entry), CountAt, sizeof(Entry), Room, SMBIOS_AT(Field)}
// Raw is where the list starts, not where the field lies; the field's own offset is known only
// once the count has been read.
#define SMBIOS_BEHIND_LIST(Field, Raw, CountAt, Stride) \
  {SmbiosStepBehindList, Raw, sizeof(SMBIOS_LAYOUT_OF::Field), CountAt, Stride, 0, SMBIOS_AT(Field)}
// Names the count field only: the bytes that follow it are written at the next record offset
// without a field of their own in the step.
#define SMBIOS_TAIL(CountField, Raw) {SmbiosStepTail, Raw, 1, 0, 0, 0, SMBIOS_AT(CountField)}

// Names the record the step macros refer to until the #undef. It has to be undefined before each
// table, since redefining a macro with another body is an error.
#define SMBIOS_LAYOUT_OF SMBIOS_BIOS_INFORMATION_RECORD
// For a structure of Length 20 the tail starts at 18, so the count is 2 and the record takes 208 +
// 2 = 210 bytes.
constexpr SMBIOS_FIELD_STEP SmbiosBiosInformationSteps[] = {
    SMBIOS_TEXT(Vendor, 0x04),
    SMBIOS_TEXT(BiosVersion, 0x05),
    SMBIOS_COPY(BiosStartingAddressSegment, 0x06),
    SMBIOS_TEXT(BiosReleaseDate, 0x08),
    SMBIOS_COPY(BiosRomSize, 0x09),
    SMBIOS_COPY(BiosCharacteristics, 0x0A),
    SMBIOS_TAIL(ExtensionByteCount, 0x12),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_INFORMATION_RECORD
// The 16 UUID bytes are copied in the order they have in the table. A structure of Length 8 ends
// before them, so the UUID and the wake-up type read zero.
constexpr SMBIOS_FIELD_STEP SmbiosSystemInformationSteps[] = {
    SMBIOS_TEXT(Manufacturer, 0x04), SMBIOS_TEXT(ProductName, 0x05),
    SMBIOS_TEXT(Version, 0x06),      SMBIOS_TEXT(SerialNumber, 0x07),
    SMBIOS_COPY(Uuid, 0x08),         SMBIOS_COPY(WakeUpType, 0x18),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_BASEBOARD_INFORMATION_RECORD
// Decoding ends with the serial number: bytes of the formatted area from 0x08 on are not read.
constexpr SMBIOS_FIELD_STEP SmbiosBaseboardInformationSteps[] = {
    SMBIOS_TEXT(Manufacturer, 0x04), SMBIOS_TEXT(Product, 0x05),
    SMBIOS_TEXT(Version, 0x06),      SMBIOS_TEXT(SerialNumber, 0x07),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_ENCLOSURE_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosSystemEnclosureSteps[] = {
    SMBIOS_TEXT(Manufacturer, 0x04),   SMBIOS_COPY(Type, 0x05),
    SMBIOS_TEXT(Version, 0x06),        SMBIOS_TEXT(SerialNumber, 0x07),
    SMBIOS_TEXT(AssetTagNumber, 0x08), SMBIOS_COPY(BootUpState, 0x09),
    SMBIOS_COPY(PowerSupplyState, 0x0A), SMBIOS_COPY(ThermalState, 0x0B),
    SMBIOS_COPY(SecurityStatus, 0x0C), SMBIOS_COPY(OemDefined, 0x0D),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_PROCESSOR_INFORMATION_RECORD
// A short structure leaves the cache handles zero, not FFFFh: with Length 26, the L1 handle would
// need bytes up to 28 and is not read. A consumer cannot tell this from a handle of 0 by the
// record alone, but the copied header still has the Length.
constexpr SMBIOS_FIELD_STEP SmbiosProcessorInformationSteps[] = {
    SMBIOS_TEXT(SocketDesignation, 0x04),
    SMBIOS_COPY(ProcessorType, 0x05),
    SMBIOS_COPY(ProcessorFamily, 0x06),
    SMBIOS_TEXT(ProcessorManufacturer, 0x07),
    SMBIOS_COPY(ProcessorId, 0x08),
    SMBIOS_TEXT(ProcessorVersion, 0x10),
    SMBIOS_COPY(Voltage, 0x11),
    SMBIOS_COPY(ExternalClock, 0x12),
    SMBIOS_COPY(MaxSpeed, 0x14),
    SMBIOS_COPY(CurrentSpeed, 0x16),
    SMBIOS_COPY(Status, 0x18),
    SMBIOS_COPY(ProcessorUpgrade, 0x19),
    SMBIOS_COPY(L1CacheHandle, 0x1A),
    SMBIOS_COPY(L2CacheHandle, 0x1C),
    SMBIOS_COPY(L3CacheHandle, 0x1E),
    SMBIOS_TEXT(SerialNumber, 0x20),
    SMBIOS_TEXT(AssetTag, 0x21),
    SMBIOS_TEXT(PartNumber, 0x22),
    // From SMBIOS 2.5 on (Length 40 and more). A field counts as present only
    // when it lies wholly inside the formatted area: for the standard's
    // lengths that is the Length-above-35 test; an odd Length between 36 and
    // 39 gets zero for the fields it cuts, not bytes of its string set.
    SMBIOS_COPY(CoreCount, 0x23),
    SMBIOS_COPY(CoreEnabled, 0x24),
    SMBIOS_COPY(ThreadCount, 0x25),
    SMBIOS_COPY(ProcessorCharacteristics, 0x26),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_CONTROLLER_INFORMATION_RECORD
// The handle list has a run-time length, and one more field follows it. With 4 slots the handles
// take raw 0x0F to 0x16, and the last field is read at 0x0F + 2 x 4 = 0x17; with none it is read
// at 0x0F. The record keeps the first handle only, so its size does not depend on the slot count.
constexpr SMBIOS_FIELD_STEP SmbiosMemoryControllerSteps[] = {
    SMBIOS_COPY(ErrorDetectingMethod, 0x04),
    SMBIOS_COPY(ErrorCorrectingCapability, 0x05),
    SMBIOS_COPY(SupportedInterleave, 0x06),
    SMBIOS_COPY(CurrentInterleave, 0x07),
    SMBIOS_COPY(MaximumMemoryModuleSize, 0x08),
    SMBIOS_COPY(SupportedSpeeds, 0x09),
    SMBIOS_COPY(SupportedMemoryTypes, 0x0B),
    SMBIOS_COPY(MemoryModuleVoltage, 0x0D),
    SMBIOS_COPY(NumberOfAssociatedMemorySlots, 0x0E),
    // Room for the first handle only; with no slot listed it stays zero.
    SMBIOS_ENTRIES(MemoryModuleConfigurationHandle, UINT16, 0x0F, 0x0E, 1),
    SMBIOS_BEHIND_LIST(EnabledErrorCorrectingCapabilities, 0x0F, 0x0E, 2),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_MODULE_INFORMATION_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosMemoryModuleSteps[] = {
    SMBIOS_TEXT(SocketDesignation, 0x04), SMBIOS_COPY(BankConnections, 0x05),
    SMBIOS_COPY(CurrentSpeed, 0x06),      SMBIOS_COPY(CurrentMemoryType, 0x07),
    SMBIOS_COPY(InstalledSize, 0x09),     SMBIOS_COPY(EnabledSize, 0x0A),
    SMBIOS_COPY(ErrorStatus, 0x0B),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_CACHE_INFORMATION_RECORD
// Sizes, speeds and type bits are copied as the table encodes them; nothing is converted to bytes
// or other units.
constexpr SMBIOS_FIELD_STEP SmbiosCacheInformationSteps[] = {
    SMBIOS_TEXT(SocketDesignation, 0x04),   SMBIOS_COPY(CacheConfiguration, 0x05),
    SMBIOS_COPY(MaximumCacheSize, 0x07),    SMBIOS_COPY(InstalledSize, 0x09),
    SMBIOS_COPY(SupportedSramType, 0x0B),   SMBIOS_COPY(CurrentSramType, 0x0D),
    SMBIOS_COPY(CacheSpeed, 0x0F),          SMBIOS_COPY(ErrorCorrectionType, 0x10),
    SMBIOS_COPY(SystemCacheType, 0x11),     SMBIOS_COPY(Associativity, 0x12),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_PORT_CONNECTOR_INFORMATION_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosPortConnectorSteps[] = {
    SMBIOS_TEXT(InternalReferenceDesignator, 0x04), SMBIOS_COPY(InternalConnectorType, 0x05),
    SMBIOS_TEXT(ExternalReferenceDesignator, 0x06), SMBIOS_COPY(ExternalConnectorType, 0x07),
    SMBIOS_COPY(PortType, 0x08),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_SLOTS_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosSystemSlotsSteps[] = {
    SMBIOS_TEXT(SlotDesignation, 0x04),      SMBIOS_COPY(SlotType, 0x05),
    SMBIOS_COPY(SlotDataBusWidth, 0x06),     SMBIOS_COPY(CurrentUsage, 0x07),
    SMBIOS_COPY(SlotLength, 0x08),           SMBIOS_COPY(SlotId, 0x09),
    SMBIOS_COPY(SlotCharacteristics1, 0x0B), SMBIOS_COPY(SlotCharacteristics2, 0x0C),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_ON_BOARD_DEVICES_INFORMATION_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosOnBoardDevicesSteps[] = {
    SMBIOS_COPY(DeviceType, 0x04),
    SMBIOS_TEXT(DescriptionString, 0x05),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_STRING_LIST_RECORD
// The byte at 0x04 is used twice: copied as the record's count, and read again as the number of
// texts to fetch. Three strings give a record of 5 + 3 x 64 = 197 bytes. A number the structure
// has no string for still takes its 64 bytes, left empty.
constexpr SMBIOS_FIELD_STEP SmbiosStringListSteps[] = {
    SMBIOS_COPY(Count, 0x04),
    SMBIOS_STRINGS(Strings, 0x04),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_BIOS_LANGUAGE_INFORMATION_RECORD
// CurrentLanguage stays a string number, counting from 1, so its text is the entry at
// CurrentLanguage - 1 of Languages. The texts come last because their number varies, although
// their count is the first byte read.
constexpr SMBIOS_FIELD_STEP SmbiosBiosLanguageSteps[] = {
    SMBIOS_COPY(InstallableLanguages, 0x04), SMBIOS_COPY(Flags, 0x05),
    SMBIOS_COPY(Reserved, 0x06),             SMBIOS_COPY(CurrentLanguage, 0x15),
    SMBIOS_STRINGS(Languages, 0x04),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_GROUP_ASSOCIATIONS_RECORD
// One item is decoded, the first; what lies behind its handle in the formatted area is not read.
constexpr SMBIOS_FIELD_STEP SmbiosGroupAssociationsSteps[] = {
    SMBIOS_TEXT(GroupName, 0x04),
    SMBIOS_COPY(ItemType, 0x05),
    SMBIOS_COPY(ItemHandle, 0x06),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_EVENT_LOG_RECORD
// Without texts, record offsets equal raw offsets here, and the descriptor list starts at 0x17 in
// both. Three descriptors add 3 x 2 = 6 bytes to the record.
constexpr SMBIOS_FIELD_STEP SmbiosSystemEventLogSteps[] = {
    SMBIOS_COPY(LogAreaLength, 0x04),
    SMBIOS_COPY(LogHeaderStartOffset, 0x06),
    SMBIOS_COPY(LogDataStartOffset, 0x08),
    SMBIOS_COPY(AccessMethod, 0x0A),
    SMBIOS_COPY(LogStatus, 0x0B),
    SMBIOS_COPY(LogChangeToken, 0x0C),
    SMBIOS_COPY(AccessMethodAddress, 0x10),
    SMBIOS_COPY(LogHeaderFormat, 0x14),
    SMBIOS_COPY(NumberOfSupportedLogTypeDescriptors, 0x15),
    SMBIOS_COPY(LengthOfEachLogTypeDescriptor, 0x16),
    SMBIOS_ENTRIES(LogTypeDescriptors, UINT8[2], 0x17, 0x15, 0),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosPhysicalMemoryArraySteps[] = {
    SMBIOS_COPY(Location, 0x04),
    SMBIOS_COPY(Use, 0x05),
    SMBIOS_COPY(MemoryErrorCorrection, 0x06),
    SMBIOS_COPY(MaximumCapacity, 0x07),
    SMBIOS_COPY(MemoryErrorInformationHandle, 0x0B),
    SMBIOS_COPY(NumberOfMemoryDevices, 0x0D),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_DEVICE_RECORD
// Shows how a short structure decodes: with Length 21 the speed would end at 23, so it reads zero,
// and the texts from the manufacturer on get string number 0 and are empty.
constexpr SMBIOS_FIELD_STEP SmbiosMemoryDeviceSteps[] = {
    SMBIOS_COPY(PhysicalMemoryArrayHandle, 0x04),
    SMBIOS_COPY(MemoryErrorInformationHandle, 0x06),
    SMBIOS_COPY(TotalWidth, 0x08),
    SMBIOS_COPY(DataWidth, 0x0A),
    SMBIOS_COPY(Size, 0x0C),
    SMBIOS_COPY(FormFactor, 0x0E),
    SMBIOS_COPY(DeviceSet, 0x0F),
    SMBIOS_TEXT(DeviceLocator, 0x10),
    SMBIOS_TEXT(BankLocator, 0x11),
    SMBIOS_COPY(MemoryType, 0x12),
    SMBIOS_COPY(TypeDetail, 0x13),
    SMBIOS_COPY(Speed, 0x15),
    SMBIOS_TEXT(Manufacturer, 0x17),
    SMBIOS_TEXT(SerialNumber, 0x18),
    SMBIOS_TEXT(AssetTag, 0x19),
    SMBIOS_TEXT(PartNumber, 0x1A),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_ERROR_INFORMATION_32_RECORD
// Both addresses are 4 bytes wide here; type 33 has the same fields with 8-byte addresses, which
// is why its later offsets differ.
constexpr SMBIOS_FIELD_STEP SmbiosMemoryError32Steps[] = {
    SMBIOS_COPY(ErrorType, 0x04),
    SMBIOS_COPY(ErrorGranularity, 0x05),
    SMBIOS_COPY(ErrorOperation, 0x06),
    SMBIOS_COPY(VendorSyndrome, 0x07),
    SMBIOS_COPY(MemoryArrayErrorAddress, 0x0B),
    SMBIOS_COPY(DeviceErrorAddress, 0x0F),
    SMBIOS_COPY(ErrorResolution, 0x13),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosMemoryArrayMappedAddressSteps[] = {
    SMBIOS_COPY(StartingAddress, 0x04),
    SMBIOS_COPY(EndingAddress, 0x08),
    SMBIOS_COPY(MemoryArrayHandle, 0x0C),
    SMBIOS_COPY(PartitionWidth, 0x0E),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosMemoryDeviceMappedAddressSteps[] = {
    SMBIOS_COPY(StartingAddress, 0x04),
    SMBIOS_COPY(EndingAddress, 0x08),
    SMBIOS_COPY(MemoryDeviceHandle, 0x0C),
    SMBIOS_COPY(MemoryArrayMappedAddressHandle, 0x0E),
    SMBIOS_COPY(PartitionRowPosition, 0x10),
    SMBIOS_COPY(InterleavePosition, 0x11),
    SMBIOS_COPY(InterleavedDataDepth, 0x12),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_BUILT_IN_POINTING_DEVICE_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosBuiltInPointingDeviceSteps[] = {
    SMBIOS_COPY(Type, 0x04),
    SMBIOS_COPY(Interface, 0x05),
    SMBIOS_COPY(NumberOfButtons, 0x06),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_PORTABLE_BATTERY_RECORD
// A field's record offset is its raw offset plus 63 for each text before it: the second chemistry
// field, at raw 0x14 with six texts before it, lies at 20 + 6 x 63 = 398.
constexpr SMBIOS_FIELD_STEP SmbiosPortableBatterySteps[] = {
    SMBIOS_TEXT(Location, 0x04),
    SMBIOS_TEXT(Manufacturer, 0x05),
    SMBIOS_TEXT(ManufactureDate, 0x06),
    SMBIOS_TEXT(SerialNumber, 0x07),
    SMBIOS_TEXT(DeviceName, 0x08),
    SMBIOS_COPY(DeviceChemistry, 0x09),
    SMBIOS_COPY(DesignCapacity, 0x0A),
    SMBIOS_COPY(DesignVoltage, 0x0C),
    SMBIOS_TEXT(SbdsVersionNumber, 0x0E),
    SMBIOS_COPY(MaximumErrorInBatteryData, 0x0F),
    SMBIOS_COPY(SbdsSerialNumber, 0x10),
    SMBIOS_COPY(SbdsManufactureDate, 0x12),
    SMBIOS_TEXT(SbdsDeviceChemistry, 0x14),
    SMBIOS_COPY(DesignCapacityMultiplier, 0x15),
    SMBIOS_COPY(OemSpecific, 0x16),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_RESET_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosSystemResetSteps[] = {
    SMBIOS_COPY(Capabilities, 0x04),  SMBIOS_COPY(ResetCount, 0x05),
    SMBIOS_COPY(ResetLimit, 0x07),    SMBIOS_COPY(TimerInterval, 0x09),
    SMBIOS_COPY(Timeout, 0x0B),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_HARDWARE_SECURITY_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosHardwareSecuritySteps[] = {
    SMBIOS_COPY(HardwareSecuritySettings, 0x04),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_POWER_CONTROLS_RECORD
// The values stay in the BCD form of the table: 12h is month 12, not 18.
constexpr SMBIOS_FIELD_STEP SmbiosSystemPowerControlsSteps[] = {
    SMBIOS_COPY(NextScheduledPowerOnMonth, 0x04),
    SMBIOS_COPY(NextScheduledPowerOnDayOfMonth, 0x05),
    SMBIOS_COPY(NextScheduledPowerOnHour, 0x06),
    SMBIOS_COPY(NextScheduledPowerOnMinute, 0x07),
    SMBIOS_COPY(NextScheduledPowerOnSecond, 0x08),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_PROBE_RECORD
// Shared by the voltage, temperature and current probes (types 26, 28 and 29), so a change here
// affects all three. A structure of Length 20 has no nominal value, which then reads zero.
constexpr SMBIOS_FIELD_STEP SmbiosProbeSteps[] = {
    SMBIOS_TEXT(Description, 0x04),
    SMBIOS_COPY(LocationAndStatus, 0x05),
    SMBIOS_COPY(MaximumValue, 0x06),
    SMBIOS_COPY(MinimumValue, 0x08),
    SMBIOS_COPY(Resolution, 0x0A),
    SMBIOS_COPY(Tolerance, 0x0C),
    SMBIOS_COPY(Accuracy, 0x0E),
    SMBIOS_COPY(OemDefined, 0x10),
    SMBIOS_COPY(NominalValue, 0x14),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_COOLING_DEVICE_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosCoolingDeviceSteps[] = {
    SMBIOS_COPY(TemperatureProbeHandle, 0x04),
    SMBIOS_COPY(DeviceTypeAndStatus, 0x06),
    SMBIOS_COPY(CoolingUnitGroup, 0x07),
    SMBIOS_COPY(OemDefined, 0x08),
    SMBIOS_COPY(NominalSpeed, 0x0C),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_OUT_OF_BAND_REMOTE_ACCESS_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosOutOfBandRemoteAccessSteps[] = {
    SMBIOS_TEXT(ManufacturerName, 0x04),
    SMBIOS_COPY(Connections, 0x05),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_BOOT_INFORMATION_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosSystemBootInformationSteps[] = {
    SMBIOS_COPY(Reserved, 0x04),
    SMBIOS_COPY(BootStatus, 0x0A),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_ERROR_INFORMATION_64_RECORD
// The 8-byte addresses move the second one to 0x13 and the resolution to 0x1B; compare type 18.
constexpr SMBIOS_FIELD_STEP SmbiosMemoryError64Steps[] = {
    SMBIOS_COPY(ErrorType, 0x04),
    SMBIOS_COPY(ErrorGranularity, 0x05),
    SMBIOS_COPY(ErrorOperation, 0x06),
    SMBIOS_COPY(VendorSyndrome, 0x07),
    SMBIOS_COPY(MemoryArrayErrorAddress, 0x0B),
    SMBIOS_COPY(DeviceErrorAddress, 0x13),
    SMBIOS_COPY(ErrorResolution, 0x1B),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MANAGEMENT_DEVICE_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosManagementDeviceSteps[] = {
    SMBIOS_TEXT(Description, 0x04),
    SMBIOS_COPY(Type, 0x05),
    SMBIOS_COPY(Address, 0x06),
    SMBIOS_COPY(AddressType, 0x0A),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MANAGEMENT_DEVICE_COMPONENT_RECORD
// The handles are copied as they are; looking up the structures they name is left to the caller.
constexpr SMBIOS_FIELD_STEP SmbiosManagementDeviceComponentSteps[] = {
    SMBIOS_TEXT(Description, 0x04),
    SMBIOS_COPY(ManagementDeviceHandle, 0x05),
    SMBIOS_COPY(ComponentHandle, 0x07),
    SMBIOS_COPY(ThresholdHandle, 0x09),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MANAGEMENT_DEVICE_THRESHOLD_DATA_RECORD
constexpr SMBIOS_FIELD_STEP SmbiosManagementDeviceThresholdSteps[] = {
    SMBIOS_COPY(LowerThresholdNonCritical, 0x04),
    SMBIOS_COPY(UpperThresholdNonCritical, 0x06),
    SMBIOS_COPY(LowerThresholdCritical, 0x08),
    SMBIOS_COPY(UpperThresholdCritical, 0x0A),
    SMBIOS_COPY(LowerThresholdNonRecoverable, 0x0C),
    SMBIOS_COPY(UpperThresholdNonRecoverable, 0x0E),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_MEMORY_CHANNEL_RECORD
// The record grows by one SMBIOS_MEMORY_CHANNEL_DEVICE for each device counted at 0x06. That
// type's size is also the step through the raw list, so it must have no padding.
constexpr SMBIOS_FIELD_STEP SmbiosMemoryChannelSteps[] = {
    SMBIOS_COPY(ChannelType, 0x04),
    SMBIOS_COPY(MaximumChannelLoad, 0x05),
    SMBIOS_COPY(MemoryDeviceCount, 0x06),
    SMBIOS_ENTRIES(Devices, SMBIOS_MEMORY_CHANNEL_DEVICE, 0x07, 0x06, 0),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_IPMI_DEVICE_INFORMATION_RECORD
// The base address is the raw 8-byte value, whose meaning depends on the interface type. For SSIF
// it is the slave address in 8-bit form, which SlaveAddressFromRecord in ipmi/Ssif.h turns into
// the 7-bit one.
constexpr SMBIOS_FIELD_STEP SmbiosIpmiDeviceInformationSteps[] = {
    SMBIOS_COPY(InterfaceType, 0x04),
    SMBIOS_COPY(IpmiSpecificationRevision, 0x05),
    SMBIOS_COPY(I2cTargetAddress, 0x06),
    SMBIOS_COPY(NvStorageDeviceAddress, 0x07),
    SMBIOS_COPY(BaseAddress, 0x08),
    // Only in structures longer than 16 bytes: absent, they stay zero.
    SMBIOS_COPY(BaseAddressModifier, 0x10),
    SMBIOS_COPY(InterruptNumber, 0x11),
};
#undef SMBIOS_LAYOUT_OF

#define SMBIOS_LAYOUT_OF SMBIOS_SYSTEM_POWER_SUPPLY_RECORD
// The seven texts stand together, so the first number behind them, at raw 0x0C, lies at record
// offset 12 + 7 x 63 = 453. The three handles at the end read zero in a structure of Length 16.
constexpr SMBIOS_FIELD_STEP SmbiosSystemPowerSupplySteps[] = {
    SMBIOS_COPY(PowerUnitGroup, 0x04),
    SMBIOS_TEXT(Location, 0x05),
    SMBIOS_TEXT(DeviceName, 0x06),
    SMBIOS_TEXT(Manufacturer, 0x07),
    SMBIOS_TEXT(SerialNumber, 0x08),
    SMBIOS_TEXT(AssetTagNumber, 0x09),
    SMBIOS_TEXT(ModelPartNumber, 0x0A),
    SMBIOS_TEXT(RevisionLevel, 0x0B),
    SMBIOS_COPY(MaxPowerCapacity, 0x0C),
    SMBIOS_COPY(PowerSupplyCharacteristics, 0x0E),
    SMBIOS_COPY(InputVoltageProbeHandle, 0x10),
    SMBIOS_COPY(CoolingDeviceHandle, 0x12),
    SMBIOS_COPY(InputCurrentProbeHandle, 0x14),
};
#undef SMBIOS_LAYOUT_OF

#undef SMBIOS_AT
#undef SMBIOS_COPY
#undef SMBIOS_TEXT
#undef SMBIOS_STRINGS
#undef SMBIOS_ENTRIES
#undef SMBIOS_BEHIND_LIST
#undef SMBIOS_TAIL

// Steps must be the array itself, not a pointer to it, or the step count would come out wrong.
// Inside the braces a size or count too large for its member is a compile error, not a silent cut.
#define SMBIOS_LAYOUT(Record, Steps) \
  {sizeof(Record), sizeof(Steps) / sizeof(Steps[0]), Steps}

// Indexed by type; type 31 (no decoding) has no steps and size 0.
constexpr SMBIOS_TYPE_LAYOUT SmbiosTypeLayouts[] = {
    SMBIOS_LAYOUT(SMBIOS_BIOS_INFORMATION_RECORD, SmbiosBiosInformationSteps),                    // 0
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_INFORMATION_RECORD, SmbiosSystemInformationSteps),                // 1
    SMBIOS_LAYOUT(SMBIOS_BASEBOARD_INFORMATION_RECORD, SmbiosBaseboardInformationSteps),          // 2
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_ENCLOSURE_RECORD, SmbiosSystemEnclosureSteps),                    // 3
    SMBIOS_LAYOUT(SMBIOS_PROCESSOR_INFORMATION_RECORD, SmbiosProcessorInformationSteps),          // 4
    SMBIOS_LAYOUT(SMBIOS_MEMORY_CONTROLLER_INFORMATION_RECORD, SmbiosMemoryControllerSteps),      // 5
    SMBIOS_LAYOUT(SMBIOS_MEMORY_MODULE_INFORMATION_RECORD, SmbiosMemoryModuleSteps),              // 6
    SMBIOS_LAYOUT(SMBIOS_CACHE_INFORMATION_RECORD, SmbiosCacheInformationSteps),                  // 7
    SMBIOS_LAYOUT(SMBIOS_PORT_CONNECTOR_INFORMATION_RECORD, SmbiosPortConnectorSteps),            // 8
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_SLOTS_RECORD, SmbiosSystemSlotsSteps),                            // 9
    SMBIOS_LAYOUT(SMBIOS_ON_BOARD_DEVICES_INFORMATION_RECORD, SmbiosOnBoardDevicesSteps),         // 10
    SMBIOS_LAYOUT(SMBIOS_STRING_LIST_RECORD, SmbiosStringListSteps),                              // 11
    SMBIOS_LAYOUT(SMBIOS_STRING_LIST_RECORD, SmbiosStringListSteps),                              // 12
    SMBIOS_LAYOUT(SMBIOS_BIOS_LANGUAGE_INFORMATION_RECORD, SmbiosBiosLanguageSteps),              // 13
    SMBIOS_LAYOUT(SMBIOS_GROUP_ASSOCIATIONS_RECORD, SmbiosGroupAssociationsSteps),                // 14
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_EVENT_LOG_RECORD, SmbiosSystemEventLogSteps),                     // 15
    SMBIOS_LAYOUT(SMBIOS_PHYSICAL_MEMORY_ARRAY_RECORD, SmbiosPhysicalMemoryArraySteps),           // 16
    SMBIOS_LAYOUT(SMBIOS_MEMORY_DEVICE_RECORD, SmbiosMemoryDeviceSteps),                          // 17
    SMBIOS_LAYOUT(SMBIOS_MEMORY_ERROR_INFORMATION_32_RECORD, SmbiosMemoryError32Steps),           // 18
    SMBIOS_LAYOUT(SMBIOS_MEMORY_ARRAY_MAPPED_ADDRESS_RECORD, SmbiosMemoryArrayMappedAddressSteps),  // 19
    SMBIOS_LAYOUT(SMBIOS_MEMORY_DEVICE_MAPPED_ADDRESS_RECORD, SmbiosMemoryDeviceMappedAddressSteps),  // 20
    SMBIOS_LAYOUT(SMBIOS_BUILT_IN_POINTING_DEVICE_RECORD, SmbiosBuiltInPointingDeviceSteps),      // 21
    SMBIOS_LAYOUT(SMBIOS_PORTABLE_BATTERY_RECORD, SmbiosPortableBatterySteps),                    // 22
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_RESET_RECORD, SmbiosSystemResetSteps),                            // 23
    SMBIOS_LAYOUT(SMBIOS_HARDWARE_SECURITY_RECORD, SmbiosHardwareSecuritySteps),                  // 24
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_POWER_CONTROLS_RECORD, SmbiosSystemPowerControlsSteps),           // 25
    SMBIOS_LAYOUT(SMBIOS_PROBE_RECORD, SmbiosProbeSteps),                                         // 26
    SMBIOS_LAYOUT(SMBIOS_COOLING_DEVICE_RECORD, SmbiosCoolingDeviceSteps),                        // 27
    SMBIOS_LAYOUT(SMBIOS_PROBE_RECORD, SmbiosProbeSteps),                                         // 28
    SMBIOS_LAYOUT(SMBIOS_PROBE_RECORD, SmbiosProbeSteps),                                         // 29
    SMBIOS_LAYOUT(SMBIOS_OUT_OF_BAND_REMOTE_ACCESS_RECORD, SmbiosOutOfBandRemoteAccessSteps),     // 30
    {0, 0, nullptr},                                                                              // 31
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_BOOT_INFORMATION_RECORD, SmbiosSystemBootInformationSteps),       // 32
    SMBIOS_LAYOUT(SMBIOS_MEMORY_ERROR_INFORMATION_64_RECORD, SmbiosMemoryError64Steps),           // 33
    SMBIOS_LAYOUT(SMBIOS_MANAGEMENT_DEVICE_RECORD, SmbiosManagementDeviceSteps),                  // 34
    SMBIOS_LAYOUT(SMBIOS_MANAGEMENT_DEVICE_COMPONENT_RECORD, SmbiosManagementDeviceComponentSteps),  // 35
    SMBIOS_LAYOUT(SMBIOS_MANAGEMENT_DEVICE_THRESHOLD_DATA_RECORD, SmbiosManagementDeviceThresholdSteps),  // 36
    SMBIOS_LAYOUT(SMBIOS_MEMORY_CHANNEL_RECORD, SmbiosMemoryChannelSteps),                        // 37
    SMBIOS_LAYOUT(SMBIOS_IPMI_DEVICE_INFORMATION_RECORD, SmbiosIpmiDeviceInformationSteps),       // 38
    SMBIOS_LAYOUT(SMBIOS_SYSTEM_POWER_SUPPLY_RECORD, SmbiosSystemPowerSupplySteps),               // 39
};
#undef SMBIOS_LAYOUT

// Inactive (126) and End-of-Table (127): the header alone.
constexpr SMBIOS_TYPE_LAYOUT SmbiosHeaderOnlyLayout = {sizeof(SMBIOS_HEADER_ONLY_RECORD), 0, nullptr};

// These two types have their own layout instead of table entries, which would need 86 empty ones
// for types 40 to 125.
constexpr UINT8 SmbiosTypeInactive = 126;
constexpr UINT8 SmbiosTypeEndOfTable = 127;

// Returns the layout for a type, or null when it has none; SmbiosDecodeMeasured then returns size
// 0 and no record. Being constexpr, it serves the decoder at run time and the checks below while
// compiling.
constexpr const SMBIOS_TYPE_LAYOUT *SmbiosLayoutFor(UINT8 Type) {
  if (Type == SmbiosTypeInactive || Type == SmbiosTypeEndOfTable) {
    return &SmbiosHeaderOnlyLayout;
  }
  // The range is tested first, so that a type above 39 never indexes the table. The zero size then
  // singles out type 31.
  if (Type >= sizeof(SmbiosTypeLayouts) / sizeof(SmbiosTypeLayouts[0]) ||
      SmbiosTypeLayouts[Type].FixedSize == 0) {
    return nullptr;
  }
  return &SmbiosTypeLayouts[Type];
}

// ---- compile-time checks of the tables ----

// The steps fill the record's fixed part without gap or overlap, read the raw
// structure front to back, and end with at most one variable-length list.
constexpr bool SmbiosLayoutIsSound(const SMBIOS_TYPE_LAYOUT &Layout) {
  // Both positions start behind the header, since the decoder copies that itself before the first
  // step. From here on they say where the next field must lie in the record and in the structure.
  UINT32 Record = sizeof(SMBIOS_RECORD_HEADER);
  UINT32 Raw = sizeof(SMBIOS_RECORD_HEADER);
  bool Closed = false;  // a list of run-time length, or the byte behind one, came last
  for (UINT32 Index = 0; Index < Layout.StepCount; Index++) {
    const SMBIOS_FIELD_STEP &Step = Layout.Steps[Index];
    // A record offset off the running position means a field was left out, put in the wrong order
    // or overlaps another. After a list of run-time length no fixed position is known, so no step
    // may follow.
    if (Closed || Step.Record != Record || Step.Width == 0) {
      return false;
    }
    switch (Step.Kind) {
      case SmbiosStepCopy:
        if (Step.Raw != Raw) return false;
        Record += Step.Width;
        Raw += Step.Width;
        break;
      case SmbiosStepText:
        // One raw byte, the string number, becomes a whole text field; this is where the two
        // positions drift apart.
        if (Step.Raw != Raw || Step.Width != SmbiosTextFieldSize) return false;
        Record += SmbiosTextFieldSize;
        Raw += 1;
        break;
      case SmbiosStepStrings:
        // Texts by string number: no raw offset of their own.
        if (Step.CountAt < sizeof(SMBIOS_RECORD_HEADER)) return false;
        // Record is not advanced: the list starts where the fixed part ends, so FixedSize must
        // equal the list's offset.
        Closed = true;
        break;
      case SmbiosStepEntries:
        // The count has to lie before the list it measures. This does not prove that it is the
        // right byte: any earlier offset passes, so CountAt needs checking by hand.
        if (Step.Raw != Raw || Step.CountAt >= Raw || Step.Stride != Step.Width) return false;
        if (Step.Room == 0) {
          Closed = true;
        } else {
          Record += Step.Width * Step.Room;  // Raw stays at the list for what lies behind it
        }
        break;
      case SmbiosStepBehindList:
        // Raw must still be the start of the list, which holds because an entry step with a Room
        // leaves it there. For type 5 both steps name 0x0F.
        if (Step.Raw != Raw || Step.CountAt >= Raw || Step.Stride == 0) return false;
        Record += Step.Width;
        Closed = true;
        break;
      case SmbiosStepTail:
        if (Step.Raw != Raw) return false;
        Record += 1;  // the count byte; the bytes follow it
        Closed = true;
        break;
      default:
        return false;
    }
  }
  // Catches a field missing at the end and padding behind the last one, which the comparison at
  // each step cannot see. Type 2 gives 4 + 4 x 64 = 260.
  return Record == Layout.FixedSize;
}

constexpr bool SmbiosAllLayoutsSound() {
  for (const SMBIOS_TYPE_LAYOUT &Layout : SmbiosTypeLayouts) {
    // Type 31 is passed over by its zero size; the header-only layout is not in the table and is
    // checked on its own after the loop.
    if (Layout.FixedSize != 0 && !SmbiosLayoutIsSound(Layout)) {
      return false;
    }
  }
  return SmbiosLayoutIsSound(SmbiosHeaderOnlyLayout);
}
// A wrong offset stops the build here instead of giving shifted fields at run time. The raw
// offsets are compared with the field widths, not with the standard, so a field of the wrong width
// whose neighbours were moved to match would pass.
static_assert(SmbiosAllLayoutsSound(), "a field step disagrees with its record layout");

// The types that have a decoding: 0 to 30, 32 to 39, 126 and 127.
constexpr bool SmbiosTypeHasDecoding(UINT8 Type) {
  // Written out separately from the table, so that the two can be compared. Adding type 40 means
  // changing both this line and the table.
  return (Type <= 39 && Type != 31) || Type == SmbiosTypeInactive || Type == SmbiosTypeEndOfTable;
}

constexpr bool SmbiosLayoutsMatchDecodableTypes() {
  // The counter is wider than the type: a UINT8 would wrap from 255 to 0 and the loop would never
  // end.
  for (UINT32 Type = 0; Type <= 0xFF; Type++) {
    // Compares in both directions: a type listed without a layout fails, and so does a layout
    // whose type is not listed.
    if (SmbiosTypeHasDecoding((UINT8)Type) != (SmbiosLayoutFor((UINT8)Type) != nullptr)) {
      return false;
    }
  }
  return true;
}
// Also guards the table's order in part: dropping or adding an entry changes which types have a
// layout. Two swapped entries would not be noticed here.
static_assert(SmbiosLayoutsMatchDecodableTypes(), "every decodable type has a layout");

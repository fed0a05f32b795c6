// SMBIOS types 20 to 39 for the `ipmi smbios` view, as dmidecode 3.4 prints
// them; type 38 adds what the driver makes of the record.
#include "driver/InterfaceFromSmbios.h"
#include "ipmi/Kcs.h"
#include "smbios/Smbios.h"
#include "tools/ipmi/smbios/SmbiosView.h"

namespace {

// dmidecode prints only the title of a structure shorter than its type's
// first length; every field here carries that length (or a later one).
#define AT_LEAST(Kind, Offset, Width, Version, MinLength, Label, Mask, Names, Unit, Scale, Format) \
  { Label, Offset, Width, Version, Kind, 0, MinLength, Mask, Names, Unit, Scale, Format }
#define STRING(Offset, Version, MinLength, Label) \
  AT_LEAST(SmbiosKindString, Offset, 1, Version, MinLength, Label, 0, nullptr, nullptr, 0, nullptr)
#define ENUM(Offset, Width, Version, MinLength, Label, Mask, Names) \
  AT_LEAST(SmbiosKindEnum, Offset, Width, Version, MinLength, Label, Mask, &Names, nullptr, 0, \
           nullptr)
#define HEX(Offset, Width, Version, MinLength, Label, Names) \
  AT_LEAST(SmbiosKindHex, Offset, Width, Version, MinLength, Label, 0, Names, nullptr, 0, nullptr)
#define HANDLE(Offset, Version, MinLength, Label) \
  AT_LEAST(SmbiosKindHandle, Offset, 2, Version, MinLength, Label, 0, nullptr, nullptr, 0, nullptr)
#define DECIMAL(Offset, Width, Version, MinLength, Label, Names, Unit) \
  AT_LEAST(SmbiosKindDecimal, Offset, Width, Version, MinLength, Label, 0, Names, Unit, 0, nullptr)
#define CUSTOM(Offset, Width, Version, MinLength, Label, Format) \
  AT_LEAST(SmbiosKindCustom, Offset, Width, Version, MinLength, Label, 0, nullptr, nullptr, 0, \
           Format)
// A custom field that still has a mask, names, a unit or a scale for its
// formatter.
#define CUSTOM_OF(Offset, Width, Version, MinLength, Label, Mask, Names, Unit, Scale, Format) \
  AT_LEAST(SmbiosKindCustom, Offset, Width, Version, MinLength, Label, Mask, Names, Unit, Scale, \
           Format)

// ---- shared pieces ----

const char *const DisabledEnabled[] = {"Disabled", "Enabled"};
const SMBIOS_NAMES DisabledEnabledNames = SMBIOS_DENSE(0, DisabledEnabled);

const SMBIOS_NAME Unknown0[] = {{0, "Unknown"}};
const SMBIOS_NAMES Unknown0Names = SMBIOS_SPARSE(Unknown0);
const SMBIOS_NAME UnknownFF[] = {{0xFF, "Unknown"}};
const SMBIOS_NAMES UnknownFFNames = SMBIOS_SPARSE(UnknownFF);
const SMBIOS_NAME UnknownFFFF[] = {{0xFFFF, "Unknown"}};
const SMBIOS_NAMES UnknownFFFFNames = SMBIOS_SPARSE(UnknownFFFF);
const SMBIOS_NAME Unknown8000[] = {{0x8000, "Unknown"}};
const SMBIOS_NAMES Unknown8000Names = SMBIOS_SPARSE(Unknown8000);
const SMBIOS_NAME Unknown80000000[] = {{0x80000000, "Unknown"}};
const SMBIOS_NAMES Unknown80000000Names = SMBIOS_SPARSE(Unknown80000000);

// Probe and cooling device states (bits 7:5 of their status bytes).
const char *const DeviceStates[] = {
    "Other", "Unknown", "OK", "Non-critical", "Critical", "Non-recoverable",
};
const SMBIOS_NAMES DeviceStateNames = SMBIOS_DENSE(1, DeviceStates);

// The field rendered as Kind by the engine (for formatters that only decide
// whether the field is shown).
VOID ShowAs(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field, SMBIOS_FIELD_KIND Kind) {
  SMBIOS_FIELD Plain = *Field;
  Plain.Kind = Kind;
  Plain.Format = nullptr;
  SmbiosShowField(View, &Plain);
}

// dmidecode leaves out a handle of FFFFh (none) and a zero count or
// position (not given).
VOID HandleUnlessNone(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (SmbiosFieldValue(View, Field) != 0xFFFF) ShowAs(View, Field, SmbiosKindHandle);
}

VOID DecimalUnlessZero(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (SmbiosFieldValue(View, Field) != 0) ShowAs(View, Field, SmbiosKindDecimal);
}

// A signed 16-bit reading, or 8000h for Unknown.
INT64 Signed16(UINT64 Value) { return Value >= 0x8000 ? (INT64)Value - 0x10000 : (INT64)Value; }

// Value / Scale with as many decimals as Scale has zeros, as dmidecode's
// "%.3f" of the same quotient (exact: the divisor is a power of ten).
VOID Fixed(SMBIOS_VIEW *View, INT64 Value, UINT64 Scale) {
  UINT64 Magnitude = Value < 0 ? (UINT64)-Value : (UINT64)Value;
  if (Value < 0) SmbiosText(View, "-");
  SmbiosDecimal(View, Magnitude / Scale);
  if (Scale <= 1) return;
  SmbiosText(View, ".");
  for (UINT64 Digit = Scale / 10; Digit != 0; Digit /= 10) {
    SmbiosDecimal(View, Magnitude / Digit % 10);
  }
}

// Probe readings: 8000h is Unknown; Unit carries its own leading blank.
VOID ShowReading(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field, BOOLEAN Signed) {
  UINT64 Value = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Value == 0x8000) {
    SmbiosText(View, "Unknown");
  } else {
    Fixed(View, Signed ? Signed16(Value) : (INT64)Value, Field->Scale);
    SmbiosText(View, Field->Unit);
  }
  SmbiosEndLine(View);
}
VOID SignedReading(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) { ShowReading(View, Field, TRUE); }
VOID UnsignedReading(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  ShowReading(View, Field, FALSE);
}

// ---- type 20: Memory Device Mapped Address ----

// Addresses in kB, or from SMBIOS 2.7 (a starting address of FFFFFFFFh) in
// bytes in the extended fields. The size wraps as dmidecode's does; it calls
// Invalid a kB range of 2^32 kB (none, once wrapped) and a byte range that
// starts where it ends.
VOID PrintMappedRange(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Start = SmbiosRead(View, Field->Offset, 4), End = SmbiosRead(View, Field->Offset + 4, 4);
  BOOLEAN Extended = Start == 0xFFFFFFFF && View->Length >= 0x23;
  UINT64 Size;
  BOOLEAN Valid;
  if (Extended) {
    Start = SmbiosRead(View, 0x13, 8);
    End = SmbiosRead(View, 0x1B, 8);
    Size = End - Start + 1;
    Valid = Start != End;
  } else {
    Size = (UINT64)(UINT32)(End - Start + 1) << 10;
    Valid = Size != 0;
    Start <<= 10;
    End = End << 10 | 0x3FF;
  }
  // Kilobyte addresses come as 11 hex digits, byte addresses as 16.
  UINTN Digits = Extended ? 16 : 11;
  SmbiosLabel(View, "Starting Address");
  SmbiosText(View, "0x");
  SmbiosHexDigits(View, Start, Digits);
  SmbiosEndLine(View);
  SmbiosLabel(View, "Ending Address");
  SmbiosText(View, "0x");
  SmbiosHexDigits(View, End, Digits);
  SmbiosEndLine(View);
  SmbiosLabel(View, "Range Size");
  if (Valid) {
    SmbiosSizeValue(View, Size);
  } else {
    SmbiosText(View, "Invalid");
  }
  SmbiosEndLine(View);
}

const SMBIOS_NAME RowPositions[] = {{0, "<OUT OF SPEC>"}, {0xFF, "Unknown"}};
const SMBIOS_NAMES RowPositionNames = SMBIOS_SPARSE(RowPositions);

const SMBIOS_FIELD Type20Fields[] = {
    CUSTOM(0x04, 8, 0x0201, 0x13, "Starting Address", PrintMappedRange),
    HANDLE(0x0C, 0x0201, 0x13, "Physical Device Handle"),
    HANDLE(0x0E, 0x0201, 0x13, "Memory Array Mapped Address Handle"),
    DECIMAL(0x10, 1, 0x0201, 0x13, "Partition Row Position", &RowPositionNames, nullptr),
    CUSTOM_OF(0x11, 1, 0x0201, 0x13, "Interleave Position", 0, &UnknownFFNames, nullptr, 0,
              DecimalUnlessZero),
    CUSTOM_OF(0x12, 1, 0x0201, 0x13, "Interleaved Data Depth", 0, &UnknownFFNames, nullptr, 0,
              DecimalUnlessZero),
    // Read by PrintMappedRange; listed for the 2.7 structure length.
    CUSTOM(0x13, 8, 0x0207, 0x23, "Extended Starting Address", nullptr),
    CUSTOM(0x1B, 8, 0x0207, 0x23, "Extended Ending Address", nullptr),
};

// ---- type 21: Built-in Pointing Device ----

const char *const PointingDeviceTypes[] = {
    "Other",       "Unknown",      "Mouse",       "Track Ball",     "Track Point",
    "Glide Point", "Touch Pad",    "Touch Screen", "Optical Sensor",
};
const SMBIOS_NAMES PointingDeviceTypeNames = SMBIOS_DENSE(1, PointingDeviceTypes);

// dmidecode's spelling, "HIP-HIL", kept.
const char *const PointingInterfaces[] = {
    "Other", "Unknown", "Serial", "PS/2", "Infrared", "HIP-HIL", "Bus Mouse",
    "ADB (Apple Desktop Bus)",
};
const SMBIOS_NAME PointingBusInterfaces[] = {
    {0xA0, "Bus Mouse DB-9"}, {0xA1, "Bus Mouse Micro DIN"}, {0xA2, "USB"},
    {0xA3, "I2C"},            {0xA4, "SPI"},
};
const SMBIOS_NAMES PointingInterfaceNames = {1, SMBIOS_COUNT(PointingInterfaces),
                                             PointingInterfaces, PointingBusInterfaces,
                                             SMBIOS_COUNT(PointingBusInterfaces)};

const SMBIOS_FIELD Type21Fields[] = {
    ENUM(0x04, 1, 0x0201, 0x07, "Type", 0, PointingDeviceTypeNames),
    ENUM(0x05, 1, 0x0201, 0x07, "Interface", 0, PointingInterfaceNames),
    DECIMAL(0x06, 1, 0x0201, 0x07, "Buttons", nullptr, nullptr),
};

// ---- type 22: Portable Battery ----

const char *const BatteryChemistries[] = {
    "Other",          "Unknown",     "Lead Acid",       "Nickel Cadmium",
    "Nickel Metal Hydride", "Lithium Ion", "Zinc Air", "Lithium Polymer",
};
const SMBIOS_NAMES BatteryChemistryNames = SMBIOS_DENSE(1, BatteryChemistries);

constexpr UINT8 BatterySbdsLength = 0x1A;  // SMBIOS 2.2's structure
constexpr UINT64 ChemistryUnknown = 2;     // then the SBDS chemistry string says

BOOLEAN HasSbds(const SMBIOS_VIEW *View) { return View->Length >= BatterySbdsLength; }

// From SMBIOS 2.2 a battery may give its manufacture date and serial number
// in SBDS form instead of as strings: string number 0 hands over to them.
VOID StringUnlessSbds(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!HasSbds(View) || SmbiosFieldValue(View, Field) != 0) ShowAs(View, Field, SmbiosKindString);
}
VOID ChemistryUnlessSbds(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!HasSbds(View) || SmbiosFieldValue(View, Field) != ChemistryUnknown) {
    ShowAs(View, Field, SmbiosKindEnum);
  }
}

VOID PrintDesignCapacity(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Capacity = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Capacity == 0) {
    SmbiosText(View, "Unknown");
  } else {
    // The 2.2 multiplier scales it wherever the structure holds it.
    if (View->Length > 0x15) Capacity *= SmbiosRead(View, 0x15, 1);
    SmbiosDecimal(View, Capacity);
    SmbiosText(View, " mWh");
  }
  SmbiosEndLine(View);
}

VOID PrintMaximumError(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Percent = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Percent == 0xFF) {
    SmbiosText(View, "Unknown");
  } else {
    SmbiosDecimal(View, Percent);
    SmbiosText(View, "%");
  }
  SmbiosEndLine(View);
}

VOID PrintSbdsSerial(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (SmbiosRead(View, 0x07, 1) != 0) return;
  SmbiosLabel(View, Field->Label);
  SmbiosHexDigits(View, SmbiosFieldValue(View, Field), 4);
  SmbiosEndLine(View);
}

// Bits 15:9 the year from 1980, 8:5 the month, 4:0 the day.
VOID PrintSbdsDate(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (SmbiosRead(View, 0x06, 1) != 0) return;
  UINT64 Date = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, 1980 + (Date >> 9));
  SmbiosText(View, (Date >> 5 & 0x0F) < 10 ? "-0" : "-");
  SmbiosDecimal(View, Date >> 5 & 0x0F);
  SmbiosText(View, (Date & 0x1F) < 10 ? "-0" : "-");
  SmbiosDecimal(View, Date & 0x1F);
  SmbiosEndLine(View);
}

VOID PrintSbdsChemistry(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (SmbiosRead(View, 0x09, 1) == ChemistryUnknown) ShowAs(View, Field, SmbiosKindString);
}

const SMBIOS_FIELD Type22Fields[] = {
    STRING(0x04, 0x0201, 0x10, "Location"),
    STRING(0x05, 0x0201, 0x10, "Manufacturer"),
    CUSTOM(0x06, 1, 0x0201, 0x10, "Manufacture Date", StringUnlessSbds),
    CUSTOM(0x07, 1, 0x0201, 0x10, "Serial Number", StringUnlessSbds),
    STRING(0x08, 0x0201, 0x10, "Name"),
    CUSTOM_OF(0x09, 1, 0x0201, 0x10, "Chemistry", 0, &BatteryChemistryNames, nullptr, 0,
              ChemistryUnlessSbds),
    CUSTOM(0x0A, 2, 0x0201, 0x10, "Design Capacity", PrintDesignCapacity),
    DECIMAL(0x0C, 2, 0x0201, 0x10, "Design Voltage", &Unknown0Names, "mV"),
    STRING(0x0E, 0x0201, 0x10, "SBDS Version"),
    CUSTOM(0x0F, 1, 0x0201, 0x10, "Maximum Error", PrintMaximumError),
    CUSTOM(0x10, 2, 0x0202, BatterySbdsLength, "SBDS Serial Number", PrintSbdsSerial),
    CUSTOM(0x12, 2, 0x0202, BatterySbdsLength, "SBDS Manufacture Date", PrintSbdsDate),
    CUSTOM(0x14, 1, 0x0202, BatterySbdsLength, "SBDS Chemistry", PrintSbdsChemistry),
    // Read by PrintDesignCapacity.
    CUSTOM(0x15, 1, 0x0202, BatterySbdsLength, "Design Capacity Multiplier", nullptr),
    HEX(0x16, 4, 0x0202, BatterySbdsLength, "OEM-specific Information", nullptr),
};

// ---- type 23: System Reset ----

const char *const WatchdogPresence[] = {"Not Present", "Present"};
const SMBIOS_NAMES WatchdogPresenceNames = SMBIOS_DENSE(0, WatchdogPresence);

const char *const BootOptions[] = {"Operating System", "System Utilities", "Do Not Reboot"};
const SMBIOS_NAMES BootOptionNames = SMBIOS_DENSE(1, BootOptions);

constexpr UINT64 WatchdogPresent = 1 << 5;

// The boot options, counts and times mean something only with a watchdog.
BOOLEAN HasWatchdog(const SMBIOS_VIEW *View) {
  return (SmbiosRead(View, 0x04, 1) & WatchdogPresent) != 0;
}
VOID EnumWithWatchdog(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (HasWatchdog(View)) ShowAs(View, Field, SmbiosKindEnum);
}
VOID DecimalWithWatchdog(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (HasWatchdog(View)) ShowAs(View, Field, SmbiosKindDecimal);
}

#define RESET_COUNT(Offset, Label, Unit)                                                   \
  CUSTOM_OF(Offset, 2, 0x0202, 0x0D, Label, 0, &UnknownFFFFNames, Unit, 0, \
            DecimalWithWatchdog)
const SMBIOS_FIELD Type23Fields[] = {
    ENUM(0x04, 1, 0x0202, 0x0D, "Status", 0x01, DisabledEnabledNames),
    ENUM(0x04, 1, 0x0202, 0x0D, "Watchdog Timer", WatchdogPresent, WatchdogPresenceNames),
    CUSTOM_OF(0x04, 1, 0x0202, 0x0D, "Boot Option", 0x06, &BootOptionNames, nullptr, 0,
              EnumWithWatchdog),
    CUSTOM_OF(0x04, 1, 0x0202, 0x0D, "Boot Option On Limit", 0x18, &BootOptionNames, nullptr, 0,
              EnumWithWatchdog),
    RESET_COUNT(0x05, "Reset Count", nullptr),
    RESET_COUNT(0x07, "Reset Limit", nullptr),
    RESET_COUNT(0x09, "Timer Interval", "min"),
    RESET_COUNT(0x0B, "Timeout", "min"),
};
#undef RESET_COUNT

// ---- type 24: Hardware Security ----

const char *const SecurityStates[] = {"Disabled", "Enabled", "Not Implemented", "Unknown"};
const SMBIOS_NAMES SecurityStateNames = SMBIOS_DENSE(0, SecurityStates);

const SMBIOS_FIELD Type24Fields[] = {
    ENUM(0x04, 1, 0x0202, 0x05, "Power-On Password Status", 0xC0, SecurityStateNames),
    ENUM(0x04, 1, 0x0202, 0x05, "Keyboard Password Status", 0x30, SecurityStateNames),
    ENUM(0x04, 1, 0x0202, 0x05, "Administrator Password Status", 0x0C, SecurityStateNames),
    ENUM(0x04, 1, 0x0202, 0x05, "Front Panel Reset Status", 0x03, SecurityStateNames),
};

// ---- type 25: System Power Controls ----

// Month, day, hour, minute and second in BCD; any that is not a valid BCD
// number in its range is "*" (every month, ...).
VOID PrintPowerOn(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  static const UINT8 Low[] = {0x01, 0x01, 0x00, 0x00, 0x00};
  static const UINT8 High[] = {0x12, 0x31, 0x23, 0x59, 0x59};
  static const char *const Before[] = {"", "-", " ", ":", ":"};
  SmbiosLabel(View, Field->Label);
  for (UINTN Index = 0; Index < 5; Index++) {
    UINT8 Bcd = (UINT8)SmbiosRead(View, (UINT8)(Field->Offset + Index), 1);
    SmbiosText(View, Before[Index]);
    if ((Bcd >> 4) <= 9 && (Bcd & 0x0F) <= 9 && Bcd >= Low[Index] && Bcd <= High[Index]) {
      SmbiosHexDigits(View, Bcd, 2);
    } else {
      SmbiosText(View, "*");
    }
  }
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type25Fields[] = {
    CUSTOM(0x04, 5, 0x0202, 0x09, "Next Scheduled Power-on", PrintPowerOn),
};

// ---- types 26, 28, 29: Voltage, Temperature and Electrical Current Probe ----

const char *const ProbeLocations[] = {
    "Other",           "Unknown",          "Processor",
    "Disk",            "Peripheral Bay",   "System Management Module",
    "Motherboard",     "Memory Module",    "Processor Module",
    "Power Unit",      "Add-in Card",      "Front Panel Board",
    "Back Panel Board", "Power System Board", "Drive Back Plane",
};
// Voltage and current probes stop at Add-in Card; temperature probes go on.
const SMBIOS_NAMES ProbeLocationNames = {1, 11, ProbeLocations, nullptr, 0};
const SMBIOS_NAMES TemperatureLocationNames = SMBIOS_DENSE(1, ProbeLocations);

// One table for the three probes: their units and scales differ.
#define PROBE_FIELDS(Locations, Unit, UnitScale, Small, SmallScale, Tolerance)                  \
  {                                                                                             \
    STRING(0x04, 0x0202, 0x14, "Description"),                                                  \
        ENUM(0x05, 1, 0x0202, 0x14, "Location", 0x1F, Locations),                              \
        ENUM(0x05, 1, 0x0202, 0x14, "Status", 0xE0, DeviceStateNames),                         \
        CUSTOM_OF(0x06, 2, 0x0202, 0x14, "Maximum Value", 0, nullptr, Unit, UnitScale,         \
                  SignedReading),                                                               \
        CUSTOM_OF(0x08, 2, 0x0202, 0x14, "Minimum Value", 0, nullptr, Unit, UnitScale,         \
                  SignedReading),                                                               \
        CUSTOM_OF(0x0A, 2, 0x0202, 0x14, "Resolution", 0, nullptr, Small, SmallScale,          \
                  UnsignedReading),                                                             \
        CUSTOM_OF(0x0C, 2, 0x0202, 0x14, "Tolerance", 0, nullptr, Unit, Tolerance,             \
                  SignedReading),                                                               \
        CUSTOM_OF(0x0E, 2, 0x0202, 0x14, "Accuracy", 0, nullptr, "%", 100, UnsignedReading),  \
        HEX(0x10, 4, 0x0202, 0x14, "OEM-specific Information", nullptr),                       \
        CUSTOM_OF(0x14, 2, 0x0202, 0x16, "Nominal Value", 0, nullptr, Unit, UnitScale,         \
                  SignedReading),                                                               \
  }

// Millivolts, tenths of a millivolt and hundredths of a percent.
const SMBIOS_FIELD Type26Fields[] = PROBE_FIELDS(ProbeLocationNames, " V", 1000, " mV", 10, 1000);
// Tenths of a degree, thousandths for the resolution.
const SMBIOS_FIELD Type28Fields[] =
    PROBE_FIELDS(TemperatureLocationNames, " deg C", 10, " deg C", 1000, 10);
// Milliamps, tenths of a milliamp for the resolution.
const SMBIOS_FIELD Type29Fields[] = PROBE_FIELDS(ProbeLocationNames, " A", 1000, " mA", 10, 1000);
#undef PROBE_FIELDS

// ---- type 27: Cooling Device ----

const char *const CoolingDeviceTypes[] = {
    "Other",          "Unknown",   "Fan",      "Centrifugal Blower",
    "Chip Fan",       "Cabinet Fan", "Power Supply Fan", "Heat Pipe",
    "Integrated Refrigeration",
};
const SMBIOS_NAME CoolingDeviceKinds[] = {{0x10, "Active Cooling"}, {0x11, "Passive Cooling"}};
const SMBIOS_NAMES CoolingDeviceTypeNames = {1, SMBIOS_COUNT(CoolingDeviceTypes),
                                             CoolingDeviceTypes, CoolingDeviceKinds,
                                             SMBIOS_COUNT(CoolingDeviceKinds)};

const SMBIOS_NAME NonRotating[] = {{0x8000, "Unknown Or Non-rotating"}};
const SMBIOS_NAMES NonRotatingNames = SMBIOS_SPARSE(NonRotating);

const SMBIOS_FIELD Type27Fields[] = {
    CUSTOM(0x04, 2, 0x0202, 0x0C, "Temperature Probe Handle", HandleUnlessNone),
    ENUM(0x06, 1, 0x0202, 0x0C, "Type", 0x1F, CoolingDeviceTypeNames),
    ENUM(0x06, 1, 0x0202, 0x0C, "Status", 0xE0, DeviceStateNames),
    CUSTOM(0x07, 1, 0x0202, 0x0C, "Cooling Unit Group", DecimalUnlessZero),
    HEX(0x08, 4, 0x0202, 0x0C, "OEM-specific Information", nullptr),
    DECIMAL(0x0C, 2, 0x0202, 0x0E, "Nominal Speed", &NonRotatingNames, "rpm"),
    STRING(0x0E, 0x0207, 0x0F, "Description"),
};

// ---- type 30: Out-of-band Remote Access ----

const SMBIOS_FIELD Type30Fields[] = {
    STRING(0x04, 0x0202, 0x06, "Manufacturer Name"),
    ENUM(0x05, 1, 0x0202, 0x06, "Inbound Connection", 0x01, DisabledEnabledNames),
    ENUM(0x05, 1, 0x0202, 0x06, "Outbound Connection", 0x02, DisabledEnabledNames),
};

// ---- type 31: Boot Integrity Services Entry Point ----

// The whole structure sums to zero.
VOID PrintBisChecksum(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Sum = 0;
  for (UINTN Index = 0; Index < View->Length; Index++) Sum = (UINT8)(Sum + View->Data[Index]);
  SmbiosLabel(View, Field->Label);
  SmbiosText(View, Sum == 0 ? "OK" : "Invalid");
  SmbiosEndLine(View);
}

// Real-mode segment:offset, the offset in the low word.
VOID PrintBisRealMode(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  SmbiosLabel(View, Field->Label);
  SmbiosHexDigits(View, SmbiosRead(View, Field->Offset + 2, 2), 4);
  SmbiosText(View, ":");
  SmbiosHexDigits(View, SmbiosRead(View, Field->Offset, 2), 4);
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type31Fields[] = {
    CUSTOM(0x04, 1, 0x0203, 0x1C, "Checksum", PrintBisChecksum),
    CUSTOM(0x08, 4, 0x0203, 0x1C, "16-bit Entry Point Address", PrintBisRealMode),
    HEX(0x0C, 4, 0x0203, 0x1C, "32-bit Entry Point Address", nullptr),
};

// ---- type 32: System Boot Information ----

const char *const BootStates[] = {
    "No errors detected",
    "No bootable media",
    "Operating system failed to load",
    "Firmware-detected hardware failure",
    "Operating system-detected hardware failure",
    "User-requested boot",
    "System security violation",
    "Previously-requested image",
    "System watchdog timer expired",
};
const SMBIOS_NAMES BootStateNames = SMBIOS_DENSE(0, BootStates);

// 128 to 191 are the OEM's, 192 to 255 the product's.
VOID PrintBootStatus(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Status = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Status >= 192) {
    SmbiosText(View, "Product-specific");
  } else if (Status >= 128) {
    SmbiosText(View, "OEM-specific");
  } else {
    SmbiosNameValue(View, &BootStateNames, Status);
  }
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type32Fields[] = {
    // Only the first byte of the boot status is decoded.
    CUSTOM(0x0A, 1, 0x0203, 0x0B, "Status", PrintBootStatus),
};

// ---- type 33: 64-bit Memory Error Information ----

// 8000000000000000h: unknown.
VOID PrintErrorAddress(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Address = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if (Address == 0x8000000000000000ull) {
    SmbiosText(View, "Unknown");
  } else {
    SmbiosText(View, "0x");
    SmbiosHexDigits(View, Address, 16);
  }
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type33Fields[] = {
    ENUM(0x04, 1, 0x0203, 0x1F, "Type", 0, SmbiosMemoryErrorTypeNames),
    ENUM(0x05, 1, 0x0203, 0x1F, "Granularity", 0, SmbiosMemoryErrorGranularityNames),
    ENUM(0x06, 1, 0x0203, 0x1F, "Operation", 0, SmbiosMemoryErrorOperationNames),
    HEX(0x07, 4, 0x0203, 0x1F, "Vendor Syndrome", &Unknown0Names),
    CUSTOM(0x0B, 8, 0x0203, 0x1F, "Memory Array Address", PrintErrorAddress),
    CUSTOM(0x13, 8, 0x0203, 0x1F, "Device Address", PrintErrorAddress),
    HEX(0x1B, 4, 0x0203, 0x1F, "Resolution", &Unknown80000000Names),
};

// ---- type 34: Management Device ----

const char *const ManagementDeviceTypes[] = {
    "Other",   "Unknown", "LM75",    "LM78",    "LM79",     "LM80",    "LM81",
    "ADM9240", "DS1780",  "MAX1617", "GL518SM", "W83781D", "HT82H791",
};
const SMBIOS_NAMES ManagementDeviceTypeNames = SMBIOS_DENSE(1, ManagementDeviceTypes);

const char *const ManagementAddressTypes[] = {"Other", "Unknown", "I/O Port", "Memory", "SMBus"};
const SMBIOS_NAMES ManagementAddressTypeNames = SMBIOS_DENSE(1, ManagementAddressTypes);

const SMBIOS_FIELD Type34Fields[] = {
    STRING(0x04, 0x0203, 0x0B, "Description"),
    ENUM(0x05, 1, 0x0203, 0x0B, "Type", 0, ManagementDeviceTypeNames),
    HEX(0x06, 4, 0x0203, 0x0B, "Address", nullptr),
    ENUM(0x0A, 1, 0x0203, 0x0B, "Address Type", 0, ManagementAddressTypeNames),
};

// ---- type 35: Management Device Component ----

const SMBIOS_FIELD Type35Fields[] = {
    STRING(0x04, 0x0203, 0x0B, "Description"),
    HANDLE(0x05, 0x0203, 0x0B, "Management Device Handle"),
    HANDLE(0x07, 0x0203, 0x0B, "Component Handle"),
    CUSTOM(0x09, 2, 0x0203, 0x0B, "Threshold Handle", HandleUnlessNone),
};

// ---- type 36: Management Device Threshold Data ----

// Signed readings; 8000h (not given) leaves the line out.
VOID PrintThreshold(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Value = SmbiosFieldValue(View, Field);
  if (Value == 0x8000) return;
  SmbiosLabel(View, Field->Label);
  Fixed(View, Signed16(Value), 1);
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type36Fields[] = {
    CUSTOM(0x04, 2, 0x0203, 0x10, "Lower Non-critical Threshold", PrintThreshold),
    CUSTOM(0x06, 2, 0x0203, 0x10, "Upper Non-critical Threshold", PrintThreshold),
    CUSTOM(0x08, 2, 0x0203, 0x10, "Lower Critical Threshold", PrintThreshold),
    CUSTOM(0x0A, 2, 0x0203, 0x10, "Upper Critical Threshold", PrintThreshold),
    CUSTOM(0x0C, 2, 0x0203, 0x10, "Lower Non-recoverable Threshold", PrintThreshold),
    CUSTOM(0x0E, 2, 0x0203, 0x10, "Upper Non-recoverable Threshold", PrintThreshold),
};

// ---- type 37: Memory Channel ----

const char *const MemoryChannelTypes[] = {"Other", "Unknown", "RamBus", "SyncLink"};
const SMBIOS_NAMES MemoryChannelTypeNames = SMBIOS_DENSE(1, MemoryChannelTypes);

// Device k's load and handle at 07h + 3 (k - 1). dmidecode 3.4 reads each
// three bytes further on (past the structure for the last device); this
// view shows the bytes the standard places there.
VOID PrintChannelDevices(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Count = SmbiosRead(View, 0x06, 1);
  if (View->Length < Field->Offset + 3 * Count) return;
  for (UINT64 Device = 1; Device <= Count; Device++) {
    UINT8 At = (UINT8)(Field->Offset + 3 * (Device - 1));
    SmbiosText(View, "\tDevice ");
    SmbiosDecimal(View, Device);
    SmbiosText(View, " Load: ");
    SmbiosDecimal(View, SmbiosRead(View, At, 1));
    SmbiosEndLine(View);
    SmbiosText(View, "\tDevice ");
    SmbiosDecimal(View, Device);
    SmbiosText(View, " Handle: 0x");
    SmbiosHexDigits(View, SmbiosRead(View, At + 1, 2), 4);
    SmbiosEndLine(View);
  }
}

const SMBIOS_FIELD Type37Fields[] = {
    ENUM(0x04, 1, 0x0203, 0x07, "Type", 0, MemoryChannelTypeNames),
    DECIMAL(0x05, 1, 0x0203, 0x07, "Maximal Load", nullptr, nullptr),
    DECIMAL(0x06, 1, 0x0203, 0x07, "Devices", nullptr, nullptr),
    // Three bytes a device; the list shows only when all of them are there.
    CUSTOM(0x07, 3, 0x0203, 0x07, "Device", PrintChannelDevices),
};

// ---- type 38: IPMI Device Information ----

const char *const IpmiInterfaces[] = {
    "Unknown",
    "KCS (Keyboard Control Style)",
    "SMIC (Server Management Interface Chip)",
    "BT (Block Transfer)",
    "SSIF (SMBus System Interface)",
};
const SMBIOS_NAMES IpmiInterfaceNames = SMBIOS_DENSE(0, IpmiInterfaces);

const char *const RegisterSpacings[] = {
    "Successive Byte Boundaries", "32-bit Boundaries", "16-byte Boundaries",
};
const SMBIOS_NAMES RegisterSpacingNames = SMBIOS_DENSE(0, RegisterSpacings);

const char *const InterruptPolarities[] = {"Active Low", "Active High"};
const SMBIOS_NAMES InterruptPolarityNames = SMBIOS_DENSE(0, InterruptPolarities);
const char *const InterruptTriggers[] = {"Edge", "Level"};
const SMBIOS_NAMES InterruptTriggerNames = SMBIOS_DENSE(0, InterruptTriggers);

constexpr UINT64 IpmiSsif = 4;
constexpr UINT8 IpmiModifierLength = 0x11;   // Base Address Modifier at 10h
constexpr UINT8 IpmiInterruptLength = 0x12;  // and Interrupt Number at 11h
constexpr UINT64 InterruptInfoGiven = 1 << 3;

BOOLEAN IsSsif(const SMBIOS_VIEW *View) { return SmbiosRead(View, 0x04, 1) == IpmiSsif; }

VOID PrintIpmiRevision(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Revision = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  SmbiosDecimal(View, Revision >> 4);
  SmbiosText(View, ".");
  SmbiosDecimal(View, Revision & 0x0F);
  SmbiosEndLine(View);
}

// The 7-bit address, in lower-case hex as dmidecode prints it.
VOID PrintI2cAddress(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  static const char Hex[] = "0123456789abcdef";
  UINT64 Address = SmbiosFieldValue(View, Field) >> 1;
  char Text[] = {'0', 'x', Hex[Address >> 4], Hex[Address & 0x0F], 0};
  SmbiosLabel(View, Field->Label);
  SmbiosText(View, Text);
  SmbiosEndLine(View);
}

VOID PrintNvStorage(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Address = SmbiosFieldValue(View, Field);
  if (Address == 0xFF) {
    SmbiosLabel(View, "NV Storage Device");
    SmbiosText(View, "Not Present");
  } else {
    SmbiosLabel(View, Field->Label);
    SmbiosDecimal(View, Address);
  }
  SmbiosEndLine(View);
}

// SSIF: the SMBus target address in the low byte. Others: bit 0 flags I/O
// space, and the modifier's bit 4 is the address's real bit 0.
VOID PrintIpmiBase(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Base = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  SmbiosText(View, "0x");
  if (IsSsif(View)) {
    SmbiosHexDigits(View, Base >> 1 & 0x7F, 2);
    SmbiosText(View, " (SMBus)");
  } else {
    UINT64 Lsb = View->Length >= IpmiModifierLength ? SmbiosRead(View, 0x10, 1) >> 4 & 1 : 0;
    SmbiosHexDigits(View, (Base & ~1ull) | Lsb, 16);
    SmbiosText(View, (Base & 1) != 0 ? " (I/O)" : " (Memory-mapped)");
  }
  SmbiosEndLine(View);
}

// The modifier describes registers and their interrupt; an SMBus interface
// has neither.
VOID EnumUnlessSsif(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if (!IsSsif(View)) ShowAs(View, Field, SmbiosKindEnum);
}
VOID EnumIfInterruptInfo(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  if ((SmbiosRead(View, 0x10, 1) & InterruptInfoGiven) != 0) EnumUnlessSsif(View, Field);
}

// The handle of the type 38 structure the driver reads, found the way the
// driver finds it: the first in the SMBIOS 2.x table, or in the 3.x table
// where there is no 2.x one. FFFFh: none.
UINT16 DriversRecord(const SMBIOS_VIEW *View) {
  // Only a successful initialisation says a table is there.
  if (SmbiosInitialize(View->Tool->ImageHandle, View->Tool->SystemTable) != EFI_SUCCESS) {
    return 0xFFFF;
  }
  VOID *Record = nullptr;
  UINT16 Size = 0;
  UINT16 Cursor = SmbiosCursorStart;
  EFI_STATUS Status = SmbiosGetRawStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle,
                                            &Record, &Size, &Cursor);
  UINT16 Handle = 0xFFFF;
  if (Record != nullptr) {
    if (!EFI_ERROR(Status) && Size >= 4) {
      Handle = (UINT16)(((const UINT8 *)Record)[2] | ((const UINT8 *)Record)[3] << 8);
    }
    SmbiosFreeRecord(Record);
  }
  return Handle;
}

// After dmidecode's lines, the driver's own rule applied to this record:
// the port it takes, or its default and why it refuses the record; and
// whether the driver reads this record at all.
VOID PrintDriverPort(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT8 Interface = (UINT8)SmbiosRead(View, 0x04, 1);
  UINT64 Base = SmbiosRead(View, 0x08, 8);
  UINT8 Modifier = (UINT8)SmbiosRead(View, 0x10, 1);
  IPMI_INTERFACE_LOCATION Location = {};
  TYPE38_VERDICT Verdict = Type38Rule(Interface, Base, View->Length, Modifier, &Location);
  // A BT record the driver takes makes it speak BT there instead of KCS; an
  // SSIF one, SSIF at the 7-bit SMBus address it gives.
  BOOLEAN Ssif = Verdict == Type38Ssif;
  BOOLEAN Taken = Verdict == Type38Kcs || Verdict == Type38Bt || Ssif;
  BOOLEAN Memory = Taken && Location.AddressSpace == IpmiSpaceMemory;
  const char *Labels[2][2] = {{Field->Label, "KCS Base Address"}, {"BT Base Port", "BT Base Address"}};
  SmbiosLabel(View, Ssif ? "SSIF SMBus Address" : Labels[Verdict == Type38Bt][Memory]);
  SmbiosText(View, "0x");
  SmbiosHexDigits(View, Taken ? Location.Address : kcs::DefaultBase, Ssif ? 2 : Memory ? 8 : 4);
  if (Memory) SmbiosText(View, " (memory)");
  if (Taken && !Ssif && Location.Spacing != 1) {
    SmbiosText(View, Location.Spacing == 4 ? " (registers 4 bytes apart)" : " (registers 16 bytes apart)");
  }
  if (!Taken) {
    SmbiosText(View, " (driver default)\n");
    SmbiosLabel(View, "Driver Refuses Record");
    switch (Verdict) {
      case Type38NotServed:
        SmbiosText(View, "interface type ");
        SmbiosText(View, type38::InterfaceName(Interface));
        SmbiosText(View, ", not KCS or BT");
        break;
      case Type38NotIoPort:
        SmbiosText(View, "address 0x");
        SmbiosHexDigits(View, Location.Address, 1);
        SmbiosText(View, " is not an I/O port");
        break;
      default:
        SmbiosText(View, "register spacing reserved");
        break;
    }
  }
  SmbiosEndLine(View);
  // A table read from a file is no table the driver reads.
  if (View->FromFile) return;
  UINT16 Read = DriversRecord(View);
  UINT16 Handle = (UINT16)SmbiosRead(View, 0x02, 2);
  if (Read == Handle) return;
  SmbiosLabel(View, "Driver Ignores Record");
  if (Read == 0xFFFF) {
    // Shown, yet not found by the driver: only a 3.x table's structures
    // beyond the 16-bit reach of the driver's walk are.
    SmbiosText(View, "the driver reads the first 64 KiB of an SMBIOS 3.x table only");
  } else {
    SmbiosText(View, "the driver reads the first type 38 structure only, 0x");
    SmbiosHexDigits(View, Read, 4);
  }
  SmbiosEndLine(View);
}

const SMBIOS_FIELD Type38Fields[] = {
    ENUM(0x04, 1, 0x0203, 0x10, "Interface Type", 0, IpmiInterfaceNames),
    CUSTOM(0x05, 1, 0x0203, 0x10, "Specification Version", PrintIpmiRevision),
    CUSTOM(0x06, 1, 0x0203, 0x10, "I2C Slave Address", PrintI2cAddress),
    CUSTOM(0x07, 1, 0x0203, 0x10, "NV Storage Device Address", PrintNvStorage),
    CUSTOM(0x08, 8, 0x0203, 0x10, "Base Address", PrintIpmiBase),
    CUSTOM_OF(0x10, 1, 0x0203, IpmiInterruptLength, "Register Spacing", 0xC0,
              &RegisterSpacingNames, nullptr, 0, EnumUnlessSsif),
    CUSTOM_OF(0x10, 1, 0x0203, IpmiInterruptLength, "Interrupt Polarity", 0x02,
              &InterruptPolarityNames, nullptr, 0, EnumIfInterruptInfo),
    CUSTOM_OF(0x10, 1, 0x0203, IpmiInterruptLength, "Interrupt Trigger Mode", 0x01,
              &InterruptTriggerNames, nullptr, 0, EnumIfInterruptInfo),
    CUSTOM(0x11, 1, 0x0203, IpmiInterruptLength, "Interrupt Number", DecimalUnlessZero),
    CUSTOM(0x04, 1, 0x0203, 0x10, "KCS Base Port", PrintDriverPort),
};

// ---- type 39: System Power Supply ----

const char *const PowerSupplyTypes[] = {
    "Other", "Unknown", "Linear", "Switching", "Battery", "UPS", "Converter", "Regulator",
};
const SMBIOS_NAMES PowerSupplyTypeNames = SMBIOS_DENSE(1, PowerSupplyTypes);

const char *const VoltageSwitchings[] = {
    "Other", "Unknown", "Manual", "Auto-switch", "Wide Range", "N/A",
};
const SMBIOS_NAMES VoltageSwitchingNames = SMBIOS_DENSE(1, VoltageSwitchings);

const char *const PluggedStates[] = {"Yes", "No"};  // the bit says unplugged
const SMBIOS_NAMES PluggedNames = SMBIOS_DENSE(0, PluggedStates);
const char *const HotReplaceable[] = {"No", "Yes"};
const char *const SupplyStates[] = {"Other", "Unknown", "OK", "Non-critical", "Critical"};
const SMBIOS_NAMES SupplyStateNames = SMBIOS_DENSE(1, SupplyStates);
const SMBIOS_NAMES HotReplaceableNames = SMBIOS_DENSE(0, HotReplaceable);

// "Present, OK": bit 1 says present, bits 9:7 the state.
VOID PrintSupplyStatus(SMBIOS_VIEW *View, const SMBIOS_FIELD *Field) {
  UINT64 Characteristics = SmbiosFieldValue(View, Field);
  SmbiosLabel(View, Field->Label);
  if ((Characteristics & 0x0002) != 0) {
    SmbiosText(View, "Present, ");
    SmbiosNameValue(View, &SupplyStateNames, Characteristics >> 7 & 0x07);
  } else {
    SmbiosText(View, "Not Present");
  }
  SmbiosEndLine(View);
}

#define SUPPLY_STRING(Offset, Label) STRING(Offset, 0x0203, 0x10, Label)
#define SUPPLY_BITS(Label, Mask, Names) ENUM(0x0E, 2, 0x0203, 0x10, Label, Mask, Names)
#define SUPPLY_HANDLE(Offset, Label) CUSTOM(Offset, 2, 0x0203, 0x16, Label, HandleUnlessNone)
const SMBIOS_FIELD Type39Fields[] = {
    CUSTOM(0x04, 1, 0x0203, 0x10, "Power Unit Group", DecimalUnlessZero),
    SUPPLY_STRING(0x05, "Location"),
    SUPPLY_STRING(0x06, "Name"),
    SUPPLY_STRING(0x07, "Manufacturer"),
    SUPPLY_STRING(0x08, "Serial Number"),
    SUPPLY_STRING(0x09, "Asset Tag"),
    SUPPLY_STRING(0x0A, "Model Part Number"),
    SUPPLY_STRING(0x0B, "Revision"),
    DECIMAL(0x0C, 2, 0x0203, 0x10, "Max Power Capacity", &Unknown8000Names, "W"),
    CUSTOM(0x0E, 2, 0x0203, 0x10, "Status", PrintSupplyStatus),
    SUPPLY_BITS("Type", 0x3C00, PowerSupplyTypeNames),
    SUPPLY_BITS("Input Voltage Range Switching", 0x0078, VoltageSwitchingNames),
    SUPPLY_BITS("Plugged", 0x0004, PluggedNames),
    SUPPLY_BITS("Hot Replaceable", 0x0001, HotReplaceableNames),
    SUPPLY_HANDLE(0x10, "Input Voltage Probe Handle"),
    SUPPLY_HANDLE(0x12, "Cooling Device Handle"),
    SUPPLY_HANDLE(0x14, "Input Current Probe Handle"),
};
#undef SUPPLY_STRING
#undef SUPPLY_BITS
#undef SUPPLY_HANDLE

const SMBIOS_TYPE_VIEW Type20 = SMBIOS_TYPE(20, "Memory Device Mapped Address", Type20Fields);
const SMBIOS_TYPE_VIEW Type21 = SMBIOS_TYPE(21, "Built-in Pointing Device", Type21Fields);
const SMBIOS_TYPE_VIEW Type22 = SMBIOS_TYPE(22, "Portable Battery", Type22Fields);
const SMBIOS_TYPE_VIEW Type23 = SMBIOS_TYPE(23, "System Reset", Type23Fields);
const SMBIOS_TYPE_VIEW Type24 = SMBIOS_TYPE(24, "Hardware Security", Type24Fields);
const SMBIOS_TYPE_VIEW Type25 = SMBIOS_TYPE(25, "System Power Controls", Type25Fields);
const SMBIOS_TYPE_VIEW Type26 = SMBIOS_TYPE(26, "Voltage Probe", Type26Fields);
const SMBIOS_TYPE_VIEW Type27 = SMBIOS_TYPE(27, "Cooling Device", Type27Fields);
const SMBIOS_TYPE_VIEW Type28 = SMBIOS_TYPE(28, "Temperature Probe", Type28Fields);
const SMBIOS_TYPE_VIEW Type29 = SMBIOS_TYPE(29, "Electrical Current Probe", Type29Fields);
const SMBIOS_TYPE_VIEW Type30 = SMBIOS_TYPE(30, "Out-of-band Remote Access", Type30Fields);
const SMBIOS_TYPE_VIEW Type31 =
    SMBIOS_TYPE(31, "Boot Integrity Services Entry Point", Type31Fields);
const SMBIOS_TYPE_VIEW Type32 = SMBIOS_TYPE(32, "System Boot Information", Type32Fields);
const SMBIOS_TYPE_VIEW Type33 = SMBIOS_TYPE(33, "64-bit Memory Error Information", Type33Fields);
const SMBIOS_TYPE_VIEW Type34 = SMBIOS_TYPE(34, "Management Device", Type34Fields);
const SMBIOS_TYPE_VIEW Type35 = SMBIOS_TYPE(35, "Management Device Component", Type35Fields);
const SMBIOS_TYPE_VIEW Type36 =
    SMBIOS_TYPE(36, "Management Device Threshold Data", Type36Fields);
const SMBIOS_TYPE_VIEW Type37 = SMBIOS_TYPE(37, "Memory Channel", Type37Fields);
const SMBIOS_TYPE_VIEW Type38 = SMBIOS_TYPE(38, "IPMI Device Information", Type38Fields);
const SMBIOS_TYPE_VIEW Type39 = SMBIOS_TYPE(39, "System Power Supply", Type39Fields);

#undef AT_LEAST
#undef STRING
#undef ENUM
#undef HEX
#undef HANDLE
#undef DECIMAL
#undef CUSTOM
#undef CUSTOM_OF

}  // namespace

const SMBIOS_TYPE_VIEW *const SmbiosTypes20to39[] = {
    &Type20, &Type21, &Type22, &Type23, &Type24, &Type25, &Type26, &Type27, &Type28, &Type29,
    &Type30, &Type31, &Type32, &Type33, &Type34, &Type35, &Type36, &Type37, &Type38, &Type39,
    nullptr,
};

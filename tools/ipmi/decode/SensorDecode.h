// Sensor Data Records and sensor readings (IPMI v2.0 sections 35 and 43):
// record parsing, the conversion of raw readings and thresholds to values,
// unit names and the texts ipmitool shows for them. Pure functions over
// bytes; the repository is read in SdrRepository.h, the sensors in
// SensorReading.h.
#pragma once

#include "tools/ipmi/IpmiTool.h"

// Record types (IPMI v2.0 table 43-1 ff.).
constexpr UINT8 SdrTypeFull = 0x01;
constexpr UINT8 SdrTypeCompact = 0x02;
constexpr UINT8 SdrTypeEventOnly = 0x03;
constexpr UINT8 SdrTypeFruLocator = 0x11;
constexpr UINT8 SdrTypeMcLocator = 0x12;

// Header (5 bytes) and the longest body a one-byte length allows.
constexpr UINTN SdrHeaderSize = 5;
constexpr UINTN SdrMaxRecordSize = SdrHeaderSize + 0xFF;
// ID strings are at most 16 bytes.
constexpr UINTN SdrNameSize = 17;

// Event/Reading Type code 01h: the sensor has thresholds.
constexpr UINT8 SdrEventTypeThreshold = 0x01;

// Analog data formats, Sensor Units 1 bits 7:6.
enum SDR_ANALOG_FORMAT : UINT8 {
  SdrAnalogUnsigned = 0,
  SdrAnalogOnesComplement = 1,
  SdrAnalogTwosComplement = 2,
  SdrAnalogNone = 3,
};

// The fields of a sensor or locator record the tool shows; those a record
// type lacks stay zero.
struct SDR_RECORD {
  UINT16 RecordId;
  UINT8 Type;
  UINT8 OwnerId;  // sensors; MC and FRU locators: the device's address
  UINT8 OwnerLun;
  UINT8 Number;   // sensors; FRU locators: the FRU device ID (or address)
  UINT8 EntityId;
  UINT8 EntityInstance;
  UINT8 SensorType;
  UINT8 EventType;
  UINT8 Units1;  // analog format, rate, modifier use, percentage
  UINT8 BaseUnit;
  UINT8 ModifierUnit;
  UINT8 Linearization;  // 7 bits
  INT16 M;              // 10-bit two's complement
  INT16 B;
  INT8 K1;  // B exponent, 4-bit two's complement
  INT8 K2;  // result exponent
  BOOLEAN Logical;  // FRU locator: a logical FRU device
  BOOLEAN Static;   // MC locator: a static controller
  char Name[SdrNameSize];
};

// Parses one whole record (header included); FALSE when it is too short for
// its type's fields or of a type the tool does not show.
BOOLEAN SdrParse(const UINT8 *Record, UINTN Size, SDR_RECORD *Out);

// ---- conversion ----

enum SDR_VALUE_KIND : UINT8 {
  SdrValueNumber,     // Value holds the converted reading
  SdrValueNoAnalog,   // compact record, or a full one without analog data
  SdrValueNonLinear,  // linearization 70h-7Fh: needs reading factors; Value
                      // holds the linear part, which ipmitool shows for thresholds
};

// The reading or threshold Raw as a number, when the record gives one.
SDR_VALUE_KIND SdrConvert(const SDR_RECORD *Sensor, UINT8 Raw, double *Value);

// The unit text ("degrees C", "% Volts", "Watts/hour"); rate units are not
// shown, as ipmitool shows none. Returns Text.
char *SdrUnitsText(const SDR_RECORD *Sensor, char *Text, UINTN Size);

// ---- text ----

// Value as C's "%.*f" would print it (exact decimal rounding, ties to even;
// "inf", "-nan"), Precision at most 9. Returns Text.
char *SdrFormatFixed(double Value, UINT32 Precision, char *Text, UINTN Size);
// TRUE when Value converts to a 32-bit integer and back unchanged (what
// makes ipmitool drop the decimals in sdr list).
BOOLEAN SdrIsWhole(double Value);

// Threshold states in the reading's third byte: bit 0 below lower
// non-critical ... bit 5 above upper non-recoverable. The short text ("ok",
// "nc", "cr", "nr") and the precise one ("lnc", "ucr", ...).
const char *SdrThresholdStatus(UINT8 States);
const char *SdrThresholdStatusLong(UINT8 States);

// ---- math for the linearizations (no C library here) ----

double SdrLn(double X);
double SdrExp(double X);
double SdrPow10(INT32 N);  // exact for |N| <= 22, as the nearest double otherwise
double SdrLinearize(UINT8 Function, double X);

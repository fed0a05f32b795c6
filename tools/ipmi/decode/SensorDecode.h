// Sensor Data Records and sensor readings (IPMI v2.0 sections 35 and 43):
// record parsing, the conversion of raw readings and thresholds to values,
// unit names and the texts ipmitool shows for them. Pure functions over
// bytes, apart from the repository walk at the end (SdrCommands.cpp).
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

// ---- the BMC's SDR repository (SdrCommands.cpp) ----

// Walks the repository from its first record; the reservation is taken at
// the first read and renewed when the BMC cancels it.
struct SDR_WALK {
  UINT16 Next;  // FFFFh: the walk is over
  UINT16 Reservation;
  BOOLEAN Reserved;
  BOOLEAN Quiet;   // completion codes end the walk without a word
  BOOLEAN Refused; // a quiet walk met one
  UINT8 Piece;     // bytes per Get SDR, smaller after a refusal
  UINT32 Records;  // read so far
  TOOL_ID_SET Seen;  // the IDs read, which a repository that loops repeats
};

// Quiet for a walk that only adds to another listing (sensor names).
VOID SdrWalkStart(SDR_WALK *Walk, BOOLEAN Quiet);
// The next record, whole, into Record (SdrMaxRecordSize bytes) and its size
// into *Size. EFI_NOT_FOUND at the end; other failures are reported, even
// by a quiet walk when they are the BMC's fault rather than its refusal:
// EFI_PROTOCOL_ERROR for a record ID seen before (a loop) or a record that
// vanished.
EFI_STATUS SdrWalkNext(IPMI_TOOL *Tool, SDR_WALK *Walk, UINT8 *Record, UINTN *Size);
// Gives back what the walk took from the pool; every started walk ends so.
VOID SdrWalkEnd(IPMI_TOOL *Tool, SDR_WALK *Walk);

// The first sensor or locator record whose ID string is Name, whole into
// Record (SdrMaxRecordSize bytes) and parsed into *Found. EFI_NOT_FOUND,
// reported as "ipmi: sensor '<Name>': no sensor data record of that name",
// when none is; the walk's failures otherwise.
EFI_STATUS SdrFindSensor(IPMI_TOOL *Tool, const CHAR16 *Name, SDR_RECORD *Found, UINT8 *Record,
                         UINTN *Size);

// ---- the BMC's sensors (SdrCommands.cpp) ----

enum SDR_READING_STATE : UINT8 { SdrReadingOk, SdrReadingNone, SdrReadingDisabled };

struct SDR_READING {
  SDR_READING_STATE State;
  UINT8 Raw;
  UINT8 States[2];  // threshold states or discrete offsets 0-7, 8-14
};

// "Get Sensor Reading (sensor 01h)": which sensor's answer a failure names.
struct SDR_WHAT {
  CHAR16 Text[48];
};
SDR_WHAT SdrWhat(const char *Request, UINT8 Number);

// Get Sensor Reading. A completion code or a reading the BMC calls
// unavailable is SdrReadingNone (EFI_SUCCESS), as with ipmitool; a failed
// exchange or an answer without the bytes a reading needs is reported and
// returned.
EFI_STATUS SdrGetReading(IPMI_TOOL *Tool, const SDR_RECORD *S, SDR_READING *Reading);

// ---- sensor get's view (SensorView.cpp) ----

// One sensor in full as ipmitool's sensor get (and sel get after the event)
// shows it, from its whole record and its parse: reading and tolerance,
// state, thresholds, hysteresis and the enabled events of a threshold
// sensor; the asserted states of a discrete one; the fields of an event-only
// record or an MC or FRU locator. Ends with a blank line. EFI_SUCCESS; EFI_NOT_READY
// (not reported: the text says so) when the sensor gives no reading, for
// which ipmitool exits 1; an exchange's failure, reported.
EFI_STATUS SensorPrintDetail(IPMI_TOOL *Tool, const SDR_RECORD *S, const UINT8 *Record,
                             UINTN Size);

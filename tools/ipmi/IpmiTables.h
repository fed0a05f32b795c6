// IPMI enumerations as data: completion codes, sensor types, event/reading
// types and event offset texts (IPMI v2.0 tables 5-2, 42-1, 42-2 and 42-3).
#pragma once

#include "driver/EfiBase.h"

// The meaning of a completion code; ranges without one are named by kind.
const char *ToolCompletionCodeText(UINT8 Code);

// A sensor type's name (table 42-3), or nullptr beyond the table (OEM types).
const char *IpmiSensorTypeText(UINT8 SensorType);

// Network functions (requests; the response's is one higher).
constexpr UINT8 IpmiNetFnChassis = 0x00;
constexpr UINT8 IpmiNetFnSensor = 0x04;
constexpr UINT8 IpmiNetFnApp = 0x06;
constexpr UINT8 IpmiNetFnStorage = 0x0A;
constexpr UINT8 IpmiNetFnTransport = 0x0C;

// Completion codes the tool acts upon.
constexpr UINT8 IpmiCompletionInvalidCommand = 0xC1;
constexpr UINT8 IpmiCompletionNotPresent = 0xCB;

// IPMI's numbers, as the tool and config use them: network functions,
// commands, completion codes, parameters and their sizes, and the bits of
// the requests and answers more than one command reads (IPMI v2.0).
#pragma once

#include "base/EfiBase.h"

// ---- a value and its name ----

// One row of a table of names: completion codes, media, protocols, levels.
struct IPMI_NAME {
  UINT8 Value;
  const char *Name;
};

// The name of Value in Names, or Otherwise.
const char *IpmiNameOf(const IPMI_NAME *Names, UINTN Count, UINT8 Value, const char *Otherwise);
template <UINTN N>
const char *IpmiNameOf(const IPMI_NAME (&Names)[N], UINT8 Value, const char *Otherwise) {
  return IpmiNameOf(Names, N, Value, Otherwise);
}
#define IPMI_NAMES(Names) Names, sizeof(Names) / sizeof((Names)[0])

// ---- network functions (requests; the response's is one higher) ----

constexpr UINT8 IpmiNetFnChassis = 0x00;
constexpr UINT8 IpmiNetFnSensor = 0x04;
constexpr UINT8 IpmiNetFnApp = 0x06;
constexpr UINT8 IpmiNetFnStorage = 0x0A;
constexpr UINT8 IpmiNetFnTransport = 0x0C;

// ---- commands, by network function ----

// Chassis (section 28).
constexpr UINT8 IpmiCmdGetChassisStatus = 0x01;
constexpr UINT8 IpmiCmdChassisControl = 0x02;
constexpr UINT8 IpmiCmdChassisIdentify = 0x04;
constexpr UINT8 IpmiCmdSetPowerRestorePolicy = 0x06;
constexpr UINT8 IpmiCmdSetSystemBootOptions = 0x08;
constexpr UINT8 IpmiCmdGetSystemBootOptions = 0x09;
constexpr UINT8 IpmiCmdSetPowerCycleInterval = 0x0B;

// Sensor/Event (section 35).
constexpr UINT8 IpmiCmdSetSensorThresholds = 0x26;
constexpr UINT8 IpmiCmdGetSensorThresholds = 0x27;
constexpr UINT8 IpmiCmdGetSensorEventEnable = 0x29;
constexpr UINT8 IpmiCmdGetSensorReading = 0x2D;

// Application (sections 20, 21, 22, 24, 27).
constexpr UINT8 IpmiCmdGetDeviceId = 0x01;
constexpr UINT8 IpmiCmdColdReset = 0x02;
constexpr UINT8 IpmiCmdWarmReset = 0x03;
constexpr UINT8 IpmiCmdGetSelfTestResults = 0x04;
constexpr UINT8 IpmiCmdGetDeviceGuid = 0x08;
constexpr UINT8 IpmiCmdResetWatchdog = 0x22;
constexpr UINT8 IpmiCmdSetWatchdog = 0x24;
constexpr UINT8 IpmiCmdGetWatchdog = 0x25;
constexpr UINT8 IpmiCmdGetGlobalEnables = 0x2F;
constexpr UINT8 IpmiCmdGetSystemGuid = 0x37;
constexpr UINT8 IpmiCmdSetChannelAccess = 0x40;
constexpr UINT8 IpmiCmdGetChannelAccess = 0x41;
constexpr UINT8 IpmiCmdGetChannelInfo = 0x42;
constexpr UINT8 IpmiCmdSetUserAccess = 0x43;
constexpr UINT8 IpmiCmdGetUserAccess = 0x44;
constexpr UINT8 IpmiCmdSetUserName = 0x45;
constexpr UINT8 IpmiCmdGetUserName = 0x46;
constexpr UINT8 IpmiCmdSetUserPassword = 0x47;
constexpr UINT8 IpmiCmdSetUserPayloadAccess = 0x4C;
constexpr UINT8 IpmiCmdGetUserPayloadAccess = 0x4D;

// Storage (sections 31, 33, 34).
constexpr UINT8 IpmiCmdGetFruInventoryAreaInfo = 0x10;
constexpr UINT8 IpmiCmdReadFruData = 0x11;
constexpr UINT8 IpmiCmdReserveSdrRepository = 0x22;
constexpr UINT8 IpmiCmdGetSdr = 0x23;
constexpr UINT8 IpmiCmdGetSelInfo = 0x40;
constexpr UINT8 IpmiCmdReserveSel = 0x42;
constexpr UINT8 IpmiCmdGetSelEntry = 0x43;
constexpr UINT8 IpmiCmdClearSel = 0x47;
constexpr UINT8 IpmiCmdGetSelTime = 0x48;
constexpr UINT8 IpmiCmdSetSelTime = 0x49;

// Transport (sections 23, 26).
constexpr UINT8 IpmiCmdSetLanConfig = 0x01;
constexpr UINT8 IpmiCmdGetLanConfig = 0x02;
constexpr UINT8 IpmiCmdSetSolConfig = 0x21;
constexpr UINT8 IpmiCmdGetSolConfig = 0x22;

// ---- completion codes (table 5-2) the tool acts upon ----

// The configuration parameter commands' own (LAN, SOL, boot options).
constexpr UINT8 IpmiCompletionParamNotSupported = 0x80;
constexpr UINT8 IpmiCompletionSetInProgress = 0x81;
constexpr UINT8 IpmiCompletionNodeBusy = 0xC0;
constexpr UINT8 IpmiCompletionInvalidCommand = 0xC1;
constexpr UINT8 IpmiCompletionTimeout = 0xC3;
constexpr UINT8 IpmiCompletionReservationCanceled = 0xC5;
constexpr UINT8 IpmiCompletionRequestLength = 0xC7;
constexpr UINT8 IpmiCompletionFieldLength = 0xC8;
constexpr UINT8 IpmiCompletionCannotReturn = 0xCA;
constexpr UINT8 IpmiCompletionNotPresent = 0xCB;
constexpr UINT8 IpmiCompletionInvalidField = 0xCC;
constexpr UINT8 IpmiCompletionInitializing = 0xD2;  // BMC initialization in progress

// Set and Get LAN Configuration Parameters' own (tables 23-2, 23-3).
extern const IPMI_NAME IpmiLanParamCodes[4];

// ---- configuration parameters: Set In Progress (parameter 0 of LAN, SOL
// and boot options alike) ----

constexpr UINT8 IpmiParamSetInProgress = 0;
constexpr UINT8 IpmiSetComplete = 0;
constexpr UINT8 IpmiSetInProgress = 1;
constexpr UINT8 IpmiCommitWrite = 2;
constexpr UINT8 IpmiSetStateMask = 0x03;

// ---- channels (section 6.3) ----

constexpr UINT8 IpmiChannelLast = 0x0B;     // 1 to 11 may be any medium
constexpr UINT8 IpmiChannelCurrent = 0x0E;  // the one a request arrives on
constexpr UINT8 IpmiChannelSystem = 0x0F;   // the system interface
constexpr UINT8 IpmiChannelMask = 0x0F;

// Medium types (table 6-3), Get Channel Info byte 2 bits 6:0.
constexpr UINT8 IpmiMediumMask = 0x7F;
constexpr UINT8 IpmiMediumLan = 0x04;  // 802.3 LAN
constexpr UINT8 IpmiMediumOtherLan = 0x06;
extern const IPMI_NAME IpmiMediumNames[12];
// Protocol types (table 6-2), byte 3 bits 4:0.
constexpr UINT8 IpmiProtocolMask = 0x1F;
extern const IPMI_NAME IpmiProtocolNames[12];
// Byte 4: session support in bits 7:6, active sessions in 5:0.
constexpr UINT8 IpmiSessionSupportShift = 6;
constexpr UINT8 IpmiSessionLess = 0;
constexpr UINT8 IpmiActiveSessionMask = 0x3F;
constexpr UINT8 IpmiChannelInfoSize = 7;  // channel, medium, protocol, sessions, vendor ID

// Get/Set Channel Access (tables 22-27, 22-28): which settings, in bits 7:6
// of Get's byte 2 and of Set's bytes 2 and 3.
constexpr UINT8 IpmiAccessNonVolatile = 0x40;
constexpr UINT8 IpmiAccessVolatile = 0x80;
// The access byte (Get's data 1, Set's byte 2): three "disabled" bits and
// the access mode.
constexpr UINT8 IpmiAccessAlertingOff = 0x20;
constexpr UINT8 IpmiAccessPerMessageAuthOff = 0x10;
constexpr UINT8 IpmiAccessUserAuthOff = 0x08;
constexpr UINT8 IpmiAccessFlagsMask = 0x38;
constexpr UINT8 IpmiAccessModeMask = 0x07;
constexpr UINT8 IpmiAccessDisabled = 0;
constexpr UINT8 IpmiAccessPreBootOnly = 1;
constexpr UINT8 IpmiAccessAlwaysAvailable = 2;
constexpr UINT8 IpmiAccessShared = 3;
// The privilege byte (Get's data 2, Set's byte 3): the channel's limit.
constexpr UINT8 IpmiPrivilegeMask = 0x0F;

// ---- privilege levels (table 6-4) ----

constexpr UINT8 IpmiPrivilegeCallback = 1;
constexpr UINT8 IpmiPrivilegeUser = 2;
constexpr UINT8 IpmiPrivilegeOperator = 3;
constexpr UINT8 IpmiPrivilegeAdministrator = 4;
constexpr UINT8 IpmiPrivilegeOem = 5;
constexpr UINT8 IpmiPrivilegeNoAccess = 0x0F;
// ipmitool's names ("ADMINISTRATOR", "NO ACCESS", ...).
extern const IPMI_NAME IpmiPrivilegeNames[6];

// ---- users (sections 22.26 to 22.30) ----

constexpr UINT8 IpmiMaxUserId = 63;
constexpr UINTN IpmiUserNameSize = 16;
constexpr UINTN IpmiPasswordSize16 = 16;
constexpr UINTN IpmiPasswordSize20 = 20;
// Get User Access's answer (table 22-30), data bytes 1 to 4.
constexpr UINT8 IpmiUserAccessSize = 4;
constexpr UINT8 IpmiUserCountMask = 0x3F;  // bytes 1 to 3: maximum, enabled, fixed names
constexpr UINT8 IpmiUserEnableShift = 6;   // byte 2, bits 7:6: this user's enable status
constexpr UINT8 IpmiUserEnabled = 1;
constexpr UINT8 IpmiUserDisabled = 2;
// Byte 4, and Set User Access's byte 1 (with IpmiUserAccessChange) and 3.
constexpr UINT8 IpmiUserCallbackOnly = 0x40;
constexpr UINT8 IpmiUserLinkAuth = 0x20;
constexpr UINT8 IpmiUserIpmiMessaging = 0x10;
constexpr UINT8 IpmiUserFlagsMask = 0x70;
constexpr UINT8 IpmiUserPrivilegeMask = 0x0F;
constexpr UINT8 IpmiUserAccessChange = 0x80;  // Set's byte 1: take the flags too
// Set User Password's byte 1 (the user id) and byte 2 (table 22-32).
constexpr UINT8 IpmiPassword20 = 0x80;
constexpr UINT8 IpmiUserDisable = 0x00;
constexpr UINT8 IpmiUserEnable = 0x01;
constexpr UINT8 IpmiPasswordSet = 0x02;
constexpr UINT8 IpmiPasswordTest = 0x03;
// Set/Get User Payload Access (table 24-10): the standard payloads byte and
// the operation in bits 7:6 of the user id byte.
constexpr UINT8 IpmiPayloadSol = 0x02;  // payload type 1
constexpr UINT8 IpmiPayloadEnable = 0x00;
constexpr UINT8 IpmiPayloadDisable = 0x40;

// ---- LAN configuration parameters (table 23-4) ----

constexpr UINT8 IpmiLanAuthSupport = 1;
constexpr UINT8 IpmiLanAuthEnables = 2;
constexpr UINT8 IpmiLanIpAddress = 3;
constexpr UINT8 IpmiLanIpSource = 4;
constexpr UINT8 IpmiLanMacAddress = 5;
constexpr UINT8 IpmiLanSubnetMask = 6;
constexpr UINT8 IpmiLanIpHeader = 7;
constexpr UINT8 IpmiLanArpControl = 10;
constexpr UINT8 IpmiLanArpInterval = 11;
constexpr UINT8 IpmiLanGatewayIp = 12;
constexpr UINT8 IpmiLanGatewayMac = 13;
constexpr UINT8 IpmiLanBackupGatewayIp = 14;
constexpr UINT8 IpmiLanBackupGatewayMac = 15;
constexpr UINT8 IpmiLanCommunity = 16;
constexpr UINT8 IpmiLanVlanId = 20;
constexpr UINT8 IpmiLanVlanPriority = 21;
constexpr UINT8 IpmiLanCipherCount = 22;
constexpr UINT8 IpmiLanCipherSuites = 23;
constexpr UINT8 IpmiLanCipherPrivileges = 24;
constexpr UINT8 IpmiLanBadPassword = 26;

// How a parameter's data reads; lan print and lan set have one way per kind.
enum IPMI_LAN_KIND : UINT8 {
  IpmiLanKindSetInProgress,
  IpmiLanKindAuthSupport,
  IpmiLanKindAuthEnables,
  IpmiLanKindIpSource,
  IpmiLanKindIp,
  IpmiLanKindMac,
  IpmiLanKindText,
  IpmiLanKindIpHeader,
  IpmiLanKindArpControl,
  IpmiLanKindArpInterval,
  IpmiLanKindVlanId,
  IpmiLanKindVlanPriority,
  IpmiLanKindCipherCount,
  IpmiLanKindCipherSuites,
  IpmiLanKindCipherPrivileges,
  IpmiLanKindBadPassword,
};

// One LAN parameter, in the order lan print shows them (ipmitool's).
struct IPMI_LAN_PARAMETER {
  UINT8 Number;
  UINT8 Size;  // data bytes after the revision; the most for those that vary
  IPMI_LAN_KIND Kind;
  const char *Label;  // lan print's, ipmitool's; nullptr: not a line of its own
};
extern const IPMI_LAN_PARAMETER IpmiLanParameters[];
extern const UINTN IpmiLanParameterCount;
// The row of parameter Number, or nullptr.
const IPMI_LAN_PARAMETER *IpmiLanParameter(UINT8 Number);

// Data layouts within them.
constexpr UINT8 IpmiIpSourceMask = 0x0F;  // parameter 4: 0 unspecified, 1 static, 2 DHCP, 3 BIOS
constexpr UINT8 IpmiIpSourceStatic = 1;
constexpr UINT8 IpmiAuthLevels = 5;  // parameter 2: callback, user, operator, admin, OEM
constexpr UINT8 IpmiArpResponses = 0x02;  // parameter 10
constexpr UINT8 IpmiArpGratuitous = 0x01;
constexpr UINT8 IpmiVlanEnable = 0x80;  // parameter 20, in the ID's high byte
constexpr UINT8 IpmiVlanIdHighMask = 0x0F;
constexpr UINT8 IpmiVlanPriorityMask = 0x07;
constexpr UINT8 IpmiCipherCountMask = 0x1F;  // parameter 22
constexpr UINT8 IpmiCipherIdMask = 0x3F;     // parameter 23, after a reserved byte
constexpr UINT8 IpmiCipherSuiteMax = 16;
constexpr UINT8 IpmiCommunitySize = 18;

// ---- SOL configuration parameters (table 26-5) ----

constexpr UINT8 IpmiSolEnable = 1;
constexpr UINT8 IpmiSolAuthentication = 2;
constexpr UINT8 IpmiSolInterval = 3;
constexpr UINT8 IpmiSolRetry = 4;
constexpr UINT8 IpmiSolNonVolatileRate = 5;
constexpr UINT8 IpmiSolVolatileRate = 6;
constexpr UINT8 IpmiSolPayloadChannel = 7;
constexpr UINT8 IpmiSolPayloadPort = 8;
// Data bytes of parameters 0 to 8.
constexpr UINT8 IpmiSolSizes[] = {1, 1, 1, 2, 2, 1, 1, 1, 2};

// ---- chassis ----

// Get Chassis Status data 1 bits 6:5: the power restore policy.
constexpr UINT8 IpmiRestorePolicyShift = 5;
constexpr UINT8 IpmiRestorePolicyMask = 0x03;

// System boot options parameters (table 28-14) and their data sizes.
constexpr UINT8 IpmiBootInfoAcknowledge = 4;
constexpr UINT8 IpmiBootFlags = 5;
constexpr UINT8 IpmiBootParameterSizes[] = {1, 1, 1, 1, 2, 5, 9, 1};
constexpr UINT8 IpmiBootParameterCount = sizeof(IpmiBootParameterSizes);
constexpr UINT8 IpmiBootParamValid = 0x80;  // Set's byte 1 with the parameter: mark it valid

// Boot flags, data 1 to 5 as bytes 0 to 4.
constexpr UINT8 IpmiBootFlagsValid = 0x80;  // byte 0
constexpr UINT8 IpmiBootPersistent = 0x40;
constexpr UINT8 IpmiBootEfi = 0x20;
constexpr UINT8 IpmiBootCmosClear = 0x80;  // byte 1
constexpr UINT8 IpmiBootLockKeyboard = 0x40;
constexpr UINT8 IpmiBootDeviceMask = 0x3C;
constexpr UINT8 IpmiBootDeviceShift = 2;
constexpr UINT8 IpmiBootScreenBlank = 0x02;
constexpr UINT8 IpmiBootLockReset = 0x01;
constexpr UINT8 IpmiBootLockPower = 0x80;  // byte 2
constexpr UINT8 IpmiBootVerbosityMask = 0x60;
constexpr UINT8 IpmiBootProgressTraps = 0x10;
constexpr UINT8 IpmiBootPasswordBypass = 0x08;
constexpr UINT8 IpmiBootLockSleep = 0x04;
constexpr UINT8 IpmiBootConsoleMask = 0x03;
constexpr UINT8 IpmiBootSharedOverride = 0x08;  // byte 3
constexpr UINT8 IpmiBootMuxMask = 0x07;
constexpr UINT8 IpmiBootInstanceMask = 0x1F;  // byte 4
// Boot device selectors (byte 1 bits 5:2).
constexpr UINT8 IpmiBootNoOverride = 0;
constexpr UINT8 IpmiBootPxe = 1;
constexpr UINT8 IpmiBootDisk = 2;
constexpr UINT8 IpmiBootDiskSafe = 3;
constexpr UINT8 IpmiBootDiagnostic = 4;
constexpr UINT8 IpmiBootCdDvd = 5;
constexpr UINT8 IpmiBootSetup = 6;
constexpr UINT8 IpmiBootRemoteFloppy = 7;
constexpr UINT8 IpmiBootRemoteCdDvd = 8;
constexpr UINT8 IpmiBootRemoteMedia = 9;
constexpr UINT8 IpmiBootRemoteDisk = 11;
constexpr UINT8 IpmiBootFloppy = 15;

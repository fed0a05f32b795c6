// Channel numbers, Get Channel Info and the users' access, shared by the
// lan, user and channel groups.
#pragma once

#include "tools/ipmi/IpmiTool.h"

// The channel a request is received on (IPMI v2.0 section 6.3).
constexpr UINT8 ToolChannelCurrent = 0x0E;

// Get Channel Info's answer (IPMI v2.0 table 22-29), less the revision.
struct TOOL_CHANNEL_INFO {
  UINT8 Channel;
  UINT8 Medium;
  UINT8 Protocol;
  UINT8 Sessions;  // session support in bits 7:6, active sessions in 5:0
  UINT32 VendorId;
};

constexpr UINT8 ToolMediumLan = 0x04;       // 802.3 LAN
constexpr UINT8 ToolMediumOtherLan = 0x06;  // other LAN

// A channel argument: 0 to 11, 14 (this channel) or 15 (system interface),
// read as ipmitool reads numbers; a bad one is reported with the group's
// usage (EFI_INVALID_PARAMETER).
EFI_STATUS ToolParseChannel(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Channel);

// Get Channel Info through ToolRequest; failures are reported under What.
EFI_STATUS ToolGetChannelInfo(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel,
                              TOOL_CHANNEL_INFO *Info);

// The LAN address as the BMC reports it on its first LAN channel (the
// first of 1 to 11 whose medium is a LAN): LAN parameters 4, 3 and 5.
// Failures, a parameter the BMC does not give included, are reported under
// What and returned (LanCommands.cpp).
struct TOOL_LAN_ADDRESS {
  UINT8 Channel;
  UINT8 Source;  // parameter 4's bits 3:0: 1 static, 2 DHCP, 3 BIOS, 4 other
  UINT8 Ip[4];
  UINT8 Mac[6];
};
constexpr UINT8 ToolIpSourceStatic = 1;
EFI_STATUS ToolReadLanAddress(IPMI_TOOL *Tool, const CHAR16 *What, TOOL_LAN_ADDRESS *Address);

// ipmitool's privilege level names ("ADMINISTRATOR", "NO ACCESS", ...), or
// nullptr for a value without one.
const char *ToolPrivilegeName(UINT8 Level);

// The level's name, or "Unknown (0xNN)" as ipmitool shows the others.
VOID ToolPrintPrivilege(IPMI_TOOL *Tool, UINT8 Level);

// ---- users (UserCommands.cpp) ----

constexpr UINT8 ToolCmdSetUserAccess = 0x43;
constexpr UINT8 ToolCmdGetUserAccess = 0x44;
constexpr UINT8 ToolMaxUserId = 63;
constexpr UINTN ToolUserNameSize = 16;

// Get User Access's answer (IPMI v2.0 table 22-30), data bytes 1 to 4.
constexpr UINT8 ToolUserCountMask = 0x3F;     // bytes 1 to 3: maximum, enabled, fixed names
constexpr UINT8 ToolUserEnableShift = 6;      // byte 2, bits 7:6: this user's enable status
constexpr UINT8 ToolAccessCallbackOnly = 0x40;  // byte 4 (and Set User Access byte 1)
constexpr UINT8 ToolAccessLinkAuth = 0x20;
constexpr UINT8 ToolAccessIpmiMessaging = 0x10;
constexpr UINT8 ToolAccessPrivilegeMask = 0x0F;

// A user id argument, 1 to 63; a bad one is reported with the group's usage
// (EFI_INVALID_PARAMETER).
EFI_STATUS ToolParseUserId(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Id);

// Get User Access for Id on Channel through ToolRequest, its four data bytes
// checked; failures are reported under What.
EFI_STATUS ToolGetUserAccess(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel, UINT8 Id,
                             IPMI_RESPONSE *Response);

// The user's name, up to its first zero byte; empty where the BMC answers
// with a completion code (an anonymous user). A failed exchange, or a name
// shorter than its 16 bytes, is reported under What and returned.
EFI_STATUS ToolGetUserName(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Id,
                           CHAR16 Name[ToolUserNameSize + 1]);

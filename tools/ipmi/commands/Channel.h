// Channel numbers and Get Channel Info, shared by the lan, user and channel
// groups.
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

// ipmitool's privilege level names ("ADMINISTRATOR", "NO ACCESS", ...), or
// nullptr for a value without one.
const char *ToolPrivilegeName(UINT8 Level);

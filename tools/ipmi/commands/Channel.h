// Channels, LAN parameters and users' access as the lan, user, channel, sol
// and config commands share them (Channel.cpp); IPMI's numbers are in
// tables/IpmiCommands.h.
#pragma once

#include "tools/ipmi/IpmiTool.h"

// Get Channel Info's answer (IPMI v2.0 table 22-29), less the revision.
struct TOOL_CHANNEL_INFO {
  UINT8 Channel;
  UINT8 Medium;
  UINT8 Protocol;
  UINT8 Sessions;  // session support in bits 7:6, active sessions in 5:0
  UINT32 VendorId;
};

// A channel argument: 0 to 11, 14 (this channel) or 15 (system interface),
// read as ipmitool reads numbers; a bad one is reported with the group's
// usage (EFI_INVALID_PARAMETER).
EFI_STATUS ToolParseChannel(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Channel);

// Get Channel Info through ToolRequest; failures are reported under What.
EFI_STATUS ToolGetChannelInfo(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel,
                              TOOL_CHANNEL_INFO *Info);

// The first of channels 1 to 11 whose medium is a LAN. A channel that
// answers with a completion code is not there and the next is asked; but
// C1h says the BMC has no Get Channel Info at all (QEMU's), and is reported
// with its meaning (EFI_DEVICE_ERROR) rather than as no LAN channel. None:
// "ipmi: <What>: the BMC has no LAN channel: EFI_NOT_FOUND". Failures are
// reported under What. First (nullptr: none) is channel 1's answer where the
// caller has asked it already (config's wait for a BMC not ready does).
EFI_STATUS ToolFindLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 *Channel,
                              const IPMI_RESPONSE *First = nullptr);

// Channel given by number must be a LAN one: EFI_SUCCESS, or
// EFI_INVALID_PARAMETER (a channel the BMC does not have, CBh or CCh, is no
// LAN channel either, as ipmitool says), or the failure; reported under What.
EFI_STATUS ToolCheckLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel);

// A LAN parameter written inside Set In Progress and its commit, as IPMI
// v2.0 section 23.1 asks of a client (ipmi_sim applies addresses only at the
// commit); a BMC without Set In Progress (80h) is written to directly.
// Whatever the write's outcome, a lock taken is released.
struct TOOL_LAN_WRITE {
  UINT8 Channel;
  UINT8 Param;
  const UINT8 *Data;
  UINT8 Size;
  // Run once the BMC took the data, before the commit (lan set reads it
  // back); its failure is returned, the commit made all the same. nullptr:
  // none.
  EFI_STATUS (*Check)(IPMI_TOOL *Tool, const TOOL_LAN_WRITE *Write);
};
// Returns EFI_SUCCESS; EFI_DEVICE_ERROR with *Code the completion code that
// refused a step; or the exchange's failure. With Report, a refusal is
// reported as "ipmi: <What>: <step>: completion code ..." (steps: Set In
// Progress, Set LAN Configuration Parameters, Commit Write, Set Complete);
// without, only a failed exchange is (under What).
EFI_STATUS ToolWriteLanParam(IPMI_TOOL *Tool, const CHAR16 *What, const TOOL_LAN_WRITE *Write,
                             BOOLEAN Report, UINT8 *Code);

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
constexpr UINT8 ToolIpSourceStatic = IpmiIpSourceStatic;
EFI_STATUS ToolReadLanAddress(IPMI_TOOL *Tool, const CHAR16 *What, TOOL_LAN_ADDRESS *Address);

// ipmitool's privilege level names ("ADMINISTRATOR", "NO ACCESS", ...), or
// nullptr for a value without one.
const char *ToolPrivilegeName(UINT8 Level);

// The level's name, or "Unknown (0xNN)" as ipmitool shows the others.
VOID ToolPrintPrivilege(IPMI_TOOL *Tool, UINT8 Level);

// ---- users ----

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
                           CHAR16 Name[IpmiUserNameSize + 1]);

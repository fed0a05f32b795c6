// channel info, and the channel helpers the lan and user groups share.
// Texts and layout follow ipmitool's, so that the two read alike.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINT8 CmdGetChannelAccess = 0x41;
constexpr UINT8 CmdGetChannelInfo = 0x42;
constexpr UINT8 AccessNonVolatile = 0x80;
constexpr UINT8 AccessVolatile = 0x40;
constexpr UINT8 SessionLess = 0;
constexpr UINTN Width = 24;

struct CODE_TEXT {
  UINT8 Code;
  const char *Text;
};

const char *Lookup(const CODE_TEXT *Table, UINTN Count, UINT8 Code, const char *Otherwise) {
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Table[Index].Code == Code) return Table[Index].Text;
  }
  return Otherwise;
}

// IPMI v2.0 table 6-3, channel medium types.
const CODE_TEXT Media[] = {
    {0x01, "IPMB (I2C)"},      {0x02, "ICMB v1.0"},  {0x03, "ICMB v0.9"},
    {0x04, "802.3 LAN"},       {0x05, "Serial/Modem"}, {0x06, "Other LAN"},
    {0x07, "PCI SMBus"},       {0x08, "SMBus v1.0/v1.1"}, {0x09, "SMBus v2.0"},
    {0x0A, "USB 1.x"},         {0x0B, "USB 2.x"},    {0x0C, "System Interface"},
};

// IPMI v2.0 table 6-2, channel protocol types.
const CODE_TEXT Protocols[] = {
    {0x01, "IPMB-1.0"}, {0x02, "ICMB-1.0"}, {0x04, "IPMI-SMBus"}, {0x05, "KCS"},
    {0x06, "SMIC"},     {0x07, "BT-10"},    {0x08, "BT-15"},      {0x09, "TMode"},
    {0x1C, "OEM 1"},    {0x1D, "OEM 2"},    {0x1E, "OEM 3"},      {0x1F, "OEM 4"},
};

const char *const SessionSupport[4] = {"session-less", "single-session", "multi-session",
                                       "session-based"};

// Get Channel Access, byte 1 (IPMI v2.0 table 22-25): the three flags are
// "disabled" bits.
const TOOL_BYTE_FIELD AccessFields[] = {
    {"    Alerting", 0, 0x20, ToolFieldFlag, {"disabled", "enabled"}},
    {"    Per-message Auth", 0, 0x10, ToolFieldFlag, {"disabled", "enabled"}},
    {"    User Level Auth", 0, 0x08, ToolFieldFlag, {"disabled", "enabled"}},
};

const char *const AccessModes[4] = {"disabled", "pre-boot only", "always available", "shared"};

const CODE_TEXT Privileges[] = {
    {0x01, "CALLBACK"}, {0x02, "USER"}, {0x03, "OPERATOR"},
    {0x04, "ADMINISTRATOR"}, {0x05, "OEM"}, {0x0F, "NO ACCESS"},
};

EFI_STATUS PrintAccess(IPMI_TOOL *Tool, UINT8 Channel, UINT8 Which, const char *Title) {
  const UINT8 Request[] = {Channel, Which};
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("channel info: Get Channel Access"),
                                  IpmiNetFnApp, CmdGetChannelAccess, Request, sizeof(Request),
                                  &Response, 2);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("  %a\n"), Title);
  ToolPrintByteFields(Tool, AccessFields, sizeof(AccessFields) / sizeof(AccessFields[0]),
                      Response.Data, Response.DataSize, Width);
  ToolField(Tool, "    Access Mode", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), AccessModes[Response.Data[0] & 0x03]);
  return EFI_SUCCESS;
}

EFI_STATUS ChannelInfo(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Channel = ToolChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  TOOL_CHANNEL_INFO Info;
  Status = ToolGetChannelInfo(Tool, EFI_TEXT("channel info: Get Channel Info"), Channel, &Info);
  if (EFI_ERROR(Status)) return Status;

  // The number the BMC names, so that channel 14 shows which one it is.
  ToolPrint(Tool, EFI_TEXT("Channel 0x%s info:\n"), ToolHex(Info.Channel, 1).Text);
  ToolField(Tool, "  Channel Medium Type", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            Lookup(Media, sizeof(Media) / sizeof(Media[0]), Info.Medium, "reserved"));
  ToolField(Tool, "  Channel Protocol Type", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            Lookup(Protocols, sizeof(Protocols) / sizeof(Protocols[0]), Info.Protocol,
                   "reserved"));
  ToolField(Tool, "  Session Support", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), SessionSupport[Info.Sessions >> 6]);
  ToolField(Tool, "  Active Session Count", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Info.Sessions & 0x3F);
  ToolField(Tool, "  Protocol Vendor ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Info.VendorId);
  // A session-less channel has no access settings to show.
  if ((Info.Sessions >> 6) == SessionLess) return EFI_SUCCESS;
  Status = PrintAccess(Tool, Info.Channel, AccessVolatile, "Volatile(active) Settings");
  if (EFI_ERROR(Status)) return Status;
  return PrintAccess(Tool, Info.Channel, AccessNonVolatile, "Non-Volatile Settings");
}

const TOOL_COMMAND ChannelRows[] = {
    {{"channel", "info"},
     0,
     1,
     TRUE,
     ChannelInfo,
     EFI_TEXT("channel info [<channel>]"),
     EFI_TEXT("a channel's medium, protocol and access")},
};

}  // namespace

EFI_STATUS ToolParseChannel(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Channel) {
  UINT64 Value;
  // 12 and 13 are reserved channel numbers.
  if (!ToolParseNumber(Text, 0x0F, &Value) || Value == 0x0C || Value == 0x0D) {
    return ToolUsageError(Tool, EFI_TEXT("a channel is 0 to 11, 14 or 15, not"), Text);
  }
  *Channel = (UINT8)Value;
  return EFI_SUCCESS;
}

EFI_STATUS ToolGetChannelInfo(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel,
                              TOOL_CHANNEL_INFO *Info) {
  const UINT8 Request[] = {Channel};
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolRequest(Tool, What, IpmiNetFnApp, CmdGetChannelInfo, Request,
                                  sizeof(Request), &Response, 7);
  if (EFI_ERROR(Status)) return Status;
  Info->Channel = Response.Data[0] & 0x0F;
  Info->Medium = Response.Data[1] & 0x7F;
  Info->Protocol = Response.Data[2] & 0x1F;
  Info->Sessions = Response.Data[3];
  Info->VendorId = (UINT32)Response.Data[4] | (UINT32)Response.Data[5] << 8 |
                   (UINT32)Response.Data[6] << 16;
  return EFI_SUCCESS;
}

const char *ToolPrivilegeName(UINT8 Level) {
  return Lookup(Privileges, sizeof(Privileges) / sizeof(Privileges[0]), Level, nullptr);
}

const TOOL_COMMAND_GROUP ToolGroupChannel = {
    "channel",
    EFI_TEXT("  channel: 0 to 11, 14 (this one, the default) or 15 (system interface)\n"),
    TOOL_ROWS(ChannelRows)};

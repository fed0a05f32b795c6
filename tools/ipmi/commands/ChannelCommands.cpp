// channel info, getaccess and setaccess.
// Texts and layout follow ipmitool's, so that the two read alike.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINTN Width = 24;

const char *const SessionSupport[4] = {"session-less", "single-session", "multi-session",
                                       "session-based"};

// Get Channel Access, byte 1 (IPMI v2.0 table 22-25): the three flags are
// "disabled" bits.
const TOOL_BYTE_FIELD AccessFields[] = {
    {"    Alerting", 0, IpmiAccessAlertingOff, ToolFieldFlag, {"disabled", "enabled"}},
    {"    Per-message Auth", 0, IpmiAccessPerMessageAuthOff, ToolFieldFlag, {"disabled", "enabled"}},
    {"    User Level Auth", 0, IpmiAccessUserAuthOff, ToolFieldFlag, {"disabled", "enabled"}},
};

const char *const AccessModes[4] = {"disabled", "pre-boot only", "always available", "shared"};

EFI_STATUS PrintAccess(IPMI_TOOL *Tool, UINT8 Channel, UINT8 Which, const char *Title) {
  const UINT8 Request[] = {Channel, Which};
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("channel info: Get Channel Access"),
                                  IpmiNetFnApp, IpmiCmdGetChannelAccess, Request, sizeof(Request),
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
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  TOOL_CHANNEL_INFO Info;
  Status = ToolGetChannelInfo(Tool, EFI_TEXT("channel info: Get Channel Info"), Channel, &Info);
  if (EFI_ERROR(Status)) return Status;

  // The number the BMC names, so that channel 14 shows which one it is.
  ToolPrint(Tool, EFI_TEXT("Channel 0x%s info:\n"), ToolHex(Info.Channel, 1).Text);
  ToolField(Tool, "  Channel Medium Type", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            IpmiNameOf(IpmiMediumNames, Info.Medium, "reserved"));
  ToolField(Tool, "  Channel Protocol Type", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            IpmiNameOf(IpmiProtocolNames, Info.Protocol, "reserved"));
  ToolField(Tool, "  Session Support", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), SessionSupport[Info.Sessions >> IpmiSessionSupportShift]);
  ToolField(Tool, "  Active Session Count", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Info.Sessions & IpmiActiveSessionMask);
  ToolField(Tool, "  Protocol Vendor ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Info.VendorId);
  // A session-less channel has no access settings to show.
  if ((Info.Sessions >> IpmiSessionSupportShift) == IpmiSessionLess) return EFI_SUCCESS;
  Status = PrintAccess(Tool, Info.Channel, IpmiAccessVolatile, "Volatile(active) Settings");
  if (EFI_ERROR(Status)) return Status;
  return PrintAccess(Tool, Info.Channel, IpmiAccessNonVolatile, "Non-Volatile Settings");
}

// ---- a user's access on a channel ----

constexpr UINTN AccessWidth = 21;
const char *const EnableStates[4] = {"unknown", "enabled", "disabled", "reserved"};

// One user's lines of channel getaccess, as ipmitool lays them out.
EFI_STATUS PrintUserAccess(IPMI_TOOL *Tool, UINT8 Id, const IPMI_RESPONSE &Access) {
  CHAR16 Name[IpmiUserNameSize + 1];
  EFI_STATUS Status = ToolGetUserName(Tool, EFI_TEXT("channel getaccess: Get User Name"), Id, Name);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = Access.Data;
  ToolPrint(Tool, EFI_TEXT("\n"));
  ToolField(Tool, "User ID", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Id);
  ToolField(Tool, "User Name", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %s\n"), Name);
  ToolField(Tool, "Fixed Name", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), Id <= (D[2] & IpmiUserCountMask) ? "Yes" : "No");
  ToolField(Tool, "Access Available", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            (D[3] & IpmiUserCallbackOnly) ? "callback" : "call-in / callback");
  ToolField(Tool, "Link Authentication", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[3] & IpmiUserLinkAuth) ? "enabled" : "disabled");
  ToolField(Tool, "IPMI Messaging", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[3] & IpmiUserIpmiMessaging) ? "enabled" : "disabled");
  ToolField(Tool, "Privilege Level", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" "));
  ToolPrintPrivilege(Tool, D[3] & IpmiUserPrivilegeMask);
  ToolPrint(Tool, EFI_TEXT("\n"));
  ToolField(Tool, "Enable Status", AccessWidth);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), EnableStates[D[1] >> IpmiUserEnableShift]);
  return EFI_SUCCESS;
}

// channel getaccess <channel> [<user id>]: one user, or every id the BMC has.
EFI_STATUS ChannelGetAccess(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("channel getaccess");
  UINT8 Channel = 0, First = 1;
  EFI_STATUS Status = ToolParseChannel(Tool, Argv[0], &Channel);
  if (!EFI_ERROR(Status) && Argc > 1) Status = ToolParseUserId(Tool, Argv[1], &First);
  if (EFI_ERROR(Status)) return Status;
  // The first answer says how many ids there are.
  UINT8 Last = First;
  for (UINT8 Id = First; Id <= Last; Id++) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    IPMI_RESPONSE Access;
    Status = ToolGetUserAccess(Tool, EFI_TEXT("channel getaccess: Get User Access"), Channel, Id,
                               &Access);
    if (EFI_ERROR(Status)) return Status;
    if (Id == First) {
      if (Argc == 1) Last = Access.Data[0] & IpmiUserCountMask;
      ToolField(Tool, "Maximum User IDs", AccessWidth);
      ToolPrint(Tool, EFI_TEXT(" %d\n"), Access.Data[0] & IpmiUserCountMask);
      ToolField(Tool, "Enabled User IDs", AccessWidth);
      ToolPrint(Tool, EFI_TEXT(" %d\n"), Access.Data[1] & IpmiUserCountMask);
    }
    Status = PrintUserAccess(Tool, Id, Access);
    if (EFI_ERROR(Status)) return Status;
  }
  return EFI_SUCCESS;
}

// "name=on|off" and "privilege=N": the text after "name=", or nullptr.
const CHAR16 *OptionValue(const CHAR16 *Argument, const char *Name) {
  for (; *Name != 0; Argument++, Name++) {
    CHAR16 C = *Argument;
    if (C >= 'A' && C <= 'Z') C = (CHAR16)(C + ('a' - 'A'));
    if (C != (CHAR16)*Name) return nullptr;
  }
  return *Argument == '=' ? Argument + 1 : nullptr;
}

// The flags setaccess takes, by the bit each sets; callin=off is the
// callback-only restriction.
struct ACCESS_OPTION {
  const char *Name;
  UINT8 Bit;
  BOOLEAN BitMeansOff;
};
const ACCESS_OPTION AccessOptions[] = {
    {"callin", IpmiUserCallbackOnly, TRUE},
    {"ipmi", IpmiUserIpmiMessaging, FALSE},
    {"link", IpmiUserLinkAuth, FALSE},
};

// What the options change: the bits they set and clear, and the privilege
// limit (0: kept).
struct ACCESS_CHANGE {
  UINT8 Set;
  UINT8 Clear;
  UINT8 Privilege;
};

EFI_STATUS ParseAccessOption(IPMI_TOOL *Tool, const CHAR16 *Argument, ACCESS_CHANGE *Change) {
  const CHAR16 *Value = OptionValue(Argument, "privilege");
  if (Value != nullptr) {
    UINT64 Level;
    if (!ToolParseNumber(Value, 0x0F, &Level) || ToolPrivilegeName((UINT8)Level) == nullptr) {
      return ToolUsageError(Tool, EFI_TEXT("a privilege level is 1 to 5 or 15, not"), Value);
    }
    Change->Privilege = (UINT8)Level;
    return EFI_SUCCESS;
  }
  for (const ACCESS_OPTION &Option : AccessOptions) {
    Value = OptionValue(Argument, Option.Name);
    if (Value == nullptr) continue;
    BOOLEAN On = ToolSame(Value, "on");
    if (!On && !ToolSame(Value, "off")) {
      return ToolUsageError(Tool, EFI_TEXT("callin, ipmi and link take on or off, not"),
                            Argument);
    }
    BOOLEAN Bit = On != Option.BitMeansOff;
    Change->Set = (UINT8)(Bit ? (Change->Set | Option.Bit) : (Change->Set & ~Option.Bit));
    Change->Clear = (UINT8)(Bit ? (Change->Clear & ~Option.Bit) : (Change->Clear | Option.Bit));
    return EFI_SUCCESS;
  }
  return ToolUsageError(Tool, EFI_TEXT("unknown setaccess option"), Argument);
}

// channel setaccess <channel> <user id> <option>...: Get User Access, then
// Set User Access with the options applied and the rest kept.
EFI_STATUS ChannelSetAccess(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Channel = 0, Id = 0;
  EFI_STATUS Status = ToolParseChannel(Tool, Argv[0], &Channel);
  if (!EFI_ERROR(Status)) Status = ToolParseUserId(Tool, Argv[1], &Id);
  ACCESS_CHANGE Change = {};
  for (UINTN Index = 2; Index < Argc && !EFI_ERROR(Status); Index++) {
    Status = ParseAccessOption(Tool, Argv[Index], &Change);
  }
  if (EFI_ERROR(Status)) return Status;

  IPMI_RESPONSE Response;
  Status = ToolGetUserAccess(Tool, EFI_TEXT("channel setaccess: Get User Access"), Channel, Id,
                             &Response);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Access = Response.Data[3];
  UINT8 Privilege = Change.Privilege != 0 ? Change.Privilege : (UINT8)(Access & IpmiUserPrivilegeMask);
  // The session limit 0 leaves the BMC's own.
  const UINT8 Request[] = {
      (UINT8)(IpmiUserAccessChange | (((Access & IpmiUserFlagsMask) | Change.Set) & ~Change.Clear) |
              Channel),
      Id,
      Privilege, 0};
  Status = ToolRequest(Tool, EFI_TEXT("channel setaccess: Set User Access"), IpmiNetFnApp,
                       IpmiCmdSetUserAccess, Request, sizeof(Request), &Response, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Set User Access (channel %d id %d) successful.\n"), Channel, Id);
  return EFI_SUCCESS;
}

const TOOL_COMMAND ChannelRows[] = {
    {{"channel", "info"},
     0,
     1,
     TRUE,
     ChannelInfo,
     EFI_TEXT("channel info [<channel>]"),
     EFI_TEXT("a channel's medium, protocol and access")},
    {{"channel", "getaccess"},
     1,
     2,
     TRUE,
     ChannelGetAccess,
     EFI_TEXT("channel getaccess <channel> [<user id>]"),
     EFI_TEXT("users' access on a channel")},
    {{"channel", "setaccess"},
     3,
     6,
     TRUE,
     ChannelSetAccess,
     EFI_TEXT("channel setaccess <channel> <user id> [callin=on|off]\n"
              "  [ipmi=on|off] [link=on|off] [privilege=<level>]"),
     EFI_TEXT("a user's access on a channel")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupChannel = {
    "channel",
    EFI_TEXT("  channel: 0 to 11, 14 (this one, the default of info) or 15 (system\n"
             "  interface); user id: 1 to 63; callin=off: the user only called back\n"
             "  level: 1 callback, 2 user, 3 operator, 4 administrator, 5 OEM, 15 no access\n"),
    TOOL_ROWS(ChannelRows)};

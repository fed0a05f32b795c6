// lan print and lan set: the LAN configuration parameters (IPMI v2.0
// section 23.1, table 23-4), with ipmitool's field names, order and formats.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINT8 CmdSetLanConfig = 0x01;
constexpr UINT8 CmdGetLanConfig = 0x02;
constexpr UINT8 CmdSetChannelAccess = 0x40;
constexpr UINT8 CmdGetChannelAccess = 0x41;
constexpr UINT8 CmdGetChannelInfo = 0x42;
constexpr UINT8 CompletionParamNotSupported = 0x80;

// Parameter numbers.
constexpr UINT8 ParamSetInProgress = 0;
constexpr UINT8 ParamAuthSupport = 1;
constexpr UINT8 ParamAuthEnables = 2;
constexpr UINT8 ParamIpAddress = 3;
constexpr UINT8 ParamIpSource = 4;
constexpr UINT8 ParamMacAddress = 5;
constexpr UINT8 ParamSubnetMask = 6;
constexpr UINT8 ParamIpHeader = 7;
constexpr UINT8 ParamArpControl = 10;
constexpr UINT8 ParamArpInterval = 11;
constexpr UINT8 ParamGatewayIp = 12;
constexpr UINT8 ParamGatewayMac = 13;
constexpr UINT8 ParamBackupGatewayIp = 14;
constexpr UINT8 ParamBackupGatewayMac = 15;
constexpr UINT8 ParamCommunity = 16;
constexpr UINT8 ParamVlanId = 20;
constexpr UINT8 ParamVlanPriority = 21;
constexpr UINT8 ParamCipherCount = 22;
constexpr UINT8 ParamCipherSuites = 23;
constexpr UINT8 ParamCipherPrivileges = 24;
constexpr UINT8 ParamBadPassword = 26;

// Set In Progress values.
constexpr UINT8 SetComplete = 0;
constexpr UINT8 SetInProgress = 1;
constexpr UINT8 CommitWrite = 2;

constexpr UINTN Width = 24;
// ipmitool shows 15 cipher suite privilege slots whatever the count; the
// parameter holds 16, two a byte, after a reserved byte.
constexpr UINTN CipherSlots = 15;
constexpr UINT8 CipherPrivilegeBytes = 8;

enum LAN_FORMAT : UINT8 {
  FormatSetInProgress,
  FormatAuthSupport,
  FormatAuthEnables,
  FormatIpSource,
  FormatIp,
  FormatMac,
  FormatText,
  FormatIpHeader,
  FormatArpControl,
  FormatArpInterval,
  FormatVlanId,
  FormatVlanPriority,
  FormatCipherSuites,
  FormatCipherPrivileges,
  FormatBadPassword,
};

struct LAN_FIELD {
  UINT8 Param;
  UINT8 Size;  // parameter data bytes the line needs
  LAN_FORMAT Format;
  const char *Name;
};

// lan print's lines in ipmitool's order. A parameter the BMC refuses is left
// out, as ipmitool leaves it out; the bad password line says so instead.
const LAN_FIELD PrintFields[] = {
    {ParamSetInProgress, 1, FormatSetInProgress, "Set in Progress"},
    {ParamAuthSupport, 1, FormatAuthSupport, "Auth Type Support"},
    {ParamAuthEnables, 5, FormatAuthEnables, "Auth Type Enable"},
    {ParamIpSource, 1, FormatIpSource, "IP Address Source"},
    {ParamIpAddress, 4, FormatIp, "IP Address"},
    {ParamSubnetMask, 4, FormatIp, "Subnet Mask"},
    {ParamMacAddress, 6, FormatMac, "MAC Address"},
    {ParamCommunity, 1, FormatText, "SNMP Community String"},
    {ParamIpHeader, 3, FormatIpHeader, "IP Header"},
    {ParamArpControl, 1, FormatArpControl, "BMC ARP Control"},
    {ParamArpInterval, 1, FormatArpInterval, "Gratituous ARP Intrvl"},
    {ParamGatewayIp, 4, FormatIp, "Default Gateway IP"},
    {ParamGatewayMac, 6, FormatMac, "Default Gateway MAC"},
    {ParamBackupGatewayIp, 4, FormatIp, "Backup Gateway IP"},
    {ParamBackupGatewayMac, 6, FormatMac, "Backup Gateway MAC"},
    {ParamVlanId, 2, FormatVlanId, "802.1q VLAN ID"},
    {ParamVlanPriority, 1, FormatVlanPriority, "802.1q VLAN Priority"},
    {ParamCipherSuites, 1, FormatCipherSuites, "RMCP+ Cipher Suites"},
    {ParamCipherPrivileges, 1 + CipherPrivilegeBytes, FormatCipherPrivileges,
     "Cipher Suite Priv Max"},
    {ParamBadPassword, 6, FormatBadPassword, "Bad Password Threshold"},
};

const char *const SetStates[4] = {"Set Complete", "Set In Progress", "Commit Write", "Reserved"};
const char *const IpSources[4] = {"Unspecified", "Static Address", "DHCP Address",
                                  "BIOS Assigned Address"};

// Authentication type bits (IPMI v2.0 table 22-15).
struct AUTH_TYPE {
  UINT8 Bit;
  const char *Name;
};
const AUTH_TYPE AuthTypes[] = {
    {0x01, "NONE"}, {0x02, "MD2"}, {0x04, "MD5"}, {0x10, "PASSWORD"}, {0x20, "OEM"}};
const char *const AuthLevels[5] = {"Callback", "User    ", "Operator", "Admin   ", "OEM     "};

// Cipher suite privilege nibbles, 0 (unused) to 5 (OEM); ipmitool shows
// the reserved values as unused too.
const char PrivilegeLetters[] = "XcuoaO";
const char *const PrivilegeLegend[] = {"X=Cipher Suite Unused", "c=CALLBACK", "u=USER",
                                       "o=OPERATOR",            "a=ADMIN",    "O=OEM"};

struct LAN_PARAM {
  BOOLEAN Present;  // FALSE: the BMC refused it with a completion code
  UINT32 Size;      // parameter data bytes, revision excluded
  const UINT8 *Data;
  IPMI_RESPONSE Response;
};

// Get LAN Configuration Parameters. A completion code is an answer (the
// parameter is not there); only a failed exchange or a short answer is an
// error.
EFI_STATUS GetParam(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel, UINT8 Param,
                    LAN_PARAM *Out) {
  const UINT8 Request[] = {Channel, Param, 0, 0};
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnTransport, CmdGetLanConfig, Request,
                                   sizeof(Request), &Out->Response);
  if (EFI_ERROR(Status)) return Status;
  Out->Present = Out->Response.CompletionCode == 0;
  Out->Size = Out->Present && Out->Response.DataSize >= 1 ? Out->Response.DataSize - 1 : 0;
  Out->Data = Out->Response.Data + 1;
  return EFI_SUCCESS;
}

VOID PrintIp(IPMI_TOOL *Tool, const UINT8 *Data) {
  ToolPrint(Tool, EFI_TEXT("%d.%d.%d.%d"), Data[0], Data[1], Data[2], Data[3]);
}

VOID PrintMac(IPMI_TOOL *Tool, const UINT8 *Data) {
  for (UINTN Index = 0; Index < 6; Index++) {
    ToolPrint(Tool, EFI_TEXT("%a%s"), Index == 0 ? "" : ":", ToolHex(Data[Index], 2).Text);
  }
}

VOID PrintAuthTypes(IPMI_TOOL *Tool, UINT8 Bits) {
  for (const AUTH_TYPE &Type : AuthTypes) {
    if (Bits & Type.Bit) ToolPrint(Tool, EFI_TEXT("%a "), Type.Name);
  }
}

// Byte 0 of the cipher suite entries is reserved; the count, where the BMC
// gives one, says how many of the sixteen entries are in use.
UINT32 CipherSuiteCount(const LAN_PARAM &Param, const LAN_PARAM &CipherCount) {
  if (CipherCount.Present && CipherCount.Size >= 1) return CipherCount.Data[0] & 0x1F;
  return Param.Size - 1;
}

// The parameter data bytes a line needs: its field's, and for the cipher
// suites as many as the count names.
UINT32 NeededSize(const LAN_FIELD &Field, const LAN_PARAM &Param, const LAN_PARAM &CipherCount) {
  if (Field.Format != FormatCipherSuites || !Param.Present || Param.Size < 1) return Field.Size;
  return 1 + CipherSuiteCount(Param, CipherCount);
}

// One parameter's line (or lines), its data already checked for
// NeededSize bytes.
VOID PrintField(IPMI_TOOL *Tool, const LAN_FIELD &Field, const LAN_PARAM &Param,
                const LAN_PARAM &CipherCount) {
  const UINT8 *D = Param.Data;
  ToolField(Tool, Field.Name, Width);
  ToolPrint(Tool, EFI_TEXT(" "));
  switch (Field.Format) {
    case FormatSetInProgress:
      ToolPrint(Tool, EFI_TEXT("%a"), SetStates[D[0] & 0x03]);
      break;
    case FormatAuthSupport:
      PrintAuthTypes(Tool, D[0]);
      break;
    case FormatAuthEnables:
      for (UINTN Level = 0; Level < 5; Level++) {
        if (Level > 0) {
          ToolField(Tool, "", Width);
          ToolPrint(Tool, EFI_TEXT(" "));
        }
        ToolPrint(Tool, EFI_TEXT("%a : "), AuthLevels[Level]);
        PrintAuthTypes(Tool, D[Level]);
        if (Level < 4) ToolPrint(Tool, EFI_TEXT("\n"));
      }
      break;
    case FormatIpSource:
      // 4 (another protocol) and the reserved values alike.
      ToolPrint(Tool, EFI_TEXT("%a"), (D[0] & 0x0F) < 4 ? IpSources[D[0] & 0x0F] : "Other");
      break;
    case FormatIp:
      PrintIp(Tool, D);
      break;
    case FormatMac:
      PrintMac(Tool, D);
      break;
    case FormatText:
      for (UINT32 Index = 0; Index < Param.Size && D[Index] != 0; Index++) {
        ToolPrint(Tool, EFI_TEXT("%c"), (CHAR16)D[Index]);
      }
      break;
    case FormatIpHeader:
      ToolPrint(Tool, EFI_TEXT("TTL=0x%s Flags=0x%s Precedence=0x%s TOS=0x%s"),
                ToolHex(D[0], 2).Text, ToolHex(D[1] & 0xE0, 2).Text,
                ToolHex(D[2] & 0xE0, 2).Text, ToolHex(D[2] & 0x1E, 2).Text);
      break;
    case FormatArpControl:
      ToolPrint(Tool, EFI_TEXT("ARP Responses %a, Gratuitous ARP %a"),
                (D[0] & 0x02) ? "Enabled" : "Disabled", (D[0] & 0x01) ? "Enabled" : "Disabled");
      break;
    case FormatArpInterval:
      // In 500 ms steps.
      ToolPrint(Tool, EFI_TEXT("%d.%d seconds"), D[0] / 2, (D[0] % 2) * 5);
      break;
    case FormatVlanId:
      if (D[1] & 0x80) {
        ToolPrint(Tool, EFI_TEXT("%d"), (D[1] & 0x0F) << 8 | D[0]);
      } else {
        ToolPrint(Tool, EFI_TEXT("Disabled"));
      }
      break;
    case FormatVlanPriority:
      ToolPrint(Tool, EFI_TEXT("%d"), D[0] & 0x07);
      break;
    case FormatCipherSuites: {
      UINT32 Count = CipherSuiteCount(Param, CipherCount);
      for (UINT32 Index = 0; Index < Count; Index++) {
        ToolPrint(Tool, EFI_TEXT("%a%d"), Index == 0 ? "" : ",", D[1 + Index]);
      }
      break;
    }
    case FormatCipherPrivileges:
      // Two slots a byte after the reserved one, the lower nibble first.
      for (UINTN Slot = 0; Slot < CipherSlots; Slot++) {
        UINT8 Level = (UINT8)((D[1 + Slot / 2] >> (4 * (Slot % 2))) & 0x0F);
        ToolPrint(Tool, EFI_TEXT("%c"), (CHAR16)(Level < 6 ? PrivilegeLetters[Level] : 'X'));
      }
      for (const char *Legend : PrivilegeLegend) {
        ToolPrint(Tool, EFI_TEXT("\n"));
        ToolField(Tool, "", Width);
        ToolPrint(Tool, EFI_TEXT("     %a"), Legend);
      }
      break;
    case FormatBadPassword:
      // The intervals count tens of seconds.
      ToolPrint(Tool, EFI_TEXT("%d\n"), D[1]);
      ToolField(Tool, "Invalid password disable", Width);
      ToolPrint(Tool, EFI_TEXT(" %a\n"), (D[0] & 0x01) ? "yes" : "no");
      ToolField(Tool, "Attempt Count Reset Int.", Width);
      ToolPrint(Tool, EFI_TEXT(" %d\n"), ToolWord(D + 2) * 10);
      ToolField(Tool, "User Lockout Interval", Width);
      ToolPrint(Tool, EFI_TEXT(" %d"), ToolWord(D + 4) * 10);
      break;
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// Channel 14 is the one the request arrives on, which is never LAN from the
// system interface: without a number lan print takes the first LAN channel.
EFI_STATUS FirstLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 *Channel) {
  for (UINT8 Candidate = 1; Candidate <= 0x0B; Candidate++) {
    const UINT8 Request[] = {Candidate};
    IPMI_RESPONSE Response;
    // A missing channel answers with a completion code: try the next.
    EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnApp, CmdGetChannelInfo, Request,
                                     sizeof(Request), &Response);
    if (EFI_ERROR(Status)) return Status;
    // A BMC without the command at all (QEMU's) is no missing channel: name
    // its completion code.
    if (Response.CompletionCode != 0 &&
        Response.CompletionCode != IpmiCompletionInvalidCommand) {
      continue;
    }
    CHAR16 Asked[64];
    UnicodeSPrint(Asked, sizeof(Asked), EFI_TEXT("%s: Get Channel Info"), What);
    Status = ToolCheckResponse(Tool, Asked, &Response, 2);
    if (EFI_ERROR(Status)) return Status;
    UINT8 Medium = Response.Data[1] & 0x7F;
    if (Medium == ToolMediumLan || Medium == ToolMediumOtherLan) {
      *Channel = Candidate;
      return EFI_SUCCESS;
    }
  }
  ToolError(Tool, EFI_TEXT("ipmi: %s: the BMC has no LAN channel: EFI_NOT_FOUND\n"), What);
  return EFI_NOT_FOUND;
}

EFI_STATUS CheckLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel) {
  TOOL_CHANNEL_INFO Info;
  CHAR16 Request[48];
  UnicodeSPrint(Request, sizeof(Request), EFI_TEXT("%s: Get Channel Info"), What);
  EFI_STATUS Status = ToolGetChannelInfo(Tool, Request, Channel, &Info);
  if (EFI_ERROR(Status)) return Status;
  if (Info.Medium != ToolMediumLan && Info.Medium != ToolMediumOtherLan) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: channel %d is not a LAN channel: EFI_INVALID_PARAMETER\n"),
              What, Channel);
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFI_STATUS LanPrint(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("lan print");
  UINT8 Channel = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  if (Argc == 0) {
    Status = FirstLanChannel(Tool, What, &Channel);
  } else {
    Status = ToolParseChannel(Tool, Argv[0], &Channel);
    if (!EFI_ERROR(Status)) Status = CheckLanChannel(Tool, What, Channel);
  }
  if (EFI_ERROR(Status)) return Status;
  LAN_PARAM CipherCount;
  Status = GetParam(Tool, What, Channel, ParamCipherCount, &CipherCount);
  if (EFI_ERROR(Status)) return Status;
  // A parameter answered without the bytes its line needs is named, the
  // other lines still shown; the first such is the result.
  EFI_STATUS Result = EFI_SUCCESS;
  for (const LAN_FIELD &Field : PrintFields) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    LAN_PARAM Param;
    Status = GetParam(Tool, What, Channel, Field.Param, &Param);
    if (EFI_ERROR(Status)) return Status;
    UINT32 Needed = NeededSize(Field, Param, CipherCount);
    if (Param.Present && Param.Size >= Needed) {
      PrintField(Tool, Field, Param, CipherCount);
    } else if (Param.Present) {
      CHAR16 Short[64];
      UnicodeSPrint(Short, sizeof(Short), EFI_TEXT("%s: %a (parameter %d)"), What, Field.Name,
                    (UINT32)Field.Param);
      Status = ToolCheckResponse(Tool, Short, &Param.Response, 1 + Needed);
      if (!EFI_ERROR(Result)) Result = Status;
    } else if (Field.Format == FormatBadPassword) {
      ToolField(Tool, Field.Name, Width);
      ToolPrint(Tool, EFI_TEXT(" Not Available\n"));
    }
  }
  return Result;
}

// ---- lan set ----

BOOLEAN ParseByteDigits(const CHAR16 **Text, UINT32 Base, UINTN MaxDigits, UINT8 *Value) {
  UINT32 Result = 0;
  UINTN Digits = 0;
  for (const CHAR16 *P = *Text; Digits < MaxDigits; P++, Digits++) {
    UINT32 Digit;
    if (*P >= '0' && *P <= '9') {
      Digit = *P - '0';
    } else if (Base == 16 && (*P | 0x20) >= 'a' && (*P | 0x20) <= 'f') {
      Digit = (*P | 0x20) - 'a' + 10;
    } else {
      break;
    }
    Result = Result * Base + Digit;
  }
  if (Digits == 0 || Result > 0xFF) return FALSE;
  *Text += Digits;
  *Value = (UINT8)Result;
  return TRUE;
}

// Count fields of up to MaxDigits digits in Base, between Separator
// characters: "10.1.2.3" (decimal, so 010 is 10) or "52:54:0:a:b:c".
BOOLEAN ParseAddress(const CHAR16 *Text, UINTN Count, CHAR16 Separator, UINT32 Base,
                     UINTN MaxDigits, UINT8 *Bytes) {
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Index > 0 && *Text++ != Separator) return FALSE;
    if (!ParseByteDigits(&Text, Base, MaxDigits, &Bytes[Index])) return FALSE;
  }
  return *Text == 0;
}

struct LAN_SETTING {
  const char *Words[2];  // after the channel; the second is nullptr for one
  UINT8 Param;
  LAN_FORMAT Format;  // FormatIp, FormatMac or FormatIpSource
  const char *Name;   // for "Setting LAN <Name> to <value>"
};

const LAN_SETTING Settings[] = {
    {{"ipaddr", nullptr}, ParamIpAddress, FormatIp, "IP Address"},
    {{"netmask", nullptr}, ParamSubnetMask, FormatIp, "Subnet Mask"},
    {{"macaddr", nullptr}, ParamMacAddress, FormatMac, "MAC Address"},
    {{"defgw", "ipaddr"}, ParamGatewayIp, FormatIp, "Default Gateway IP"},
    {{"ipsrc", nullptr}, ParamIpSource, FormatIpSource, nullptr},
};

// ipsrc's words, by the value they stand for.
const char *const IpSourceWords[4] = {"none", "static", "dhcp", "bios"};

EFI_STATUS SetParam(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel, UINT8 Param,
                    const UINT8 *Data, UINT8 Size) {
  UINT8 Request[2 + 6] = {Channel, Param};
  for (UINT8 Index = 0; Index < Size; Index++) Request[2 + Index] = Data[Index];
  IPMI_RESPONSE Response;
  return ToolRequest(Tool, What, IpmiNetFnTransport, CmdSetLanConfig, Request,
                     (UINT32)(2 + Size), &Response, 0);
}

// The parameter written inside Set In Progress and a commit, as IPMI v2.0
// section 23.1 asks of a client. A BMC without Set In Progress (80h) is
// written to directly; whatever the write's outcome, the lock is released.
EFI_STATUS WriteParam(IPMI_TOOL *Tool, UINT8 Channel, UINT8 Param, const UINT8 *Data, UINT8 Size) {
  const CHAR16 *What = EFI_TEXT("lan set: Set LAN Configuration Parameters");
  const UINT8 Lock[] = {Channel, ParamSetInProgress, SetInProgress};
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnTransport, CmdSetLanConfig, Lock,
                                   sizeof(Lock), &Response);
  if (EFI_ERROR(Status)) return Status;
  BOOLEAN Locked = Response.CompletionCode == 0;
  if (!Locked && Response.CompletionCode != CompletionParamNotSupported) {
    // 81h: another client holds the lock.
    return ToolCheckResponse(Tool, EFI_TEXT("lan set: Set In Progress"), &Response, 0);
  }
  Status = SetParam(Tool, What, Channel, Param, Data, Size);
  if (!Locked) return Status;
  if (!EFI_ERROR(Status)) {
    const UINT8 Commit = CommitWrite;
    Status = SetParam(Tool, EFI_TEXT("lan set: Commit Write"), Channel, ParamSetInProgress,
                      &Commit, 1);
  }
  const UINT8 Complete = SetComplete;
  EFI_STATUS Released = SetParam(Tool, EFI_TEXT("lan set: Set Complete"), Channel,
                                 ParamSetInProgress, &Complete, 1);
  return EFI_ERROR(Status) ? Status : Released;
}

// Set Channel Access's command-specific completion codes (IPMI v2.0 22.22).
const char *ChannelAccessCodeText(UINT8 Code) {
  switch (Code) {
    case 0x82:
      return "set not supported on selected channel";
    case 0x83:
      return "access mode not supported";
    default:
      return nullptr;
  }
}

// access on|off: the access mode of the volatile and then the non-volatile
// settings, each keeping its other bits and privilege limit.
EFI_STATUS SetAccess(IPMI_TOOL *Tool, UINT8 Channel, BOOLEAN On) {
  constexpr UINT8 AlwaysAvailable = 2, Disabled = 0;
  // The same two bits select the settings in Get and in Set.
  const UINT8 Kinds[2] = {0x40, 0x80};
  const CHAR16 *Names[2] = {EFI_TEXT("lan set access: Set Channel Access (volatile)"),
                            EFI_TEXT("lan set access: Set Channel Access (non-volatile)")};
  for (UINTN Kind = 0; Kind < 2; Kind++) {
    const UINT8 Get[] = {Channel, Kinds[Kind]};
    IPMI_RESPONSE Response;
    EFI_STATUS Status =
        ToolRequest(Tool, EFI_TEXT("lan set access: Get Channel Access"), IpmiNetFnApp,
                    CmdGetChannelAccess, Get, sizeof(Get), &Response, 2);
    if (EFI_ERROR(Status)) return Status;
    const UINT8 Set[] = {
        Channel,
        (UINT8)(Kinds[Kind] | (Response.Data[0] & 0x38) | (On ? AlwaysAvailable : Disabled)),
        (UINT8)(Kinds[Kind] | (Response.Data[1] & 0x0F))};
    Status = ToolExchange(Tool, Names[Kind], IpmiNetFnApp, CmdSetChannelAccess, Set, sizeof(Set),
                          &Response);
    if (EFI_ERROR(Status)) return Status;
    const char *Specific = ChannelAccessCodeText(Response.CompletionCode);
    if (Specific != nullptr) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: completion code %sh (%a): EFI_DEVICE_ERROR\n"),
                Names[Kind], ToolHex(Response.CompletionCode, 2).Text, Specific);
      return EFI_DEVICE_ERROR;
    }
    Status = ToolCheckResponse(Tool, Names[Kind], &Response, 0);
    if (EFI_ERROR(Status)) return Status;
  }
  ToolPrint(Tool, EFI_TEXT("Set Channel Access for channel %d was successful.\n"), Channel);
  return EFI_SUCCESS;
}

EFI_STATUS LanSet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  // The arguments first, so that a typing error costs no BMC exchange.
  UINT8 Channel = 0;
  EFI_STATUS Status = ToolParseChannel(Tool, Argv[0], &Channel);
  if (EFI_ERROR(Status)) return Status;

  if (ToolSame(Argv[1], "access")) {
    if (Argc != 3 || !(ToolSame(Argv[2], "on") || ToolSame(Argv[2], "off"))) {
      return ToolUsageError(Tool, EFI_TEXT("lan set access takes on or off"), nullptr);
    }
    Status = CheckLanChannel(Tool, EFI_TEXT("lan set"), Channel);
    if (EFI_ERROR(Status)) return Status;
    return SetAccess(Tool, Channel, ToolSame(Argv[2], "on"));
  }

  const LAN_SETTING *Setting = nullptr;
  UINTN Words = 0;
  for (const LAN_SETTING &Candidate : Settings) {
    Words = Candidate.Words[1] == nullptr ? 1 : 2;
    if (ToolSame(Argv[1], Candidate.Words[0]) &&
        (Words == 1 || (Argc > 2 && ToolSame(Argv[2], Candidate.Words[1])))) {
      Setting = &Candidate;
      break;
    }
  }
  if (Setting == nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("unknown lan setting"), Argv[1]);
  }
  if (Argc != 1 + Words + 1) {
    return ToolUsageError(Tool, EFI_TEXT("lan set takes one value after the setting"), nullptr);
  }
  const CHAR16 *Value = Argv[1 + Words];
  UINT8 Data[6];
  UINT8 Size = 0;
  switch (Setting->Format) {
    case FormatIp:
      Size = 4;
      if (!ParseAddress(Value, 4, '.', 10, 3, Data)) {
        return ToolUsageError(Tool, EFI_TEXT("not an IP address (a.b.c.d, 0 to 255 each)"),
                              Value);
      }
      break;
    case FormatMac:
      Size = 6;
      if (!ParseAddress(Value, 6, ':', 16, 2, Data)) {
        return ToolUsageError(Tool, EFI_TEXT("not a MAC address (six hex bytes, x:x:x:x:x:x)"),
                              Value);
      }
      break;
    default: {  // FormatIpSource
      BOOLEAN Known = FALSE;
      for (UINT8 Source = 0; Source < 4; Source++) {
        if (ToolSame(Value, IpSourceWords[Source])) {
          Data[0] = Source;
          Known = TRUE;
        }
      }
      if (!Known) return ToolUsageError(Tool, EFI_TEXT("unknown ipsrc"), Value);
      Size = 1;
      break;
    }
  }

  Status = CheckLanChannel(Tool, EFI_TEXT("lan set"), Channel);
  if (EFI_ERROR(Status)) return Status;
  if (Setting->Name != nullptr) {
    ToolPrint(Tool, EFI_TEXT("Setting LAN %a to "), Setting->Name);
    if (Setting->Format == FormatIp) {
      PrintIp(Tool, Data);
    } else {
      PrintMac(Tool, Data);
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
  return WriteParam(Tool, Channel, Setting->Param, Data, Size);
}

const TOOL_COMMAND LanRows[] = {
    {{"lan", "print"},
     0,
     1,
     TRUE,
     LanPrint,
     EFI_TEXT("lan print [<channel>]"),
     EFI_TEXT("LAN configuration, as ipmitool prints it")},
    {{"lan", "set"},
     2,
     4,
     TRUE,
     LanSet,
     EFI_TEXT("lan set <channel> <setting>\n"
              "  ipaddr <x.x.x.x>             the channel's IP address\n"
              "  netmask <x.x.x.x>            its subnet mask\n"
              "  macaddr <x:x:x:x:x:x>        its MAC address\n"
              "  defgw ipaddr <x.x.x.x>       the default gateway's IP address\n"
              "  ipsrc none|static|dhcp|bios  where the address comes from\n"
              "  access on|off                always available, or disabled"),
     EFI_TEXT("a LAN setting, one of these:")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupLan = {
    "lan",
    EFI_TEXT("  channel: 1 to 11, a LAN channel; lan print takes the first one without it\n"),
    TOOL_ROWS(LanRows)};

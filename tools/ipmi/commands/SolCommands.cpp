// sol: Serial over LAN configuration and the users' SOL payload access, in
// ipmitool's words.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// Set/Get SOL Configuration Parameters' own completion codes (IPMI v2.0
// tables 26-3 and 26-4).
const IPMI_NAME SolCodes[] = {
    {IpmiCompletionParamNotSupported, "parameter not supported"},
    {0x81, "attempt to set set-in-progress when not in set-complete state"},
    {0x82, "attempt to write a read-only parameter"},
};

// The SOL configuration parameters (IPMI v2.0 table 26-5) that sol info
// shows, by selector, with ipmitool's names for them.
struct SOL_PARAMETER {
  const char *Name;
  UINT8 Size;  // data bytes
};
const SOL_PARAMETER SolParameters[] = {
    {"Set In Progress", IpmiSolSizes[IpmiParamSetInProgress]},
    {"Enable", IpmiSolSizes[IpmiSolEnable]},
    {"Authentication", IpmiSolSizes[IpmiSolAuthentication]},
    {"Character Interval", IpmiSolSizes[IpmiSolInterval]},
    {"Retry", IpmiSolSizes[IpmiSolRetry]},
    {"Nonvolatile Bitrate", IpmiSolSizes[IpmiSolNonVolatileRate]},
    {"Volatile Bitrate", IpmiSolSizes[IpmiSolVolatileRate]},
    {"Payload Channel", IpmiSolSizes[IpmiSolPayloadChannel]},
    {"Payload Port", IpmiSolSizes[IpmiSolPayloadPort]},
};
constexpr UINTN SolParameterCount = sizeof(SolParameters) / sizeof(SolParameters[0]);
static_assert(SolParameterCount == sizeof(IpmiSolSizes), "one row per selector");

// Without a LAN session there is no port of one's own to assume: the RMCP
// port, where a BMC serves LAN sessions unless told otherwise.
constexpr UINT16 RmcpPort = 623;

// A value of a parameter's field: the word sol set takes and the text sol
// info shows.
struct SOL_CHOICE {
  const char *Word;
  UINT8 Value;
  const char *Text;
};
const SOL_CHOICE InProgressChoices[] = {
    {"set-complete", 0, "set-complete"},
    {"set-in-progress", 1, "set-in-progress"},
    {"commit-write", 2, "commit-write"},
};
const SOL_CHOICE FlagChoices[] = {{"true", 1, "true"}, {"false", 0, "false"}};
const SOL_CHOICE PrivilegeChoices[] = {
    {"user", 2, nullptr}, {"operator", 3, nullptr}, {"admin", 4, nullptr}, {"oem", 5, nullptr}};
// Bit rates, parameters 5 and 6 bits 3:0.
const SOL_CHOICE BitRateChoices[] = {
    {"serial", 0, "IPMI-Over-Serial-Setting"},
    {"9.6", 6, "9.6"},
    {"19.2", 7, "19.2"},
    {"38.4", 8, "38.4"},
    {"57.6", 9, "57.6"},
    {"115.2", 10, "115.2"},
};

template <UINTN N>
const SOL_CHOICE *ChoiceByValue(const SOL_CHOICE (&Choices)[N], UINT8 Value) {
  for (const SOL_CHOICE &Choice : Choices) {
    if (Choice.Value == Value) return &Choice;
  }
  return nullptr;
}

// ---- reading ----

struct SOL_CONFIG {
  UINT8 Data[SolParameterCount][2];
};

// One parameter into Config. An Optional one the BMC lacks (80h) is left
// zero and said so, as ipmitool does, on Err. Other refusals and short
// answers fail.
EFI_STATUS ReadParameter(IPMI_TOOL *Tool, const CHAR16 *Command, UINT8 Channel, UINT8 Selector,
                         BOOLEAN Optional, SOL_CONFIG *Config) {
  const SOL_PARAMETER &Parameter = SolParameters[Selector];
  CHAR16 What[96];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("%s: Get SOL Configuration Parameter %d (%a)"),
                Command, (UINT32)Selector, Parameter.Name);
  const UINT8 Request[] = {Channel, Selector, 0x00, 0x00};
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnTransport, IpmiCmdGetSolConfig, Request,
                                   sizeof(Request), &R);
  if (EFI_ERROR(Status)) return Status;
  Config->Data[Selector][0] = Config->Data[Selector][1] = 0;
  if (Optional && R.CompletionCode == IpmiCompletionParamNotSupported) {
    ToolError(Tool, EFI_TEXT("Info: SOL parameter '%a (%d)' not supported"), Parameter.Name,
              (UINT32)Selector);
    if (Selector == IpmiSolPayloadChannel) {
      Config->Data[Selector][0] = Channel;
      ToolError(Tool, EFI_TEXT(" - defaulting to 0x%s"), ToolHex(Channel, 2).Text);
    } else if (Selector == IpmiSolPayloadPort) {
      Config->Data[Selector][0] = (UINT8)RmcpPort;
      Config->Data[Selector][1] = (UINT8)(RmcpPort >> 8);
      ToolError(Tool, EFI_TEXT(" - defaulting to %d"), (UINT32)RmcpPort);
    }
    ToolError(Tool, EFI_TEXT("\n"));
    return EFI_SUCCESS;
  }
  // The parameter revision comes first.
  Status = ToolCheckResponseCodes(Tool, What, &R, 1 + Parameter.Size, SolCodes,
                                  sizeof(SolCodes) / sizeof(SolCodes[0]));
  if (EFI_ERROR(Status)) return Status;
  for (UINTN Index = 0; Index < Parameter.Size; Index++) {
    Config->Data[Selector][Index] = R.Data[1 + Index];
  }
  return EFI_SUCCESS;
}

// "Unknown (0x0A)": ipmitool's upper-case hex (gnu-efi's %x) for values
// without a name.
VOID PrintUnknown(IPMI_TOOL *Tool, UINT8 Value) {
  ToolPrint(Tool, EFI_TEXT(" Unknown (0x%02x)\n"), Value);
}

template <UINTN N>
VOID PrintChoice(IPMI_TOOL *Tool, const char *Name, const SOL_CHOICE (&Choices)[N], UINT8 Value) {
  ToolField(Tool, Name, 32);
  const SOL_CHOICE *Choice = ChoiceByValue(Choices, Value);
  if (Choice == nullptr) {
    PrintUnknown(Tool, Value);
  } else {
    ToolPrint(Tool, EFI_TEXT(" %a\n"), Choice->Text);
  }
}

VOID PrintNumber(IPMI_TOOL *Tool, const char *Name, UINT32 Value) {
  ToolField(Tool, Name, 32);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Value);
}

EFI_STATUS SolInfo(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  // All of it first, as ipmitool reads it: what the BMC lacks is said before
  // the listing.
  SOL_CONFIG Config;
  for (UINT8 Selector = 0; Selector < SolParameterCount; Selector++) {
    Status = ReadParameter(Tool, EFI_TEXT("sol info"), Channel, Selector, TRUE, &Config);
    if (EFI_ERROR(Status)) return Status;
  }
  const UINT8(*D)[2] = Config.Data;
  PrintChoice(Tool, "Set in progress", InProgressChoices, D[IpmiParamSetInProgress][0] & 0x03);
  PrintChoice(Tool, "Enabled", FlagChoices, D[1][0] & 0x01);
  PrintChoice(Tool, "Force Encryption", FlagChoices, (D[IpmiSolAuthentication][0] >> 7) & 1);
  PrintChoice(Tool, "Force Authentication", FlagChoices, (D[IpmiSolAuthentication][0] >> 6) & 1);
  ToolField(Tool, "Privilege Level", 32);
  UINT8 Privilege = D[IpmiSolAuthentication][0] & 0x0F;
  const char *Level = ToolPrivilegeName(Privilege);
  if (Level == nullptr) {
    PrintUnknown(Tool, Privilege);
  } else {
    ToolPrint(Tool, EFI_TEXT(" %a\n"), Level);
  }
  // Accumulation in 5 ms steps, retries in 10 ms steps.
  PrintNumber(Tool, "Character Accumulate Level (ms)", D[IpmiSolInterval][0] * 5u);
  PrintNumber(Tool, "Character Send Threshold", D[IpmiSolInterval][1]);
  PrintNumber(Tool, "Retry Count", D[IpmiSolRetry][0] & 0x07);
  PrintNumber(Tool, "Retry Interval (ms)", D[IpmiSolRetry][1] * 10u);
  PrintChoice(Tool, "Volatile Bit Rate (kbps)", BitRateChoices, D[IpmiSolVolatileRate][0] & 0x0F);
  PrintChoice(Tool, "Non-Volatile Bit Rate (kbps)", BitRateChoices,
              D[IpmiSolNonVolatileRate][0] & 0x0F);
  ToolField(Tool, "Payload Channel", 32);
  UINT8 PayloadChannel = D[IpmiSolPayloadChannel][0] & 0x0F;
  ToolPrint(Tool, EFI_TEXT(" %d (0x%s)\n"), PayloadChannel, ToolHex(PayloadChannel, 2).Text);
  PrintNumber(Tool, "Payload Port", ToolWord(D[IpmiSolPayloadPort]));
  return EFI_SUCCESS;
}

// ---- setting ----

// What sol set takes: the field a name stands for. Shared parameters hold
// other fields beside it, which are read first and kept.
struct SOL_SETTING {
  const char *Word;
  UINT8 Selector;
  UINT8 Byte;  // of the parameter's data
  UINT8 Mask;  // the field's bits in that byte
  const SOL_CHOICE *Choices;  // nullptr: a number from Min to Max
  UINTN ChoiceCount;
  UINT16 Min, Max;  // Max above FFh: a two-byte number
  const CHAR16 *Takes;  // for the error of a bad value
};
#define SOL_CHOICES(Choices) Choices, sizeof(Choices) / sizeof((Choices)[0])
const SOL_SETTING SolSettings[] = {
    {"set-in-progress", IpmiParamSetInProgress, 0, 0x03, SOL_CHOICES(InProgressChoices), 0, 0,
     EFI_TEXT("set-complete, set-in-progress or commit-write")},
    {"enabled", 1, 0, 0x01, SOL_CHOICES(FlagChoices), 0, 0, EFI_TEXT("true or false")},
    {"force-encryption", IpmiSolAuthentication, 0, 0x80, SOL_CHOICES(FlagChoices), 0, 0,
     EFI_TEXT("true or false")},
    {"force-authentication", IpmiSolAuthentication, 0, 0x40, SOL_CHOICES(FlagChoices), 0, 0,
     EFI_TEXT("true or false")},
    {"privilege-level", IpmiSolAuthentication, 0, 0x0F, SOL_CHOICES(PrivilegeChoices), 0, 0,
     EFI_TEXT("user, operator, admin or oem")},
    {"character-accumulate-level", IpmiSolInterval, 0, 0xFF, nullptr, 0, 1, 0xFF,
     EFI_TEXT("a number of 5 ms steps from 1 to 255")},
    {"character-send-threshold", IpmiSolInterval, 1, 0xFF, nullptr, 0, 0, 0xFF,
     EFI_TEXT("a number from 0 to 255")},
    {"retry-count", IpmiSolRetry, 0, 0x07, nullptr, 0, 0, 7, EFI_TEXT("a number from 0 to 7")},
    {"retry-interval", IpmiSolRetry, 1, 0xFF, nullptr, 0, 0, 0xFF,
     EFI_TEXT("a number of 10 ms steps from 0 to 255")},
    {"non-volatile-bit-rate", IpmiSolNonVolatileRate, 0, 0x0F, SOL_CHOICES(BitRateChoices), 0, 0,
     EFI_TEXT("serial, 9.6, 19.2, 38.4, 57.6 or 115.2")},
    {"volatile-bit-rate", IpmiSolVolatileRate, 0, 0x0F, SOL_CHOICES(BitRateChoices), 0, 0,
     EFI_TEXT("serial, 9.6, 19.2, 38.4, 57.6 or 115.2")},
    {"port", IpmiSolPayloadPort, 0, 0xFF, nullptr, 0, 0, 0xFFFF, EFI_TEXT("a number from 0 to 65535")},
};
#undef SOL_CHOICES

BOOLEAN IsShared(UINT8 Selector) {
  return Selector == IpmiSolAuthentication || Selector == IpmiSolInterval || Selector == IpmiSolRetry;
}

// The value Text names for Setting, in its place; FALSE when it names none.
BOOLEAN ParseSetting(const SOL_SETTING &Setting, const CHAR16 *Text, UINT16 *Value) {
  if (Setting.Choices == nullptr) {
    UINT64 Number;
    if (!ToolParseNumber(Text, Setting.Max, &Number) || Number < Setting.Min) return FALSE;
    *Value = (UINT16)Number;
    return TRUE;
  }
  for (UINTN Index = 0; Index < Setting.ChoiceCount; Index++) {
    if (ToolSame(Text, Setting.Choices[Index].Word)) {
      UINT8 Shift = 0;
      while (((Setting.Mask >> Shift) & 1) == 0) Shift++;
      *Value = (UINT16)(Setting.Choices[Index].Value << Shift);
      return TRUE;
    }
  }
  return FALSE;
}

// Set SOL Configuration Parameters; Loud names a refusal, otherwise only a
// failed exchange is named.
EFI_STATUS WriteParameter(IPMI_TOOL *Tool, UINT8 Channel, UINT8 Selector, const UINT8 *Data,
                          BOOLEAN Loud) {
  const SOL_PARAMETER &Parameter = SolParameters[Selector];
  CHAR16 What[96];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("sol set: Set SOL Configuration Parameter %d (%a)"),
                (UINT32)Selector, Parameter.Name);
  UINT8 Request[4] = {Channel, Selector, Data[0], Data[1]};
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnTransport, IpmiCmdSetSolConfig, Request,
                                   2u + Parameter.Size, &R);
  if (EFI_ERROR(Status)) return Status;
  if (R.CompletionCode == 0) return EFI_SUCCESS;
  return Loud ? ToolCheckResponseCodes(Tool, What, &R, 0, SolCodes,
                                       sizeof(SolCodes) / sizeof(SolCodes[0]))
              : EFI_DEVICE_ERROR;
}

EFI_STATUS WriteProgress(IPMI_TOOL *Tool, UINT8 Channel, UINT8 State, BOOLEAN Loud) {
  const UINT8 Data[2] = {State, 0};
  return WriteParameter(Tool, Channel, IpmiParamSetInProgress, Data, Loud);
}

EFI_STATUS SolSet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const SOL_SETTING *Setting = nullptr;
  for (const SOL_SETTING &Row : SolSettings) {
    if (ToolSame(Argv[0], Row.Word)) Setting = &Row;
  }
  if (Setting == nullptr) return ToolUsageError(Tool, EFI_TEXT("unknown SOL parameter"), Argv[0]);
  UINT16 Value = 0;
  if (!ParseSetting(*Setting, Argv[1], &Value)) {
    CHAR16 Why[128];
    UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("%a takes %s, not"), Setting->Word, Setting->Takes);
    return ToolUsageError(Tool, Why, Argv[1]);
  }
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 2 ? ToolParseChannel(Tool, Argv[2], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;

  UINT8 Selector = Setting->Selector;
  SOL_CONFIG Config;
  Config.Data[Selector][0] = Config.Data[Selector][1] = 0;
  if (IsShared(Selector)) {
    // Without the other fields' values there is nothing to keep them by: a
    // BMC without the parameter fails here.
    Status = ReadParameter(Tool, EFI_TEXT("sol set"), Channel, Selector, FALSE, &Config);
    if (EFI_ERROR(Status)) return Status;
  }
  UINT8 *Data = Config.Data[Selector];
  if (Setting->Max > 0xFF) {
    Data[0] = (UINT8)Value;
    Data[1] = (UINT8)(Value >> 8);
  } else {
    Data[Setting->Byte] = (UINT8)((Data[Setting->Byte] & ~Setting->Mask) | Value);
  }
  if (Selector == IpmiParamSetInProgress) return WriteParameter(Tool, Channel, Selector, Data, TRUE);

  // Between set-in-progress and set-complete, as ipmitool writes them; the
  // commit is optional to a BMC, so its refusal goes unsaid.
  Status = WriteProgress(Tool, Channel, 0x01, TRUE);
  if (EFI_ERROR(Status)) return Status;
  Status = WriteParameter(Tool, Channel, Selector, Data, TRUE);
  if (Status == EFI_DEVICE_ERROR || !EFI_ERROR(Status)) {
    if (!EFI_ERROR(Status)) WriteProgress(Tool, Channel, 0x02, FALSE);
    EFI_STATUS Complete = WriteProgress(Tool, Channel, 0x00, !EFI_ERROR(Status));
    if (!EFI_ERROR(Status)) Status = Complete;
  }
  return Status;
}

// ---- payload access ----

struct PAYLOAD_ACTION {
  const char *Word;
  UINT8 Operation;  // Set User Payload Access byte 2 bits 7:6; Status: read
};
constexpr UINT8 PayloadStatus = 0xFF;
const PAYLOAD_ACTION PayloadActions[] = {
    {"enable", IpmiPayloadEnable}, {"disable", IpmiPayloadDisable}, {"status", PayloadStatus}};

EFI_STATUS SolPayload(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const PAYLOAD_ACTION *Action = ToolChoose(Argv[0], PayloadActions);
  if (Action == nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("payload enable, disable or status, not"), Argv[0]);
  }
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 1 ? ToolParseChannel(Tool, Argv[1], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  UINT64 User = 1;
  if (Argc > 2 && (!ToolParseNumber(Argv[2], 63, &User) || User == 0)) {
    return ToolUsageError(Tool, EFI_TEXT("a user id is 1 to 63, not"), Argv[2]);
  }
  IPMI_RESPONSE R;
  if (Action->Operation == PayloadStatus) {
    const UINT8 Request[] = {Channel, (UINT8)User};
    Status = ToolRequest(Tool, EFI_TEXT("sol payload status: Get User Payload Access"),
                         IpmiNetFnApp, IpmiCmdGetUserPayloadAccess, Request, sizeof(Request), &R, 4);
    if (EFI_ERROR(Status)) return Status;
    ToolPrint(Tool, EFI_TEXT("User %d on channel %d is %a\n"), (UINT32)User, Channel,
              (R.Data[0] & IpmiPayloadSol) != 0 ? "enabled" : "disabled");
    return EFI_SUCCESS;
  }
  const UINT8 Request[] = {Channel, (UINT8)(User | Action->Operation), IpmiPayloadSol, 0, 0, 0};
  return ToolRequest(Tool, EFI_TEXT("sol payload: Set User Payload Access"), IpmiNetFnApp,
                     IpmiCmdSetUserPayloadAccess, Request, sizeof(Request), &R, 0);
}

const TOOL_COMMAND SolRows[] = {
    {{"sol", "info"},
     0,
     1,
     TRUE,
     SolInfo,
     EFI_TEXT("sol info [<channel>]"),
     EFI_TEXT("the SOL configuration")},
    {{"sol", "set"},
     2,
     3,
     TRUE,
     SolSet,
     EFI_TEXT("sol set <parameter> <value> [<channel>]"),
     EFI_TEXT("one SOL configuration parameter")},
    {{"sol", "payload"},
     1,
     3,
     TRUE,
     SolPayload,
     EFI_TEXT("sol payload enable|disable|status [<channel>] [<user id>]"),
     EFI_TEXT("a user's SOL payload access")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupSol = {
    "sol",
    EFI_TEXT("  parameters and values:\n"
             "    set-in-progress             set-complete | set-in-progress | commit-write\n"
             "    enabled                     true | false\n"
             "    force-encryption            true | false\n"
             "    force-authentication        true | false\n"
             "    privilege-level             user | operator | admin | oem\n"
             "    character-accumulate-level  <in 5 ms increments, 1 to 255>\n"
             "    character-send-threshold    N\n"
             "    retry-count                 N (0 to 7)\n"
             "    retry-interval              <in 10 ms increments>\n"
             "    non-volatile-bit-rate       serial | 9.6 | 19.2 | 38.4 | 57.6 | 115.2\n"
             "    volatile-bit-rate           serial | 9.6 | 19.2 | 38.4 | 57.6 | 115.2\n"
             "    port                        N (the payload's UDP port)\n"
             "  channel: 0 to 11, 14 (this one, the default) or 15\n"
             "  user id: 1 to 63, 1 by default\n"),
    TOOL_ROWS(SolRows)};

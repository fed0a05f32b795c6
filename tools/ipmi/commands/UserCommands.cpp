// user list, set name, set password, enable, disable and priv (IPMI v2.0
// sections 22.26 to 22.30), with ipmitool's texts and layout.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINT8 CmdSetUserAccess = 0x43;
constexpr UINT8 CmdGetUserAccess = 0x44;
constexpr UINT8 CmdSetUserName = 0x45;
constexpr UINT8 CmdGetUserName = 0x46;
constexpr UINT8 CmdSetUserPassword = 0x47;

// Set User Password operations.
constexpr UINT8 OpDisable = 0x00;
constexpr UINT8 OpEnable = 0x01;
constexpr UINT8 OpSetPassword = 0x02;
constexpr UINT8 Password20 = 0x80;  // in the user id byte: a 20-byte password

constexpr UINT8 MaxUserId = 63;
constexpr UINTN NameSize = 16;
constexpr UINTN PasswordMax = 20;

// Get User Access byte 4.
constexpr UINT8 AccessCallbackOnly = 0x40;
constexpr UINT8 AccessLinkAuth = 0x20;
constexpr UINT8 AccessIpmiMessaging = 0x10;

EFI_STATUS ParseUserId(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Id) {
  UINT64 Value;
  if (!ToolParseNumber(Text, MaxUserId, &Value) || Value == 0) {
    return ToolUsageError(Tool, EFI_TEXT("a user id is 1 to 63, not"), Text);
  }
  *Id = (UINT8)Value;
  return EFI_SUCCESS;
}

// Text, then blanks up to Width columns (at least one where it fills them).
VOID PrintPadded(IPMI_TOOL *Tool, const CHAR16 *Text, UINTN Width) {
  ToolPrint(Tool, EFI_TEXT("%s"), Text);
  UINTN Length = StrLen(Text);
  do {
    ToolPrint(Tool, EFI_TEXT(" "));
  } while (++Length < Width);
}

VOID PrintUserRow(IPMI_TOOL *Tool, UINT8 Id, const CHAR16 *Name, UINT8 Access) {
  CHAR16 Number[4];
  UnicodeSPrint(Number, sizeof(Number), EFI_TEXT("%d"), Id);
  PrintPadded(Tool, Number, 4);
  PrintPadded(Tool, Name, 17);
  PrintPadded(Tool, (Access & AccessCallbackOnly) ? EFI_TEXT("false") : EFI_TEXT("true"), 8);
  PrintPadded(Tool, (Access & AccessLinkAuth) ? EFI_TEXT("true") : EFI_TEXT("false"), 11);
  PrintPadded(Tool, (Access & AccessIpmiMessaging) ? EFI_TEXT("true") : EFI_TEXT("false"), 11);
  const char *Privilege = ToolPrivilegeName(Access & 0x0F);
  if (Privilege != nullptr) {
    ToolPrint(Tool, EFI_TEXT("%a\n"), Privilege);
  } else {
    ToolPrint(Tool, EFI_TEXT("Unknown (0x%s)\n"), ToolHex(Access & 0x0F, 2).Text);
  }
}

EFI_STATUS UserList(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("user list");
  UINT8 Channel = ToolChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;

  // The first answer says how many ids the BMC has.
  UINT8 Count = 1;
  for (UINT8 Id = 1; Id <= Count; Id++) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    const UINT8 Request[] = {Channel, Id};
    IPMI_RESPONSE Access;
    Status = ToolRequest(Tool, EFI_TEXT("user list: Get User Access"), IpmiNetFnApp,
                         CmdGetUserAccess, Request, sizeof(Request), &Access, 4);
    if (EFI_ERROR(Status)) return Status;
    if (Id == 1) {
      Count = Access.Data[0] & 0x3F;
      ToolPrint(Tool, EFI_TEXT("ID  Name\t     Callin  Link Auth\tIPMI Msg   Channel Priv Limit\n"));
    }

    // A user without a name (the anonymous one) may be answered with a
    // completion code: an empty name, as ipmitool shows it. A name is all
    // of its 16 bytes, zeros after the text.
    IPMI_RESPONSE NameResponse;
    const CHAR16 *NameWhat = EFI_TEXT("user list: Get User Name");
    Status = ToolExchange(Tool, NameWhat, IpmiNetFnApp, CmdGetUserName, &Id, 1, &NameResponse);
    if (!EFI_ERROR(Status) && NameResponse.CompletionCode == 0) {
      Status = ToolCheckResponse(Tool, NameWhat, &NameResponse, NameSize);
    }
    if (EFI_ERROR(Status)) return Status;
    CHAR16 Name[NameSize + 1];
    UINTN Length = 0;
    if (NameResponse.CompletionCode == 0) {
      for (; Length < NameSize && Length < NameResponse.DataSize; Length++) {
        UINT8 Byte = NameResponse.Data[Length];
        if (Byte == 0) break;
        Name[Length] = (CHAR16)Byte;
      }
    }
    Name[Length] = 0;
    PrintUserRow(Tool, Id, Name, Access.Data[3]);
  }
  return EFI_SUCCESS;
}

// ASCII only: IPMI names and passwords are bytes.
BOOLEAN ToAscii(const CHAR16 *Text, UINT8 *Bytes, UINTN Capacity, UINTN *Length) {
  UINTN Index = 0;
  for (; Text[Index] != 0; Index++) {
    if (Text[Index] > 0x7E || Index >= Capacity) return FALSE;
    Bytes[Index] = (UINT8)Text[Index];
  }
  *Length = Index;
  return TRUE;
}

EFI_STATUS SetName(IPMI_TOOL *Tool, UINT8 Id, const CHAR16 *Text) {
  UINT8 Request[1 + NameSize] = {Id};
  UINTN Length;
  if (StrLen(Text) > NameSize) {
    return ToolUsageError(Tool, EFI_TEXT("a user name has at most 16 characters, not"), Text);
  }
  if (!ToAscii(Text, Request + 1, NameSize, &Length)) {
    return ToolUsageError(Tool, EFI_TEXT("a user name is ASCII, not"), Text);
  }
  IPMI_RESPONSE Response;
  return ToolRequest(Tool, EFI_TEXT("user set name: Set User Name"), IpmiNetFnApp,
                     CmdSetUserName, Request, sizeof(Request), &Response, 0);
}

// One line from the console without echo: Enter ends it, backspace (or
// Delete) takes back a character, Esc or Ctrl-C gives up. Keys beyond Capacity are
// counted, not kept, so that an overlong entry is refused rather than cut.
EFI_STATUS ReadSecret(IPMI_TOOL *Tool, const CHAR16 *Prompt, UINT8 *Bytes, UINTN Capacity,
                      UINTN *Length) {
  ToolError(Tool, EFI_TEXT("%s"), Prompt);
  *Length = 0;
  if (Tool->In == nullptr) return EFI_NOT_READY;
  for (;;) {
    EFI_INPUT_KEY Key;
    if (EFI_ERROR(ToolReadKey(Tool, &Key))) break;
    if (Key.ScanCode == SCAN_ESC || Key.UnicodeChar == 0x03) {
      ToolError(Tool, EFI_TEXT("\n"));
      return EFI_ABORTED;
    }
    if (Key.UnicodeChar == CHAR_CARRIAGE_RETURN || Key.UnicodeChar == CHAR_LINEFEED) {
      ToolError(Tool, EFI_TEXT("\n"));
      return EFI_SUCCESS;
    }
    // Some terminals send DEL for the Backspace key.
    if (Key.UnicodeChar == CHAR_BACKSPACE || Key.UnicodeChar == 0x7F ||
        Key.ScanCode == SCAN_DELETE) {
      if (*Length > 0) --*Length;
    } else if (Key.UnicodeChar >= 0x20 && Key.UnicodeChar <= 0x7E) {
      if (*Length < Capacity) Bytes[*Length] = (UINT8)Key.UnicodeChar;
      ++*Length;
    }
  }
  ToolError(Tool, EFI_TEXT("\n"));
  return EFI_NOT_READY;
}

// Asks twice; the two entries must agree. Only the lengths are ever shown.
EFI_STATUS PromptPassword(IPMI_TOOL *Tool, UINT8 Id, UINT8 *Password, UINTN *Length) {
  CHAR16 Prompt[32];
  UnicodeSPrint(Prompt, sizeof(Prompt), EFI_TEXT("Password for user %d: "), Id);
  UINT8 Again[PasswordMax + 1];
  UINTN AgainLength = 0;
  EFI_STATUS Status = ReadSecret(Tool, Prompt, Password, PasswordMax + 1, Length);
  if (!EFI_ERROR(Status)) Status = ReadSecret(Tool, Prompt, Again, PasswordMax + 1, &AgainLength);
  BOOLEAN Same = !EFI_ERROR(Status) && AgainLength == *Length;
  for (UINTN Index = 0; Same && Index < *Length && Index <= PasswordMax; Index++) {
    Same = Password[Index] == Again[Index];
  }
  ZeroMem(Again, sizeof(Again));
  if (Status == EFI_ABORTED) {
    ToolError(Tool, EFI_TEXT("ipmi: user set password: given up at the prompt: EFI_ABORTED\n"));
    return EFI_ABORTED;
  }
  if (EFI_ERROR(Status)) return ToolFail(Tool, EFI_TEXT("user set password: the console"), Status);
  if (!Same) {
    ToolError(Tool,
              EFI_TEXT("ipmi: user set password: the passwords do not match; nothing was set: "
                       "EFI_INVALID_PARAMETER\n"));
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

EFI_STATUS SetPassword(IPMI_TOOL *Tool, UINT8 Id, UINTN Argc, CHAR16 **Argv) {
  UINTN Size = 0;  // 16 or 20; 0: the password's length decides
  if (Argc > 1) {
    UINT64 Value;
    if (!ToolParseNumber(Argv[1], 20, &Value) || (Value != 16 && Value != 20)) {
      return ToolUsageError(Tool, EFI_TEXT("a password size is 16 or 20, not"), Argv[1]);
    }
    Size = (UINTN)Value;
  }
  // One spare byte: an entry of 21 is seen as too long.
  UINT8 Password[PasswordMax + 1] = {};
  UINTN Length = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  if (Argc > 0) {
    // Never echoed, not even in an error.
    if (StrLen(Argv[0]) > PasswordMax) {
      Length = PasswordMax + 1;
    } else if (!ToAscii(Argv[0], Password, PasswordMax, &Length)) {
      ToolError(Tool, EFI_TEXT("ipmi: user set password: a password is ASCII: "
                               "EFI_INVALID_PARAMETER\n"));
      ToolPrintUsage(Tool, Tool->Group, TRUE);
      return EFI_INVALID_PARAMETER;
    }
  } else {
    Status = PromptPassword(Tool, Id, Password, &Length);
  }
  UINTN Limit = Size != 0 ? Size : PasswordMax;
  if (!EFI_ERROR(Status) && Length > Limit) {
    ToolError(Tool,
              EFI_TEXT("ipmi: user set password: a password has at most %d characters here: "
                       "EFI_INVALID_PARAMETER\n"),
              Limit);
    ToolPrintUsage(Tool, Tool->Group, TRUE);
    Status = EFI_INVALID_PARAMETER;
  }
  if (!EFI_ERROR(Status)) {
    if (Size == 0) Size = Length > 16 ? 20 : 16;
    UINT8 Request[2 + PasswordMax] = {(UINT8)(Id | (Size == 20 ? Password20 : 0)), OpSetPassword};
    CopyMem(Request + 2, Password, Length);
    IPMI_RESPONSE Response;
    Status = ToolRequest(Tool, EFI_TEXT("user set password: Set User Password"), IpmiNetFnApp,
                         CmdSetUserPassword, Request, (UINT32)(2 + Size), &Response, 0);
    ZeroMem(Request, sizeof(Request));
    if (!EFI_ERROR(Status)) {
      ToolPrint(Tool, EFI_TEXT("Set User Password command successful (user %d)\n"), Id);
    }
  }
  ZeroMem(Password, sizeof(Password));
  return Status;
}

EFI_STATUS UserSet(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  BOOLEAN Name = ToolSame(Argv[0], "name");
  if (!Name && !ToolSame(Argv[0], "password")) {
    return ToolUsageError(Tool, EFI_TEXT("user set takes name or password, not"), Argv[0]);
  }
  if (Name && Argc != 3) {
    return ToolUsageError(Tool, EFI_TEXT("user set name takes <user id> <name>"), nullptr);
  }
  UINT8 Id = 0;
  EFI_STATUS Status = ParseUserId(Tool, Argv[1], &Id);
  if (EFI_ERROR(Status)) return Status;
  return Name ? SetName(Tool, Id, Argv[2]) : SetPassword(Tool, Id, Argc - 2, Argv + 2);
}

EFI_STATUS EnableOrDisable(IPMI_TOOL *Tool, CHAR16 **Argv, UINT8 Operation) {
  UINT8 Id = 0;
  EFI_STATUS Status = ParseUserId(Tool, Argv[0], &Id);
  if (EFI_ERROR(Status)) return Status;
  // The password field goes along, zero, as ipmitool sends it.
  UINT8 Request[2 + 16] = {Id, Operation};
  IPMI_RESPONSE Response;
  return ToolRequest(Tool,
                     Operation == OpEnable ? EFI_TEXT("user enable: Set User Password")
                                           : EFI_TEXT("user disable: Set User Password"),
                     IpmiNetFnApp, CmdSetUserPassword, Request, sizeof(Request), &Response, 0);
}

EFI_STATUS UserEnable(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  return EnableOrDisable(Tool, Argv, OpEnable);
}

EFI_STATUS UserDisable(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  return EnableOrDisable(Tool, Argv, OpDisable);
}

EFI_STATUS UserPriv(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Id = 0;
  EFI_STATUS Status = ParseUserId(Tool, Argv[0], &Id);
  if (EFI_ERROR(Status)) return Status;
  UINT64 Level;
  if (!ToolParseNumber(Argv[1], 0x0F, &Level) || Level == 0 || (Level > 5 && Level != 0x0F)) {
    return ToolUsageError(Tool, EFI_TEXT("a privilege level is 1 to 5 or 15, not"), Argv[1]);
  }
  UINT8 Channel = ToolChannelCurrent;
  Status = Argc > 2 ? ToolParseChannel(Tool, Argv[2], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  // Byte 1 without its "change" bit: only the privilege limit is set; the
  // session limit 0 leaves the BMC's own.
  const UINT8 Request[] = {Channel, Id, (UINT8)Level, 0};
  IPMI_RESPONSE Response;
  Status = ToolRequest(Tool, EFI_TEXT("user priv: Set User Access"), IpmiNetFnApp,
                       CmdSetUserAccess, Request, sizeof(Request), &Response, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Set Privilege Level command successful (user %d)\n"), Id);
  return EFI_SUCCESS;
}

const TOOL_COMMAND UserRows[] = {
    {{"user", "list"},
     0,
     1,
     TRUE,
     UserList,
     EFI_TEXT("user list [<channel>]"),
     EFI_TEXT("the users: name, flags, privilege limit")},
    {{"user", "set"},
     2,
     4,
     TRUE,
     UserSet,
     EFI_TEXT("user set name <user id> <name>\n"
              "user set password <user id> [<password> [16|20]]"),
     EFI_TEXT("a user's name or password")},
    {{"user", "enable"},
     1,
     1,
     TRUE,
     UserEnable,
     EFI_TEXT("user enable <user id>"),
     EFI_TEXT("let a user log in")},
    {{"user", "disable"},
     1,
     1,
     TRUE,
     UserDisable,
     EFI_TEXT("user disable <user id>"),
     EFI_TEXT("keep a user from logging in")},
    {{"user", "priv"},
     2,
     3,
     TRUE,
     UserPriv,
     EFI_TEXT("user priv <user id> <level> [<channel>]"),
     EFI_TEXT("a user's privilege limit on a channel")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupUser = {
    "user",
    EFI_TEXT("  user id: 1 to 63; name: up to 16 characters; password: up to 20, asked\n"
             "  twice without echo when not given; 16|20: its size on the BMC\n"
             "  level: 1 callback, 2 user, 3 operator, 4 administrator, 5 OEM, 15 no access\n"
             "  channel: 0 to 11, 14 (this one, the default) or 15\n"),
    TOOL_ROWS(UserRows)};

// user summary, list, set name, set password, test, enable, disable and priv
// (IPMI v2.0 sections 22.26 to 22.30), with ipmitool's texts and layout.
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINTN PasswordMax = IpmiPasswordSize20;

// Set User Password's own completion codes (IPMI v2.0 section 22.30), in
// ipmitool's words.
const IPMI_NAME PasswordCodes[] = {
    {0x80, "password incorrect"},
    {0x81, "wrong password size"},
};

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
  PrintPadded(Tool, (Access & IpmiUserCallbackOnly) ? EFI_TEXT("false") : EFI_TEXT("true"), 8);
  PrintPadded(Tool, (Access & IpmiUserLinkAuth) ? EFI_TEXT("true") : EFI_TEXT("false"), 11);
  PrintPadded(Tool, (Access & IpmiUserIpmiMessaging) ? EFI_TEXT("true") : EFI_TEXT("false"),
              11);
  ToolPrintPrivilege(Tool, Access & IpmiUserPrivilegeMask);
  ToolPrint(Tool, EFI_TEXT("\n"));
}

// The BMC's user counts, from user 1's access answer.
EFI_STATUS UserSummary(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  IPMI_RESPONSE Access;
  Status = ToolGetUserAccess(Tool, EFI_TEXT("user summary: Get User Access"), Channel, 1, &Access);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Maximum IDs\t    : %d\n"), Access.Data[0] & IpmiUserCountMask);
  ToolPrint(Tool, EFI_TEXT("Enabled User Count  : %d\n"), Access.Data[1] & IpmiUserCountMask);
  ToolPrint(Tool, EFI_TEXT("Fixed Name Count    : %d\n"), Access.Data[2] & IpmiUserCountMask);
  return EFI_SUCCESS;
}

EFI_STATUS UserList(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("user list");
  UINT8 Channel = IpmiChannelCurrent;
  EFI_STATUS Status = Argc > 0 ? ToolParseChannel(Tool, Argv[0], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;

  // The first answer says how many ids the BMC has.
  UINT8 Count = 1;
  for (UINT8 Id = 1; Id <= Count; Id++) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    IPMI_RESPONSE Access;
    Status = ToolGetUserAccess(Tool, EFI_TEXT("user list: Get User Access"), Channel, Id, &Access);
    if (EFI_ERROR(Status)) return Status;
    if (Id == 1) {
      Count = Access.Data[0] & IpmiUserCountMask;
      ToolPrint(Tool, EFI_TEXT("ID  Name\t     Callin  Link Auth\tIPMI Msg   Channel Priv Limit\n"));
    }
    CHAR16 Name[IpmiUserNameSize + 1];
    Status = ToolGetUserName(Tool, EFI_TEXT("user list: Get User Name"), Id, Name);
    if (EFI_ERROR(Status)) return Status;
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
  UINT8 Request[1 + IpmiUserNameSize] = {Id};
  UINTN Length;
  if (StrLen(Text) > IpmiUserNameSize) {
    return ToolUsageError(Tool, EFI_TEXT("a user name has at most 16 characters, not"), Text);
  }
  if (!ToAscii(Text, Request + 1, IpmiUserNameSize, &Length)) {
    return ToolUsageError(Tool, EFI_TEXT("a user name is ASCII, not"), Text);
  }
  IPMI_RESPONSE Response;
  return ToolRequest(Tool, EFI_TEXT("user set name: Set User Name"), IpmiNetFnApp,
                     IpmiCmdSetUserName, Request, sizeof(Request), &Response, 0);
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

// Asks once, or twice when Twice: the two entries must agree. Only the
// lengths are ever shown.
EFI_STATUS PromptPassword(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Id, BOOLEAN Twice,
                          UINT8 *Password, UINTN *Length) {
  CHAR16 Prompt[32];
  UnicodeSPrint(Prompt, sizeof(Prompt), EFI_TEXT("Password for user %d: "), Id);
  UINT8 Again[PasswordMax + 1];
  UINTN AgainLength = 0;
  EFI_STATUS Status = ReadSecret(Tool, Prompt, Password, PasswordMax + 1, Length);
  if (!EFI_ERROR(Status) && Twice) {
    Status = ReadSecret(Tool, Prompt, Again, PasswordMax + 1, &AgainLength);
  }
  BOOLEAN Same = !Twice || (!EFI_ERROR(Status) && AgainLength == *Length);
  for (UINTN Index = 0; Twice && Same && Index < *Length && Index <= PasswordMax; Index++) {
    Same = Password[Index] == Again[Index];
  }
  ToolScrub(Again, sizeof(Again));
  if (Status == EFI_ABORTED) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: given up at the prompt: EFI_ABORTED\n"), What);
    return EFI_ABORTED;
  }
  if (EFI_ERROR(Status)) {
    CHAR16 Console[48];
    UnicodeSPrint(Console, sizeof(Console), EFI_TEXT("%s: the console"), What);
    return ToolFail(Tool, Console, Status);
  }
  if (!Same) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: the passwords do not match; nothing was set: "
                       "EFI_INVALID_PARAMETER\n"),
              What);
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

// The password from the line, or from the console without one; at most
// Limit characters. Never echoed, not even in an error. Password holds one
// spare byte, so that an entry of 21 is seen as too long.
EFI_STATUS TakePassword(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Id, const CHAR16 *Given,
                        BOOLEAN Twice, UINTN Limit, UINT8 Password[PasswordMax + 1],
                        UINTN *Length) {
  EFI_STATUS Status = EFI_SUCCESS;
  *Length = 0;
  if (Given != nullptr) {
    if (StrLen(Given) > PasswordMax) {
      *Length = PasswordMax + 1;
    } else if (!ToAscii(Given, Password, PasswordMax, Length)) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: a password is ASCII: EFI_INVALID_PARAMETER\n"), What);
      ToolPrintUsage(Tool, Tool->Group, TRUE);
      return EFI_INVALID_PARAMETER;
    }
  } else {
    Status = PromptPassword(Tool, What, Id, Twice, Password, Length);
  }
  if (!EFI_ERROR(Status) && *Length > Limit) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: a password has at most %d characters here: "
                       "EFI_INVALID_PARAMETER\n"),
              What, Limit);
    ToolPrintUsage(Tool, Tool->Group, TRUE);
    Status = EFI_INVALID_PARAMETER;
  }
  return Status;
}

// Set User Password with a password of Size bytes (16 or 20); no copy of it
// is left behind.
EFI_STATUS SendPassword(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Id, UINT8 Operation,
                        const UINT8 *Password, UINTN Length, UINTN Size) {
  UINT8 Request[2 + PasswordMax] = {(UINT8)(Id | (Size == 20 ? IpmiPassword20 : 0)), Operation};
  CopyMem(Request + 2, Password, Length);
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnApp, IpmiCmdSetUserPassword, Request,
                                   (UINT32)(2 + Size), &Response);
  ToolScrub(Request, sizeof(Request));
  if (EFI_ERROR(Status)) return Status;
  return ToolCheckResponseCodes(Tool, What, &Response, 0, IPMI_NAMES(PasswordCodes));
}

// "16" or "20".
EFI_STATUS ParsePasswordSize(IPMI_TOOL *Tool, const CHAR16 *Text, UINTN *Size) {
  UINT64 Value;
  if (!ToolParseNumber(Text, 20, &Value) || (Value != 16 && Value != 20)) {
    return ToolUsageError(Tool, EFI_TEXT("a password size is 16 or 20, not"), Text);
  }
  *Size = (UINTN)Value;
  return EFI_SUCCESS;
}

EFI_STATUS SetPassword(IPMI_TOOL *Tool, UINT8 Id, UINTN Argc, CHAR16 **Argv) {
  UINTN Size = 0;  // 16 or 20; 0: the password's length decides
  EFI_STATUS Status = Argc > 1 ? ParsePasswordSize(Tool, Argv[1], &Size) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  UINT8 Password[PasswordMax + 1] = {};
  UINTN Length = 0;
  Status = TakePassword(Tool, EFI_TEXT("user set password"), Id, Argc > 0 ? Argv[0] : nullptr,
                        TRUE, Size != 0 ? Size : PasswordMax, Password, &Length);
  if (!EFI_ERROR(Status)) {
    if (Size == 0) Size = Length > 16 ? 20 : 16;
    Status = SendPassword(Tool, EFI_TEXT("user set password: Set User Password"), Id,
                          IpmiPasswordSet, Password, Length, Size);
    if (!EFI_ERROR(Status)) {
      ToolPrint(Tool, EFI_TEXT("Set User Password command successful (user %d)\n"), Id);
    }
  }
  ToolScrub(Password, sizeof(Password));
  return Status;
}

// user test <id> <16|20> [<password>]: the BMC compares; the password is
// asked once when not given.
EFI_STATUS UserTest(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Id = 0;
  EFI_STATUS Status = ToolParseUserId(Tool, Argv[0], &Id);
  if (EFI_ERROR(Status)) return Status;
  UINTN Size = 0;
  Status = ParsePasswordSize(Tool, Argv[1], &Size);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Password[PasswordMax + 1] = {};
  UINTN Length = 0;
  Status = TakePassword(Tool, EFI_TEXT("user test"), Id, Argc > 2 ? Argv[2] : nullptr, FALSE,
                        Size, Password, &Length);
  if (!EFI_ERROR(Status)) {
    Status = SendPassword(Tool, EFI_TEXT("user test: Set User Password"), Id, IpmiPasswordTest,
                          Password, Length, Size);
    if (!EFI_ERROR(Status)) ToolPrint(Tool, EFI_TEXT("Success\n"));
  }
  ToolScrub(Password, sizeof(Password));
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
  EFI_STATUS Status = ToolParseUserId(Tool, Argv[1], &Id);
  if (EFI_ERROR(Status)) return Status;
  return Name ? SetName(Tool, Id, Argv[2]) : SetPassword(Tool, Id, Argc - 2, Argv + 2);
}

EFI_STATUS EnableOrDisable(IPMI_TOOL *Tool, CHAR16 **Argv, UINT8 Operation) {
  UINT8 Id = 0;
  EFI_STATUS Status = ToolParseUserId(Tool, Argv[0], &Id);
  if (EFI_ERROR(Status)) return Status;
  // The password field goes along, zero, as ipmitool sends it.
  UINT8 Request[2 + 16] = {Id, Operation};
  IPMI_RESPONSE Response;
  return ToolRequest(Tool,
                     Operation == IpmiUserEnable ? EFI_TEXT("user enable: Set User Password")
                                           : EFI_TEXT("user disable: Set User Password"),
                     IpmiNetFnApp, IpmiCmdSetUserPassword, Request, sizeof(Request), &Response, 0);
}

EFI_STATUS UserEnable(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  return EnableOrDisable(Tool, Argv, IpmiUserEnable);
}

EFI_STATUS UserDisable(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  return EnableOrDisable(Tool, Argv, IpmiUserDisable);
}

EFI_STATUS UserPriv(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT8 Id = 0;
  EFI_STATUS Status = ToolParseUserId(Tool, Argv[0], &Id);
  if (EFI_ERROR(Status)) return Status;
  UINT64 Level;
  if (!ToolParseNumber(Argv[1], 0x0F, &Level) || Level == 0 || (Level > 5 && Level != 0x0F)) {
    return ToolUsageError(Tool, EFI_TEXT("a privilege level is 1 to 5 or 15, not"), Argv[1]);
  }
  UINT8 Channel = IpmiChannelCurrent;
  Status = Argc > 2 ? ToolParseChannel(Tool, Argv[2], &Channel) : EFI_SUCCESS;
  if (EFI_ERROR(Status)) return Status;
  // Byte 1 without its "change" bit: only the privilege limit is set; the
  // session limit 0 leaves the BMC's own.
  const UINT8 Request[] = {Channel, Id, (UINT8)Level, 0};
  IPMI_RESPONSE Response;
  Status = ToolRequest(Tool, EFI_TEXT("user priv: Set User Access"), IpmiNetFnApp,
                       IpmiCmdSetUserAccess, Request, sizeof(Request), &Response, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Set Privilege Level command successful (user %d)\n"), Id);
  return EFI_SUCCESS;
}

const TOOL_COMMAND UserRows[] = {
    {{"user", "summary"},
     0,
     1,
     TRUE,
     UserSummary,
     EFI_TEXT("user summary [<channel>]"),
     EFI_TEXT("how many user ids, enabled, fixed names")},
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
    {{"user", "test"},
     2,
     3,
     TRUE,
     UserTest,
     EFI_TEXT("user test <user id> 16|20 [<password>]"),
     EFI_TEXT("does the BMC hold this password?")},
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
             "  without echo when not given (twice to set it); 16|20: its size on the BMC\n"
             "  level: 1 callback, 2 user, 3 operator, 4 administrator, 5 OEM, 15 no access\n"
             "  channel: 0 to 11, 14 (this one, the default) or 15\n"),
    TOOL_ROWS(UserRows)};

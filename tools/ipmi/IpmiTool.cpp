// The list of command groups, the dispatch and help.
#include "tools/ipmi/IpmiTool.h"

namespace {

const TOOL_COMMAND_GROUP *const ToolGroups[] = {
    &ToolGroupRaw, &ToolGroupMc,     &ToolGroupChassis, &ToolGroupSel,
    &ToolGroupWait, &ToolGroupSmbios, &ToolGroupStatus,
    &ToolGroupLan,
    &ToolGroupUser,
    &ToolGroupChannel,
    &ToolGroupFru,
    &ToolGroupSdr,
    &ToolGroupSol,
};

// For the listing: IpmiToolRun answers help before it looks at the groups.
const TOOL_COMMAND HelpRow = {
    {"help", nullptr}, 0, 0, FALSE, nullptr, EFI_TEXT("help | -h"), EFI_TEXT("this text")};

const CHAR16 *const NumbersNote =
    EFI_TEXT("Numbers are read as ipmitool reads them: 0x hex, a leading 0 octal, otherwise "
             "decimal.\n");

typedef VOID (*SAY)(IPMI_TOOL *Tool, const CHAR16 *Format, ...);

VOID PrintRow(IPMI_TOOL *Tool, SAY Say, const TOOL_COMMAND &Command) {
  constexpr UINTN Column = 31;  // the lines fit 80 columns; a longer usage gets its own line
  Say(Tool, EFI_TEXT("  ipmi %s"), Command.Usage);
  UINTN Length = StrLen(Command.Usage);
  if (Length >= Column) {
    Say(Tool, EFI_TEXT("\n       "));
    Length = 0;
  }
  for (; Length < Column; Length++) Say(Tool, EFI_TEXT(" "));
  Say(Tool, EFI_TEXT("%s\n"), Command.Summary);
}

VOID PrintUsage(IPMI_TOOL *Tool, BOOLEAN ToErr) {
  SAY Say = ToErr ? ToolError : ToolPrint;
  Say(Tool, EFI_TEXT("usage: ipmi <command>\n"));
  for (const TOOL_COMMAND_GROUP *Group : ToolGroups) {
    for (UINTN Index = 0; Index < Group->Count; Index++) PrintRow(Tool, Say, Group->Commands[Index]);
  }
  PrintRow(Tool, Say, HelpRow);
  Say(Tool, EFI_TEXT("%s"), NumbersNote);
}

// "-h" exactly: smbios takes "-H".
BOOLEAN IsHelp(const CHAR16 *Word) {
  return ToolSame(Word, "help") || ToolExactly(Word, "-h") || ToolSame(Word, "--help") ||
         ToolExactly(Word, "-?");
}

}  // namespace

EFI_STATUS IpmiToolRun(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  Tool->Usage = nullptr;
  Tool->Command = nullptr;
  Tool->Aborted = FALSE;
  Tool->Csv = FALSE;
  // Global options stand before the command, as with ipmitool.
  while (Argc > 1 && ToolExactly(Argv[1], "-c")) {
    Tool->Csv = TRUE;
    Argv[1] = Argv[0];
    Argv++;
    Argc--;
  }
  if (Argc < 2) {
    ToolError(Tool, EFI_TEXT("ipmi: no command given\n"));
    PrintUsage(Tool, TRUE);
    return EFI_INVALID_PARAMETER;
  }
  if (IsHelp(Argv[1])) {
    PrintUsage(Tool, FALSE);
    return EFI_SUCCESS;
  }
  const TOOL_COMMAND *Found = nullptr;
  const TOOL_COMMAND_GROUP *FirstWordGroup = nullptr;
  for (const TOOL_COMMAND_GROUP *Group : ToolGroups) {
    for (UINTN Index = 0; Index < Group->Count && Found == nullptr; Index++) {
      const TOOL_COMMAND &Command = Group->Commands[Index];
      if (!ToolSame(Argv[1], Command.Words[0])) continue;
      if (FirstWordGroup == nullptr) FirstWordGroup = Group;
      if (Command.Words[1] == nullptr || (Argc > 2 && ToolSame(Argv[2], Command.Words[1]))) {
        Found = &Command;
        FirstWordGroup = Group;
      }
    }
    if (Found != nullptr) break;
  }
  if (Found == nullptr) {
    if (FirstWordGroup == nullptr) {
      ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s'\n"), Argv[1]);
      PrintUsage(Tool, TRUE);
    } else if (Argc > 2) {
      ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s %s'\n%s"), Argv[1], Argv[2],
                FirstWordGroup->Usage);
    } else {
      ToolError(Tool, EFI_TEXT("ipmi: '%s' needs a subcommand\n%s"), Argv[1],
                FirstWordGroup->Usage);
    }
    return EFI_INVALID_PARAMETER;
  }

  Tool->Usage = FirstWordGroup->Usage;
  Tool->Command = Found;
  UINTN Words = Found->Words[1] == nullptr ? 1 : 2;
  UINTN Args = Argc - 1 - Words;
  if (Args > 0 && IsHelp(Argv[1 + Words])) {
    ToolPrint(Tool, EFI_TEXT("usage: ipmi %s\n  %s\n"), Found->Usage, Found->Summary);
    return EFI_SUCCESS;
  }
  if (Args < Found->MinArgs) return ToolUsageError(Tool, EFI_TEXT("too few arguments"), nullptr);
  if (Found->MaxArgs != ToolUnbounded && Args > Found->MaxArgs) {
    return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[1 + Words + Found->MaxArgs]);
  }
  if (Found->NeedsIpmi && Tool->Ipmi == nullptr) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool,
              EFI_TEXT("ipmi: IPMI_TRANSPORT_PROTOCOL not found (%s): load IpmiTransport.efi "
                       "first\n"),
              ToolStatusName(Tool->LocateStatus, Name));
    return EFI_ERROR(Tool->LocateStatus) ? Tool->LocateStatus : EFI_NOT_FOUND;
  }
  return Found->Run(Tool, Args, Argv + 1 + Words);
}

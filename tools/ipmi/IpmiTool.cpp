// The list of command groups, the dispatch and help.
#include "tools/ipmi/IpmiTool.h"

#include "tools/ipmi/decode/SdrRepository.h"

const TOOL_COMMAND_GROUP *const ToolGroups[] = {
    &ToolGroupRaw, &ToolGroupMc,     &ToolGroupChassis, &ToolGroupSel,
    &ToolGroupWait, &ToolGroupSmbios, &ToolGroupStatus,
    &ToolGroupLan,
    &ToolGroupUser,
    &ToolGroupChannel,
    &ToolGroupFru,
    &ToolGroupSdr,
    &ToolGroupSensor,
    &ToolGroupSol,
    &ToolGroupConfig,
    &ToolGroupProvision,
};
const UINTN ToolGroupCount = sizeof(ToolGroups) / sizeof(ToolGroups[0]);

namespace {

// For the listing: IpmiToolRun answers help before it looks at the groups.
const TOOL_COMMAND HelpRows[] = {
    {{"help", nullptr}, 0, 1, FALSE, nullptr, EFI_TEXT("help [<command>]"),
     EFI_TEXT("this text, or a command's usage")},
    {{"help", nullptr}, 0, 0, FALSE, nullptr, EFI_TEXT("<command> help"),
     EFI_TEXT("a command's usage")},
};

// Options before the command, as ipmitool takes its own.
struct GLOBAL_OPTION {
  const char *Word;
  BOOLEAN IPMI_TOOL::*Flag;
  const CHAR16 *Summary;
};

const GLOBAL_OPTION GlobalOptions[] = {
    {"-b", &IPMI_TOOL::Paged, EFI_TEXT("stop after each screen until a key; Q or Esc ends it")},
    {"-c", &IPMI_TOOL::Csv, EFI_TEXT("comma-separated output, as ipmitool's (sdr, sensor list)")},
};

const CHAR16 *const NumbersNote =
    EFI_TEXT("Numbers as ipmitool reads them: 0x hex, a leading 0 octal, otherwise decimal.\n");

typedef VOID (*SAY)(IPMI_TOOL *Tool, const CHAR16 *Format, ...);

// The end of the line of Text that starts at Line.
const CHAR16 *LineEnd(const CHAR16 *Line) {
  while (*Line != 0 && *Line != '\n') Line++;
  return Line;
}

// One line of a row's Usage: a form after Lead and "ipmi ", a continuation
// under it. Returns the columns taken.
UINTN PrintFormLine(IPMI_TOOL *Tool, SAY Say, const CHAR16 *Lead, const CHAR16 *Line,
                    const CHAR16 *End) {
  CHAR16 Text[96];
  UnicodeSPrint(Text, sizeof(Text), EFI_TEXT("%s%s"), Lead,
                *Line == ' ' ? EFI_TEXT("     ") : EFI_TEXT("ipmi "));
  UINTN Length = StrLen(Text);
  for (; Line < End && Length + 1 < sizeof(Text) / sizeof(Text[0]); Line++) Text[Length++] = *Line;
  Text[Length] = 0;
  Say(Tool, EFI_TEXT("%s"), Text);
  return Length;
}

// Each line of Usage on a line of its own, the first after Lead, the others
// after NextLead.
VOID PrintForms(IPMI_TOOL *Tool, SAY Say, const CHAR16 *Usage, const CHAR16 *Lead,
                const CHAR16 *NextLead) {
  for (const CHAR16 *Line = Usage; *Line != 0; Lead = NextLead) {
    const CHAR16 *End = LineEnd(Line);
    PrintFormLine(Tool, Say, Lead, Line, End);
    Say(Tool, EFI_TEXT("\n"));
    Line = *End == '\n' ? End + 1 : End;
  }
}

// "  ipmi <form>   <summary>", the summary at one column on the first line,
// or on a line of its own after the row's lines when the first reaches it.
VOID PrintRow(IPMI_TOOL *Tool, SAY Say, const TOOL_COMMAND &Command) {
  constexpr UINTN Column = 38;
  const CHAR16 *End = LineEnd(Command.Usage);
  UINTN Length = PrintFormLine(Tool, Say, EFI_TEXT("  "), Command.Usage, End);
  BOOLEAN Fits = Length < Column;
  if (Fits) {
    for (; Length < Column; Length++) Say(Tool, EFI_TEXT(" "));
    Say(Tool, EFI_TEXT("%s"), Command.Summary);
  }
  Say(Tool, EFI_TEXT("\n"));
  if (*End == '\n') PrintForms(Tool, Say, End + 1, EFI_TEXT("  "), EFI_TEXT("  "));
  if (!Fits) {
    for (Length = 0; Length < Column; Length++) Say(Tool, EFI_TEXT(" "));
    Say(Tool, EFI_TEXT("%s\n"), Command.Summary);
  }
}

VOID PrintHelp(IPMI_TOOL *Tool, BOOLEAN ToErr) {
  SAY Say = ToErr ? ToolError : ToolPrint;
  Say(Tool, EFI_TEXT("usage: ipmi [<option>] <command>\n"));
  for (UINTN Group = 0; Group < ToolGroupCount; Group++) {
    for (UINTN Index = 0; Index < ToolGroups[Group]->Count; Index++) {
      PrintRow(Tool, Say, ToolGroups[Group]->Commands[Index]);
    }
  }
  for (const TOOL_COMMAND &Row : HelpRows) PrintRow(Tool, Say, Row);
  Say(Tool, EFI_TEXT("options, before the command:\n"));
  for (const GLOBAL_OPTION &Option : GlobalOptions) {
    Say(Tool, EFI_TEXT("  %a  %s\n"), Option.Word, Option.Summary);
  }
  Say(Tool, EFI_TEXT("%s"), NumbersNote);
}

// "-h" exactly: smbios takes "-H".
BOOLEAN IsHelp(const CHAR16 *Word) {
  return ToolSame(Word, "help") || ToolExactly(Word, "-h") || ToolSame(Word, "--help") ||
         ToolExactly(Word, "-?");
}

const TOOL_COMMAND_GROUP *GroupNamed(const CHAR16 *Word) {
  for (UINTN Group = 0; Group < ToolGroupCount; Group++) {
    if (ToolSame(Word, ToolGroups[Group]->Name)) return ToolGroups[Group];
  }
  return nullptr;
}

// The row of Group that Argv's words name, or nullptr.
const TOOL_COMMAND *RowNamed(const TOOL_COMMAND_GROUP *Group, UINTN Argc, CHAR16 **Argv) {
  for (UINTN Index = 0; Index < Group->Count; Index++) {
    const TOOL_COMMAND &Command = Group->Commands[Index];
    if (Command.Words[1] == nullptr || (Argc > 1 && ToolSame(Argv[1], Command.Words[1]))) {
      return &Command;
    }
  }
  return nullptr;
}

EFI_STATUS UnknownCommand(IPMI_TOOL *Tool, const CHAR16 *Word) {
  ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s'\n"), Word);
  PrintHelp(Tool, TRUE);
  return EFI_INVALID_PARAMETER;
}

// "help [<command> [<subcommand>]]", Argv after "help".
EFI_STATUS Help(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  if (Argc == 0) {
    PrintHelp(Tool, FALSE);
    return EFI_SUCCESS;
  }
  const TOOL_COMMAND_GROUP *Group = GroupNamed(Argv[0]);
  if (Group == nullptr) return UnknownCommand(Tool, Argv[0]);
  Tool->Group = Group;
  if (Argc > 2 || (Argc == 2 && RowNamed(Group, Argc, Argv) == nullptr) ||
      (Argc == 2 && Group->Commands[0].Words[1] == nullptr)) {
    return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[Argc - 1]);
  }
  ToolPrintUsage(Tool, Group, FALSE);
  return EFI_SUCCESS;
}

// The command's words, for the pager's "stopped" line.
EFI_STATUS PagerStopped(IPMI_TOOL *Tool, const TOOL_COMMAND *Command) {
  CHAR16 What[40];
  if (Command == nullptr) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("help"));
  } else if (Command->Words[1] == nullptr) {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("%a"), Command->Words[0]);
  } else {
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("%a %a"), Command->Words[0], Command->Words[1]);
  }
  return ToolStopped(Tool, What);
}

EFI_STATUS Dispatch(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, const TOOL_COMMAND **Ran) {
  if (Argc == 0) {
    ToolError(Tool, EFI_TEXT("ipmi: no command given\n"));
    PrintHelp(Tool, TRUE);
    return EFI_INVALID_PARAMETER;
  }
  if (IsHelp(Argv[0])) return Help(Tool, Argc - 1, Argv + 1);
  const TOOL_COMMAND_GROUP *Group = GroupNamed(Argv[0]);
  if (Group == nullptr) return UnknownCommand(Tool, Argv[0]);
  Tool->Group = Group;
  const TOOL_COMMAND *Found = RowNamed(Group, Argc, Argv);
  if (Found == nullptr) {
    if (Argc > 1 && IsHelp(Argv[1]) && Argc == 2) {
      ToolPrintUsage(Tool, Group, FALSE);
      return EFI_SUCCESS;
    }
    if (Argc > 1) {
      ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s %s'\n"), Argv[0], Argv[1]);
    } else {
      ToolError(Tool, EFI_TEXT("ipmi: '%s' needs a subcommand\n"), Argv[0]);
    }
    ToolPrintUsage(Tool, Group, TRUE);
    return EFI_INVALID_PARAMETER;
  }

  *Ran = Found;
  Tool->Command = Found;
  UINTN Words = Found->Words[1] == nullptr ? 1 : 2;
  UINTN Args = Argc - Words;
  if (Args > 0 && IsHelp(Argv[Words])) {
    ToolPrintUsage(Tool, Group, FALSE);
    return EFI_SUCCESS;
  }
  if (Args < Found->MinArgs) return ToolUsageError(Tool, EFI_TEXT("too few arguments"), nullptr);
  if (Found->MaxArgs != ToolUnbounded && Args > Found->MaxArgs) {
    return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[Words + Found->MaxArgs]);
  }
  if (Found->NeedsIpmi && Tool->Ipmi == nullptr) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool,
              EFI_TEXT("ipmi: IPMI_TRANSPORT_PROTOCOL not found (%s): load IpmiTransport.efi "
                       "first\n"),
              ToolStatusName(Tool->LocateStatus, Name));
    return EFI_ERROR(Tool->LocateStatus) ? Tool->LocateStatus : EFI_NOT_FOUND;
  }
  if (Tool->SdrFile != nullptr) {
    EFI_STATUS Status = SdrRepositoryFromFile(Tool);
    if (EFI_ERROR(Status)) return Status;
  }
  return Found->Run(Tool, Args, Argv + Words);
}

}  // namespace

VOID ToolPrintUsage(IPMI_TOOL *Tool, const TOOL_COMMAND_GROUP *Group, BOOLEAN ToErr) {
  SAY Say = ToErr ? ToolError : ToolPrint;
  for (UINTN Index = 0; Index < Group->Count; Index++) {
    PrintForms(Tool, Say, Group->Commands[Index].Usage,
               Index == 0 ? EFI_TEXT("usage: ") : EFI_TEXT("       "), EFI_TEXT("       "));
  }
  if (Group->Notes != nullptr) Say(Tool, EFI_TEXT("%s"), Group->Notes);
}

EFI_STATUS IpmiToolRun(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  Tool->Group = nullptr;
  Tool->Command = nullptr;
  Tool->Aborted = FALSE;
  Tool->Pager = {};
  Tool->SdrFile = nullptr;
  Tool->Sdrs = nullptr;
  Tool->FruPiece = {};
  for (const GLOBAL_OPTION &Option : GlobalOptions) Tool->*Option.Flag = FALSE;
  // Argv[0] is the tool's own name; the options come before the command.
  UINTN First = 1;
  for (; First < Argc; First++) {
    // -S FILE, as ipmitool takes it; the groups that read SDRs say so in
    // their notes.
    if (ToolExactly(Argv[First], "-S")) {
      if (First + 1 == Argc) {
        ToolError(Tool, EFI_TEXT("ipmi: -S needs the file of a sdr dump\n"));
        PrintHelp(Tool, TRUE);
        return EFI_INVALID_PARAMETER;
      }
      Tool->SdrFile = Argv[++First];
      continue;
    }
    const GLOBAL_OPTION *Option = nullptr;
    for (const GLOBAL_OPTION &Known : GlobalOptions) {
      if (ToolExactly(Argv[First], Known.Word)) Option = &Known;
    }
    if (Option == nullptr) break;
    Tool->*Option->Flag = TRUE;
  }
  if (First < Argc && Argv[First][0] == '-' && Argv[First][1] != 0 && !IsHelp(Argv[First])) {
    ToolError(Tool, EFI_TEXT("ipmi: unknown option '%s'\n"), Argv[First]);
    PrintHelp(Tool, TRUE);
    return EFI_INVALID_PARAMETER;
  }
  const TOOL_COMMAND *Ran = nullptr;
  EFI_STATUS Status = Dispatch(Tool, Argc - First, Argv + First, &Ran);
  // Q or Esc at a page break: what the command still had to say was dropped.
  if (Tool->Pager.Quit && !EFI_ERROR(Status)) Status = PagerStopped(Tool, Ran);
  SdrRepositoryFree(Tool);
  return Status;
}

// Command table and dispatch of the ipmi tool.
#include "tools/ipmi/IpmiTool.h"

namespace {

struct TOOL_COMMAND {
  const char *Words[2];  // the second is nullptr for one-word commands
  UINT8 MinArgs;         // arguments after the words
  UINT8 MaxArgs;
  BOOLEAN NeedsIpmi;
  EFI_STATUS (*Run)(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
  const CHAR16 *Usage;
  const CHAR16 *Summary;
};

constexpr UINT8 Unbounded = 0xFF;

const TOOL_COMMAND Commands[] = {
    {{"raw", nullptr},
     2,
     Unbounded,
     TRUE,
     CommandRaw,
     EFI_TEXT("raw <netfn> <cmd> [data ...]"),
     EFI_TEXT("send a request, print the response data")},
    {{"mc", "info"},
     0,
     0,
     TRUE,
     CommandMcInfo,
     EFI_TEXT("mc info"),
     EFI_TEXT("Get Device ID, decoded")},
    {{"mc", "guid"},
     0,
     0,
     TRUE,
     CommandMcGuid,
     EFI_TEXT("mc guid"),
     EFI_TEXT("Get System GUID (or Get Device GUID)")},
    {{"chassis", "status"},
     0,
     0,
     TRUE,
     CommandChassisStatus,
     EFI_TEXT("chassis status"),
     EFI_TEXT("Get Chassis Status, decoded")},
    {{"sel", "info"},
     0,
     0,
     TRUE,
     CommandSelInfo,
     EFI_TEXT("sel info"),
     EFI_TEXT("Get SEL Info, decoded")},
    {{"sel", "list"},
     0,
     0,
     TRUE,
     CommandSelList,
     EFI_TEXT("sel list"),
     EFI_TEXT("the SEL entries, one a line")},
    {{"wait", nullptr},
     2,
     2,
     TRUE,
     CommandWait,
     EFI_TEXT("wait obf|atn <ms>"),
     EFI_TEXT("WaitForSignal: OBF or SMS_ATN, timeout ms")},
    {{"smbios", nullptr},
     0,
     4,
     FALSE,
     CommandSmbios,
     EFI_TEXT("smbios [-t type] [-H handle]"),
     EFI_TEXT("SMBIOS structures, decoded")},
    {{"status", nullptr},
     0,
     0,
     TRUE,
     CommandStatus,
     EFI_TEXT("status"),
     EFI_TEXT("the protocol's Revision and KcsBaseAddress")},
    // For the listing: IpmiToolRun answers help before it looks at the table.
    {{"help", nullptr}, 0, 0, FALSE, nullptr, EFI_TEXT("help | -h"), EFI_TEXT("this text")},
};

VOID PrintUsage(IPMI_TOOL *Tool, BOOLEAN ToErr) {
  auto Say = ToErr ? ToolError : ToolPrint;
  Say(Tool, EFI_TEXT("usage: ipmi <command>\n"));
  constexpr UINTN Column = 31;  // the lines fit 80 columns
  for (const TOOL_COMMAND &Command : Commands) {
    Say(Tool, EFI_TEXT("  ipmi %s"), Command.Usage);
    for (UINTN Length = StrLen(Command.Usage); Length < Column; Length++) {
      Say(Tool, EFI_TEXT(" "));
    }
    Say(Tool, EFI_TEXT("%s\n"), Command.Summary);
  }
  Say(Tool, EFI_TEXT("Numbers are hex (0x optional); <ms> and the -t type are decimal.\n"));
}

// "-h" exactly: smbios takes "-H".
BOOLEAN IsHelp(const CHAR16 *Word) {
  return ToolSame(Word, "help") || ToolExactly(Word, "-h") || ToolSame(Word, "--help") ||
         ToolExactly(Word, "-?");
}

}  // namespace

EFI_STATUS IpmiToolRun(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  Tool->Usage = nullptr;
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
  const TOOL_COMMAND *FirstWordOnly = nullptr;
  for (const TOOL_COMMAND &Command : Commands) {
    if (Command.Run == nullptr || !ToolSame(Argv[1], Command.Words[0])) continue;
    if (Command.Words[1] == nullptr || (Argc > 2 && ToolSame(Argv[2], Command.Words[1]))) {
      Found = &Command;
      break;
    }
    if (FirstWordOnly == nullptr) FirstWordOnly = &Command;
  }
  if (Found == nullptr) {
    if (FirstWordOnly != nullptr) {
      // "mc", "sel", "chassis" with a missing or unknown second word.
      if (Argc > 2) {
        ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s %s'\n"), Argv[1], Argv[2]);
      } else {
        ToolError(Tool, EFI_TEXT("ipmi: '%s' needs a subcommand\n"), Argv[1]);
      }
      for (const TOOL_COMMAND &Command : Commands) {
        if (ToolSame(Argv[1], Command.Words[0])) {
          ToolError(Tool, EFI_TEXT("usage: ipmi %s\n"), Command.Usage);
        }
      }
    } else {
      ToolError(Tool, EFI_TEXT("ipmi: unknown command '%s'\n"), Argv[1]);
      PrintUsage(Tool, TRUE);
    }
    return EFI_INVALID_PARAMETER;
  }

  Tool->Usage = Found->Usage;
  UINTN Words = Found->Words[1] == nullptr ? 1 : 2;
  UINTN Args = Argc - 1 - Words;
  if (Args > 0 && IsHelp(Argv[1 + Words])) {
    ToolPrint(Tool, EFI_TEXT("usage: ipmi %s\n  %s\n"), Found->Usage, Found->Summary);
    return EFI_SUCCESS;
  }
  if (Args < Found->MinArgs) return ToolUsageError(Tool, EFI_TEXT("too few arguments"), nullptr);
  if (Found->MaxArgs != Unbounded && Args > Found->MaxArgs) {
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

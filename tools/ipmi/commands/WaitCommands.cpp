// wait: the protocol's WaitForSignal, in slices so that a key ends it.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// How soon a key press ends the wait.
constexpr UINT32 SliceMs = 100;

EFI_STATUS Wait(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  UINT64 Selector = 0;
  const char *Name = nullptr;
  if (ToolSame(Argv[0], "obf")) {
    Selector = IPMI_SIGNAL_OBF;
    Name = "OBF";
  } else if (ToolSame(Argv[0], "atn")) {
    Selector = IPMI_SIGNAL_SMS_ATN;
    Name = "SMS_ATN";
  } else if (ToolParseNumber(Argv[0], 0xFF, &Selector)) {
    Name = Selector == IPMI_SIGNAL_OBF ? "OBF" : "SMS_ATN";
  } else {
    return ToolUsageError(Tool, EFI_TEXT("wait for obf or atn, not"), Argv[0]);
  }
  UINT64 Timeout = 0;
  if (!ToolParseNumber(Argv[1], 0xFFFFFFFF, &Timeout)) {
    return ToolBadNumber(Tool, EFI_TEXT("the timeout in ms"), Argv[1], 0xFFFFFFFF);
  }
  CHAR16 What[48];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("WaitForSignal(%a, %d ms)"), Name, (UINT32)Timeout);
  EFI_STATUS Status;
  for (UINT32 Left = (UINT32)Timeout;; Left -= SliceMs) {
    if (ToolAborted(Tool)) return ToolStopped(Tool, What);
    UINT32 Slice = Left < SliceMs ? Left : SliceMs;
    Status = Tool->Ipmi->WaitForSignal(Tool->Ipmi, (UINT8)Selector, Slice);
    if (Status != EFI_TIMEOUT || Left == Slice) break;
  }
  if (EFI_ERROR(Status)) return ToolFail(Tool, What, Status);
  ToolPrint(Tool, EFI_TEXT("%a set\n"), Name);
  return EFI_SUCCESS;
}

const TOOL_COMMAND WaitRows[] = {
    {{"wait", nullptr},
     2,
     2,
     TRUE,
     Wait,
     EFI_TEXT("wait obf|atn <ms>"),
     EFI_TEXT("WaitForSignal: OBF or SMS_ATN, timeout ms")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupWait = {
    "wait", nullptr, TOOL_ROWS(WaitRows)};

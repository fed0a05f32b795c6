// status: what the installed protocol instance says about itself.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

EFI_STATUS Status(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  constexpr UINTN Width = 14;
  ToolField(Tool, "Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s\n"), ToolHex(Ipmi->Revision, 8).Text);
  ToolField(Tool, "KcsBaseAddress", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s (status/command port 0x%s)\n"),
            ToolHex(Ipmi->KcsBaseAddress, 4).Text, ToolHex(Ipmi->KcsBaseAddress + 1u, 4).Text);
  return EFI_SUCCESS;
}


const TOOL_COMMAND StatusRows[] = {
    {{"status", nullptr},
     0,
     0,
     TRUE,
     Status,
     EFI_TEXT("status"),
     EFI_TEXT("the protocol's Revision and KcsBaseAddress")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupStatus = {"status", EFI_TEXT("usage: ipmi status\n"),
                                            TOOL_ROWS(StatusRows)};

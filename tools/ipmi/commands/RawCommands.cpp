// raw: any request, its response data in hex.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINTN RawDataMax = 64;
constexpr UINT8 NetFnMax = 0x3F;  // six bits in the request's first byte

EFI_STATUS Raw(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  UINT64 NetFn = 0, Cmd = 0;
  if (!ToolParseNumber(Argv[0], NetFnMax, &NetFn)) {
    return ToolBadNumber(Tool, EFI_TEXT("netfn"), Argv[0], NetFnMax);
  }
  if (!ToolParseNumber(Argv[1], 0xFF, &Cmd)) return ToolBadNumber(Tool, EFI_TEXT("cmd"), Argv[1], 0xFF);
  if (Argc - 2 > RawDataMax) {
    return ToolUsageError(Tool, EFI_TEXT("too many data bytes (at most 64)"), nullptr);
  }
  UINT8 Request[RawDataMax];
  for (UINTN Index = 2; Index < Argc; Index++) {
    UINT64 Byte = 0;
    if (!ToolParseNumber(Argv[Index], 0xFF, &Byte)) {
      return ToolBadNumber(Tool, EFI_TEXT("a data byte"), Argv[Index], 0xFF);
    }
    Request[Index - 2] = (UINT8)Byte;
  }
  CHAR16 What[40];
  UnicodeSPrint(What, sizeof(What), EFI_TEXT("raw NetFn %sh Cmd %sh"), ToolHex(NetFn, 2).Text,
                ToolHex(Cmd, 2).Text);
  IPMI_RESPONSE Response;
  EFI_STATUS Status =
      ToolRequest(Tool, What, (UINT8)NetFn, (UINT8)Cmd, Request, (UINT32)(Argc - 2), &Response, 0);
  if (EFI_ERROR(Status)) return Status;
  if (Response.DataSize == 0) {
    ToolPrint(Tool, EFI_TEXT("\n"));
  } else {
    ToolHexLines(Tool, Response.Data, Response.DataSize, 16);
  }
  return EFI_SUCCESS;
}

const TOOL_COMMAND RawRows[] = {
    {{"raw", nullptr},
     2,
     ToolUnbounded,
     TRUE,
     Raw,
     EFI_TEXT("raw <netfn> <cmd> [data ...]"),
     EFI_TEXT("send a request, print the response data")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupRaw = {
    "raw",
    EFI_TEXT("  netfn up to 0x3f, cmd and data bytes up to 0xff, at most 64 data bytes;\n"
             "  0x hex, a leading 0 octal, otherwise decimal (\"raw 10 64\" is 0x0a 0x40)\n"),
    TOOL_ROWS(RawRows)};

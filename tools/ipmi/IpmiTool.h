// ipmi.efi: a UEFI Shell tool that talks to the BMC through
// IPMI_TRANSPORT_PROTOCOL and reads SMBIOS through the project's library.
//
// The command logic takes everything it touches from IPMI_TOOL, so that the
// same code runs under the Shell (IpmiToolMain.cpp) and on the host model.
#pragma once

#include "driver/EfiBase.h"

struct IPMI_TOOL {
  // The installed protocol, or nullptr with the status LocateProtocol gave.
  IPMI_TRANSPORT_PROTOCOL *Ipmi;
  EFI_STATUS LocateStatus;
  // For SmbiosInitialize, which the smbios command calls.
  EFI_HANDLE ImageHandle;
  EFI_SYSTEM_TABLE *SystemTable;
  // Results and diagnostics go to separate sinks, so that redirecting
  // standard output in the Shell keeps only results.
  SIMPLE_TEXT_OUTPUT_INTERFACE *Out;
  SIMPLE_TEXT_OUTPUT_INTERFACE *Err;
  // Usage line of the command being run (set by IpmiToolRun).
  const CHAR16 *Usage;
};

// Runs one command line, Argv[0] being the tool's own name. The result is
// what efi_main returns, so the Shell's lasterror reflects it.
EFI_STATUS IpmiToolRun(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);

// ---- output ----

// Formatted text (gnu-efi's format syntax) to Tool->Out or Tool->Err.
VOID ToolPrint(IPMI_TOOL *Tool, const CHAR16 *Format, ...);
VOID ToolError(IPMI_TOOL *Tool, const CHAR16 *Format, ...);
// "Name<blanks>:" with the name left-aligned in Width columns, as ipmitool
// lays out its field lists; the value follows with ToolPrint(" ...").
VOID ToolField(IPMI_TOOL *Tool, const char *Name, UINTN Width);
// Lower-case hex of Digits digits (gnu-efi's %x prints upper case, ipmitool
// lower case), for "%s" within the same statement.
struct TOOL_HEX {
  CHAR16 Text[17];
};
TOOL_HEX ToolHex(UINT64 Value, UINTN Digits);
// Bytes as " xx xx ...", Columns to a line, every line ending in a newline.
VOID ToolHexLines(IPMI_TOOL *Tool, const UINT8 *Bytes, UINTN Size, UINTN Columns);

// Long enough for any name and for "0x" and 16 hex digits.
constexpr UINTN ToolStatusTextSize = 40;
// The status by name (EFI_TIMEOUT, IPMI_ERROR_BUSY, ...); an unknown one in
// hex. Returns Buffer.
const CHAR16 *ToolStatusName(EFI_STATUS Status, CHAR16 Buffer[ToolStatusTextSize]);
// "ipmi: <What>: <status name>" on Err; returns Status.
EFI_STATUS ToolFail(IPMI_TOOL *Tool, const CHAR16 *What, EFI_STATUS Status);
// "ipmi: <Why>" and the running command's usage line on Err; returns
// EFI_INVALID_PARAMETER.
EFI_STATUS ToolUsageError(IPMI_TOOL *Tool, const CHAR16 *Why, const CHAR16 *Argument);

// The meaning of an IPMI completion code (IPMI v2.0, table 5-2).
const char *ToolCompletionCodeText(UINT8 Code);

// ---- arguments ----

// Hexadecimal with or without 0x, at most Max.
BOOLEAN ToolParseHex(const CHAR16 *Text, UINT64 Max, UINT64 *Value);
// Decimal, at most Max.
BOOLEAN ToolParseDecimal(const CHAR16 *Text, UINT64 Max, UINT64 *Value);
// Comparison with an ASCII word, ignoring case or exact (options).
BOOLEAN ToolSame(const CHAR16 *Text, const char *Word);
BOOLEAN ToolExactly(const CHAR16 *Text, const char *Word);

// ---- BMC exchanges ----

constexpr UINT32 ToolMaxResponseData = 256;

struct IPMI_RESPONSE {
  UINT8 NetFn;
  UINT8 Lun;
  UINT8 Cmd;
  UINT8 CompletionCode;
  UINT32 DataSize;
  UINT8 Data[ToolMaxResponseData];
};

// SendCommand, then ReceiveResponse; a response that does not answer the
// request (NetFn + 1, same Cmd) is EFI_PROTOCOL_ERROR. Failures are reported
// as "ipmi: <What>: ..." and returned; the completion code is left to the
// caller.
EFI_STATUS ToolExchange(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                        const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response);
// Completion code 00h and at least MinData data bytes: a nonzero code is
// reported with its meaning as EFI_DEVICE_ERROR, a short response as
// EFI_PROTOCOL_ERROR.
EFI_STATUS ToolCheckResponse(IPMI_TOOL *Tool, const CHAR16 *What, const IPMI_RESPONSE *Response,
                             UINT32 MinData);
// ToolExchange, then ToolCheckResponse.
EFI_STATUS ToolRequest(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                       const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response,
                       UINT32 MinData);

// ---- commands; Argv holds the arguments after the command's words ----

EFI_STATUS CommandRaw(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandMcInfo(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandMcGuid(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandChassisStatus(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandSelInfo(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandSelList(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandWait(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandStatus(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);
EFI_STATUS CommandSmbios(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);

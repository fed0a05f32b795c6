// ipmi.efi: a UEFI Shell tool that talks to the BMC through
// IPMI_TRANSPORT_PROTOCOL and reads SMBIOS through the project's library.
//
// The command logic takes everything it touches from IPMI_TOOL, so that the
// same code runs under the Shell (IpmiToolMain.cpp) and on the host model.
#pragma once

#include "base/EfiBase.h"
#include "tools/ipmi/decode/ReadSize.h"
#include "tools/ipmi/tables/IpmiCommands.h"

struct TOOL_FILES;  // ToolFile.h
struct SDR_REPOSITORY;  // decode/SdrRepository.h
struct TOOL_COMMAND;
struct TOOL_COMMAND_GROUP;

// Where -b's pager stands in the current command's output.
struct TOOL_PAGER {
  UINTN Rows, Columns;  // the console's, 0: not known yet
  UINTN Lines;          // rows filled since the last page break
  UINTN Column;
  BOOLEAN KeyAhead;     // a key came during output: the next break takes it
  BOOLEAN Quit;         // Q or Esc at a page break: the rest of the output is dropped
};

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
  // Polled without waiting by ToolAborted; nullptr: nothing aborts.
  SIMPLE_INPUT_INTERFACE *In;
  // Files on a Shell volume (ToolFile.h); nullptr: none.
  TOOL_FILES *Files;
  // Sets a Shell environment variable for the rest of the session; nullptr
  // outside the Shell. Returns the Shell's status.
  EFI_STATUS (*SetVariable)(const CHAR16 *Name, const CHAR16 *Value);
  // The running command's group, whose usage follows a bad argument, and the
  // command (set by IpmiToolRun), for the errors that name it.
  const TOOL_COMMAND_GROUP *Group;
  const TOOL_COMMAND *Command;
  // A key was seen: stays set for the rest of the command.
  BOOLEAN Aborted;
  // ipmitool's -c before the command: comma-separated output where a
  // command has it (sdr, sensor list), the usual output elsewhere.
  BOOLEAN Csv;
  // -b: output stops after each screen until a key (ToolOutput.cpp).
  BOOLEAN Paged;
  TOOL_PAGER Pager;
  // -S FILE: the SDRs come from this `sdr dump` file instead of the BMC.
  const CHAR16 *SdrFile;
  // What the command has read of the SDR repository, kept until the
  // command ends (decode/SdrRepository.h); nullptr before the first walk.
  SDR_REPOSITORY *Sdrs;
  // Read FRU Data's piece for the command's every FRU device, learnt from
  // the BMC's refusals and kept for the boot (decode/ReadSize.h).
  TOOL_READ_SIZE FruPiece;
};

// ---- the command table ----

// Argv holds the arguments after the command's words.
typedef EFI_STATUS (*TOOL_HANDLER)(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv);

constexpr UINT8 ToolUnbounded = 0xFF;  // MaxArgs without a limit

struct TOOL_COMMAND {
  const char *Words[2];  // the second is nullptr for one-word commands
  UINT8 MinArgs;         // arguments after the words
  UINT8 MaxArgs;
  BOOLEAN NeedsIpmi;
  TOOL_HANDLER Run;
  // The command's forms as typed after "ipmi ", one a line ("mc reset
  // warm|cold"); a line that begins with a blank continues the form above.
  // `ipmi help` lists them, and the group's usage is made of them.
  const CHAR16 *Usage;
  const CHAR16 *Summary;  // one short line, for `ipmi help`
};

// The commands of one first word ("lan", "sensor"): every row's Words[0] is
// Name. The group's usage, printed by `ipmi <Name> help`, `ipmi help <Name>`
// and after any bad argument to one of its rows, is formed from the rows:
//   usage: ipmi <first row's forms>
//          ipmi <next row's forms> ...
//   <Notes>
// so it cannot disagree with `ipmi help`. Notes (nullptr: none) say what the
// arguments take, each line ending in a newline. Lines fit 80 columns.
struct TOOL_COMMAND_GROUP {
  const char *Name;
  const CHAR16 *Notes;
  const TOOL_COMMAND *Commands;
  UINTN Count;
};

#define TOOL_ROWS(Rows) Rows, sizeof(Rows) / sizeof((Rows)[0])

extern const TOOL_COMMAND_GROUP ToolGroupRaw;
extern const TOOL_COMMAND_GROUP ToolGroupMc;
extern const TOOL_COMMAND_GROUP ToolGroupChassis;
extern const TOOL_COMMAND_GROUP ToolGroupSel;
extern const TOOL_COMMAND_GROUP ToolGroupWait;
extern const TOOL_COMMAND_GROUP ToolGroupStatus;
extern const TOOL_COMMAND_GROUP ToolGroupSmbios;
extern const TOOL_COMMAND_GROUP ToolGroupLan;
extern const TOOL_COMMAND_GROUP ToolGroupUser;
extern const TOOL_COMMAND_GROUP ToolGroupChannel;
extern const TOOL_COMMAND_GROUP ToolGroupFru;
extern const TOOL_COMMAND_GROUP ToolGroupSdr;
extern const TOOL_COMMAND_GROUP ToolGroupSol;
extern const TOOL_COMMAND_GROUP ToolGroupConfig;
extern const TOOL_COMMAND_GROUP ToolGroupSensor;
extern const TOOL_COMMAND_GROUP ToolGroupProvision;

// Every group, in the order `ipmi help` lists them (IpmiTool.cpp).
extern const TOOL_COMMAND_GROUP *const ToolGroups[];
extern const UINTN ToolGroupCount;

// The group's usage (above) on Err or Out.
VOID ToolPrintUsage(IPMI_TOOL *Tool, const TOOL_COMMAND_GROUP *Group, BOOLEAN ToErr);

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

// A manufacturer ID's name as ipmitool prints it ("Intel Corporation",
// "Unknown (0x1ABCDE)", "Unspecified"), without a newline (McCommands.cpp).
VOID ToolPrintManufacturer(IPMI_TOOL *Tool, UINT32 Id);

// Long enough for any name and for "0x" and 16 hex digits.
constexpr UINTN ToolStatusTextSize = 40;
// The status by name (EFI_TIMEOUT, IPMI_ERROR_BUSY, ...); an unknown one in
// hex. Returns Buffer.
const CHAR16 *ToolStatusName(EFI_STATUS Status, CHAR16 Buffer[ToolStatusTextSize]);
// "ipmi: <What>: <status name>" on Err; returns Status.
EFI_STATUS ToolFail(IPMI_TOOL *Tool, const CHAR16 *What, EFI_STATUS Status);
// "ipmi: <Why>" and the running command's group usage on Err; returns
// EFI_INVALID_PARAMETER.
EFI_STATUS ToolUsageError(IPMI_TOOL *Tool, const CHAR16 *Why, const CHAR16 *Argument);

// ---- arguments ----

// A number as ipmitool reads one: 0x or 0X hex, a leading 0 octal, otherwise
// decimal, digits only and at most Max.
BOOLEAN ToolParseNumber(const CHAR16 *Text, UINT64 Max, UINT64 *Value);
// "ipmi: <Name> must be a number up to <Max>, not '<Argument>'" and the
// group's usage; returns EFI_INVALID_PARAMETER.
EFI_STATUS ToolBadNumber(IPMI_TOOL *Tool, const CHAR16 *Name, const CHAR16 *Argument, UINT64 Max);

// The arguments "-d FOLDER" or none (*Folder left as it is); FOLDER empty or
// longer than Max is a usage error, as is anything else.
EFI_STATUS ToolFolderOption(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, UINTN Max,
                            const CHAR16 **Folder);
// Comparison with an ASCII word, ignoring case or exact (options).
BOOLEAN ToolSame(const CHAR16 *Text, const char *Word);
BOOLEAN ToolExactly(const CHAR16 *Text, const char *Word);
// The row of a table of choices whose Word member Text names (ignoring
// case), or nullptr.
template <typename Row, UINTN N>
const Row *ToolChoose(const CHAR16 *Text, const Row (&Rows)[N]) {
  for (const Row &Choice : Rows) {
    if (ToolSame(Text, Choice.Word)) return &Choice;
  }
  return nullptr;
}

// ---- interruption ----

// TRUE once a key has been pressed since the command began (the key is
// read, without waiting). Long commands check it at every step. With -b only
// Q and Esc count; another key is kept for the next page break. Also TRUE
// once Q or Esc ended a page.
BOOLEAN ToolAborted(IPMI_TOOL *Tool);
// Waits for the next key: EFI_SUCCESS, or EFI_NOT_READY (or the wait's error)
// where no key can come (no console input, nothing to wait on).
EFI_STATUS ToolReadKey(IPMI_TOOL *Tool, EFI_INPUT_KEY *Key);
// "ipmi: <What>: stopped by a key press: EFI_ABORTED"; returns EFI_ABORTED.
EFI_STATUS ToolStopped(IPMI_TOOL *Tool, const CHAR16 *What);

// ---- walks along a BMC's next-ID links ----

// A BMC's SDR repository and SEL link each record to the next by ID; its
// data alone cannot be trusted to end the walk. The IDs visited: one bit
// for each of the 65536, taken from the pool at the first mark, so a loop
// of any length stops at its first repeat.
enum TOOL_ID_KIND : UINT8 { ToolIdSdrRecord, ToolIdSelEntry };

struct TOOL_ID_SET {
  UINT8 *Bits;  // nullptr until the first mark
};
constexpr UINTN ToolIdSetBytes = 0x10000 / 8;
static_assert(ToolIdSetBytes == 8192, "one bit for every 16-bit ID");

// Marks Id as visited. EFI_SUCCESS the first time. EFI_PROTOCOL_ERROR when
// it was marked before, reported as "ipmi: <command>: record ID 0002h seen
// before (a loop in the BMC's SDR repository): EFI_PROTOCOL_ERROR" (entry
// ID and SEL for ToolIdSelEntry). EFI_OUT_OF_RESOURCES, reported, when the
// pool has no room for the bitmap.
EFI_STATUS ToolIdSetMark(IPMI_TOOL *Tool, TOOL_ID_SET *Set, TOOL_ID_KIND Kind, UINT16 Id);
// Gives the bitmap back to the pool; harmless on a set never marked.
VOID ToolIdSetFree(IPMI_TOOL *Tool, TOOL_ID_SET *Set);

// ---- little-endian fields of IPMI messages ----

inline UINT16 ToolWord(const UINT8 *Bytes) { return (UINT16)(Bytes[0] | Bytes[1] << 8); }
inline UINT32 ToolDword(const UINT8 *Bytes) {
  return (UINT32)Bytes[0] | (UINT32)Bytes[1] << 8 | (UINT32)Bytes[2] << 16 |
         (UINT32)Bytes[3] << 24;
}

// ---- bit fields ----

// One line of a decoded byte: a flag (two texts), a choice among up to four
// values of a two-bit field, or a list of the names of the bits set.
enum TOOL_FIELD_KIND : UINT8 { ToolFieldFlag, ToolFieldChoice, ToolFieldBitList };

struct TOOL_BYTE_FIELD {
  const char *Name;
  UINT8 Byte;  // index into the response data
  UINT8 Mask;  // flag: the bit; choice: the two bits; list: bits considered
  TOOL_FIELD_KIND Kind;
  const char *Texts[8];  // flag: set, clear; choice: by value; list: by bit, 0 first
};

// "Name<blanks>: value" a line, fields whose byte is beyond DataSize left out.
VOID ToolPrintByteFields(IPMI_TOOL *Tool, const TOOL_BYTE_FIELD *Fields, UINTN Count,
                         const UINT8 *Data, UINT32 DataSize, UINTN Width);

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
// ToolCheckResponse, naming a code of Codes (a command's own, 80h-BEh) by
// its name there; IPMI_NAMES(Codes) gives both arguments.
EFI_STATUS ToolCheckResponseCodes(IPMI_TOOL *Tool, const CHAR16 *What,
                                  const IPMI_RESPONSE *Response, UINT32 MinData,
                                  const IPMI_NAME *Codes, UINTN Count);
// ToolExchange, then ToolCheckResponse.
EFI_STATUS ToolRequest(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                       const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response,
                       UINT32 MinData);

// ---- secrets ----

// Zeroes a buffer that held a password. The stores go through a volatile
// pointer, and the barrier tells the compiler the memory is read after, so
// neither call nor stores are dropped as dead.
inline VOID ToolScrub(VOID *Buffer, UINTN Size) {
  volatile UINT8 *Bytes = (volatile UINT8 *)Buffer;
  for (UINTN Index = 0; Index < Size; Index++) Bytes[Index] = 0;
  __asm__ __volatile__("" : : "r"(Buffer) : "memory");
}

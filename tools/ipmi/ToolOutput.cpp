// Output sinks, status and completion-code names, argument parsing and the
// BMC exchange shared by the commands.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// One formatted piece of output; longer text is cut. The longest pieces are
// the groups' usage texts, printed whole after an error.
constexpr UINTN LineChars = 2048;

// The UEFI Shell's own text for a page break (its commands' -b), on Err so
// that it stays out of redirected output.
const CHAR16 *const PagePrompt = EFI_TEXT("Press ENTER to continue or 'Q' break:");

BOOLEAN IsQuitKey(const EFI_INPUT_KEY &Key) {
  return Key.ScanCode == SCAN_ESC || Key.UnicodeChar == 'q' || Key.UnicodeChar == 'Q';
}

// Waits for a key at the prompt. FALSE: Q or Esc, the output ends.
BOOLEAN PageBreak(IPMI_TOOL *Tool) {
  TOOL_PAGER &Pager = Tool->Pager;
  Pager.Lines = 0;
  if (Pager.KeyAhead) {
    Pager.KeyAhead = FALSE;
    return TRUE;
  }
  if (Tool->Err != nullptr) Tool->Err->OutputString(Tool->Err, (CHAR16 *)PagePrompt);
  EFI_INPUT_KEY Key = {};
  if (EFI_ERROR(ToolReadKey(Tool, &Key))) {
    // No key will come: the rest goes out unpaged.
    Tool->Paged = FALSE;
    if (Tool->Err != nullptr) Tool->Err->OutputString(Tool->Err, (CHAR16 *)EFI_TEXT("\r\n"));
    return TRUE;
  }
  // The Shell echoes the key and ends the prompt's line.
  CHAR16 Echo[4] = {0};
  UINTN At = 0;
  if (Key.UnicodeChar >= ' ' && Key.UnicodeChar < 0x7F) Echo[At++] = Key.UnicodeChar;
  Echo[At++] = '\r';
  Echo[At++] = '\n';
  if (Tool->Err != nullptr) Tool->Err->OutputString(Tool->Err, Echo);
  if (!IsQuitKey(Key)) return TRUE;
  Pager.Quit = TRUE;
  Tool->Aborted = TRUE;
  return FALSE;
}

// With -b the screen is counted as the text goes out: a line that reaches
// the console's last column wraps onto the next row. Results that follow a
// full screen wait for the page break, so a listing that just fills it asks
// for no key; diagnostics take rows but never wait.
VOID Show(IPMI_TOOL *Tool, SIMPLE_TEXT_OUTPUT_INTERFACE *Sink, CHAR16 *Text) {
  TOOL_PAGER &Pager = Tool->Pager;
  if (Pager.Quit) {
    if (Sink == Tool->Err) Sink->OutputString(Sink, Text);
    return;
  }
  if (Tool->Paged && Pager.Rows == 0 && Tool->Out != nullptr && Tool->Out->Mode != nullptr &&
      Tool->In != nullptr) {
    UINTN Columns = 0, Rows = 0;
    if (!EFI_ERROR(Tool->Out->QueryMode(Tool->Out, Tool->Out->Mode->Mode, &Columns, &Rows)) &&
        Rows > 1 && Columns > 0) {
      Pager.Rows = Rows;
      Pager.Columns = Columns;
    }
  }
  if (!Tool->Paged || Pager.Rows == 0) {
    Sink->OutputString(Sink, Text);
    return;
  }
  CHAR16 *Start = Text;
  for (CHAR16 *At = Text; *At != 0; At++) {
    if (Pager.Lines + 1 >= Pager.Rows && *At != '\r' && *At != '\n' && Sink == Tool->Out) {
      CHAR16 Held = *At;
      *At = 0;
      if (At != Start) Sink->OutputString(Sink, Start);
      *At = Held;
      Start = At;
      if (!PageBreak(Tool)) return;
    }
    if (*At == '\n') {
      Pager.Lines++;
      Pager.Column = 0;
    } else if (*At == '\r') {
      Pager.Column = 0;
    } else if (++Pager.Column == Pager.Columns) {
      Pager.Lines++;
      Pager.Column = 0;
    }
  }
  if (*Start != 0) Sink->OutputString(Sink, Start);
}

VOID Emit(IPMI_TOOL *Tool, SIMPLE_TEXT_OUTPUT_INTERFACE *Sink, const CHAR16 *Format,
          va_list Args) {
  if (Sink == nullptr) return;
  CHAR16 Text[LineChars];
  UnicodeVSPrint(Text, sizeof(Text), Format, Args);
  Show(Tool, Sink, Text);
}

struct STATUS_NAME {
  EFI_STATUS Status;
  const char *Name;
};

#define STATUS(Name) \
  { Name, #Name }
const STATUS_NAME StatusNames[] = {
    STATUS(EFI_SUCCESS),
    STATUS(EFI_LOAD_ERROR),
    STATUS(EFI_INVALID_PARAMETER),
    STATUS(EFI_UNSUPPORTED),
    STATUS(EFI_BAD_BUFFER_SIZE),
    STATUS(EFI_BUFFER_TOO_SMALL),
    STATUS(EFI_NOT_READY),
    STATUS(EFI_DEVICE_ERROR),
    STATUS(EFI_WRITE_PROTECTED),
    STATUS(EFI_OUT_OF_RESOURCES),
    STATUS(EFI_VOLUME_CORRUPTED),
    STATUS(EFI_VOLUME_FULL),
    STATUS(EFI_NO_MEDIA),
    STATUS(EFI_MEDIA_CHANGED),
    STATUS(EFI_NOT_FOUND),
    STATUS(EFI_ACCESS_DENIED),
    STATUS(EFI_NO_RESPONSE),
    STATUS(EFI_NO_MAPPING),
    STATUS(EFI_TIMEOUT),
    STATUS(EFI_NOT_STARTED),
    STATUS(EFI_ALREADY_STARTED),
    STATUS(EFI_ABORTED),
    STATUS(EFI_ICMP_ERROR),
    STATUS(EFI_TFTP_ERROR),
    STATUS(EFI_PROTOCOL_ERROR),
    STATUS(EFI_INCOMPATIBLE_VERSION),
    STATUS(EFI_SECURITY_VIOLATION),
    STATUS(EFI_CRC_ERROR),
    STATUS(EFI_END_OF_MEDIA),
    STATUS(EFI_END_OF_FILE),
    STATUS(EFI_INVALID_LANGUAGE),
    STATUS(EFI_COMPROMISED_DATA),
    STATUS(EFI_WARN_UNKNOWN_GLYPH),
    STATUS(EFI_WARN_DELETE_FAILURE),
    STATUS(EFI_WARN_WRITE_FAILURE),
    STATUS(EFI_WARN_BUFFER_TOO_SMALL),
    STATUS(IPMI_ERROR_STATE),
    STATUS(IPMI_ERROR_TIMEOUT),
    STATUS(IPMI_ERROR_BUSY),
    STATUS(SMBIOS_ERROR_STRING_TOO_LONG),
    STATUS(SMBIOS_ERROR_NOT_FOUND),
    STATUS(SMBIOS_ERROR_NOT_DECODED),
    STATUS(SMBIOS_ERROR_NO_TABLE),
};
#undef STATUS

// By TOOL_ID_KIND.
struct ID_KIND_TEXT {
  const char *Id;
  const char *Store;
};
const ID_KIND_TEXT IdKindTexts[] = {
    {"record ID", "SDR repository"},
    {"entry ID", "SEL"},
};
static_assert(sizeof(IdKindTexts) / sizeof(IdKindTexts[0]) == ToolIdSelEntry + 1,
              "a text for every kind");

CHAR16 Lower(CHAR16 C) { return (C >= 'A' && C <= 'Z') ? (CHAR16)(C + ('a' - 'A')) : C; }

INT32 HexDigit(CHAR16 C) {
  if (C >= '0' && C <= '9') return C - '0';
  C = Lower(C);
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

BOOLEAN ParseDigits(const CHAR16 *Text, UINT64 Base, UINT64 Max, UINT64 *Value) {
  if (*Text == 0) return FALSE;
  UINT64 Result = 0;
  for (; *Text != 0; Text++) {
    INT32 Digit = HexDigit(*Text);
    if (Digit < 0 || (UINT64)Digit >= Base) return FALSE;
    // Checked before the step so that a long string cannot wrap around.
    if ((UINT64)Digit > Max || Result > (Max - (UINT64)Digit) / Base) return FALSE;
    Result = Result * Base + (UINT64)Digit;
  }
  *Value = Result;
  return TRUE;
}

}  // namespace

VOID ToolPrint(IPMI_TOOL *Tool, const CHAR16 *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Emit(Tool, Tool->Out, Format, Args);
  va_end(Args);
}

VOID ToolError(IPMI_TOOL *Tool, const CHAR16 *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  Emit(Tool, Tool->Err, Format, Args);
  va_end(Args);
}

VOID ToolField(IPMI_TOOL *Tool, const char *Name, UINTN Width) {
  CHAR16 Text[64];
  UINTN Length = 0;
  while (Name[Length] != 0 && Length < 60) {
    Text[Length] = (CHAR16)(UINT8)Name[Length];
    Length++;
  }
  while (Length < Width && Length < 60) Text[Length++] = ' ';
  Text[Length++] = ':';
  Text[Length] = 0;
  ToolPrint(Tool, EFI_TEXT("%s"), Text);
}

TOOL_HEX ToolHex(UINT64 Value, UINTN Digits) {
  static const char Digit[] = "0123456789abcdef";
  TOOL_HEX Hex;
  if (Digits > 16) Digits = 16;
  for (UINTN Index = Digits; Index-- > 0; Value >>= 4) Hex.Text[Index] = Digit[Value & 0x0F];
  Hex.Text[Digits] = 0;
  return Hex;
}

VOID ToolHexLines(IPMI_TOOL *Tool, const UINT8 *Bytes, UINTN Size, UINTN Columns) {
  for (UINTN Index = 0; Index < Size; Index++) {
    ToolPrint(Tool, EFI_TEXT(" %s"), ToolHex(Bytes[Index], 2).Text);
    if ((Index + 1) % Columns == 0 || Index + 1 == Size) ToolPrint(Tool, EFI_TEXT("\n"));
  }
}

const CHAR16 *ToolStatusName(EFI_STATUS Status, CHAR16 Buffer[ToolStatusTextSize]) {
  for (const STATUS_NAME &Entry : StatusNames) {
    if (Entry.Status == Status) {
      UINTN Index = 0;
      for (; Entry.Name[Index] != 0 && Index + 1 < ToolStatusTextSize; Index++) {
        Buffer[Index] = (CHAR16)Entry.Name[Index];
      }
      Buffer[Index] = 0;
      return Buffer;
    }
  }
  UnicodeSPrint(Buffer, ToolStatusTextSize * sizeof(CHAR16), EFI_TEXT("status 0x%lx"), Status);
  return Buffer;
}

EFI_STATUS ToolFail(IPMI_TOOL *Tool, const CHAR16 *What, EFI_STATUS Status) {
  CHAR16 Name[ToolStatusTextSize];
  ToolError(Tool, EFI_TEXT("ipmi: %s: %s\n"), What, ToolStatusName(Status, Name));
  return Status;
}

EFI_STATUS ToolUsageError(IPMI_TOOL *Tool, const CHAR16 *Why, const CHAR16 *Argument) {
  if (Argument != nullptr) {
    ToolError(Tool, EFI_TEXT("ipmi: %s '%s'\n"), Why, Argument);
  } else {
    ToolError(Tool, EFI_TEXT("ipmi: %s\n"), Why);
  }
  if (Tool->Group != nullptr) ToolPrintUsage(Tool, Tool->Group, TRUE);
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS ToolBadNumber(IPMI_TOOL *Tool, const CHAR16 *Name, const CHAR16 *Argument, UINT64 Max) {
  CHAR16 Why[96];
  UINTN Digits = 1;
  while (Digits < 16 && (Max >> (4 * Digits)) != 0) Digits++;
  UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("%s must be a number up to %ld (0x%s), not"), Name, Max,
                ToolHex(Max, Digits).Text);
  return ToolUsageError(Tool, Why, Argument);
}

BOOLEAN ToolAborted(IPMI_TOOL *Tool) {
  if (!Tool->Aborted && Tool->In != nullptr) {
    EFI_INPUT_KEY Key;
    if (Tool->In->ReadKeyStroke(Tool->In, &Key) == EFI_SUCCESS) {
      // A paged listing goes on at a key, as the Shell's own take keys ahead.
      if (Tool->Paged && !IsQuitKey(Key)) {
        Tool->Pager.KeyAhead = TRUE;
      } else {
        Tool->Aborted = TRUE;
      }
    }
  }
  return Tool->Aborted;
}

EFI_STATUS ToolIdSetMark(IPMI_TOOL *Tool, TOOL_ID_SET *Set, TOOL_ID_KIND Kind, UINT16 Id) {
  const TOOL_COMMAND *Command = Tool->Command;
  const char *Words[2] = {Command != nullptr ? Command->Words[0] : "ipmi",
                          Command != nullptr && Command->Words[1] != nullptr ? Command->Words[1]
                                                                             : ""};
  const char *Between = Words[1][0] != 0 ? " " : "";
  if (Set->Bits == nullptr) {
    VOID *Pool = nullptr;
    if (EFI_ERROR(Tool->SystemTable->BootServices->AllocatePool(EfiLoaderData, ToolIdSetBytes,
                                                                &Pool))) {
      ToolError(Tool, EFI_TEXT("ipmi: %a%a%a: no pool for the IDs seen: EFI_OUT_OF_RESOURCES\n"),
                Words[0], Between, Words[1]);
      return EFI_OUT_OF_RESOURCES;
    }
    Set->Bits = (UINT8 *)Pool;
    ZeroMem(Set->Bits, ToolIdSetBytes);
  }
  UINT8 Bit = (UINT8)(1u << (Id & 7));
  if ((Set->Bits[Id >> 3] & Bit) != 0) {
    const ID_KIND_TEXT &Text = IdKindTexts[Kind];
    ToolError(Tool,
              EFI_TEXT("ipmi: %a%a%a: %a %sh seen before (a loop in the BMC's %a): "
                       "EFI_PROTOCOL_ERROR\n"),
              Words[0], Between, Words[1], Text.Id, ToolHex(Id, 4).Text, Text.Store);
    return EFI_PROTOCOL_ERROR;
  }
  Set->Bits[Id >> 3] |= Bit;
  return EFI_SUCCESS;
}

VOID ToolIdSetFree(IPMI_TOOL *Tool, TOOL_ID_SET *Set) {
  if (Set->Bits != nullptr) Tool->SystemTable->BootServices->FreePool(Set->Bits);
  Set->Bits = nullptr;
}

EFI_STATUS ToolReadKey(IPMI_TOOL *Tool, EFI_INPUT_KEY *Key) {
  SIMPLE_INPUT_INTERFACE *In = Tool->In;
  if (In == nullptr) return EFI_NOT_READY;
  for (;;) {
    EFI_STATUS Status = In->ReadKeyStroke(In, Key);
    if (Status != EFI_NOT_READY) return Status;
    EFI_BOOT_SERVICES *Bs = Tool->SystemTable != nullptr ? Tool->SystemTable->BootServices
                                                         : nullptr;
    if (In->WaitForKey == nullptr || Bs == nullptr) return EFI_NOT_READY;
    UINTN Index;
    Status = Bs->WaitForEvent(1, &In->WaitForKey, &Index);
    if (EFI_ERROR(Status)) return Status;
  }
}

EFI_STATUS ToolStopped(IPMI_TOOL *Tool, const CHAR16 *What) {
  ToolError(Tool, EFI_TEXT("ipmi: %s: stopped by a key press: EFI_ABORTED\n"), What);
  return EFI_ABORTED;
}

VOID ToolPrintByteFields(IPMI_TOOL *Tool, const TOOL_BYTE_FIELD *Fields, UINTN Count,
                         const UINT8 *Data, UINT32 DataSize, UINTN Width) {
  for (UINTN Index = 0; Index < Count; Index++) {
    const TOOL_BYTE_FIELD &Field = Fields[Index];
    if (Field.Byte >= DataSize) continue;  // optional bytes the BMC left out
    UINT8 Value = Data[Field.Byte] & Field.Mask;
    ToolField(Tool, Field.Name, Width);
    switch (Field.Kind) {
      case ToolFieldFlag:
        ToolPrint(Tool, EFI_TEXT(" %a"), Value != 0 ? Field.Texts[0] : Field.Texts[1]);
        break;
      case ToolFieldChoice: {
        UINT8 Shift = 0;
        while (((Field.Mask >> Shift) & 1) == 0) Shift++;
        ToolPrint(Tool, EFI_TEXT(" %a"), Field.Texts[(Value >> Shift) & 3]);
        break;
      }
      case ToolFieldBitList:
        for (UINT8 Bit = 0; Bit < 8; Bit++) {
          if ((Value >> Bit) & 1) ToolPrint(Tool, EFI_TEXT(" %a"), Field.Texts[Bit]);
        }
        break;
    }
    ToolPrint(Tool, EFI_TEXT("\n"));
  }
}

BOOLEAN ToolParseHex(const CHAR16 *Text, UINT64 Max, UINT64 *Value) {
  if (Text[0] == '0' && Lower(Text[1]) == 'x') Text += 2;
  return ParseDigits(Text, 16, Max, Value);
}

BOOLEAN ToolParseDecimal(const CHAR16 *Text, UINT64 Max, UINT64 *Value) {
  return ParseDigits(Text, 10, Max, Value);
}

BOOLEAN ToolParseNumber(const CHAR16 *Text, UINT64 Max, UINT64 *Value) {
  if (Text[0] == '0' && Lower(Text[1]) == 'x') return ParseDigits(Text + 2, 16, Max, Value);
  // "0" alone is zero either way; "08" is no octal number and fails.
  if (Text[0] == '0' && Text[1] != 0) return ParseDigits(Text + 1, 8, Max, Value);
  return ParseDigits(Text, 10, Max, Value);
}

BOOLEAN ToolExactly(const CHAR16 *Text, const char *Word) {
  for (; *Word != 0; Text++, Word++) {
    if (*Text != (CHAR16)*Word) return FALSE;
  }
  return *Text == 0;
}

BOOLEAN ToolSame(const CHAR16 *Text, const char *Word) {
  for (; *Word != 0; Text++, Word++) {
    if (Lower(*Text) != Lower((CHAR16)*Word)) return FALSE;
  }
  return *Text == 0;
}

EFI_STATUS ToolExchange(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                        const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  // SendCommand takes a mutable buffer; the callers' requests stay const.
  UINT8 Copy[64];
  if (RequestSize > sizeof(Copy)) return ToolFail(Tool, What, EFI_BAD_BUFFER_SIZE);
  for (UINT32 Index = 0; Index < RequestSize; Index++) Copy[Index] = Request[Index];

  EFI_STATUS Status =
      Ipmi->SendCommand(Ipmi, NetFn, 0, Cmd, RequestSize != 0 ? Copy : nullptr, RequestSize);
  // A request may carry a password (Set User Password): leave no copy behind.
  ZeroMem(Copy, sizeof(Copy));
  CHAR16 Name[ToolStatusTextSize];
  if (EFI_ERROR(Status)) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: SendCommand: %s\n"), What, ToolStatusName(Status, Name));
    return Status;
  }
  Response->DataSize = sizeof(Response->Data);
  Status = Ipmi->ReceiveResponse(Ipmi, &Response->NetFn, &Response->Lun, &Response->Cmd,
                                 &Response->CompletionCode, Response->Data, &Response->DataSize);
  if (EFI_ERROR(Status)) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: ReceiveResponse: %s\n"), What,
              ToolStatusName(Status, Name));
    return Status;
  }
  // Request and response are two calls that nothing pairs: a stale response
  // must not pass for the answer.
  if (Response->NetFn != (UINT8)(NetFn | 1) || Response->Cmd != Cmd) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: response NetFn %sh Cmd %sh does not answer NetFn %sh Cmd %sh: "
                       "EFI_PROTOCOL_ERROR\n"),
              What, ToolHex(Response->NetFn, 2).Text, ToolHex(Response->Cmd, 2).Text,
              ToolHex(NetFn, 2).Text, ToolHex(Cmd, 2).Text);
    return EFI_PROTOCOL_ERROR;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ToolCheckResponse(IPMI_TOOL *Tool, const CHAR16 *What, const IPMI_RESPONSE *Response,
                             UINT32 MinData) {
  return ToolCheckResponseCodes(Tool, What, Response, MinData, nullptr, 0);
}

EFI_STATUS ToolCheckResponseCodes(IPMI_TOOL *Tool, const CHAR16 *What,
                                  const IPMI_RESPONSE *Response, UINT32 MinData,
                                  const TOOL_CODE_TEXT *Codes, UINTN Count) {
  if (Response->CompletionCode != 0) {
    const char *Text = ToolCompletionCodeText(Response->CompletionCode);
    for (UINTN Index = 0; Index < Count; Index++) {
      if (Codes[Index].Code == Response->CompletionCode) Text = Codes[Index].Text;
    }
    ToolError(Tool, EFI_TEXT("ipmi: %s: completion code %sh (%a): EFI_DEVICE_ERROR\n"), What,
              ToolHex(Response->CompletionCode, 2).Text, Text);
    return EFI_DEVICE_ERROR;
  }
  if (Response->DataSize < MinData) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %d response data bytes, %d expected: EFI_PROTOCOL_ERROR\n"),
              What, Response->DataSize, MinData);
    return EFI_PROTOCOL_ERROR;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ToolRequest(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                       const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response,
                       UINT32 MinData) {
  EFI_STATUS Status = ToolExchange(Tool, What, NetFn, Cmd, Request, RequestSize, Response);
  if (EFI_ERROR(Status)) return Status;
  return ToolCheckResponse(Tool, What, Response, MinData);
}

// Output sinks, -b's pager, key presses, status names and the error lines
// shared by the commands.
#include "tools/ipmi/IpmiTool.h"

#include "smbios/Smbios.h"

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
  // Never an empty write: the Shell's >a leaves bytes that are not text at
  // the end of a file whose output ends with one.
  if (Text[0] != 0) Show(Tool, Sink, Text);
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

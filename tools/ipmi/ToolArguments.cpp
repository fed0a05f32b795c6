// Numbers and words of the command line, as ipmitool reads them.
#include "tools/ipmi/IpmiTool.h"

namespace {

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

BOOLEAN ToolParseNumber(const CHAR16 *Text, UINT64 Max, UINT64 *Value) {
  if (Text[0] == '0' && Lower(Text[1]) == 'x') return ParseDigits(Text + 2, 16, Max, Value);
  // "0" alone is zero either way; "08" is no octal number and fails.
  if (Text[0] == '0' && Text[1] != 0) return ParseDigits(Text + 1, 8, Max, Value);
  return ParseDigits(Text, 10, Max, Value);
}

EFI_STATUS ToolFolderOption(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, UINTN Max,
                            const CHAR16 **Folder) {
  if (Argc == 0) return EFI_SUCCESS;
  if (Argc != 2 || !ToolExactly(Argv[0], "-d")) {
    return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[0]);
  }
  UINTN Length = StrLen(Argv[1]);
  if (Length == 0 || Length > Max) return ToolUsageError(Tool, EFI_TEXT("bad folder name:"), Argv[1]);
  *Folder = Argv[1];
  return EFI_SUCCESS;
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

EFI_STATUS ToolBadNumber(IPMI_TOOL *Tool, const CHAR16 *Name, const CHAR16 *Argument, UINT64 Max) {
  CHAR16 Why[96];
  UINTN Digits = 1;
  while (Digits < 16 && (Max >> (4 * Digits)) != 0) Digits++;
  UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("%s must be a number up to %ld (0x%s), not"), Name, Max,
                ToolHex(Max, Digits).Text);
  return ToolUsageError(Tool, Why, Argument);
}

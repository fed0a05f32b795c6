// What the sdr and sensor listings share: the pieces of their lines.
#pragma once

#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/decode/SensorDecode.h"

inline BOOLEAN SdrIsThreshold(const SDR_RECORD *S) {
  return S->EventType == SdrEventTypeThreshold;
}

inline VOID SdrCopyText(char *Text, UINTN Size, const char *From) {
  TEXT_BUFFER T = TextStart(Text, Size);
  TextAdd(&T, From);
}

// "0x" and Value in lower-case hex of at least Digits digits.
inline VOID SdrHexText(char *Text, UINTN Size, UINT32 Value, UINTN Digits) {
  TEXT_BUFFER T = TextStart(Text, Size);
  TextAdd(&T, "0x");
  TextNumber(&T, Value, 16, Digits, '0');
}

// Text padded to Width with blanks, never cut.
inline VOID SdrColumn(IPMI_TOOL *Tool, const char *Text, UINTN Width) {
  ToolPrint(Tool, EFI_TEXT("%a"), Text);
  for (UINTN Length = TextLength(Text); Length < Width; Length++) {
    ToolPrint(Tool, EFI_TEXT(" "));
  }
}

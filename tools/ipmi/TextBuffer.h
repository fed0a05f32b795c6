// ASCII text built piece by piece into a caller's buffer, always
// NUL-terminated and cut at its size. gnu-efi has no ASCII formatter, and
// its %x prints upper case where ipmitool prints lower.
#pragma once

#include "base/EfiBase.h"

struct TEXT_BUFFER {
  char *Text;
  UINTN Size;  // at least 1
  UINTN Length;
};

inline TEXT_BUFFER TextStart(char *Text, UINTN Size) {
  Text[0] = 0;
  return {Text, Size, 0};
}

inline VOID TextChar(TEXT_BUFFER *T, char C) {
  if (T->Length + 1 < T->Size) T->Text[T->Length++] = C;
  T->Text[T->Length] = 0;
}

inline VOID TextAdd(TEXT_BUFFER *T, const char *Add) {
  while (*Add != 0) TextChar(T, *Add++);
}

// Value in Base (10 or 16), at least Width digits, padded with Pad.
inline VOID TextNumber(TEXT_BUFFER *T, UINT32 Value, UINT32 Base, UINTN Width, char Pad,
                       BOOLEAN Upper = FALSE) {
  const char *Digits = Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char Reversed[10];
  UINTN Count = 0;
  do {
    Reversed[Count++] = Digits[Value % Base];
    Value /= Base;
  } while (Value != 0);
  for (UINTN I = Count; I < Width; I++) TextChar(T, Pad);
  while (Count > 0) TextChar(T, Reversed[--Count]);
}

inline UINTN TextLength(const char *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) Length++;
  return Length;
}

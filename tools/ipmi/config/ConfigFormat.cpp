/*
 * Grows the text the tool writes, and turns a config file's bytes into one record for each key.
 * Additions to a text go through one routine that enlarges the pool buffer, and a failed
 * allocation sticks, so a caller can add freely and test Failed at the end. The parser rejects
 * foreign encodings first, then walks the lines while remembering the open section, and stops at
 * the first fault. The case-blind comparisons and the edit distance serve the name lookups built
 * on top.
 */
#include "tools/ipmi/config/ConfigFormat.h"

#include "tools/ipmi/TextBuffer.h"

namespace {

char Lower(char C) { return C >= 'A' && C <= 'Z' ? (char)(C - 'A' + 'a') : C; }
BOOLEAN Blank(char C) { return C == ' ' || C == '\t'; }

// To must have room for Max + 1 bytes, and From needs no terminator. A text that is too long
// leaves To untouched and returns FALSE.
BOOLEAN Copy(char *To, UINTN Max, const char *From, UINTN Length) {
  if (Length > Max) return FALSE;
  for (UINTN I = 0; I < Length; I++) To[I] = From[I];
  To[Length] = 0;
  return TRUE;
}

// Returns the status itself, so a check can end with one return statement. Why is kept as a
// pointer, so it has to outlive the call; the callers here pass literals. An overlong key is cut
// to ConfigNameMax, which keeps Copy from refusing it.
EFI_STATUS Fail(CONFIG_ERROR *Error, UINT32 Line, const char *Key, UINTN KeyLength,
                const char *Why) {
  Error->Line = Line;
  Error->Why = Why;
  if (KeyLength > ConfigNameMax) KeyLength = ConfigNameMax;
  Copy(Error->Key, ConfigNameMax, Key, KeyLength);
  return EFI_INVALID_PARAMETER;
}

}  // namespace

VOID ConfigTextChar(CONFIG_TEXT *T, char C) {
  if (T->Failed) return;
  // Two bytes must be free, the character and its NUL. A 4096-byte buffer thus takes 4095
  // characters before it doubles; a Size of 0 allocates on the first addition.
  if (T->Length + 2 > T->Size) {
    UINTN Size = T->Size == 0 ? 4096 : T->Size * 2;
    VOID *Grown = nullptr;
    if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Size, &Grown)) || Grown == nullptr) {
      T->Failed = TRUE;
      return;
    }
    char *Text = (char *)Grown;
    for (UINTN I = 0; I < T->Length; I++) Text[I] = T->Text[I];
    if (T->Text != nullptr) BS->FreePool(T->Text);
    T->Text = Text;
    T->Size = Size;
  }
  T->Text[T->Length++] = C;
  T->Text[T->Length] = 0;
}

VOID ConfigTextAdd(CONFIG_TEXT *T, const char *Text) {
  while (*Text != 0) ConfigTextChar(T, *Text++);
}

// The blank is written before the width is tested, so a text that fills the column is still set
// apart from what follows. "User" at Width 8 gets four blanks, an eight-character word gets one.
VOID ConfigTextPadded(CONFIG_TEXT *T, const char *Text, UINTN Width) {
  UINTN Length = 0;
  for (; Text[Length] != 0; Length++) ConfigTextChar(T, Text[Length]);
  do {
    ConfigTextChar(T, ' ');
  } while (++Length < Width);
}

VOID ConfigTextDecimal(CONFIG_TEXT *T, UINT32 Value) {
  // Ten digits hold the largest UINT32, 4294967295. They come out lowest first and are then added
  // in reverse.
  char Digits[10];
  UINTN Count = 0;
  do {
    Digits[Count++] = (char)('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (Count > 0) ConfigTextChar(T, Digits[--Count]);
}

VOID ConfigTextFree(CONFIG_TEXT *T) {
  if (T->Text != nullptr) {
    for (UINTN I = 0; I < T->Size; I++) T->Text[I] = 0;  // it may have held a password
    BS->FreePool(T->Text);
  }
  *T = {};
}

BOOLEAN ConfigSame(const char *A, const char *B) {
  for (; *A != 0 && *B != 0; A++, B++) {
    if (Lower(*A) != Lower(*B)) return FALSE;
  }
  return *A == 0 && *B == 0;
}

BOOLEAN ConfigSamePrefix(const char *A, const char *Prefix) {
  for (; *Prefix != 0; A++, Prefix++) {
    if (*A == 0 || Lower(*A) != Lower(*Prefix)) return FALSE;
  }
  return TRUE;
}

// Row[J] is the distance between the characters of A taken so far and the first J of B. Both names
// are cut at ConfigNameMax + 1 characters, so the highest index used, 49, is the last one in Row.
UINTN ConfigDistance(const char *A, const char *B) {
  // One row of the edit-distance table at a time.
  UINTN Row[ConfigNameMax + 2];
  UINTN LengthB = 0;
  while (B[LengthB] != 0 && LengthB <= ConfigNameMax) LengthB++;
  for (UINTN J = 0; J <= LengthB; J++) Row[J] = J;
  for (UINTN I = 1; A[I - 1] != 0 && I <= ConfigNameMax + 1; I++) {
    // Diagonal keeps the previous row's entry for J - 1, which the loop has already overwritten in
    // Row.
    UINTN Diagonal = Row[0];
    Row[0] = I;
    for (UINTN J = 1; J <= LengthB; J++) {
      UINTN Above = Row[J];
      UINTN Best = Diagonal + (Lower(A[I - 1]) == Lower(B[J - 1]) ? 0 : 1);
      if (Above + 1 < Best) Best = Above + 1;
      if (Row[J - 1] + 1 < Best) Best = Row[J - 1] + 1;
      Row[J] = Best;
      Diagonal = Above;
    }
  }
  return Row[LengthB];
}

// A third of the name's characters, at least two: a typo, not another name.
BOOLEAN ConfigNear(UINTN Distance, UINTN Length) {
  // A name of 12 characters allows 4 edits; one of 8 or fewer allows 2.
  return Distance <= (Length / 3 > 2 ? Length / 3 : 2);
}

namespace {

// A file in another encoding than ASCII, named so that the fix is plain:
// Windows' editors add a UTF-8 byte order mark, the Shell's plain > writes
// UTF-16 (little-endian, with its mark).
const char *Encoding(const UINT8 *Data, UINTN Size) {
  if (Size >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF) {
    return "the file begins with a UTF-8 byte order mark (BOM): save it as plain ASCII";
  }
  if (Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) {
    return "the file is UTF-16 text (as the Shell's > writes it): save it as ASCII (>a in the "
           "Shell)";
  }
  // An ASCII character in UTF-16 is one zero byte and one non-zero byte, so the first two bytes
  // show it in either byte order.
  if (Size >= 2 && ((Data[0] != 0 && Data[1] == 0) || (Data[0] == 0 && Data[1] != 0))) {
    return "the file is UTF-16 text without a byte order mark: save it as ASCII";
  }
  return nullptr;
}

}  // namespace

EFI_STATUS ConfigParse(const char *Data, UINTN Size, CONFIG_LINE *Lines, UINTN Max, UINTN *Count,
                       CONFIG_ERROR *Error) {
  *Count = 0;
  *Error = {};
  if (const char *Why = Encoding((const UINT8 *)Data, Size)) return Fail(Error, 1, "", 0, Why);
  char Section[ConfigNameMax + 1] = {};
  BOOLEAN InSection = FALSE;
  UINT32 SectionLine = 0;
  UINT32 Number = 0;
  for (UINTN Start = 0; Start < Size;) {
    Number++;
    UINTN End = Start;
    while (End < Size && Data[End] != '\n') End++;
    // Next is fixed before End moves back over the carriage return and trailing blanks; otherwise
    // the following line would start too early.
    UINTN Next = End + 1;
    if (End > Start && Data[End - 1] == '\r') End--;
    if (End - Start > ConfigLineMax) return Fail(Error, Number, "", 0, "line too long");
    for (UINTN I = Start; I < End; I++) {
      char C = Data[I];
      // Bytes of 0x80 and above fail whether char is signed (below ' ') or unsigned (above '~').
      // Comment lines are checked too, since they are skipped further down.
      if (C != '\t' && (C < ' ' || C > '~')) {
        return Fail(Error, Number, "", 0, "not a line of ASCII text");
      }
    }
    UINTN At = Start;
    Start = Next;
    while (At < End && Blank(Data[At])) At++;
    while (End > At && Blank(Data[End - 1])) End--;
    // A '#' starts a comment only as the first character after the blanks; later in the line it
    // belongs to the value.
    if (At == End || Data[At] == '#') continue;
    UINTN WordEnd = At;
    while (WordEnd < End && !Blank(Data[WordEnd])) WordEnd++;
    UINTN ValueAt = WordEnd;
    while (ValueAt < End && Blank(Data[ValueAt])) ValueAt++;
    const char *Word = Data + At;
    UINTN WordLength = WordEnd - At;
    char Name[ConfigNameMax + 1];
    if (!Copy(Name, ConfigNameMax, Word, WordLength)) {
      return Fail(Error, Number, Word, WordLength, "name too long");
    }
    if (ConfigSame(Name, "Section")) {
      if (InSection) {
        Copy(Error->Open, ConfigNameMax, Section, TextLength(Section));
        Error->OpenLine = SectionLine;
        return Fail(Error, Number, "", 0, "Section within a section");
      }
      if (ValueAt == End) return Fail(Error, Number, "", 0, "Section without a name");
      if (!Copy(Section, ConfigNameMax, Data + ValueAt, End - ValueAt)) {
        return Fail(Error, Number, "", 0, "section name too long");
      }
      for (const char *C = Section; *C != 0; C++) {
        if (Blank(*C)) return Fail(Error, Number, "", 0, "section name with a blank");
      }
      InSection = TRUE;
      SectionLine = Number;
      continue;
    }
    if (ConfigSame(Name, "EndSection")) {
      if (!InSection) return Fail(Error, Number, "", 0, "EndSection without a Section");
      if (ValueAt != End) return Fail(Error, Number, "", 0, "text after EndSection");
      InSection = FALSE;
      continue;
    }
    if (!InSection) return Fail(Error, Number, Word, WordLength, "key outside a section");
    // Too many keys is not a syntax fault, so Error stays cleared and the status alone tells it.
    if (*Count == Max) return EFI_BUFFER_TOO_SMALL;
    CONFIG_LINE *Line = &Lines[(*Count)++];
    Line->Line = Number;
    Copy(Line->Section, ConfigNameMax, Section, TextLength(Section));
    Copy(Line->Key, ConfigNameMax, Name, WordLength);
    if (!Copy(Line->Value, ConfigValueMax, Data + ValueAt, End - ValueAt)) {
      return Fail(Error, Number, Word, WordLength, "value too long");
    }
  }
  if (InSection) {
    // Cut short: the keys read so far may be only part of what was meant.
    Copy(Error->Open, ConfigNameMax, Section, TextLength(Section));
    Error->OpenLine = SectionLine;
    // Number is the last line read. If that is the Section line itself, nothing followed it, and
    // the message says so.
    return Fail(Error, Number, "", 0, SectionLine == Number ? "file ends after Section"
                                                            : "file ends within a section");
  }
  return EFI_SUCCESS;
}

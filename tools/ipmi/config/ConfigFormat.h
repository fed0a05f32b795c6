// The text of FreeIPMI's ipmi-config files (ipmi-config.conf(5)): sections
// "Section NAME" ... "EndSection", one "Key Value" a line, "#" comments, LF or
// CR LF line ends. This layer knows the syntax only; ConfigKeys.h knows the
// names and values.
#pragma once

#include "tools/ipmi/IpmiTool.h"

// ---- text grown in pool memory, for the files the tool writes ----

struct CONFIG_TEXT {
  char *Text;  // NUL-terminated; nullptr until the first addition
  UINTN Length;
  UINTN Size;
  BOOLEAN Failed;  // the pool ran out: the text is cut
};

VOID ConfigTextChar(CONFIG_TEXT *T, char C);
VOID ConfigTextAdd(CONFIG_TEXT *T, const char *Text);
// Text, then blanks up to Width columns, at least one.
VOID ConfigTextPadded(CONFIG_TEXT *T, const char *Text, UINTN Width);
VOID ConfigTextDecimal(CONFIG_TEXT *T, UINT32 Value);
VOID ConfigTextFree(CONFIG_TEXT *T);

// ---- parsing ----

constexpr UINTN ConfigNameMax = 48;   // longest section or key name taken
constexpr UINTN ConfigValueMax = 64;  // longest value taken
constexpr UINTN ConfigLineMax = 256;  // longest line taken

// One "Key Value" line, with the section it stands in.
struct CONFIG_LINE {
  UINT32 Line;  // 1 for the first
  char Section[ConfigNameMax + 1];
  char Key[ConfigNameMax + 1];
  char Value[ConfigValueMax + 1];  // blanks around it removed; "" when none
};

// What is wrong and where; Key is "" where the fault is not a key's.
// Open names the section a missing EndSection left open ("" otherwise),
// OpenLine its Section line.
struct CONFIG_ERROR {
  UINT32 Line;
  char Key[ConfigNameMax + 1];
  const char *Why;
  char Open[ConfigNameMax + 1];
  UINT32 OpenLine;
};

// Lines of Data (Size bytes, not NUL-terminated) into Lines (at most Max).
// Returns EFI_SUCCESS with *Count set; EFI_INVALID_PARAMETER with *Error
// filled for a syntax fault (a key outside a section, a Section within
// one, an EndSection without one, a file that ends within a section, a line
// or name or value too long, a byte that is not printable ASCII or a tab; a
// UTF-8 byte order mark or UTF-16 text named as such, at line 1);
// EFI_BUFFER_TOO_SMALL when the file holds more than Max keys.
EFI_STATUS ConfigParse(const char *Data, UINTN Size, CONFIG_LINE *Lines, UINTN Max, UINTN *Count,
                       CONFIG_ERROR *Error);

// ASCII comparison ignoring case, as ipmi-config reads names and words.
BOOLEAN ConfigSame(const char *A, const char *B);
// Same, for the first Length characters of A against all of B.
BOOLEAN ConfigSamePrefix(const char *A, const char *Prefix);

// How far apart two names are: the edits (a character added, dropped or
// changed, ignoring case) that make one the other, for naming the nearest
// known name to an unknown one.
UINTN ConfigDistance(const char *A, const char *B);
// Whether Distance from a name of Length characters is near enough to
// offer it as the name meant.
BOOLEAN ConfigNear(UINTN Distance, UINTN Length);

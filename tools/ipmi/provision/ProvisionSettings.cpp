// ipmi-provision.cfg: one setting a line, read through a table of keywords.
#include "tools/ipmi/provision/Provision.h"

namespace {

struct WORD_VALUE {
  const char *Word;
  UINT8 Value;
};

const WORD_VALUE AfterWords[] = {
    {"poweroff", ProvisionPowerOff}, {"reboot", ProvisionReboot}, {"continue", ProvisionContinue}};
const WORD_VALUE FailureWords[] = {{"stay", ProvisionStay}, {"poweroff", ProvisionFailurePowerOff}};

// The value's text (NUL-terminated, blanks around it gone) into Settings;
// FALSE with Why naming what it takes.
typedef BOOLEAN (*SETTING_READER)(const char *Value, PROVISION_SETTINGS *Settings,
                                  const char **Why);

BOOLEAN SameWord(const char *A, const char *B) {
  for (; *A != 0 && *B != 0; A++, B++) {
    char X = *A >= 'A' && *A <= 'Z' ? (char)(*A + 32) : *A;
    char Y = *B >= 'A' && *B <= 'Z' ? (char)(*B + 32) : *B;
    if (X != Y) return FALSE;
  }
  return *A == 0 && *B == 0;
}

template <UINTN N>
BOOLEAN ReadWord(const char *Value, const WORD_VALUE (&Words)[N], UINT8 *Out) {
  for (const WORD_VALUE &W : Words) {
    if (SameWord(Value, W.Word)) {
      *Out = W.Value;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN ReadUrl(const char *Value, PROVISION_SETTINGS *S, const char **Why) {
  *Why = "takes http://HOST[:PORT]/PATH/ (ending in /)";
  const char *Scheme = "http://";
  UINTN Length = 0;
  while (Value[Length] != 0) Length++;
  for (UINTN I = 0; Scheme[I] != 0; I++) {
    char C = Value[I] >= 'A' && Value[I] <= 'Z' ? (char)(Value[I] + 32) : Value[I];
    if (C != Scheme[I]) return FALSE;
  }
  // A host, and a path ending in a folder; no blanks, queries or fragments.
  if (Length <= 8 || Length > ProvisionUrlMax || Value[7] == '/' || Value[Length - 1] != '/') {
    return FALSE;
  }
  for (UINTN I = 0; I < Length; I++) {
    if (Value[I] <= ' ' || Value[I] > '~' || Value[I] == '?' || Value[I] == '#') return FALSE;
  }
  for (UINTN I = 0; I <= Length; I++) S->Url[I] = (CHAR16)Value[I];
  return TRUE;
}

BOOLEAN ReadAfter(const char *Value, PROVISION_SETTINGS *S, const char **Why) {
  *Why = "takes poweroff, reboot or continue";
  UINT8 V;
  if (!ReadWord(Value, AfterWords, &V)) return FALSE;
  S->After = (PROVISION_AFTER)V;
  return TRUE;
}

BOOLEAN ReadOnFailure(const char *Value, PROVISION_SETTINGS *S, const char **Why) {
  *Why = "takes stay or poweroff";
  UINT8 V;
  if (!ReadWord(Value, FailureWords, &V)) return FALSE;
  S->OnFailure = (PROVISION_ON_FAILURE)V;
  return TRUE;
}

BOOLEAN ReadBmcWait(const char *Value, PROVISION_SETTINGS *S, const char **Why) {
  *Why = "takes a number of seconds, 0 to 3600";
  UINT32 Seconds = 0;
  if (*Value == 0) return FALSE;
  for (; *Value != 0; Value++) {
    if (*Value < '0' || *Value > '9') return FALSE;
    Seconds = Seconds * 10 + (UINT32)(*Value - '0');
    if (Seconds > 3600) return FALSE;
  }
  S->BmcWaitSeconds = Seconds;
  return TRUE;
}

// User 1 is the anonymous user, whose login a fleet manager cannot name.
BOOLEAN ReadRandomPassword(const char *Value, PROVISION_SETTINGS *S, const char **Why) {
  *Why = "takes User2 to User63";
  char Word[5] = {};
  for (UINTN I = 0; I < 4 && Value[I] != 0; I++) Word[I] = Value[I];
  if (!SameWord(Word, "User") || Value[4] == 0) return FALSE;
  UINT32 Id = 0;
  for (const char *C = Value + 4; *C != 0; C++) {
    if (*C < '0' || *C > '9' || Id > 63) return FALSE;
    Id = Id * 10 + (UINT32)(*C - '0');
  }
  if (Id < 2 || Id > 63) return FALSE;
  S->RandomPasswordUser = (UINT8)Id;
  return TRUE;
}

struct SETTING {
  const char *Keyword;
  SETTING_READER Read;
};

const SETTING Settings[] = {
    {"Url", ReadUrl},
    {"After", ReadAfter},
    {"OnFailure", ReadOnFailure},
    {"BmcWait", ReadBmcWait},
    {"RandomPassword", ReadRandomPassword},
};

VOID Say(CHAR16 *Why, UINTN WhySize, UINTN Line, const char *Keyword, const char *What) {
  UnicodeSPrint(Why, WhySize, EFI_TEXT("line %d: %a%a%a"), Line, Keyword,
                Keyword[0] != 0 ? ": " : "", What);
}

}  // namespace

VOID ProvisionDefaultSettings(PROVISION_SETTINGS *S) {
  *S = {};
  S->After = ProvisionPowerOff;
  S->OnFailure = ProvisionStay;
  // Some BMCs answer only 30 s or more after power-on.
  S->BmcWaitSeconds = 60;
}

EFI_STATUS ProvisionParseSettings(const char *Text, UINTN Size, PROVISION_SETTINGS *S,
                                  CHAR16 *Why, UINTN WhySize) {
  UINTN Line = 0;
  for (UINTN At = 0; At < Size;) {
    Line++;
    char Buffer[ProvisionUrlMax + 40];
    UINTN Length = 0;
    BOOLEAN TooLong = FALSE, Binary = FALSE;
    for (; At < Size && Text[At] != '\n'; At++) {
      char C = Text[At];
      if (C == '\r') continue;
      if (C == '\t') C = ' ';
      // A UTF-8 BOM or UTF-16 file is not the ASCII text this reads.
      if ((UINT8)C < ' ' || (UINT8)C > '~') Binary = TRUE;
      if (Length + 1 < sizeof(Buffer)) Buffer[Length++] = C;
      else TooLong = TRUE;
    }
    At++;
    Buffer[Length] = 0;
    if (Binary) {
      Say(Why, WhySize, Line, "", "not a line of ASCII text (saved as UTF-8 with a BOM, or UTF-16?)");
      return EFI_INVALID_PARAMETER;
    }
    char *Start = Buffer;
    while (*Start == ' ') Start++;
    if (*Start == 0 || *Start == '#') continue;
    if (TooLong) {
      Say(Why, WhySize, Line, "", "longer than a setting can be");
      return EFI_INVALID_PARAMETER;
    }
    char *Value = Start;
    while (*Value != 0 && *Value != ' ') Value++;
    if (*Value != 0) *Value++ = 0;
    while (*Value == ' ') Value++;
    char *End = Value;
    while (*End != 0) End++;
    while (End > Value && End[-1] == ' ') *--End = 0;
    const SETTING *Found = nullptr;
    for (const SETTING &Setting : Settings) {
      if (SameWord(Start, Setting.Keyword)) Found = &Setting;
    }
    if (Found == nullptr) {
      UnicodeSPrint(Why, WhySize,
                    EFI_TEXT("line %d: unknown setting '%a' (known: Url, After, OnFailure, BmcWait, RandomPassword)"),
                    Line, Start);
      return EFI_INVALID_PARAMETER;
    }
    const char *What = "";
    if (!Found->Read(Value, S, &What)) {
      Say(Why, WhySize, Line, Found->Keyword, What);
      return EFI_INVALID_PARAMETER;
    }
  }
  return EFI_SUCCESS;
}

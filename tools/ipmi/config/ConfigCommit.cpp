// config commit and diff: the whole file read and checked, then the BMC's
// settings for its keys, then the writes (IPMI v2.0 sections 22, 23, 26, 28).
#include "tools/ipmi/config/ConfigCommit.h"

#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/config/ConfigBmc.h"
#include "tools/ipmi/tables/IpmiCommands.h"
#include "tools/ipmi/tables/IpmiTables.h"

BOOLEAN ConfigSelected(const CONFIG_SELECTION *Selected, UINTN Count,
                       const CONFIG_SECTION *Section, UINT8 Number) {
  if (Count == 0) return TRUE;
  for (UINTN I = 0; I < Count; I++) {
    if (Selected[I].Section == Section && Selected[I].Number == Number) return TRUE;
  }
  return FALSE;
}

VOID ConfigKeyName(CONFIG_TEXT *T, const CONFIG_SECTION *Section, UINT8 SectionNumber,
                   const CONFIG_KEY *Key, UINT8 KeyNumber) {
  ConfigTextAdd(T, Section->Name);
  if (Section->Numbered) ConfigTextDecimal(T, SectionNumber);
  ConfigTextChar(T, ':');
  ConfigTextAdd(T, Key->Name);
  if (Key->Flags & KeyNumbered) ConfigTextDecimal(T, KeyNumber);
}

VOID ConfigFlush(IPMI_TOOL *Tool, CONFIG_TEXT *T, BOOLEAN ToErr) {
  if (T->Text == nullptr) return;
  UINTN Start = 0;
  for (UINTN I = 0; I <= T->Length; I++) {
    if (I < T->Length && T->Text[I] != '\n') continue;
    // No empty write after the last line: the Shell's >a leaves bytes that
    // are not text behind one.
    if (I == Start && I == T->Length) break;
    char Saved = T->Text[I];
    T->Text[I] = 0;
    const CHAR16 *End = Saved == '\n' ? EFI_TEXT("\n") : EFI_TEXT("");
    if (ToErr) {
      ToolError(Tool, EFI_TEXT("%a%s"), T->Text + Start, End);
    } else {
      ToolPrint(Tool, EFI_TEXT("%a%s"), T->Text + Start, End);
    }
    T->Text[I] = Saved;
    Start = I + 1;
  }
  ConfigTextFree(T);
}

namespace {

constexpr UINTN MaxLines = 2048;

// Pool that may have held a password, scrubbed before it goes back.
VOID ScrubFree(VOID *Pool, UINTN Size) {
  ToolScrub(Pool, Size);
  BS->FreePool(Pool);
}

// One key of a file, resolved.
struct ITEM {
  const CONFIG_SECTION *Section;
  UINT8 SectionNumber;
  const CONFIG_KEY *Key;
  UINT8 KeyNumber;
  UINT32 Line;
  BOOLEAN Leave;  // blank: left as the BMC has it
  CONFIG_VALUE Value;
  CONFIG_BLOCK *Block;
  UINT8 Byte;
  UINT16 Mask;
};

// One run of commit or diff: what it reports, and where.
struct RUN {
  IPMI_TOOL *Tool;
  const CHAR16 *What;  // "config commit"
  const CONFIG_FILE_OPTIONS *Options;
  CONFIG_OUTCOME *Outcome;
  BOOLEAN Commit;
  CONFIG_BMC Bmc;
  ITEM *Items;
  UINTN Count;
  // Faults and notes under the file's path, printed once before them.
  CONFIG_TEXT Notes;
  UINTN NoteStart;
  BOOLEAN Named;
  UINTN Faults;
};

// Begins a note of line Line (0: the file's as a whole) about Key ("": none);
// the caller adds the why, then Fault or Remark ends it.
CONFIG_TEXT *Note(RUN *R, UINT32 Line, const char *Key) {
  R->NoteStart = R->Notes.Length;
  ConfigTextAdd(&R->Notes, "  ");
  if (Line != 0) {
    ConfigTextAdd(&R->Notes, "line ");
    ConfigTextDecimal(&R->Notes, Line);
    ConfigTextAdd(&R->Notes, ": ");
  }
  if (Key != nullptr && Key[0] != 0) {
    ConfigTextAdd(&R->Notes, Key);
    ConfigTextAdd(&R->Notes, ": ");
  }
  return &R->Notes;
}

// The reason of the first failure: the file's path (in ASCII), then Text.
VOID SetReason(RUN *R, const char *Text, BOOLEAN Lined) {
  if (R->Outcome->Reason[0] != 0) return;
  UINTN At = 0;
  auto Put = [&](char C) {
    if (At + 1 < ConfigReasonMax) R->Outcome->Reason[At++] = C;
  };
  for (const CHAR16 *C = R->Options->File; C != nullptr && *C != 0; C++) {
    Put(*C >= ' ' && *C <= '~' ? (char)*C : '?');
  }
  Put(Lined ? ' ' : ':');
  if (!Lined) Put(' ');
  for (; *Text != 0 && *Text != '\n'; Text++) Put(*Text);
  R->Outcome->Reason[At] = 0;
}

VOID Remark(RUN *R) { ConfigTextChar(&R->Notes, '\n'); }

VOID Fault(RUN *R) {
  R->Faults++;
  if (R->Notes.Text != nullptr) {
    const char *Text = R->Notes.Text + R->NoteStart + 2;
    SetReason(R, Text, Text[0] == 'l' && Text[1] == 'i');
  }
  Remark(R);
}

// The notes so far on standard error, under the file's path the first time.
VOID Show(RUN *R) {
  if (R->Notes.Length == 0) return;
  if (!R->Named) ToolError(R->Tool, EFI_TEXT("ipmi: %s: %s:\n"), R->What, R->Options->File);
  R->Named = TRUE;
  ConfigFlush(R->Tool, &R->Notes, TRUE);
}

// The outcome of a faulty file, the last line.
EFI_STATUS Stop(RUN *R, EFI_STATUS Status, const CHAR16 *Note = EFI_TEXT("")) {
  Show(R);
  CHAR16 Name[ToolStatusTextSize];
  ToolError(R->Tool, EFI_TEXT("ipmi: %s: nothing %s%s: %s\n"), R->What,
            R->Commit ? EFI_TEXT("written") : EFI_TEXT("compared"), Note,
            ToolStatusName(Status, Name));
  return Status;
}

VOID AddQuoted(CONFIG_TEXT *T, const char *Text) {
  ConfigTextChar(T, '`');
  ConfigTextAdd(T, Text);
  ConfigTextChar(T, '\'');
}

// "; the nearest is NAME" where a known name is near enough to be the one meant.
VOID AddNearest(CONFIG_TEXT *T, const char *Nearest, const char *Suffix, UINTN Distance,
                const char *Given) {
  if (Nearest == nullptr || !ConfigNear(Distance, TextLength(Given))) return;
  ConfigTextAdd(T, "; the nearest is ");
  ConfigTextAdd(T, Nearest);
  ConfigTextAdd(T, Suffix);
}

// The known section nearest to Name (a numbered one by its name without the
// number), with *Distance.
const CONFIG_SECTION *NearestSection(const char *Name, UINTN *Distance) {
  char Bare[ConfigNameMax + 1];
  UINTN Length = TextLength(Name);
  for (UINTN I = 0; I <= Length; I++) Bare[I] = Name[I];
  while (Length > 0 && Bare[Length - 1] >= '0' && Bare[Length - 1] <= '9') Bare[--Length] = 0;
  const CONFIG_SECTION *Best = nullptr;
  for (UINTN S = 0; S < ConfigSectionCount; S++) {
    const CONFIG_SECTION *Section = &ConfigSections[S];
    UINTN D = ConfigDistance(Section->Numbered ? Bare : Name, Section->Name);
    if (Best == nullptr || D < *Distance) Best = Section, *Distance = D;
  }
  return Best;
}

const CONFIG_KEY *NearestKey(const CONFIG_SECTION *Section, const char *Name, UINTN *Distance) {
  const CONFIG_KEY *Best = nullptr;
  for (UINTN K = 0; K < Section->Count; K++) {
    UINTN D = ConfigDistance(Name, Section->Keys[K].Name);
    if (Best == nullptr || D < *Distance) Best = &Section->Keys[K], *Distance = D;
  }
  return Best;
}

// The file's name, past its folders.
const CHAR16 *BaseName(const CHAR16 *Path) {
  const CHAR16 *Base = Path;
  for (const CHAR16 *C = Path; *C != 0; C++) {
    if (*C == '\\' || *C == '/' || *C == ':') Base = C + 1;
  }
  return Base;
}

BOOLEAN SharedDefault(const CONFIG_FILE_OPTIONS *Options) {
  return Options->SharedDefault || ToolSame(BaseName(Options->File), "default.conf");
}

const ITEM *FindItem(const RUN *R, const CONFIG_SECTION *Section, UINT8 Number, const char *Key) {
  for (UINTN I = 0; I < R->Count; I++) {
    const ITEM &Item = R->Items[I];
    if (Item.Section == Section && Item.SectionNumber == Number && ConfigSame(Item.Key->Name, Key)) {
      return &Item;
    }
  }
  return nullptr;
}

// Checks of a file to be committed that need no BMC: user 1's fixed name,
// and addresses a shared default would give every machine.
VOID CheckForCommit(RUN *R) {
  BOOLEAN Shared = SharedDefault(R->Options);
  for (UINTN I = 0; I < R->Count; I++) {
    ITEM &Item = R->Items[I];
    if (Item.Leave) continue;
    CONFIG_TEXT Name = {};
    ConfigKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    if (Item.Key->Block == BlockUserName && Item.SectionNumber == 1) {
      // The anonymous user's name is NULL and fixed; ipmi-config's checkout
      // writes it as a comment.
      if (Item.Value.Length == 0 || ConfigSame((const char *)Item.Value.Bytes, "NULL")) {
        Item.Leave = TRUE;
      } else {
        ConfigTextAdd(Note(R, Item.Line, Name.Text),
                      "user 1 is the anonymous user, whose name (NULL) is fixed: leave it out");
        Fault(R);
      }
    }
    if (Shared && ConfigSame(Item.Section->Name, "Lan_Conf")) {
      BOOLEAN Mac = ConfigSame(Item.Key->Name, "MAC_Address");
      const ITEM *Source = FindItem(R, Item.Section, 0, "IP_Address_Source");
      BOOLEAN Static = Source == nullptr || Source->Leave || Source->Value.Number == 1;
      if (Mac || (ConfigSame(Item.Key->Name, "IP_Address") && Static)) {
        CONFIG_TEXT *T = Note(R, Item.Line, Name.Text);
        ConfigTextAdd(T, "the shared default.conf would give every machine without a file of its "
                         "own this same address: give it in <serial>.conf");
        if (!Mac) ConfigTextAdd(T, ", or IP_Address_Source Use_DHCP here");
        Fault(R);
      }
    }
    ConfigTextFree(&Name);
  }
}

// The whole file read and checked, nothing sent. Keys of sections not
// selected are skipped.
EFI_STATUS Load(RUN *R) {
  const CONFIG_FILE_OPTIONS *Options = R->Options;
  const VOID *Data = Options->Data;
  VOID *Read = nullptr;
  UINTN Size = Options->Size;
  EFI_STATUS Status = EFI_SUCCESS;
  if (Data == nullptr) {
    Status = ToolReadFile(R->Tool, Options->File, &Read, &Size);
    if (EFI_ERROR(Status)) {
      ToolFail(R->Tool, Options->File, Status);
      CHAR16 Wide[ToolStatusTextSize];
      ToolStatusName(Status, Wide);
      char Text[ToolStatusTextSize + 20];
      TEXT_BUFFER T = TextStart(Text, sizeof(Text));
      TextAdd(&T, "cannot be read: ");
      for (const CHAR16 *C = Wide; *C != 0; C++) TextChar(&T, (char)*C);
      SetReason(R, Text, FALSE);
      return Status;
    }
    Data = Read;
  }
  VOID *LinePool = nullptr, *ItemPool = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxLines * sizeof(CONFIG_LINE), &LinePool)) ||
      EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxLines * sizeof(ITEM), &ItemPool))) {
    if (LinePool != nullptr) BS->FreePool(LinePool);
    if (Read != nullptr) ScrubFree(Read, Size);
    return ToolFail(R->Tool, R->What, EFI_OUT_OF_RESOURCES);
  }
  CONFIG_LINE *Lines = (CONFIG_LINE *)LinePool;
  R->Items = (ITEM *)ItemPool;
  UINTN Count = 0;
  CONFIG_ERROR Error = {};
  Status = ConfigParse((const char *)Data, Size, Lines, MaxLines, &Count, &Error);
  if (Read != nullptr) ScrubFree(Read, Size);  // it may hold passwords
  if (Status == EFI_BUFFER_TOO_SMALL) {
    CONFIG_TEXT *T = Note(R, 0, "");
    ConfigTextAdd(T, "more than ");
    ConfigTextDecimal(T, MaxLines);
    ConfigTextAdd(T, " keys");
    Fault(R);
    Status = EFI_BAD_BUFFER_SIZE;
  } else if (EFI_ERROR(Status)) {
    CONFIG_TEXT *T = Note(R, Error.Line, Error.Key);
    ConfigTextAdd(T, Error.Why);
    if (Error.Open[0] != 0) {
      ConfigTextAdd(T, ": Section ");
      ConfigTextAdd(T, Error.Open);
      ConfigTextAdd(T, " of line ");
      ConfigTextDecimal(T, Error.OpenLine);
      ConfigTextAdd(T, " has no EndSection");
    }
    Fault(R);
  }
  const CONFIG_SECTION *Skipped = nullptr;
  char Unknown[ConfigNameMax + 1] = {};
  for (UINTN I = 0; I < Count && !EFI_ERROR(Status); I++) {
    const CONFIG_LINE &Line = Lines[I];
    UINT8 Number, KeyNumber;
    const CONFIG_SECTION *Section = ConfigFindSection(Line.Section, &Number);
    if (Section == nullptr) {
      if (ConfigSame(Unknown, Line.Section)) continue;  // named once, at its first key
      TEXT_BUFFER Copy = TextStart(Unknown, sizeof(Unknown));
      TextAdd(&Copy, Line.Section);
      CONFIG_TEXT *T = Note(R, Line.Line, Line.Key);
      ConfigTextAdd(T, "unknown section: ");
      ConfigTextAdd(T, Line.Section);
      UINTN Distance = 0;
      const CONFIG_SECTION *Near = NearestSection(Line.Section, &Distance);
      const char *Digits = Line.Section + TextLength(Line.Section);
      while (Digits > Line.Section && Digits[-1] >= '0' && Digits[-1] <= '9') Digits--;
      AddNearest(T, Near->Name, Near->Numbered ? Digits : "", Distance, Line.Section);
      Fault(R);
      continue;
    }
    if (Section->LeftOut) {
      if (Skipped != Section) {
        ConfigTextAdd(Note(R, Line.Line, ""), "section ");
        ConfigTextAdd(&R->Notes, Line.Section);
        ConfigTextAdd(&R->Notes, " is not supported: left as it is");
        Remark(R);
      }
      Skipped = Section;
      continue;
    }
    if (!ConfigSelected(Options->Selected, Options->SelectedCount, Section, Number)) continue;
    const CONFIG_KEY *Key = ConfigFindKey(Section, Line.Key, &KeyNumber);
    CONFIG_TEXT Name = {};
    ConfigTextAdd(&Name, Line.Section);
    ConfigTextChar(&Name, ':');
    ConfigTextAdd(&Name, Line.Key);
    if (Key == nullptr) {
      CONFIG_TEXT *T = Note(R, Line.Line, Name.Text);
      ConfigTextAdd(T, "unknown key");
      UINTN Distance = 0;
      const CONFIG_KEY *Near = NearestKey(Section, Line.Key, &Distance);
      if (Near != nullptr) {
        AddNearest(T, Near->Name, (Near->Flags & KeyNumbered) ? "N" : "", Distance, Line.Key);
      }
      Fault(R);
      ConfigTextFree(&Name);
      continue;
    }
    if (Key->Block == BlockNone) {
      ConfigTextAdd(Note(R, Line.Line, ""), Name.Text);
      ConfigTextAdd(&R->Notes, " is not supported: left as it is");
      Remark(R);
      ConfigTextFree(&Name);
      continue;
    }
    ITEM Item = {};
    Item.Section = Section;
    Item.SectionNumber = Number;
    Item.Key = Key;
    Item.KeyNumber = KeyNumber;
    Item.Line = Line.Line;
    const char *Why = "";
    BOOLEAN Twice = FALSE;
    for (UINTN J = 0; J < R->Count; J++) {
      const ITEM &Other = R->Items[J];
      Twice |= Other.Section == Section && Other.SectionNumber == Number && Other.Key == Key &&
               Other.KeyNumber == KeyNumber;
    }
    BOOLEAN Taken = TRUE;
    if (Line.Value[0] == 0 && (Key->Flags & KeyBlankIsValue) == 0) {
      Item.Leave = TRUE;  // "blank to not set"
    } else if (!ConfigParseValue(Key, Line.Value, &Item.Value, &Why)) {
      Taken = FALSE;
      CONFIG_TEXT *T = Note(R, Line.Line, Name.Text);
      ConfigTextAdd(T, "takes: ");
      ConfigTextAdd(T, Why);
      if (Key->Type == TypeNumber) {
        ConfigTextAdd(T, " (0 to ");
        ConfigTextDecimal(T, Key->Max);
        ConfigTextChar(T, ')');
      }
      // The value refused, but never a password.
      if (Key->Type != TypePassword) {
        ConfigTextAdd(T, ", not ");
        AddQuoted(T, Line.Value);
      }
      Fault(R);
    }
    if (Taken && Twice) {
      ConfigTextAdd(Note(R, Line.Line, Name.Text), "given twice");
      Fault(R);
    } else if (Taken) {
      R->Items[R->Count++] = Item;
    }
    ConfigTextFree(&Name);
  }
  ScrubFree(LinePool, MaxLines * sizeof(CONFIG_LINE));
  if (!EFI_ERROR(Status) && R->Commit) CheckForCommit(R);
  if (R->Faults > 0) return Stop(R, EFI_ERROR(Status) ? Status : EFI_INVALID_PARAMETER);
  Show(R);
  return EFI_SUCCESS;
}

// Each item's block read, and where its field lies; ids the BMC lacks are
// faults of the file.
EFI_STATUS Bind(RUN *R) {
  CONFIG_BMC *Bmc = &R->Bmc;
  for (UINTN I = 0; I < R->Count; I++) {
    ITEM &Item = R->Items[I];
    EFI_STATUS Status = EFI_SUCCESS;
    if (Item.Section->Numbered) Status = ConfigBmcUsers(Bmc, Item.SectionNumber);
    if (!EFI_ERROR(Status) && (Item.Key->Flags & KeyNumbered)) Status = ConfigBmcCiphers(Bmc);
    if (EFI_ERROR(Status)) return Status;
    const char *Why = nullptr;
    if (Item.Section->Numbered && Item.SectionNumber > Bmc->Users) {
      Why = "the BMC has no such user";
    } else if (!ConfigBmcPlace(Bmc, Item.Key, Item.KeyNumber, &Item.Byte, &Item.Mask)) {
      Why = "the BMC has no such cipher suite";
    }
    if (Why != nullptr) {
      CONFIG_TEXT Name = {};
      ConfigKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
      ConfigTextAdd(Note(R, Item.Line, Name.Text), Why);
      Fault(R);
      ConfigTextFree(&Name);
    }
    if (Why != nullptr || Item.Leave) continue;
    Status = ConfigBmcBlock(Bmc, Item.Key->Block, ConfigBlockIndex(Item.Key, Item.SectionNumber),
                            &Item.Block);
    if (EFI_ERROR(Status)) return Status;
  }
  return R->Faults > 0 ? Stop(R, EFI_INVALID_PARAMETER) : EFI_SUCCESS;
}

// ---- commit ----

BOOLEAN SameBytes(const CONFIG_BLOCK *B) {
  for (UINT8 I = 0; I < B->Size; I++) {
    if (B->Data[I] != B->Original[I]) return FALSE;
  }
  return TRUE;
}

// A name as the BMC will hold it after the file: the file's where it gives
// one, else the BMC's (read).
EFI_STATUS FinalName(RUN *R, UINT8 User, const ITEM **Given, CONFIG_VALUE *Name) {
  *Given = nullptr;
  for (UINTN I = 0; I < R->Count; I++) {
    const ITEM &Item = R->Items[I];
    if (!Item.Leave && Item.Key->Block == BlockUserName && Item.SectionNumber == User) {
      *Given = &Item;
      *Name = Item.Value;
      return EFI_SUCCESS;
    }
  }
  CONFIG_BLOCK *Block;
  EFI_STATUS Status = ConfigBmcBlock(&R->Bmc, BlockUserName, User, &Block);
  if (EFI_ERROR(Status)) return Status;
  *Name = {};
  if (Block->Code == 0) {
    while (Name->Length < 16 && Block->Data[Name->Length] != 0) {
      Name->Bytes[Name->Length] = Block->Data[Name->Length];
      Name->Length++;
    }
  }
  return EFI_SUCCESS;
}

BOOLEAN SameName(const CONFIG_VALUE &A, const CONFIG_VALUE &B) {
  if (A.Length != B.Length) return FALSE;
  for (UINT8 I = 0; I < A.Length; I++) {
    if (A.Bytes[I] != B.Bytes[I]) return FALSE;
  }
  return TRUE;
}

// Two users of one name leave a login nobody can use: each name the file
// gives must be no other user's, in the file or on the BMC. Reads the
// names of all users, only for a file that gives one.
EFI_STATUS CheckNames(RUN *R) {
  for (UINTN I = 0; I < R->Count; I++) {
    const ITEM &Item = R->Items[I];
    if (Item.Leave || Item.Key->Block != BlockUserName || Item.Value.Length == 0) continue;
    for (UINT8 User = 1; User <= R->Bmc.Users; User++) {
      if (User == Item.SectionNumber) continue;
      const ITEM *Given;
      CONFIG_VALUE Name;
      EFI_STATUS Status = FinalName(R, User, &Given, &Name);
      if (EFI_ERROR(Status)) return Status;
      // A pair the file gives is named once, at its second line.
      if (!SameName(Name, Item.Value) || (Given != nullptr && Given->Line > Item.Line)) continue;
      CONFIG_TEXT Key = {};
      ConfigKeyName(&Key, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
      CONFIG_TEXT *T = Note(R, Item.Line, Key.Text);
      ConfigTextAdd(T, "the name ");
      ConfigFormatValue(Item.Key, &Item.Value, T);
      ConfigTextAdd(T, Given != nullptr ? " is given to User" : " is user ");
      ConfigTextDecimal(T, User);
      if (Given != nullptr) {
        ConfigTextAdd(T, " at line ");
        ConfigTextDecimal(T, Given->Line);
      } else {
        ConfigTextAdd(T, "'s on the BMC");
      }
      ConfigTextAdd(T, ": two users of one name leave one of them no login");
      Fault(R);
      ConfigTextFree(&Key);
      break;
    }
  }
  return R->Faults > 0 ? Stop(R, EFI_INVALID_PARAMETER) : EFI_SUCCESS;
}

// Does a channel setting (volatile or not) let an administrator in over LAN,
// with its bytes as the BMC has them (Before) or as the file leaves them?
BOOLEAN ChannelAdmits(const CONFIG_BLOCK *Channel, BOOLEAN Before) {
  const UINT8 *D = Before ? Channel->Original : Channel->Data;
  return Channel->Code != 0 || ((D[0] & IpmiAccessModeMask) != 0 &&
                                (D[1] & IpmiPrivilegeMask) >= IpmiPrivilegeAdministrator);
}

// Is there an enabled user with IPMI messaging and the administrator limit,
// before or after the file? Enable states a BMC does not report count as
// enabled. Reads users until one is found.
EFI_STATUS AnyAdministrator(CONFIG_BMC *Bmc, BOOLEAN Before, BOOLEAN *Found) {
  *Found = FALSE;
  EFI_STATUS Status = ConfigBmcUsers(Bmc, 1);
  for (UINT8 User = 1; User <= Bmc->Users && !*Found && !EFI_ERROR(Status); User++) {
    CONFIG_BLOCK *Access, *Enable;
    // One Get User Access answers for both.
    Status = ConfigBmcBlock(Bmc, BlockUserAccess, User, &Access);
    if (!EFI_ERROR(Status)) Status = ConfigBmcBlock(Bmc, BlockUserEnable, User, &Enable);
    if (EFI_ERROR(Status) || Access->Code != 0) continue;
    const UINT8 Privilege = Before ? Access->Original[0] : Access->Data[0];
    BOOLEAN Enabled = Enable->Code != 0 && (Before || !Enable->Given)
                          ? TRUE
                          : (Before ? Enable->Original[0] : Enable->Data[0]) != 0;
    *Found = Enabled && (Privilege & IpmiUserIpmiMessaging) != 0 &&
             (Privilege & IpmiUserPrivilegeMask) == IpmiPrivilegeAdministrator;
  }
  return Status;
}

// Would the file leave no enabled user who can log in over LAN as
// administrator, now (the volatile channel setting) or after the BMC's next
// reset (the non-volatile one), where the BMC has one today? A lock-out the
// BMC already has is not the file's doing: *Already names it, and the file
// commits.
EFI_STATUS LocksOut(CONFIG_BMC *Bmc, BOOLEAN *Locks, const char **Already) {
  *Locks = FALSE;
  *Already = nullptr;
  BOOLEAN Admits[2][2];  // [volatile, non-volatile][before, after]
  const CONFIG_BLOCK_KIND Settings[] = {BlockChannelVolatile, BlockChannelNonVolatile};
  for (UINTN S = 0; S < 2; S++) {
    CONFIG_BLOCK *Channel;
    EFI_STATUS Status = ConfigBmcBlock(Bmc, Settings[S], 0, &Channel);
    if (EFI_ERROR(Status)) return Status;
    Admits[S][0] = ChannelAdmits(Channel, TRUE);
    Admits[S][1] = ChannelAdmits(Channel, FALSE);
  }
  BOOLEAN Users[2] = {FALSE, FALSE};
  for (UINTN When = 0; When < 2; When++) {
    if (!Admits[0][When] && !Admits[1][When]) continue;  // the users do not matter then
    EFI_STATUS Status = AnyAdministrator(Bmc, When == 0, &Users[When]);
    if (EFI_ERROR(Status)) return Status;
  }
  for (UINTN S = 0; S < 2; S++) {
    BOOLEAN Before = Admits[S][0] && Users[0], After = Admits[S][1] && Users[1];
    if (Before && !After) *Locks = TRUE;
    if (!Before && !After) *Already = S == 0 ? "now" : "after the BMC's next reset";
  }
  return EFI_SUCCESS;
}

// Only a file that changes a channel's access or a user's access or enable
// state can leave the BMC without a LAN administrator; the others are not
// checked, and cost no reads for it.
BOOLEAN TouchesLogins(const RUN *R) {
  for (UINTN I = 0; I < R->Count; I++) {
    const ITEM &Item = R->Items[I];
    if (Item.Leave) continue;
    CONFIG_BLOCK_KIND Kind = Item.Key->Block;
    if (Kind == BlockChannelVolatile || Kind == BlockChannelNonVolatile ||
        Kind == BlockUserAccess || Kind == BlockUserEnable) {
      return TRUE;
    }
  }
  return FALSE;
}

VOID AddValue(CONFIG_TEXT *T, const ITEM &Item, const UINT8 *Data) {
  CONFIG_VALUE Value;
  ConfigExtract(Item.Key, Item.Byte, Item.Mask, Data, &Value);
  ConfigFormatValue(Item.Key, &Value, T);
}

BOOLEAN IsUserBlock(CONFIG_BLOCK_KIND Kind) {
  return Kind >= BlockUserAccess && Kind <= BlockUserSessionLimit;
}

// A user's blocks in the order some BMCs need them, as fleet managers write
// them: the name, the password, the enable state, then the access byte
// (privilege limit and IPMI messaging in one Set User Access), then payloads.
constexpr CONFIG_BLOCK_KIND UserOrder[] = {BlockUserName, BlockUserPassword, BlockUserEnable,
                                           BlockUserAccess, BlockUserPayload,
                                           BlockUserSessionLimit};

EFI_STATUS WriteBlock(CONFIG_BMC *Bmc, CONFIG_BLOCK *Block, CONFIG_BLOCK **Failed, UINT8 *Code) {
  if (!Block->Given || Block->Written || (Block->Code == 0 && SameBytes(Block))) return EFI_SUCCESS;
  EFI_STATUS Status = ConfigBmcWrite(Bmc, Block, Code);
  if (EFI_ERROR(Status)) *Failed = Block;
  return Status;
}

// Every block given and differing, in the file's order, a user's blocks
// together when the first of them comes.
EFI_STATUS WriteAll(CONFIG_BMC *Bmc, CONFIG_BLOCK **Failed, UINT8 *Code) {
  EFI_STATUS Status = EFI_SUCCESS;
  for (UINTN I = 0; I < Bmc->Count && !EFI_ERROR(Status); I++) {
    CONFIG_BLOCK *Block = &Bmc->Blocks[I];
    if (!IsUserBlock(Block->Kind)) {
      Status = WriteBlock(Bmc, Block, Failed, Code);
      continue;
    }
    for (UINTN K = 0; K < sizeof(UserOrder) / sizeof(UserOrder[0]) && !EFI_ERROR(Status); K++) {
      for (UINTN J = I; J < Bmc->Count && !EFI_ERROR(Status); J++) {
        CONFIG_BLOCK *Other = &Bmc->Blocks[J];
        if (Other->Kind == UserOrder[K] && Other->Index == Block->Index) {
          Status = WriteBlock(Bmc, Other, Failed, Code);
        }
      }
    }
  }
  return Status;
}

// Where a key the BMC refused to read stops the commit.
EFI_STATUS CheckReadable(RUN *R) {
  for (UINTN I = 0; I < R->Count; I++) {
    ITEM &Item = R->Items[I];
    if (Item.Leave) continue;
    if (Item.Block->Code != 0 && Item.Block->Code != ConfigUnreadable) {
      CONFIG_TEXT Name = {};
      ConfigKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
      CONFIG_TEXT *T = Note(R, Item.Line, Name.Text);
      ConfigTextAdd(T, "the BMC answers completion code ");
      ConfigTextChar(T, "0123456789abcdef"[Item.Block->Code >> 4]);
      ConfigTextChar(T, "0123456789abcdef"[Item.Block->Code & 15]);
      ConfigTextAdd(T, "h (");
      ConfigTextAdd(T, ToolCompletionCodeText(Item.Block->Code));
      ConfigTextChar(T, ')');
      Fault(R);
      ConfigTextFree(&Name);
      continue;
    }
    ConfigInsert(Item.Key, Item.Byte, Item.Mask, Item.Block->Data, &Item.Value);
    Item.Block->Given = TRUE;
  }
  return R->Faults > 0 ? Stop(R, EFI_DEVICE_ERROR) : EFI_SUCCESS;
}

// What was written, key by key; passwords by name only.
VOID Report(RUN *R, const CONFIG_BLOCK *Failed) {
  CONFIG_TEXT Report = {};
  CONFIG_OUTCOME *Out = R->Outcome;
  for (UINTN I = 0; I < R->Count; I++) {
    const ITEM &Item = R->Items[I];
    if (Item.Leave) continue;
    const CONFIG_BLOCK *Block = Item.Block;
    CONFIG_VALUE Was, Now;
    ConfigExtract(Item.Key, Item.Byte, Item.Mask, Block->Original, &Was);
    ConfigExtract(Item.Key, Item.Byte, Item.Mask, Block->Data, &Now);
    BOOLEAN Readable = Block->Code == 0;
    if (Readable && ConfigSameValue(Item.Key, &Was, &Now)) {
      Out->Same++;
      continue;
    }
    ConfigKeyName(&Report, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    if (!Block->Written) {
      Out->NotWritten++;
      ConfigTextAdd(&Report, Block == Failed ? " - refused\n" : " - not written\n");
      continue;
    }
    if (!Readable) {
      // Written each time: the BMC does not say what it holds.
      ConfigTextAdd(&Report, " - written (the BMC does not report it)\n");
      continue;
    }
    Out->Changed++;
    ConfigTextAdd(&Report, " - applied=`");
    AddValue(&Report, Item, Block->Data);
    ConfigTextAdd(&Report, "':was=`");
    AddValue(&Report, Item, Block->Original);
    ConfigTextAdd(&Report, "'\n");
  }
  ConfigTextDecimal(&Report, Out->Changed);
  ConfigTextAdd(&Report, " changed, ");
  ConfigTextDecimal(&Report, Out->Same);
  ConfigTextAdd(&Report, " already as the file says");
  if (Out->NotWritten > 0) {
    ConfigTextAdd(&Report, ", ");
    ConfigTextDecimal(&Report, Out->NotWritten);
    ConfigTextAdd(&Report, " not written");
  }
  ConfigTextChar(&Report, '\n');
  ConfigFlush(R->Tool, &Report, FALSE);
}

// The refusal that stopped a commit partway, at the first key of its block.
VOID Refused(RUN *R, const CONFIG_BLOCK *Failed, EFI_STATUS Status, UINT8 Code) {
  const ITEM *At = nullptr;
  for (UINTN I = 0; I < R->Count && At == nullptr; I++) {
    if (!R->Items[I].Leave && R->Items[I].Block == Failed) At = &R->Items[I];
  }
  CONFIG_TEXT Name = {};
  if (At != nullptr) ConfigKeyName(&Name, At->Section, At->SectionNumber, At->Key, At->KeyNumber);
  CONFIG_TEXT *T = Note(R, At != nullptr ? At->Line : 0, Name.Text);
  ConfigTextAdd(T, "the BMC refused a setting: ");
  if (Status == EFI_DEVICE_ERROR) {
    ConfigTextAdd(T, "completion code ");
    ConfigTextChar(T, "0123456789abcdef"[Code >> 4]);
    ConfigTextChar(T, "0123456789abcdef"[Code & 15]);
    ConfigTextAdd(T, "h (");
    ConfigTextAdd(T, ToolCompletionCodeText(Code));
    ConfigTextChar(T, ')');
  } else {
    CHAR16 Wide[ToolStatusTextSize];
    ToolStatusName(Status, Wide);
    for (const CHAR16 *C = Wide; *C != 0; C++) ConfigTextChar(T, (char)*C);
  }
  Fault(R);
  ConfigTextFree(&Name);
  Show(R);
  CHAR16 StatusName[ToolStatusTextSize];
  ToolError(R->Tool, EFI_TEXT("ipmi: %s: stopped partway, %d written: %s\n"), R->What,
            R->Outcome->Changed, ToolStatusName(Status, StatusName));
}

// How commit and diff begin: the file read and checked, then the BMC's
// settings for its keys read. End(R) follows, whatever the status.
EFI_STATUS Begin(RUN *R, IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options,
                 CONFIG_OUTCOME *Outcome, BOOLEAN Commit) {
  *Outcome = {};
  *R = {};
  R->Tool = Tool;
  R->What = Commit ? EFI_TEXT("config commit") : EFI_TEXT("config diff");
  R->Options = Options;
  R->Outcome = Outcome;
  R->Commit = Commit;
  if (Options->File == nullptr && Options->Data == nullptr) {
    return ToolFail(Tool, R->What, EFI_INVALID_PARAMETER);
  }
  EFI_STATUS Status = Load(R);
  if (EFI_ERROR(Status)) return Status;
  Status = ConfigBmcOpen(&R->Bmc, R->Tool, R->What);
  if (EFI_ERROR(Status)) return Status;
  R->Bmc.WaitSeconds = R->Options->BmcWaitSeconds;
  return Bind(R);
}

VOID End(RUN *R, EFI_STATUS Status) {
  if (EFI_ERROR(Status) && R->Outcome->Reason[0] == 0) {
    // A failure the exchange reported itself: its step and status.
    char Text[ConfigReasonMax];
    UINTN N = 0;
    auto Put = [&](const CHAR16 *S) {
      for (; S != nullptr && *S != 0 && N + 1 < sizeof(Text); S++) {
        Text[N++] = *S >= ' ' && *S <= '~' ? (char)*S : '?';
      }
    };
    CHAR16 Name[ToolStatusTextSize];
    Put(R->Bmc.Failure[0] != 0 ? R->Bmc.Failure : EFI_TEXT("the BMC"));
    Put(EFI_TEXT(": "));
    Put(ToolStatusName(Status, Name));
    Text[N] = 0;
    SetReason(R, Text, FALSE);
  }
  ConfigBmcClose(&R->Bmc);
  if (R->Items != nullptr) ScrubFree(R->Items, MaxLines * sizeof(ITEM));
  ConfigTextFree(&R->Notes);
}

}  // namespace

EFI_STATUS ConfigCommit(IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options,
                        CONFIG_OUTCOME *Outcome) {
  RUN R;
  EFI_STATUS Status = Begin(&R, Tool, Options, Outcome, TRUE);
  // A key whose setting the BMC will not even read cannot be set either.
  if (!EFI_ERROR(Status)) Status = CheckReadable(&R);
  if (!EFI_ERROR(Status)) Status = CheckNames(&R);
  BOOLEAN Locks = FALSE;
  const char *Already = nullptr;
  if (!EFI_ERROR(Status) && TouchesLogins(&R)) Status = LocksOut(&R.Bmc, &Locks, &Already);
  if (!EFI_ERROR(Status) && !Locks && Already != nullptr) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: note: no enabled user can log in over LAN channel %d as "
                       "administrator %a, before this file as after it\n"),
              R.What, R.Bmc.Channel, Already);
  }
  if (!EFI_ERROR(Status) && Locks && !Options->Force) {
    CONFIG_TEXT *T = Note(&R, 0, "");
    ConfigTextAdd(T, "no enabled user could log in over LAN channel ");
    ConfigTextDecimal(T, R.Bmc.Channel);
    ConfigTextAdd(T, " as administrator after it");
    Fault(&R);
    Status = Stop(&R, EFI_ACCESS_DENIED, EFI_TEXT(" (--force writes it all the same)"));
  }
  if (!EFI_ERROR(Status)) {
    CONFIG_BLOCK *Failed = nullptr;
    UINT8 Code = 0;
    Status = WriteAll(&R.Bmc, &Failed, &Code);
    if (Failed != nullptr || !EFI_ERROR(Status)) Report(&R, Failed);
    if (Failed != nullptr) Refused(&R, Failed, Status, Code);
  }
  End(&R, Status);
  return Status;
}

EFI_STATUS ConfigDiff(IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options,
                      CONFIG_OUTCOME *Outcome) {
  RUN R;
  EFI_STATUS Status = Begin(&R, Tool, Options, Outcome, FALSE);
  CONFIG_TEXT Out = {};
  UINTN Unread = 0;
  for (UINTN I = 0; I < R.Count && !EFI_ERROR(Status); I++) {
    const ITEM &Item = R.Items[I];
    if (Item.Leave || Item.Block->Code == ConfigUnreadable) continue;  // nothing to compare
    CONFIG_TEXT Name = {};
    ConfigKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    if (Item.Block->Code != 0) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: %a: the BMC answers completion code %sh (%a)\n"), R.What,
                Name.Text, ToolHex(Item.Block->Code, 2).Text,
                ToolCompletionCodeText(Item.Block->Code));
      Unread++;
    } else {
      CONFIG_VALUE Actual;
      ConfigExtract(Item.Key, Item.Byte, Item.Mask, Item.Block->Data, &Actual);
      if (!ConfigSameValue(Item.Key, &Item.Value, &Actual)) {
        // ipmi-config --diff's line.
        ConfigTextAdd(&Out, Name.Text);
        ConfigTextAdd(&Out, " - input=`");
        ConfigFormatValue(Item.Key, &Item.Value, &Out);
        ConfigTextAdd(&Out, "':actual=`");
        ConfigFormatValue(Item.Key, &Actual, &Out);
        ConfigTextAdd(&Out, "'\n");
      }
    }
    ConfigTextFree(&Name);
  }
  ConfigFlush(Tool, &Out, FALSE);
  if (!EFI_ERROR(Status) && Unread > 0) Status = EFI_DEVICE_ERROR;
  End(&R, Status);
  return Status;
}

// config checkout, commit and diff: the BMC's settings as FreeIPMI's
// ipmi-config files (ipmi-config.conf(5)), and config machine for the stick.
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/config/ConfigBmc.h"
#include "tools/ipmi/tables/IpmiTables.h"

#include "smbios/Smbios.h"

namespace {

constexpr UINTN MaxSelected = 16;
constexpr UINTN MaxLines = 2048;
constexpr UINTN KeyColumn = 46;  // where ipmi-config starts a value

struct SELECTION {
  const CONFIG_SECTION *Section;
  UINT8 Number;
};

struct OPTIONS {
  const CHAR16 *File;
  SELECTION Selected[MaxSelected];
  UINTN Count;
  BOOLEAN Force;
};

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

EFI_STATUS ParseOptions(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, BOOLEAN TakesForce,
                        OPTIONS *Options) {
  *Options = {};
  for (UINTN I = 0; I < Argc; I++) {
    if (ToolExactly(Argv[I], "-f") || ToolExactly(Argv[I], "-S")) {
      if (I + 1 == Argc) return ToolUsageError(Tool, EFI_TEXT("missing argument to"), Argv[I]);
      if (ToolExactly(Argv[I], "-f")) {
        Options->File = Argv[++I];
        continue;
      }
      const CHAR16 *Wide = Argv[++I];
      char Name[ConfigNameMax + 1];
      UINTN Length = 0;
      for (; Wide[Length] != 0 && Length < ConfigNameMax; Length++) {
        Name[Length] = Wide[Length] < 0x80 ? (char)Wide[Length] : '?';
      }
      Name[Length] = 0;
      UINT8 Number;
      const CONFIG_SECTION *Section = Wide[Length] == 0 ? ConfigFindSection(Name, &Number) : nullptr;
      if (Section == nullptr || Section->LeftOut) {
        return ToolUsageError(Tool, EFI_TEXT("no such section:"), Wide);
      }
      if (Options->Count == MaxSelected) {
        return ToolUsageError(Tool, EFI_TEXT("too many sections at"), Wide);
      }
      Options->Selected[Options->Count++] = {Section, Number};
    } else if (TakesForce && ToolExactly(Argv[I], "--force")) {
      Options->Force = TRUE;
    } else {
      return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[I]);
    }
  }
  return EFI_SUCCESS;
}

BOOLEAN Selected(const OPTIONS &Options, const CONFIG_SECTION *Section, UINT8 Number) {
  if (Options.Count == 0) return TRUE;
  for (UINTN I = 0; I < Options.Count; I++) {
    if (Options.Selected[I].Section == Section && Options.Selected[I].Number == Number) return TRUE;
  }
  return FALSE;
}

// "User2:Lan_Privilege_Limit" and "Rmcpplus_Conf_Privilege:Maximum_..._Id_3".
VOID AddKeyName(CONFIG_TEXT *T, const CONFIG_SECTION *Section, UINT8 SectionNumber,
                const CONFIG_KEY *Key, UINT8 KeyNumber) {
  ConfigTextAdd(T, Section->Name);
  if (Section->Numbered) ConfigTextDecimal(T, SectionNumber);
  ConfigTextChar(T, ':');
  ConfigTextAdd(T, Key->Name);
  if (Key->Flags & KeyNumbered) ConfigTextDecimal(T, KeyNumber);
}

// The text so far to Out, line by line, and emptied.
VOID Flush(IPMI_TOOL *Tool, CONFIG_TEXT *T, BOOLEAN ToErr) {
  if (T->Text == nullptr) return;
  UINTN Start = 0;
  for (UINTN I = 0; I <= T->Length; I++) {
    if (I < T->Length && T->Text[I] != '\n') continue;
    char Saved = T->Text[I];
    T->Text[I] = 0;
    if (ToErr) {
      ToolError(Tool, EFI_TEXT("%a%s"), T->Text + Start, Saved == '\n' ? EFI_TEXT("\n") : EFI_TEXT(""));
    } else {
      ToolPrint(Tool, EFI_TEXT("%a%s"), T->Text + Start, Saved == '\n' ? EFI_TEXT("\n") : EFI_TEXT(""));
    }
    T->Text[I] = Saved;
    Start = I + 1;
  }
  ConfigTextFree(T);
}

VOID AddHint(CONFIG_TEXT *T, const char *Hint) {
  ConfigTextAdd(T, "\t## ");
  for (; *Hint != 0; Hint++) {
    ConfigTextChar(T, *Hint);
    if (*Hint == '\n') ConfigTextAdd(T, "\t## ");
  }
  ConfigTextChar(T, '\n');
}

// ---- checkout ----

struct CHECKOUT {
  CONFIG_BMC *Bmc;
  CONFIG_TEXT Text;
  CONFIG_TEXT Missing;  // keys the BMC does not answer, for standard error
  const CONFIG_KEY *Reported[64];
  UINTN ReportedCount;
};

VOID NoteMissing(CHECKOUT *C, const CONFIG_SECTION *Section, const CONFIG_KEY *Key,
                 UINT8 Code) {
  for (UINTN I = 0; I < C->ReportedCount; I++) {
    if (C->Reported[I] == Key) return;  // once per key, not once per user
  }
  if (C->ReportedCount < 64) C->Reported[C->ReportedCount++] = Key;
  ConfigTextAdd(&C->Missing, "ipmi: config checkout: ");
  ConfigTextAdd(&C->Missing, Section->Name);
  if (Section->Numbered) ConfigTextChar(&C->Missing, 'N');
  ConfigTextChar(&C->Missing, ':');
  ConfigTextAdd(&C->Missing, Key->Name);
  if (Key->Flags & KeyNumbered) ConfigTextChar(&C->Missing, 'N');
  ConfigTextAdd(&C->Missing, ": left out, the BMC answers completion code ");
  ConfigTextChar(&C->Missing, "0123456789abcdef"[Code >> 4]);
  ConfigTextChar(&C->Missing, "0123456789abcdef"[Code & 15]);
  ConfigTextAdd(&C->Missing, "h (");
  ConfigTextAdd(&C->Missing, ToolCompletionCodeText(Code));
  ConfigTextAdd(&C->Missing, ")\n");
}

EFI_STATUS CheckoutKey(CHECKOUT *C, const CONFIG_SECTION *Section, UINT8 Number,
                       const CONFIG_KEY *Key, UINT8 KeyNumber) {
  UINT8 Byte;
  UINT16 Mask;
  if (!ConfigBmcPlace(C->Bmc, Key, KeyNumber, &Byte, &Mask)) return EFI_SUCCESS;
  CONFIG_BLOCK *Block;
  EFI_STATUS Status = ConfigBmcBlock(C->Bmc, Key->Block, ConfigBlockIndex(Key, Number), &Block);
  if (EFI_ERROR(Status)) return Status;
  CONFIG_TEXT *T = &C->Text;
  char Name[ConfigNameMax + 8];
  CONFIG_TEXT NameText = {};
  ConfigTextAdd(&NameText, Key->Name);
  if (Key->Flags & KeyNumbered) ConfigTextDecimal(&NameText, KeyNumber);
  UINTN Length = 0;
  for (; NameText.Text != nullptr && NameText.Text[Length] != 0 && Length + 1 < sizeof(Name); Length++) {
    Name[Length] = NameText.Text[Length];
  }
  Name[Length] = 0;
  ConfigTextFree(&NameText);
  if (Block->Code != 0) {
    if (Block->Code != ConfigUnreadable) {
      NoteMissing(C, Section, Key, Block->Code);
      return EFI_SUCCESS;
    }
    if ((Key->Flags & KeyShowUnread) == 0) return EFI_SUCCESS;
    // Not readable back (a password): commented out, blank, as ipmi-config writes it.
    AddHint(T, Key->Hint);
    ConfigTextAdd(T, "\t## ");
    ConfigTextPadded(T, Name, KeyColumn - 3);
    ConfigTextChar(T, '\n');
    return EFI_SUCCESS;
  }
  CONFIG_VALUE Value;
  ConfigExtract(Key, Byte, Mask, Block->Data, &Value);
  AddHint(T, Key->Hint);
  // User 1 is the anonymous user, whose (NULL) name is fixed.
  BOOLEAN Fixed = Key->Block == BlockUserName && Number == 1;
  ConfigTextAdd(T, Fixed ? "\t## " : "\t");
  ConfigTextPadded(T, Name, Fixed ? KeyColumn - 3 : KeyColumn);
  if (Fixed) ConfigTextAdd(T, "NULL");
  else ConfigFormatValue(Key, &Value, T);
  ConfigTextChar(T, '\n');
  return EFI_SUCCESS;
}

EFI_STATUS CheckoutSection(CHECKOUT *C, const CONFIG_SECTION *Section, UINT8 Number) {
  CONFIG_TEXT *T = &C->Text;
  ConfigTextAdd(T, "Section ");
  ConfigTextAdd(T, Section->Name);
  if (Section->Numbered) ConfigTextDecimal(T, Number);
  ConfigTextChar(T, '\n');
  for (UINTN K = 0; K < Section->Count; K++) {
    if (ToolAborted(C->Bmc->Tool)) return ToolStopped(C->Bmc->Tool, EFI_TEXT("config checkout"));
    const CONFIG_KEY *Key = &Section->Keys[K];
    if (Key->Block == BlockNone || (Key->Flags & KeyHidden)) continue;
    if (Key->Flags & KeyNumbered) {
      EFI_STATUS Status = ConfigBmcCiphers(C->Bmc);
      if (EFI_ERROR(Status)) return Status;
      for (UINT8 E = 0; E < C->Bmc->Ciphers; E++) {
        EFI_STATUS Status = CheckoutKey(C, Section, Number, Key, C->Bmc->CipherIds[E]);
        if (EFI_ERROR(Status)) return Status;
      }
      continue;
    }
    EFI_STATUS Status = CheckoutKey(C, Section, Number, Key, 0);
    if (EFI_ERROR(Status)) return Status;
  }
  ConfigTextAdd(T, "EndSection\n");
  return EFI_SUCCESS;
}

EFI_STATUS Checkout(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("config checkout");
  OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, FALSE, &Options);
  if (EFI_ERROR(Status)) return Status;
  CONFIG_BMC Bmc;
  Status = ConfigBmcOpen(&Bmc, Tool, What);
  CHECKOUT C = {};
  C.Bmc = &Bmc;
  // The user sections need the number of users: asked with the first user
  // they read.
  UINT8 FirstUser = Options.Count == 0 ? 1 : 0;
  for (UINTN I = 0; I < Options.Count && FirstUser == 0; I++) FirstUser = Options.Selected[I].Number;
  if (!EFI_ERROR(Status) && FirstUser != 0) Status = ConfigBmcUsers(&Bmc, FirstUser);
  for (UINTN S = 0; S < ConfigSectionCount && !EFI_ERROR(Status); S++) {
    const CONFIG_SECTION *Section = &ConfigSections[S];
    if (Section->LeftOut) continue;
    UINT8 Last = Section->Numbered ? Bmc.Users : 0;
    for (UINT8 N = Section->Numbered ? 1 : 0; N <= Last && !EFI_ERROR(Status); N++) {
      if (Selected(Options, Section, N)) Status = CheckoutSection(&C, Section, N);
    }
  }
  for (UINTN I = 0; I < Options.Count && !EFI_ERROR(Status); I++) {
    if (Options.Selected[I].Number > Bmc.Users) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: the BMC has no user %d: EFI_NOT_FOUND\n"), What,
                Options.Selected[I].Number);
      Status = EFI_NOT_FOUND;
    }
  }
  ConfigBmcClose(&Bmc);
  if (!EFI_ERROR(Status) && C.Text.Failed) Status = ToolFail(Tool, What, EFI_OUT_OF_RESOURCES);
  if (!EFI_ERROR(Status)) {
    if (Options.File != nullptr) {
      Status = ToolWriteFile(Tool, Options.File, C.Text.Text, C.Text.Length);
      if (EFI_ERROR(Status)) ToolFail(Tool, Options.File, Status);
    } else {
      Flush(Tool, &C.Text, FALSE);
    }
  }
  // As ipmi-config: what the BMC would not give is left out, after the rest.
  if (!EFI_ERROR(Status) && C.Missing.Length > 0) Status = EFI_DEVICE_ERROR;
  Flush(Tool, &C.Missing, TRUE);
  ConfigTextFree(&C.Text);
  return Status;
}

// ---- reading a file ----

struct LOADED {
  ITEM *Items;
  UINTN Count;
};

VOID FreeLoaded(LOADED *L) {
  if (L->Items != nullptr) {
    UINT8 *Bytes = (UINT8 *)L->Items;
    for (UINTN I = 0; I < MaxLines * sizeof(ITEM); I++) Bytes[I] = 0;
    BS->FreePool(L->Items);
  }
  *L = {};
}

VOID FileError(IPMI_TOOL *Tool, const CHAR16 *What, const CHAR16 *File, UINT32 Line,
               const char *Section, const char *Key, const char *Why, const char *Detail) {
  ToolError(Tool, EFI_TEXT("ipmi: %s: %s line %d: "), What, File, Line);
  if (Key != nullptr && Key[0] != 0) {
    if (Section != nullptr && Section[0] != 0) ToolError(Tool, EFI_TEXT("%a:"), Section);
    ToolError(Tool, EFI_TEXT("%a: "), Key);
  }
  ToolError(Tool, EFI_TEXT("%a%a%a\n"), Why, Detail[0] != 0 ? ": " : "", Detail);
}

// What a faulty file stops: "written" for commit, "compared" for diff.
const CHAR16 *Outcome(const CHAR16 *What) {
  return StrCmp(What, EFI_TEXT("config diff")) == 0 ? EFI_TEXT("compared") : EFI_TEXT("written");
}

// The whole file read and checked, nothing sent. Keys of sections not
// selected are skipped.
EFI_STATUS Load(IPMI_TOOL *Tool, const CHAR16 *What, const OPTIONS &Options, LOADED *Loaded) {
  *Loaded = {};
  if (Options.File == nullptr) return ToolUsageError(Tool, EFI_TEXT("-f FILE is needed"), nullptr);
  VOID *Data = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = ToolReadFile(Tool, Options.File, &Data, &Size);
  if (EFI_ERROR(Status)) return ToolFail(Tool, Options.File, Status);
  VOID *LinePool = nullptr, *ItemPool = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxLines * sizeof(CONFIG_LINE), &LinePool)) ||
      EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxLines * sizeof(ITEM), &ItemPool))) {
    if (LinePool != nullptr) BS->FreePool(LinePool);
    if (Data != nullptr) BS->FreePool(Data);
    return ToolFail(Tool, What, EFI_OUT_OF_RESOURCES);
  }
  CONFIG_LINE *Lines = (CONFIG_LINE *)LinePool;
  Loaded->Items = (ITEM *)ItemPool;
  UINTN Count = 0, Errors = 0;
  CONFIG_ERROR Error = {};
  Status = ConfigParse((const char *)Data, Size, Lines, MaxLines, &Count, &Error);
  if (Data != nullptr) {
    for (UINTN I = 0; I < Size; I++) ((UINT8 *)Data)[I] = 0;
    BS->FreePool(Data);
  }
  if (Status == EFI_BUFFER_TOO_SMALL) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %s: more than %d keys: EFI_BAD_BUFFER_SIZE\n"), What,
              Options.File, MaxLines);
    Status = EFI_BAD_BUFFER_SIZE;
  } else if (EFI_ERROR(Status)) {
    FileError(Tool, What, Options.File, Error.Line, nullptr, Error.Key, Error.Why, "");
    Errors++;
  }
  const CONFIG_SECTION *Skipped = nullptr;
  for (UINTN I = 0; I < Count && !EFI_ERROR(Status); I++) {
    const CONFIG_LINE &Line = Lines[I];
    UINT8 Number, KeyNumber;
    const CONFIG_SECTION *Section = ConfigFindSection(Line.Section, &Number);
    if (Section == nullptr) {
      FileError(Tool, What, Options.File, Line.Line, nullptr, Line.Key, "unknown section",
                Line.Section);
      Errors++;
      continue;
    }
    if (Section->LeftOut) {
      if (Skipped != Section) {
        ToolError(Tool, EFI_TEXT("ipmi: %s: %s line %d: section %a is not supported: left as it is\n"),
                  What, Options.File, Line.Line, Line.Section);
      }
      Skipped = Section;
      continue;
    }
    if (!Selected(Options, Section, Number)) continue;
    const CONFIG_KEY *Key = ConfigFindKey(Section, Line.Key, &KeyNumber);
    if (Key == nullptr) {
      FileError(Tool, What, Options.File, Line.Line, Line.Section, Line.Key, "unknown key", "");
      Errors++;
      continue;
    }
    if (Key->Block == BlockNone) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: %s line %d: %a:%a is not supported: left as it is\n"),
                What, Options.File, Line.Line, Line.Section, Line.Key);
      continue;
    }
    ITEM Item = {};
    Item.Section = Section;
    Item.SectionNumber = Number;
    Item.Key = Key;
    Item.KeyNumber = KeyNumber;
    Item.Line = Line.Line;
    const char *Why = "";
    if (Line.Value[0] == 0 && (Key->Flags & KeyBlankIsValue) == 0) {
      Item.Leave = TRUE;  // "blank to not set"
    } else if (!ConfigParseValue(Key, Line.Value, &Item.Value, &Why)) {
      FileError(Tool, What, Options.File, Line.Line, Line.Section, Line.Key, "takes", Why);
      Errors++;
      continue;
    }
    BOOLEAN Twice = FALSE;
    for (UINTN J = 0; J < Loaded->Count; J++) {
      const ITEM &Other = Loaded->Items[J];
      Twice |= Other.Section == Section && Other.SectionNumber == Number && Other.Key == Key &&
               Other.KeyNumber == KeyNumber;
    }
    if (Twice) {
      FileError(Tool, What, Options.File, Line.Line, Line.Section, Line.Key, "given twice", "");
      Errors++;
      continue;
    }
    Loaded->Items[Loaded->Count++] = Item;
  }
  for (UINTN I = 0; I < MaxLines * sizeof(CONFIG_LINE); I++) ((UINT8 *)LinePool)[I] = 0;
  BS->FreePool(LinePool);
  if (Errors > 0) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %s: nothing %s: EFI_INVALID_PARAMETER\n"), What,
              Options.File, Outcome(What));
    Status = EFI_INVALID_PARAMETER;
  }
  if (EFI_ERROR(Status)) FreeLoaded(Loaded);
  return Status;
}

// Each item's block read, and where its field lies; ids the BMC lacks are
// errors of the file.
EFI_STATUS Bind(IPMI_TOOL *Tool, const CHAR16 *What, const CHAR16 *File, CONFIG_BMC *Bmc,
                LOADED *Loaded) {
  UINTN Errors = 0;
  for (UINTN I = 0; I < Loaded->Count; I++) {
    ITEM &Item = Loaded->Items[I];
    CONFIG_TEXT Name = {};
    AddKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    const char *Why = nullptr;
    EFI_STATUS Status = EFI_SUCCESS;
    if (Item.Section->Numbered) Status = ConfigBmcUsers(Bmc, Item.SectionNumber);
    if (!EFI_ERROR(Status) && (Item.Key->Flags & KeyNumbered)) Status = ConfigBmcCiphers(Bmc);
    if (EFI_ERROR(Status)) {
      ConfigTextFree(&Name);
      return Status;
    }
    if (Item.Section->Numbered && Item.SectionNumber > Bmc->Users) {
      Why = "the BMC has no such user";
    } else if (!ConfigBmcPlace(Bmc, Item.Key, Item.KeyNumber, &Item.Byte, &Item.Mask)) {
      Why = "the BMC has no such cipher suite";
    }
    if (Why != nullptr) {
      FileError(Tool, What, File, Item.Line, nullptr, Name.Text, Why, "");
      Errors++;
    }
    ConfigTextFree(&Name);
    if (Why != nullptr || Item.Leave) continue;
    Status = ConfigBmcBlock(Bmc, Item.Key->Block,
                                       ConfigBlockIndex(Item.Key, Item.SectionNumber), &Item.Block);
    if (EFI_ERROR(Status)) return Status;
  }
  if (Errors > 0) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %s: nothing %s: EFI_INVALID_PARAMETER\n"), What, File,
              Outcome(What));
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

// ---- commit ----

BOOLEAN SameBytes(const CONFIG_BLOCK *B) {
  for (UINT8 I = 0; I < B->Size; I++) {
    if (B->Data[I] != B->Original[I]) return FALSE;
  }
  return TRUE;
}

// Does a channel setting (volatile or not) let an administrator in over LAN,
// with its bytes as the BMC has them (Before) or as the file leaves them?
BOOLEAN ChannelAdmits(const CONFIG_BLOCK *Channel, BOOLEAN Before) {
  const UINT8 *D = Before ? Channel->Original : Channel->Data;
  return Channel->Code != 0 ||
         ((D[0] & 0x07) != 0 && (D[1] & 0x0F) >= ConfigPrivilegeAdministrator);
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
    *Found = Enabled && (Privilege & 0x10) != 0 &&
             (Privilege & 0x0F) == ConfigPrivilegeAdministrator;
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
BOOLEAN TouchesLogins(const LOADED &Loaded) {
  for (UINTN I = 0; I < Loaded.Count; I++) {
    const ITEM &Item = Loaded.Items[I];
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

// How commit and diff begin: the options, the whole file read and checked,
// then the BMC opened and its settings for the file's keys read. Returns
// with *Loaded to be freed and *Bmc to be closed once the file is loaded
// (*Begun TRUE), whatever the status; before that nothing is held.
EFI_STATUS BeginWithFile(IPMI_TOOL *Tool, const CHAR16 *What, UINTN Argc, CHAR16 **Argv,
                         BOOLEAN ForCommit, OPTIONS *Options, LOADED *Loaded, CONFIG_BMC *Bmc,
                         BOOLEAN *Begun) {
  *Begun = FALSE;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, ForCommit, Options);
  if (EFI_ERROR(Status)) return Status;
  Status = Load(Tool, What, *Options, Loaded);
  if (EFI_ERROR(Status)) return Status;
  *Begun = TRUE;
  Status = ConfigBmcOpen(Bmc, Tool, What);
  if (!EFI_ERROR(Status)) Status = Bind(Tool, What, Options->File, Bmc, Loaded);
  return Status;
}

EFI_STATUS Commit(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("config commit");
  OPTIONS Options;
  LOADED Loaded;
  CONFIG_BMC Bmc;
  BOOLEAN Begun;
  EFI_STATUS Status =
      BeginWithFile(Tool, What, Argc, Argv, TRUE, &Options, &Loaded, &Bmc, &Begun);
  if (!Begun) return Status;
  // A key whose setting the BMC will not even read cannot be set either.
  UINTN Refused = 0;
  for (UINTN I = 0; I < Loaded.Count && !EFI_ERROR(Status); I++) {
    ITEM &Item = Loaded.Items[I];
    if (Item.Leave) continue;
    if (Item.Block->Code != 0 && Item.Block->Code != ConfigUnreadable) {
      CONFIG_TEXT Name = {};
      AddKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
      ToolError(Tool, EFI_TEXT("ipmi: %s: %s line %d: %a: the BMC answers completion code %sh (%a)\n"),
                What, Options.File, Item.Line, Name.Text, ToolHex(Item.Block->Code, 2).Text,
                ToolCompletionCodeText(Item.Block->Code));
      ConfigTextFree(&Name);
      Refused++;
      continue;
    }
    ConfigInsert(Item.Key, Item.Byte, Item.Mask, Item.Block->Data, &Item.Value);
    Item.Block->Given = TRUE;
  }
  if (!EFI_ERROR(Status) && Refused > 0) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %s: nothing written: EFI_DEVICE_ERROR\n"), What, Options.File);
    Status = EFI_DEVICE_ERROR;
  }
  BOOLEAN Locks = FALSE;
  const char *Already = nullptr;
  if (!EFI_ERROR(Status) && TouchesLogins(Loaded)) Status = LocksOut(&Bmc, &Locks, &Already);
  if (!EFI_ERROR(Status) && !Locks && Already != nullptr) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: note: no enabled user can log in over LAN channel %d as "
                       "administrator %a, before this file as after it\n"),
              What, Bmc.Channel, Already);
  }
  if (!EFI_ERROR(Status) && Locks && !Options.Force) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: %s: no enabled user could log in over LAN channel %d as "
                       "administrator after it; nothing written (--force writes it all the same): "
                       "EFI_ACCESS_DENIED\n"),
              What, Options.File, Bmc.Channel);
    Status = EFI_ACCESS_DENIED;
  }
  // In the file's order: a user's name before the password, and that before the enable.
  CONFIG_BLOCK *Failed = nullptr;
  UINT8 Code = 0;
  for (UINTN I = 0; I < Bmc.Count && !EFI_ERROR(Status); I++) {
    CONFIG_BLOCK *Block = &Bmc.Blocks[I];
    if (!Block->Given || (Block->Code == 0 && SameBytes(Block))) continue;
    Status = ConfigBmcWrite(&Bmc, Block, &Code);
    if (EFI_ERROR(Status)) Failed = Block;
  }
  // What was written, key by key; passwords by name only.
  CONFIG_TEXT Report = {};
  UINTN Changed = 0, Same = 0, NotWritten = 0;
  for (UINTN I = 0; I < Loaded.Count && (Failed != nullptr || !EFI_ERROR(Status)); I++) {
    const ITEM &Item = Loaded.Items[I];
    if (Item.Leave) continue;
    const CONFIG_BLOCK *Block = Item.Block;
    CONFIG_VALUE Was, Now;
    ConfigExtract(Item.Key, Item.Byte, Item.Mask, Block->Original, &Was);
    ConfigExtract(Item.Key, Item.Byte, Item.Mask, Block->Data, &Now);
    BOOLEAN Readable = Block->Code == 0;
    if (Readable && ConfigSameValue(Item.Key, &Was, &Now)) {
      Same++;
      continue;
    }
    AddKeyName(&Report, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    if (!Block->Written) {
      NotWritten++;
      ConfigTextAdd(&Report, Block == Failed ? " - refused\n" : " - not written\n");
      continue;
    }
    if (!Readable) {
      // Written each time: the BMC does not say what it holds.
      ConfigTextAdd(&Report, " - written (the BMC does not report it)\n");
      continue;
    }
    Changed++;
    ConfigTextAdd(&Report, " - applied=`");
    AddValue(&Report, Item, Block->Data);
    ConfigTextAdd(&Report, "':was=`");
    AddValue(&Report, Item, Block->Original);
    ConfigTextAdd(&Report, "'\n");
  }
  if (Failed != nullptr || !EFI_ERROR(Status)) {
    ConfigTextDecimal(&Report, (UINT32)Changed);
    ConfigTextAdd(&Report, " changed, ");
    ConfigTextDecimal(&Report, (UINT32)Same);
    ConfigTextAdd(&Report, " already as the file says");
    if (NotWritten > 0) {
      ConfigTextAdd(&Report, ", ");
      ConfigTextDecimal(&Report, (UINT32)NotWritten);
      ConfigTextAdd(&Report, " not written");
    }
    ConfigTextChar(&Report, '\n');
  }
  Flush(Tool, &Report, FALSE);
  if (Failed != nullptr) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %s: the BMC refused a setting: "), What, Options.File);
    if (Status == EFI_DEVICE_ERROR) {
      ToolError(Tool, EFI_TEXT("completion code %sh (%a): EFI_DEVICE_ERROR\n"), ToolHex(Code, 2).Text,
                ToolCompletionCodeText(Code));
    } else {
      CHAR16 Name[ToolStatusTextSize];
      ToolError(Tool, EFI_TEXT("%s\n"), ToolStatusName(Status, Name));
    }
  }
  ConfigBmcClose(&Bmc);
  FreeLoaded(&Loaded);
  return Status;
}

// ---- diff ----

EFI_STATUS Diff(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *What = EFI_TEXT("config diff");
  OPTIONS Options;
  LOADED Loaded;
  CONFIG_BMC Bmc;
  BOOLEAN Begun;
  EFI_STATUS Status =
      BeginWithFile(Tool, What, Argc, Argv, FALSE, &Options, &Loaded, &Bmc, &Begun);
  if (!Begun) return Status;
  CONFIG_TEXT Out = {};
  UINTN Unread = 0;
  for (UINTN I = 0; I < Loaded.Count && !EFI_ERROR(Status); I++) {
    const ITEM &Item = Loaded.Items[I];
    if (Item.Leave || Item.Block->Code == ConfigUnreadable) continue;  // nothing to compare
    CONFIG_TEXT Name = {};
    AddKeyName(&Name, Item.Section, Item.SectionNumber, Item.Key, Item.KeyNumber);
    if (Item.Block->Code != 0) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: %a: the BMC answers completion code %sh (%a)\n"), What,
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
  Flush(Tool, &Out, FALSE);
  ConfigBmcClose(&Bmc);
  FreeLoaded(&Loaded);
  if (!EFI_ERROR(Status) && Unread > 0) Status = EFI_DEVICE_ERROR;
  return Status;
}


// ---- machine: the stick's choice of file ----

constexpr UINTN SerialMax = 64;

// A character a FAT name cannot hold, or one the Shell's script would
// split at or expand (blanks, %, ^): '_' instead.
BOOLEAN FileNameChar(char C) {
  if (C <= ' ' || C > '~') return FALSE;
  for (const char *Bad = "\"*/:<>?\\|%^"; *Bad != 0; Bad++) {
    if (C == *Bad) return FALSE;
  }
  return TRUE;
}

// The system serial number (SMBIOS type 1, string at offset 7) as a file
// name, "unknown" when there is none; Raw as the table holds it.
VOID MachineSerial(IPMI_TOOL *Tool, CHAR16 Name[SerialMax + 1], CHAR16 Raw[SerialMax + 1]) {
  StrCpy(Name, EFI_TEXT("unknown"));
  Raw[0] = 0;
  if (EFI_ERROR(SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable))) return;
  VOID *Record = nullptr;
  UINT16 Size = 0, Cursor = SmbiosCursorStart;
  if (EFI_ERROR(SmbiosGetRawStructure(1, SmbiosAnyHandle, &Record, &Size, &Cursor)) ||
      Record == nullptr) {
    return;
  }
  const UINT8 *Bytes = (const UINT8 *)Record;
  UINT8 Number = Size > 7 && Bytes[1] > 7 ? Bytes[7] : 0;
  UINTN At = Size > 1 ? Bytes[1] : Size;
  for (UINT8 String = 1; Number != 0 && String < Number && At < Size; String++) {
    while (At < Size && Bytes[At] != 0) At++;
    At++;
  }
  UINTN Length = 0;
  for (; Number != 0 && At + Length < Size && Bytes[At + Length] != 0 && Length < SerialMax;
       Length++) {
    char C = (char)Bytes[At + Length];
    Raw[Length] = (CHAR16)(C >= ' ' && C <= '~' ? C : '?');
    Name[Length] = (CHAR16)(FileNameChar(C) ? C : '_');
  }
  Raw[Length] = 0;
  if (Length > 0) Name[Length] = 0;
  SmbiosFreeRecord(Record);
}

BOOLEAN Exists(IPMI_TOOL *Tool, const CHAR16 *Path) {
  VOID *Data = nullptr;
  UINTN Size = 0;
  if (EFI_ERROR(ToolReadFile(Tool, Path, &Data, &Size))) return FALSE;
  if (Data != nullptr) {
    for (UINTN I = 0; I < Size; I++) ((UINT8 *)Data)[I] = 0;
    BS->FreePool(Data);
  }
  return TRUE;
}

// Sets ipmiserial (the serial as a file name) and ipmiconf (FOLDER\<serial>.conf,
// else FOLDER\default.conf, else "none") for the stick's startup.nsh, which
// cannot take a command's output into a variable itself.
EFI_STATUS Machine(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *Folder = EFI_TEXT("\\provision");
  if (Argc == 2 && ToolExactly(Argv[0], "-d")) {
    Folder = Argv[1];
  } else if (Argc != 0) {
    return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[0]);
  }
  if (StrLen(Folder) > 200) return ToolUsageError(Tool, EFI_TEXT("folder name too long:"), Folder);
  CHAR16 Serial[SerialMax + 1], Raw[SerialMax + 1];
  MachineSerial(Tool, Serial, Raw);
  CHAR16 Path[300];
  UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%s\\%s.conf"), Folder, Serial);
  if (!Exists(Tool, Path)) {
    UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%s\\default.conf"), Folder);
    if (!Exists(Tool, Path)) StrCpy(Path, EFI_TEXT("none"));
  }
  ToolPrint(Tool, EFI_TEXT("System Serial Number : %s\n"), Raw);
  ToolPrint(Tool, EFI_TEXT("Report folder name   : %s\n"), Serial);
  ToolPrint(Tool, EFI_TEXT("Configuration file   : %s\n"), Path);
  if (Tool->SetVariable == nullptr) {
    return ToolFail(Tool, EFI_TEXT("config machine: Shell variables"), EFI_UNSUPPORTED);
  }
  EFI_STATUS Status = Tool->SetVariable(EFI_TEXT("ipmiserial"), Serial);
  if (!EFI_ERROR(Status)) Status = Tool->SetVariable(EFI_TEXT("ipmiconf"), Path);
  if (EFI_ERROR(Status)) return ToolFail(Tool, EFI_TEXT("config machine: SetEnv"), Status);
  return EFI_SUCCESS;
}

const TOOL_COMMAND ConfigRows[] = {
    {{"config", "checkout"}, 0, ToolUnbounded, TRUE, Checkout,
     EFI_TEXT("config checkout [-f FILE] [-S SECTION]..."),
     EFI_TEXT("BMC settings as an ipmi-config file")},
    {{"config", "commit"}, 2, ToolUnbounded, TRUE, Commit,
     EFI_TEXT("config commit -f FILE [-S SECTION]... [--force]"),
     EFI_TEXT("apply an ipmi-config file")},
    {{"config", "diff"}, 2, ToolUnbounded, TRUE, Diff,
     EFI_TEXT("config diff -f FILE [-S SECTION]..."), EFI_TEXT("what differs from an ipmi-config file")},
    {{"config", "machine"}, 0, 2, FALSE, Machine, EFI_TEXT("config machine [-d FOLDER]"),
     EFI_TEXT("serial and file, as Shell variables")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupConfig = {
    "config",
    EFI_TEXT("  FILE is in FreeIPMI ipmi-config's format (ipmi-config.conf(5)); SECTION is\n"
             "  one of its sections (User1 ... UserN, Lan_Conf, SOL_Conf, ...); --force\n"
             "  commits a file that leaves no LAN administrator; machine sets ipmiserial\n"
             "  and ipmiconf from FOLDER\\<serial>.conf or FOLDER\\default.conf\n"),
    TOOL_ROWS(ConfigRows)};

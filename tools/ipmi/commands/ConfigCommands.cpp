// config checkout, commit and diff: the BMC's settings as FreeIPMI's
// ipmi-config files (ipmi-config.conf(5)), and config machine for the stick.
#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/config/ConfigCommit.h"
#include "tools/ipmi/provision/Provision.h"
#include "tools/ipmi/tables/IpmiTables.h"

#include "smbios/Smbios.h"

namespace {

// Reads BMC settings out as ipmi-config text, hands such text on to be applied or compared, and
// chooses a machine's configuration file. Checkout, commit and diff share one option parser.
// Checkout passes a single CHECKOUT from section to key, gathering the file's text and, apart from
// it, notes on refused keys; the text is written only after the whole read has succeeded. Commit
// and diff check their options here and leave the work to ConfigCommit and ConfigDiff. The machine
// command stands apart: it looks for a file named by serial and publishes its choice as Shell
// variables.
constexpr UINTN KeyColumn = 46;  // where ipmi-config starts a value

// A repeated -f or --wait keeps the last value, while each -S adds a section. File stays null
// without -f: checkout then prints its text, commit and diff refuse. --force is an unexpected
// argument unless TakesForce is set.
EFI_STATUS ParseOptions(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, BOOLEAN TakesForce,
                        CONFIG_FILE_OPTIONS *Options) {
  *Options = {};
  Options->BmcWaitSeconds = ConfigBmcWaitDefault;
  for (UINTN I = 0; I < Argc; I++) {
    if (ToolExactly(Argv[I], "-f") || ToolExactly(Argv[I], "-S") || ToolExactly(Argv[I], "--wait")) {
      if (I + 1 == Argc) return ToolUsageError(Tool, EFI_TEXT("missing argument to"), Argv[I]);
      if (ToolExactly(Argv[I], "-f")) {
        Options->File = Argv[++I];
        continue;
      }
      if (ToolExactly(Argv[I], "--wait")) {
        UINT64 Seconds;
        if (!ToolParseNumber(Argv[++I], 3600, &Seconds)) {
          return ToolBadNumber(Tool, EFI_TEXT("the wait in seconds"), Argv[I], 3600);
        }
        Options->BmcWaitSeconds = (UINT32)Seconds;
        continue;
      }
      const CHAR16 *Wide = Argv[++I];
      char Name[ConfigNameMax + 1];
      UINTN Length = 0;
      for (; Wide[Length] != 0 && Length < ConfigNameMax; Length++) {
        // A plain cast would fold other characters onto ASCII: U+0155 would become 0x55, 'U', and
        // could match a real section.
        Name[Length] = Wide[Length] < 0x80 ? (char)Wide[Length] : '?';
      }
      Name[Length] = 0;
      UINT8 Number;
      // The loop also stops at ConfigNameMax characters. A name with more left over is refused
      // here instead of being looked up by its cut-off beginning.
      const CONFIG_SECTION *Section = Wide[Length] == 0 ? ConfigFindSection(Name, &Number) : nullptr;
      if (Section == nullptr || Section->LeftOut) {
        return ToolUsageError(Tool, EFI_TEXT("no such section:"), Wide);
      }
      if (Options->SelectedCount == ConfigSelectedMax) {
        return ToolUsageError(Tool, EFI_TEXT("too many sections at"), Wide);
      }
      Options->Selected[Options->SelectedCount++] = {Section, Number};
    } else if (TakesForce && ToolExactly(Argv[I], "--force")) {
      Options->Force = TRUE;
    } else {
      return ToolUsageError(Tool, EFI_TEXT("unexpected argument"), Argv[I]);
    }
  }
  return EFI_SUCCESS;
}

// Writes a hint as comment lines, restarting the prefix after each line break: "a\nb" becomes two
// lines, each beginning with a tab and "## ".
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
  // Keys already noted, compared by address, so entries must point into the section tables and not
  // at copies.
  const CONFIG_KEY *Reported[64];
  UINTN ReportedCount;
};

// One note stands for a key in all users and cipher suites, hence the letter N in place of their
// numbers. Only the first completion code met for a key is shown.
VOID NoteMissing(CHECKOUT *C, const CONFIG_SECTION *Section, const CONFIG_KEY *Key,
                 UINT8 Code) {
  for (UINTN I = 0; I < C->ReportedCount; I++) {
    if (C->Reported[I] == Key) return;  // once per key, not once per user
  }
  // Once 64 keys are held, further ones are still noted but not remembered, so they can appear
  // again for the next user.
  if (C->ReportedCount < 64) C->Reported[C->ReportedCount++] = Key;
  ConfigTextAdd(&C->Missing, "ipmi: config checkout: ");
  ConfigTextAdd(&C->Missing, Section->Name);
  if (Section->Numbered) ConfigTextChar(&C->Missing, 'N');
  ConfigTextChar(&C->Missing, ':');
  ConfigTextAdd(&C->Missing, Key->Name);
  if (Key->Flags & KeyNumbered) ConfigTextChar(&C->Missing, 'N');
  ConfigTextAdd(&C->Missing, ": left out, the BMC answers completion code ");
  // Two hex digits, high nibble first: 0xC1 gives index 12, 'c', then index 1, '1', shown as
  // "c1h".
  ConfigTextChar(&C->Missing, "0123456789abcdef"[Code >> 4]);
  ConfigTextChar(&C->Missing, "0123456789abcdef"[Code & 15]);
  ConfigTextAdd(&C->Missing, "h (");
  ConfigTextAdd(&C->Missing, ToolCompletionCodeText(Code));
  ConfigTextAdd(&C->Missing, ")\n");
}

// Adds one key to the text. A refused or unreadable block still returns success, so that one key
// does not end the checkout; only a failure from ConfigBmcBlock does. KeyNumber matters for
// numbered keys and is 0 for the others.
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
  // Text is null if nothing could be stored, which leaves Name empty. The bound keeps room for the
  // terminator.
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
    // The "## " before the name takes three columns, so padding to 43 instead of 46 keeps values
    // aligned with the uncommented lines.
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

// An error returns before EndSection and leaves the section half written in memory; Checkout then
// discards the text.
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
      // Must come before the loop, which relies on the suite count and IDs in Bmc.
      EFI_STATUS Status = ConfigBmcCiphers(C->Bmc);
      if (EFI_ERROR(Status)) return Status;
      for (UINT8 E = 0; E < C->Bmc->Ciphers; E++) {
        // The key is numbered by the suite's ID, not by its position E in the list.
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
  CONFIG_FILE_OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, FALSE, &Options);
  if (EFI_ERROR(Status)) return Status;
  CONFIG_BMC Bmc;
  // A failure here is kept in Status, not returned: the steps below are skipped, and control still
  // reaches the close and the frees.
  Status = ConfigBmcOpen(&Bmc, Tool, What);
  Bmc.WaitSeconds = Options.BmcWaitSeconds;
  CHECKOUT C = {};
  C.Bmc = &Bmc;
  // The user sections need the number of users: asked with the first user
  // they read.
  UINT8 FirstUser = Options.SelectedCount == 0 ? 1 : 0;
  // Takes the first selected section with a user number: "-S Lan_Conf -S User3" gives 3. With
  // none, it stays 0 and the number of users is not asked.
  for (UINTN I = 0; I < Options.SelectedCount && FirstUser == 0; I++) {
    FirstUser = Options.Selected[I].Number;
  }
  if (!EFI_ERROR(Status) && FirstUser != 0) Status = ConfigBmcUsers(&Bmc, FirstUser);
  for (UINTN S = 0; S < ConfigSectionCount && !EFI_ERROR(Status); S++) {
    const CONFIG_SECTION *Section = &ConfigSections[S];
    if (Section->LeftOut) continue;
    UINT8 Last = Section->Numbered ? Bmc.Users : 0;
    // A section without numbers runs once with N = 0; a numbered one runs from 1 to the number of
    // users.
    for (UINT8 N = Section->Numbered ? 1 : 0; N <= Last && !EFI_ERROR(Status); N++) {
      if (ConfigSelected(Options.Selected, Options.SelectedCount, Section, N)) {
        Status = CheckoutSection(&C, Section, N);
      }
    }
  }
  // The loop above never reaches a user beyond the BMC's last, so without this check such a
  // section would be missing in silence. It comes before any output is written.
  for (UINTN I = 0; I < Options.SelectedCount && !EFI_ERROR(Status); I++) {
    if (Options.Selected[I].Number > Bmc.Users) {
      ToolError(Tool, EFI_TEXT("ipmi: %s: the BMC has no user %d: EFI_NOT_FOUND\n"), What,
                Options.Selected[I].Number);
      Status = EFI_NOT_FOUND;
    }
  }
  ConfigBmcClose(&Bmc);
  // The text calls return nothing that is checked on the way; running out of memory shows up in
  // Failed, tested once before output.
  if (!EFI_ERROR(Status) && C.Text.Failed) Status = ToolFail(Tool, What, EFI_OUT_OF_RESOURCES);
  if (!EFI_ERROR(Status)) {
    if (Options.File != nullptr) {
      Status = ToolWriteFile(Tool, Options.File, C.Text.Text, C.Text.Length);
      if (EFI_ERROR(Status)) ToolFail(Tool, Options.File, Status);
    } else {
      ConfigFlush(Tool, &C.Text, FALSE);
    }
  }
  // As ipmi-config: what the BMC would not give is left out, after the rest.
  if (!EFI_ERROR(Status) && C.Missing.Length > 0) Status = EFI_DEVICE_ERROR;
  ConfigFlush(Tool, &C.Missing, TRUE);
  ConfigTextFree(&C.Text);
  return Status;
}

// ---- commit and diff ----

EFI_STATUS WithFile(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv, BOOLEAN ForCommit) {
  CONFIG_FILE_OPTIONS Options;
  EFI_STATUS Status = ParseOptions(Tool, Argc, Argv, ForCommit, &Options);
  if (EFI_ERROR(Status)) return Status;
  // The command table only asks for two arguments, which "-S User1" satisfies too, so the file
  // itself is checked here.
  if (Options.File == nullptr) return ToolUsageError(Tool, EFI_TEXT("-f FILE is needed"), nullptr);
  CONFIG_OUTCOME Outcome;
  return ForCommit ? ConfigCommit(Tool, &Options, &Outcome) : ConfigDiff(Tool, &Options, &Outcome);
}

EFI_STATUS Commit(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  return WithFile(Tool, Argc, Argv, TRUE);
}

EFI_STATUS Diff(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  return WithFile(Tool, Argc, Argv, FALSE);
}

// ---- machine: the stick's choice of file ----

// The serial as a file name, as the boot program makes it (Provision.h).
constexpr UINTN SerialMax = ProvisionNameMax;

// Tests by reading the whole file, so any read failure counts as absent.
BOOLEAN Exists(IPMI_TOOL *Tool, const CHAR16 *Path) {
  VOID *Data = nullptr;
  UINTN Size = 0;
  if (EFI_ERROR(ToolReadFile(Tool, Path, &Data, &Size))) return FALSE;
  if (Data != nullptr) {
    // A configuration file can hold passwords; its bytes are cleared before the buffer returns to
    // the pool.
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
  EFI_STATUS Given = ToolFolderOption(Tool, Argc, Argv, 200, &Folder);
  if (EFI_ERROR(Given)) return Given;
  CHAR16 Serial[SerialMax + 1], Raw[SerialMax + 1];
  ProvisionMachineName(Tool, Serial, Raw);
  CHAR16 Path[300];
  // UnicodeSPrint takes the buffer's size in bytes, so sizeof is right here, not the count of 300
  // characters.
  UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%s\\%s.conf"), Folder, Serial);
  if (!Exists(Tool, Path)) {
    // A name an editor or a copy made of the machine's file is passed over
    // for default.conf: said, so that the fix is plain.
    const CHAR16 *const NearMisses[] = {EFI_TEXT("%s\\%s.conf.txt"), EFI_TEXT("%s\\%s.txt"),
                                        EFI_TEXT("%s\\%s.cfg")};
    // Every near miss found is reported, but none is used: the choice still falls to default.conf
    // or "none".
    for (const CHAR16 *Form : NearMisses) {
      CHAR16 Near[300];
      UnicodeSPrint(Near, sizeof(Near), Form, Folder, Serial);
      if (Exists(Tool, Near)) {
        ToolError(Tool, EFI_TEXT("ipmi: config machine: %s is not read: name it %s.conf\n"), Near,
                  Serial);
      }
    }
    UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%s\\default.conf"), Folder);
    if (!Exists(Tool, Path)) StrCpy(Path, EFI_TEXT("none"));
  }
  ToolPrint(Tool, EFI_TEXT("System Serial Number : %s\n"), Raw);
  ToolPrint(Tool, EFI_TEXT("Report folder name   : %s\n"), Serial);
  ToolPrint(Tool, EFI_TEXT("Configuration file   : %s\n"), Path);
  // Tested after the printing, so the choice is shown even where variables cannot be set.
  if (Tool->SetVariable == nullptr) {
    return ToolFail(Tool, EFI_TEXT("config machine: Shell variables"), EFI_UNSUPPORTED);
  }
  EFI_STATUS Status = Tool->SetVariable(EFI_TEXT("ipmiserial"), Serial);
  // Set only if ipmiserial was; should this one fail, ipmiserial keeps its new value.
  if (!EFI_ERROR(Status)) Status = Tool->SetVariable(EFI_TEXT("ipmiconf"), Path);
  if (EFI_ERROR(Status)) return ToolFail(Tool, EFI_TEXT("config machine: SetEnv"), Status);
  return EFI_SUCCESS;
}

// The two numbers are the least and most arguments after the command words: commit and diff need
// at least "-f FILE", machine takes at most "-d FOLDER".
const TOOL_COMMAND ConfigRows[] = {
    {{"config", "checkout"}, 0, ToolUnbounded, TRUE, Checkout,
     EFI_TEXT("config checkout [-f FILE] [-S SECTION]..."),
     EFI_TEXT("BMC settings as an ipmi-config file")},
    {{"config", "commit"}, 2, ToolUnbounded, TRUE, Commit,
     EFI_TEXT("config commit -f FILE [-S SECTION]... [--force] [--wait SECONDS]"),
     EFI_TEXT("apply an ipmi-config file")},
    {{"config", "diff"}, 2, ToolUnbounded, TRUE, Diff,
     EFI_TEXT("config diff -f FILE [-S SECTION]..."), EFI_TEXT("what differs from an ipmi-config file")},
    {{"config", "machine"}, 0, 2, FALSE, Machine, EFI_TEXT("config machine [-d FOLDER]"),
     EFI_TEXT("serial and file, as Shell variables")},
};

}  // namespace

// The 60 s in this text is written out by hand and does not follow a change to
// ConfigBmcWaitDefault.
const TOOL_COMMAND_GROUP ToolGroupConfig = {
    "config",
    EFI_TEXT("  FILE is in FreeIPMI ipmi-config's format (ipmi-config.conf(5)); SECTION is\n"
             "  one of its sections (User1 ... UserN, Lan_Conf, SOL_Conf, ...); --force\n"
             "  commits a file that leaves no LAN administrator; --wait bounds the wait for\n"
             "  a BMC not ready yet (D2h) or not answering (default 60 s); machine sets\n"
             "  ipmiserial and ipmiconf from FOLDER\\<serial>.conf or FOLDER\\default.conf\n"),
    TOOL_ROWS(ConfigRows)};

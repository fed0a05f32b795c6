// Committing and comparing an ipmi-config file: what `ipmi config commit`
// and `ipmi config diff` run, callable from code (the provisioning program)
// with the file's bytes in hand.
#pragma once

#include "tools/ipmi/config/ConfigBmc.h"

constexpr UINTN ConfigSelectedMax = 16;
constexpr UINTN ConfigReasonMax = 256;

// A section chosen with -S ("User3": Section "User", Number 3).
struct CONFIG_SELECTION {
  const CONFIG_SECTION *Section;
  UINT8 Number;
};

struct CONFIG_FILE_OPTIONS {
  // The file's path: read when Data is nullptr, and named in messages. Its
  // name default.conf (any case, in any folder) marks the shared default.
  const CHAR16 *File;
  const VOID *Data;  // the file's bytes, when the caller holds them
  UINTN Size;
  CONFIG_SELECTION Selected[ConfigSelectedMax];  // none: every section
  UINTN SelectedCount;
  BOOLEAN Force;  // commit a file that leaves no LAN administrator
  // The file serves every machine without a file of its own: IP_Address
  // (with a static source) and MAC_Address would give them all the same.
  BOOLEAN SharedDefault;
  UINT32 BmcWaitSeconds;  // ConfigBmcWaitDefault unless the caller says
};

struct CONFIG_OUTCOME {
  // ASCII, for a report: "" on success, else the first fault as the console
  // gives it, "FILE line N: Section:Key: why" (or "FILE: why" where no line
  // is at fault, e.g. the BMC's answer).
  char Reason[ConfigReasonMax];
  UINT32 Changed, Same, NotWritten;
};

// Reads and checks the whole file (syntax, names, values, user ids, the
// BMC's current settings for its keys, duplicate user names, user 1's fixed
// name, addresses in a shared default, the lock-out), then writes what
// differs; nothing is written when any check fails. Standard output gets
// each key changed and the counts, standard error the faults, the file's
// path once. Returns EFI_SUCCESS; EFI_INVALID_PARAMETER for a faulty file;
// EFI_ACCESS_DENIED for a lock-out; EFI_DEVICE_ERROR for a BMC refusal
// (partway: Outcome says what was written); EFI_TIMEOUT when the BMC did
// not become ready within the wait; else the file's or the exchange's
// failure. *Outcome is always filled.
EFI_STATUS ConfigCommit(IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options,
                        CONFIG_OUTCOME *Outcome);
// The same reading and checks, then `Section:Key - input=`A':actual=`B'`
// for each key that differs, as ipmi-config --diff; nothing is written.
EFI_STATUS ConfigDiff(IPMI_TOOL *Tool, const CONFIG_FILE_OPTIONS *Options,
                      CONFIG_OUTCOME *Outcome);

// Whether -S chose Section (numbered Number), or no -S was given.
BOOLEAN ConfigSelected(const CONFIG_SELECTION *Selected, UINTN Count,
                       const CONFIG_SECTION *Section, UINT8 Number);
// "User2:Lan_Privilege_Limit", "Rmcpplus_Conf_Privilege:Maximum_..._Id_3".
VOID ConfigKeyName(CONFIG_TEXT *T, const CONFIG_SECTION *Section, UINT8 SectionNumber,
                   const CONFIG_KEY *Key, UINT8 KeyNumber);
// The text to standard output or error, line by line, then freed.
VOID ConfigFlush(IPMI_TOOL *Tool, CONFIG_TEXT *T, BOOLEAN ToErr);

// Provisioning a machine's BMC before any OS: its settings file chosen by
// the machine's SMBIOS serial number, committed as `ipmi config commit`
// does, and a report of the run written beside it. The same run serves the
// Shell's `ipmi provision`, the boot program on a stick and the one booted
// over the network; only the place the files live in differs.
#pragma once

#include "tools/ipmi/ToolFile.h"
#include "tools/ipmi/config/ConfigFormat.h"

// ---- settings: ipmi-provision.cfg ----

enum PROVISION_AFTER : UINT8 { ProvisionPowerOff, ProvisionReboot, ProvisionContinue };
enum PROVISION_ON_FAILURE : UINT8 { ProvisionStay, ProvisionFailurePowerOff };

constexpr UINTN ProvisionUrlMax = 200;

struct PROVISION_SETTINGS {
  CHAR16 Url[ProvisionUrlMax + 1];  // "http://HOST[:PORT]/PATH/", empty: none given
  PROVISION_AFTER After;
  PROVISION_ON_FAILURE OnFailure;
  UINT32 BmcWaitSeconds;
  // RandomPassword UserN: that user gets a new random password, kept in
  // node.json only; 0: none.
  UINT8 RandomPasswordUser;
};

VOID ProvisionDefaultSettings(PROVISION_SETTINGS *Settings);

// Lines of `Keyword value`, '#' comments and blank lines; keywords and words
// ignore case. EFI_INVALID_PARAMETER with Why ("line 3: unknown setting
// 'Foo'") for the first line that is not one.
EFI_STATUS ProvisionParseSettings(const char *Text, UINTN Size, PROVISION_SETTINGS *Settings,
                                  CHAR16 *Why, UINTN WhySize);

// ---- the machine's name ----

constexpr UINTN ProvisionNameMax = 64;

// The SMBIOS system serial number (type 1) made safe as one file name and
// one URL path segment: letters, digits, '-', '_' and '.' stay, anything
// else becomes '_', and a leading '.' too, so that no name climbs out of a
// folder or changes a URL's path. A serial that is missing, blank or a
// placeholder of a board maker ("To Be Filled By O.E.M.") gives way to the
// system UUID; without either the name is "unknown". Raw is the serial as
// the table holds it (printable ASCII, '?' for the rest).
VOID ProvisionMachineName(IPMI_TOOL *Tool, CHAR16 Name[ProvisionNameMax + 1],
                          CHAR16 Raw[ProvisionNameMax + 1]);
// The safe form of one name (above), for the serial and for tests.
VOID ProvisionSafeName(const char *Text, UINTN Length, CHAR16 Name[ProvisionNameMax + 1]);

// ---- where the files live ----

struct PROVISION_PLACE {
  // Reads the machine files, writes the reports (creating folders as needed).
  TOOL_FILES *Files;
  // What paths begin with: "\" on a volume, "http://10.0.2.100/fleet/" on a
  // web server; folders below it are joined with Separator.
  const CHAR16 *Root;
  CHAR16 Separator;
};

// ---- the run ----

enum PROVISION_OUTCOME : UINT8 { ProvisionOk, ProvisionFailed, ProvisionNoFile };

constexpr UINTN ProvisionPathMax = 320;
constexpr UINTN ProvisionReasonMax = 320;

struct PROVISION_RESULT {
  PROVISION_OUTCOME Outcome;
  EFI_STATUS Status;  // what the program exits with: EFI_SUCCESS only for OK
  CHAR16 Name[ProvisionNameMax + 1];
  CHAR16 Serial[ProvisionNameMax + 1];      // as the table holds it
  CHAR16 File[ProvisionPathMax];            // the file used, empty: none
  CHAR16 Folder[ProvisionPathMax];          // the run's report folder, with its separator
  char Reason[ProvisionReasonMax];          // empty for OK
  char BmcIp[20], BmcMac[20];               // as lan print shows them, "unknown" where it did not
  char RandomPassword[96];                  // what became of RandomPassword, never the value
  UINT32 Seconds;
};

// One run: the machine named, its file chosen (<Root>provision/<name>.conf,
// else default.conf), committed, compared again, the report gathered, and
// written to <Root>reports/<name>/<run>/ through ProvisionWriteReport, a
// folder of its own for every run. Prints each step and, last, the outcome
// line (ProvisionOutcomeLine). Returns Result->Status.
EFI_STATUS ProvisionRun(IPMI_TOOL *Tool, const PROVISION_PLACE *Place,
                        const PROVISION_SETTINGS *Settings, PROVISION_RESULT *Result);

// result.txt: the outcome word on the first line, then one "Key: value" a line.
VOID ProvisionResultText(const PROVISION_RESULT *Result, CONFIG_TEXT *Text);

// The console's last line: "ipmi provision: OK SN-A: ..." and the like.
VOID ProvisionOutcomeLine(IPMI_TOOL *Tool, const PROVISION_RESULT *Result);

// Writes one report file into Folder. Text files (all but .bin) are checked
// to be plain ASCII lines first: any other byte becomes '?', and a last line
// without its end gets one.
EFI_STATUS ProvisionWriteReport(const PROVISION_PLACE *Place, const CHAR16 *Folder,
                                const CHAR16 *Name, const UINT8 *Data, UINTN Size);

// After the run, as the settings say: Chassis Identify (force on) for a
// failure that stays; power off or reset through the firmware. Returns
// when the machine is to go on (After continue, or a failure that stays
// once a key is pressed).
VOID ProvisionSignal(IPMI_TOOL *Tool, const PROVISION_SETTINGS *Settings,
                     const PROVISION_RESULT *Result);

// ---- a command's output kept as text ----

// A console that keeps what is written to it as ASCII (CRs dropped, other
// characters outside printable ASCII as '?') and shows it on Echo too
// (nullptr: nowhere).
struct PROVISION_CAPTURE {
  SIMPLE_TEXT_OUTPUT_INTERFACE Sink;  // first: the interface is the capture
  SIMPLE_TEXT_OUTPUT_MODE Mode;
  SIMPLE_TEXT_OUTPUT_INTERFACE *Echo;
  CONFIG_TEXT Text;
};

VOID ProvisionCaptureStart(PROVISION_CAPTURE *Capture, SIMPLE_TEXT_OUTPUT_INTERFACE *Echo);

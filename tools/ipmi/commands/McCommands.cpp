// mc: the BMC itself. Field names and layouts follow ipmitool's output.
#include "tools/ipmi/tables/IpmiTables.h"
#include "tools/ipmi/IpmiTool.h"

namespace {


// Carries out the "mc" commands, which query and control the BMC over IPMI and print what it
// answers as text. ToolGroupMc leads to McRows, whose rows pair command words with a handler. A
// handler sends its request through ToolRequest or ToolExchange into a local IPMI_RESPONSE,
// returns early on an error status, and otherwise decodes the data bytes with masks and const
// lookup tables. The reset and watchdog handlers first match one more word against a small table
// of their own. No state is kept here between commands; what lasts is the BMC's own, such as its
// watchdog settings.
const char *YesNo(BOOLEAN Value) { return Value ? "yes" : "no"; }

// IPMI v2.0 table 20-2, Get Device ID byte 6.
const char *const AdditionalDeviceSupport[8] = {
    "Sensor Device",       "SDR Repository Device", "SEL Device", "FRU Inventory Device",
    "IPMB Event Receiver", "IPMB Event Generator",  "Bridge",     "Chassis Device",
};

// GUID version, the top four bits of time_hi_and_version (RFC 4122).
const char *const GuidVersions[] = {
    "Unknown",          "Time-based", "DCE Security with POSIX UIDs",
    "Name-based (MD5)", "Random",     "Name-based (SHA-1)",
};

// Upper-case hex of at least MinDigits digits, as ipmitool's "Unknown (0x...)".
TOOL_HEX UpperHex(UINT32 Value, UINTN MinDigits) {
  // Widens from MinDigits until no set bit is left above the digits: 0x1A2B with MinDigits 1 grows
  // to 4 digits. The limit of 8 also keeps the shift below 32 bits, past which it would be
  // undefined.
  UINTN Digits = MinDigits;
  while (Digits < 8 && (Value >> (4 * Digits)) != 0) Digits++;
  TOOL_HEX Hex = ToolHex(Value, Digits);
  // Visits the whole array, not just the digits; only characters from a to f are changed, so a
  // terminator stays as it is.
  for (CHAR16 &C : Hex.Text) {
    if (C >= 'a' && C <= 'f') C = (CHAR16)(C - 'a' + 'A');
  }
  return Hex;
}

}  // namespace

// 000000h is no manufacturer, 0FFFFFh "unspecified" (IPMI), the others are
// named by IANA's registry.
VOID ToolPrintManufacturer(IPMI_TOOL *Tool, UINT32 Id) {
  // Twenty bits, the widest ID that McInfo can assemble. This value is tested before Name is used,
  // so a registry entry for it would not be shown.
  constexpr UINT32 Unspecified = 0xFFFFF;
  const char *Name = Id == 0 ? nullptr : ToolEnterpriseName(Id);
  if (Id == 0) {
    ToolPrint(Tool, EFI_TEXT("Unknown"));
  } else if (Id == Unspecified) {
    ToolPrint(Tool, EFI_TEXT("Unspecified"));
  } else if (Name == nullptr) {
    ToolPrint(Tool, EFI_TEXT("Unknown (0x%s)"), UpperHex(Id, 1).Text);
  } else {
    // UTF-8 to the console's UCS-2; a byte that starts no character is shown
    // as U+FFFD.
    CHAR16 Text[256];
    // Length + 1 keeps one element back for the terminator: at most 255 characters are stored and
    // a longer name is cut.
    UINTN Length = 0;
    const UINT8 *At = (const UINT8 *)Name;
    while (*At != 0 && Length + 1 < sizeof(Text) / sizeof(Text[0])) {
      UINT32 C = *At++;
      // The lead byte tells how many continuation bytes must follow: 0 for ASCII, otherwise 1 to
      // 3.
      UINTN More = C >= 0xF0 ? 3 : C >= 0xE0 ? 2 : C >= 0xC0 ? 1 : 0;
      if (C >= 0x80 && C < 0xC0) C = 0xFFFD;
      // Strips the length marker from the lead byte, leaving 5, 4 or 3 payload bits. For C3 A9,
      // More is 1, C becomes 0x03, and the next step gives 0x03 << 6 | 0x29 = U+00E9.
      if (More > 0) C &= 0x3F >> More;
      // Stops at the first byte that is not a continuation, without consuming it. The terminating
      // zero is such a byte, so a name cut off in mid-character is not read past its end.
      for (; More > 0 && (*At & 0xC0) == 0x80; More--) C = C << 6 | (*At++ & 0x3F);
      // More is still above 0 when the sequence broke off early. Characters above U+FFFF do not
      // fit one CHAR16, so they too become the replacement character.
      if (More > 0 || C > 0xFFFF) C = 0xFFFD;
      Text[Length++] = (CHAR16)C;
    }
    Text[Length] = 0;
    // The name goes in as an argument, not as the format, so a percent sign in it is printed
    // literally.
    ToolPrint(Tool, EFI_TEXT("%s"), Text);
  }
}

namespace {

EFI_STATUS McInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  // The unconditional reads below reach D[10], the eleventh byte, which is why 11 is passed here.
  // Raise the count if a new line reads further, or guard that line by DataSize as the auxiliary
  // bytes are.
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get Device ID"), IpmiNetFnApp, IpmiCmdGetDeviceId,
                                  nullptr, 0, &R, 11);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 26;
  ToolField(Tool, "Device ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)D[0]);
  ToolField(Tool, "Device Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)(D[1] & 0x0F));
  // Major revision in binary, minor in BCD.
  ToolField(Tool, "Firmware Revision", Width);
  // Bit 7 of D[2] is masked off because it is the availability flag shown further down. Printing
  // the BCD byte as hex gives its decimal digits: D[2] = 0x82 and D[3] = 0x15 show 2.15.
  ToolPrint(Tool, EFI_TEXT(" %d.%s\n"), (UINT32)(D[2] & 0x7F), ToolHex(D[3], 2).Text);
  // BCD with the major digit in the low nibble.
  ToolField(Tool, "IPMI Version", Width);
  // 0x51 is shown as 1.5 and 0x02 as 2.0.
  ToolPrint(Tool, EFI_TEXT(" %s.%s\n"), ToolHex(D[4] & 0x0F, 1).Text, ToolHex(D[4] >> 4, 1).Text);
  // Least significant byte first, 20 bits in all: 34 12 05 gives 0x51234, or 332340. The upper
  // nibble of D[8] is not part of the ID and would make the name lookup miss.
  UINT32 Manufacturer = (UINT32)(D[6] | D[7] << 8 | (D[8] & 0x0F) << 16);
  ToolField(Tool, "Manufacturer ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), Manufacturer);
  ToolField(Tool, "Manufacturer Name", Width);
  ToolPrint(Tool, EFI_TEXT(" "));
  ToolPrintManufacturer(Tool, Manufacturer);
  ToolPrint(Tool, EFI_TEXT("\n"));
  ToolField(Tool, "Product ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d (0x%s)\n"), (UINT32)ToolWord(D + 9),
            ToolHex(ToolWord(D + 9), 4).Text);
  // ipmitool names a few vendors' products from a list of its own; this
  // tool has none, so every product is shown as ipmitool shows the others.
  ToolField(Tool, "Product Name", Width);
  // At least two digits and upper case, unlike the fixed four digits of the Product ID line:
  // 0x0ABC appears here as 0xABC.
  ToolPrint(Tool, EFI_TEXT(" Unknown (0x%s)\n"), UpperHex(ToolWord(D + 9), 2).Text);
  // Bit 7 set: firmware, SDR update or self-initialization in progress.
  ToolField(Tool, "Device Available", Width);
  // The flag means "busy", so the test is inverted: a set bit prints "no".
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[2] & 0x80) == 0));
  ToolField(Tool, "Provides Device SDRs", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[1] & 0x80) != 0));
  ToolField(Tool, "Additional Device Support", Width);
  ToolPrint(Tool, EFI_TEXT("\n"));
  // Bit n selects entry n of the table, so 0x81 lists Sensor Device and Chassis Device.
  for (UINT8 Bit = 0; Bit < 8; Bit++) {
    if ((D[5] >> Bit) & 1) ToolPrint(Tool, EFI_TEXT("    %a\n"), AdditionalDeviceSupport[Bit]);
  }
  // The four auxiliary bytes are optional and occupy D[11] to D[14]. They are shown only when all
  // four have arrived; a shorter answer simply omits the section.
  if (R.DataSize >= 15) {
    ToolField(Tool, "Aux Firmware Rev Info", Width);
    ToolPrint(Tool, EFI_TEXT("\n"));
    for (UINTN Index = 11; Index < 15; Index++) {
      ToolPrint(Tool, EFI_TEXT("    0x%s\n"), ToolHex(D[Index], 2).Text);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS McGuid(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  const char *Kind = "System GUID";
  // Get System GUID is optional; many BMCs have only the device's.
  const CHAR16 *What = EFI_TEXT("Get System GUID");
  // ToolExchange is used rather than ToolRequest because the completion code has to be examined
  // here before it is treated as a failure.
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnApp, IpmiCmdGetSystemGuid, nullptr, 0, &R);
  // Only "invalid command" leads to the second request; other completion codes go on to
  // ToolCheckResponse. Kind and What change together so that the printed label and the name given
  // to the check match the command that was sent last.
  if (!EFI_ERROR(Status) && R.CompletionCode == IpmiCompletionInvalidCommand) {
    Kind = "Device GUID";
    What = EFI_TEXT("Get Device GUID");
    Status = ToolExchange(Tool, What, IpmiNetFnApp, IpmiCmdGetDeviceGuid, nullptr, 0, &R);
  }
  // Checks whichever response is now in R; the 16 covers G[0] to G[15], read below.
  if (!EFI_ERROR(Status)) Status = ToolCheckResponse(Tool, What, &R, 16);
  if (EFI_ERROR(Status)) return Status;
  // IPMI sends the GUID least significant byte first: the text reads the
  // sixteen bytes backwards.
  const UINT8 *G = R.Data;
  constexpr UINTN Width = 14;
  ToolField(Tool, Kind, Width);
  ToolPrint(Tool, EFI_TEXT(" "));
  // The decrement sits in the condition, so the body sees 15 down to 0 and the unsigned index
  // cannot keep the loop running by wrapping.
  for (UINTN Index = 16; Index-- > 0;) {
    ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(G[Index], 2).Text);
    // Dashes follow bytes 12, 10, 8 and 6, which splits the text into groups of 4, 2, 2, 2 and 6
    // bytes.
    if (Index == 12 || Index == 10 || Index == 8 || Index == 6) ToolPrint(Tool, EFI_TEXT("-"));
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  // In this reversed order G[9] is the high byte of time_hi_and_version: 0x41 gives version 4,
  // "Random". Versions beyond the table fall back to entry 0, "Unknown".
  UINT8 Version = G[9] >> 4;
  ToolField(Tool, "GUID Version", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            GuidVersions[Version < sizeof(GuidVersions) / sizeof(GuidVersions[0]) ? Version : 0]);
  return EFI_SUCCESS;
}

// ---- reset ----

struct RESET_KIND {
  const char *Word;
  UINT8 Cmd;
};
// McReset names the request by testing for the warm command alone, so a third row here would be
// reported as "Cold Reset" until that choice is extended.
const RESET_KIND ResetKinds[] = {{"warm", IpmiCmdWarmReset}, {"cold", IpmiCmdColdReset}};

EFI_STATUS McReset(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  // Argv[0] must exist, since the argument count is not looked at here. ToolChoose gives the
  // matching row, or null for an unknown word, in which case nothing is sent to the BMC.
  const RESET_KIND *Kind = ToolChoose(Argv[0], ResetKinds);
  if (Kind == nullptr) return ToolUsageError(Tool, EFI_TEXT("reset warm or cold, not"), Argv[0]);
  IPMI_RESPONSE R;
  EFI_STATUS Status =
      ToolRequest(Tool, Kind->Cmd == IpmiCmdWarmReset ? EFI_TEXT("Warm Reset") : EFI_TEXT("Cold Reset"),
                  IpmiNetFnApp, Kind->Cmd, nullptr, 0, &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Sent %a reset command to MC\n"), Kind->Word);
  return EFI_SUCCESS;
}

// ---- selftest ----

// Get Self Test Results byte 2 for 57h, bit 7 first (IPMI v2.0 table 20-5).
const char *const SelfTestFailures[8] = {
    " -> SEL device not accessible",
    " -> SDR repository not accessible",
    "FRU device not accessible",
    "IPMB signal lines do not respond",
    "SDR repository empty",
    "Internal Use Area corrupted",
    "Controller update boot block corrupted",
    "controller operational firmware corrupted",
};

// A self test that did not pass ends with EFI_DEVICE_ERROR, where ipmitool
// exits with 1; device-specific results pass, as with ipmitool.
EFI_STATUS McSelfTest(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get Self Test Results"), IpmiNetFnApp,
                                  IpmiCmdGetSelfTestResults, nullptr, 0, &R, 2);
  if (EFI_ERROR(Status)) return Status;
  // Detail has a meaning only for some results: a bit mask for 0x57, a failure code for 0x58 and
  // for device-specific values.
  UINT8 Result = R.Data[0], Detail = R.Data[1];
  switch (Result) {
    case 0x55:
      ToolPrint(Tool, EFI_TEXT("Selftest: passed\n"));
      return EFI_SUCCESS;
    case 0x56:
      ToolPrint(Tool, EFI_TEXT("Selftest: not implemented\n"));
      return EFI_DEVICE_ERROR;
    case 0x57:
      ToolPrint(Tool, EFI_TEXT("Selftest: device corrupted\n"));
      for (UINTN Bit = 0; Bit < 8; Bit++) {
        // Runs from bit 7 down to match the table's order, the reverse of the other bit tables
        // here. Detail 0x28 prints the FRU device line (0x20) and the SDR repository empty line
        // (0x08).
        if ((Detail & (0x80 >> Bit)) != 0) ToolPrint(Tool, EFI_TEXT("%a\n"), SelfTestFailures[Bit]);
      }
      return EFI_DEVICE_ERROR;
    case 0x58:
      ToolPrint(Tool, EFI_TEXT("Selftest     : fatal error\nFailure code : %s\n"),
                ToolHex(Detail, 2).Text);
      return EFI_DEVICE_ERROR;
    case 0xFF:
      ToolPrint(Tool, EFI_TEXT("Selftest: N/A\n"));
      return EFI_DEVICE_ERROR;
    // Any result byte not listed above lands here, and both bytes are printed raw because their
    // meaning belongs to the device.
    default: {
      // ipmitool writes these two in upper case.
      TOOL_HEX Codes[2] = {ToolHex(Result, 2), ToolHex(Detail, 2)};
      for (TOOL_HEX &Code : Codes) {
        for (CHAR16 &C : Code.Text) C = (C >= 'a' && C <= 'f') ? (CHAR16)(C - 'a' + 'A') : C;
      }
      ToolPrint(Tool, EFI_TEXT("Selftest     : device specific (%sh)\nFailure code : %sh\n"),
                Codes[0].Text, Codes[1].Text);
      return EFI_SUCCESS;
    }
  }
}

// ---- watchdog ----

// Timer use (byte 1 bits 2:0) and the expiration flags (byte 4, by bit).
const char *const TimerUses[8] = {"Reserved", "BIOS FRB2", "BIOS/POST", "OS Load",
                                  "SMS/OS",   "OEM",       "Reserved",  "Reserved"};
// Indexed by the low three bits of the second byte. The "Reserved" entries fill the table to eight
// so that every masked value has a string.
const char *const TimerActions[8] = {"No action", "Hard Reset", "Power Down", "Power Cycle",
                                     "Reserved",  "Reserved",   "Reserved",   "Reserved"};
const char *const PreTimeoutInterrupts[8] = {"None",     "SMI",      "NMI/Diagnostic", "Messaging",
                                             "Reserved", "Reserved", "Reserved",       "Reserved"};

// Size of a complete Get Watchdog Timer answer, checked only after the lines have been printed.
constexpr UINTN WatchdogSize = 8;

// Countdowns are in tenths of a second: 155 prints as 15.5 sec.
VOID PrintCountdown(IPMI_TOOL *Tool, const char *Name, UINT16 Tenths) {
  ToolPrint(Tool, EFI_TEXT("%a%d.%d sec\n"), Name, (UINT32)(Tenths / 10), (UINT32)(Tenths % 10));
}

// A short answer (ipmi_sim's leaves out the present countdown) shows the
// lines its bytes make, then is named: no line shows a byte not received.
EFI_STATUS WatchdogGet(IPMI_TOOL *Tool) {
  IPMI_RESPONSE R;
  const CHAR16 *What = EFI_TEXT("Get Watchdog Timer");
  // The minimum passed is 0 so that a short answer still gets as far as the printing; the size is
  // checked at the end instead.
  EFI_STATUS Status =
      ToolRequest(Tool, What, IpmiNetFnApp, IpmiCmdGetWatchdog, nullptr, 0, &R, 0);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  UINT32 Have = R.DataSize;
  if (Have >= 1) {
    ToolPrint(Tool, EFI_TEXT("Watchdog Timer Use:     %a (0x%s)\n"), TimerUses[D[0] & 7],
              ToolHex(D[0], 2).Text);
    // Bit 6 is the running flag, and bit 7 means "do not log", hence the inverted wording. A first
    // byte of 0xC4 reads as SMS/OS, running, logging off.
    ToolPrint(Tool, EFI_TEXT("Watchdog Timer Is:      %a\n"),
              (D[0] & 0x40) != 0 ? "Started/Running" : "Stopped");
    ToolPrint(Tool, EFI_TEXT("Watchdog Timer Logging: %a\n"), (D[0] & 0x80) != 0 ? "Off" : "On");
  }
  if (Have >= 2) {
    // One byte holds two fields, the action in bits 2:0 and the interrupt in bits 6:4: 0x21 is
    // Hard Reset with NMI/Diagnostic.
    ToolPrint(Tool, EFI_TEXT("Watchdog Timer Action:  %a (0x%s)\n"), TimerActions[D[1] & 7],
              ToolHex(D[1], 2).Text);
    ToolPrint(Tool, EFI_TEXT("Pre-timeout interrupt:  %a\n"),
              PreTimeoutInterrupts[(D[1] >> 4) & 7]);
  }
  if (Have >= 3) ToolPrint(Tool, EFI_TEXT("Pre-timeout interval:   %d seconds\n"), (UINT32)D[2]);
  if (Have >= 4 && D[3] == 0) {
    ToolPrint(Tool, EFI_TEXT("Timer Expiration Flags: None (0x00)\n"));
  } else if (Have >= 4) {
    ToolPrint(Tool, EFI_TEXT("Timer Expiration Flags: (0x%s)\n"), ToolHex(D[3], 2).Text);
    // Flag bits are numbered like the timer uses, so the same table names them: 0x10 is bit 4,
    // SMS/OS.
    for (UINTN Bit = 0; Bit < 8; Bit++) {
      if ((D[3] >> Bit) & 1)
        ToolPrint(Tool, EFI_TEXT("                        * %a\n"), TimerUses[Bit]);
    }
  }
  // The countdowns are two bytes each, so the limits are 6 and 8; with seven bytes the present
  // countdown is left out.
  if (Have >= 6) PrintCountdown(Tool, "Initial Countdown:      ", ToolWord(D + 4));
  if (Have >= 8) PrintCountdown(Tool, "Present Countdown:      ", ToolWord(D + 6));
  // Turns a short answer into the command's status, after the lines that could be shown.
  return ToolCheckResponse(Tool, What, &R, WatchdogSize);
}

// The request uses the layout that WatchdogGet decodes: 0x04 is use 4 with the running bit clear,
// 0x10 is flag bit 4, and B8 0B is 0x0BB8 = 3000 tenths. The previous use, action and countdown
// are overwritten, not saved.
EFI_STATUS WatchdogOff(IPMI_TOOL *Tool) {
  // ipmitool's request: SMS/OS use, timer stopped, no action, its SMS/OS
  // expiration flag cleared, 300.0 s countdown.
  const UINT8 Request[6] = {0x04, 0x00, 0x00, 0x10, 0xB8, 0x0B};
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Set Watchdog Timer"), IpmiNetFnApp,
                                  IpmiCmdSetWatchdog, Request, sizeof(Request), &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("Watchdog Timer Shutoff successful -- timer stopped\n"));
  return EFI_SUCCESS;
}

// Carries no data: the BMC reloads the countdown from the settings it already holds. IPMI lets
// this command start a stopped timer too, so after "off" it would run 300 seconds with no action.
EFI_STATUS WatchdogReset(IPMI_TOOL *Tool) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Reset Watchdog Timer"), IpmiNetFnApp,
                                  IpmiCmdResetWatchdog, nullptr, 0, &R, 0);
  if (EFI_ERROR(Status)) return Status;
  ToolPrint(Tool, EFI_TEXT("IPMI Watchdog Timer Reset -  countdown restarted!\n"));
  return EFI_SUCCESS;
}

struct WATCHDOG_ACTION {
  const char *Word;
  EFI_STATUS (*Run)(IPMI_TOOL *Tool);
};
// The words are repeated in McWatchdog's usage text and in the syntax text of McRows; change them
// together.
const WATCHDOG_ACTION WatchdogActions[] = {
    {"get", WatchdogGet}, {"off", WatchdogOff}, {"reset", WatchdogReset}};

// Like McReset, needs Argv[0] to be present. The chosen function's status is returned unchanged as
// the command's result.
EFI_STATUS McWatchdog(IPMI_TOOL *Tool, UINTN, CHAR16 **Argv) {
  const WATCHDOG_ACTION *Action = ToolChoose(Argv[0], WatchdogActions);
  if (Action == nullptr) {
    return ToolUsageError(Tool, EFI_TEXT("watchdog get, off or reset, not"), Argv[0]);
  }
  return Action->Run(Tool);
}

// ---- getenables ----

// IPMI v2.0 table 22-3, BMC Global Enables.
const TOOL_BYTE_FIELD GlobalEnables[] = {
    {"Receive Message Queue Interrupt", 0, 0x01, ToolFieldFlag, {"enabled", "disabled"}},
    {"Event Message Buffer Full Interrupt", 0, 0x02, ToolFieldFlag, {"enabled", "disabled"}},
    {"Event Message Buffer", 0, 0x04, ToolFieldFlag, {"enabled", "disabled"}},
    {"System Event Logging", 0, 0x08, ToolFieldFlag, {"enabled", "disabled"}},
    {"OEM 0", 0, 0x20, ToolFieldFlag, {"enabled", "disabled"}},
    {"OEM 1", 0, 0x40, ToolFieldFlag, {"enabled", "disabled"}},
    {"OEM 2", 0, 0x80, ToolFieldFlag, {"enabled", "disabled"}},
};

// Table-driven: a row of GlobalEnables gives the byte offset, the mask and the two words. The rows
// all refer to byte 0, so one byte is enough. Bit 4 (0x10) has no row and is not shown.
EFI_STATUS McGetEnables(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  EFI_STATUS Status = ToolRequest(Tool, EFI_TEXT("Get BMC Global Enables"), IpmiNetFnApp,
                                  IpmiCmdGetGlobalEnables, nullptr, 0, &R, 1);
  if (EFI_ERROR(Status)) return Status;
  ToolPrintByteFields(Tool, GlobalEnables, sizeof(GlobalEnables) / sizeof(GlobalEnables[0]), R.Data,
                      R.DataSize, 41);
  return EFI_SUCCESS;
}

// Handlers that read Argv[0] have the pair 1, 1 and the others 0, 0. Keep the pair in step with
// the handler, because the handlers do not check the count themselves.
const TOOL_COMMAND McRows[] = {
    {{"mc", "info"}, 0, 0, TRUE, McInfo, EFI_TEXT("mc info"), EFI_TEXT("Get Device ID, decoded")},
    {{"mc", "guid"},
     0,
     0,
     TRUE,
     McGuid,
     EFI_TEXT("mc guid"),
     EFI_TEXT("Get System GUID (or Get Device GUID)")},
    {{"mc", "reset"},
     1,
     1,
     TRUE,
     McReset,
     EFI_TEXT("mc reset warm|cold"),
     EFI_TEXT("reset the BMC")},
    {{"mc", "selftest"},
     0,
     0,
     TRUE,
     McSelfTest,
     EFI_TEXT("mc selftest"),
     EFI_TEXT("Get Self Test Results, decoded")},
    {{"mc", "watchdog"},
     1,
     1,
     TRUE,
     McWatchdog,
     EFI_TEXT("mc watchdog get|off|reset"),
     EFI_TEXT("show, stop or restart the watchdog timer")},
    {{"mc", "getenables"},
     0,
     0,
     TRUE,
     McGetEnables,
     EFI_TEXT("mc getenables"),
     EFI_TEXT("Get BMC Global Enables, decoded")},
};

}  // namespace

// Defined outside the unnamed namespace, while the rows and handlers stay local. Being const, it
// is visible to other sources only if a header included above declares it extern.
const TOOL_COMMAND_GROUP ToolGroupMc = {"mc", nullptr, TOOL_ROWS(McRows)};

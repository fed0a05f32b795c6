// mc: the BMC itself. Field names and layouts follow ipmitool's output.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/IpmiTables.h"

namespace {

// Queries the BMC for its identity and prints the answer as aligned fields. McRows ties the words
// "mc info" and "mc guid" to McInfo and McGuid, and ToolGroupMc bundles those rows with the usage
// text. Both handlers send through the shared Tool and return the failing status before they
// decode anything, so a failed request prints no fields.
constexpr UINT8 CmdGetDeviceId = 0x01;
constexpr UINT8 CmdGetDeviceGuid = 0x08;
constexpr UINT8 CmdGetSystemGuid = 0x37;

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

EFI_STATUS McInfo(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_RESPONSE R;
  // The 11 matches the bytes decoded unconditionally below, D[0] to D[10]. Anything past them
  // needs a DataSize test, as the auxiliary revision has.
  EFI_STATUS Status =
      ToolRequest(Tool, EFI_TEXT("Get Device ID"), IpmiNetFnApp, CmdGetDeviceId, nullptr, 0, &R, 11);
  if (EFI_ERROR(Status)) return Status;
  const UINT8 *D = R.Data;
  constexpr UINTN Width = 26;
  ToolField(Tool, "Device ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)D[0]);
  ToolField(Tool, "Device Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)(D[1] & 0x0F));
  // Major revision in binary, minor in BCD.
  ToolField(Tool, "Firmware Revision", Width);
  // The hex digits of a BCD byte are its decimal digits: 02h and 15h print as 2.15.
  ToolPrint(Tool, EFI_TEXT(" %d.%s\n"), (UINT32)(D[2] & 0x7F), ToolHex(D[3], 2).Text);
  // BCD with the major digit in the low nibble.
  ToolField(Tool, "IPMI Version", Width);
  ToolPrint(Tool, EFI_TEXT(" %s.%s\n"), ToolHex(D[4] & 0x0F, 1).Text, ToolHex(D[4] >> 4, 1).Text);
  ToolField(Tool, "Manufacturer ID", Width);
  // A 20-bit number, least significant byte first, so the upper half of D[8] is masked off: 10h
  // 27h 00h gives 10000.
  ToolPrint(Tool, EFI_TEXT(" %d\n"), (UINT32)(D[6] | D[7] << 8 | (D[8] & 0x0F) << 16));
  ToolField(Tool, "Product ID", Width);
  ToolPrint(Tool, EFI_TEXT(" %d (0x%s)\n"), (UINT32)ToolWord(D + 9), ToolHex(ToolWord(D + 9), 4).Text);
  // Bit 7 set: firmware, SDR update or self-initialization in progress.
  ToolField(Tool, "Device Available", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[2] & 0x80) == 0));
  ToolField(Tool, "Provides Device SDRs", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"), YesNo((D[1] & 0x80) != 0));
  ToolField(Tool, "Additional Device Support", Width);
  ToolPrint(Tool, EFI_TEXT("\n"));
  for (UINT8 Bit = 0; Bit < 8; Bit++) {
    // Bit 0 is the table's first name. BFh, with bit 6 clear, lists all but "Bridge".
    if ((D[5] >> Bit) & 1) ToolPrint(Tool, EFI_TEXT("    %a\n"), AdditionalDeviceSupport[Bit]);
  }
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
  // After ToolExchange the completion code is still to be judged here, which lets a BMC without
  // this command be asked again below.
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnApp, CmdGetSystemGuid, nullptr, 0, &R);
  if (!EFI_ERROR(Status) && R.CompletionCode == IpmiCompletionInvalidCommand) {
    Kind = "Device GUID";
    What = EFI_TEXT("Get Device GUID");
    Status = ToolExchange(Tool, What, IpmiNetFnApp, CmdGetDeviceGuid, nullptr, 0, &R);
  }
  // Checks whichever request was answered last, under its own name in What. Completion codes other
  // than "invalid command" also end up here.
  if (!EFI_ERROR(Status)) Status = ToolCheckResponse(Tool, What, &R, 16);
  if (EFI_ERROR(Status)) return Status;
  // IPMI sends the GUID least significant byte first: the text reads the
  // sixteen bytes backwards.
  const UINT8 *G = R.Data;
  constexpr UINTN Width = 14;
  ToolField(Tool, Kind, Width);
  ToolPrint(Tool, EFI_TEXT(" "));
  // Counts down from 15 to 0. The dashes after bytes 12, 10, 8 and 6 give the usual 8-4-4-4-12
  // digits.
  for (UINTN Index = 16; Index-- > 0;) {
    ToolPrint(Tool, EFI_TEXT("%s"), ToolHex(G[Index], 2).Text);
    if (Index == 12 || Index == 10 || Index == 8 || Index == 6) ToolPrint(Tool, EFI_TEXT("-"));
  }
  ToolPrint(Tool, EFI_TEXT("\n"));
  // With the bytes reversed, G[9] opens the third group of the text. 4Ah there gives version 4,
  // "Random"; versions above 5 fall back to entry 0.
  UINT8 Version = G[9] >> 4;
  ToolField(Tool, "GUID Version", Width);
  ToolPrint(Tool, EFI_TEXT(" %a\n"),
            GuidVersions[Version < sizeof(GuidVersions) / sizeof(GuidVersions[0]) ? Version : 0]);
  return EFI_SUCCESS;
}

const TOOL_COMMAND McRows[] = {
    {{"mc", "info"}, 0, 0, TRUE, McInfo, EFI_TEXT("mc info"), EFI_TEXT("Get Device ID, decoded")},
    {{"mc", "guid"},
     0,
     0,
     TRUE,
     McGuid,
     EFI_TEXT("mc guid"),
     EFI_TEXT("Get System GUID (or Get Device GUID)")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupMc = {"mc",
                                        EFI_TEXT("usage: ipmi mc info\n"
                                                 "       ipmi mc guid\n"),
                                        TOOL_ROWS(McRows)};

// status: what the installed protocol instance says about itself.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"
#include "driver/InterfaceFromSmbios.h"
#include "smbios/Smbios.h"

namespace {

// TRUE when the driver speaks BT: it does so exactly when the first type 38
// structure names BT at the port it publishes (the driver's own rule, which
// it applies at start-up). KCS and SMIC are told apart by the driver reading
// the ports, which the tool never touches.
BOOLEAN DriverSpeaksBt(IPMI_TOOL *Tool) {
  if (SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable) != EFI_SUCCESS) return FALSE;
  VOID *Record = nullptr;
  UINT16 Size = 0;
  UINT16 Cursor = SmbiosCursorStart;
  EFI_STATUS Found = SmbiosGetStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle, &Record,
                                        &Size, &Cursor);
  if (EFI_ERROR(Found) || Record == nullptr) return FALSE;
  auto *Ipmi = static_cast<SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *>(Record);
  UINT16 Port = 0;
  BOOLEAN Bt = Type38Rule(Ipmi->InterfaceType, Ipmi->BaseAddress, Ipmi->Header.Length,
                           Ipmi->BaseAddressModifier, &Port) == Type38Bt &&
               Port == Tool->Ipmi->KcsBaseAddress;
  SmbiosFreeRecord(Record);
  return Bt;
}

EFI_STATUS Status(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  constexpr UINTN Width = 14;
  ToolField(Tool, "Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s\n"), ToolHex(Ipmi->Revision, 8).Text);
  // KCS (or SMIC, where the KCS ports read 0xFF) needs no line of its own:
  // the base line names the KCS ports.
  BOOLEAN Bt = DriverSpeaksBt(Tool);
  if (Bt) {
    ToolField(Tool, "Interface", Width);
    ToolPrint(Tool, EFI_TEXT(" BT (from SMBIOS type 38)\n"));
  }
  ToolField(Tool, "KcsBaseAddress", Width);
  if (Bt) {
    ToolPrint(Tool, EFI_TEXT(" 0x%s (BT control 0x%s, buffer 0x%s, interrupt mask 0x%s)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text, ToolHex(Ipmi->KcsBaseAddress, 4).Text,
              ToolHex(Ipmi->KcsBaseAddress + 1u, 4).Text,
              ToolHex(Ipmi->KcsBaseAddress + 2u, 4).Text);
  } else {
    ToolPrint(Tool, EFI_TEXT(" 0x%s (status/command port 0x%s)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text, ToolHex(Ipmi->KcsBaseAddress + 1u, 4).Text);
  }
  return EFI_SUCCESS;
}


const TOOL_COMMAND StatusRows[] = {
    {{"status", nullptr},
     0,
     0,
     TRUE,
     Status,
     EFI_TEXT("status"),
     EFI_TEXT("the protocol's Revision, KcsBaseAddress")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupStatus = {"status", nullptr, TOOL_ROWS(StatusRows)};

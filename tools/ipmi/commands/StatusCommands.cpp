// status: what the installed protocol instance says about itself.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"
#include "driver/InterfaceFromSmbios.h"
#include "hw/SmbusHc.h"
#include "smbios/Smbios.h"

namespace {

// The interface the driver speaks when it is BT or SSIF: it does so exactly
// when the first type 38 structure names one of them (the driver's own rule,
// which it applies at start-up) and the instance's base is the one the rule
// gives (0 for SSIF, which has no port). KCS and SMIC are told apart by the
// driver reading the ports, which the tool never touches. Returns the
// verdict, Type38Kcs for anything else, and *Port the BT base or the SSIF
// SMBus address.
TYPE38_VERDICT DriverInterface(IPMI_TOOL *Tool, UINT16 *Port) {
  if (SmbiosInitialize(Tool->ImageHandle, Tool->SystemTable) != EFI_SUCCESS) return Type38Kcs;
  VOID *Record = nullptr;
  UINT16 Size = 0;
  UINT16 Cursor = SmbiosCursorStart;
  EFI_STATUS Found = SmbiosGetStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle, &Record,
                                        &Size, &Cursor);
  if (EFI_ERROR(Found) || Record == nullptr) return Type38Kcs;
  auto *Ipmi = static_cast<SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *>(Record);
  IPMI_INTERFACE_LOCATION Location = {};
  TYPE38_VERDICT Verdict = Type38Rule(Ipmi->InterfaceType, Ipmi->BaseAddress, Ipmi->Header.Length,
                                      Ipmi->BaseAddressModifier, &Location);
  *Port = (UINT16)Location.Address;
  if (Verdict == Type38Bt && Location.AddressSpace != IpmiSpaceIo) Verdict = Type38Kcs;
  SmbiosFreeRecord(Record);
  if (Verdict == Type38Bt && *Port == Tool->Ipmi->KcsBaseAddress) return Type38Bt;
  if (Verdict == Type38Ssif && Tool->Ipmi->KcsBaseAddress == 0) return Type38Ssif;
  return Type38Kcs;
}

// TRUE when the platform has an SMBus host controller protocol.
BOOLEAN SmbusThere() {
  EFI_GUID Guid = EFI_SMBUS_HC_PROTOCOL_GUID;
  VOID *Smbus = nullptr;
  return BS->LocateProtocol(&Guid, nullptr, &Smbus) == EFI_SUCCESS;
}

EFI_STATUS Status(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  constexpr UINTN Width = 14;
  ToolField(Tool, "Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s\n"), ToolHex(Ipmi->Revision, 8).Text);
  // KCS (or SMIC, where the KCS ports read 0xFF) needs no line of its own:
  // the base line names the KCS ports.
  UINT16 Port = 0;
  TYPE38_VERDICT Interface = DriverInterface(Tool, &Port);
  BOOLEAN Bt = Interface == Type38Bt;
  if (Bt) {
    ToolField(Tool, "Interface", Width);
    ToolPrint(Tool, EFI_TEXT(" BT (from SMBIOS type 38)\n"));
  }
  if (Interface == Type38Ssif) {
    ToolField(Tool, "Interface", Width);
    ToolPrint(Tool, EFI_TEXT(" SSIF (from SMBIOS type 38)\n"));
    ToolField(Tool, "SMBus Address", Width);
    ToolPrint(Tool, EFI_TEXT(" 0x%s (7-bit)%s\n"), ToolHex(Port, 2).Text,
              SmbusThere() ? EFI_TEXT("") : EFI_TEXT(", no SMBus host controller yet (load SmbusHc.efi)"));
  }
  ToolField(Tool, "KcsBaseAddress", Width);
  if (Interface == Type38Ssif) {
    ToolPrint(Tool, EFI_TEXT(" 0x%s (no I/O port: the BMC is on SMBus)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text);
  } else if (Bt) {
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

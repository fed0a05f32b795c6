// status: what the installed protocol instance says about itself.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"
#include "driver/InterfaceFromSmbios.h"
#include "hw/SmbusHc.h"

namespace {

EFI_GUID TransportGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
EFI_GUID InterfaceGuid = IPMI_TRANSPORT_INTERFACE_PROTOCOL_GUID;

// The interface description the driver of Tool->Ipmi installed beside it
// on its handle, or nullptr (a driver that publishes none).
const IPMI_TRANSPORT_INTERFACE_PROTOCOL *InterfaceOf(IPMI_TOOL *Tool) {
  EFI_HANDLE Handles[8];
  UINTN Size = sizeof(Handles);
  if (EFI_ERROR(BS->LocateHandle(ByProtocol, &TransportGuid, nullptr, &Size, Handles))) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < Size / sizeof(EFI_HANDLE); Index++) {
    VOID *Transport = nullptr;
    VOID *Interface = nullptr;
    if (!EFI_ERROR(BS->HandleProtocol(Handles[Index], &TransportGuid, &Transport)) &&
        Transport == Tool->Ipmi &&
        !EFI_ERROR(BS->HandleProtocol(Handles[Index], &InterfaceGuid, &Interface))) {
      auto *Shown = (const IPMI_TRANSPORT_INTERFACE_PROTOCOL *)Interface;
      return Shown->Revision >= IPMI_TRANSPORT_INTERFACE_REVISION ? Shown : nullptr;
    }
  }
  return nullptr;
}

// TRUE when the platform has an SMBus host controller protocol.
BOOLEAN SmbusThere() {
  EFI_GUID Guid = EFI_SMBUS_HC_PROTOCOL_GUID;
  VOID *Smbus = nullptr;
  return BS->LocateProtocol(&Guid, nullptr, &Smbus) == EFI_SUCCESS;
}

// The origin, which the driver writes NUL-terminated; read no further than
// its field.
VOID PrintOrigin(IPMI_TOOL *Tool, const IPMI_TRANSPORT_INTERFACE_PROTOCOL *Shown) {
  CHAR16 Text[sizeof(Shown->Origin) + 1];
  UINTN Length = 0;
  for (; Length < sizeof(Shown->Origin) && Shown->Origin[Length] != 0; Length++) {
    CHAR8 Char = Shown->Origin[Length];
    Text[Length] = Char >= 0x20 && Char < 0x7F ? (CHAR16)Char : u'?';
  }
  Text[Length] = 0;
  ToolPrint(Tool, EFI_TEXT(" (%s)\n"), Text);
}

EFI_STATUS Status(IPMI_TOOL *Tool, UINTN, CHAR16 **) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  constexpr UINTN Width = 14;
  ToolField(Tool, "Revision", Width);
  ToolPrint(Tool, EFI_TEXT(" 0x%s\n"), ToolHex(Ipmi->Revision, 8).Text);
  const IPMI_TRANSPORT_INTERFACE_PROTOCOL *Shown = InterfaceOf(Tool);
  UINT8 Type = Shown != nullptr ? Shown->InterfaceType : (UINT8)IPMI_INTERFACE_TYPE_UNKNOWN;
  if (Shown != nullptr) {
    ToolField(Tool, "Interface", Width);
    if (Type == IPMI_INTERFACE_TYPE_UNKNOWN) {
      // The driver chooses at the first request, by reading the KCS registers.
      ToolPrint(Tool, EFI_TEXT(" KCS, or SMIC at 0x0ca9 if nothing answers at 0x%s"),
                ToolHex(Ipmi->KcsBaseAddress, 4).Text);
    } else {
      ToolPrint(Tool, EFI_TEXT(" %a"), type38::InterfaceName(Type));
    }
    PrintOrigin(Tool, Shown);
    // Only where the KcsBaseAddress line cannot show them: memory space,
    // spaced registers, SMIC's own ports, SMBus.
    BOOLEAN IoBlock = Shown->AddressSpace == IPMI_INTERFACE_SPACE_IO;
    if (Shown->AddressSpace == IPMI_INTERFACE_SPACE_SMBUS) {
      ToolField(Tool, "SMBus Address", Width);
      ToolPrint(Tool, EFI_TEXT(" 0x%s (7-bit)%s\n"), ToolHex(Shown->Address, 2).Text,
                SmbusThere() ? EFI_TEXT("")
                             : EFI_TEXT(", no SMBus host controller yet (load SmbusHc.efi)"));
    } else if (!IoBlock || Shown->RegisterSpacing != 1 || Type == IPMI_INTERFACE_TYPE_SMIC) {
      ToolField(Tool, "Registers", Width);
      ToolPrint(Tool, EFI_TEXT(" %s 0x%s, spacing %d\n"),
                IoBlock ? EFI_TEXT("I/O") : EFI_TEXT("memory"),
                ToolHex(Shown->Address, IoBlock ? 4 : 8).Text, (UINT32)Shown->RegisterSpacing);
    }
  }
  ToolField(Tool, "KcsBaseAddress", Width);
  if (Type == IPMI_INTERFACE_TYPE_BT && Shown->AddressSpace == IPMI_INTERFACE_SPACE_IO) {
    UINT32 Spacing = Shown->RegisterSpacing;
    ToolPrint(Tool, EFI_TEXT(" 0x%s (BT control 0x%s, buffer 0x%s, interrupt mask 0x%s)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text, ToolHex(Ipmi->KcsBaseAddress, 4).Text,
              ToolHex(Ipmi->KcsBaseAddress + Spacing, 4).Text,
              ToolHex(Ipmi->KcsBaseAddress + 2 * Spacing, 4).Text);
  } else if (Shown != nullptr && Shown->AddressSpace == IPMI_INTERFACE_SPACE_SMBUS) {
    ToolPrint(Tool, EFI_TEXT(" 0x%s (no I/O port: the BMC is on SMBus)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text);
  } else if (Shown != nullptr && (Shown->AddressSpace != IPMI_INTERFACE_SPACE_IO ||
                                  Type == IPMI_INTERFACE_TYPE_SMIC)) {
    ToolPrint(Tool, EFI_TEXT(" 0x%s (not used: no KCS or BT interface in I/O space)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text);
  } else {
    UINT32 Spacing = Shown != nullptr ? Shown->RegisterSpacing : 1;
    ToolPrint(Tool, EFI_TEXT(" 0x%s (status/command port 0x%s)\n"),
              ToolHex(Ipmi->KcsBaseAddress, 4).Text,
              ToolHex(Ipmi->KcsBaseAddress + Spacing, 4).Text);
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
     EFI_TEXT("the interface and where it was found")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupStatus = {"status", nullptr, TOOL_ROWS(StatusRows)};

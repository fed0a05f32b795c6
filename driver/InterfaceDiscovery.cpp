#include "driver/InterfaceDiscovery.h"

#include "driver/IpmiProtocol.h"
#include "driver/SsifSmbus.h"
#include "ipmi/Ssif.h"

namespace {

// The interface an SPMI table describes, as the driver keeps it: an SSIF
// table's SMBus address, in the 8-bit form as type 38's, made the 7-bit one.
IPMI_INTERFACE_LOCATION SpmiInterface(const IPMI_INTERFACE_LOCATION &Table) {
  IPMI_INTERFACE_LOCATION Location = Table;
  if (Location.AddressSpace == IpmiSpaceSmbus) {
    Location.Address = ssif::SlaveAddressFromRecord(Table.Address);
  }
  return Location;
}

BOOLEAN SameInterface(const IPMI_INTERFACE_LOCATION &A, const IPMI_INTERFACE_LOCATION &B) {
  return A.InterfaceType == B.InterfaceType && A.AddressSpace == B.AddressSpace &&
         A.Spacing == B.Spacing && A.Address == B.Address;
}

constexpr CHAR8 HexDigits[] = "0123456789ABCDEF";

// "from PCI BB:DD.F", as lspci and the UEFI Shell's pci command name a function.
VOID SetPciOrigin(IPMI_INTERFACE_DISCOVERY *Found, const PCI_IPMI_FUNCTION &Function) {
  char Text[] = "from PCI 00:00.0";
  constexpr UINTN At = sizeof("from PCI ") - 1;
  Text[At] = HexDigits[Function.Bus >> 4];
  Text[At + 1] = HexDigits[Function.Bus & 0xF];
  Text[At + 3] = HexDigits[Function.Device >> 4];
  Text[At + 4] = HexDigits[Function.Device & 0xF];
  Text[At + 6] = HexDigits[Function.Function & 0xF];
  SystemInterfaceSetOrigin(Found, Text);
}

const char *InterfaceName(UINT8 Type) { return type38::InterfaceName(Type); }

// "KCS at I/O 0xCA2", "BT at memory 0xFED40000, spacing 4", "SSIF at SMBus
// address 0x84", without a line end.
VOID PrintLocation(const IPMI_INTERFACE_LOCATION &Location) {
  const char *Space = Location.AddressSpace == IpmiSpaceMemory ? "memory"
                      : Location.AddressSpace == IpmiSpaceSmbus ? "SMBus address"
                                                                : "I/O";
  Print(EFI_TEXT("%a at %a 0x%lx"), InterfaceName(Location.InterfaceType), Space,
        Location.Address);
  if (Location.AddressSpace != IpmiSpaceSmbus && Location.Spacing != 1) {
    Print(EFI_TEXT(", spacing %d"), (UINT32)Location.Spacing);
  }
}

const char *const PciVerdictText[] = {"", "", "BAR0 unassigned or not decoded",
                                      "BAR0 beyond the I/O space"};
static_assert(sizeof(PciVerdictText) / sizeof(PciVerdictText[0]) == PciIpmiBadAddress + 1,
              "one text per verdict");

}  // namespace

VOID InterfaceUsing(const IPMI_INTERFACE_DISCOVERY *Used) {
  // %x: gnu-efi's Print takes 32 bits for it, in upper case.
  if (Used->Location.InterfaceType == IpmiInterfaceUnknown) {
    Print(EFI_TEXT(" - using fixed value of 0x%x\n"),
          (UINT32)IpmiTransportInstance.KcsBaseAddress);
    return;
  }
  Print(EFI_TEXT(" - using "));
  PrintLocation(Used->Location);
  Print(EFI_TEXT(" %a\n"), Used->Origin);
}

IPMI_INTERFACE_DISCOVERY DiscoverInterface(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                                           EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                                           INTERFACE_DISCOVERY_REPORT *Report) {
  *Report = {};
  IPMI_INTERFACE_DISCOVERY Found = SystemInterfaceFixedDefault();
  Report->Type38 = InterfaceFromSmbios(ImageHandle, SystemTable, &Found);
  BOOLEAN FromType38 = Found.Location.InterfaceType != IpmiInterfaceUnknown;

  Report->Spmi = SpmiFind(SystemTable, &Report->SpmiLocation);
  IPMI_INTERFACE_LOCATION Spmi = SpmiInterface(Report->SpmiLocation);
  if (Report->Spmi == SpmiTaken && SystemInterfaceServes(Spmi.InterfaceType)) {
    Report->SpmiInRam = !SystemInterfaceRegistersSafe(&Spmi);
    if (!FromType38 && !Report->SpmiInRam) {
      IPMI_INTERFACE_DISCOVERY FromSpmi = {Spmi, {}};
      SystemInterfaceSetOrigin(&FromSpmi, "from ACPI SPMI");
      return FromSpmi;
    }
    // Type 38 comes first: firmware writes both from one platform
    // description, and type 38 is what this driver has always followed.
    Report->SpmiDisagrees = FromType38 && !SameInterface(Found.Location, Spmi);
  }
  if (FromType38) return Found;

  Report->PciScanned = TRUE;
  Report->Pci = PciFindIpmi(RootBridge, &Report->PciFunction);
  if (Report->Pci == PciIpmiTaken) {
    Report->PciInRam = !SystemInterfaceRegistersSafe(&Report->PciFunction.Location);
    if (!Report->PciInRam) {
      IPMI_INTERFACE_DISCOVERY Pci = {Report->PciFunction.Location, {}};
      SetPciOrigin(&Pci, Report->PciFunction);
      return Pci;
    }
  }
  return Found;
}

VOID InterfaceDiscoveryWarnings(const INTERFACE_DISCOVERY_REPORT *Report,
                                const IPMI_INTERFACE_DISCOVERY *Used) {
  BOOLEAN Described = FALSE;
  IPMI_INTERFACE_LOCATION Spmi = SpmiInterface(Report->SpmiLocation);
  if (Report->Type38.Verdict != Type38NotFound) {
    Described = TRUE;
    InterfaceWarning(&Report->Type38, Used);
  }
  if (Report->SpmiDisagrees) {
    Print(EFI_TEXT("Warning: ACPI SPMI names "));
    PrintLocation(Spmi);
    Print(EFI_TEXT(", SMBIOS type 38 "));
    PrintLocation(Used->Location);
    Print(EFI_TEXT(" - using SMBIOS type 38\n"));
  }
  if (Report->Spmi != SpmiNotFound) {
    Described = TRUE;
    if (Report->Spmi != SpmiTaken) {
      Print(EFI_TEXT("Warning: ACPI SPMI table refused (%a)"), SpmiVerdictText[Report->Spmi]);
      InterfaceUsing(Used);
    } else if (!SystemInterfaceServes(Spmi.InterfaceType)) {
      Print(EFI_TEXT("Warning: ACPI SPMI names interface type %a, which this driver does not "
                     "serve"),
            InterfaceName(Spmi.InterfaceType));
      InterfaceUsing(Used);
    } else if (Report->SpmiInRam) {
      Print(EFI_TEXT("Warning: ACPI SPMI %a registers at 0x%lx are in system memory"),
            InterfaceName(Spmi.InterfaceType), Spmi.Address);
      InterfaceUsing(Used);
    }
  }
  if (Report->PciScanned && Report->Pci != PciIpmiNotFound &&
      (Report->Pci != PciIpmiTaken || Report->PciInRam)) {
    Described = TRUE;
    const PCI_IPMI_FUNCTION &Function = Report->PciFunction;
    Print(EFI_TEXT("Warning: PCI %02x:%02x.%x %a interface's "), (UINT32)Function.Bus,
          (UINT32)Function.Device, (UINT32)Function.Function,
          InterfaceName(Function.Location.InterfaceType));
    if (Report->PciInRam) {
      Print(EFI_TEXT("BAR0 at 0x%lx is in system memory"), Function.Location.Address);
    } else {
      Print(EFI_TEXT("%a"), PciVerdictText[Report->Pci]);
    }
    InterfaceUsing(Used);
  }
  if (!Described && Used->Location.InterfaceType == IpmiInterfaceUnknown) {
    InterfaceWarning(&Report->Type38, Used);
  }
  // Requests fail with EFI_NOT_READY until the SMBus protocol comes.
  if (Used->Location.InterfaceType == IpmiInterfaceSsif && SsifSmbusAwaited()) {
    Print(EFI_TEXT("Warning: SSIF BMC at SMBus address 0x%x waits for an SMBus host "
                   "controller protocol (load SmbusHc.efi)\n"),
          (UINT32)Used->Location.Address);
  }
}

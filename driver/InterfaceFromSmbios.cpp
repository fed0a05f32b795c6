#include "driver/InterfaceFromSmbios.h"

#include "driver/InterfaceDiscovery.h"
#include "driver/IpmiProtocol.h"
#include "driver/SsifSmbus.h"
#include "smbios/Smbios.h"

TYPE38_LOOKUP InterfaceFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                                  IPMI_INTERFACE_DISCOVERY *Found) {
  TYPE38_LOOKUP Lookup = {Type38NotFound, 0, 0, 0, 0};
  VOID *Record = nullptr;
  UINT16 Size = 0;
  UINT16 Cursor = SmbiosCursorStart;
  EFI_STATUS Status = SmbiosInitialize(ImageHandle, SystemTable);
  if (!EFI_ERROR(Status)) {
    Status = SmbiosGetStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle, &Record, &Size,
                                &Cursor);
  }
  // The lookup reports a failed record allocation as an error, so success
  // always brings the record; should one ever come without it, that is no
  // SMBIOS entry either.
  if (EFI_ERROR(Status) || Record == nullptr) {
    return Lookup;
  }
  auto *Ipmi = static_cast<SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *>(Record);
  Lookup.InterfaceType = Ipmi->InterfaceType;
  Lookup.BaseAddress = Ipmi->BaseAddress;
  // The decoder zero-fills fields beyond a short structure's length.
  Lookup.Modifier = Ipmi->BaseAddressModifier;
  IPMI_INTERFACE_LOCATION Location = {};
  Lookup.Verdict = Type38Rule(Ipmi->InterfaceType, Ipmi->BaseAddress, Ipmi->Header.Length,
                              Ipmi->BaseAddressModifier, &Location);
  Lookup.Address = Location.Address;
  if ((Lookup.Verdict == Type38Kcs || Lookup.Verdict == Type38Bt) &&
      !SystemInterfaceRegistersSafe(&Location)) {
    Lookup.Verdict = Type38InRam;
  }
  if (Lookup.Verdict == Type38Kcs || Lookup.Verdict == Type38Bt || Lookup.Verdict == Type38Ssif) {
    // BT is known only from SMBIOS: its ports cannot be told from KCS ones
    // by reading them. SSIF's address is its SMBus address.
    Found->Location = Location;
    SystemInterfaceSetOrigin(Found, "from SMBIOS type 38");
  }
  SmbiosFreeRecord(Record);
  return Lookup;
}

VOID InterfaceWarning(const TYPE38_LOOKUP *Lookup, const IPMI_INTERFACE_DISCOVERY *Used) {
  switch (Lookup->Verdict) {
    case Type38Kcs:
    case Type38Bt:
    case Type38Ssif:
      return;
    case Type38NotServed:
      if (Lookup->InterfaceType == IpmiInterfaceSmic) {
        Print(EFI_TEXT("Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is "
                       "served only at 0xCA9-0xCAB)"));
      } else {
        Print(EFI_TEXT("Warning: SMBIOS IPMI entry is for interface type %a, not KCS or BT"),
              type38::InterfaceName(Lookup->InterfaceType));
      }
      break;
    case Type38NotIoPort:
    case Type38InRam: {
      // %lx: gnu-efi's Print takes 64 bits for it, in upper case.
      BOOLEAN InRam = Lookup->Verdict == Type38InRam;
      Print(InRam ? EFI_TEXT("Warning: SMBIOS %a registers at 0x%lx are in system memory")
                  : EFI_TEXT("Warning: SMBIOS %a address 0x%lx is not an I/O port"),
            type38::InterfaceName(Lookup->InterfaceType),
            InRam ? Lookup->Address : Lookup->BaseAddress);
      break;
    }
    case Type38Spacing:
      Print(EFI_TEXT("Warning: SMBIOS %a register spacing is reserved"),
            type38::InterfaceName(Lookup->InterfaceType));
      break;
    default:
      Print(EFI_TEXT("Warning: No SMBIOS entry for KCS address"));
      break;
  }
  InterfaceUsing(Used);
}

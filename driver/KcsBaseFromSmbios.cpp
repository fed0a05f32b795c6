#include "driver/KcsBaseFromSmbios.h"

#include "driver/IpmiProtocol.h"
#include "smbios/Smbios.h"

KCS_BASE_LOOKUP KcsBaseFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  KCS_BASE_LOOKUP Lookup = {KcsBaseNotFound, 0, 0, 0};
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
  UINT16 Port = 0;
  Lookup.Verdict = KcsBaseRule(Ipmi->InterfaceType, Ipmi->BaseAddress, Ipmi->Header.Length,
                               Ipmi->BaseAddressModifier, &Port);
  if (Lookup.Verdict == KcsBaseTaken || Lookup.Verdict == KcsBaseBt) {
    IpmiTransportInstance.KcsBaseAddress = Port;
  }
  // BT is known only from SMBIOS: its ports cannot be told from KCS ones by
  // reading them.
  if (Lookup.Verdict == KcsBaseBt) SystemInterfaceType = SystemInterfaceBt;
  SmbiosFreeRecord(Record);
  return Lookup;
}

VOID KcsBaseWarning(const KCS_BASE_LOOKUP *Lookup) {
  // %x and %lx: gnu-efi's Print takes 32 bits for %x, 64 for %lx, both in
  // upper case.
  UINT32 Used = IpmiTransportInstance.KcsBaseAddress;
  switch (Lookup->Verdict) {
    case KcsBaseTaken:
    case KcsBaseBt:
      return;
    case KcsBaseNotKcs:
      if (Lookup->InterfaceType == kcsbase::InterfaceSmic) {
        Print(EFI_TEXT("Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is "
                       "served only at 0xCA9-0xCAB) - using fixed value of 0x%x\n"),
              Used);
      } else {
        Print(EFI_TEXT("Warning: SMBIOS IPMI entry is for interface type %a, not KCS or BT - using "
                       "fixed value of 0x%x\n"),
              kcsbase::InterfaceName(Lookup->InterfaceType), Used);
      }
      return;
    case KcsBaseNotIoPort:
      Print(EFI_TEXT("Warning: SMBIOS %a address 0x%lx is not an I/O port - using fixed value "
                     "of 0x%x\n"),
            kcsbase::InterfaceName(Lookup->InterfaceType), Lookup->BaseAddress, Used);
      return;
    case KcsBaseSpacing:
      Print(EFI_TEXT("Warning: SMBIOS %a registers are on %a, not successive bytes - using "
                     "fixed value of 0x%x\n"),
            kcsbase::InterfaceName(Lookup->InterfaceType),
            kcsbase::SpacingNames[Lookup->Modifier >> kcsbase::SpacingShift], Used);
      return;
    default:
      Print(EFI_TEXT("Warning: No SMBIOS entry for KCS address - using fixed value of 0x%x\n"),
            Used);
      return;
  }
}

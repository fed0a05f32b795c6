#include "driver/KcsBaseFromSmbios.h"

#include "driver/IpmiProtocol.h"
#include "smbios/Smbios.h"

// Bit 0 of the IPMI Device Information Base Address flags I/O space; the port
// is the rest of the low 16 bits.
constexpr UINT64 KcsBasePortMask = 0xFFFE;

VOID KcsBaseFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  VOID *Record = nullptr;
  UINT16 Size = 0;
  UINT16 Cursor = SmbiosCursorStart;
  EFI_STATUS Status = SmbiosInitialize(ImageHandle, SystemTable);
  if (!EFI_ERROR(Status)) {
    Status = SmbiosGetStructure(SmbiosTypeIpmiDeviceInformation, SmbiosAnyHandle, &Record, &Size,
                                &Cursor);
  }
  if (!EFI_ERROR(Status)) {
    // The lookup reports a failed record allocation as an error, so success
    // always brings the record; should one ever come without it, that is no
    // SMBIOS entry either.
    if (Record == nullptr) {
      Status = SMBIOS_ERROR_NOT_FOUND;
    } else {
      UINT64 BaseAddress = static_cast<SMBIOS_IPMI_DEVICE_INFORMATION_RECORD *>(Record)->BaseAddress;
      IpmiTransportInstance.KcsBaseAddress = (UINT16)(BaseAddress & KcsBasePortMask);
      SmbiosFreeRecord(Record);
    }
  }
  if (EFI_ERROR(Status)) {
    // %x takes 32 bits in gnu-efi's Print: pass the 16-bit port widened to that.
    Print(EFI_TEXT("Warning: No SMBIOS entry for KCS address - using fixed value of 0x%x\n"),
          (UINT32)IpmiTransportInstance.KcsBaseAddress);
  }
}

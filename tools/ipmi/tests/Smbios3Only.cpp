// Smbios3Only.efi: makes the running firmware look like one that publishes
// only an SMBIOS 3 entry point, by removing the 2.x entry from the EFI
// configuration table (OVMF with smbios-entry-point-type=64 publishes both).
// The 3.x entry point and the table stay where they are.
#include "base/EfiBase.h"

extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  InitializeLib(ImageHandle, SystemTable);
  EFI_GUID Smbios2 = SMBIOS_TABLE_GUID;
  // A NULL table removes the GUID's entry (UEFI InstallConfigurationTable).
  EFI_STATUS Status = BS->InstallConfigurationTable(&Smbios2, nullptr);
  Print((CHAR16 *)u"SMBIOS 2.x entry point removed: %r\n", Status);
  return Status;
}

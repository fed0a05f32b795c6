// The image's entry point; the host tests call SmbusHcEntry themselves.
#include "smbus/SmbusHcDriver.h"

extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  InitializeLib(ImageHandle, SystemTable);
  return SmbusHcEntry(ImageHandle, SystemTable);
}

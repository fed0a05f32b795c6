#include "tools/ipmi/provision/ProvisionNet.h"

EFI_STATUS ProvisionNetPlace(IPMI_TOOL *, EFI_HANDLE, PROVISION_SETTINGS *, PROVISION_PLACE *,
                             CHAR16 *Why, UINTN WhySize) {
  UnicodeSPrint(Why, WhySize, EFI_TEXT("the boot device holds no file system"));
  return EFI_UNSUPPORTED;
}

#include "driver/KcsBaseFromSmbios.h"

// The SMBIOS lookup is not built yet: the base stays at its default.
VOID KcsBaseFromSmbios(EFI_HANDLE, EFI_SYSTEM_TABLE *) {}

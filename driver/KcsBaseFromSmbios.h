// Start-up's last step: take the KCS base port from SMBIOS type 38.
#pragma once

#include "driver/EfiBase.h"

VOID KcsBaseFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

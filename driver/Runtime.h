// The image's runtime support: firmware revision check, watchdog, and a
// zero-filling allocator whose live blocks are released at teardown.
#pragma once

#include "driver/EfiBase.h"

// Firmware whose system table revision is at or below this (below 1.10) is refused.
constexpr UINT32 RuntimeOldestRefusedRevision = 0x00010009;

EFI_STATUS RuntimeStartup(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
VOID RuntimeTeardown();

// Zero-filled block from boot-services pool, recorded until freed. NULL on failure.
VOID *RuntimeAllocateZeroed(UINTN Size);
VOID RuntimeFree(VOID *Buffer);

// The image's runtime support: firmware revision check, watchdog, and a
// zero-filling allocator whose live blocks are released at teardown.
#pragma once

#include "driver/EfiBase.h"

// Firmware whose system table revision is at or below this (below 1.10) is refused.
constexpr UINT32 RuntimeOldestRefusedRevision = 0x00010009;

EFI_STATUS RuntimeStartup(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
VOID RuntimeTeardown();

// Block from boot-services pool, recorded until freed, its bytes as the pool
// left them: for a buffer its user fills before reading. NULL on failure.
VOID *RuntimeAllocate(UINTN Size);
// The same, zero-filled.
VOID *RuntimeAllocateZeroed(UINTN Size);
// Zeroes the block (it may have held a password) and returns it to the pool.
VOID RuntimeFree(VOID *Buffer);

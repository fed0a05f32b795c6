// Common firmware includes and small helpers for the driver's C++ sources.
#pragma once

extern "C" {
#include <efi.h>
#include <efilib.h>
}

#include "IpmiTransport.h"

// Wide literals without -fshort-wchar dependence: UTF-16 in both builds.
#define EFI_TEXT(s) ((CHAR16 *)u"" s)

// Module-wide mutable state of the image. In the host build it is gathered in
// one section so that the platform model can give every load a fresh image,
// as firmware does; in the firmware image it is ordinary .data/.bss.
#if defined(IPMI_HOST_BUILD)
#define IMAGE_STATE __attribute__((section("ipmi_image_state"), used))
#else
#define IMAGE_STATE
#endif

static_assert(sizeof(EFI_SYSTEM_TABLE) == 120, "system table copy is 120 bytes");
static_assert(sizeof(UINT64) == 8 && sizeof(UINTN) == 8, "x86-64 only");

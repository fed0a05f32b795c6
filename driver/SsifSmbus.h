// The platform's EFI_SMBUS_HC_PROTOCOL, which an SSIF interface is reached
// through. Firmware may install it after this driver (a platform's SMBus
// driver dispatched later, SmbusHc.efi loaded afterwards): the driver then
// waits for it with a notify on its installation, and SSIF requests fail
// with EFI_NOT_READY meanwhile.
#pragma once

#include "base/EfiBase.h"
#include "hw/SmbusHc.h"

// The protocol, once found; NULL until then.
extern EFI_SMBUS_HC_PROTOCOL *SsifSmbus;

/**
  Takes the installed SMBus host controller protocol, or registers for its
  installation when there is none. It is opened BY_DRIVER, so that its
  driver cannot be unloaded under an exchange.

  @param[in] ImageHandle  The driver's image, the protocol's opener.

  @retval EFI_SUCCESS  Found, or awaited.
  @retval other        The event or the registration failed: SSIF requests
                       fail with EFI_NOT_READY for good.
**/
EFI_STATUS SsifSmbusFind(EFI_HANDLE ImageHandle);

// TRUE while the driver waits for the protocol's installation.
BOOLEAN SsifSmbusAwaited();

// At unload: the wait ended and the protocol closed again.
VOID SsifSmbusRelease();

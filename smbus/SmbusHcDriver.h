// SmbusHc.efi: installs EFI_SMBUS_HC_PROTOCOL for the platform's Intel SMBus
// controller, for firmware that has none (OVMF among them).
#pragma once

#include "base/EfiBase.h"

/**
  The driver's start: finds the controller through the PCI root bridge and
  installs the protocol on ImageHandle, with an unload handler.

  @param ImageHandle  The driver's image.
  @param SystemTable  The firmware's system table.

  @retval EFI_SUCCESS          The protocol is installed.
  @retval EFI_ALREADY_STARTED  The platform has an SMBus host controller
                               protocol already: a second driver would share
                               the controller with its owner.
  @retval EFI_NOT_FOUND        No PCI root bridge, or no Intel SMBus controller.
  @retval EFI_UNSUPPORTED      The controller's I/O BAR is not assigned.
  @retval other                The installation's error.
**/
EFI_STATUS SmbusHcEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

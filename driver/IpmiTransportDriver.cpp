// Image entry point and unload handler of the IPMI transport driver.
#include "driver/IpmiProtocol.h"
#include "driver/InterfaceDiscovery.h"
#include "driver/Pool.h"
#include "driver/SsifSmbus.h"
#include "hw/RegisterIo.h"
#include "ipmi/Kcs.h"

// The library and the driver work from this load-time copy of the table.
EFI_SYSTEM_TABLE SystemTableCopy IMAGE_STATE = {};

static EFI_GUID PciRootBridgeIoGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
static EFI_GUID CpuIo2Guid = EFI_CPU_IO2_PROTOCOL_GUID;
static EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

// Firmware whose system table revision is at or below this (below 1.10) is
// refused.
constexpr UINT32 OldestRefusedRevision = 0x00010009;

// Refuses firmware older than UEFI 1.10 (Exit does not return for a started
// image; should it, EFI_UNSUPPORTED) and turns off the watchdog of the boot
// option that is running: see docs/driver.md.
static EFI_STATUS StartupChecks(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable->Hdr.Revision <= OldestRefusedRevision) {
    SystemTable->ConOut->OutputString(SystemTable->ConOut,
                                      EFI_TEXT("Please start this image in EFI higher version \r\n"));
    SystemTable->BootServices->Exit(ImageHandle, EFI_UNSUPPORTED, 0, nullptr);
    return EFI_UNSUPPORTED;
  }
  SystemTable->BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  PoolLiveBlocks = nullptr;
  return EFI_SUCCESS;
}

// A failure keeps the image loaded (firmware unloads no image whose handler
// fails) and everything in it working: nothing is released before the
// protocol is gone, since a call in progress, or a consumer that still holds
// the instance, would run into freed code.
static EFI_STATUS EFIAPI IpmiTransportUnload(EFI_HANDLE ImageHandle) {
  EFI_STATUS Status = EFI_ACCESS_DENIED;
  if (IpmiProtocolBeginUnload()) {
    Status = BS->UninstallProtocolInterface(ImageHandle, &gIpmiTransportProtocolGuid,
                                            &IpmiTransportInstance);
    if (!EFI_ERROR(Status)) {
      // The description goes last, as it came first. Should it stay (a
      // driver holds it), the transport is put back: the image is kept, and
      // a kept image serves.
      Status = BS->UninstallProtocolInterface(ImageHandle, &gIpmiTransportInterfaceProtocolGuid,
                                              &IpmiInterfaceInstance);
      if (EFI_ERROR(Status)) {
        BS->InstallProtocolInterface(&ImageHandle, &gIpmiTransportProtocolGuid,
                                     EFI_NATIVE_INTERFACE, &IpmiTransportInstance);
      }
    }
    IpmiProtocolEndUnload(!EFI_ERROR(Status));
  }
  if (EFI_ERROR(Status)) {
    // %lx: gnu-efi's %x takes only 32 bits, and the status needs all 64.
    Print(EFI_TEXT("Error %lx unloading interface\n"), Status);
    return Status;
  }
  SsifSmbusRelease();
  PoolFreeAll();
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  SystemTableCopy = *SystemTable;
  InitializeLib(ImageHandle, &SystemTableCopy);

  EFI_HANDLE Existing[1];
  UINTN BufferSize = sizeof(Existing);
  if (BS->LocateHandle(ByProtocol, &gIpmiTransportProtocolGuid, nullptr, &BufferSize, Existing) !=
      EFI_NOT_FOUND) {
    return EFI_ALREADY_STARTED;
  }

  EFI_STATUS Status = LibLocateProtocol(&PciRootBridgeIoGuid, (VOID **)&PciRootBridgeIo);
  if (Status != EFI_SUCCESS) {
    return Status;
  }
  // The probe port: the fixed default's KCS status register.
  Status = LocateIoProtocolForPort(&CpuIo2Guid, kcs::DefaultBase + kcs::StatusRegister,
                                   (VOID **)&CpuIo2);
  if (Status != EFI_SUCCESS) {
    return Status;
  }

  EFI_LOADED_IMAGE *LoadedImage = nullptr;
  if (EFI_ERROR(BS->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&LoadedImage))) {
    return EFI_LOAD_ERROR;
  }
  LoadedImage->Unload = IpmiTransportUnload;

  // Only returns an error if the firmware's Exit came back.
  if (EFI_ERROR(StartupChecks(ImageHandle, &SystemTableCopy))) {
    return EFI_UNSUPPORTED;
  }

  // The interface is known before the protocol is visible: a consumer's
  // notify function runs inside the installation and may send at once.
  INTERFACE_DISCOVERY_REPORT Report;
  IPMI_INTERFACE_DISCOVERY Found =
      DiscoverInterface(ImageHandle, SystemTable, PciRootBridgeIo, &Report);
  SystemInterfaceUse(&Found);
  // Waiting for it fails only for want of an event: SSIF then stays unready.
  if (SystemInterfaceType == IpmiInterfaceSsif) SsifSmbusFind(ImageHandle);

  // The description first: a consumer told of the transport finds it.
  Status = BS->InstallProtocolInterface(&ImageHandle, &gIpmiTransportInterfaceProtocolGuid,
                                        EFI_NATIVE_INTERFACE, &IpmiInterfaceInstance);
  if (!EFI_ERROR(Status)) {
    Status = BS->InstallProtocolInterface(&ImageHandle, &gIpmiTransportProtocolGuid,
                                          EFI_NATIVE_INTERFACE, &IpmiTransportInstance);
    if (EFI_ERROR(Status)) {
      BS->UninstallProtocolInterface(ImageHandle, &gIpmiTransportInterfaceProtocolGuid,
                                     &IpmiInterfaceInstance);
    }
  }
  if (EFI_ERROR(Status)) {
    SsifSmbusRelease();
    PoolFreeAll();
    return Status;
  }

  InterfaceDiscoveryWarnings(&Report, &Found);
  return Status;
}

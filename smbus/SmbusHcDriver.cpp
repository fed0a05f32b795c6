#include "smbus/SmbusHcDriver.h"

#include "smbus/IchSmbus.h"

static EFI_GUID SmbusHcGuid = EFI_SMBUS_HC_PROTOCOL_GUID;
static EFI_GUID RootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
static EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

// Set up whole at every start, so it needs no initialised data.
static ICH_SMBUS Controller;

// Refused while a transaction runs (a callback unloading the driver);
// nothing is left of the driver once the protocol is gone.
static EFI_STATUS EFIAPI SmbusHcUnload(EFI_HANDLE ImageHandle) {
  EFI_TPL Tpl = BS->RaiseTPL(TPL_HIGH_LEVEL);
  BOOLEAN Idle = !Controller.Busy;
  if (Idle) Controller.Busy = TRUE;
  BS->RestoreTPL(Tpl);
  if (!Idle) return EFI_ACCESS_DENIED;
  EFI_STATUS Status =
      BS->UninstallProtocolInterface(ImageHandle, &SmbusHcGuid, &Controller.Protocol);
  if (EFI_ERROR(Status)) Controller.Busy = FALSE;
  return Status;
}

EFI_STATUS SmbusHcEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *) {
  VOID *Existing = nullptr;
  if (BS->LocateProtocol(&SmbusHcGuid, nullptr, &Existing) == EFI_SUCCESS) {
    return EFI_ALREADY_STARTED;
  }
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge = nullptr;
  if (BS->LocateProtocol(&RootBridgeGuid, nullptr, (VOID **)&RootBridge) != EFI_SUCCESS) {
    return EFI_NOT_FOUND;
  }
  Controller = {};
  EFI_STATUS Status = IchSmbusFind(RootBridge, &Controller);
  if (Status != EFI_SUCCESS) return Status;
  EFI_LOADED_IMAGE *LoadedImage = nullptr;
  if (BS->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&LoadedImage) == EFI_SUCCESS) {
    LoadedImage->Unload = SmbusHcUnload;
  }
  return BS->InstallProtocolInterface(&ImageHandle, &SmbusHcGuid, EFI_NATIVE_INTERFACE,
                                      &Controller.Protocol);
}

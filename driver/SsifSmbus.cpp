#include "driver/SsifSmbus.h"

static EFI_GUID SmbusHcGuid = EFI_SMBUS_HC_PROTOCOL_GUID;

EFI_SMBUS_HC_PROTOCOL *SsifSmbus IMAGE_STATE = nullptr;
static EFI_HANDLE Opener IMAGE_STATE = nullptr;
static EFI_HANDLE SmbusHandle IMAGE_STATE = nullptr;
static EFI_EVENT Installed IMAGE_STATE = nullptr;
static VOID *Registration IMAGE_STATE = nullptr;

// Takes the first handle with the protocol: BY_DRIVER where no other driver
// holds it so, else as a plain reference.
static BOOLEAN Take() {
  EFI_HANDLE Handles[4];  // SMBus controllers a platform has
  UINTN Size = sizeof(Handles);
  if (BS->LocateHandle(ByProtocol, &SmbusHcGuid, nullptr, &Size, Handles) != EFI_SUCCESS) {
    return FALSE;
  }
  VOID *Interface = nullptr;
  if (BS->OpenProtocol(Handles[0], &SmbusHcGuid, &Interface, Opener, Handles[0],
                       EFI_OPEN_PROTOCOL_BY_DRIVER) == EFI_SUCCESS) {
    SmbusHandle = Handles[0];
  } else if (BS->HandleProtocol(Handles[0], &SmbusHcGuid, &Interface) != EFI_SUCCESS) {
    return FALSE;
  }
  SsifSmbus = static_cast<EFI_SMBUS_HC_PROTOCOL *>(Interface);
  return TRUE;
}

static VOID EFIAPI OnInstalled(EFI_EVENT Event, VOID *) {
  if (SsifSmbus != nullptr || !Take()) return;
  BS->CloseEvent(Event);
  Installed = nullptr;
}

EFI_STATUS SsifSmbusFind(EFI_HANDLE ImageHandle) {
  Opener = ImageHandle;
  if (Take()) return EFI_SUCCESS;
  EFI_STATUS Status = BS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnInstalled, nullptr,
                                      &Installed);
  if (EFI_ERROR(Status)) return Status;
  Status = BS->RegisterProtocolNotify(&SmbusHcGuid, Installed, &Registration);
  if (EFI_ERROR(Status)) {
    BS->CloseEvent(Installed);
    Installed = nullptr;
  }
  return Status;
}

BOOLEAN SsifSmbusAwaited() { return Installed != nullptr; }

VOID SsifSmbusRelease() {
  if (Installed != nullptr) BS->CloseEvent(Installed);
  Installed = nullptr;
  if (SmbusHandle != nullptr) BS->CloseProtocol(SmbusHandle, &SmbusHcGuid, Opener, SmbusHandle);
  SmbusHandle = nullptr;
  SsifSmbus = nullptr;
}

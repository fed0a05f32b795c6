// TOOL_FILES on the FAT volume the boot program was loaded from, through
// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL: no Shell needed. Paths are "\a\b\c";
// a write makes the folders it needs.
#include "tools/ipmi/provision/ProvisionBoot.h"

namespace {

EFI_GUID FileSystemGuid = SIMPLE_FILE_SYSTEM_PROTOCOL;

struct VOLUME {
  TOOL_FILES Files;  // first
  EFI_FILE_HANDLE Root;
};

VOLUME Volume;

EFI_STATUS OpenPath(const CHAR16 *Path, UINT64 Mode, EFI_FILE_HANDLE *File) {
  CHAR16 Copy[ProvisionPathMax];
  StrnCpy(Copy, Path, ProvisionPathMax - 1);
  Copy[ProvisionPathMax - 1] = 0;
  if (Mode & EFI_FILE_MODE_CREATE) {
    // Each folder on the way, made where it is missing.
    for (UINTN I = 1; Copy[I] != 0; I++) {
      if (Copy[I] != '\\') continue;
      Copy[I] = 0;
      EFI_FILE_HANDLE Folder = nullptr;
      EFI_STATUS Status = Volume.Root->Open(Volume.Root, &Folder, Copy,
                                            EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                                            EFI_FILE_DIRECTORY);
      Copy[I] = '\\';
      if (EFI_ERROR(Status)) return Status;
      Folder->Close(Folder);
    }
  }
  return Volume.Root->Open(Volume.Root, File, Copy, Mode, 0);
}

EFI_STATUS VolumeWrite(TOOL_FILES *, const CHAR16 *Path, const VOID *Data, UINTN Size) {
  EFI_FILE_HANDLE File = nullptr;
  // An existing file opens as it is: deleted first, so that nothing of it stays.
  if (!EFI_ERROR(OpenPath(Path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, &File))) {
    File->Delete(File);
  }
  EFI_STATUS Status =
      OpenPath(Path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, &File);
  if (EFI_ERROR(Status)) return Status;
  UINTN Written = Size;
  Status = Size == 0 ? EFI_SUCCESS : File->Write(File, &Written, const_cast<VOID *>(Data));
  if (!EFI_ERROR(Status) && Written != Size) Status = EFI_VOLUME_FULL;
  EFI_STATUS Closed = File->Close(File);  // flushes
  return EFI_ERROR(Status) ? Status : Closed;
}

EFI_STATUS VolumeRead(TOOL_FILES *, const CHAR16 *Path, VOID *Buffer, UINTN *Size) {
  EFI_FILE_HANDLE File = nullptr;
  EFI_STATUS Status = OpenPath(Path, EFI_FILE_MODE_READ, &File);
  if (EFI_ERROR(Status)) return Status;
  EFI_FILE_INFO *Info = LibFileInfo(File);
  if (Info == nullptr || (Info->Attribute & EFI_FILE_DIRECTORY)) {
    if (Info != nullptr) FreePool(Info);
    File->Close(File);
    return EFI_NOT_FOUND;
  }
  UINT64 FileSize = Info->FileSize;
  FreePool(Info);
  if (FileSize == 0) {
    *Size = 0;
  } else if (Buffer == nullptr || FileSize > *Size) {
    *Size = (UINTN)FileSize;
    Status = EFI_BUFFER_TOO_SMALL;
  } else {
    UINTN Got = (UINTN)FileSize;
    Status = File->Read(File, &Got, Buffer);
    if (!EFI_ERROR(Status) && Got != FileSize) Status = EFI_VOLUME_CORRUPTED;
    *Size = Got;
  }
  File->Close(File);
  return Status;
}

}  // namespace

TOOL_FILES *ProvisionVolumeFiles(EFI_HANDLE Device) {
  VOID *Interface = nullptr;
  if (Device == nullptr || EFI_ERROR(BS->HandleProtocol(Device, &FileSystemGuid, &Interface))) {
    return nullptr;
  }
  EFI_FILE_IO_INTERFACE *FileSystem = (EFI_FILE_IO_INTERFACE *)Interface;
  if (EFI_ERROR(FileSystem->OpenVolume(FileSystem, &Volume.Root))) return nullptr;
  Volume.Files = {VolumeWrite, VolumeRead};
  return &Volume.Files;
}

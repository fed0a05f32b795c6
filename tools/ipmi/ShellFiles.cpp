// TOOL_FILES through the UEFI Shell's own file functions, which know the
// Shell's mappings (fs0:) and its current directory.
#include "tools/ipmi/ShellFiles.h"

extern "C" {
#include <efishell.h>
}

namespace {

EFI_GUID ShellGuid = EFI_SHELL_PROTOCOL_GUID;
EFI_SHELL_PROTOCOL *Shell = nullptr;

// The folders of Path that are missing, made from the top down (a report
// folder of a new run).
VOID MakeFolders(const CHAR16 *Path) {
  CHAR16 Copy[320];
  UINTN Length = StrLen(Path);
  if (Length >= sizeof(Copy) / sizeof(Copy[0])) return;
  StrCpy(Copy, Path);
  for (UINTN I = 1; I < Length; I++) {
    if (Copy[I] != '\\' || Copy[I - 1] == ':' || Copy[I - 1] == '\\') continue;
    Copy[I] = 0;
    SHELL_FILE_HANDLE Folder = nullptr;
    if (!EFI_ERROR(Shell->CreateFile(Copy, EFI_FILE_DIRECTORY, &Folder))) Shell->CloseFile(Folder);
    Copy[I] = '\\';
  }
}

EFI_STATUS ShellWrite(TOOL_FILES *, const CHAR16 *Path, const VOID *Data, UINTN Size) {
  // CreateFile opens an existing file as it is: remove it first so that a
  // shorter file leaves nothing of the old one behind.
  Shell->DeleteFileByName(Path);
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = Shell->CreateFile(Path, 0, &Handle);
  if (Status == EFI_NOT_FOUND) {
    MakeFolders(Path);
    Status = Shell->CreateFile(Path, 0, &Handle);
  }
  if (EFI_ERROR(Status)) return Status;
  UINTN Written = Size;
  Status = Size == 0 ? EFI_SUCCESS : Shell->WriteFile(Handle, &Written, const_cast<VOID *>(Data));
  if (!EFI_ERROR(Status) && Written != Size) Status = EFI_VOLUME_FULL;
  EFI_STATUS Closed = Shell->CloseFile(Handle);
  return EFI_ERROR(Status) ? Status : Closed;
}

EFI_STATUS ShellRead(TOOL_FILES *, const CHAR16 *Path, VOID *Buffer, UINTN *Size) {
  SHELL_FILE_HANDLE Handle = nullptr;
  EFI_STATUS Status = Shell->OpenFileByName(Path, &Handle, EFI_FILE_MODE_READ);
  if (EFI_ERROR(Status)) return Status;
  UINT64 FileSize = 0;
  Status = Shell->GetFileSize(Handle, &FileSize);
  if (!EFI_ERROR(Status)) {
    if (FileSize > *Size || Buffer == nullptr) {
      Status = FileSize == 0 ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
      *Size = (UINTN)FileSize;
    } else {
      UINTN Got = (UINTN)FileSize;
      Status = FileSize == 0 ? EFI_SUCCESS : Shell->ReadFile(Handle, &Got, Buffer);
      if (!EFI_ERROR(Status) && Got != FileSize) Status = EFI_VOLUME_CORRUPTED;
      *Size = Got;
    }
  }
  Shell->CloseFile(Handle);
  return Status;
}

TOOL_FILES ShellFileAccess = {ShellWrite, ShellRead};

}  // namespace

TOOL_FILES *ShellFiles() {
  if (Shell == nullptr) {
    VOID *Interface = nullptr;
    if (EFI_ERROR(BS->LocateProtocol(&ShellGuid, nullptr, &Interface))) return nullptr;
    Shell = static_cast<EFI_SHELL_PROTOCOL *>(Interface);
  }
  return &ShellFileAccess;
}

EFI_STATUS ShellSetVariable(const CHAR16 *Name, const CHAR16 *Value) {
  if (ShellFiles() == nullptr) return EFI_UNSUPPORTED;
  return Shell->SetEnv(Name, Value, TRUE);
}

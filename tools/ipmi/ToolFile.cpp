/*
 * Writes and reads whole files through the function table in Tool->Files. A read takes two calls,
 * one without a buffer to learn the size and one to fill a pool buffer of that size. The buffer
 * passes to the caller on success and is freed here on failure.
 */
#include "tools/ipmi/ToolFile.h"

EFI_STATUS ToolWriteFile(IPMI_TOOL *Tool, const CHAR16 *Path, const VOID *Data, UINTN Size) {
  if (Tool->Files == nullptr) return EFI_UNSUPPORTED;
  return Tool->Files->Write(Tool->Files, Path, Data, Size);
}

EFI_STATUS ToolReadFile(IPMI_TOOL *Tool, const CHAR16 *Path, VOID **Data, UINTN *Size) {
  if (Tool->Files == nullptr) return EFI_UNSUPPORTED;
  UINTN Needed = 0;
  // With no room offered, only an empty file can succeed; for others EFI_BUFFER_TOO_SMALL is the
  // expected answer and Needed the size to allocate.
  EFI_STATUS Status = Tool->Files->Read(Tool->Files, Path, nullptr, &Needed);
  if (Status == EFI_SUCCESS) {  // empty
    *Data = nullptr;
    *Size = 0;
    return EFI_SUCCESS;
  }
  if (Status != EFI_BUFFER_TOO_SMALL) return Status;
  VOID *Buffer = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Needed, &Buffer)) || Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  // Got may come back below Needed if the file shrank in between; the caller is given Got.
  UINTN Got = Needed;
  Status = Tool->Files->Read(Tool->Files, Path, Buffer, &Got);
  // A file that grew between the two reads is read again by nobody: say so.
  if (Status == EFI_BUFFER_TOO_SMALL) Status = EFI_VOLUME_CORRUPTED;
  if (EFI_ERROR(Status)) {
    BS->FreePool(Buffer);
    return Status;
  }
  *Data = Buffer;
  *Size = Got;
  return EFI_SUCCESS;
}

#include "driver/Runtime.h"

RUNTIME_BLOCK *RuntimeLiveBlocks IMAGE_STATE = nullptr;

EFI_STATUS RuntimeStartup(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable->Hdr.Revision <= RuntimeOldestRefusedRevision) {
    SystemTable->ConOut->OutputString(SystemTable->ConOut,
                                      EFI_TEXT("Please start this image in EFI higher version \r\n"));
    SystemTable->BootServices->Exit(ImageHandle, EFI_UNSUPPORTED, 0, nullptr);
    // Exit does not return for a started image; should it, stop here anyway.
    return EFI_UNSUPPORTED;
  }
  SystemTable->BootServices->SetWatchdogTimer(0, 0, 0, nullptr);
  // The driver prints only through the library's Print on the system table's
  // console and formats no locale-dependent text, so streams and locale need
  // no set-up beyond the allocator.
  RuntimeLiveBlocks = nullptr;
  return EFI_SUCCESS;
}

VOID RuntimeTeardown() {
  while (RuntimeLiveBlocks != nullptr) RuntimeFree(RuntimeLiveBlocks + 1);
}

VOID *RuntimeAllocateZeroed(UINTN Size) {
  VOID *Data = RuntimeAllocate(Size);
  if (Data != nullptr) RuntimeZeroBlock(static_cast<RUNTIME_BLOCK *>(Data) - 1);
  return Data;
}

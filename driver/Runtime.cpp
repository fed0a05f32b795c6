#include "driver/Runtime.h"

namespace {

// Each block carries its list links in front of the caller's bytes.
struct RUNTIME_BLOCK {
  RUNTIME_BLOCK *Next;
  RUNTIME_BLOCK *Prev;
  UINTN Size;  // of the caller's bytes
  UINTN Reserved;
};
static_assert(sizeof(RUNTIME_BLOCK) == 32, "keeps caller data 16-byte aligned");

}  // namespace

static RUNTIME_BLOCK *RuntimeLiveBlocks IMAGE_STATE = nullptr;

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
  while (RuntimeLiveBlocks != nullptr) {
    RUNTIME_BLOCK *Block = RuntimeLiveBlocks;
    RuntimeLiveBlocks = Block->Next;
    ZeroMem(Block + 1, Block->Size);
    BS->FreePool(Block);
  }
}

VOID *RuntimeAllocateZeroed(UINTN Size) {
  if (Size > ~(UINTN)0 - sizeof(RUNTIME_BLOCK)) {
    return nullptr;
  }
  VOID *Raw = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiBootServicesData, Size + sizeof(RUNTIME_BLOCK), &Raw)) ||
      Raw == nullptr) {
    return nullptr;
  }
  auto *Block = static_cast<RUNTIME_BLOCK *>(Raw);
  Block->Size = Size;
  Block->Prev = nullptr;
  Block->Next = RuntimeLiveBlocks;
  if (RuntimeLiveBlocks != nullptr) {
    RuntimeLiveBlocks->Prev = Block;
  }
  RuntimeLiveBlocks = Block;
  VOID *Data = Block + 1;
  ZeroMem(Data, Size);
  return Data;
}

VOID RuntimeFree(VOID *Buffer) {
  if (Buffer == nullptr) {
    return;
  }
  RUNTIME_BLOCK *Block = static_cast<RUNTIME_BLOCK *>(Buffer) - 1;
  // Frames carry whatever callers send (Set User Password carries the
  // password): nothing of them stays behind in freed pool.
  ZeroMem(Buffer, Block->Size);
  if (Block->Prev != nullptr) {
    Block->Prev->Next = Block->Next;
  } else {
    RuntimeLiveBlocks = Block->Next;
  }
  if (Block->Next != nullptr) {
    Block->Next->Prev = Block->Prev;
  }
  BS->FreePool(Block);
}

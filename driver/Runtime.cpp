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

// Zeroes a block's caller bytes, which start 16-byte aligned, eight at a time
// (the library's ZeroMem goes byte by byte). The empty asm keeps the compiler
// from turning the loop back into a call of that byte loop.
static inline VOID ZeroBlock(RUNTIME_BLOCK *Block) {
  const UINTN Size = Block->Size;
  auto *Word = reinterpret_cast<UINT64 *>(Block + 1);
  const UINTN Words = Size / sizeof(UINT64);
  for (UINTN Index = 0; Index < Words; Index++) {
    Word[Index] = 0;
    __asm__ __volatile__("" ::: "memory");
  }
  auto *Byte = reinterpret_cast<UINT8 *>(Word + Words);
  for (UINTN Index = 0; Index < Size % sizeof(UINT64); Index++) Byte[Index] = 0;
}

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
    ZeroBlock(Block);
    BS->FreePool(Block);
  }
}

VOID *RuntimeAllocate(UINTN Size) {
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
  return Block + 1;
}

VOID *RuntimeAllocateZeroed(UINTN Size) {
  VOID *Data = RuntimeAllocate(Size);
  if (Data != nullptr) ZeroBlock(static_cast<RUNTIME_BLOCK *>(Data) - 1);
  return Data;
}

VOID RuntimeFree(VOID *Buffer) {
  if (Buffer == nullptr) {
    return;
  }
  RUNTIME_BLOCK *Block = static_cast<RUNTIME_BLOCK *>(Buffer) - 1;
  // Frames carry whatever callers send (Set User Password carries the
  // password): nothing of them stays behind in freed pool.
  ZeroBlock(Block);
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

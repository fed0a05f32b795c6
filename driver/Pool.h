// The driver's pool: boot-services blocks recorded until freed, scrubbed on
// the way back, and all released at unload.
#pragma once

#include "base/EfiBase.h"

// Releases every block still recorded (at unload, and when start-up fails).
VOID PoolFreeAll();

// Each block carries its list link and size in front of the caller's bytes.
// Singly linked: blocks are freed in the reverse order of their allocation
// (a protocol call holds one frame at a time), so the block freed is found at
// the head. Kept small, as the firmware's pool time grows with the size asked.
struct POOL_BLOCK {
  POOL_BLOCK *Next;
  UINTN Size;  // of the caller's bytes
};
static_assert(sizeof(POOL_BLOCK) == 16, "caller data keeps the pool's alignment");

// The blocks allocated and not yet freed, newest first.
extern POOL_BLOCK *PoolLiveBlocks;

// Zeroes a block's caller bytes, which start 8-byte aligned (as the pool's
// own blocks), eight at a time (the library's ZeroMem goes byte by byte). The
// empty asm keeps the compiler from turning the loop back into a call of that
// byte loop.
inline VOID PoolZeroBlock(POOL_BLOCK *Block) {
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

// The allocator is inline: every protocol call takes and frees one block
// (see SendFrame in driver/IpmiProtocol.cpp).

// Block from boot-services pool, recorded until freed, its bytes as the pool
// left them: for a buffer its user fills before reading. NULL on failure.
inline VOID *PoolAllocate(UINTN Size) {
  if (Size > ~(UINTN)0 - sizeof(POOL_BLOCK)) {
    return nullptr;
  }
  VOID *Raw = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiBootServicesData, Size + sizeof(POOL_BLOCK), &Raw)) ||
      Raw == nullptr) {
    return nullptr;
  }
  auto *Block = static_cast<POOL_BLOCK *>(Raw);
  Block->Size = Size;
  Block->Next = PoolLiveBlocks;
  PoolLiveBlocks = Block;
  return Block + 1;
}

// Zeroes the block (it may have held a password) and returns it to the pool.
// A pointer this allocator never gave out (or NULL) is neither cleared nor
// handed to the pool.
inline VOID PoolFree(VOID *Buffer) {
  if (Buffer == nullptr) return;
  POOL_BLOCK *Block = static_cast<POOL_BLOCK *>(Buffer) - 1;
  POOL_BLOCK **Link = &PoolLiveBlocks;
  while (*Link != nullptr && *Link != Block) Link = &(*Link)->Next;
  if (*Link == nullptr) return;
  *Link = Block->Next;
  PoolZeroBlock(Block);
  BS->FreePool(Block);
}

// Copies Count bytes between buffers that do not overlap, eight at a time
// (the library's CopyMem goes byte by byte after its overlap tests). The
// empty asm keeps the compiler from turning the tail back into a call of the
// library's byte loop.
inline VOID CopyBytes(VOID *To, const VOID *From, UINTN Count) {
  auto *Out = static_cast<UINT8 *>(To);
  auto *In = static_cast<const UINT8 *>(From);
  for (; Count >= sizeof(UINT64); Count -= sizeof(UINT64)) {
    UINT64 Word;
    __builtin_memcpy(&Word, In, sizeof(Word));
    __builtin_memcpy(Out, &Word, sizeof(Word));
    In += sizeof(Word);
    Out += sizeof(Word);
  }
  for (; Count != 0; Count--) {
    *Out++ = *In++;
    __asm__ __volatile__("" ::: "memory");
  }
}

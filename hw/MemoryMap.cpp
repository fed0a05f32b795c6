/*
 * Asks the firmware for its memory map twice, first for the size and then for the contents, and
 * tests the range against each descriptor. A failure on the way answers FALSE.
 */
#include "hw/MemoryMap.h"

// Types that describe no RAM: a device's registers may lie there.
static BOOLEAN NotRam(UINT32 Type) {
  return Type == EfiReservedMemoryType || Type == EfiMemoryMappedIO ||
         Type == EfiMemoryMappedIOPortSpace;
}

BOOLEAN MemoryRangeIsNotRam(UINT64 Address, UINT64 Length) {
  // The sum also wraps when the range ends exactly at 2^64: 0xFFFFFFFFFFFFF000 + 0x1000 gives 0
  // and is refused.
  if (Length == 0 || Address + Length < Address) return FALSE;
  UINTN Size = 0, Key = 0, DescriptorSize = 0;
  UINT32 Version = 0;
  EFI_STATUS Status = BS->GetMemoryMap(&Size, nullptr, &Key, &DescriptorSize, &Version);
  if (Status != EFI_BUFFER_TOO_SMALL || DescriptorSize < sizeof(EFI_MEMORY_DESCRIPTOR)) {
    return FALSE;
  }
  // Room for the descriptors the allocation itself may add.
  Size += 4 * DescriptorSize;
  VOID *Map = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiBootServicesData, Size, &Map)) || Map == nullptr) return FALSE;
  BOOLEAN Clear = FALSE;
  if (!EFI_ERROR(BS->GetMemoryMap(&Size, static_cast<EFI_MEMORY_DESCRIPTOR *>(Map), &Key,
                                  &DescriptorSize, &Version))) {
    Clear = TRUE;
    // Steps by the firmware's DescriptorSize, which may be larger than the struct.
    for (UINTN Offset = 0; Offset + DescriptorSize <= Size; Offset += DescriptorSize) {
      const auto *Entry =
          reinterpret_cast<const EFI_MEMORY_DESCRIPTOR *>(static_cast<UINT8 *>(Map) + Offset);
      UINT64 Start = Entry->PhysicalStart;
      UINT64 End = Start + Entry->NumberOfPages * EFI_PAGE_SIZE;
      // Both ranges exclude their end: RAM ending at 0x2000 does not touch an Address of 0x2000. A
      // range that no descriptor covers stays clear.
      if (!NotRam(Entry->Type) && Address < End && Start < Address + Length) Clear = FALSE;
    }
  }
  BS->FreePool(Map);
  return Clear;
}

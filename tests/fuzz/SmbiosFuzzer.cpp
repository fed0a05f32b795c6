// libFuzzer target: arbitrary entry points and structure tables through the
// lookup, the decoder and the structure services. The table lies in memory
// below 4 GiB (its address is 32-bit) with ASan poison on both sides, the
// entry point and every record in exactly sized heap blocks, so any read
// outside them or write past a record is a finding; so is a leaked record.
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "FuzzInput.h"
#include "smbios/Smbios.h"
#include "smbios/SmbiosInternal.h"

namespace {

SMBIOS_ENTRY_POINT *PublishedEntryPoint = nullptr;
std::unordered_map<void *, size_t> LiveBlocks;
unsigned Allocations = 0;
unsigned FailAllocation = 0;  // 1-based; 0: none

EFI_STATUS EFIAPI FuzzAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  if (Type != EfiLoaderData || Size == 0 || Size > 0x10000) __builtin_trap();
  if (++Allocations == FailAllocation) return EFI_OUT_OF_RESOURCES;
  *Buffer = std::malloc(Size);
  memset(*Buffer, 0xAF, Size);  // pool memory is not cleared
  LiveBlocks[*Buffer] = Size;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FuzzFreePool(VOID *Buffer) {
  if (LiveBlocks.erase(Buffer) != 1) __builtin_trap();
  std::free(Buffer);
  return EFI_SUCCESS;
}

EFI_BOOT_SERVICES BootServices;
EFI_SYSTEM_TABLE SystemTable;
EFI_CONFIGURATION_TABLE Published;

constexpr size_t kRegionSize = 0x10000 + 16;
uint8_t *Region = nullptr;

// The table at an 8-byte aligned start, so that the poison before it and
// after it is exact to the byte.
uint8_t *PlaceTable(const uint8_t *Bytes, size_t Size) {
  if (Region == nullptr) {
    void *map = mmap(nullptr, kRegionSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (map == MAP_FAILED) abort();
    Region = static_cast<uint8_t *>(map);
  }
  ASAN_UNPOISON_MEMORY_REGION(Region, kRegionSize);
  uint8_t *Table = Region + 8;
  if (Size != 0) memcpy(Table, Bytes, Size);
  ASAN_POISON_MEMORY_REGION(Region, 8);
  ASAN_POISON_MEMORY_REGION(Table + Size, kRegionSize - 8 - Size);
  return Table;
}

void Release(EFI_STATUS Status, VOID *Record, UINT16 Size) {
  if (Record == nullptr) return;
  auto It = LiveBlocks.find(Record);
  if (It == LiveBlocks.end() || It->second != Size) __builtin_trap();  // Size is the record's size
  if (Status != EFI_SUCCESS && Status != SMBIOS_ERROR_NOT_DECODED) __builtin_trap();
  SmbiosFreeRecord(Record);
}

void CheckCursor(EFI_STATUS Status, UINT16 Cursor, size_t TableLength) {
  if (Status == SMBIOS_ERROR_NOT_FOUND && Cursor != 0xFFFF) __builtin_trap();
  if ((Status == EFI_SUCCESS || Status == SMBIOS_ERROR_NOT_DECODED) && Cursor > TableLength)
    __builtin_trap();
}

}  // namespace

// The gnu-efi library functions the SMBIOS code calls.
extern "C" VOID InitializeLib(EFI_HANDLE, EFI_SYSTEM_TABLE *) {}
extern "C" UINTN Print(const CHAR16 *, ...) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FuzzHeader H;
  if (Size < sizeof H) return 0;
  memcpy(&H, Data, sizeof H);
  const size_t TableLength = std::min<size_t>(Size - sizeof H, 0xFFFF);
  uint8_t *Table = PlaceTable(Data + sizeof H, TableLength);

  // The entry point holds as many bytes as it says, but always its anchor
  // and length byte.
  const size_t EntryBytes = std::max<size_t>(H.entry_point_length, 6);
  auto *Entry = static_cast<uint8_t *>(std::malloc(EntryBytes));
  memset(Entry, 0, EntryBytes);
  memcpy(Entry, (H.flags & FuzzForeignAnchor) ? "_SM3" : "_SM_", 4);
  Entry[5] = H.entry_point_length;
  auto Put = [&](size_t At, uint64_t Value, size_t Width) {
    for (size_t I = 0; I < Width && At + I < EntryBytes; I++) Entry[At + I] = uint8_t(Value >> (8 * I));
  };
  Put(22, TableLength, 2);
  Put(24, reinterpret_cast<uintptr_t>(Table), 4);
  Put(28, H.count, 2);
  PublishedEntryPoint = reinterpret_cast<SMBIOS_ENTRY_POINT *>(Entry);

  BootServices.AllocatePool = FuzzAllocatePool;
  BootServices.FreePool = FuzzFreePool;
  SystemTable.BootServices = &BootServices;
  Published = {SMBIOS_TABLE_GUID, PublishedEntryPoint};
  SystemTable.NumberOfTableEntries = 1;
  SystemTable.ConfigurationTable = &Published;
  Allocations = 0;
  FailAllocation = (H.flags & FuzzFailAllocationMask) >> FuzzFailAllocationShift;
  if (SmbiosInitialize(nullptr, &SystemTable) != EFI_SUCCESS) __builtin_trap();

  // The lookup the header asks for. An entry point the library does not read,
  // or no copy of it, leaves every output alone.
  const bool TableKnown = !(H.flags & FuzzForeignAnchor) && H.entry_point_length >= 30;
  const bool EntryUsable = TableKnown && FailAllocation != 1;
  VOID *const Untouched = &H;
  VOID *Record = Untouched;
  UINT16 RecordSize = 0;
  UINT16 Cursor = H.cursor;
  UINT16 *CursorArg = (H.flags & FuzzNullCursor) ? nullptr : &Cursor;
  EFI_STATUS Status = (H.flags & FuzzRawLookup)
                          ? SmbiosGetRawStructure(H.type, H.handle, &Record, &RecordSize, CursorArg)
                          : SmbiosGetStructure(H.type, H.handle, &Record, &RecordSize, CursorArg);
  if (!EntryUsable) {
    if (Status != SMBIOS_ERROR_NOT_FOUND || Record != Untouched || Cursor != H.cursor)
      __builtin_trap();
  } else if (Status == EFI_BUFFER_TOO_SMALL) {
    if (Record != nullptr || Cursor != H.cursor) __builtin_trap();
  } else {
    if (Status == EFI_SUCCESS || Status == SMBIOS_ERROR_NOT_DECODED) Release(Status, Record, RecordSize);
    if (CursorArg != nullptr) CheckCursor(Status, Cursor, TableLength);
  }
  FailAllocation = 0;

  // Every structure in turn, decoded and raw.
  for (bool Raw : {false, true}) {
    Cursor = 0xFFFF;
    for (int Visited = 0; Visited < 0x10000; Visited++) {
      Record = nullptr;
      Status = Raw ? SmbiosGetRawStructure(0xFFFF, 0xFFFF, &Record, &RecordSize, &Cursor)
                   : SmbiosGetStructure(0xFFFF, 0xFFFF, &Record, &RecordSize, &Cursor);
      CheckCursor(Status, Cursor, TableLength);
      if (Status != EFI_SUCCESS) break;
      Release(Status, Record, RecordSize);
    }
  }

  // The services called directly on a structure anywhere in the table. Without
  // an entry point that it reads, the library knows no table to keep within:
  // a structure is then the caller's own, trusted to be well formed.
  if (TableKnown && TableLength != 0) {
    const uint8_t *Structure = Table + H.probe % TableLength;
    BOOLEAN Terminated = FALSE;
    UINT16 Length = SmbiosScanLength(Structure, SmbiosReadableBytes(Structure), &Terminated);
    if (Length > Table + TableLength - Structure) __builtin_trap();
    CHAR8 Field[64];
    for (UINT16 Number : {UINT16(1), UINT16(2), UINT16(H.handle & 0xFF), UINT16(0xFFFF)})
      SmbiosGetString(Structure, Number, Field);
    Record = nullptr;
    UINT16 Decoded = SmbiosDecodeStructure(static_cast<UINT8>(H.type), &Record, Structure);
    if ((Record == nullptr) != (Decoded == 0)) __builtin_trap();
    Release(EFI_SUCCESS, Record, Decoded);
  }

  if (!LiveBlocks.empty()) __builtin_trap();  // a record or entry point copy leaked
  std::free(Entry);
  PublishedEntryPoint = nullptr;
  return 0;
}

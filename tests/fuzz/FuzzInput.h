// Layout of one fuzz input: a small header choosing the entry point and the
// calls, then the structure table bytes.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct FuzzHeader {
  uint8_t flags;
  uint8_t entry_point_length;
  uint16_t type;
  uint16_t handle;
  uint16_t cursor;
  uint16_t count;   // Number of SMBIOS Structures
  uint16_t probe;   // offset in the table for the direct service calls
};
#pragma pack(pop)
static_assert(sizeof(FuzzHeader) == 12, "fuzz header layout");

enum : uint8_t {
  FuzzRawLookup = 1 << 0,
  FuzzNullCursor = 1 << 1,
  FuzzForeignAnchor = 1 << 2,
  FuzzFailAllocationShift = 4,  // bits 4-6: fail that pool allocation (1-based), 0: none
  FuzzFailAllocationMask = 7 << 4,
};

// Building SMBIOS tables for the tests, and publishing them the way firmware
// does, in memory that faults on the first byte read past either end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Firmware.h"
#include "GuardedBytes.h"
#include "smbios/Smbios.h"

namespace smbios_test {

using Bytes = std::vector<uint8_t>;

// A structure: Type, Length (4 + the formatted bytes given), Handle, the
// formatted bytes behind the header, then the string set with its closing NUL.
Bytes Structure(uint8_t type, uint16_t handle, const Bytes &formatted,
                const std::vector<std::string> &strings = {});

// A formatted area of `length` bytes whose byte i (from 4 on) is i: every raw
// offset names itself, so a record byte shows which raw byte it came from.
Bytes OffsetPattern(uint8_t length);

// Structures laid one after another, with the offset of each.
struct TableBuilder {
  Bytes bytes;
  std::vector<uint16_t> offsets;
  TableBuilder &Add(const Bytes &structure);
  uint16_t Start(size_t index) const { return offsets.at(index); }
  uint16_t End(size_t index) const {
    return index + 1 < offsets.size() ? offsets[index + 1] : static_cast<uint16_t>(bytes.size());
  }
};

struct EntryPointFields {
  std::string anchor = "_SM_";
  uint8_t length = 0x1F;
  std::optional<uint16_t> table_length;  // default: the table's own
  std::optional<uint16_t> count;         // default: the structures added
  uint32_t table_address = 0;            // default: where the table is
  uint8_t major = 2, minor = 8;          // SMBIOS version
};

// A 2.1 entry point with both checksums valid.
Bytes EntryPoint(const EntryPointFields &fields);

// An SMBIOS 3 ("_SM3_") entry point, checksum valid.
Bytes EntryPoint3(uint8_t major, uint8_t minor, uint8_t docrev, uint32_t max_size,
                  uint64_t table_address);

using model::GuardedBytes;

// A structure table and its entry point, each in guarded memory, the entry
// point published under SMBIOS_TABLE_GUID. The table memory holds exactly
// Structure Table Length bytes (fewer than built when the length says so).
class PublishedTable {
 public:
  PublishedTable(const TableBuilder &table, EntryPointFields fields = {});
  const uint8_t *Table() const { return table_->data(); }
  const uint8_t *At(uint16_t offset) const { return table_->data() + offset; }

 private:
  std::unique_ptr<GuardedBytes> table_;
  std::unique_ptr<GuardedBytes> entry_point_;
};

// A structure table published only under SMBIOS3_TABLE_GUID, or with
// `also_2x` under both GUIDs (a 2.x entry point for the same table).
class PublishedTable3 {
 public:
  PublishedTable3(const TableBuilder &table, uint8_t major, uint8_t minor, uint8_t docrev = 0,
                  bool also_2x = false);
  const uint8_t *Table() const { return table_->data(); }

 private:
  std::unique_ptr<GuardedBytes> table_;
  std::unique_ptr<GuardedBytes> entry_point_;
  std::unique_ptr<GuardedBytes> entry_point_2x_;
};

extern EFI_GUID SmbiosTableGuid;
extern EFI_GUID Smbios3TableGuid;

}  // namespace smbios_test

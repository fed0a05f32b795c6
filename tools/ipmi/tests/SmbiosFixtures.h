// Hand-built tables for the comparison of the view with dmidecode, one row
// each; each type group keeps its own list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SmbiosTables.h"

namespace smbios_fixtures {

using smbios_test::Bytes;

struct Fixture {
  std::string name;
  uint16_t version;               // the table's SMBIOS version, 0xMMmm
  std::vector<Bytes> structures;  // type 127 is added
};

// Little-endian bytes of v, n of them, and byte strings laid end to end.
Bytes Le(uint64_t v, int n);
Bytes Cat(std::initializer_list<Bytes> parts);
// A structure of Type for each value 0 to 255 of the byte at Offset (from
// the type byte), its handle that value: a name table entry by entry.
Fixture EveryValue(const std::string &name, uint16_t version, uint8_t type, const Bytes &formatted,
                   uint8_t offset, const std::vector<std::string> &strings);

std::vector<Fixture> Types05to19();
std::vector<Fixture> Types20to39();
// Its fixtures less the value sweeps: structures of distinct handles, few
// enough to give a firmware one file each.
std::vector<Fixture> Types20to39OddValues();

}  // namespace smbios_fixtures

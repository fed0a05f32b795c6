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

std::vector<Fixture> Types05to19();

}  // namespace smbios_fixtures

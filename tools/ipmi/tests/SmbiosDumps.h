// The real machines' SMBIOS tables (tests/smbios/dumps/, in the layout of
// `dmidecode --dump-bin`) as tables the tests publish to the model firmware.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SmbiosTables.h"

namespace smbios_dumps {

struct Table {
  smbios_test::TableBuilder built;
  uint16_t version;  // 0xMMmm
};

// The entry point at 0, whose version and counts are taken; the structure
// table at 32.
inline Table FromDumpFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  smbios_test::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(file.size(), 32u) << path;
  Table t{{}, static_cast<uint16_t>(file[6] << 8 | file[7])};
  uint16_t length = static_cast<uint16_t>(file[22] | file[23] << 8);
  uint16_t count = static_cast<uint16_t>(file[28] | file[29] << 8);
  smbios_test::Bytes table(file.begin() + 32, file.begin() + 32 + length);
  // Structures by their length, for the builder's count.
  for (size_t at = 0; at + 4 <= table.size() && t.built.offsets.size() < count;) {
    size_t end = at + table[at + 1];
    while (end + 1 < table.size() && (table[end] != 0 || table[end + 1] != 0)) end++;
    t.built.Add(smbios_test::Bytes(table.begin() + at, table.begin() + end + 2));
    at = end + 2;
  }
  return t;
}

// Published as firmware of the table's version would: behind a 3.x entry
// point from 3.0 on, else a 2.x one. Kept published while the result lives.
inline std::shared_ptr<void> Publish(const Table &t) {
  if (t.version >= 0x0300) {
    return std::make_shared<smbios_test::PublishedTable3>(t.built, t.version >> 8,
                                                          t.version & 0xFF);
  }
  smbios_test::EntryPointFields f;
  f.major = t.version >> 8;
  f.minor = t.version & 0xFF;
  return std::make_shared<smbios_test::PublishedTable>(t.built, f);
}

}  // namespace smbios_dumps

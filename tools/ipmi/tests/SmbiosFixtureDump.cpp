// smbios-fixture-dump: the hand-built tables of types 20 to 39 as one
// --from-dump file, for the view's comparison with dmidecode in the Shell.
// OVMF adds structures of types 0, 1, 3, 4, 16, 17 and 19 to a table that has
// none; the file takes those of a real machine's table (BASE), so that the
// firmware publishes exactly the structures given.
//
// usage: smbios-fixture-dump BASE.bin OUT.bin
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "SmbiosCompare.h"
#include "SmbiosFixtures.h"

namespace {

using smbios_test::Bytes;

// The structures of a --from-dump file whose type is in `types`.
std::vector<Bytes> StructuresOf(const Bytes &file, const std::set<uint8_t> &types) {
  std::vector<Bytes> found;
  if (file.size() < 32) return found;
  size_t at = 32, end = std::min<size_t>(file.size(), 32 + (file[22] | file[23] << 8));
  while (at + 4 <= end) {
    size_t stop = at + file[at + 1];
    while (stop + 1 < end && (file[stop] != 0 || file[stop + 1] != 0)) stop++;
    if (types.count(file[at]) != 0) found.emplace_back(file.begin() + at, file.begin() + stop + 2);
    at = stop + 2;
  }
  return found;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: smbios-fixture-dump BASE.bin OUT.bin\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  Bytes base((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  smbios_test::TableBuilder table;
  for (const Bytes &s : StructuresOf(base, {0, 1, 3, 4, 16, 17, 19})) table.Add(s);
  if (table.offsets.empty()) {
    std::cerr << "smbios-fixture-dump: no structures in " << argv[1] << "\n";
    return 2;
  }
  for (const smbios_fixtures::Fixture &f : smbios_fixtures::Types20to39OddValues()) {
    for (const Bytes &s : f.structures) table.Add(s);
  }
  table.Add(smbios_test::Structure(127, 0xFEFF, {}));
  // 2.8, as OVMF says of any table it is given.
  Bytes dump = smbios_compare::DumpFile(table.bytes, static_cast<uint16_t>(table.offsets.size()),
                                        0x0208, false);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(dump.data()), static_cast<std::streamsize>(dump.size()));
  return out ? 0 : 1;
}

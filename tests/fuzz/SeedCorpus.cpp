// Writes the fuzzer's seed inputs (realistic tables and the query kinds) into
// SEEDS, and leaves CORPUS empty for the run's own finds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "SmbiosTables.h"

using smbios_test::Bytes;
using smbios_test::Structure;
// Formatted-area bytes that name their own offsets.
const auto Pattern = smbios_test::OffsetPattern;

// Returns 2 for a wrong argument count, 1 as soon as a seed cannot be opened or fully written, and
// 0 once all are on disk.
int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SEEDS CORPUS\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Both directories are erased with everything in them, so earlier finds are lost unless copied
  // out first.
  for (const char *d : {argv[1], argv[2]}) {
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
  }

  smbios_test::TableBuilder t;
  // Type 127 is the SMBIOS end-of-table structure, so new structures go before it.
  t.Add(Structure(0, 0, Pattern(0x18), {"Vendor", "1.0", "01/15/2026"}))
      .Add(Structure(1, 1, Pattern(0x1B), {"Acme", "Server", "B", "SN"}))
      .Add(Structure(4, 0x400, Pattern(0x2A), {"CPU0", "Intel", "Xeon"}))
      .Add(Structure(5, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 0x11, 0, 0x12, 0, 7}, {}))
      .Add(Structure(11, 11, {3}, {"one", "two", "three"}))
      .Add(Structure(13, 13, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {"en", "fr"}))
      .Add(Structure(15, 15, {0, 1, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1, 2, 3, 4}, {}))
      .Add(Structure(37, 37, {1, 2, 2, 1, 0x11, 0, 1, 0x12, 0}, {}))
      .Add(Structure(38, 38, {1, 0x20, 0x20, 0xFF, 0xA3, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0}, {}))
      .Add(Structure(40, 40, {1, 2}, {"x"}))
      .Add(Structure(127, 0xFEFF, {}, {}));
  const Bytes &table = t.bytes;
  const auto count = static_cast<uint16_t>(t.offsets.size());

  struct Query {
    const char *name;
    FuzzHeader header;
  };
  // Initializers follow FuzzHeader's field order. 0xFFFF as type or handle leaves that criterion
  // open, and as cursor it starts from the beginning. Length 0x1E (30) is the shortest the fuzzer
  // expects to be read, because the count occupies bytes 28 and 29; short-entry's 20 must
  // therefore give not found.
  const Query queries[] = {
      {"ipmi", {0, 0x1F, 38, 0xFFFF, 0xFFFF, count, 0}},
      {"by-handle", {0, 0x1F, 0xFFFF, 0x400, 0, count, 24}},
      {"raw-oem", {FuzzRawLookup, 0x1F, 40, 0xFFFF, 0xFFFF, count, 30}},
      {"null-cursor", {FuzzNullCursor, 0x1E, 11, 0xFFFF, 0, count, 60}},
      {"foreign-anchor", {FuzzForeignAnchor, 0x1F, 1, 0xFFFF, 0xFFFF, count, 0}},
      {"short-entry", {0, 20, 1, 0xFFFF, 0xFFFF, count, 0}},
      {"fail-record", {2 << FuzzFailAllocationShift, 0x1F, 17, 0xFFFF, 0xFFFF, count, 0}},
      {"count-high", {0, 0x1F, 127, 0xFFFF, 0xFFFF, 0xFFFF, 0}},
  };
  for (const Query &q : queries) {
    // The packed header is copied as raw bytes, just as the fuzzer reads it back, so the table
    // starts at byte 12 of every seed.
    Bytes input(sizeof q.header);
    memcpy(input.data(), &q.header, sizeof q.header);
    input.insert(input.end(), table.begin(), table.end());
    FILE *f = fopen((dir / q.name).c_str(), "wb");
    if (f == nullptr || fwrite(input.data(), 1, input.size(), f) != input.size()) return 1;
    fclose(f);
  }
  return 0;
}

// Writes an ACPI SPMI table (IPMI v2.0, appendix C3) for QEMU's -acpitable
// file=: the firmware tests give OVMF a BMC that only ACPI describes.
//
// usage: make-spmi kcs|smic|bt|ssif io|memory|smbus BIT_WIDTH ADDRESS FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AcpiTables.h"

int main(int argc, char **argv) {
  const char *const types[] = {"", "kcs", "smic", "bt", "ssif"};
  const struct {
    const char *name;
    uint8_t id;
  } spaces[] = {{"memory", 0}, {"io", 1}, {"smbus", 4}};
  model::SpmiFields f;
  f.interface_type = 0;
  f.space = 0xFF;
  if (argc == 6) {
    for (uint8_t t = 1; t < 5; t++)
      if (std::strcmp(argv[1], types[t]) == 0) f.interface_type = t;
    for (const auto &s : spaces)
      if (std::strcmp(argv[2], s.name) == 0) f.space = s.id;
    f.bit_width = static_cast<uint8_t>(std::strtoul(argv[3], nullptr, 0));
    f.address = std::strtoull(argv[4], nullptr, 0);
  }
  if (f.interface_type == 0 || f.space == 0xFF) {
    std::fprintf(stderr, "usage: make-spmi kcs|smic|bt|ssif io|memory|smbus BIT_WIDTH ADDRESS FILE\n");
    return 2;
  }
  model::Bytes table = model::SpmiTable(f);
  FILE *out = std::fopen(argv[5], "wb");
  if (out == nullptr || std::fwrite(table.data(), 1, table.size(), out) != table.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[5]);
    return 1;
  }
  return 0;
}

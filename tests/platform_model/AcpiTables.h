// ACPI tables published as firmware publishes them: an ACPI 2.0 RSDP in the
// configuration table, its XSDT, and the tables the XSDT lists, checksums
// made right. Tests break what they need through the accessors afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GuardedBytes.h"
#include "KcsBmc.h"

namespace model {

// A description table: the 36-byte header (signature, Length, revision,
// checksum made right, OEM fields) followed by body.
Bytes AcpiTable(const std::string &signature, uint8_t revision, const Bytes &body);

// An SPMI table (IPMI v2.0, appendix C3) for one interface, its base
// address a Generic Address Structure.
struct SpmiFields {
  uint8_t interface_type = 0x01;  // KCS
  uint8_t space = 0x01;           // system I/O
  uint8_t bit_width = 8;          // register stride in bits
  uint64_t address = 0xCA2;
  uint8_t pci_flag = 0;
  uint8_t uid[4] = {};
};
Bytes SpmiTable(const SpmiFields &f);

// Sets a description table's checksum (byte 9) so that its length bytes sum
// to 0 modulo 256.
void FixChecksum(uint8_t *table, uint32_t length);

class AcpiTables {
 public:
  // Places the tables, an XSDT listing them in order and an RSDP (revision
  // 2) naming it, each as GuardedBytes (a read past a table faults), and publishes the RSDP under
  // ACPI_20_TABLE_GUID.
  explicit AcpiTables(const std::vector<Bytes> &tables);
  AcpiTables(const AcpiTables &) = delete;
  AcpiTables &operator=(const AcpiTables &) = delete;

  uint8_t *Rsdp() { return rsdp_->data(); }
  uint8_t *Xsdt() { return xsdt_->data(); }
  uint8_t *Table(size_t i) { return tables_[i]->data(); }
  // Both RSDP checksums (first 20 bytes; all 36) made right again.
  void FixRsdpChecksums();

 private:
  std::vector<std::unique_ptr<GuardedBytes>> tables_;
  std::unique_ptr<GuardedBytes> xsdt_;
  std::unique_ptr<GuardedBytes> rsdp_;
};

}  // namespace model

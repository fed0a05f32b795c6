/*
 * Builds ACPI tables in memory from the leaves up, because each level stores the address of the
 * one below: description tables first, then the XSDT with their addresses, then the RSDP with the
 * XSDT's. Multi-byte fields are written lowest byte first. Checksums come last at each level, so a
 * later change to a table's bytes needs its checksum made right again.
 */
#include "AcpiTables.h"

#include "Firmware.h"

namespace model {
namespace {

EFI_GUID kAcpi20Guid = ACPI_20_TABLE_GUID;

void Put(Bytes &b, size_t at, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; i++) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t Sum(const uint8_t *bytes, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; i++) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

}  // namespace

Bytes AcpiTable(const std::string &signature, uint8_t revision, const Bytes &body) {
  Bytes t(36, 0);
  for (size_t i = 0; i < 4; i++) t[i] = static_cast<uint8_t>(signature.at(i));
  t[8] = revision;
  const char oem[] = "IPMIHT" "HOSTTEST";
  for (size_t i = 0; i < 14; i++) t[10 + i] = static_cast<uint8_t>(oem[i]);
  Put(t, 24, 1, 4);           // OEM revision
  Put(t, 28, 0x54534F48, 4);  // creator "HOST"
  t.insert(t.end(), body.begin(), body.end());
  // Length counts header and body, so it is set after the body is appended and before the checksum
  // that covers it.
  Put(t, 4, t.size(), 4);
  FixChecksum(t.data(), static_cast<uint32_t>(t.size()));
  return t;
}

Bytes SpmiTable(const SpmiFields &f) {
  // Body offsets are table offsets less the 36-byte header: the address at body 16 is table byte
  // 52.
  Bytes body(65 - 36, 0);
  body[0] = f.interface_type;
  body[1] = 0x01;  // reserved, 01h
  body[2] = 0x02;  // IPMI 2.0, most significant digits first
  body[3] = 0x00;
  body[7] = f.pci_flag;
  body[12] = f.space;
  body[13] = f.bit_width;
  Put(body, 16, f.address, 8);
  for (size_t i = 0; i < 4; i++) body[24 + i] = f.uid[i];
  return AcpiTable("SPMI", 5, body);
}

void FixChecksum(uint8_t *table, uint32_t length) {
  table[9] = 0;
  // With byte 9 zeroed first, a sum of F0h gives 10h, and the total wraps to 0.
  table[9] = static_cast<uint8_t>(-Sum(table, length));
}

void AcpiTables::FixRsdpChecksums() {
  uint8_t *r = Rsdp();
  r[8] = 0;
  r[8] = static_cast<uint8_t>(-Sum(r, 20));
  r[32] = 0;
  // Must follow byte 8, which this sum over the whole RSDP includes.
  r[32] = static_cast<uint8_t>(-Sum(r, rsdp_->size()));
}

AcpiTables::AcpiTables(const std::vector<Bytes> &tables) {
  Bytes entries(8 * tables.size(), 0);
  for (size_t i = 0; i < tables.size(); i++) {
    tables_.push_back(std::make_unique<GuardedBytes>(tables[i]));
    Put(entries, 8 * i, reinterpret_cast<uintptr_t>(tables_[i]->data()), 8);
  }
  xsdt_ = std::make_unique<GuardedBytes>(AcpiTable("XSDT", 1, entries));
  Bytes rsdp(36, 0);
  const char sig[] = "RSD PTR IPMIHT";
  // Skips byte 8, the checksum: the signature fills 0 to 7, the OEM ID 9 to 14.
  for (size_t i = 0; i < 14; i++) rsdp[i < 8 ? i : i + 1] = static_cast<uint8_t>(sig[i]);
  rsdp[15] = 2;  // revision: ACPI 2.0 and later
  Put(rsdp, 20, 36, 4);
  Put(rsdp, 24, reinterpret_cast<uintptr_t>(xsdt_->data()), 8);
  rsdp_ = std::make_unique<GuardedBytes>(rsdp);
  FixRsdpChecksums();
  Firmware::Get().AddConfigurationTable(kAcpi20Guid, rsdp_->data());
}

}  // namespace model

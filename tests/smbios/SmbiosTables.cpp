#include "SmbiosTables.h"

#include <algorithm>
#include <cstring>

namespace smbios_test {

EFI_GUID SmbiosTableGuid = SMBIOS_TABLE_GUID;
EFI_GUID Smbios3TableGuid = SMBIOS3_TABLE_GUID;

Bytes Structure(uint8_t type, uint16_t handle, const Bytes &formatted,
                const std::vector<std::string> &strings) {
  Bytes out = {type, static_cast<uint8_t>(4 + formatted.size()), static_cast<uint8_t>(handle),
               static_cast<uint8_t>(handle >> 8)};
  out.insert(out.end(), formatted.begin(), formatted.end());
  for (const std::string &s : strings) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  if (strings.empty()) out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes OffsetPattern(uint8_t length) {
  Bytes formatted;
  for (unsigned i = 4; i < length; i++) formatted.push_back(static_cast<uint8_t>(i));
  return formatted;
}

TableBuilder &TableBuilder::Add(const Bytes &structure) {
  offsets.push_back(static_cast<uint16_t>(bytes.size()));
  bytes.insert(bytes.end(), structure.begin(), structure.end());
  return *this;
}

Bytes EntryPoint(const EntryPointFields &f) {
  Bytes ep(std::max<size_t>(f.length, 31), 0);
  std::memcpy(ep.data(), f.anchor.data(), std::min<size_t>(f.anchor.size(), 4));
  ep[5] = f.length;
  ep[6] = f.major;
  ep[7] = f.minor;
  std::memcpy(&ep[16], "_DMI_", 5);
  const uint16_t table_length = f.table_length.value_or(0);
  const uint16_t count = f.count.value_or(0);
  std::memcpy(&ep[22], &table_length, 2);
  std::memcpy(&ep[24], &f.table_address, 4);
  std::memcpy(&ep[28], &count, 2);
  ep[30] = static_cast<uint8_t>(f.major << 4 | (f.minor & 0x0F));
  uint8_t sum = 0;
  for (size_t i = 16; i < 31; i++) sum += ep[i];
  ep[21] = static_cast<uint8_t>(-sum);
  sum = 0;
  for (size_t i = 0; i < 31; i++) sum += ep[i];
  ep[4] = static_cast<uint8_t>(-sum);
  // However short it says it is, the anchor and the length byte are there.
  ep.resize(std::max<size_t>(f.length, 6));
  return ep;
}

Bytes EntryPoint3(uint8_t major, uint8_t minor, uint8_t docrev, uint32_t max_size,
                  uint64_t table_address) {
  Bytes ep(24, 0);
  std::memcpy(ep.data(), "_SM3_", 5);
  ep[6] = 24;
  ep[7] = major;
  ep[8] = minor;
  ep[9] = docrev;
  ep[10] = 1;  // entry point revision: 3.0
  std::memcpy(&ep[12], &max_size, 4);
  std::memcpy(&ep[16], &table_address, 8);
  uint8_t sum = 0;
  for (uint8_t b : ep) sum += b;
  ep[5] = static_cast<uint8_t>(-sum);
  return ep;
}

PublishedTable::PublishedTable(const TableBuilder &table, EntryPointFields fields) {
  if (!fields.table_length) fields.table_length = static_cast<uint16_t>(table.bytes.size());
  Bytes held(table.bytes.begin(),
             table.bytes.begin() + std::min<size_t>(*fields.table_length, table.bytes.size()));
  table_ = std::make_unique<GuardedBytes>(held);
  if (fields.table_address == 0) fields.table_address = table_->address();
  if (!fields.count) fields.count = static_cast<uint16_t>(table.offsets.size());
  entry_point_ = std::make_unique<GuardedBytes>(EntryPoint(fields));
  model::Firmware::Get().AddConfigurationTable(SmbiosTableGuid, entry_point_->data());
}

PublishedTable3::PublishedTable3(const TableBuilder &table, uint8_t major, uint8_t minor,
                                 uint8_t docrev, bool also_2x) {
  table_ = std::make_unique<GuardedBytes>(table.bytes);
  const auto size = static_cast<uint32_t>(table.bytes.size());
  entry_point_ = std::make_unique<GuardedBytes>(
      EntryPoint3(major, minor, docrev, size, table_->address()));
  model::Firmware::Get().AddConfigurationTable(Smbios3TableGuid, entry_point_->data());
  if (also_2x) {
    EntryPointFields fields;
    fields.table_length = static_cast<uint16_t>(size);
    fields.count = static_cast<uint16_t>(table.offsets.size());
    fields.table_address = table_->address();
    entry_point_2x_ = std::make_unique<GuardedBytes>(EntryPoint(fields));
    model::Firmware::Get().AddConfigurationTable(SmbiosTableGuid, entry_point_2x_->data());
  }
}

}  // namespace smbios_test

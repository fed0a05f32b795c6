// The start-up step on firmware that publishes an SMBIOS 3.x ("_SM3_") entry
// point: type 38 from the 3.x table when no 2.x entry point is there, the
// 2.x table when both are; malformed 3.x entry points and tables are read no
// further than they reach (every one lies against an inaccessible page).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "DriverImage.h"
#include "SmbiosTables.h"

namespace smbios_test {
namespace {

const std::string kNoEntry =
    "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2\r\n";

Bytes Ipmi(uint8_t interface_type, uint64_t base) {
  Bytes formatted = {interface_type, 0x20, 0x20, 0xFF};
  for (int i = 0; i < 8; i++) formatted.push_back(static_cast<uint8_t>(base >> (8 * i)));
  formatted.insert(formatted.end(), {0x00, 0x00});
  return Structure(38, 0x0026, formatted);
}

TableBuilder Table(std::initializer_list<Bytes> structures) {
  TableBuilder t;
  t.Add(Structure(0, 0x0000, OffsetPattern(0x18), {"Vendor", "1.0", "01/15/2026"}));
  for (const Bytes &s : structures) t.Add(s);
  return t;
}
const Bytes kEnd = Structure(127, 0xFEFF, {});

// A 3.x table: `table_bytes` in guarded memory (only those bytes readable),
// its entry point built with `max_size`, edited, then cut to `keep` bytes.
struct Published3 {
  std::unique_ptr<GuardedBytes> table, entry_point;
};
Published3 Publish3(const Bytes &table_bytes, uint32_t max_size,
                    const std::function<void(Bytes &)> &edit = {}, size_t keep = 24) {
  Published3 p;
  p.table = std::make_unique<GuardedBytes>(table_bytes);
  Bytes ep = EntryPoint3(3, 2, 0, max_size, p.table->address());
  if (edit) edit(ep);
  ep.resize(keep);
  p.entry_point = std::make_unique<GuardedBytes>(ep);
  model::Firmware::Get().AddConfigurationTable(Smbios3TableGuid, p.entry_point->data());
  return p;
}

struct Started {
  UINT16 base;
  std::string console;
};
Started Start() {
  model::DriverImage image;
  EXPECT_EQ(image.Load(), EFI_SUCCESS);
  Started s{model::InstalledProtocol(image.Handle())->KcsBaseAddress,
            model::Firmware::Get().ConsoleText()};
  EXPECT_EQ(model::Firmware::Get().LivePoolBlocks(), 0u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  return s;
}

TEST(Smbios3Startup, TypeThirtyEightOfA3xOnlyTable) {
  struct Case {
    const char *name;
    TableBuilder table;
    UINT16 base;
    std::string console;
  } cases[] = {
      {"KCS at 0xCA8", Table({Ipmi(0x01, 0xCA9), kEnd}), 0xCA8, ""},
      {"the first type 38 counts", Table({Ipmi(0x01, 0xCA9), Ipmi(0x01, 0xCA5), kEnd}), 0xCA8, ""},
      {"same rule, same warning",
       Table({Ipmi(0x02, 0xCA9), kEnd}), 0xCA2,
       "Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at "
       "0xCA9-0xCAB) - using fixed value of 0xCA2\r\n"},
      {"BT taken as from a 2.x table", Table({Ipmi(0x03, 0xE5), kEnd}), 0xE4, ""},
      {"no type 38", Table({kEnd}), 0xCA2, kNoEntry},
      // Behind the End-of-Table structure lies no structure, whatever the
      // maximum size still allows.
      {"after End-of-Table", Table({kEnd, Ipmi(0x01, 0xCA9)}), 0xCA2, kNoEntry},
      // The maximum size is the whole bound: no End-of-Table needed.
      {"no End-of-Table", Table({Ipmi(0x01, 0xCA9)}), 0xCA8, ""},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    model::Platform platform;
    auto published = Publish3(c.table.bytes, static_cast<uint32_t>(c.table.bytes.size()));
    Started s = Start();
    EXPECT_EQ(s.base, c.base);
    EXPECT_EQ(s.console, c.console);
  }
}

TEST(Smbios3Startup, WithBothThe2xTableIsRead) {
  model::Platform platform;
  PublishedTable two(Table({Ipmi(0x01, 0xCA5), kEnd}));
  TableBuilder three = Table({Ipmi(0x01, 0xCA9), kEnd});
  auto published = Publish3(three.bytes, static_cast<uint32_t>(three.bytes.size()));
  EXPECT_EQ(Start().base, 0xCA4);
}

// A 2.x entry point the library cannot use is no 2.x table: the 3.x one is read.
TEST(Smbios3Startup, Unusable2xEntryPointGivesWayTo3x) {
  model::Platform platform;
  EntryPointFields foreign;
  foreign.anchor = "_XX_";
  PublishedTable two(Table({Ipmi(0x01, 0xCA5), kEnd}), foreign);
  TableBuilder three = Table({Ipmi(0x01, 0xCA9), kEnd});
  auto published = Publish3(three.bytes, static_cast<uint32_t>(three.bytes.size()));
  EXPECT_EQ(Start().base, 0xCA8);
}

TEST(Smbios3Startup, MalformedEntryPointsAndTablesAreReadNoFurther) {
  TableBuilder t = Table({Ipmi(0x01, 0xCA9), kEnd});
  const auto size = static_cast<uint32_t>(t.bytes.size());
  const uint16_t ipmi_end = t.End(1);
  struct Case {
    const char *name;
    Bytes table;
    uint32_t max_size;
    std::function<void(Bytes &)> edit;
    size_t keep;
    UINT16 base;
  } cases[] = {
      {"foreign anchor", t.bytes, size, [](Bytes &ep) { ep[3] = '2'; }, 24, 0xCA2},
      // Only the anchor and the length byte are there to read.
      {"length too short, nothing behind it", t.bytes, size, [](Bytes &ep) { ep[6] = 0x17; }, 7,
       0xCA2},
      {"maximum size 0", t.bytes, 0, {}, 24, 0xCA2},
      // The table ends inside the type 38 structure: it cannot be measured.
      {"maximum size cuts type 38", Bytes(t.bytes.begin(), t.bytes.begin() + ipmi_end - 1),
       ipmi_end - 1u, {}, 24, 0xCA2},
      {"maximum size just holds type 38", Bytes(t.bytes.begin(), t.bytes.begin() + ipmi_end),
       ipmi_end, {}, 24, 0xCA8},
      // A structure whose length byte is below 4 ends the walk before it.
      {"broken first structure", Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, 6, {}, 24, 0xCA2},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    model::Platform platform;
    auto published = Publish3(c.table, c.max_size, c.edit, c.keep);
    Started s = Start();
    EXPECT_EQ(s.base, c.base);
    EXPECT_EQ(s.console, c.base == 0xCA2 ? kNoEntry : "");
  }
}

}  // namespace
}  // namespace smbios_test

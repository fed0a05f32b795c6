// The BMC's interface from the ACPI SPMI table: the RSDP and XSDT walk and
// the table's fields, every table checked before it is read. The model
// places each table flush against an inaccessible page, so a read past a
// table's end fails the test.
#include <gtest/gtest.h>

#include <functional>

#include "AcpiTables.h"
#include "DriverImage.h"
#include "acpi/Spmi.h"

namespace {

using model::AcpiTables;
using model::Bytes;
using model::SpmiFields;

struct SpmiCase {
  const char *name;
  SpmiFields fields;
  SPMI_VERDICT verdict;
  IPMI_INTERFACE_LOCATION want;            // compared when the verdict is Taken
  std::function<void(Bytes &)> edit = {};  // applied to the SPMI before it is published
};

// The checksum is set over the bytes the vector really holds, not over the table's own Length
// field, so a row can give a false Length and still have a right sum over its real bytes.
void Fix(Bytes &t) { model::FixChecksum(t.data(), static_cast<uint32_t>(t.size())); }
// Writes the ACPI header's Length, little-endian at bytes 4 to 7: 80 becomes 50 00 00 00. It
// neither resizes the vector nor mends the checksum, so Fix has to come after it.
void SetLength(Bytes &t, uint32_t length) {
  for (int i = 0; i < 4; i++) t[4 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// GoogleTest finds this by argument-dependent lookup; without it a failing row would print as raw
// bytes.
void PrintTo(const SpmiCase &c, std::ostream *os) { *os << c.name; }

class SpmiDecodeTest : public ::testing::TestWithParam<SpmiCase> {};

// The edit runs on the SPMI bytes before AcpiTables takes them. The APIC table stands first in the
// list, so the walk has to step over a table with another signature to reach the SPMI.
TEST_P(SpmiDecodeTest, NamesTheInterfaceOrRefusesTheTable) {
  const SpmiCase &c = GetParam();
  model::Platform platform(false);
  Bytes spmi = model::SpmiTable(c.fields);
  if (c.edit) c.edit(spmi);
  AcpiTables acpi({model::AcpiTable("APIC", 4, Bytes(8, 0)), spmi});
  // No row expects a 9, so a field that SpmiFind leaves unwritten can't pass for a decoded one.
  IPMI_INTERFACE_LOCATION got = {9, 9, 9, 9};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), c.verdict);
  if (c.verdict == SpmiTaken) {
    EXPECT_EQ(got.InterfaceType, c.want.InterfaceType);
    EXPECT_EQ(got.AddressSpace, c.want.AddressSpace);
    EXPECT_EQ(got.Spacing, c.want.Spacing);
    EXPECT_EQ(got.Address, c.want.Address);
  }
  if (c.verdict == SpmiNotFound) EXPECT_EQ(got.InterfaceType, 0) << "nothing read from it";
}

// The arguments follow the order in which the table is judged: interface type, address space,
// register bit width, base address. Other fields keep the defaults of SpmiFields.
SpmiFields Fields(uint8_t type, uint8_t space, uint8_t width, uint64_t address) {
  SpmiFields f;
  f.interface_type = type;
  f.space = space;
  f.bit_width = width;
  f.address = address;
  return f;
}

// Spacing is the bit width in bytes: 8, 32 and 128 give 1, 4 and 16, while 16 and 0 are refused
// except on SMBus, where the width is 0 and so is the spacing. An I/O block must end within
// 0xFFFF: BT's three ports from 0xFFFE would reach 0x10000, and KCS's second port, 16 above
// 0xFFF8, would be 0x10008.
const SpmiCase kSpmiCases[] = {
    {"KcsInIoSpace", Fields(1, 1, 8, 0xCA2), SpmiTaken, {1, 1, 1, 0xCA2}},
    {"KcsInMemorySpacing4", Fields(1, 0, 32, 0xFED40000), SpmiTaken, {1, 0, 4, 0xFED40000}},
    {"BtInIoSpacing16", Fields(3, 1, 128, 0xE4), SpmiTaken, {3, 1, 16, 0xE4}},
    {"SmicInMemoryAbove4G", Fields(2, 0, 8, 0x8C0000000), SpmiTaken, {2, 0, 1, 0x8C0000000}},
    {"SsifSlaveAddress", Fields(4, 4, 0, 0x42), SpmiTaken, {4, 4, 0, 0x42}},
    {"BadChecksum", Fields(1, 1, 8, 0xCA2), SpmiNotFound, {}, [](Bytes &t) { t[9] ^= 1; }},
    // One byte short of the standard's 65, its checksum right.
    {"ShortLength", Fields(1, 1, 8, 0xCA2), SpmiNotFound, {},
     [](Bytes &t) {
       // The byte leaves the vector too, so Length and real size agree and only the minimum length
       // is broken.
       t.pop_back();
       SetLength(t, 64);
       Fix(t);
     }},
    // A Length beyond the bytes there is never summed over that far.
    {"LengthBeyondAnyTable", Fields(1, 1, 8, 0xCA2), SpmiNotFound, {},
     [](Bytes &t) {
       SetLength(t, 0x7FFFFFFF);
       Fix(t);
     }},
    {"LongerTableAccepted", Fields(1, 1, 8, 0xCA8), SpmiTaken, {1, 1, 1, 0xCA8},
     [](Bytes &t) {
       // The 15 added zeros leave the sum alone, but the new Length changes it, hence the Fix.
       t.resize(80, 0);
       SetLength(t, 80);
       Fix(t);
     }},
    {"WrongSignature", Fields(1, 1, 8, 0xCA2), SpmiNotFound, {},
     [](Bytes &t) {
       t[3] = 'X';
       Fix(t);
     }},
    {"ReservedInterfaceType", Fields(0, 1, 8, 0xCA2), SpmiBadInterface, {}},
    {"InterfaceTypeBeyondSsif", Fields(5, 1, 8, 0xCA2), SpmiBadInterface, {}},
    {"SsifNotOnSmbus", Fields(4, 1, 8, 0xCA2), SpmiBadAddressSpace, {}},
    {"KcsOnSmbus", Fields(1, 4, 0, 0x42), SpmiBadAddressSpace, {}},
    {"PciConfigurationSpace", Fields(1, 2, 8, 0xCA2), SpmiBadAddressSpace, {}},
    {"BitWidth16", Fields(1, 1, 16, 0xCA2), SpmiBadSpacing, {}},
    {"BitWidth0", Fields(1, 1, 0, 0xCA2), SpmiBadSpacing, {}},
    {"NoAddress", Fields(1, 0, 8, 0), SpmiBadAddress, {}},
    {"IoBlockBeyond64K", Fields(3, 1, 8, 0xFFFE), SpmiBadAddress, {}},
    {"SpacedIoBlockBeyond64K", Fields(1, 1, 128, 0xFFF8), SpmiBadAddress, {}},
    {"SmbusAddressBeyondAByte", Fields(4, 4, 0, 0x142), SpmiBadAddress, {}},
    {"SmbusGeneralCallAddress", Fields(4, 4, 0, 0x01), SpmiBadAddress, {}},
};
INSTANTIATE_TEST_SUITE_P(Spmi, SpmiDecodeTest, ::testing::ValuesIn(kSpmiCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The RSDP and the XSDT are checked as the SPMI is: a fault in either
// leaves no table found.
struct WalkCase {
  const char *name;
  std::function<void(AcpiTables &)> edit;
  SPMI_VERDICT verdict;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class AcpiWalkTest : public ::testing::TestWithParam<WalkCase> {};

// The edit changes the tables after AcpiTables has built them. "Sound" is the control: the same
// tables unedited are taken, so each refusal comes from its row's edit.
TEST_P(AcpiWalkTest, ChecksRsdpAndXsdtFirst) {
  model::Platform platform(false);
  AcpiTables acpi({model::SpmiTable(Fields(1, 1, 8, 0xCA2))});
  GetParam().edit(acpi);
  IPMI_INTERFACE_LOCATION got = {};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), GetParam().verdict);
}

void SetU32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The RSDP has two checksums: byte 8 covers its first 20 bytes, byte 32 the whole structure.
// Flipping byte 32 therefore leaves the first one right. Rows that test another field mend the
// sums afterwards, or the checksum would hide the check they are meant for.
const WalkCase kWalkCases[] = {
    {"Sound", [](AcpiTables &) {}, SpmiTaken},
    {"RsdpChecksum", [](AcpiTables &a) { a.Rsdp()[8] ^= 1; }, SpmiNotFound},
    {"RsdpExtendedChecksum", [](AcpiTables &a) { a.Rsdp()[32] ^= 1; }, SpmiNotFound},
    {"RsdpSignature",
     [](AcpiTables &a) {
       a.Rsdp()[0] = 'X';
       a.FixRsdpChecksums();
     },
     SpmiNotFound},
    {"RsdpRevision0HasNoXsdt",
     [](AcpiTables &a) {
       // Byte 15 is the revision; the XSDT address exists only from revision 2 on.
       a.Rsdp()[15] = 0;
       a.FixRsdpChecksums();
     },
     SpmiNotFound},
    // The RSDP's Length claims more than is there: it is not summed over.
    {"RsdpLengthBeyondAnyTable",
     [](AcpiTables &a) {
       SetU32(a.Rsdp() + 20, 0x80000000);
       a.FixRsdpChecksums();
     },
     SpmiNotFound},
    {"RsdpLengthShort",
     [](AcpiTables &a) {
       // A Length of 20 ends before the XSDT address, which starts at byte 24.
       SetU32(a.Rsdp() + 20, 20);
       a.FixRsdpChecksums();
     },
     SpmiNotFound},
    {"XsdtChecksum", [](AcpiTables &a) { a.Xsdt()[9] ^= 1; }, SpmiNotFound},
    {"XsdtSignature",
     [](AcpiTables &a) {
       // This turns the signature into "RSDT", a table whose entries are 4 bytes wide instead of
       // 8.
       a.Xsdt()[0] = 'R';
       model::FixChecksum(a.Xsdt(), 44);
     },
     SpmiNotFound},
    // A partial entry at the XSDT's end is no entry.
    {"XsdtEntryCut",
     [](AcpiTables &a) {
       // The whole table is 44 bytes, a 36-byte header and one 8-byte entry; 43 leaves 7 bytes of
       // that entry.
       SetU32(a.Xsdt() + 4, 43);
       model::FixChecksum(a.Xsdt(), 43);
     },
     SpmiNotFound},
    {"XsdtLengthShorterThanHeader",
     [](AcpiTables &a) {
       // 30 is less than the header's 36, so an unsigned 30 - 36 would wrap to a huge entry area.
       SetU32(a.Xsdt() + 4, 30);
       model::FixChecksum(a.Xsdt(), 30);
     },
     SpmiNotFound},
};
INSTANTIATE_TEST_SUITE_P(Acpi, AcpiWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AcpiWalk, NoAcpiTablesIsNotFound) {
  model::Platform platform(false);
  IPMI_INTERFACE_LOCATION got = {};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), SpmiNotFound);
}

TEST(AcpiWalk, OnlyAnAcpi10RsdpIsNotFound) {
  model::Platform platform(false);
  AcpiTables acpi({model::SpmiTable(Fields(1, 1, 8, 0xCA2))});
  // The same RSDP under the ACPI 1.0 GUID alone.
  EFI_GUID acpi10 = ACPI_TABLE_GUID;
  // Reset comes before the add, so that the ACPI 1.0 entry is the only one the walk can find.
  platform.fw.Reset();
  platform.fw.AddConfigurationTable(acpi10, acpi.Rsdp());
  IPMI_INTERFACE_LOCATION got = {};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), SpmiNotFound);
}

// One SPMI table per interface: the first usable one in XSDT order.
TEST(AcpiWalk, FirstUsableSpmiTaken) {
  model::Platform platform(false);
  Bytes broken = model::SpmiTable(Fields(1, 1, 8, 0xCA2));
  broken[9] ^= 1;
  // The first two tables fail for different reasons, checksum and interface type. The last one is
  // usable as well, so taking the SSIF at 0x10 shows that the walk stops at the first match.
  AcpiTables acpi({broken, model::SpmiTable(Fields(0, 1, 8, 0xCA2)),
                   model::SpmiTable(Fields(4, 4, 0, 0x10)),
                   model::SpmiTable(Fields(1, 1, 8, 0xCA8))});
  IPMI_INTERFACE_LOCATION got = {};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), SpmiTaken);
  EXPECT_EQ(got.InterfaceType, IpmiInterfaceSsif);
  EXPECT_EQ(got.Address, 0x10u);
}

// Both tables are refused, the first for its spacing and the second for its type. The address
// 0xCA2 shows that the location still describes the first table, as the second one's address is 0.
TEST(AcpiWalk, NoneUsableGivesTheFirstTablesVerdict) {
  model::Platform platform(false);
  AcpiTables acpi({model::SpmiTable(Fields(1, 1, 16, 0xCA2)), model::SpmiTable(Fields(0, 1, 8, 0))});
  IPMI_INTERFACE_LOCATION got = {};
  EXPECT_EQ(SpmiFind(platform.fw.SystemTable(), &got), SpmiBadSpacing);
  EXPECT_EQ(got.Address, 0xCA2u);
}

}  // namespace

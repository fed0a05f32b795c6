// The driver's start-up step: the KCS base port from SMBIOS type 38, or the
// warning and the default 0xCA2.
#include <gtest/gtest.h>

#include <memory>

#include "DriverImage.h"
#include "SmbiosTables.h"

namespace smbios_test {
namespace {

// The console shows Print's "\n" as "\r\n".
const std::string kWarning =
    "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2\r\n";

enum class Published { Nothing, WithIpmi, WithoutIpmi, ForeignAnchor, TooShortEntryPoint };

// One row of the table test. PublishFor and PlatformTable read the first fields to build the
// firmware's tables; kcs_base and warning are what the test expects after Load.
struct StartupCase {
  const char *name;
  Published table;
  uint64_t base_address;  // of the type 38 structure
  // Counts the four-byte structure header. It is only compared with 16: above that, two more bytes
  // are appended, which makes 18.
  uint8_t ipmi_length;
  UINT16 kcs_base;
  bool warning;
};

TableBuilder PlatformTable(const StartupCase &c) {
  TableBuilder t;
  t.Add(Structure(0, 0x0000, OffsetPattern(0x18), {"Vendor", "1.0", "01/15/2026"}));
  if (c.table == Published::WithIpmi || c.table == Published::TooShortEntryPoint) {
    Bytes ipmi = {0x01, 0x20, 0x20, 0xFF};  // KCS, IPMI 2.0, BMC at 20h, no NV storage
    // Least significant byte first, as SMBIOS stores numbers: 0xCA9 becomes A9 0C and six zero
    // bytes.
    for (int i = 0; i < 8; i++) ipmi.push_back(static_cast<uint8_t>(c.base_address >> (8 * i)));
    // Header 4, leading fields 4 and address 8 make 16 bytes, so a row with 16 ends right after
    // the address.
    if (c.ipmi_length > 16) ipmi.insert(ipmi.end(), {0x00, 0x00});
    t.Add(Structure(38, 0x0026, ipmi));
  }
  t.Add(Structure(127, 0xFEFF, {}));
  return t;
}

std::unique_ptr<PublishedTable> PublishFor(const StartupCase &c) {
  if (c.table == Published::Nothing) return nullptr;
  EntryPointFields f;
  if (c.table == Published::ForeignAnchor) f.anchor = "_SM3";
  // Less than the 31 bytes of a 2.x entry point. The table behind it still holds a type 38 record,
  // so the expected warning shows that the entry point was refused, not that the record was
  // absent.
  if (c.table == Published::TooShortEntryPoint) f.length = 20;
  return std::make_unique<PublishedTable>(PlatformTable(c), f);
}

class KcsBaseFromSmbiosTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(KcsBaseFromSmbiosTest, SetsTheBaseOrWarns) {
  const StartupCase &c = GetParam();
  model::Platform platform;
  // Declared between platform and image: the table is in place when Load runs and is destroyed
  // only after the image.
  auto table = PublishFor(c);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS) << "SMBIOS never changes the entry point's result";
  IPMI_TRANSPORT_PROTOCOL *protocol = model::InstalledProtocol(image.Handle());
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->KcsBaseAddress, c.kcs_base);
  EXPECT_EQ(platform.fw.ConsoleText(), c.warning ? kWarning : "");
  // Checked before Unload, so Load itself must have freed the blocks.
  EXPECT_EQ(platform.fw.LivePoolBlocks(), 0u) << "record and entry point copy released";
  EXPECT_EQ(platform.fw.BadFrees(), 0u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

const StartupCase kStartupCases[] = {
    {"IoSpaceFlagCleared", Published::WithIpmi, 0xCA3, 18, 0xCA2, false},
    {"OtherPort", Published::WithIpmi, 0xCA9, 18, 0xCA8, false},
    {"EvenPortAsIs", Published::WithIpmi, 0xCA8, 18, 0xCA8, false},
    {"ShortStructure", Published::WithIpmi, 0xCA3, 16, 0xCA2, false},
    {"HighBitsDropped", Published::WithIpmi, 0x8000000012345CA5ull, 18, 0x5CA4, false},
    {"NoIpmiStructure", Published::WithoutIpmi, 0, 0, 0xCA2, true},
    {"NoTable", Published::Nothing, 0, 0, 0xCA2, true},
    {"NotAnSmbios2EntryPoint", Published::ForeignAnchor, 0xCA9, 18, 0xCA2, true},
    {"EntryPointTooShort", Published::TooShortEntryPoint, 0xCA9, 18, 0xCA2, true},
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Smbios, KcsBaseFromSmbiosTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The type 38 record cannot be allocated: the lookup fails, so the step warns
// and keeps the default rather than reading a record it does not have.
TEST(KcsBaseFromSmbios, RecordAllocationFailureWarns) {
  // PublishFor ignores the last two values; the expectations are written out below.
  const StartupCase c = {"", Published::WithIpmi, 0xCA9, 18, 0, false};
  constexpr UINT64 kIpmiRecordSize = 18;
  int record_allocation = -1;
  {
    // This first run, without a failure, only finds which AllocatePool call asks for the record.
    // Its objects are gone before the second platform is built.
    model::Platform platform;
    auto table = PublishFor(c);
    model::DriverImage image;
    ASSERT_EQ(image.Load(), EFI_SUCCESS);
    int allocations = 0;
    for (const model::CallRecord &call : platform.fw.Calls()) {
      if (call.call != model::Call::AllocatePool) continue;
      // Counted from zero, so the index equals the number of AllocatePool calls before this one.
      // If several ask for 18 bytes, the last counts.
      if (call.arg == kIpmiRecordSize) record_allocation = allocations;
      allocations++;
    }
    ASSERT_GE(record_allocation, 0);
  }
  model::Platform platform;
  auto table = PublishFor(c);
  // The index fits only if this run allocates in the same order as the first, hence the same case
  // for both.
  platform.fw.InjectFailure(model::Call::AllocatePool, EFI_OUT_OF_RESOURCES, record_allocation, 1);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  EXPECT_EQ(model::InstalledProtocol(image.Handle())->KcsBaseAddress, 0xCA2);
  EXPECT_EQ(platform.fw.ConsoleText(), kWarning);
  EXPECT_EQ(platform.fw.LivePoolBlocks(), 0u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

}  // namespace
}  // namespace smbios_test

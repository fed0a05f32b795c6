// The discovery order at start-up: SMBIOS type 38, else ACPI SPMI, else the
// first PCI function of class 0C07h, else the fixed default; what the
// interface protocol publishes, the one line per source the load prints, and
// the BMC answering where the interface was found.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "AcpiTables.h"
#include "BtBmc.h"
#include "DriverImage.h"
#include "PciConfig.h"
#include "SmbiosTables.h"
#include "driver/SystemInterface.h"

namespace {

using model::Bytes;

// A type 38 record: interface type, Base Address (bit 0 the I/O flag), modifier.
struct Type38 {
  uint8_t type;
  uint64_t base;
  uint8_t modifier = 0;
};

struct DiscoveryCase {
  const char *name;
  std::optional<Type38> type38;
  std::optional<model::SpmiFields> spmi;
  std::optional<model::PciConfig::Function> pci;  // at 00:02.0
  // Where the BMC model answers: KCS or BT at this I/O base (0: no BMC).
  uint8_t bmc_type;
  uint16_t bmc_base;
  // What the interface protocol publishes.
  uint8_t type;
  uint8_t space;
  uint8_t spacing;
  uint64_t address;
  const char *origin;
  UINT16 kcs_base;
  const char *console;  // the load's lines, without line ends; "" for none
};

void PrintTo(const DiscoveryCase &c, std::ostream *os) { *os << c.name; }

std::unique_ptr<smbios_test::PublishedTable> PublishType38(const Type38 &r) {
  smbios_test::TableBuilder t;
  Bytes ipmi = {r.type, 0x20, 0x20, 0xFF};
  for (int i = 0; i < 8; i++) ipmi.push_back(static_cast<uint8_t>(r.base >> (8 * i)));
  ipmi.insert(ipmi.end(), {r.modifier, 0x00});
  t.Add(smbios_test::Structure(38, 0x0026, ipmi));
  t.Add(smbios_test::Structure(127, 0xFEFF, {}));
  return std::make_unique<smbios_test::PublishedTable>(t);
}

model::SpmiFields Spmi(uint8_t type, uint8_t gas_space, uint8_t width, uint64_t address) {
  model::SpmiFields f;
  f.interface_type = type;
  f.space = gas_space;
  f.bit_width = width;
  f.address = address;
  return f;
}

model::PciConfig::Function Pci(uint8_t prog_if, uint32_t bar0) {
  model::PciConfig::Function f;
  f.prog_if = prog_if;
  f.bars[0] = bar0;
  return f;
}

// Print's "\n" is the console's "\r\n".
std::string Lines(const std::string &text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return text.empty() ? "" : out + "\r\n";
}

class DiscoveryTest : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, TakesTheFirstSourceThatDescribesAnInterface) {
  const DiscoveryCase &c = GetParam();
  model::Platform platform(false);
  auto smbios = c.type38 ? PublishType38(*c.type38) : nullptr;
  std::vector<Bytes> tables;
  if (c.spmi) tables.push_back(model::SpmiTable(*c.spmi));
  model::AcpiTables acpi(tables);
  if (c.pci) model::PciConfig::Get().Add(0, 2, 0, *c.pci);
  std::shared_ptr<model::KcsBmc> kcs;
  std::shared_ptr<model::BtBmc> bt;
  if (c.bmc_type == IpmiInterfaceKcs) {
    kcs = std::make_shared<model::KcsBmc>(c.bmc_base);
    platform.bus.Attach(kcs);
  } else if (c.bmc_type == IpmiInterfaceBt) {
    bt = std::make_shared<model::BtBmc>(c.bmc_base);
    platform.bus.Attach(bt);
  }

  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  // Start-up's one access is the CPU I/O 2 probe; discovery reads tables
  // and configuration space only.
  for (const auto &access : platform.bus.Log()) EXPECT_GE(access.service, 0) << ToString(access);
  EXPECT_EQ(platform.fw.ConsoleText(), Lines(c.console));
  static EFI_GUID interface_guid = IPMI_TRANSPORT_INTERFACE_PROTOCOL_GUID;
  auto *shown = static_cast<IPMI_TRANSPORT_INTERFACE_PROTOCOL *>(
      platform.fw.Interface(image.Handle(), interface_guid));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Revision, IPMI_TRANSPORT_INTERFACE_REVISION);
  EXPECT_EQ(shown->InterfaceType, c.type);
  EXPECT_EQ(shown->AddressSpace, c.space);
  EXPECT_EQ(shown->RegisterSpacing, c.spacing);
  EXPECT_EQ(shown->Address, c.address);
  EXPECT_STREQ(reinterpret_cast<const char *>(shown->Origin), c.origin);
  IPMI_TRANSPORT_PROTOCOL *proto = model::InstalledProtocol(image.Handle());
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->KcsBaseAddress, c.kcs_base);

  if (c.bmc_type != 0) {
    ASSERT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
    UINT8 netfn, lun, cmd, cc, data[32];
    UINT32 size = sizeof data;
    EXPECT_EQ(proto->ReceiveResponse(proto, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
    EXPECT_EQ(cc, 0x00);
    EXPECT_EQ(size, 11u);
  }
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  EXPECT_EQ(platform.fw.LivePoolBlocks(), 0u);
}

constexpr uint8_t kKcs = IpmiInterfaceKcs, kBt = IpmiInterfaceBt, kSmic = IpmiInterfaceSmic;
constexpr uint8_t kIo = IPMI_INTERFACE_SPACE_IO, kMem = IPMI_INTERFACE_SPACE_MEMORY;
constexpr uint8_t kSmbus = IPMI_INTERFACE_SPACE_SMBUS;
constexpr uint8_t kGasMem = 0, kGasIo = 1, kGasSmbus = 4;

const DiscoveryCase kCases[] = {
    {"NothingDescribed", {}, {}, {}, kKcs, 0xCA2, 0, kIo, 1, 0xCA2, "fixed default", 0xCA2,
     "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2"},
    {"Type38", Type38{kKcs, 0xCA9}, {}, {}, kKcs, 0xCA8, kKcs, kIo, 1, 0xCA8,
     "from SMBIOS type 38", 0xCA8, ""},
    // QEMU's pci-ipmi-kcs and pci-ipmi-bt as OVMF leaves them.
    {"PciKcs", {}, {}, Pci(0x01, 0x6061), kKcs, 0x6060, kKcs, kIo, 1, 0x6060, "from PCI 00:02.0",
     0x6060, ""},
    {"PciBt", {}, {}, Pci(0x02, 0x6061), kBt, 0x6060, kBt, kIo, 1, 0x6060, "from PCI 00:02.0",
     0x6060, ""},
    // SPMI comes before PCI.
    {"SpmiBeforePci", {}, Spmi(kKcs, kGasIo, 8, 0xCA8), Pci(0x01, 0x6061), kKcs, 0xCA8, kKcs,
     kIo, 1, 0xCA8, "from ACPI SPMI", 0xCA8, ""},
    {"SpmiBt", {}, Spmi(kBt, kGasIo, 8, 0xE4), {}, kBt, 0xE4, kBt, kIo, 1, 0xE4,
     "from ACPI SPMI", 0xE4, ""},
    // Registers anywhere: no KCS port to name.
    {"SpmiMemorySpacing4", {}, Spmi(kKcs, kGasMem, 32, 0xFED40000), {}, 0, 0, kKcs, kMem, 4,
     0xFED40000, "from ACPI SPMI", 0, ""},
    {"SpmiSmicSpacing16", {}, Spmi(kSmic, kGasIo, 128, 0xCA0), {}, 0, 0, kSmic, kIo, 16, 0xCA0,
     "from ACPI SPMI", 0xCA0, ""},
    // The table's 8-bit address made the 7-bit one; no SMBus host controller yet.
    {"SpmiSsif", {}, Spmi(IpmiInterfaceSsif, kGasSmbus, 0, 0x84), {}, 0, 0, IpmiInterfaceSsif,
     kSmbus, 0, 0x42, "from ACPI SPMI", 0,
     "Warning: SSIF BMC at SMBus address 0x42 waits for an SMBus host controller protocol "
     "(load SmbusHc.efi)"},
    {"Type38AndSpmiAgree", Type38{kKcs, 0xCA3}, Spmi(kKcs, kGasIo, 8, 0xCA2), {}, kKcs, 0xCA2,
     kKcs, kIo, 1, 0xCA2, "from SMBIOS type 38", 0xCA2, ""},
    {"Type38HoldsOverSpmi", Type38{kKcs, 0xCA3}, Spmi(kBt, kGasIo, 8, 0xE4), {}, kKcs, 0xCA2,
     kKcs, kIo, 1, 0xCA2, "from SMBIOS type 38", 0xCA2,
     "Warning: ACPI SPMI names BT at I/O 0xE4, SMBIOS type 38 KCS at I/O 0xCA2 - using SMBIOS "
     "type 38"},
    {"Type38RefusedSpmiTaken", Type38{kSmic, 0xCA9}, Spmi(kKcs, kGasIo, 8, 0xCA2), {}, kKcs,
     0xCA2, kKcs, kIo, 1, 0xCA2, "from ACPI SPMI", 0xCA2,
     "Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at "
     "0xCA9-0xCAB) - using KCS at I/O 0xCA2 from ACPI SPMI"},
    {"SpmiRefusedPciTaken", {}, Spmi(kKcs, kGasIo, 16, 0xCA2), Pci(0x01, 0x6061), kKcs, 0x6060,
     kKcs, kIo, 1, 0x6060, "from PCI 00:02.0", 0x6060,
     "Warning: ACPI SPMI table refused (register bit width not 8, 32 or 128) - using KCS at I/O "
     "0x6060 from PCI 00:02.0"},
    // A command written into RAM would corrupt it: the next source is asked.
    {"SpmiRegistersInRam", {}, Spmi(kKcs, kGasMem, 8, 0x10000000), Pci(0x01, 0x6061), kKcs,
     0x6060, kKcs, kIo, 1, 0x6060, "from PCI 00:02.0", 0x6060,
     "Warning: ACPI SPMI KCS registers at 0x10000000 are in system memory - using KCS at I/O "
     "0x6060 from PCI 00:02.0"},
    {"PciBarInRam", {}, {}, Pci(0x01, 0x10000000), 0, 0, 0, kIo, 1, 0xCA2, "fixed default", 0xCA2,
     "Warning: PCI 00:02.0 KCS interface's BAR0 at 0x10000000 is in system memory - using fixed "
     "value of 0xCA2"},
    {"PciBarUnassigned", {}, {}, Pci(0x01, 0x1), kKcs, 0xCA2, 0, kIo, 1, 0xCA2, "fixed default",
     0xCA2,
     "Warning: PCI 00:02.0 KCS interface's BAR0 unassigned or not decoded - using fixed value "
     "of 0xCA2"},
};
INSTANTIATE_TEST_SUITE_P(Discovery, DiscoveryTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A table with a bad checksum describes nothing: the next source is asked.
TEST(Discovery, SpmiWithBadChecksumFallsToPci) {
  model::Platform platform(false);
  Bytes spmi = model::SpmiTable(Spmi(kBt, kGasIo, 8, 0xE4));
  spmi[9] ^= 0x55;
  model::AcpiTables acpi({spmi});
  model::PciConfig::Get().Add(0, 2, 0, Pci(0x01, 0x6061));
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char *>(IpmiInterfaceInstance.Origin), "from PCI 00:02.0");
  EXPECT_EQ(platform.fw.ConsoleText(), "");
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

// The fixed default's probe at the first request is published too.
TEST(Discovery, FixedDefaultProbePublishesSmic) {
  model::Platform platform(false);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  EXPECT_EQ(IpmiInterfaceInstance.InterfaceType, IPMI_INTERFACE_TYPE_UNKNOWN);
  IPMI_TRANSPORT_PROTOCOL *proto = model::InstalledProtocol(image.Handle());
  proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0);  // nothing answers
  EXPECT_EQ(IpmiInterfaceInstance.InterfaceType, IPMI_INTERFACE_TYPE_SMIC);
  EXPECT_EQ(IpmiInterfaceInstance.Address, 0xCA9u);
  EXPECT_STREQ(reinterpret_cast<const char *>(IpmiInterfaceInstance.Origin), "fixed default");
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

}  // namespace

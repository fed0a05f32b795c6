// The BMC on PCI: the class 0C07h scan through the root bridge's
// configuration access, and BAR0 decoded.
#include <gtest/gtest.h>

#include <vector>

#include "DriverImage.h"
#include "PciConfig.h"
#include "hw/PciIpmi.h"

namespace {

using model::PciConfig;
using Function = PciConfig::Function;

// The class codes stay at Function's defaults, which the scan accepts as IPMI. Command 0007h has
// I/O decoding (bit 0) and memory decoding (bit 1) on; a case turns one off by passing 0006h or
// 0005h.
Function Ipmi(uint8_t prog_if, uint32_t bar0, uint32_t bar1 = 0, uint16_t command = 0x0007) {
  Function f;
  f.prog_if = prog_if;
  f.command = command;
  f.bars[0] = bar0;
  f.bars[1] = bar1;
  return f;
}

struct BarCase {
  const char *name;
  Function function;
  PCI_IPMI_VERDICT verdict;
  uint8_t bar_kind;
  IPMI_INTERFACE_LOCATION want;  // compared when the verdict is Taken
};

void PrintTo(const BarCase &c, std::ostream *os) { *os << c.name; }

class PciBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(PciBarTest, DecodesBar0) {
  const BarCase &c = GetParam();
  model::Platform platform(false);
  PciConfig::Get().Add(0, 2, 0, c.function);
  PCI_IPMI_FUNCTION found = {};
  EXPECT_EQ(PciFindIpmi(platform.bus.RootBridge(), &found), c.verdict);
  EXPECT_EQ(found.BarKind, c.bar_kind);
  // The function is filled in for every verdict in the table, not only for Taken, so a refused
  // device can still be named.
  EXPECT_EQ(found.Device, 2);
  if (c.verdict == PciIpmiTaken) {
    EXPECT_EQ(found.Location.InterfaceType, c.want.InterfaceType);
    EXPECT_EQ(found.Location.AddressSpace, c.want.AddressSpace);
    EXPECT_EQ(found.Location.Spacing, 1);
    EXPECT_EQ(found.Location.Address, c.want.Address);
  }
}

// The low BAR bits give the kind and are masked off the address: 6061h has bit 0 set, so it is I/O
// at 6060h. C000000Ch has type bits 10b, so BAR1 is the upper half and 8h gives 8C0000000h; C8002h
// has the reserved type 01b. FFFFFFFDh is I/O at FFFFFFFCh, past the 64K of ports. Prog-if 0, 1
// and 2 become interface types 2, 1 and 3.
const BarCase kBarCases[] = {
    // QEMU's pci-ipmi-kcs as OVMF leaves it.
    {"KcsIoBar", Ipmi(0x01, 0x6061), PciIpmiTaken, PciBarIo, {1, 1, 1, 0x6060}},
    {"BtMemory32", Ipmi(0x02, 0xFEBF1000), PciIpmiTaken, PciBarMemory32, {3, 0, 1, 0xFEBF1000}},
    {"SmicMemory64", Ipmi(0x00, 0xC000000C, 0x8), PciIpmiTaken, PciBarMemory64,
     {2, 0, 1, 0x8C0000000}},
    {"Memory64Below4G", Ipmi(0x01, 0xFEBF0004, 0), PciIpmiTaken, PciBarMemory64,
     {1, 0, 1, 0xFEBF0000}},
    {"UnassignedIoBar", Ipmi(0x01, 0x00000001), PciIpmiUnassigned, PciBarUnassigned, {}},
    {"UnassignedMemoryBar", Ipmi(0x01, 0x00000000), PciIpmiUnassigned, PciBarUnassigned, {}},
    {"Unassigned64BitBar", Ipmi(0x01, 0x0000000C, 0), PciIpmiUnassigned, PciBarUnassigned, {}},
    {"ReservedMemoryType", Ipmi(0x01, 0x000C8002), PciIpmiUnassigned, PciBarReserved, {}},
    {"IoDecodeOff", Ipmi(0x01, 0x6061, 0, 0x0006), PciIpmiUnassigned, PciBarIo, {}},
    {"MemoryDecodeOff", Ipmi(0x02, 0xFEBF1000, 0, 0x0005), PciIpmiUnassigned, PciBarMemory32, {}},
    {"BtBlockBeyond64K", Ipmi(0x02, 0xFFFFFFFD), PciIpmiBadAddress, PciBarIo, {}},
};
// Test names may hold only letters, digits and underscores and must be unique in the suite, which
// binds the name column.
INSTANTIATE_TEST_SUITE_P(Pci, PciBarTest, ::testing::ValuesIn(kBarCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct Found {
  PCI_IPMI_VERDICT verdict;
  PCI_IPMI_FUNCTION function;
};
Found Scan(model::Platform &platform) {
  Found f = {};
  f.verdict = PciFindIpmi(platform.bus.RootBridge(), &f.function);
  return f;
}

std::string Where(const PCI_IPMI_FUNCTION &f) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%02X.%X", f.Bus, f.Device, f.Function);
  return text;
}

struct Placed {
  uint8_t bus, device, function;
  Function config;
};

struct ScanCase {
  const char *name;
  std::vector<Placed> placed;
  PCI_IPMI_VERDICT verdict;
  const char *where;  // bus:device.function found, when not NotFound
};

void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.name; }

class PciScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PciScanTest, FindsTheFirstIpmiFunction) {
  const ScanCase &c = GetParam();
  model::Platform platform(false);
  // Functions are added in table order, which need not be bus order: LowestDeviceFirst adds device
  // 3 before device 2 and still expects 2.
  for (const Placed &p : c.placed) PciConfig::Get().Add(p.bus, p.device, p.function, p.config);
  Found f = Scan(platform);
  EXPECT_EQ(f.verdict, c.verdict);
  // For NotFound where is null, and comparing a std::string with a null pointer is undefined, so
  // the check is skipped.
  if (c.verdict != PciIpmiNotFound) EXPECT_EQ(Where(f.function), c.where);
}

// Bit 7 of header_type marks a multi-function device: 80h on function 0 is what lets the scan go
// on to function 5.
Function Other(uint8_t base, uint8_t sub, uint8_t header_type = 0) {
  Function f;
  f.base_class = base;
  f.subclass = sub;
  f.prog_if = 0;
  f.header_type = header_type;
  return f;
}

// In BehindBridges the scan goes over 00:1C.0 to bus 1 and over 01:00.0 to buses 2 and 3. No
// bridge sits on bus 2, so bus 3 is found only if the whole forwarded range is searched.
const ScanCase kScanCases[] = {
    {"EmptyBus", {}, PciIpmiNotFound, nullptr},
    // An SMBus controller is no BMC.
    {"OnlyOtherClasses", {{0, 0, 0, Other(0x06, 0x00)}, {0, 0x1F, 3, Other(0x0C, 0x05)}},
     PciIpmiNotFound, nullptr},
    // Prog-if 03h is none of SMIC, KCS and BT.
    {"UnknownProgIf", {{0, 2, 0, Ipmi(0x03, 0x6061)}}, PciIpmiNotFound, nullptr},
    {"LowestDeviceFirst", {{0, 3, 0, Ipmi(0x02, 0x6081)}, {0, 2, 0, Ipmi(0x01, 0x6061)}},
     PciIpmiTaken, "00:02.0"},
    {"UnusableFirstPassedOver", {{0, 2, 0, Ipmi(0x01, 0x1)}, {0, 3, 0, Ipmi(0x02, 0x6081)}},
     PciIpmiTaken, "00:03.0"},
    {"NoneUsableNamesTheFirst", {{0, 4, 0, Ipmi(0x01, 0x1)}, {0, 5, 0, Ipmi(0x02, 0x0)}},
     PciIpmiUnassigned, "00:04.0"},
    {"MultiFunctionDevice",
     {{0, 0x1F, 0, Other(0x06, 0x01, 0x80)}, {0, 0x1F, 5, Ipmi(0x01, 0xCA3)}}, PciIpmiTaken,
     "00:1F.5"},
    // Without the multi-function bit, functions above 0 are not looked at.
    {"SingleFunctionDevice", {{0, 0x1F, 0, Other(0x06, 0x01)}, {0, 0x1F, 5, Ipmi(0x01, 0xCA3)}},
     PciIpmiNotFound, nullptr},
    {"BehindBridges",
     {{0, 0x1C, 0, PciConfig::Bridge(1, 3)},
      {1, 0, 0, PciConfig::Bridge(2, 3)},
      {3, 0, 0, Ipmi(0x01, 0xE001)}},
     PciIpmiTaken, "03:00.0"},
    // A bus no bridge forwards to is not reached.
    {"UnreachableBus", {{4, 0, 0, Ipmi(0x01, 0xE001)}}, PciIpmiNotFound, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Pci, PciScanTest, ::testing::ValuesIn(kScanCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PciScan, FailingConfigurationReadsAreNoDevice) {
  model::Platform platform(false);
  PciConfig::Get().Add(0, 2, 0, Ipmi(0x01, 0x6061));
  // The last two arguments skip no call and set no end, so every configuration read fails although
  // the function is there.
  platform.fw.InjectFailure(model::Call::PciConfigRead, EFI_DEVICE_ERROR, 0, -1);
  EXPECT_EQ(Scan(platform).verdict, PciIpmiNotFound);
}

// Only configuration space is read: no register of a device is touched
// while looking.
TEST(PciScan, TouchesNoPort) {
  model::Platform platform(false);
  // This bridge forwards bus 1 alone, which makes buses 0 and 1 the two counted below. The limit
  // is 80 reads; trying all eight functions of every slot would take 512.
  PciConfig::Get().Add(0, 0x1C, 0, PciConfig::Bridge(1, 1));
  PciConfig::Get().Add(1, 0, 0, Ipmi(0x01, 0x6061));
  EXPECT_EQ(Scan(platform).verdict, PciIpmiTaken);
  EXPECT_TRUE(platform.bus.Log().empty());
  EXPECT_EQ(platform.fw.CountCalls(model::Call::PciConfigWrite), 0u);
  // Two buses of 32 device slots; a few more reads for each function there.
  EXPECT_LE(PciConfig::Get().Reads(), 2u * 32 + 16);
}

}  // namespace

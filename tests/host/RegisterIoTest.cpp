// Register accessors and the CPU I/O 2 search.
#include "BtBmc.h"
#include "DriverFixture.h"
#include "hw/RegisterIo.h"

using namespace host;
using model::AlwaysReturn;
using model::Call;

namespace {

constexpr EFI_STATUS kWarning = EFI_WARN_DELETE_FAILURE;

// A register that remembers what was written to it.
struct Latch : model::PortDevice {
  uint8_t value = 0x5A;
  std::vector<uint8_t> writes;
  bool Claims(uint64_t p) const override { return p == 0x80; }
  uint8_t Read(uint64_t) override { return value; }
  void Write(uint64_t, uint8_t v) override { writes.push_back(v), value = v; }
};

TEST(PortAccess, RootBridgeFirstThenCpuIo2) {
  struct Case {
    EFI_STATUS root, cpu;
    uint8_t read;           // what RegisterRead returns
    size_t cpu_calls;       // per access
    size_t bus_writes;      // times the written byte reached the port
    EFI_STATUS write;       // what RegisterWrite returns
  } cases[] = {
      {EFI_SUCCESS, EFI_SUCCESS, 0x5A, 0, 1, EFI_SUCCESS},
      {kWarning, EFI_SUCCESS, 0x5A, 1, 2, EFI_SUCCESS},   // a warning is not success
      {EFI_DEVICE_ERROR, EFI_SUCCESS, 0x5A, 1, 1, EFI_SUCCESS},
      {kWarning, EFI_DEVICE_ERROR, 0x5A, 1, 1, EFI_DEVICE_ERROR},  // buffer not reset
      {EFI_DEVICE_ERROR, EFI_UNSUPPORTED, 0, 1, 0, EFI_UNSUPPORTED},
  };
  for (auto &c : cases) {
    Rig rig;
    auto latch = std::make_shared<Latch>();
    rig.bus().Attach(latch);
    rig.bus().SetRootBridgePolicy(AlwaysReturn(c.root));
    rig.bus().SetCpuIoPolicy(0, AlwaysReturn(c.cpu));
    REGISTER_ACCESS port = RegisterAccess({IpmiInterfaceKcs, IpmiSpaceIo, 1, 0x80});
    EXPECT_EQ(RegisterRead(port, 0x80), c.read);
    EXPECT_EQ(rig.fw().CountCalls(Call::CpuIoRead), c.cpu_calls);
    EXPECT_EQ(RegisterWrite(port, 0x80, 0xA7), c.write);
    EXPECT_EQ(latch->writes, Bytes(c.bus_writes, 0xA7));
    EXPECT_EQ(rig.fw().CountCalls(Call::CpuIoWrite), c.cpu_calls);
  }
}

// The transports reach their registers wherever the platform puts them: in
// memory space through the root bridge's Mem access, in either space 4 or 16
// bytes apart; KcsBaseAddress names an I/O base only.
TEST(RegisterBlock, TransportsReachSpacedRegistersInEitherSpace) {
  struct Case {
    const char *name;
    uint8_t type;
    bool memory;
    uint64_t base;
    uint8_t spacing;
  } cases[] = {
      {"KCS in memory, 4 apart", IpmiInterfaceKcs, true, 0xFED40000, 4},
      {"KCS in I/O, 16 apart", IpmiInterfaceKcs, false, 0xCA0, 16},
      {"BT in memory, 16 apart", IpmiInterfaceBt, true, 0xFE000010, 16},
      {"BT in I/O, 4 apart", IpmiInterfaceBt, false, 0xE4, 4},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(false);
    bool bt = c.type == IpmiInterfaceBt;
    std::shared_ptr<model::PortDevice> bmc;
    if (bt) bmc = std::make_shared<model::BtBmc>(0xE4);
    else bmc = std::make_shared<model::KcsBmc>(0xCA2);
    unsigned registers = bt ? 3 : 2;
    rig.bus().Attach(std::make_shared<model::Relocated>(bmc, bt ? 0xE4 : 0xCA2, c.memory, c.base,
                                                        c.spacing, registers));
    IPMI_INTERFACE_DISCOVERY found = {
        {c.type, static_cast<UINT8>(c.memory ? IpmiSpaceMemory : IpmiSpaceIo), c.spacing, c.base},
        "here"};
    SystemInterfaceUse(&found);
    EXPECT_EQ(rig.proto()->KcsBaseAddress, c.memory ? 0 : c.base);
    ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);
    auto r = rig.Receive(32);
    ASSERT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.size, 11u);
    ASSERT_FALSE(rig.bus().Log().empty());
    for (auto &a : rig.bus().Log()) {
      EXPECT_EQ(a.memory, c.memory);
      EXPECT_EQ((a.port - c.base) % c.spacing, 0u) << std::hex << a.port;
      EXPECT_LT((a.port - c.base) / c.spacing, registers) << std::hex << a.port;
    }
    rig.ExpectNothingLeaked();
  }
}

TEST(IoSearch, ChoosesFirstCpuIo2WhoseProbeOfCa3Succeeds) {
  struct Case {
    std::vector<EFI_STATUS> probes;  // each instance's answer to its probe
    int handle_protocol_fails_from;  // -1: never
    EFI_STATUS load;
    int chosen;
  } cases[] = {
      {{EFI_SUCCESS}, -1, EFI_SUCCESS, 0},
      {{EFI_DEVICE_ERROR, EFI_SUCCESS}, -1, EFI_SUCCESS, 1},
      {{kWarning, EFI_SUCCESS}, -1, EFI_SUCCESS, 1},           // a warning fails the probe
      {{EFI_DEVICE_ERROR}, -1, EFI_SUCCESS, 0},                // kept although its probe failed
      {{EFI_DEVICE_ERROR, EFI_DEVICE_ERROR}, -1, EFI_SUCCESS, 1},
      {{EFI_DEVICE_ERROR, EFI_SUCCESS}, 1, EFI_UNSUPPORTED, -1},  // last HandleProtocol decides
      {{EFI_SUCCESS, EFI_SUCCESS}, 0, EFI_UNSUPPORTED, -1},
  };
  for (auto &c : cases) {
    model::Platform p;
    for (size_t k = 1; k < c.probes.size(); k++) {
      int index = p.bus.AddCpuIo2();
      EFI_HANDLE h = nullptr;
      p.fw.Install(&h, CpuIo2Guid, p.bus.CpuIo(index));
    }
    for (size_t k = 0; k < c.probes.size(); k++) {
      EFI_STATUS probe = c.probes[k];
      p.bus.SetCpuIoPolicy(static_cast<int>(k), [probe](bool, uint64_t port) {
        return port == 0xCA3 ? probe : EFI_SUCCESS;
      });
    }
    if (c.handle_protocol_fails_from >= 0)
      p.fw.InjectFailure(Call::HandleProtocol, EFI_UNSUPPORTED, c.handle_protocol_fails_from, -1, &CpuIo2Guid);
    model::DriverImage image;
    EXPECT_EQ(image.Load(), c.load);
    if (c.chosen >= 0) EXPECT_EQ(CpuIo2, p.bus.CpuIo(c.chosen));
    // The search probes port 0xCA3 of each candidate up to the one it keeps.
    size_t probes = 0;
    for (auto &call : p.fw.Calls()) probes += call.call == Call::CpuIoRead && call.arg == 0xCA3;
    size_t expected = c.chosen >= 0 ? static_cast<size_t>(c.chosen) + 1 : c.handle_protocol_fails_from;
    EXPECT_EQ(probes, expected);
    if (c.load == EFI_SUCCESS) EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  }
}

}  // namespace

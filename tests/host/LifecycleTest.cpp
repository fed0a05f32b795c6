// Entry point, runtime start-up and unload: step order, failure results,
// console texts, and what is left installed or allocated.
#include "DriverFixture.h"
#include "driver/Pool.h"

using namespace host;
using model::Call;

namespace {

TEST(Entry, FailuresStopStartUpWithTheirStatus) {
  struct Case {
    const char *name;
    std::function<void(model::Platform &)> arrange;
    EFI_STATUS status;
    bool watchdog_off;  // start-up reached the runtime
  } cases[] = {
      {"protocol already on a handle",
       [](model::Platform &p) {
         static IPMI_TRANSPORT_PROTOCOL other;
         EFI_HANDLE h = nullptr;
         p.fw.Install(&h, TransportGuid, &other);
       },
       EFI_ALREADY_STARTED, false},
      {"handle search fails",
       [](model::Platform &p) {
         p.fw.InjectFailure(Call::LocateHandle, EFI_DEVICE_ERROR, 0, 1, &TransportGuid);
       },
       EFI_ALREADY_STARTED, false},
      {"no PCI root bridge I/O",
       [](model::Platform &p) {
         p.fw.Uninstall(p.fw.HandlesWith(RootBridgeGuid)[0], RootBridgeGuid, p.bus.RootBridge());
       },
       EFI_NOT_FOUND, false},
      {"no CPU I/O 2",
       [](model::Platform &p) {
         p.fw.Uninstall(p.fw.HandlesWith(CpuIo2Guid)[0], CpuIo2Guid, p.bus.CpuIo(0));
       },
       EFI_NOT_FOUND, false},
      {"no loaded-image protocol",
       [](model::Platform &p) {
         p.fw.InjectFailure(Call::HandleProtocol, EFI_UNSUPPORTED, 0, -1, &LoadedImageGuid);
       },
       EFI_LOAD_ERROR, false},
      {"installation fails",
       [](model::Platform &p) {
         p.fw.InjectFailure(Call::InstallProtocolInterface, EFI_OUT_OF_RESOURCES, 0, 1, &TransportGuid);
       },
       EFI_OUT_OF_RESOURCES, true},
      {"installation of the interface's description fails",
       [](model::Platform &p) {
         p.fw.InjectFailure(Call::InstallProtocolInterface, EFI_OUT_OF_RESOURCES, 0, 1, &InterfaceGuid);
       },
       EFI_OUT_OF_RESOURCES, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    model::Platform p;
    c.arrange(p);
    size_t before = p.fw.LivePoolBlocks();
    model::DriverImage image;
    EXPECT_EQ(image.Load(), c.status);
    EXPECT_EQ(model::InstalledProtocol(image.Handle()), nullptr);
    EXPECT_EQ(p.fw.CountCalls(Call::SetWatchdogTimer), c.watchdog_off ? 1u : 0u);
    EXPECT_EQ(p.fw.LivePoolBlocks(), before);
    EXPECT_EQ(p.fw.ConsoleText(), "");
    EXPECT_TRUE(p.bmc->Requests().empty());
    EXPECT_TRUE(p.fw.HandlesWith(InterfaceGuid).empty()) << "nothing left installed";
  }
}

TEST(Entry, StartsInOrderAndInstallsTheStaticInstanceOnItsImageHandle) {
  model::Platform p;
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  std::string order;
  for (auto &c : p.fw.Calls()) {
    if (c.call == Call::CpuIoRead) order += "probe(" + std::to_string(c.arg) + ") ";
    if (c.call == Call::SetWatchdogTimer) order += "watchdog(" + std::to_string(c.arg) + ") ";
    if (c.call == Call::InstallProtocolInterface) order += "install ";
  }
  // The interface's description, then the transport.
  EXPECT_EQ(order, "probe(3235) watchdog(0) install install ");  // 3235 = 0xCA3
  auto *proto = model::InstalledProtocol(image.Handle());
  ASSERT_EQ(proto, &IpmiTransportInstance);
  EXPECT_EQ(proto->Revision, 0x00010002u);
  EXPECT_EQ(proto->KcsBaseAddress, 0xCA2);
  EXPECT_NE(image.LoadedImage()->Unload, nullptr);
  EXPECT_EQ(p.fw.HandlesWith(TransportGuid).size(), 1u);
  EXPECT_EQ(p.fw.Interface(image.Handle(), InterfaceGuid), &IpmiInterfaceInstance);
  EXPECT_EQ(p.fw.ConsoleText(), NoSmbiosWarning);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  EXPECT_TRUE(p.fw.HandlesWith(InterfaceGuid).empty());
}

TEST(Entry, OldFirmwareGetsTheMessageAndTheImageExits) {
  model::Platform p;
  p.fw.SystemTable()->Hdr.Revision = 0x00010002;
  model::DriverImage image;
  EXPECT_EQ(image.Load(), EFI_UNSUPPORTED);
  EXPECT_TRUE(image.Exited());
  EXPECT_EQ(p.fw.ConsoleText(), "Please start this image in EFI higher version \r\n");
  EXPECT_EQ(model::InstalledProtocol(image.Handle()), nullptr);
  EXPECT_EQ(p.fw.CountCalls(Call::SetWatchdogTimer), 0u);
  // 1.10 is the oldest revision accepted.
  model::Platform q;
  q.fw.SystemTable()->Hdr.Revision = 0x0001000A;
  model::DriverImage accepted;
  EXPECT_EQ(accepted.Load(), EFI_SUCCESS);
}

TEST(Entry, SecondLoadIsRefusedAndChangesNothing) {
  Rig rig;
  ASSERT_EQ(rig.Send(0x06, 0, 0x01), EFI_SUCCESS);  // an exchange half way
  model::DriverImage second;
  EXPECT_EQ(second.Load(), EFI_ALREADY_STARTED);
  EXPECT_EQ(rig.fw().HandlesWith(TransportGuid).size(), 1u);
  auto r = rig.Receive(32);
  EXPECT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.size, 11u);
  rig.ExpectNothingLeaked();
}

TEST(Unload, RemovesTheProtocolAndAReloadStartsAfresh) {
  model::Platform p;
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  auto *proto = model::InstalledProtocol(image.Handle());
  proto->KcsBaseAddress = 0xCA8;
  p.fw.ClearConsole();
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  EXPECT_TRUE(p.fw.HandlesWith(TransportGuid).empty());
  EXPECT_EQ(p.fw.ConsoleText(), "");

  model::DriverImage again;
  ASSERT_EQ(again.Load(), EFI_SUCCESS);
  proto = model::InstalledProtocol(again.Handle());
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->KcsBaseAddress, 0xCA2);
  EXPECT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
  UINT8 netfn, lun, cmd, cc, data[16];
  UINT32 size = sizeof data;
  EXPECT_EQ(proto->ReceiveResponse(proto, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
  EXPECT_EQ(again.Unload(), EFI_SUCCESS);
}

// A driver holding the protocol BY_DRIVER makes the uninstall fail: the
// handler says so and releases nothing, and the protocol keeps working.
// So for the interface's description, which goes after the transport: the
// transport is put back.
TEST(Unload, FailedUninstallKeepsTheImageAndSaysSo) {
  for (EFI_GUID *held_guid : {&TransportGuid, &InterfaceGuid}) {
    SCOPED_TRACE(held_guid == &TransportGuid ? "transport held" : "description held");
    model::Platform p;
    model::DriverImage image;
    ASSERT_EQ(image.Load(), EFI_SUCCESS);
    void *held = AllocateZeroed(16);
    static_cast<uint8_t *>(held)[0] = 0x5A;
    size_t blocks = p.fw.LivePoolBlocks();
    p.fw.ClearConsole();
    p.fw.InjectFailure(Call::UninstallProtocolInterface, EFI_ACCESS_DENIED, 0, 1, held_guid);
    EXPECT_EQ(image.Unload(), EFI_ACCESS_DENIED);
    // Print turns "\n" into the console's "\r\n".
    EXPECT_EQ(p.fw.ConsoleText(), "Error 800000000000000F unloading interface\r\n");
    EXPECT_TRUE(image.Loaded());
    EXPECT_EQ(p.fw.LivePoolBlocks(), blocks);
    EXPECT_EQ(static_cast<uint8_t *>(held)[0], 0x5A);
    EXPECT_EQ(p.fw.Interface(image.Handle(), InterfaceGuid), &IpmiInterfaceInstance);
    auto *proto = model::InstalledProtocol(image.Handle());
    ASSERT_NE(proto, nullptr);
    UINT8 netfn, lun, cmd, cc, data[16];
    UINT32 size = sizeof data;
    EXPECT_EQ(proto->SendCommand(proto, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
    EXPECT_EQ(proto->ReceiveResponse(proto, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
    EXPECT_EQ(image.Unload(), EFI_SUCCESS);
    EXPECT_TRUE(p.fw.HandlesWith(TransportGuid).empty());
    EXPECT_TRUE(p.fw.HandlesWith(InterfaceGuid).empty());
    EXPECT_EQ(p.fw.LivePoolBlocks(), blocks - 1);
  }
}

TEST(Unload, TeardownReleasesBlocksStillHeld) {
  model::Platform p;
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  size_t before = p.fw.LivePoolBlocks();
  void *a = AllocateZeroed(10);
  void *b = AllocateZeroed(0);
  void *c = AllocateZeroed(300);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(c), static_cast<uint8_t *>(c) + 300), Bytes(300, 0));
  PoolFree(b);  // unlinking from the middle keeps the others recorded
  EXPECT_EQ(p.fw.LivePoolBlocks(), before + 2);
  EXPECT_EQ(p.fw.PoolType(static_cast<uint8_t *>(a) - sizeof(POOL_BLOCK)), EfiBootServicesData);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
  EXPECT_EQ(p.fw.LivePoolBlocks(), before);
  EXPECT_EQ(p.fw.BadFrees(), 0u);
}

TEST(Pool, FreeOfAPointerNeverAllocatedTouchesNothing) {
  model::Platform p;
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  void *held = AllocateZeroed(8);
  size_t before = p.fw.LivePoolBlocks();
  uint8_t foreign[48] = {0x5A};
  PoolFree(foreign + sizeof(POOL_BLOCK));
  PoolFree(nullptr);
  EXPECT_EQ(foreign[0], 0x5A);
  EXPECT_EQ(p.fw.LivePoolBlocks(), before);
  EXPECT_EQ(p.fw.BadFrees(), 0u);
  PoolFree(held);
  EXPECT_EQ(p.fw.LivePoolBlocks(), before - 1);
}

}  // namespace

// A loaded driver on the host platform, with helpers to read the port log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverImage.h"
#include "driver/IpmiProtocol.h"
#include "driver/Pool.h"
#include "ipmi/Transport.h"

namespace host {

using model::Bytes;

inline EFI_GUID TransportGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
inline EFI_GUID InterfaceGuid = IPMI_TRANSPORT_INTERFACE_PROTOCOL_GUID;
inline EFI_GUID RootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
inline EFI_GUID CpuIo2Guid = EFI_CPU_IO2_PROTOCOL_GUID;
inline EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

// What start-up prints on a platform without SMBIOS (the host model publishes
// none unless a test adds one); Print turns "\n" into the console's "\r\n".
inline const std::string NoSmbiosWarning =
    "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2\r\n";

// A zero-filled block of the driver's pool, as a caller would hold one.
inline void *AllocateZeroed(UINTN size) {
  void *data = PoolAllocate(size);
  if (data != nullptr) PoolZeroBlock(static_cast<POOL_BLOCK *>(data) - 1);
  return data;
}

// What the driver gives a transport for byte registers at an I/O base.
inline IPMI_TRANSFER_TARGET IoTarget(uint64_t base) {
  return {{IpmiInterfaceKcs, IpmiSpaceIo, 1, base}, nullptr};
}

// The KCS accesses as tokens: "s" status read, "d" data read, "cXX" command
// write, "wXX" data write. Other ports appear as "r:PORT" / "w:PORT=XX".
std::string KcsTrace(const std::vector<model::PortAccess> &log, uint64_t base = 0xCA2,
                     bool writes_only = false);

// A fresh platform with the driver loaded on it. Creating one resets the
// process-wide platform, so only one is alive at a time.
class Rig {
 public:
  explicit Rig(bool with_bmc = true) : platform_(with_bmc) {
    load_status_ = image_.Load();
    proto_ = model::InstalledProtocol(image_.Handle());
    baseline_blocks_ = fw().LivePoolBlocks();
    bus().ClearLog();
    fw().ClearCalls();
  }

  // No operation may leave pool blocks or timer events behind.
  void ExpectNothingLeaked() {
    EXPECT_EQ(fw().LivePoolBlocks(), baseline_blocks_);
    EXPECT_EQ(fw().LiveEvents(), 0u);
    EXPECT_EQ(fw().BadFrees(), 0u);
  }

  model::Firmware &fw() { return platform_.fw; }
  model::PortBus &bus() { return platform_.bus; }
  model::KcsBmc &bmc() { return *platform_.bmc; }
  IPMI_TRANSPORT_PROTOCOL *proto() { return proto_; }

  EFI_STATUS Send(uint8_t netfn, uint8_t lun, uint8_t cmd, Bytes data = {}) {
    return proto_->SendCommand(proto_, netfn, lun, cmd, data.empty() ? nullptr : data.data(),
                               static_cast<UINT32>(data.size()));
  }

  struct Response {
    EFI_STATUS status;
    uint8_t netfn = 0xEE, lun = 0xEE, cmd = 0xEE, cc = 0xEE;
    UINT32 size;
    Bytes data;
  };
  // Outputs are prefilled with 0xEE so that untouched ones can be told apart.
  Response Receive(UINT32 capacity) {
    Response r;
    r.size = capacity;
    r.data.assign(capacity + 1, 0xEE);
    r.status = proto_->ReceiveResponse(proto_, &r.netfn, &r.lun, &r.cmd, &r.cc, r.data.data(), &r.size);
    return r;
  }

  std::string Trace(bool writes_only = false) {
    return KcsTrace(bus().Log(), proto_->KcsBaseAddress, writes_only);
  }

  double ElapsedMs(uint64_t since_ns) { return (fw().NowNs() - since_ns) / 1e6; }

 protected:
  model::Platform platform_;
  model::DriverImage image_;
  IPMI_TRANSPORT_PROTOCOL *proto_ = nullptr;
  EFI_STATUS load_status_ = EFI_SUCCESS;
  size_t baseline_blocks_ = 0;
};

class DriverTest : public ::testing::Test, public Rig {
 protected:
  explicit DriverTest(bool with_bmc = true) : Rig(with_bmc) {}
  void SetUp() override {
    ASSERT_EQ(load_status_, EFI_SUCCESS);
    ASSERT_NE(proto_, nullptr);
  }
  void TearDown() override { ExpectNothingLeaked(); }
};

}  // namespace host

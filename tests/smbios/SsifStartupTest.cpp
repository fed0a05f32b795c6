// The driver on a platform whose type 38 names SSIF: the SMBus protocol taken
// at start-up, or awaited until it is installed, and requests through the
// IPMI protocol as SMBus transactions.
#include <gtest/gtest.h>

#include <memory>

#include "DriverImage.h"
#include "SmbiosTables.h"
#include "SmbusHost.h"
#include "SsifBmc.h"

namespace smbios_test {
namespace {

// QEMU's record for smbus-ipmi at 42h: the address in its 8-bit form.
Bytes SsifRecord() {
  return Structure(38, 0x0026, {0x04, 0x20, 0x20, 0xFF, 0x84, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00});
}

class SsifStartupTest : public ::testing::Test {
 protected:
  SsifStartupTest() {
    TableBuilder t;
    t.Add(SsifRecord());
    t.Add(Structure(127, 0xFEFF, {}));
    table_ = std::make_unique<PublishedTable>(t);
    smbus_.Attach(0x42, bmc_);
  }
  IPMI_TRANSPORT_PROTOCOL *Load() {
    EXPECT_EQ(image_.Load(), EFI_SUCCESS);
    return model::InstalledProtocol(image_.Handle());
  }
  // Get Device ID through the protocol: its status, and the data on success.
  EFI_STATUS GetDeviceId(IPMI_TRANSPORT_PROTOCOL *ipmi, Bytes *data = nullptr) {
    EFI_STATUS s = ipmi->SendCommand(ipmi, 0x06, 0, 0x01, nullptr, 0);
    if (s != EFI_SUCCESS) return s;
    UINT8 netfn, lun, cmd, cc, buffer[32];
    UINT32 size = sizeof buffer;
    s = ipmi->ReceiveResponse(ipmi, &netfn, &lun, &cmd, &cc, buffer, &size);
    if (s == EFI_SUCCESS && data != nullptr) data->assign(buffer, buffer + size);
    return s;
  }
  void TearDown() override {
    EXPECT_EQ(image_.Unload(), EFI_SUCCESS);
    EXPECT_EQ(platform_.fw.LiveEvents(), 0u) << "the wait for the SMBus protocol ended";
    EXPECT_EQ(platform_.fw.LivePoolBlocks(), 0u);
  }

  model::Platform platform_{false};
  std::unique_ptr<PublishedTable> table_;
  model::SmbusHost smbus_;
  std::shared_ptr<model::SsifBmc> bmc_ = std::make_shared<model::SsifBmc>();
  model::DriverImage image_;
};

TEST_F(SsifStartupTest, TheSmbusProtocolThereAtLoadServesAtOnce) {
  ASSERT_EQ(smbus_.Install(), EFI_SUCCESS);
  IPMI_TRANSPORT_PROTOCOL *ipmi = Load();
  ASSERT_NE(ipmi, nullptr);
  EXPECT_EQ(platform_.fw.ConsoleText(), "");
  EXPECT_EQ(ipmi->KcsBaseAddress, 0) << "no I/O port to name";
  platform_.bus.ClearLog();
  Bytes data;
  ASSERT_EQ(GetDeviceId(ipmi, &data), EFI_SUCCESS);
  Bytes frame = model::DefaultBmcResponse({0x18, 0x01});
  EXPECT_EQ(data, Bytes(frame.begin() + 3, frame.end()));
  EXPECT_EQ(model::ToString(smbus_.Log()),
            "W 42 02 [18 57 00]\n"
            "R 42 03 -> [1C 57 00 00 80 FF FF]\n"
            "R 42 03 NAK\n"
            "W 42 02 [18 01]\n"
            "R 42 03 -> [1C 01 00 20 00 00 00 02 07 00 00 00 00 00]\n");
  EXPECT_TRUE(platform_.bus.Log().empty()) << "no port access for SSIF requests";
}

TEST_F(SsifStartupTest, AProtocolInstalledLaterIsTakenFromItsNotify) {
  IPMI_TRANSPORT_PROTOCOL *ipmi = Load();
  ASSERT_NE(ipmi, nullptr);
  EXPECT_EQ(platform_.fw.ConsoleText(),
            "Warning: SSIF BMC at SMBus address 0x42 waits for an SMBus host controller protocol "
            "(load SmbusHc.efi)\r\n");
  EXPECT_EQ(platform_.fw.LiveEvents(), 1u);
  EXPECT_EQ(GetDeviceId(ipmi), EFI_NOT_READY);
  EXPECT_TRUE(smbus_.Log().empty());
  ASSERT_EQ(smbus_.Install(), EFI_SUCCESS);
  EXPECT_EQ(platform_.fw.LiveEvents(), 0u) << "the notify closed its event";
  EXPECT_EQ(GetDeviceId(ipmi), EFI_SUCCESS);
}

TEST_F(SsifStartupTest, UnloadWhileWaitingEndsTheWait) {
  ASSERT_NE(Load(), nullptr);
  EXPECT_EQ(platform_.fw.LiveEvents(), 1u);
  // TearDown unloads and finds no event left.
}

TEST_F(SsifStartupTest, ABmcThatAnswersNothingFailsEachRequestWithinHalfASecond) {
  smbus_.Attach(0x42, nullptr);
  ASSERT_EQ(smbus_.Install(), EFI_SUCCESS);
  IPMI_TRANSPORT_PROTOCOL *ipmi = Load();
  for (int request = 0; request < 3; ++request) {
    uint64_t start = platform_.fw.NowNs();
    EXPECT_EQ(GetDeviceId(ipmi), IPMI_ERROR_TIMEOUT);
    EXPECT_LE(platform_.fw.NowNs() - start, 500000000u);
  }
}

TEST_F(SsifStartupTest, AResponseLargerThanTheBufferIsRefusedWholeAndTheNextServed) {
  ASSERT_EQ(smbus_.Install(), EFI_SUCCESS);
  IPMI_TRANSPORT_PROTOCOL *ipmi = Load();
  bmc_->SetHandler([](const Bytes &request) {
    Bytes r = model::DefaultBmcResponse(request);
    if (request[1] == 0x02) r = {0x1C, 0x02, 0x00}, r.resize(80, 0x5A);
    return r;
  });
  ASSERT_EQ(ipmi->SendCommand(ipmi, 0x06, 0, 0x02, nullptr, 0), EFI_SUCCESS);
  UINT8 netfn = 0xEE, lun = 0xEE, cmd = 0xEE, cc = 0xEE, buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  UINT32 size = sizeof buffer;
  EXPECT_EQ(ipmi->ReceiveResponse(ipmi, &netfn, &lun, &cmd, &cc, buffer, &size),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(cc, 0xEE);
  EXPECT_EQ(size, sizeof buffer);
  EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](UINT8 b) { return b == 0xEE; }));
  EXPECT_EQ(GetDeviceId(ipmi), EFI_SUCCESS);
}

}  // namespace
}  // namespace smbios_test

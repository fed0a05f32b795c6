// SmbusHc.efi against a model of the ICH9 SMBus controller's configuration
// space and registers.
#include <gtest/gtest.h>

#include "DriverFixture.h"
#include "IchSmbusModel.h"
#include "SsifBmc.h"
#include "ipmi/Ssif.h"
#include "smbus/IchSmbus.h"
#include "smbus/SmbusHcDriver.h"

namespace host {
namespace {

using model::IchSmbusModel;
using model::PciConfig;

EFI_GUID SmbusHcGuid = EFI_SMBUS_HC_PROTOCOL_GUID;

// A device that keeps what is written to each command and reads it back.
class RegisterFile : public model::SmbusDevice {
 public:
  // The log keeps every write in order, while regs keeps only the last block for a command. A
  // process call therefore reads back the block it has just written.
  EFI_STATUS Write(uint8_t command, const Bytes &block) override {
    writes.push_back({command, block});
    regs[command] = block;
    return EFI_SUCCESS;
  }
  // A command never written reads as an empty block and still succeeds.
  EFI_STATUS Read(uint8_t command, Bytes *block) override {
    *block = regs.count(command) ? regs[command] : Bytes{};
    return EFI_SUCCESS;
  }
  std::vector<std::pair<uint8_t, Bytes>> writes;
  std::map<uint8_t, Bytes> regs;
};

// Each test gets a controller model on the bus with a RegisterFile at address 50h, but the driver
// runs only once the test calls Start. Smbus and Execute then work on the handle of the latest
// Start.
class SmbusHcTest : public DriverTest {
 protected:
  SmbusHcTest() {
    ich_ = std::make_shared<IchSmbusModel>();
    bus().Attach(ich_);
    // The member initializer of device_ has already run when this body starts, so the pointer is
    // valid here.
    ich_->Attach(0x50, device_);
  }
  // Starts the driver as firmware would, on an image handle of its own.
  EFI_STATUS Start() {
    // A null handle makes Install create a new one, and the cleared loaded image shows whether the
    // entry point set Unload.
    handle_ = nullptr;
    loaded_ = {};
    fw().Install(&handle_, LoadedImageGuid, &loaded_);
    return SmbusHcEntry(handle_, fw().SystemTable());
  }
  // Gives null while the driver has not installed its protocol, which the failing starts and
  // TearDown rely on.
  EFI_SMBUS_HC_PROTOCOL *Smbus() {
    return static_cast<EFI_SMBUS_HC_PROTOCOL *>(fw().Interface(handle_, SmbusHcGuid));
  }
  // Needs a successful Start first, since the protocol pointer is used unchecked. length goes in
  // as the buffer size and comes back as the bytes read.
  EFI_STATUS Execute(uint8_t address, uint8_t command, EFI_SMBUS_OPERATION op, UINTN *length,
                     void *buffer, bool pec = false) {
    EFI_SMBUS_DEVICE_ADDRESS a = {};
    a.SmbusDeviceAddress = address;
    return Smbus()->Execute(Smbus(), a, command, op, pec, length, buffer);
  }
  // Stores the value low byte first at 20h to 23h, as configuration space holds it: FED00000h
  // becomes 00 00 D0 FE.
  void SetSmba(uint32_t value) {
    for (int i = 0; i < 4; ++i) ich_->Config()[0x20 + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  void TearDown() override {
    // A driver that never started has nothing to unload. The unload comes before the base
    // TearDown, while the model platform is still in use.
    if (loaded_.Unload != nullptr && Smbus() != nullptr) EXPECT_EQ(loaded_.Unload(handle_), EFI_SUCCESS);
    DriverTest::TearDown();
  }

  std::shared_ptr<IchSmbusModel> ich_;
  std::shared_ptr<RegisterFile> device_ = std::make_shared<RegisterFile>();
  EFI_HANDLE handle_ = nullptr;
  EFI_LOADED_IMAGE loaded_{};
};

TEST_F(SmbusHcTest, FindsTheControllerBehindTheLpcBridgeAndEnablesItsHostInterface) {
  // Bit 2 is I2C_EN and bit 0 HST_EN, so the driver has to clear one and set the other: masked
  // with 05h, the register goes from 4 to 1.
  ich_->Config()[0x40] = 0x04;  // I2C mode, host interface off
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ASSERT_NE(Smbus(), nullptr);
  EXPECT_EQ(ich_->Config()[0x04] & 1, 1);     // I/O decoding
  EXPECT_EQ(ich_->Config()[0x40] & 0x05, 1);  // HST_EN on, I2C_EN off
  EXPECT_NE(loaded_.Unload, nullptr);
  // The second Start overwrites handle_ and loaded_. The first pair is put back afterwards so that
  // TearDown unloads the driver that is really running.
  EFI_HANDLE first = handle_;
  EFI_LOADED_IMAGE first_loaded = loaded_;
  EXPECT_EQ(Start(), EFI_ALREADY_STARTED);  // one driver per controller
  handle_ = first, loaded_ = first_loaded;
}

// Most cases spoil one byte or register of the configuration space: the vendor ID at 0, the class
// at 0Ah, or the header type at 0Eh, whose bit 7 announces functions above 0. SMBA 1 is an I/O BAR
// with base 0; FED00000h has bit 0 clear and so is memory.
TEST_F(SmbusHcTest, StartFailsWithoutAnAssignedIntelController) {
  struct Case {
    const char *name;
    std::function<void()> change;
    EFI_STATUS status;
  } cases[] = {
      {"no controller", [] { PciConfig::Get().Remove(0, 0x1F, 3); }, EFI_NOT_FOUND},
      {"another vendor's", [this] { ich_->Config()[0] = 0x06, ich_->Config()[1] = 0x11; },
       EFI_NOT_FOUND},
      {"another class", [this] { ich_->Config()[0x0A] = 0x80; }, EFI_NOT_FOUND},
      {"single-function bridge", [] { (*PciConfig::Get().Find(0, 0x1F, 0))[0x0E] = 0; },
       EFI_NOT_FOUND},
      {"SMBA unassigned", [this] { SetSmba(1); }, EFI_UNSUPPORTED},
      {"SMBA a memory BAR", [this] { SetSmba(0xFED00000); }, EFI_UNSUPPORTED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Reset drops what the previous case changed, and the new model puts its functions back. The
    // lambdas capture this, so they change the new ich_ and not the old one.
    PciConfig::Get().Reset();
    ich_ = std::make_shared<IchSmbusModel>();
    c.change();
    EXPECT_EQ(Start(), c.status);
    EXPECT_EQ(Smbus(), nullptr);
  }
}

// The order of the cases matters: the block read of 23h expects the five bytes that the block
// write before it stored. Send Byte has no data block, as its byte 77h travels in the place of the
// command; Receive Byte gets the 5Ah kept under command 0.
TEST_F(SmbusHcTest, EachOperationMovesItsBytes) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  device_->regs[0x10] = {0xAB, 0xCD};
  device_->regs[0x00] = {0x5A};
  struct Case {
    EFI_SMBUS_OPERATION op;
    uint8_t command;
    Bytes in;
    UINTN length;
    Bytes written;  // what the device got, with the command it came with
    uint8_t written_command;
    Bytes out;
  } cases[] = {
      {EfiSmbusQuickWrite, 0, {}, 0, {}, 0, {}},
      {EfiSmbusSendByte, 0, {0x77}, 1, {}, 0x77, {}},
      {EfiSmbusReceiveByte, 0, {}, 1, {}, 0, {0x5A}},
      {EfiSmbusWriteByte, 0x21, {0x11}, 1, {0x11}, 0x21, {}},
      {EfiSmbusReadByte, 0x10, {}, 1, {}, 0, {0xAB}},
      {EfiSmbusWriteWord, 0x22, {0x34, 0x12}, 2, {0x34, 0x12}, 0x22, {}},
      {EfiSmbusReadWord, 0x10, {}, 2, {}, 0, {0xAB, 0xCD}},
      {EfiSmbusWriteBlock, 0x23, {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}, 0x23, {}},
      {EfiSmbusReadBlock, 0x23, {}, 32, {}, 0, {1, 2, 3, 4, 5}},
      {EfiSmbusProcessCall, 0x24, {0x01, 0x02}, 2, {0x01, 0x02}, 0x24, {0x01, 0x02}},
      {EfiSmbusBWBRProcessCall, 0x25, {9, 8, 7}, 3, {9, 8, 7}, 0x25, {9, 8, 7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << c.op);
    device_->writes.clear();
    Bytes buffer = c.in;
    // The filler gives every operation 32 valid bytes, even those with no input, and differs from
    // all expected data.
    buffer.resize(32, 0xEE);
    UINTN length = c.length;
    ASSERT_EQ(Execute(0x50, c.command, c.op, &length, buffer.data()), EFI_SUCCESS);
    // Send Byte expects an empty block yet does reach the device, so it is named here; otherwise
    // an empty written means there is no write to check.
    if (!c.written.empty() || c.op == EfiSmbusSendByte) {
      ASSERT_EQ(device_->writes.size(), 1u);
      EXPECT_EQ(device_->writes[0].first, c.written_command);
      EXPECT_EQ(device_->writes[0].second, c.written);
    }
    if (!c.out.empty()) {
      EXPECT_EQ(length, c.out.size());
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.out.size()), c.out);
    }
    // Each ends idle: completion cleared and the semaphore released.
    EXPECT_EQ(ich_->Status(), 0);
  }
}

TEST_F(SmbusHcTest, ControllerErrorsAndBadArgumentsMapToUefiStatuses) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  struct Case {
    const char *name;
    std::function<void()> fault;
    uint8_t address;
    EFI_SMBUS_OPERATION op;
    UINTN length;
    bool pec;
    EFI_STATUS status;
  } cases[] = {
      {"no device (NAK)", [] {}, 0x51, EfiSmbusWriteBlock, 4, false, EFI_DEVICE_ERROR},
      {"bus collision", [this] { ich_->FailNext(IchSmbusModel::kBusErr); }, 0x50,
       EfiSmbusWriteBlock, 4, false, EFI_DEVICE_ERROR},
      {"transaction failed", [this] { ich_->FailNext(IchSmbusModel::kFailed); }, 0x50,
       EfiSmbusReadByte, 1, false, EFI_DEVICE_ERROR},
      {"controller hung", [this] { ich_->SetBusyReads(-1); }, 0x50, EfiSmbusReadBlock, 32, false,
       EFI_TIMEOUT},
      {"block count 0", [this] { ich_->SetReadCount(0); }, 0x50, EfiSmbusReadBlock, 32, false,
       EFI_DEVICE_ERROR},
      {"block count beyond 32", [this] { ich_->SetReadCount(33); }, 0x50, EfiSmbusReadBlock, 32,
       false, EFI_DEVICE_ERROR},
      {"block beyond the buffer", [this] { ich_->SetReadCount(8); }, 0x50, EfiSmbusReadBlock, 4,
       false, EFI_BUFFER_TOO_SMALL},
      {"PEC", [] {}, 0x50, EfiSmbusWriteBlock, 4, true, EFI_UNSUPPORTED},
      {"empty block", [] {}, 0x50, EfiSmbusWriteBlock, 0, false, EFI_INVALID_PARAMETER},
      {"block of 33", [] {}, 0x50, EfiSmbusWriteBlock, 33, false, EFI_INVALID_PARAMETER},
      {"word into one byte", [] {}, 0x50, EfiSmbusReadWord, 1, false, EFI_BUFFER_TOO_SMALL},
      {"no such operation", [] {}, 0x50, static_cast<EFI_SMBUS_OPERATION>(12), 1, false,
       EFI_INVALID_PARAMETER},
  };
  // Eight bytes match the case that sets a count of 8 against a buffer of 4. The first of them
  // also answers the Read Byte that follows each case.
  device_->regs[0x10] = Bytes(8, 0x42);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A busy count of -1 never runs out, so the hung controller stays hung until SetBusyReads(2)
    // below.
    c.fault();
    uint8_t buffer[40] = {};
    UINTN length = c.length;
    uint64_t start = fw().NowNs();
    EXPECT_EQ(Execute(c.address, 0x10, c.op, &length, buffer, c.pec), c.status);
    // The worst case is a transaction that times out and is then killed, so both limits add up,
    // with 1 ms to spare.
    EXPECT_LE(ElapsedMs(start), ich::TransactionTimeoutMs + ich::KillTimeoutMs + 1);
    // And the controller serves the next one.
    ich_->SetBusyReads(2);
    UINTN one = 1;
    EXPECT_EQ(Execute(0x50, 0x10, EfiSmbusReadByte, &one, buffer), EFI_SUCCESS);
    // The write cases send zeros to command 10h, so a refused or failed write that still reached
    // the device would show here as 0 instead of 42h.
    EXPECT_EQ(buffer[0], 0x42);
  }
  EXPECT_EQ(Execute(0x50, 0x10, EfiSmbusWriteBlock, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(SmbusHcTest, ACallbackTransactionDuringAnotherIsRefusedAndTheFirstCompletes) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EFI_STATUS nested = EFI_SUCCESS;
  // The callback runs in the middle of the block write below, after three port accesses. nested
  // starts as success, so a callback that never ran fails the test too.
  fw().InterruptAfter(model::IsPortAccess, 3, TPL_NOTIFY, [&] {
    uint8_t b[32];
    UINTN n = 32;
    nested = Execute(0x50, 0x10, EfiSmbusReadBlock, &n, b);
  });
  Bytes data{1, 2, 3};
  UINTN length = data.size();
  EXPECT_EQ(Execute(0x50, 0x30, EfiSmbusWriteBlock, &length, data.data()), EFI_SUCCESS);
  EXPECT_EQ(nested, EFI_NOT_READY);
  // The refused call must leave the controller's registers alone, or the first block would arrive
  // damaged.
  EXPECT_EQ(device_->regs[0x30], data);
}

TEST_F(SmbusHcTest, SsifRunsOverTheController) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  auto bmc = std::make_shared<model::SsifBmc>();
  ich_->Attach(0x42, bmc);
  // The target is filled by hand, without any discovery: the transport gets just the bus protocol
  // and the BMC's address.
  IPMI_TRANSFER_TARGET target{};
  target.Bus = Smbus();
  target.Location.Address = 0x42;
  // 14 bytes fit one SMBus block of at most 32; 100 bytes need a multi-part read, in SSIF's layout
  // 30 + 31 + 31 + 8.
  for (size_t size : {14u, 100u}) {
    SCOPED_TRACE(size);
    bmc->SetHandler([size](const Bytes &req) {
      Bytes r = model::DefaultBmcResponse(req);
      // The default answer to this request is already 14 bytes, 3 of header and 11 of data, so
      // only the larger size adds 99h filler, 86 bytes of it.
      r.resize(size, 0x99);
      return r;
    });
    Bytes request{0x18, 0x01};
    ASSERT_EQ(SsifTransport.Write(&target, request.data(), 2), EFI_SUCCESS);
    uint8_t buffer[128];
    UINT32 received = 0;
    ASSERT_EQ(SsifTransport.Read(&target, buffer, sizeof buffer, &received), EFI_SUCCESS);
    Bytes want = model::DefaultBmcResponse(request);
    want.resize(size, 0x99);
    EXPECT_EQ(Bytes(buffer, buffer + received), want);
  }
}

}  // namespace
}  // namespace host

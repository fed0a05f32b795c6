// The driver's start-up step: the KCS base port from SMBIOS type 38, or the
// warning and the default 0xCA2.
#include <gtest/gtest.h>

#include <memory>

#include "BtBmc.h"
#include "DriverImage.h"
#include "SmbiosTables.h"
#include "driver/IpmiProtocol.h"

namespace smbios_test {
namespace {

// The console shows Print's "\n" as "\r\n".
const std::string kWarning =
    "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2\r\n";
const char *const kNoEntry = "Warning: No SMBIOS entry for KCS address - using fixed value of 0xCA2";

enum class Published { Nothing, WithIpmi, WithoutIpmi, ForeignAnchor, TooShortEntryPoint };

struct StartupCase {
  const char *name;
  Published table;
  uint64_t base_address;  // of the type 38 structure
  uint8_t ipmi_length;
  UINT16 kcs_base;
  const char *warning;  // the one console line, or nullptr for none
  uint8_t interface_type = 0x01;
  uint8_t modifier = 0x00;
};

TableBuilder PlatformTable(const StartupCase &c) {
  TableBuilder t;
  t.Add(Structure(0, 0x0000, OffsetPattern(0x18), {"Vendor", "1.0", "01/15/2026"}));
  if (c.table == Published::WithIpmi || c.table == Published::TooShortEntryPoint) {
    // IPMI 2.0, BMC at 20h, no NV storage
    Bytes ipmi = {c.interface_type, 0x20, 0x20, 0xFF};
    for (int i = 0; i < 8; i++) ipmi.push_back(static_cast<uint8_t>(c.base_address >> (8 * i)));
    if (c.ipmi_length > 16) ipmi.insert(ipmi.end(), {c.modifier, 0x00});
    t.Add(Structure(38, 0x0026, ipmi));
  }
  t.Add(Structure(127, 0xFEFF, {}));
  return t;
}

std::unique_ptr<PublishedTable> PublishFor(const StartupCase &c) {
  if (c.table == Published::Nothing) return nullptr;
  EntryPointFields f;
  if (c.table == Published::ForeignAnchor) f.anchor = "_SM3";
  if (c.table == Published::TooShortEntryPoint) f.length = 20;
  return std::make_unique<PublishedTable>(PlatformTable(c), f);
}

class InterfaceFromSmbiosTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(InterfaceFromSmbiosTest, SetsTheBaseOrWarns) {
  const StartupCase &c = GetParam();
  model::Platform platform;
  auto table = PublishFor(c);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS) << "SMBIOS never changes the entry point's result";
  IPMI_TRANSPORT_PROTOCOL *protocol = model::InstalledProtocol(image.Handle());
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->KcsBaseAddress, c.kcs_base);
  EXPECT_EQ(platform.fw.ConsoleText(), c.warning ? std::string(c.warning) + "\r\n" : "");
  EXPECT_EQ(platform.fw.LivePoolBlocks(), 0u) << "record and entry point copy released";
  EXPECT_EQ(platform.fw.BadFrees(), 0u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

const StartupCase kStartupCases[] = {
    {"IoSpaceFlagCleared", Published::WithIpmi, 0xCA3, 18, 0xCA2, nullptr},
    {"OtherPort", Published::WithIpmi, 0xCA9, 18, 0xCA8, nullptr},
    // Bit 0 clear: memory space (SMBIOS), here where the memory map has RAM,
    // which the driver never writes.
    {"EvenBaseIsMemoryInRam", Published::WithIpmi, 0xCA8, 18, 0xCA2,
     "Warning: SMBIOS KCS registers at 0xCA8 are in system memory - using fixed value of 0xCA2"},
    {"ShortStructure", Published::WithIpmi, 0xCA3, 16, 0xCA2, nullptr},
    // Without the modifier byte the spacing cannot be told: byte spacing.
    {"ShortStructureNoSpacing", Published::WithIpmi, 0xCA9, 16, 0xCA8, nullptr, 0x01, 0x80},
    {"InterruptInfoIgnored", Published::WithIpmi, 0xCA9, 18, 0xCA8, nullptr, 0x01, 0x0B},
    // The modifier's bit 4 is the address's bit 0.
    {"AddressBit0FromModifier", Published::WithIpmi, 0xCA9, 18, 0xCA9, nullptr, 0x01, 0x10},
    // Records for interfaces the KCS transport cannot drive, as real servers
    // carry them: the default stays, and the line says why.
    // BT is taken under the same address rules as KCS.
    {"BtInterface", Published::WithIpmi, 0xE5, 18, 0xE4, nullptr, 0x03},
    // In memory space KcsBaseAddress names no port: 0.
    {"BtInMemory", Published::WithIpmi, 0xFED40000, 18, 0, nullptr, 0x03},
    {"BtOnWordSpacing", Published::WithIpmi, 0xE5, 18, 0xE4, nullptr, 0x03, 0x40},
    // SSIF: no port to name; the platform model has no SMBus protocol.
    {"SsifInterface", Published::WithIpmi, 0x84, 18, 0,
     "Warning: SSIF BMC at SMBus address 0x42 waits for an SMBus host controller protocol (load "
     "SmbusHc.efi)",
     0x04},
    {"UnknownInterface", Published::WithIpmi, 0xCA3, 18, 0xCA2,
     "Warning: SMBIOS IPMI entry is for interface type unknown, not KCS or BT - using fixed value of 0xCA2",
     0x00},
    {"SmicInterface", Published::WithIpmi, 0xECF5, 18, 0xCA2,
     "Warning: SMBIOS IPMI entry is for interface type SMIC, not KCS (SMIC is served only at "
     "0xCA9-0xCAB) - using fixed value of 0xCA2",
     0x02},
    {"MemorySpace", Published::WithIpmi, 0x8000000012345CA5ull, 18, 0xCA2,
     "Warning: SMBIOS KCS address 0x8000000012345CA5 is not an I/O port - using fixed value of "
     "0xCA2"},
    {"JustBeyondIoSpace", Published::WithIpmi, 0x10001, 18, 0xCA2,
     "Warning: SMBIOS KCS address 0x10001 is not an I/O port - using fixed value of 0xCA2"},
    {"HighestPort", Published::WithIpmi, 0xFFFF, 18, 0xFFFE, nullptr},
    {"WordSpacing", Published::WithIpmi, 0xCA3, 18, 0xCA2, nullptr, 0x01, 0x40},
    {"ParagraphSpacing", Published::WithIpmi, 0xCA3, 18, 0xCA2, nullptr, 0x01, 0x80},
    {"ReservedSpacing", Published::WithIpmi, 0xCA3, 18, 0xCA2,
     "Warning: SMBIOS KCS register spacing is reserved - using fixed value of 0xCA2", 0x01, 0xC0},
    {"KcsInMemoryBeyondRam", Published::WithIpmi, 0xFED40000, 18, 0, nullptr, 0x01, 0x40},
    {"KcsInMemoryInRam", Published::WithIpmi, 0x100000, 18, 0xCA2,
     "Warning: SMBIOS KCS registers at 0x100000 are in system memory - using fixed value of "
     "0xCA2"},
    {"NoIpmiStructure", Published::WithoutIpmi, 0, 0, 0xCA2, kNoEntry},
    {"NoTable", Published::Nothing, 0, 0, 0xCA2, kNoEntry},
    {"NotAnSmbios2EntryPoint", Published::ForeignAnchor, 0xCA9, 18, 0xCA2, kNoEntry},
    {"EntryPointTooShort", Published::TooShortEntryPoint, 0xCA9, 18, 0xCA2, kNoEntry},
};

INSTANTIATE_TEST_SUITE_P(Smbios, InterfaceFromSmbiosTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The type 38 record cannot be allocated: the lookup fails, so the step warns
// and keeps the default rather than reading a record it does not have.
TEST(InterfaceFromSmbios, RecordAllocationFailureWarns) {
  const StartupCase c = {"", Published::WithIpmi, 0xCA9, 18, 0, nullptr};
  constexpr UINT64 kIpmiRecordSize = 18;
  int record_allocation = -1;
  {
    model::Platform platform;
    auto table = PublishFor(c);
    model::DriverImage image;
    ASSERT_EQ(image.Load(), EFI_SUCCESS);
    int allocations = 0;
    for (const model::CallRecord &call : platform.fw.Calls()) {
      if (call.call != model::Call::AllocatePool) continue;
      if (call.arg == kIpmiRecordSize) record_allocation = allocations;
      allocations++;
    }
    ASSERT_GE(record_allocation, 0);
  }
  model::Platform platform;
  auto table = PublishFor(c);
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

namespace smbios_test {
namespace {

// A consumer that registered for the protocol before the driver loaded: its
// notify function runs inside the installation and sends at once. The base
// from SMBIOS is in place by then, so the exchange reaches the BMC at 0xCA8.
struct Consumer {
  EFI_STATUS send = EFI_NOT_STARTED, receive = EFI_NOT_STARTED;

  // The event whose notify function runs at the installation, or nullptr.
  EFI_EVENT Register(EFI_BOOT_SERVICES *bs) {
    EFI_EVENT event = nullptr;
    EFI_GUID guid = IPMI_TRANSPORT_PROTOCOL_GUID;
    VOID *registration = nullptr;
    if (bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Notify, this, &event) != EFI_SUCCESS ||
        bs->RegisterProtocolNotify(&guid, event, &registration) != EFI_SUCCESS)
      return nullptr;
    return event;
  }

  UINT16 base_seen = 0;
  UINT8 cmd = 0, cc = 0xEE;

  static VOID EFIAPI Notify(EFI_EVENT, VOID *context) {
    auto *self = static_cast<Consumer *>(context);
    EFI_GUID guid = IPMI_TRANSPORT_PROTOCOL_GUID;
    IPMI_TRANSPORT_PROTOCOL *ipmi = nullptr;
    if (model::Firmware::Get().BootServices()->LocateProtocol(&guid, nullptr, (VOID **)&ipmi) !=
        EFI_SUCCESS)
      return;
    self->base_seen = ipmi->KcsBaseAddress;
    self->send = ipmi->SendCommand(ipmi, 0x06, 0, 0x01, nullptr, 0);
    UINT8 netfn, lun, data[32];
    UINT32 size = sizeof data;
    self->receive = ipmi->ReceiveResponse(ipmi, &netfn, &lun, &self->cmd, &self->cc, data, &size);
  }
};

TEST(InterfaceFromSmbios, ConsumerNotifiedAtInstallationUsesTheSmbiosBase) {
  const StartupCase c = {"", Published::WithIpmi, 0xCA9, 18, 0xCA8, nullptr};
  model::Platform platform(true, 0xCA8);
  auto table = PublishFor(c);
  EFI_BOOT_SERVICES *bs = platform.fw.BootServices();
  Consumer consumer;
  EFI_EVENT event = consumer.Register(bs);
  ASSERT_NE(event, nullptr);

  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  EXPECT_EQ(consumer.base_seen, 0xCA8);
  EXPECT_EQ(consumer.send, EFI_SUCCESS);
  EXPECT_EQ(consumer.receive, EFI_SUCCESS);
  EXPECT_EQ(consumer.cmd, 0x01);
  EXPECT_EQ(consumer.cc, 0x00);
  EXPECT_EQ(platform.bmc->Requests().size(), 1u) << "the exchange reached the BMC at 0xCA8";
  EXPECT_EQ(platform.fw.ConsoleText(), "");
  EXPECT_EQ(bs->CloseEvent(event), EFI_SUCCESS);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

// The warning still comes after the installation, once, whatever a notified
// consumer did meanwhile.
TEST(InterfaceFromSmbios, WarningFollowsTheInstallation) {
  model::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.fw.BootServices();
  Consumer consumer;
  EFI_EVENT event = consumer.Register(bs);
  ASSERT_NE(event, nullptr);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  EXPECT_EQ(consumer.receive, EFI_SUCCESS);
  EXPECT_EQ(platform.fw.ConsoleText(), kWarning);
  const auto &calls = platform.fw.Calls();
  size_t install = 0, print = 0;
  for (size_t i = 0; i < calls.size(); i++) {
    if (calls[i].call == model::Call::InstallProtocolInterface) install = i;
    if (calls[i].call == model::Call::OutputString && print == 0) print = i;
  }
  EXPECT_GT(print, install);
  EXPECT_EQ(bs->CloseEvent(event), EFI_SUCCESS);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

// A BT record, as nine of ten real servers with type 38 carry one: the driver
// speaks BT at its base, with the protocol's promises of KCS (arguments
// checked, outputs untouched by a response that does not fit, completion
// codes passed through, one exchange at a time).
TEST(InterfaceFromSmbios, BtRecordMakesTheDriverSpeakBt) {
  model::Platform platform(false);
  auto bt = std::make_shared<model::BtBmc>(0xE4);
  platform.bus.Attach(bt);
  StartupCase c = {"", Published::WithIpmi, 0xE5, 18, 0xE4, nullptr, 0x03};
  auto table = PublishFor(c);
  model::DriverImage image;
  ASSERT_EQ(image.Load(), EFI_SUCCESS);
  IPMI_TRANSPORT_PROTOCOL *ipmi = model::InstalledProtocol(image.Handle());
  ASSERT_NE(ipmi, nullptr);
  EXPECT_EQ(ipmi->KcsBaseAddress, 0xE4);
  EXPECT_EQ(SystemInterfaceType, IpmiInterfaceBt);
  EXPECT_EQ(platform.fw.ConsoleText(), "") << "no warning for a BT record";

  UINT8 netfn = 0xEE, lun = 0xEE, cmd = 0xEE, cc = 0xEE, data[16];
  UINT32 size = sizeof(data);
  ASSERT_EQ(ipmi->SendCommand(ipmi, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(ipmi->ReceiveResponse(ipmi, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
  EXPECT_EQ(netfn, 0x07);
  EXPECT_EQ(cmd, 0x01);
  EXPECT_EQ(cc, 0x00);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(data[0], 0x20);

  // A completion code passes through; a response too large is refused whole.
  ASSERT_EQ(ipmi->SendCommand(ipmi, 0x0A, 0, 0x40, nullptr, 0), EFI_SUCCESS);
  size = sizeof(data);
  ASSERT_EQ(ipmi->ReceiveResponse(ipmi, &netfn, &lun, &cmd, &cc, data, &size), EFI_SUCCESS);
  EXPECT_EQ(cc, 0xC1);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(ipmi->SendCommand(ipmi, 0x06, 0, 0x01, nullptr, 0), EFI_SUCCESS);
  size = 4;
  cc = 0xEE;
  EXPECT_EQ(ipmi->ReceiveResponse(ipmi, &netfn, &lun, &cmd, &cc, data, &size),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(cc, 0xEE);
  EXPECT_EQ(ipmi->SendCommand(ipmi, 0x40, 0, 0x01, nullptr, 0), EFI_INVALID_PARAMETER);

  // Signals come from the BT control register.
  EXPECT_EQ(ipmi->WaitForSignal(ipmi, IPMI_SIGNAL_SMS_ATN, 0), EFI_TIMEOUT);
  bt->SetSmsAtn(true);
  EXPECT_EQ(ipmi->WaitForSignal(ipmi, IPMI_SIGNAL_SMS_ATN, 0), EFI_SUCCESS);
  EXPECT_EQ(bt->Requests().size(), 3u);
  EXPECT_EQ(platform.fw.LivePoolBlocks(), 0u);
  EXPECT_EQ(image.Unload(), EFI_SUCCESS);
}

}  // namespace
}  // namespace smbios_test

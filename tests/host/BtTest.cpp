// BT transport: the handshake as a recorded register sequence, sequence
// numbers, lengths, and a table of BMC faults, on the virtual clock.
#include "BtBmc.h"
#include "DriverFixture.h"
#include "ipmi/Bt.h"

using namespace host;
using model::BtBmc;

namespace {

constexpr uint16_t kBase = 0xE4;
const IPMI_TRANSFER_TARGET kBt = IoTarget(kBase);

// "c" control read, "cXX" control write, "bXX" buffer write, "r" buffer read.
std::string BtTrace(const std::vector<model::PortAccess> &log) {
  std::string out;
  char text[8];
  for (const auto &a : log) {
    if (a.port == kBase) {
      if (a.kind == model::PortAccess::R) {
        snprintf(text, sizeof(text), "c");
      } else {
        snprintf(text, sizeof(text), "c%02X", a.value);
      }
    } else if (a.port == kBase + 1u) {
      if (a.kind == model::PortAccess::R) {
        snprintf(text, sizeof(text), "r");
      } else {
        snprintf(text, sizeof(text), "b%02X", a.value);
      }
    } else {
      snprintf(text, sizeof(text), "?");
    }
    out += (out.empty() ? "" : " ") + std::string(text);
  }
  return out;
}

// The driver loaded with a BT BMC at 0xE4 and nothing at the KCS ports.
class BtRig : public Rig {
 public:
  BtRig() : Rig(false), bt_(std::make_shared<BtBmc>(kBase)) {
    bus().Attach(bt_);
    proto()->KcsBaseAddress = kBase;
  }

  EFI_STATUS Write(Bytes frame) {
    return BtWriteTransfer(&kBt, frame.data(), static_cast<UINT32>(frame.size()));
  }
  struct Read {
    EFI_STATUS status;
    UINT32 received;
    Bytes frame;
  };
  Read ReadBack(UINT32 capacity) {
    Read r{0, 0xEEEE, Bytes(capacity, 0xEE)};
    r.status = BtReadTransfer(&kBt, r.frame.data(), capacity, &r.received);
    if (r.status == EFI_SUCCESS) r.frame.resize(r.received);
    return r;
  }
  std::shared_ptr<BtBmc> bt_;
};

class BtTest : public ::testing::Test, public BtRig {
 protected:
  void TearDown() override { ExpectNothingLeaked(); }
};

const Bytes kGetDeviceId = {0x18, 0x01};
const Bytes kDeviceIdFrame = {0x1C, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00,
                              0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST_F(BtTest, HandshakeReadsTopToBottom) {
  ASSERT_EQ(Write({0x18, 0x01, 0xAA}), EFI_SUCCESS);
  // Leftovers checked and buffer free (one read), write pointer cleared,
  // length (NetFn/LUN, Seq, Cmd, data), NetFn/LUN, Seq 1, Cmd, data, H2B_ATN.
  EXPECT_EQ(BtTrace(bus().Log()), "c c01 b04 b18 b01 b01 bAA c04");
  bus().ClearLog();
  bt_->SetHandler([](const Bytes &) { return Bytes{0x1C, 0x01, 0x00, 0x51}; });
  ASSERT_EQ(Write(kGetDeviceId), EFI_SUCCESS);
  bus().ClearLog();
  Read r = ReadBack(16);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.frame, (Bytes{0x1C, 0x01, 0x00, 0x51}));
  // B2H_ATN seen (and H_BUSY clear, in the same read); H_BUSY set, B2H_ATN
  // cleared, read pointer cleared; length, NetFn/LUN, Seq, Cmd, completion
  // code, data; H_BUSY cleared.
  EXPECT_EQ(BtTrace(bus().Log()), "c c40 c08 c02 r r r r r r c40");
  EXPECT_EQ(bt_->Control(), 0);
  EXPECT_EQ(bt_->Requests().back(), kGetDeviceId);
  EXPECT_EQ(bt_->Sequences(), (std::vector<uint8_t>{1, 2}));
}

TEST_F(BtTest, LengthsAtTheLimits) {
  bt_->SetHandler([](const Bytes &) { return Bytes{0x1C, 0x01, 0x00, 0x51}; });
  struct Case {
    UINT32 capacity;
    EFI_STATUS status;
  } cases[] = {{4, EFI_SUCCESS}, {3, EFI_BUFFER_TOO_SMALL}, {5, EFI_SUCCESS}};
  for (auto &c : cases) {
    ASSERT_EQ(Write(kGetDeviceId), EFI_SUCCESS);
    Read r = ReadBack(c.capacity);
    EXPECT_EQ(r.status, c.status) << c.capacity;
    // Too small or not, the response is read out whole and the buffer freed.
    EXPECT_EQ(bt_->Control(), 0) << c.capacity;
    if (c.status != EFI_SUCCESS) {
      EXPECT_EQ(r.received, 0xEEEEu);
      EXPECT_EQ(r.frame, Bytes(c.capacity, 0xEE));
    }
  }
  // A frame the length byte cannot carry is refused before any access.
  bus().ClearLog();
  EXPECT_EQ(Write(Bytes(255, 0x18)), IPMI_ERROR_STATE);
  EXPECT_EQ(Write({0x18}), IPMI_ERROR_STATE);
  EXPECT_EQ(BtTrace(bus().Log()), "");
  EXPECT_EQ(Write(Bytes(254, 0x18)), EFI_SUCCESS);
  EXPECT_EQ(bt_->Requests().back().size(), 254u);
}

TEST(Bt, FaultsOfTheBmc) {
  struct Case {
    const char *name;
    std::function<void(BtBmc &)> fault;
    EFI_STATUS write, read;
    double max_ms;  // the whole exchange, on the virtual clock
  } cases[] = {
      {"busy a while", [](BtBmc &b) { b.SetBusyReads(50); }, EFI_SUCCESS, EFI_SUCCESS, 100},
      {"busy for good", [](BtBmc &b) { b.SetBusyReads(-1); }, EFI_SUCCESS, IPMI_ERROR_TIMEOUT,
       5200},
      {"never takes the request", [](BtBmc &b) { b.SetDeaf(true); }, EFI_SUCCESS,
       IPMI_ERROR_TIMEOUT, 5200},
      {"never answers", [](BtBmc &b) { b.SetMute(true); }, EFI_SUCCESS, IPMI_ERROR_TIMEOUT, 5200},
      {"wrong sequence number", [](BtBmc &b) { b.SetSequenceSkew(1); }, EFI_SUCCESS,
       IPMI_ERROR_TIMEOUT, 5200},
      {"length beyond the buffer", [](BtBmc &b) { b.SetLengthOverride(200); }, EFI_SUCCESS,
       EFI_BUFFER_TOO_SMALL, 100},
      {"length short of a header", [](BtBmc &b) { b.SetLengthOverride(3); }, EFI_SUCCESS,
       IPMI_ERROR_STATE, 100},
      {"H_BUSY left set", [](BtBmc &b) { b.SetHostBusy(true); }, EFI_SUCCESS, EFI_SUCCESS, 100},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    BtRig rig;
    c.fault(*rig.bt_);
    uint64_t start = rig.fw().NowNs();
    EXPECT_EQ(rig.Write(kGetDeviceId), c.write);
    BtRig::Read r = rig.ReadBack(64);
    EXPECT_EQ(r.status, c.read);
    EXPECT_LE(rig.ElapsedMs(start), c.max_ms);
    if (c.read == IPMI_ERROR_TIMEOUT) EXPECT_GE(rig.ElapsedMs(start), 5000);
    rig.ExpectNothingLeaked();
  }
}

TEST_F(BtTest, ARequestStandsOnItsOwn) {
  // An answer nobody read, and one to an earlier request arriving late: the
  // next request clears the first, and its read skips the second.
  bt_->OfferStale({0x1C, 0x77, 0x01, 0x00});
  ASSERT_EQ(Write(kGetDeviceId), EFI_SUCCESS);
  Read r = ReadBack(64);
  ASSERT_EQ(r.status, EFI_SUCCESS);
  EXPECT_EQ(r.frame, kDeviceIdFrame);

  ASSERT_EQ(Write(kGetDeviceId), EFI_SUCCESS);
  bt_->OfferStale({0x1C, 0x01, 0x01, 0x00, 0x99});  // sequence 1: the first request's
  r = ReadBack(64);
  EXPECT_EQ(r.status, IPMI_ERROR_TIMEOUT);  // the BMC answered only the stale one here
}

// A callback that moves the base while a transfer runs splits no message
// across two interfaces: the transfer finishes where it started.
TEST_F(BtTest, BaseMovedDuringATransferTakesEffectAtTheNextOne) {
  IPMI_INTERFACE_DISCOVERY found = {{IpmiInterfaceBt, IpmiSpaceIo, 1, kBase}, "here"};
  SystemInterfaceUse(&found);
  auto moved = std::make_shared<BtBmc>(0xE8);
  bus().Attach(moved);
  fw().InterruptAfter(model::IsPortAccess, 4, TPL_CALLBACK,
                      [&] { proto()->KcsBaseAddress = 0xE8; });
  ASSERT_EQ(Send(0x06, 0, 0x01, {0x11, 0x22}), EFI_SUCCESS);
  EXPECT_EQ(bt_->Requests(), std::vector<Bytes>{Bytes({0x18, 0x01, 0x11, 0x22})});
  EXPECT_EQ(proto()->KcsBaseAddress, 0xE8);
  for (uint64_t port = 0xE8; port <= 0xEA; port++) {
    EXPECT_EQ(std::count_if(bus().Log().begin(), bus().Log().end(),
                            [port](const auto &access) { return access.port == port; }),
              0)
        << "port " << port;
  }
  // The read transfer is the next one: it goes to 0xE8, where no response waits.
  EXPECT_NE(Receive(32).status, EFI_SUCCESS);
  EXPECT_TRUE(moved->Requests().empty());
}

TEST_F(BtTest, SignalsFromTheControlRegister) {
  EXPECT_FALSE(BtWaitForSignal(&kBt, IPMI_SIGNAL_SMS_ATN, 0));
  bt_->SetSmsAtn(true);
  EXPECT_TRUE(BtWaitForSignal(&kBt, IPMI_SIGNAL_SMS_ATN, 0));
  EXPECT_FALSE(BtWaitForSignal(&kBt, IPMI_SIGNAL_OBF, 10));
  ASSERT_EQ(Write(kGetDeviceId), EFI_SUCCESS);
  EXPECT_TRUE(BtWaitForSignal(&kBt, IPMI_SIGNAL_OBF, 10));
  EXPECT_EQ(ReadBack(64).status, EFI_SUCCESS);
}

}  // namespace

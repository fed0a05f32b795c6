// Port accesses and firmware calls per exchange on the host platform model,
// for the driver and for the fewest the system interface allows.
//
// The fewest are not a formula: they come from a minimal host side of each
// interface, written here against the same BMC models, which must get the
// same response. Minimal means (IPMI v2.0, 9.15 and 10.x, SMIC):
//   KCS  one status read after each write, which shows IBF, OBF and the state
//        at once; the data port read only when a byte is offered.
//   SMIC control code and BUSY written per transaction, the data register
//        written only when the transaction carries a byte and read only when
//        it returns one, the status read once; one flags read per
//        transaction, which shows BUSY clear and the ready bits for the next.
//   BT   one control read before the request (buffer free, nothing left
//        over) and one before the response (B2H_ATN, H_BUSY clear); the
//        buffer written and read byte by byte between the control writes the
//        handshake needs (CLR_WR_PTR, H2B_ATN; H_BUSY, B2H_ATN, CLR_RD_PTR,
//        H_BUSY).
//   SSIF one SMBus block transaction per part (IPMI v2.0, 12.x): a request
//        of up to 32 bytes one single-part write, a longer one a start, its
//        middles and an end; a response one read, or a start read and a
//        read per further part. Capabilities are known: the driver asks them
//        once, at its first request, which is not the steady state.
//        Counted twice: the transactions through EFI_SMBUS_HC_PROTOCOL, and,
//        with SmbusHc.efi on the ICH9 register model, the controller's
//        register accesses; there the minimal side is written straight on
//        the registers (ICH9 datasheet, SMBus host interface) with E32B set
//        once: per transaction the status read that shows the controller
//        idle and takes INUSE_STS, the address, command (and a write's
//        count), HST_CNT read to rewind the block buffer, the bytes, the
//        start, one status read showing the end (and a read's count), and
//        the status write that clears it and releases INUSE_STS.
// The models answer at once, so every wait is one poll: the counts are the
// sequence's own cost, not the BMC's latency. Each access through a firmware
// I/O service is one call, and so is each SMBus transaction through the
// platform's protocol; the minimal side needs no other firmware call (a
// timer is only worth arming once a poll has failed).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AcpiTables.h"
#include "BtBmc.h"
#include "DriverImage.h"
#include "IchSmbusModel.h"
#include "SmbusHost.h"
#include "SmicBmc.h"
#include "SsifBmc.h"
#include "driver/SystemInterface.h"
#include "smbus/SmbusHcDriver.h"

namespace {

using model::Bytes;
using model::Call;

// SSIF through the platform's SMBus protocol (the model host controller), or
// through SmbusHc.efi on the ICH9 controller's registers.
enum class Transport { Kcs, Smic, Bt, Ssif, SsifIch };
const char *Name(Transport t) {
  const char *names[] = {"KCS", "SMIC", "BT", "SSIF", "SSIF"};
  return names[static_cast<int>(t)];
}
bool IsSsif(Transport t) { return t == Transport::Ssif || t == Transport::SsifIch; }
constexpr uint16_t kBtBase = 0xE4;
constexpr uint8_t kSsifAddress = 0x42;  // 7-bit; SPMI holds the 8-bit 84h

struct Counts {
  int reads = 0, writes = 0;
  int transactions = 0;  // SMBus transactions (SSIF)
  int io_calls = 0, timer = 0, check = 0, clock = 0, pool = 0, other = 0;
  int Accesses() const { return reads + writes; }
  int FirmwareCalls() const { return io_calls + timer + check + clock + pool + other; }
};

struct Result {
  bool ok = false;
  Bytes response;  // the response frame
  Counts counts;
};

// A BMC that answers every request with completion code 0 and `data` bytes.
model::BmcHandler AnswerWith(size_t data) {
  return [data](const Bytes &request) {
    Bytes r = {static_cast<uint8_t>(request[0] | 0x04), request[1], 0x00};
    for (size_t i = 0; i < data; i++) r.push_back(static_cast<uint8_t>(0x30 + i));
    return r;
  };
}

// ---- the minimal host sides, straight on the bus ----

class Bus {
 public:
  explicit Bus(Counts &c) : c_(c) {}
  uint8_t R(uint64_t port) {
    c_.reads++;
    return model::PortBus::Get().BusRead(port);
  }
  void W(uint64_t port, uint8_t v) {
    c_.writes++;
    model::PortBus::Get().BusWrite(port, v);
  }

 private:
  Counts &c_;
};

constexpr int kPollLimit = 1000;

bool MinimalKcs(const Bytes &frame, Bytes *response, Counts &c) {
  using K = model::KcsBmc;
  constexpr uint64_t kData = 0xCA2, kStatus = 0xCA3;
  constexpr uint8_t kState = 0xC0;
  Bus bus(c);
  auto wait = [&](uint8_t *s) {
    for (int i = 0; i < kPollLimit; i++)
      if (!((*s = bus.R(kStatus)) & K::kIbf)) return true;
    return false;
  };
  auto write_state = [&] {
    uint8_t s;
    if (!wait(&s) || (s & kState) != K::kWrite) return false;
    if (s & K::kObf) bus.R(kData);
    return true;
  };
  uint8_t s;
  if (!wait(&s)) return false;
  if (s & K::kObf) bus.R(kData);
  bus.W(kStatus, 0x61);  // WRITE_START
  for (size_t i = 0; i < frame.size(); i++) {
    if (i + 1 == frame.size()) {
      if (!write_state()) return false;
      bus.W(kStatus, 0x62);  // WRITE_END
    }
    if (!write_state()) return false;
    bus.W(kData, frame[i]);
  }
  for (int i = 0; i < kPollLimit; i++) {
    s = bus.R(kStatus);
    if ((s & K::kIbf) || !(s & K::kObf)) continue;
    if ((s & kState) == K::kIdle) {
      bus.R(kData);  // dummy byte
      return true;
    }
    if ((s & kState) != K::kRead) return false;
    response->push_back(bus.R(kData));
    bus.W(kData, 0x68);  // READ
    i = 0;
  }
  return false;
}

bool MinimalSmic(const Bytes &frame, Bytes *response, Counts &c) {
  using S = model::SmicBmc;
  Bus bus(c);
  uint8_t flags = bus.R(S::kFlags);
  // One transaction; `flags` holds the last flags read, which tells whether
  // the BMC takes the next control code.
  auto txn = [&](uint8_t control, const uint8_t *out, uint8_t *in, uint8_t *status) {
    for (int i = 0; (flags & (S::kTxDataReady | S::kBusy)) != S::kTxDataReady; i++) {
      if (i == kPollLimit) return false;
      flags = bus.R(S::kFlags);
    }
    if (out) bus.W(S::kData, *out);
    bus.W(S::kControl, control);
    bus.W(S::kFlags, S::kBusy);
    for (int i = 0; (flags = bus.R(S::kFlags)) & S::kBusy; i++)
      if (i == kPollLimit) return false;
    if (in) *in = bus.R(S::kData);
    *status = bus.R(S::kControl);
    return true;
  };
  uint8_t status, byte;
  for (size_t i = 0; i < frame.size(); i++) {
    bool first = i == 0, last = i + 1 == frame.size();
    uint8_t control = first ? S::kCtlWrStart : last ? S::kCtlWrEnd : S::kCtlWrNext;
    uint8_t want = first ? S::kStsWrStart : last ? S::kStsWrEnd : S::kStsWrNext;
    if (!txn(control, &frame[i], nullptr, &status) || status != want) return false;
  }
  for (int i = 0; !(flags & S::kRxDataReady); i++) {
    if (i == kPollLimit) return false;
    flags = bus.R(S::kFlags);
  }
  if (!txn(S::kCtlRdStart, nullptr, &byte, &status) || status != S::kStsRdStart) return false;
  response->push_back(byte);
  do {
    if (!txn(S::kCtlRdNext, nullptr, &byte, &status)) return false;
    if (status != S::kStsRdNext && status != S::kStsRdEnd) return false;
    response->push_back(byte);
  } while (status == S::kStsRdNext);
  return txn(S::kCtlRdEnd, nullptr, nullptr, &status) && status == S::kStsReady;
}

bool MinimalBt(const Bytes &frame, Bytes *response, Counts &c) {
  using B = model::BtBmc;
  constexpr uint64_t kControl = kBtBase, kBuffer = kBtBase + 1;
  Bus bus(c);
  uint8_t control = bus.R(kControl);
  for (int i = 0; control & (B::kBBusy | B::kH2bAtn); i++) {
    if (i == kPollLimit) return false;
    control = bus.R(kControl);
  }
  bus.W(kControl, B::kClrWrPtr);
  bus.W(kBuffer, static_cast<uint8_t>(frame.size() + 1));
  bus.W(kBuffer, frame[0]);
  bus.W(kBuffer, 1);  // the sequence number
  for (size_t i = 1; i < frame.size(); i++) bus.W(kBuffer, frame[i]);
  bus.W(kControl, B::kH2bAtn);
  for (int i = 0; !((control = bus.R(kControl)) & B::kB2hAtn); i++)
    if (i == kPollLimit) return false;
  bus.W(kControl, B::kHBusy);
  bus.W(kControl, B::kB2hAtn);
  bus.W(kControl, B::kClrRdPtr);
  uint8_t length = bus.R(kBuffer);
  for (uint8_t i = 0; i < length; i++) {
    uint8_t byte = bus.R(kBuffer);
    if (i != 1) response->push_back(byte);  // the sequence number stays out
  }
  bus.W(kControl, B::kHBusy);
  return length >= 4;
}

// One SMBus block transaction of the minimal SSIF side: a write of *length
// bytes, or a read into block (*length its bytes then).
using BlockIo = std::function<EFI_STATUS(bool write, uint8_t command, uint8_t *block, size_t *length)>;

bool MinimalSsif(const Bytes &frame, Bytes *response, const BlockIo &io) {
  uint8_t block[32];
  size_t parts = (frame.size() + 31) / 32;
  for (size_t part = 0; part < parts; part++) {
    // Single-part write 02h; multi-part start 06h, middle 07h, end 08h.
    uint8_t command = parts == 1 ? 0x02 : part == 0 ? 0x06 : part + 1 == parts ? 0x08 : 0x07;
    size_t n = std::min<size_t>(32, frame.size() - 32 * part);
    std::copy_n(frame.begin() + 32 * part, n, block);
    if (io(true, command, block, &n) != EFI_SUCCESS) return false;
  }
  size_t n = 0;
  if (io(false, 0x03, block, &n) != EFI_SUCCESS) return false;
  if (n < 2 || block[0] != 0x00 || block[1] != 0x01) {  // single-part
    response->assign(block, block + n);
    return n >= 3;
  }
  response->assign(block + 2, block + n);
  for (;;) {  // read next 09h: middles numbered, the end FFh
    if (io(false, 0x09, block, &n) != EFI_SUCCESS || n < 1) return false;
    response->insert(response->end(), block + 1, block + n);
    if (block[0] == 0xFF) return true;
  }
}

BlockIo SsifThroughProtocol(EFI_SMBUS_HC_PROTOCOL *smbus) {
  return [smbus](bool write, uint8_t command, uint8_t *block, size_t *length) {
    EFI_SMBUS_DEVICE_ADDRESS address = {};
    address.SmbusDeviceAddress = kSsifAddress;
    UINTN n = write ? *length : 32;
    EFI_STATUS s = smbus->Execute(smbus, address, command,
                                  write ? EfiSmbusWriteBlock : EfiSmbusReadBlock, FALSE, &n, block);
    *length = n;
    return s;
  };
}

// ICH9 SMBus I/O registers from SMBA, and the bits used.
namespace ich9 {
enum : uint8_t { kSts = 0, kCnt = 2, kCmd = 3, kSlva = 4, kD0 = 5, kBlockDb = 7, kAuxCtl = 0xD };
constexpr uint8_t kBusy = 0x01, kIntr = 0x02, kErrors = 0x1C, kInUse = 0x40, kByteDone = 0x80;
constexpr uint8_t kStartBlock = 0x40 | 5 << 2, kE32b = 0x02;
}  // namespace ich9

BlockIo SsifOnIchRegisters(uint16_t base, Counts &c) {
  using namespace ich9;
  model::PortBus::Get().BusWrite(base + kAuxCtl, kE32b);  // once, before any exchange
  return [base, &c](bool write, uint8_t command, uint8_t *block, size_t *length) {
    Bus bus(c);
    uint8_t s;
    for (int i = 0; (s = bus.R(base + kSts)) & kBusy; i++)
      if (i == kPollLimit) return EFI_TIMEOUT;
    if (s & (kIntr | kErrors | kByteDone)) bus.W(base + kSts, kIntr | kErrors | kByteDone);
    bus.W(base + kSlva, static_cast<uint8_t>(kSsifAddress << 1 | (write ? 0 : 1)));
    bus.W(base + kCmd, command);
    if (write) {
      bus.W(base + kD0, static_cast<uint8_t>(*length));
      bus.R(base + kCnt);  // rewinds the block buffer
      for (size_t i = 0; i < *length; i++) bus.W(base + kBlockDb, block[i]);
    }
    bus.W(base + kCnt, kStartBlock);
    for (int i = 0; ((s = bus.R(base + kSts)) & kBusy) || !(s & (kIntr | kErrors)); i++)
      if (i == kPollLimit) return EFI_TIMEOUT;
    EFI_STATUS status = s & kErrors ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    if (status == EFI_SUCCESS && !write) {
      *length = bus.R(base + kD0);
      bus.R(base + kCnt);
      for (size_t i = 0; i < *length && i < 32; i++) block[i] = bus.R(base + kBlockDb);
    }
    bus.W(base + kSts, kIntr | kErrors | kByteDone | kInUse);
    return status;
  };
}

// ---- the driver, through the protocol ----

Counts FromLogs() {
  Counts c;
  for (const auto &a : model::PortBus::Get().Log()) (a.kind == model::PortAccess::R ? c.reads : c.writes)++;
  for (const auto &r : model::Firmware::Get().Calls()) {
    switch (r.call) {
      case Call::PciIoRead: case Call::PciIoWrite: case Call::CpuIoRead: case Call::CpuIoWrite:
        c.io_calls++;
        break;
      case Call::CreateEvent: case Call::SetTimer: case Call::CloseEvent:
        c.timer++;
        break;
      case Call::CheckEvent:
        c.check++;
        break;
      case Call::GetTime:
        c.clock++;
        break;
      case Call::AllocatePool: case Call::FreePool:
        c.pool++;
        break;
      default:
        c.other++;
    }
  }
  return c;
}

struct Case {
  std::string name;
  uint8_t netfn, cmd;
  size_t request_data, response_data;
};

// One platform with the driver loaded and a BMC of the given interface; the
// first exchange (which also probes the interface, or on SSIF asks the BMC's
// capabilities) is not counted.
class Bench {
 public:
  // offers_again: an SSIF BMC that hands out its last response again where
  // it ought to NAK a read (QEMU's smbus-ipmi).
  explicit Bench(Transport t, bool offers_again = false) : t_(t), platform_(t == Transport::Kcs) {
    if (t == Transport::Smic) {
      smic_ = std::make_shared<model::SmicBmc>();
      platform_.bus.Attach(smic_);
    }
    if (t == Transport::Bt) {
      bt_ = std::make_shared<model::BtBmc>(kBtBase);
      platform_.bus.Attach(bt_);
    }
    if (IsSsif(t) && !StartSsif(offers_again)) return;
    ok_ = image_.Load() == EFI_SUCCESS;
    if (t == Transport::Bt) {
      // As a type 38 record naming BT at 0xE4 makes start-up choose it.
      IPMI_INTERFACE_DISCOVERY found = {{IpmiInterfaceBt, IpmiSpaceIo, 1, kBtBase}, "bench"};
      SystemInterfaceUse(&found);
    }
    proto_ = model::InstalledProtocol(image_.Handle());
    if (ok_ && proto_ != nullptr) first_ = Driver({"warm-up", 0x06, 0x01, 0, 11});
    ok_ = ok_ && first_.ok;
  }
  ~Bench() {
    image_.Unload();
    if (smbus_loaded_.Unload != nullptr) smbus_loaded_.Unload(smbus_image_);
  }
  bool Ok() const { return ok_; }
  const Result &First() const { return first_; }

  Result Driver(const Case &k) {
    SetHandler(AnswerWith(k.response_data));
    Bytes data(k.request_data, 0xA5);
    auto &bus = model::PortBus::Get();
    auto &fw = model::Firmware::Get();
    bus.ClearLog();
    fw.ClearCalls();
    size_t before = Transactions();
    Result r;
    UINT8 netfn, lun, cmd, cc, out[80];
    UINT32 size = sizeof(out);
    r.ok = proto_->SendCommand(proto_, k.netfn, 0, k.cmd, data.empty() ? nullptr : data.data(),
                               static_cast<UINT32>(data.size())) == EFI_SUCCESS &&
           proto_->ReceiveResponse(proto_, &netfn, &lun, &cmd, &cc, out, &size) == EFI_SUCCESS;
    r.counts = FromLogs();
    r.counts.transactions = static_cast<int>(Transactions() - before);
    // Through the platform's SMBus protocol each transaction is a firmware call.
    if (t_ == Transport::Ssif) r.counts.io_calls += r.counts.transactions;
    if (r.ok) {
      r.response = {static_cast<uint8_t>(netfn << 2 | lun), cmd, cc};
      r.response.insert(r.response.end(), out, out + size);
    }
    return r;
  }

  Result Minimal(const Case &k) {
    SetHandler(AnswerWith(k.response_data));
    Bytes frame = {static_cast<uint8_t>(k.netfn << 2), k.cmd};
    frame.insert(frame.end(), k.request_data, static_cast<uint8_t>(0xA5));
    Result r;
    size_t before = Transactions();
    if (t_ == Transport::Smic) {
      r.ok = MinimalSmic(frame, &r.response, r.counts);
    } else if (t_ == Transport::Bt) {
      // The minimal side sends sequence number 1: the model answers with it.
      r.ok = MinimalBt(frame, &r.response, r.counts);
    } else if (t_ == Transport::Ssif) {
      r.ok = MinimalSsif(frame, &r.response, SsifThroughProtocol(smbus_->Protocol()));
    } else if (t_ == Transport::SsifIch) {
      r.ok = MinimalSsif(frame, &r.response, SsifOnIchRegisters(kIchBase, r.counts));
    } else {
      r.ok = MinimalKcs(frame, &r.response, r.counts);
    }
    r.counts.transactions = static_cast<int>(Transactions() - before);
    r.counts.io_calls = r.counts.Accesses() + (t_ == Transport::Ssif ? r.counts.transactions : 0);
    return r;
  }

 private:
  static constexpr uint16_t kIchBase = 0x6100;

  // The BMC at 42h, the SMBus protocol there before the driver loads (the
  // model host controller, or SmbusHc.efi started on the ICH9 model), and an
  // SPMI table naming SSIF, as a server without type 38 describes it.
  bool StartSsif(bool offers_again) {
    ssif_ = std::make_shared<model::SsifBmc>();
    if (offers_again) ssif_->OfferPrevious(0);
    if (t_ == Transport::Ssif) {
      smbus_ = std::make_unique<model::SmbusHost>();
      smbus_->Attach(kSsifAddress, ssif_);
      if (smbus_->Install() != EFI_SUCCESS) return false;
    } else {
      ich_ = std::make_shared<model::IchSmbusModel>(kIchBase);
      ich_->SetBusyReads(0);  // done at the first status read, as the other models answer
      ich_->Attach(kSsifAddress, ssif_);
      platform_.bus.Attach(ich_);
      static EFI_GUID loaded_image = EFI_LOADED_IMAGE_PROTOCOL_GUID;
      platform_.fw.Install(&smbus_image_, loaded_image, &smbus_loaded_);
      if (SmbusHcEntry(smbus_image_, platform_.fw.SystemTable()) != EFI_SUCCESS) return false;
    }
    model::SpmiFields spmi;
    spmi.interface_type = IpmiInterfaceSsif;
    spmi.space = 4;  // SMBus (ACPI GAS)
    spmi.bit_width = 0;
    spmi.address = kSsifAddress << 1;
    acpi_ = std::make_unique<model::AcpiTables>(std::vector<Bytes>{model::SpmiTable(spmi)});
    return true;
  }
  size_t Transactions() const {
    return smbus_ ? smbus_->Log().size() : ich_ ? ich_->Log().size() : 0;
  }
  void SetHandler(model::BmcHandler h) {
    if (smic_) return smic_->SetHandler(std::move(h));
    if (bt_) return bt_->SetHandler(std::move(h));
    if (ssif_) return ssif_->SetHandler(std::move(h));
    platform_.bmc->SetHandler(std::move(h));
  }

  Transport t_;
  model::Platform platform_;
  std::shared_ptr<model::SmicBmc> smic_;
  std::shared_ptr<model::BtBmc> bt_;
  std::shared_ptr<model::SsifBmc> ssif_;
  std::unique_ptr<model::SmbusHost> smbus_;
  std::shared_ptr<model::IchSmbusModel> ich_;
  EFI_HANDLE smbus_image_ = nullptr;
  EFI_LOADED_IMAGE smbus_loaded_{};
  std::unique_ptr<model::AcpiTables> acpi_;
  model::DriverImage image_;
  IPMI_TRANSPORT_PROTOCOL *proto_ = nullptr;
  Result first_;
  bool ok_ = false;
};

struct Row {
  Result driver, minimal;
  bool Agree() const { return driver.ok && minimal.ok && driver.response == minimal.response; }
};

Row Measure(Transport t, const Case &k) {
  Bench b(t);
  if (!b.Ok()) return {};
  return {b.Driver(k), b.Minimal(k)};
}

int failures = 0;

void PrintCases(Transport t, const std::vector<Case> &cases) {
  std::printf("%-4s                               frame bytes   port accesses   firmware calls, driver               fewest\n",
              Name(t));
  std::printf("                                      req  resp   driver fewest   total   I/O timer check clock pool    calls\n");
  for (const auto &k : cases) {
    Row r = Measure(t, k);
    const Counts &d = r.driver.counts, &m = r.minimal.counts;
    if (!r.Agree()) {
      std::printf("  %-33s  driver %s, minimal %s, responses %s\n", k.name.c_str(),
                  r.driver.ok ? "ok" : "FAILED", r.minimal.ok ? "ok" : "FAILED",
                  r.driver.response == r.minimal.response ? "equal" : "DIFFER");
      failures++;
      continue;
    }
    std::printf("  %-33s %4zu %5zu   %6d %6d  %6d %5d %5d %5d %5d %4d   %6d\n", k.name.c_str(),
                k.request_data + 2, k.response_data + 3, d.Accesses(), m.Accesses(),
                d.FirmwareCalls(), d.io_calls, d.timer, d.check, d.clock, d.pool,
                m.FirmwareCalls());
  }
  std::printf("\n");
}

// Both SSIF routes per case: the transactions through the platform's SMBus
// protocol, and SmbusHc.efi's register accesses on the ICH9 model.
void PrintSsif(const std::vector<Case> &cases) {
  std::printf("SSIF                               frame bytes   SMBus transactions   firmware calls, driver    fewest"
              "   ICH9 registers   firmware calls\n");
  std::printf("                                      req  resp     driver fewest      total  SMBus  pool other   calls"
              "    driver fewest    driver fewest\n");
  for (const auto &k : cases) {
    Row p = Measure(Transport::Ssif, k), r = Measure(Transport::SsifIch, k);
    if (!p.Agree() || !r.Agree()) {
      std::printf("  %-33s  SMBus protocol: driver %s, minimal %s; ICH9: driver %s, minimal %s\n",
                  k.name.c_str(), p.driver.ok ? "ok" : "FAILED", p.minimal.ok ? "ok" : "FAILED",
                  r.driver.ok ? "ok" : "FAILED", r.minimal.ok ? "ok" : "FAILED");
      failures++;
      continue;
    }
    const Counts &d = p.driver.counts, &m = p.minimal.counts;
    std::printf("  %-33s %4zu %5zu     %6d %6d     %6d %6d %5d %5d  %6d    %6d %6d    %6d %6d\n",
                k.name.c_str(), k.request_data + 2, k.response_data + 3, d.transactions,
                m.transactions, d.FirmwareCalls(), d.io_calls, d.pool, d.FirmwareCalls() - d.io_calls - d.pool,
                m.FirmwareCalls(), r.driver.counts.Accesses(), r.minimal.counts.Accesses(),
                r.driver.counts.FirmwareCalls(), r.minimal.counts.FirmwareCalls());
  }
  // One platform at a time: each Bench resets the model's firmware.
  auto first = [](Transport t) { return Bench(t).First().counts; };
  Counts p = first(Transport::Ssif), r = first(Transport::SsifIch);
  std::printf("  The first exchange after the load asks Get System Interface Capabilities before its\n"
              "  request, and reads once more to see whether the BMC offers a response again: Get\n"
              "  Device ID then costs %d transactions, %d firmware calls (ICH9: %d register accesses,\n"
              "  %d firmware calls).\n",
              p.transactions, p.FirmwareCalls(), r.Accesses(), r.FirmwareCalls());
  // Such a BMC answers at once here, yet a request of the last exchange's
  // command is kept apart from that exchange by one of another command.
  const Case &again = cases.front();
  auto repeated = [&](Transport t) {
    Bench b(t, true);
    Result x = b.Ok() ? b.Driver(again) : Result{};
    if (!x.ok) failures++;
    return x.counts;
  };
  Counts q = repeated(Transport::Ssif), u = repeated(Transport::SsifIch);
  std::printf("  A BMC that offers its last response again instead of a NAK (QEMU's smbus-ipmi): a\n"
              "  request of the last exchange's command comes after an exchange of another; %s\n"
              "  after %s: %d transactions, %d firmware calls (ICH9: %d register accesses).\n\n",
              again.name.c_str(), again.name.c_str(), q.transactions, q.FirmwareCalls(),
              u.Accesses());
}

void PrintGrowth(const std::vector<Transport> &transports) {
  const std::vector<size_t> sizes = {0, 8, 16, 32, 60};
  std::printf("Growth with the message length: port accesses (driver/fewest) and the driver's\n"
              "firmware calls, for n data bytes in the request (answer without data) or in the\n"
              "response (request without data); /byte: the slope from n = 0 to 60. SSIF: the\n"
              "ICH9 controller's registers through SmbusHc.efi\n");
  std::printf("       ");
  for (Transport t : transports) {
    std::printf("  %-14s  %-14s", (std::string(Name(t)) + " request").c_str(),
                (std::string(Name(t)) + " response").c_str());
  }
  std::printf("\n      n");
  for (size_t i = 0; i < 2 * transports.size(); i++) std::printf("  accesses calls");
  std::printf("\n");
  std::map<std::pair<int, int>, std::vector<Row>> rows;  // (transport, direction) -> by n
  for (size_t n : sizes) {
    std::printf("  %5zu", n);
    for (Transport t : transports) {
      for (int dir = 0; dir < 2; dir++) {
        Case k{"", 0x06, 0x01, dir == 0 ? n : 0, dir == 0 ? 0 : n};
        Row r = Measure(t, k);
        if (!r.Agree()) failures++;
        rows[{static_cast<int>(t), dir}].push_back(r);
        char accesses[16];
        std::snprintf(accesses, sizeof accesses, "%d/%d", r.driver.counts.Accesses(),
                      r.minimal.counts.Accesses());
        std::printf("  %8s %5d", accesses, r.driver.counts.FirmwareCalls());
      }
    }
    std::printf("\n");
  }
  std::printf("  /byte");
  for (Transport t : transports) {
    for (int dir = 0; dir < 2; dir++) {
      const auto &v = rows[{static_cast<int>(t), dir}];
      double span = static_cast<double>(sizes.back() - sizes.front());
      auto slope = [&](auto get) { return (get(v.back()) - get(v.front())) / span; };
      char accesses[24];
      std::snprintf(accesses, sizeof accesses, "%.0f/%.0f",
                    slope([](const Row &r) { return double(r.driver.counts.Accesses()); }),
                    slope([](const Row &r) { return double(r.minimal.counts.Accesses()); }));
      std::printf("  %8s %5.0f", accesses,
                  slope([](const Row &r) { return double(r.driver.counts.FirmwareCalls()); }));
    }
  }
  std::printf("\n");
}

}  // namespace

int main() {
  const std::vector<Transport> transports = {Transport::Kcs, Transport::Smic, Transport::Bt};
  std::printf("Per exchange (SendCommand + ReceiveResponse) on the host platform model; the BMC\n"
              "models answer at once. Frames: NetFn/LUN, Cmd[, completion code], data.\n"
              "Firmware calls: I/O = root bridge or CPU I/O 2 Io.Read/Io.Write, timer =\n"
              "CreateEvent + SetTimer + CloseEvent, check = CheckEvent, clock = GetTime,\n"
              "pool = AllocatePool + FreePool. SSIF: SMBus = EFI_SMBUS_HC_PROTOCOL.Execute,\n"
              "one per transaction (a block write or read); other = RaiseTPL, RestoreTPL,\n"
              "Stall; ICH9 registers: SmbusHc.efi's accesses to the controller's I/O\n"
              "registers, each a root bridge call, for the same exchange.\n\n");
  const std::vector<Case> cases = {
      {"Get Device ID", 0x06, 0x01, 0, 11},
      {"16-byte request (Add SEL Entry)", 0x0A, 0x44, 16, 2},
      {"60-byte response (Read FRU Data)", 0x0A, 0x11, 4, 60},
  };
  for (Transport t : transports) PrintCases(t, cases);
  PrintSsif(cases);
  PrintGrowth({Transport::Kcs, Transport::Smic, Transport::Bt, Transport::SsifIch});
  if (failures) {
    std::printf("\n%d measurements FAILED: the driver or the minimal side did not get the response\n",
                failures);
    return 1;
  }
  return 0;
}

/*
 * Turns port reads and writes into SMBus transactions against attached device objects. Write
 * stores register values until a control write with the start bit reaches Start, which has Run
 * carry out the whole transaction at once. Its closing status bit waits in result_ until status
 * reads have counted the busy period down, so a polling driver sees a delay. Both PCI functions
 * live in PciConfig, and the registers of the SMBus one decide whether the ports answer.
 */
#include "IchSmbusModel.h"

namespace model {

enum : uint8_t { kSts = 0, kCnt = 2, kCmd = 3, kSlva = 4, kD0 = 5, kD1 = 6, kBlock = 7, kAuxCtl = 0xD };
constexpr uint8_t kKill = 0x02, kStart = 0x40, kE32b = 0x02, kHstEn = 0x01;

// PciConfig::Reset clears the functions added here, so it has to run before construction.
IchSmbusModel::IchSmbusModel(uint16_t io_base) : base_(io_base) {
  PciConfig::Function lpc;
  lpc.vendor = 0x8086, lpc.device = 0x2918;
  lpc.base_class = 0x06, lpc.subclass = 0x01, lpc.prog_if = 0x00;
  lpc.header_type = 0x80;
  PciConfig::Get().Add(0, kDevice, 0, lpc);
  PciConfig::Function smbus;
  smbus.vendor = 0x8086, smbus.device = 0x2930;
  smbus.base_class = 0x0C, smbus.subclass = 0x05, smbus.prog_if = 0x00;
  smbus.command = 0;
  smbus.bars[4] = io_base ? io_base | 1u : 1u;  // SMBA, an I/O BAR
  PciConfig::Get().Add(0, kDevice, kFunction, smbus);
}

// Looked up on each call because the function can be removed at run time; the shared fallback is
// zeroed each time, so writes through an earlier reference do not stick.
PciConfig::Space &IchSmbusModel::Config() {
  static PciConfig::Space gone;  // the function was removed: reads as empty
  PciConfig::Space *space = PciConfig::Get().Find(0, kDevice, kFunction);
  if (space != nullptr) return *space;
  gone.fill(0);
  return gone;
}

// The controller answers only with I/O decoding and the host interface on.
bool IchSmbusModel::Enabled() { return (Config()[0x04] & 1) && (Config()[0x40] & kHstEn); }

uint8_t IchSmbusModel::Read(uint64_t port) {
  if (!(Config()[0x04] & 1)) return 0xFF;
  switch (port - base_) {
    case kSts: {
      // Only status reads move the transaction on; a negative busy_left_ is not counted, which
      // leaves it busy until a kill.
      if (busy_ && busy_left_ > 0 && --busy_left_ == 0) {
        busy_ = false;
        sts_ |= result_;
      }
      // Taken before kInUse is set, so the first reader sees the semaphore free and later ones see
      // it held until a 1 is written to that bit.
      uint8_t value = Status();
      sts_ |= kInUse;  // a read takes the semaphore
      return value;
    }
    case kCnt:
      index_ = 0;
      return cnt_ & ~kStart;
    case kCmd: return cmd_;
    case kSlva: return slva_;
    case kD0: return d0_;
    case kD1: return d1_;
    case kBlock: return index_ < 32 ? block_[index_++] : 0;
    case kAuxCtl: return aux_ctl_;
    default: return 0;
  }
}

void IchSmbusModel::Write(uint64_t port, uint8_t value) {
  if (!(Config()[0x04] & 1)) return;
  switch (port - base_) {
    // Writing 1 clears a bit: 0x02 drops kIntr and leaves the rest. Busy is not kept in sts_, so
    // it cannot be cleared here.
    case kSts: sts_ &= ~(value & (kIntr | kDevErr | kBusErr | kFailed | kInUse | kByteDone)); break;
    case kCnt:
      cnt_ = value & ~kStart;
      if (value & kKill) {
        if (busy_) busy_ = false, sts_ |= kFailed;
      } else if (value & kStart) {
        Start(value);
      }
      break;
    case kCmd: cmd_ = value; break;
    case kSlva: slva_ = value; break;
    case kD0: d0_ = value; break;
    case kD1: d1_ = value; break;
    case kBlock:
      if (index_ < 32) block_[index_++] = value;
      break;
    case kAuxCtl: aux_ctl_ = value; break;
  }
}

void IchSmbusModel::Start(uint8_t control) {
  if (!Enabled() || busy_) return;
  // Bits 4:2 select the protocol: 0x48 >> 2 & 7 is 2, a byte-data transfer.
  result_ = Run(control >> 2 & 7);
  busy_ = true;
  busy_left_ = busy_reads_;
  if (busy_reads_ == 0) busy_ = false, sts_ |= result_;
}

// Runs the transaction; returns the status bit it ends with.
uint8_t IchSmbusModel::Run(uint8_t smb) {
  bool read = slva_ & 1;
  uint8_t address = slva_ >> 1;
  auto it = devices_.find(address);
  SmbusDevice *device = it == devices_.end() ? nullptr : it->second.get();
  bool block = smb == 5 || smb == 7;
  SmbusTransaction t{!read, address, cmd_, false, {}, EFI_SUCCESS};
  uint8_t result = kIntr;
  auto nak = [&] { t.status = EFI_DEVICE_ERROR, result = kDevErr; };
  // A forced failure is logged but does not touch the device or the data registers.
  if (fail_times_ > 0) {
    --fail_times_;
    t.status = EFI_DEVICE_ERROR;
    log_.push_back(t);
    return fail_bit_;
  }
  if (block && !(aux_ctl_ & kE32b)) {
    t.status = EFI_UNSUPPORTED;  // the byte-by-byte block mode is not modelled
    log_.push_back(t);
    return kFailed;
  }
  Bytes out, in;
  bool writes = !read && smb != 0, reads = read || smb == 4 || smb == 7;
  if (smb == 2) out = {d0_};
  if (smb == 3 || smb == 4) out = {d0_, d1_};
  if (block && !read) out.assign(block_, block_ + (d0_ <= 32 ? d0_ : 32));
  uint8_t command = smb == 1 && !read ? cmd_ : smb == 1 ? 0 : cmd_;
  if (device == nullptr) {
    nak();
  } else if (smb == 0) {
    // A quick command is its address byte alone.
  } else {
    if (writes && device->Write(command, out) != EFI_SUCCESS) nak();
    // With the read bit clear, protocols 4 and 7 write first and read only if that write
    // succeeded.
    if (t.status == EFI_SUCCESS && reads && device->Read(command, &in) != EFI_SUCCESS) nak();
  }
  t.block = writes ? out : in;
  t.write = writes;
  log_.push_back(t);
  if (t.status != EFI_SUCCESS) return result;
  if (reads && block) {
    // A forced count is used once and may differ from the number of bytes copied to block_.
    d0_ = read_count_ >= 0 ? static_cast<uint8_t>(read_count_) : static_cast<uint8_t>(in.size());
    read_count_ = -1;
    for (size_t i = 0; i < in.size() && i < 32; ++i) block_[i] = in[i];
  } else if (reads) {
    d0_ = in.size() > 0 ? in[0] : 0;
    d1_ = in.size() > 1 ? in[1] : 0;
  }
  index_ = 0;
  return result;
}

}  // namespace model

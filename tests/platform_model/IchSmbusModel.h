// The SMBus host controller of Intel's ICH9 as its datasheet describes it:
// PCI function 00:1f.3 (8086:2930, class 0C/05) with SMBA (BAR 4) and HOSTC,
// and its I/O registers (HST_STS, HST_CNT, HST_CMD, XMIT_SLVA, HST_D0/D1,
// HOST_BLOCK_DB with the 32-byte buffer of AUX_CTL's E32B), running each
// transaction against the SmbusDevice at the address written. Byte and word
// transactions reach the device as blocks of their data bytes; a send-byte
// as a write of no bytes with its byte as the command, a receive-byte as a
// read of command 00h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "PciConfig.h"
#include "SmbusHost.h"

namespace model {

class IchSmbusModel : public PortDevice {
 public:
  static constexpr uint8_t kDevice = 0x1F, kFunction = 3;
  static constexpr uint8_t kHostBusy = 0x01, kIntr = 0x02, kDevErr = 0x04, kBusErr = 0x08,
                           kFailed = 0x10, kInUse = 0x40, kByteDone = 0x80;

  // Puts the LPC bridge at 00:1f.0 (a multi-function device) and the
  // controller at 00:1f.3, SMBA holding io_base (0: unassigned), HOSTC and
  // the command register off, as firmware may leave them.
  explicit IchSmbusModel(uint16_t io_base = 0x6100);

  bool Claims(uint64_t port) const override { return port >= base_ && port < base_ + 32u; }
  uint8_t Read(uint64_t port) override;
  void Write(uint64_t port, uint8_t value) override;

  void Attach(uint8_t address, std::shared_ptr<SmbusDevice> device) { devices_[address] = device; }
  const std::vector<SmbusTransaction> &Log() const { return log_; }
  PciConfig::Space &Config();

  uint8_t Status() const { return sts_ | (busy_ ? kHostBusy : 0); }
  uint8_t Aux() const { return aux_ctl_; }
  bool InUse() const { return sts_ & kInUse; }

  // ---- faults ----
  // HOST_BUSY reads set this many times after a start (a transaction on the
  // wire); -1: for good, until a kill.
  void SetBusyReads(int reads) { busy_reads_ = reads; }
  // The next transactions end with this error bit instead (kBusErr, kFailed).
  void FailNext(uint8_t bit, int times = 1) { fail_bit_ = bit, fail_times_ = times; }
  // The block count the next block read reports, whatever the device gave.
  void SetReadCount(int count) { read_count_ = count; }

 private:
  bool Enabled();
  void Start(uint8_t command);
  uint8_t Run(uint8_t command);

  uint16_t base_;
  std::map<uint8_t, std::shared_ptr<SmbusDevice>> devices_;
  std::vector<SmbusTransaction> log_;
  uint8_t sts_ = 0, cnt_ = 0, cmd_ = 0, slva_ = 0, d0_ = 0, d1_ = 0, aux_ctl_ = 0;
  uint8_t block_[32] = {};
  size_t index_ = 0;
  bool busy_ = false;
  int busy_left_ = 0;
  uint8_t result_ = 0;
  int busy_reads_ = 2, fail_times_ = 0, read_count_ = -1;
  uint8_t fail_bit_ = 0;
};

}  // namespace model

// BMC side of the IPMI BT (Block Transfer) system interface (IPMI v2.0,
// section 11): the control register at the base (CLR_WR_PTR, CLR_RD_PTR,
// H2B_ATN, B2H_ATN, SMS_ATN, H_BUSY, B_BUSY), the HOST2BMC/BMC2HOST buffer at
// base + 1 and the interrupt mask at base + 2. A request is taken when the
// host sets H2B_ATN; its response, with the request's sequence number, is
// offered with B2H_ATN. Requests are answered through a handler; faults are
// injectable.
#pragma once

#include <cstdint>

#include "KcsBmc.h"

namespace model {

class BtBmc : public PortDevice {
 public:
  static constexpr uint8_t kClrWrPtr = 0x01, kClrRdPtr = 0x02, kH2bAtn = 0x04, kB2hAtn = 0x08,
                           kSmsAtn = 0x10, kOem0 = 0x20, kHBusy = 0x40, kBBusy = 0x80;
  static constexpr size_t kBufferSize = 256;  // the length byte's reach, and that byte

  explicit BtBmc(uint16_t base = 0xE4) : base_(base) {}

  bool Claims(uint64_t port) const override { return port >= base_ && port <= base_ + 2u; }
  uint8_t Read(uint64_t port) override;
  void Write(uint64_t port, uint8_t value) override;

  void SetHandler(BmcHandler h) { handler_ = std::move(h); }
  // Request frames as the handler got them (NetFn/LUN, Cmd, data), and the
  // sequence numbers that came with them.
  const std::vector<Bytes> &Requests() const { return requests_; }
  const std::vector<uint8_t> &Sequences() const { return sequences_; }
  uint8_t Control() const { return ControlValue(); }

  // ---- faults ----
  // B_BUSY stays set for this many control reads after taking a request
  // (a BMC at work); -1: for good (a hung BMC).
  void SetBusyReads(int reads) { busy_reads_ = reads; }
  // The response carries the request's sequence number plus this.
  void SetSequenceSkew(uint8_t skew) { skew_ = skew; }
  // The response's length byte says this instead of the true length.
  void SetLengthOverride(int length) { length_override_ = length; }
  // H2B_ATN is never taken: the BMC reads no request.
  void SetDeaf(bool on) { deaf_ = on; }
  // The response is never offered (B2H_ATN stays clear).
  void SetMute(bool on) { mute_ = on; }
  // Offers this response frame (NetFn/LUN, Seq, Cmd, CC, data, without the
  // length byte) now, as a response nobody asked for or one left over.
  void OfferStale(const Bytes &bt_message);
  // What a host that stopped mid-read leaves: H_BUSY set.
  void SetHostBusy(bool on) { h_busy_ = on; }
  void SetSmsAtn(bool on) { sms_atn_ = on; }

 private:
  uint8_t ControlValue() const;
  void TakeRequest();

  uint16_t base_;
  BmcHandler handler_ = DefaultBmcResponse;
  std::vector<Bytes> requests_;
  std::vector<uint8_t> sequences_;

  uint8_t host2bmc_[kBufferSize] = {};
  uint8_t bmc2host_[kBufferSize] = {};
  size_t wr_ = 0, rd_ = 0;
  bool h2b_ = false, b2h_ = false, sms_atn_ = false, h_busy_ = false;
  int busy_left_ = 0;
  uint8_t intmask_ = 0;

  int busy_reads_ = 0;
  uint8_t skew_ = 0;
  int length_override_ = -1;
  bool deaf_ = false, mute_ = false;
};

}  // namespace model

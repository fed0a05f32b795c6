#include "BtBmc.h"

namespace model {

uint8_t BtBmc::ControlValue() const {
  return static_cast<uint8_t>((h2b_ ? kH2bAtn : 0) | (b2h_ ? kB2hAtn : 0) |
                              (sms_atn_ ? kSmsAtn : 0) | (h_busy_ ? kHBusy : 0) |
                              (busy_left_ != 0 ? kBBusy : 0));
}

uint8_t BtBmc::Read(uint64_t port) {
  if (port == base_) {
    uint8_t value = ControlValue();
    // The BMC works while the host polls: the request is taken when the busy
    // time is over.
    if (busy_left_ > 0 && --busy_left_ == 0 && h2b_) TakeRequest();
    return value;
  }
  if (port == base_ + 1u) return bmc2host_[rd_++ % kBufferSize];
  return intmask_;
}

void BtBmc::Write(uint64_t port, uint8_t value) {
  if (port == base_ + 1u) {
    host2bmc_[wr_++ % kBufferSize] = value;
    return;
  }
  if (port == base_ + 2u) {
    intmask_ = value;
    return;
  }
  // Control: a 1 acts, a 0 leaves the bit alone.
  if (value & kClrWrPtr) wr_ = 0;
  if (value & kClrRdPtr) rd_ = 0;
  if (value & kB2hAtn) b2h_ = false;
  if (value & kSmsAtn) sms_atn_ = false;
  if (value & kHBusy) h_busy_ = !h_busy_;  // the host's busy bit toggles
  if ((value & kH2bAtn) && !deaf_) {
    h2b_ = true;
    busy_left_ = busy_reads_;
    if (busy_left_ == 0) TakeRequest();
  }
}

void BtBmc::TakeRequest() {
  h2b_ = false;
  size_t length = host2bmc_[0];
  if (length < 3) return;  // NetFn/LUN, Seq and Cmd at least; a BMC drops less
  uint8_t seq = host2bmc_[2];
  Bytes request = {host2bmc_[1], host2bmc_[3]};
  for (size_t i = 4; i <= length && i < kBufferSize; i++) request.push_back(host2bmc_[i]);
  requests_.push_back(request);
  sequences_.push_back(seq);
  Bytes response = handler_(request);
  if (response.size() < 2) return;
  Bytes message = {response[0], static_cast<uint8_t>(seq + skew_)};
  message.insert(message.end(), response.begin() + 1, response.end());
  if (!mute_) OfferStale(message);
}

void BtBmc::OfferStale(const Bytes &bt_message) {
  size_t n = bt_message.size() < kBufferSize ? bt_message.size() : kBufferSize - 1;
  bmc2host_[0] = static_cast<uint8_t>(length_override_ >= 0 ? length_override_ : n);
  for (size_t i = 0; i < n; i++) bmc2host_[1 + i] = bt_message[i];
  b2h_ = true;
}

}  // namespace model

/*
 * Runs the BMC's half of the SMIC handshake as a state machine driven by register accesses.
 * Setting BUSY hands over the latched control code and data byte; the transaction is taken at once
 * or during a later flags read. Reading the flags can therefore change state, while reading data
 * or status does not.
 */
#include "SmicBmc.h"

namespace model {

bool SmicBmc::RxPending() const {
  if (lose_rx_after_ != kOff && handed_ >= lose_rx_after_) return false;
  return phase_ == Phase::ResponseReady || (phase_ == Phase::Read && next_ < response_.size());
}

uint8_t SmicBmc::Read(uint64_t port) {
  if (port == kData) return data_out_;
  if (port == kControl) return status_;
  // With a delay of 2, two flag reads show BUSY, and the third takes the transaction and shows it
  // clear.
  if (busy_ && hang_at_ != handed_ && busy_reads_left_-- <= 0) Take();
  // The stuck value only masks the result: a transaction that was due has already been taken.
  if (stuck_flags_ && stuck_reads_ != 0) {
    if (stuck_reads_ > 0) stuck_reads_--;
    return *stuck_flags_;
  }
  bool tx = !busy_ && (lose_tx_after_ == kOff || handed_ < lose_tx_after_);
  return static_cast<uint8_t>((busy_ ? kBusy : 0) | (tx ? kTxDataReady : 0) |
                              (RxPending() ? kRxDataReady : 0));
}

void SmicBmc::Write(uint64_t port, uint8_t value) {
  if (port == kData) {
    data_in_ = value;
  } else if (port == kControl) {
    control_ = value;
  } else if ((value & kBusy) && !busy_) {  // the other flag bits are the BMC's own
    busy_ = true;
    handed_++;
    busy_reads_left_ = busy_delay_;
    if (busy_delay_ == 0 && hang_at_ != handed_) Take();
  }
}

void SmicBmc::Take() {
  uint8_t status = Answer();
  // Answer has already run, so an injected status changes what the host sees but not the phase.
  status_ = handed_ == answer_at_ ? answer_status_ : status;
  busy_ = false;
}

uint8_t SmicBmc::Answer() {
  data_out_ = 0;
  switch (control_) {
    case kCtlWrStart:
      // A response being read must be ended with RD_END first; any other
      // phase gives way to the new message.
      if (phase_ == Phase::Read || phase_ == Phase::ReadDone) break;
      message_.assign(1, data_in_);
      phase_ = Phase::Write;
      return kStsWrStart;
    case kCtlWrNext:
      if (phase_ != Phase::Write) break;
      message_.push_back(data_in_);
      return kStsWrNext;
    case kCtlWrEnd:
      if (phase_ != Phase::Write) break;
      message_.push_back(data_in_);
      requests_.push_back(message_);
      response_ = handler_ ? handler_(message_) : Bytes{};
      next_ = 0;
      phase_ = response_.empty() ? Phase::Idle : Phase::ResponseReady;
      return kStsWrEnd;
    case kCtlRdStart:
      if (phase_ != Phase::ResponseReady) break;
      data_out_ = response_[next_++];
      phase_ = Phase::Read;
      return kStsRdStart;
    case kCtlRdNext:
      if (phase_ != Phase::Read || next_ >= response_.size()) break;
      data_out_ = response_[next_++];
      // Of a 3-byte response, RD_START gives the first byte, and two RD_NEXTs give the second with
      // status RD_NEXT and the third with RD_END.
      if (next_ < response_.size()) return kStsRdNext;
      phase_ = Phase::ReadDone;
      return kStsRdEnd;
    case kCtlRdEnd:
      if (phase_ != Phase::ReadDone) break;
      phase_ = Phase::Idle;
      data_out_ = ready_data_;
      return kStsReady;
    default:
      break;
  }
  phase_ = Phase::Idle;
  return kStsSequenceError;
}

}  // namespace model

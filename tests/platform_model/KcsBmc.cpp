/*
 * Plays the BMC's half of a byte-wise handshake. Each host write passes from Write to HostWrote,
 * which moves phase_ and the visible state_ and may put a byte into the output register for Read
 * to fetch. The last request byte calls the handler, and the response then leaves one byte per
 * host acknowledgement. An injected state is applied after the normal step, so it overrides that
 * step's outcome.
 */
#include "KcsBmc.h"

namespace model {

Bytes DefaultBmcResponse(const Bytes &request) {
  if (request.size() < 2) return {};
  uint8_t netfn = request[0] >> 2, lun = request[0] & 3, cmd = request[1];
  // Setting the low NetFn bit marks a response: request byte 0x18 (NetFn 6, LUN 0) gives head
  // 0x1C.
  uint8_t head = static_cast<uint8_t>(((netfn | 1) << 2) | lun);
  if (netfn == 0x06 && cmd == 0x01)
    return {head, cmd, 0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};
  return {head, cmd, 0xC1};
}

uint8_t KcsBmc::Read(uint64_t port) {
  if (port == base_) {  // output data register: reading it empties OBF
    obf_ = false;
    return out_;
  }
  // With a delay of 2, two status reads still show IBF and the third clears it.
  if (ibf_ && !ibf_stuck_ && ibf_pending_reads_-- <= 0) ibf_ = false;
  if (stuck_status_) return *stuck_status_;
  return static_cast<uint8_t>(state_ | (cd_ ? kCd : 0) | (sms_atn_ ? kSmsAtn : 0) |
                              (ibf_ || ibf_stuck_ ? kIbf : 0) | (obf_ && !obf_never_ ? kObf : 0));
}

void KcsBmc::Write(uint64_t port, uint8_t value) {
  if (ibf_stuck_) return;  // a hung BMC takes nothing
  ibf_ = true;
  ibf_pending_reads_ = ibf_delay_;
  cd_ = port != base_;
  HostWrote(cd_, value);
  ++host_writes_;
  if (inject_at_ != 0 && host_writes_ == inject_at_) {
    phase_ = Phase::Error;
    state_ = inject_state_;
  }
  // The n-th write itself has been handled already; later ones are dropped and not counted.
  if (hang_at_ != 0 && host_writes_ == hang_at_) ibf_stuck_ = true;
  if (ibf_delay_ == 0) ibf_ = false;
}

void KcsBmc::Output(uint8_t byte) {
  out_ = byte;
  obf_ = true;
}

void KcsBmc::Fail(uint8_t code) {
  error_code_ = code;
  phase_ = Phase::Error;
  state_ = kError;
}

void KcsBmc::HostWrote(bool command, uint8_t value) {
  if (command) {
    switch (value) {
      case 0x60:  // GET_STATUS/ABORT: any transfer ends; the status request follows
        aborts_++;
        // An abort from Error keeps the code that Fail stored, so the host can still read the
        // cause.
        if (phase_ != Phase::Error && phase_ != Phase::Idle) error_code_ = kAborted;
        phase_ = Phase::AbortRequest;
        state_ = kWrite;
        return;
      case 0x61:  // WRITE_START: a new request, unless a response or abort is under way
        if (phase_ != Phase::Idle && phase_ != Phase::Write && phase_ != Phase::WriteEnd)
          return Fail(kIllegalControl);
        message_.clear();
        phase_ = Phase::Write;
        state_ = kWrite;
        return;
      case 0x62:  // WRITE_END
        if (phase_ == Phase::Write) {
          phase_ = Phase::WriteEnd;
          return;
        }
        return Fail(kIllegalControl);
      default:
        return Fail(kIllegalControl);
    }
  }
  switch (phase_) {
    case Phase::Write:
      message_.push_back(value);
      return;
    case Phase::WriteEnd:
      // The byte after WRITE_END completes the request, so the handler runs here and the first
      // response byte is offered at once.
      message_.push_back(value);
      requests_.push_back(message_);
      response_ = handler_ ? handler_(message_) : Bytes{};
      next_ = 0;
      phase_ = Phase::Read;
      state_ = kRead;
      if (response_.empty()) {
        phase_ = Phase::Idle;
        state_ = kIdle;
        return Output(0x00);
      }
      return Output(response_[next_++]);
    case Phase::Read:
      // 0x68 asks for the next byte: a three-byte response takes three of them, the third bringing
      // the dummy byte and the idle state.
      if (value != 0x68) return Fail(kIllegalControl);
      if (next_ < response_.size()) return Output(response_[next_++]);
      phase_ = Phase::Idle;
      state_ = kIdle;
      return Output(0x00);  // the dummy byte
    case Phase::AbortRequest:
      if (fail_recoveries_ > 0) {
        fail_recoveries_--;
        phase_ = Phase::Error;
        state_ = fail_state_;
        return;
      }
      phase_ = Phase::ErrorStatus;
      state_ = kRead;
      // Output copies the code before it is reset for the next transfer.
      Output(error_code_);
      error_code_ = kNoError;
      return;
    case Phase::ErrorStatus:
      if (value != 0x68) return Fail(kIllegalControl);
      phase_ = Phase::Idle;
      state_ = kIdle;
      return Output(0x00);
    case Phase::Idle:
    case Phase::Error:
      return Fail(kIllegalControl);
  }
}

}  // namespace model

// BMC side of the IPMI KCS system interface (IPMI v2.0, section 9): status
// register with OBF/IBF/SMS_ATN/C-D and the state bits, WRITE_START/WRITE_END,
// READ, GET_STATUS/ABORT with its error status phase, the dummy byte that ends
// a read. Requests are answered through a handler; faults are injectable.
// Like QEMU's emulated BMC (seen under OVMF), it takes a WRITE_START while a
// response or an abort is under way as an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "PortBus.h"

namespace model {

using Bytes = std::vector<uint8_t>;
// Gets the request frame (NetFn/LUN, Cmd, data), returns the response frame.
using BmcHandler = std::function<Bytes(const Bytes &request)>;

// Answers Get Device ID as QEMU's BMC does; anything else with 0xC1 (invalid command).
Bytes DefaultBmcResponse(const Bytes &request);

class KcsBmc : public PortDevice {
 public:
  static constexpr uint8_t kObf = 0x01, kIbf = 0x02, kSmsAtn = 0x04, kCd = 0x08;
  static constexpr uint8_t kIdle = 0x00, kRead = 0x40, kWrite = 0x80, kError = 0xC0;
  // Error status codes reported after GET_STATUS/ABORT.
  static constexpr uint8_t kNoError = 0x00, kAborted = 0x01, kIllegalControl = 0x02;

  explicit KcsBmc(uint16_t base = 0xCA2) : base_(base) {}

  bool Claims(uint64_t port) const override { return port == base_ || port == base_ + 1u; }
  uint8_t Read(uint64_t port) override;
  void Write(uint64_t port, uint8_t value) override;

  void SetHandler(BmcHandler h) { handler_ = std::move(h); }
  const std::vector<Bytes> &Requests() const { return requests_; }

  // ---- faults ----
  void SetIbfStuck(bool on) { ibf_stuck_ = on; }              // a hung BMC: IBF never clears
  void HangAfterWrite(int n) { hang_at_ = n; }                // ... from the n-th host write on
  void SetStuckStatus(std::optional<uint8_t> v) { stuck_status_ = v; }
  void SetObfNeverSet(bool on) { obf_never_ = on; }           // output is never signalled
  void SetIbfDelay(int status_reads) { ibf_delay_ = status_reads; }
  void SetSmsAtn(bool on) { sms_atn_ = on; }
  // After the n-th host write (1-based, both ports), the interface shows `state`
  // and stays there until GET_STATUS/ABORT.
  void InjectStateAfterWrite(int n, uint8_t state) { inject_at_ = n, inject_state_ = state; }
  // The next n GET_STATUS/ABORT recoveries fail: the BMC answers the status
  // request in `state` instead of READ_STATE.
  void FailRecoveries(int n, uint8_t state = kError) { fail_recoveries_ = n, fail_state_ = state; }

  uint8_t State() const { return state_; }
  int Aborts() const { return aborts_; }
  uint8_t LastError() const { return error_code_; }

 private:
  enum class Phase { Idle, Write, WriteEnd, Read, AbortRequest, ErrorStatus, Error };
  void HostWrote(bool command, uint8_t value);
  void Output(uint8_t byte);
  void Fail(uint8_t code);

  uint16_t base_;
  BmcHandler handler_ = DefaultBmcResponse;
  std::vector<Bytes> requests_;

  Phase phase_ = Phase::Idle;
  uint8_t state_ = kIdle;
  bool obf_ = false, ibf_ = false, cd_ = false, sms_atn_ = false;
  uint8_t out_ = 0;
  int ibf_pending_reads_ = 0;
  Bytes message_, response_;
  size_t next_ = 0;
  uint8_t error_code_ = kNoError;
  int host_writes_ = 0;
  int aborts_ = 0;

  bool ibf_stuck_ = false, obf_never_ = false;
  std::optional<uint8_t> stuck_status_;
  int ibf_delay_ = 0;
  int inject_at_ = 0;
  int hang_at_ = 0;
  uint8_t inject_state_ = kError;
  int fail_recoveries_ = 0;
  uint8_t fail_state_ = kError;
};

}  // namespace model

// BMC side of the IPMI SMIC system interface: data (0xCA9), control/status
// (0xCAA) and flags (0xCAB) registers. The host writes a data byte and a
// control code and sets BUSY in the flags; the BMC takes the transaction,
// leaves a status code and a data byte, and clears BUSY. A message goes in as
// WR_START, WR_NEXT..., WR_END and comes out as RD_START, RD_NEXT... (the last
// byte with status RD_END), then RD_END answered by READY; a WR_START before
// that RD_END is out of sequence. Requests are answered through a handler, as
// on the KCS model; faults are injectable.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "KcsBmc.h"
#include "PortBus.h"

namespace model {

class SmicBmc : public PortDevice {
 public:
  static constexpr uint16_t kData = 0xCA9, kControl = 0xCAA, kFlags = 0xCAB;
  static constexpr uint8_t kRxDataReady = 0x80, kTxDataReady = 0x40, kBusy = 0x01;
  // Control codes, host to BMC.
  static constexpr uint8_t kCtlWrStart = 0x41, kCtlWrNext = 0x42, kCtlWrEnd = 0x43,
                           kCtlRdStart = 0x44, kCtlRdNext = 0x45, kCtlRdEnd = 0x46;
  // Status codes, BMC to host. kStsSequenceError is the model's own answer to
  // a control code out of sequence: anything but the progress codes will do.
  static constexpr uint8_t kStsReady = 0xC0, kStsWrStart = 0xC1, kStsWrNext = 0xC2,
                           kStsWrEnd = 0xC3, kStsRdStart = 0xC4, kStsRdNext = 0xC5,
                           kStsRdEnd = 0xC6, kStsSequenceError = 0x82;
  static constexpr int kOff = -1;

  bool Claims(uint64_t port) const override { return port >= kData && port <= kFlags; }
  uint8_t Read(uint64_t port) override;
  void Write(uint64_t port, uint8_t value) override;

  void SetHandler(BmcHandler h) { handler_ = std::move(h); }
  const std::vector<Bytes> &Requests() const { return requests_; }
  // Transactions the host has handed over (set BUSY for), over the model's life.
  int HandedOver() const { return handed_; }
  // No message in or out: the last response was read to its RD_END, or none is due.
  bool Idle() const { return phase_ == Phase::Idle; }

  // ---- faults; n counts handed-over transactions from 1 ----
  // BUSY, once the host sets it for the n-th transaction, never clears.
  void HangAt(int n) { hang_at_ = n; }
  // The n-th transaction is answered with `status` (its data byte as usual).
  void AnswerAt(int n, uint8_t status) { answer_at_ = n, answer_status_ = status; }
  // TX_DATA_READY / RX_DATA_READY are no longer shown once n transactions
  // have been handed over (0: never shown at all).
  void LoseTxReadyAfter(int n) { lose_tx_after_ = n; }
  void LoseRxReadyAfter(int n) { lose_rx_after_ = n; }
  // The data byte that comes with the READY answering RD_END (normally 0).
  void SetReadyData(uint8_t v) { ready_data_ = v; }
  // The flags register reads this whatever the BMC's state (0xFF: nothing
  // decodes), for good or for the given number of flag reads.
  void SetStuckFlags(std::optional<uint8_t> v, int reads = kOff) {
    stuck_flags_ = v, stuck_reads_ = reads;
  }
  // BUSY stays set for this many flag reads before the BMC takes a transaction.
  void SetBusyDelay(int flag_reads) { busy_delay_ = flag_reads; }

 private:
  enum class Phase { Idle, Write, ResponseReady, Read, ReadDone };
  void Take();
  uint8_t Answer();  // runs control_ on data_in_; returns the status
  bool RxPending() const;

  BmcHandler handler_ = DefaultBmcResponse;
  std::vector<Bytes> requests_;

  Phase phase_ = Phase::Idle;
  bool busy_ = false;
  int busy_reads_left_ = 0;
  uint8_t data_in_ = 0, control_ = 0;
  uint8_t data_out_ = 0, status_ = kStsReady;
  Bytes message_, response_;
  size_t next_ = 0;
  int handed_ = 0;

  int hang_at_ = kOff, answer_at_ = kOff, lose_tx_after_ = kOff, lose_rx_after_ = kOff;
  uint8_t answer_status_ = 0, ready_data_ = 0;
  std::optional<uint8_t> stuck_flags_;
  int stuck_reads_ = kOff;
  int busy_delay_ = 0;
};

}  // namespace model

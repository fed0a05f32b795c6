// BMC side of SSIF (IPMI v2.0, section 12) on the model SMBus: single- and
// multi-part writes (02h; 06h, 07h, 08h), single- and multi-part reads (03h,
// then 09h for each further part), Get System Interface Capabilities answered
// itself, everything else through a handler. NAKs while busy and the faults
// of a broken BMC are injectable.
#pragma once

#include <cstdint>

#include "SmbusHost.h"

namespace model {

class SsifBmc : public SmbusDevice {
 public:
  EFI_STATUS Write(uint8_t command, const Bytes &block) override;
  EFI_STATUS Read(uint8_t command, Bytes *block) override;

  void SetHandler(BmcHandler h) { handler_ = std::move(h); }
  // Request frames as the handler got them (capability questions included).
  const std::vector<Bytes> &Requests() const { return requests_; }

  // What Get System Interface Capabilities answers: transaction support
  // (0 single-part, 1 start/end, 2 with middles), PEC, input and output
  // message sizes; or, with SetCapabilitiesAnswered(false), C1h.
  void SetCapabilities(uint8_t transactions, bool pec, uint8_t input, uint8_t output) {
    transactions_ = transactions, pec_ = pec, input_ = input, output_ = output;
  }
  void SetCapabilitiesAnswered(bool on) { capabilities_answered_ = on; }

  // ---- faults ----
  // The next n writes, or reads, are NAKed (a BMC at work); -1: all of them.
  void NakWrites(int n) { nak_writes_ = n; }
  void NakReads(int n) { nak_reads_ = n; }
  // Reads after this many parts of a response are NAKed for good.
  void CutAfterParts(int parts) { cut_after_ = parts; }
  // This part (1 = the first after the start) is sent with its number plus skew.
  void SkewPart(int part, uint8_t skew) { skew_part_ = part, skew_ = skew; }
  // After each request the next n reads return the previous response again
  // instead of a NAK (QEMU's smbus-ipmi behind an external BMC, whose
  // answer takes a while), and any read with no response to give returns
  // the last one again (n may be 0: answers at once, yet offers it again).
  void OfferPrevious(int reads) { offer_previous_ = reads, offer_again_ = true; }
  // Or blocks of this many bytes (fewer than a response's 3); -1: for good.
  void OfferShort(int reads, size_t bytes) { offer_short_ = reads, short_bytes_ = bytes; }
  // Blocks read are cut to this many bytes.
  void ShortenReads(size_t bytes) { shorten_ = bytes; }

 private:
  Bytes Answer(const Bytes &request);

  BmcHandler handler_ = DefaultBmcResponse;
  std::vector<Bytes> requests_;
  Bytes incoming_;
  bool writing_ = false;
  Bytes response_, previous_;
  int previous_left_ = 0, offer_previous_ = 0, short_left_ = 0, offer_short_ = 0;
  size_t short_bytes_ = 0;
  bool has_response_ = false, offer_again_ = false;
  size_t offset_ = 0;  // response bytes sent
  int parts_sent_ = 0;

  uint8_t transactions_ = 2, input_ = 0xFF, output_ = 0xFF;
  bool pec_ = false, capabilities_answered_ = true;
  int nak_writes_ = 0, nak_reads_ = 0, cut_after_ = -1, skew_part_ = -1;
  uint8_t skew_ = 0;
  size_t shorten_ = SIZE_MAX;
};

}  // namespace model

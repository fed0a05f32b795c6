/*
 * Plays a BMC that answers SSIF block transfers. Writes collect a request; its closing block logs
 * it, computes the response at once and rewinds the read state, and reads then hand the response
 * out whole or in parts. Faults that replace a reply are checked ahead of the normal path, and
 * their order decides which one shows.
 */
#include "SsifBmc.h"

namespace model {

// Spends one use of a fault counter: 0 is off, and a negative count never runs out.
static bool Consume(int *n) {
  if (*n == 0) return false;
  if (*n > 0) --*n;
  return true;
}

Bytes SsifBmc::Answer(const Bytes &request) {
  if (request.size() >= 2 && request[0] >> 2 == 0x06 && request[1] == 0x57) {
    if (!capabilities_answered_) return {0x1C, 0x57, 0xC1};
    // Transaction support 2 with PEC gives 0x80 | 0x08 = 0x88.
    return {0x1C, 0x57, 0x00, 0x00,
            static_cast<uint8_t>(transactions_ << 6 | (pec_ ? 0x08 : 0)), input_, output_};
  }
  return handler_(request);
}

EFI_STATUS SsifBmc::Write(uint8_t command, const Bytes &block) {
  if (Consume(&nak_writes_)) return EFI_DEVICE_ERROR;
  bool ends = false;
  switch (command) {
    case 0x02:
      incoming_ = block, ends = true;
      break;
    case 0x06:
      incoming_ = block, writing_ = true;
      return EFI_SUCCESS;
    case 0x07:
    case 0x08:
      if (!writing_) return EFI_DEVICE_ERROR;
      incoming_.insert(incoming_.end(), block.begin(), block.end());
      ends = command == 0x08;
      break;
    default:
      return EFI_DEVICE_ERROR;
  }
  if (!ends) return EFI_SUCCESS;
  // A new request drops the response not yet read.
  writing_ = false;
  requests_.push_back(incoming_);
  // Saved before Answer replaces it; an empty response leaves the earlier saved one in place.
  if (!response_.empty()) previous_ = response_;
  previous_left_ = previous_.empty() ? 0 : offer_previous_;
  short_left_ = offer_short_;
  response_ = Answer(incoming_);
  has_response_ = true;
  offset_ = 0;
  parts_sent_ = 0;
  return EFI_SUCCESS;
}

EFI_STATUS SsifBmc::Read(uint8_t command, Bytes *block) {
  if (command == 0x03 && Consume(&short_left_)) {
    block->assign(short_bytes_, 0x00);
    return EFI_SUCCESS;
  }
  if (command == 0x03 && previous_left_ > 0 && previous_.size() <= 32) {
    --previous_left_;
    *block = previous_;
    return EFI_SUCCESS;
  }
  if (command == 0x03 && !has_response_ && offer_again_ && !response_.empty() &&
      response_.size() <= 32) {
    *block = response_;
    return EFI_SUCCESS;
  }
  if (!has_response_ || Consume(&nak_reads_)) return EFI_DEVICE_ERROR;
  if (cut_after_ >= 0 && parts_sent_ >= cut_after_) return EFI_DEVICE_ERROR;
  bool multi = response_.size() > 32;
  if (command == 0x03) {
    offset_ = 0, parts_sent_ = 0;
    if (!multi) {
      *block = response_;
    } else {
      *block = {0x00, 0x01};
      block->insert(block->end(), response_.begin(), response_.begin() + 30);
      offset_ = 30;
    }
  } else if (command == 0x09 && multi && offset_ > 0 && offset_ < response_.size()) {
    size_t left = response_.size() - offset_;
    bool end = left <= 31;
    // A 70-byte response goes out as 30, 31 and 9 bytes: the start, part number 0, and the end
    // marked 0xFF, which hides any skew.
    uint8_t number = static_cast<uint8_t>(parts_sent_ - 1);
    if (parts_sent_ == skew_part_) number = static_cast<uint8_t>(number + skew_);
    *block = {end ? static_cast<uint8_t>(0xFF) : number};
    size_t n = end ? left : 31;
    block->insert(block->end(), response_.begin() + offset_, response_.begin() + offset_ + n);
    offset_ += n;
  } else {
    return EFI_DEVICE_ERROR;
  }
  // offset_ has already moved past the full part, so bytes cut here are lost, not sent later.
  if (block->size() > shorten_) block->resize(shorten_);
  parts_sent_++;
  if (!multi || offset_ == response_.size()) has_response_ = false;
  return EFI_SUCCESS;
}

}  // namespace model

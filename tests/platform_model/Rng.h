// EFI_RNG_PROTOCOL on a handle of its own, as firmware with an entropy
// source installs it (OVMF with a virtio RNG device). The bytes it gives are
// the test's: a scripted sequence first, then a fixed pseudo-random stream.
// Absent is simply not constructing one; failing is SetFailure.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Firmware.h"

namespace model {

class Rng {
 public:
  // Installs the protocol on a new handle; it stays installed until the
  // next Firmware::Reset.
  Rng();
  Rng(const Rng &) = delete;
  Rng &operator=(const Rng &) = delete;

  // Bytes given before the stream, in order.
  void Script(const std::vector<uint8_t> &bytes) { script_.insert(script_.end(), bytes.begin(), bytes.end()); }
  // Every GetRNG from now on returns status and writes nothing
  // (EFI_DEVICE_ERROR: the source failed; EFI_NOT_READY: no entropy yet).
  void SetFailure(EFI_STATUS status) { failure_ = status; }

  // What GetRNG was asked: lengths in order, and whether each named an
  // algorithm (NULL asks for the implementation's default).
  const std::vector<size_t> &Requests() const { return requests_; }
  size_t AlgorithmsNamed() const { return algorithms_named_; }

 private:
  static EFI_STATUS EFIAPI GetInfo(EFI_RNG_PROTOCOL *self, UINTN *size, EFI_RNG_ALGORITHM *list);
  static EFI_STATUS EFIAPI GetRng(EFI_RNG_PROTOCOL *self, EFI_RNG_ALGORITHM *algorithm,
                                  UINTN length, UINT8 *value);
  uint8_t Next();

  EFI_RNG_PROTOCOL iface_{};  // first: the protocol pointer is the object's
  EFI_HANDLE handle_ = nullptr;
  std::deque<uint8_t> script_;
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
  EFI_STATUS failure_ = EFI_SUCCESS;
  std::vector<size_t> requests_;
  size_t algorithms_named_ = 0;
};

}  // namespace model

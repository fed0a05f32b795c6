/*
 * Serves random bytes through a protocol table at offset 0 of the object, so the static entry
 * points can cast the table pointer back to it. GetRNG requests are logged before they are refused
 * or filled, and their bytes come from the script until it runs out, then from a generator with a
 * fixed seed.
 */
#include "Rng.h"

#include <cstddef>

namespace model {

namespace {
EFI_GUID RngGuid = EFI_RNG_PROTOCOL_GUID;
}

Rng::Rng() {
  static_assert(offsetof(Rng, iface_) == 0, "the protocol pointer is the object's");
  iface_.GetInfo = GetInfo;
  iface_.GetRNG = GetRng;
  Firmware::Get().Install(&handle_, RngGuid, &iface_);
}

uint8_t Rng::Next() {
  if (!script_.empty()) {
    uint8_t b = script_.front();
    script_.pop_front();
    return b;
  }
  // xorshift64*: a fixed stream, so runs repeat.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint8_t>((state_ * 0x2545F4914F6CDD1Dull) >> 56);
}

EFI_STATUS EFIAPI Rng::GetInfo(EFI_RNG_PROTOCOL *, UINTN *size, EFI_RNG_ALGORITHM *list) {
  static const EFI_RNG_ALGORITHM raw = EFI_RNG_ALGORITHM_RAW;
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (*size < sizeof raw) {
    *size = sizeof raw;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = sizeof raw;
  *list = raw;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Rng::GetRng(EFI_RNG_PROTOCOL *self, EFI_RNG_ALGORITHM *algorithm, UINTN length,
                              UINT8 *value) {
  auto *rng = reinterpret_cast<Rng *>(self);
  Firmware::Get().Record(Call::Other, length, rng->failure_);
  rng->requests_.push_back(length);
  if (algorithm != nullptr) rng->algorithms_named_++;
  // An injected failure wins over the argument checks and uses up no scripted byte.
  if (rng->failure_ != EFI_SUCCESS) return rng->failure_;
  if (value == nullptr || length == 0) return EFI_INVALID_PARAMETER;
  for (UINTN i = 0; i < length; i++) value[i] = rng->Next();
  return EFI_SUCCESS;
}

}  // namespace model

// Bytes at the very end of a readable mapping below 4 GiB (an SMBIOS 2.x
// entry point holds a 32-bit table address), an inaccessible page right
// behind them: a firmware table placed there shows any read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<uint8_t> &bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }
  uint32_t address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data_)); }

 private:
  void *map_ = nullptr;
  size_t map_size_ = 0;
  uint8_t *data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace model

/*
 * Copies a byte vector into an anonymous mapping owned by the object, so that its last byte lies
 * directly before a page without access rights.
 */
#include "GuardedBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace model {

GuardedBytes::GuardedBytes(const std::vector<uint8_t> &bytes) : size_(bytes.size()) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t readable = (bytes.size() + page - 1) / page * page + page;
  map_size_ = readable + page;
  map_ = mmap(nullptr, map_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
              -1, 0);
  if (map_ == MAP_FAILED) throw std::runtime_error("mmap below 4 GiB failed");
  auto *base = static_cast<uint8_t *>(map_);
  mprotect(base + readable, page, PROT_NONE);
  // With 4096-byte pages, 100 bytes give readable = 8192 and data_ at offset 8092; empty input
  // puts data_ on the guard page.
  data_ = base + readable - bytes.size();
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

GuardedBytes::~GuardedBytes() { munmap(map_, map_size_); }

}  // namespace model

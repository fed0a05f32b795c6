/*
 * Flattens a port log into one string, in access order, so a test can compare a whole register
 * exchange at once.
 */
#include "DriverFixture.h"

#include <cstdio>

namespace host {

std::string KcsTrace(const std::vector<model::PortAccess> &log, uint64_t base, bool writes_only) {
  std::string out;
  char buf[32];
  for (auto &a : log) {
    bool write = a.kind == model::PortAccess::W;
    if (writes_only && !write) continue;
    // With base 0xCA2, writing 0x61 to port 0xCA3 gives "c61"; the same write to 0xCA2 gives
    // "w61".
    if (a.port == base + 1) {
      if (write) std::snprintf(buf, sizeof buf, "c%02X", a.value);
      else std::snprintf(buf, sizeof buf, "s");
    } else if (a.port == base) {
      if (write) std::snprintf(buf, sizeof buf, "w%02X", a.value);
      else std::snprintf(buf, sizeof buf, "d");
    } else if (write) {
      std::snprintf(buf, sizeof buf, "w:%llX=%02X", static_cast<unsigned long long>(a.port), a.value);
    } else {
      std::snprintf(buf, sizeof buf, "r:%llX", static_cast<unsigned long long>(a.port));
    }
    // No space precedes the first token or trails the last, so expected strings match exactly.
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

}  // namespace host

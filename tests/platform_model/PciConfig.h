// Host stand-in for PCI configuration space behind the root bridge's
// Pci.Read and Pci.Write: functions placed at bus/device/function addresses, everything
// else reading all ones, as an empty slot does.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

#include "Firmware.h"

namespace model {

class PciConfig {
 public:
  using Space = std::array<uint8_t, 256>;
  static PciConfig &Get();
  // No functions; points the root bridge's Pci.Read and Pci.Write at this model (after
  // PortBus::Reset, which leaves it unsupported).
  void Reset();

  // A function: vendor/device IDs, class code (base, sub, prog-if), Command
  // register, header type and BAR0..BAR5 (type 0); a PCI-to-PCI bridge
  // (type 1) has its bus numbers instead of BAR2 on.
  struct Function {
    uint16_t vendor = 0x1234, device = 0x1112;
    uint8_t base_class = 0x0C, subclass = 0x07, prog_if = 0x01;
    uint16_t command = 0x0007;
    uint8_t header_type = 0x00;
    uint32_t bars[6] = {};
    uint8_t secondary = 0, subordinate = 0;  // type 1
  };
  // A bridge forwarding buses secondary..subordinate.
  static Function Bridge(uint8_t secondary, uint8_t subordinate);
  // Places f at bus:dev.fn. Returns its space for tests to change further.
  Space &Add(uint8_t bus, uint8_t dev, uint8_t fn, const Function &f);

  // The space of the function at bus:dev.fn, or null where there is none.
  Space *Find(uint8_t bus, uint8_t dev, uint8_t fn);
  void Remove(uint8_t bus, uint8_t dev, uint8_t fn);

  // Each Pci.Write is recorded as Call::PciConfigWrite and stores its bytes
  // (every bit writable; a write to an empty slot goes nowhere).
  // Each Pci.Read is recorded as Call::PciConfigRead; with a fault injected
  // for it, the read returns that status and leaves the buffer alone.
  size_t Reads() const { return reads_; }

 private:
  PciConfig() = default;
  friend struct PciServices;
  std::map<std::tuple<uint8_t, uint8_t, uint8_t>, Space> functions_;
  size_t reads_ = 0;
};

}  // namespace model

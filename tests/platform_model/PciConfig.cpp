/*
 * Keeps a 256-byte register space per bus/device/function in one map and serves it through two
 * root bridge callbacks. Reset empties the map and hooks the callbacks in; Add lays out a header
 * in a space, which Find and the callbacks then share, so a change made by either side is seen by
 * the other. Both callbacks report each call to Firmware, failed ones included.
 */
#include "PciConfig.h"

#include <cstring>

#include "PortBus.h"

namespace model {

struct PciServices {
  // EFI_PCI_ADDRESS: register in bits 7:0 (or the extended one in 63:32),
  // function 15:8, device 23:16, bus 31:24.
  static EFI_STATUS EFIAPI Read(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *,
                                EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width, UINT64 address,
                                UINTN count, VOID *buffer) {
    auto &pci = PciConfig::Get();
    auto &fw = Firmware::Get();
    // Counted before any check, so faulted and rejected reads are included.
    pci.reads_++;
    EFI_STATUS s = fw.Fault(Call::PciConfigRead);
    size_t size = width == EfiPciIoWidthUint8 ? 1 : width == EfiPciIoWidthUint16 ? 2 : 4;
    uint32_t reg = static_cast<uint32_t>(address & 0xFF);
    // Alignment also keeps the copy inside the space: the highest 4-byte register is 0xFC, which
    // ends at 256.
    if (s == EFI_SUCCESS && (width > EfiPciIoWidthUint32 || count != 1 || buffer == nullptr ||
                             reg % size != 0 || (address >> 32) != 0)) {
      s = EFI_INVALID_PARAMETER;
    }
    if (s == EFI_SUCCESS) {
      // Each cast keeps one byte: 0x001F0340 is bus 0, device 0x1F, function 3, register 0x40.
      auto key = std::make_tuple(static_cast<uint8_t>(address >> 24),
                                 static_cast<uint8_t>(address >> 16),
                                 static_cast<uint8_t>(address >> 8));
      auto it = pci.functions_.find(key);
      if (it == pci.functions_.end()) {
        // An empty slot is no error: the status stays EFI_SUCCESS and a vendor ID reads as 0xFFFF.
        std::memset(buffer, 0xFF, size);
      } else {
        std::memcpy(buffer, it->second.data() + reg, size);
      }
    }
    fw.Record(Call::PciConfigRead, address, s);
    return s;
  }
  static EFI_STATUS EFIAPI Write(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *,
                                 EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH width, UINT64 address,
                                 UINTN count, VOID *buffer) {
    auto &pci = PciConfig::Get();
    size_t size = width == EfiPciIoWidthUint8 ? 1 : width == EfiPciIoWidthUint16 ? 2 : 4;
    uint32_t reg = static_cast<uint32_t>(address & 0xFF);
    EFI_STATUS s = width > EfiPciIoWidthUint32 || count != 1 || buffer == nullptr ||
                           reg % size != 0 || (address >> 32) != 0
                       ? EFI_INVALID_PARAMETER
                       : EFI_SUCCESS;
    PciConfig::Space *space = pci.Find(static_cast<uint8_t>(address >> 24),
                                       static_cast<uint8_t>(address >> 16),
                                       static_cast<uint8_t>(address >> 8));
    if (s == EFI_SUCCESS && space != nullptr) std::memcpy(space->data() + reg, buffer, size);
    Firmware::Get().Record(Call::PciConfigWrite, address, s);
    return s;
  }
};

PciConfig &PciConfig::Get() {
  static PciConfig pci;
  return pci;
}

void PciConfig::Reset() {
  // References from Add and pointers from Find are dangling from here on.
  functions_.clear();
  reads_ = 0;
  PortBus::Get().RootBridge()->Pci.Read = PciServices::Read;
  PortBus::Get().RootBridge()->Pci.Write = PciServices::Write;
}

PciConfig::Space *PciConfig::Find(uint8_t bus, uint8_t dev, uint8_t fn) {
  auto it = functions_.find(std::make_tuple(bus, dev, fn));
  return it == functions_.end() ? nullptr : &it->second;
}

void PciConfig::Remove(uint8_t bus, uint8_t dev, uint8_t fn) {
  functions_.erase(std::make_tuple(bus, dev, fn));
}

namespace {
// Stores the low byte first, as PCI registers lie: 0x2930 in 2 bytes becomes 30, 29.
void Put(PciConfig::Space &s, size_t at, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; i++) s[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

PciConfig::Space &PciConfig::Add(uint8_t bus, uint8_t dev, uint8_t fn, const Function &f) {
  // A second Add at the same address reuses the entry and wipes it.
  Space &s = functions_[std::make_tuple(bus, dev, fn)];
  s.fill(0);
  Put(s, 0x00, f.vendor, 2);
  Put(s, 0x02, f.device, 2);
  Put(s, 0x04, f.command, 2);
  s[0x09] = f.prog_if;
  s[0x0A] = f.subclass;
  s[0x0B] = f.base_class;
  s[0x0E] = f.header_type;
  for (size_t i = 0; i < 6; i++) Put(s, 0x10 + 4 * i, f.bars[i], 4);
  // The mask drops the multi-function bit 0x80. The bus numbers share offset 0x18 with BAR2, so
  // they have to be written after the BAR loop, which would overwrite them.
  if ((f.header_type & 0x7F) == 0x01) {
    s[0x18] = bus;
    s[0x19] = f.secondary;
    s[0x1A] = f.subordinate;
  }
  return s;
}

PciConfig::Function PciConfig::Bridge(uint8_t secondary, uint8_t subordinate) {
  Function f;
  f.vendor = 0x1B36;
  f.device = 0x000C;
  f.base_class = 0x06;
  f.subclass = 0x04;
  f.prog_if = 0x00;
  f.header_type = 0x01;
  f.secondary = secondary;
  f.subordinate = subordinate;
  return f;
}

}  // namespace model

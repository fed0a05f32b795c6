// Network interfaces as firmware shows them: each NIC a handle with its
// Simple Network Protocol (mode: Ethernet, its current MAC address) and a
// device path ending in its MAC address node; and the image a network boot
// starts, whose loaded-image device handle is the NIC's PXE child (a
// device path with the MAC node, and no Simple Network Protocol), as OVMF's
// PXE client hands it over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Firmware.h"

namespace model {

using Mac = std::array<uint8_t, 6>;

class Nics {
 public:
  // A NIC with this MAC; if_type 1 is Ethernet.
  EFI_HANDLE Add(const Mac &mac, uint8_t if_type = 1);
  // An image handle, loaded from `device`: a NIC's PXE child (BootChild) or
  // a disk (Disk).
  EFI_HANDLE Image(EFI_HANDLE device);
  // The PXE child of the NIC with this MAC: MAC device path, no SNP.
  EFI_HANDLE BootChild(const Mac &mac);
  // A USB disk's partition: a device path without a MAC node.
  EFI_HANDLE Disk();

 private:
  struct Nic {
    EFI_SIMPLE_NETWORK snp{};
    EFI_SIMPLE_NETWORK_MODE mode{};
  };
  EFI_HANDLE WithPath(EFI_HANDLE handle, std::vector<uint8_t> path);
  std::vector<std::unique_ptr<Nic>> nics_;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> paths_;
  std::vector<std::unique_ptr<EFI_LOADED_IMAGE>> images_;
};

}  // namespace model

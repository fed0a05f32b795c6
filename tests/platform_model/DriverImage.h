// Loading and unloading the driver on the host platform, as firmware's
// LoadImage/StartImage/UnloadImage would: each load gets an image handle with
// its loaded-image protocol and a fresh copy of the image's module state.
#pragma once

#include "Firmware.h"
#include "KcsBmc.h"
#include "PortBus.h"

extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace model {

class DriverImage {
 public:
  // Starts the driver's entry point. Returns its status, or the status passed
  // to Exit when the image exits.
  EFI_STATUS Load();
  // UnloadImage: calls the image's Unload handler; a failure keeps the image.
  EFI_STATUS Unload();

  EFI_HANDLE Handle() const { return handle_; }
  EFI_LOADED_IMAGE *LoadedImage() { return &loaded_; }
  bool Exited() const { return exited_; }
  bool Loaded() const { return loaded_flag_; }

 private:
  EFI_HANDLE handle_ = nullptr;
  EFI_LOADED_IMAGE loaded_{};
  bool exited_ = false;
  bool loaded_flag_ = false;
};

// A platform ready for the driver: fresh firmware, the two I/O services
// installed, and a KCS BMC at 0xCA2 on the bus.
struct Platform {
  Firmware &fw = Firmware::Get();
  PortBus &bus = PortBus::Get();
  std::shared_ptr<KcsBmc> bmc;
  explicit Platform(bool with_bmc = true, uint16_t kcs_base = 0xCA2);
};

// The protocol the driver installed on its image handle, or null.
IPMI_TRANSPORT_PROTOCOL *InstalledProtocol(EFI_HANDLE image);

}  // namespace model

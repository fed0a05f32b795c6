#include "DriverImage.h"

#include <cstring>
#include <vector>

#include "IpmiTransport.h"
#include "PciConfig.h"

// Bounds of the driver's module state, gathered by the linker.
extern "C" char __start_ipmi_image_state[];
extern "C" char __stop_ipmi_image_state[];

namespace model {
namespace {

EFI_GUID kLoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID kTransportGuid = IPMI_TRANSPORT_PROTOCOL_GUID;

// The image as linked, taken before any test runs: every load starts from it.
struct PristineState {
  std::vector<char> bytes;
  PristineState() : bytes(__start_ipmi_image_state, __stop_ipmi_image_state) {}
  void Restore() const { std::memcpy(__start_ipmi_image_state, bytes.data(), bytes.size()); }
};
const PristineState pristine;

// The host has one copy of the image's storage; it is renewed only when no
// loaded image is using it (a second load shares it, as it refuses to start).
bool image_in_use = false;

}  // namespace

EFI_STATUS DriverImage::Load() {
  auto &fw = Firmware::Get();
  if (!image_in_use) pristine.Restore();
  loaded_ = {};
  loaded_.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  loaded_.SystemTable = fw.SystemTable();
  loaded_.ImageCodeType = EfiBootServicesCode;
  loaded_.ImageDataType = EfiBootServicesData;
  handle_ = nullptr;
  fw.Install(&handle_, kLoadedImageGuid, &loaded_);

  sigjmp_buf target;
  exited_ = false;
  EFI_STATUS status;
  if (sigsetjmp(target, 0) == 0) {
    fw.exit_target = &target;
    status = efi_main(handle_, fw.SystemTable());
  } else {
    exited_ = true;
    status = fw.exit_status;
  }
  fw.exit_target = nullptr;
  // A driver that fails or exits is unloaded by the firmware.
  loaded_flag_ = !exited_ && !EFI_ERROR(status);
  if (loaded_flag_) {
    image_in_use = true;
  } else {
    fw.Uninstall(handle_, kLoadedImageGuid, &loaded_);
  }
  return status;
}

EFI_STATUS DriverImage::Unload() {
  auto &fw = Firmware::Get();
  if (!loaded_flag_) return EFI_INVALID_PARAMETER;
  if (loaded_.Unload == nullptr) return EFI_UNSUPPORTED;
  EFI_STATUS status = loaded_.Unload(handle_);
  if (EFI_ERROR(status)) return status;
  fw.Uninstall(handle_, kLoadedImageGuid, &loaded_);
  loaded_flag_ = false;
  image_in_use = false;
  return EFI_SUCCESS;
}

Platform::Platform(bool with_bmc, uint16_t kcs_base) {
  fw.Reset();
  bus.Reset();
  PciConfig::Get().Reset();
  bus.InstallServices();
  if (with_bmc) {
    bmc = std::make_shared<KcsBmc>(kcs_base);
    bus.Attach(bmc);
  }
  image_in_use = false;
}

IPMI_TRANSPORT_PROTOCOL *InstalledProtocol(EFI_HANDLE image) {
  return static_cast<IPMI_TRANSPORT_PROTOCOL *>(Firmware::Get().Interface(image, kTransportGuid));
}

}  // namespace model

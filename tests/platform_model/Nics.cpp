/*
 * Builds handles whose protocols point into memory held by the Nics object, so that object has to
 * outlive their use. Device paths are put together node by node as plain bytes, closed by EndNode
 * and then handed to WithPath, which stores and installs them. Image ties a loaded-image record to
 * a given device handle.
 */
#include "Nics.h"

#include <cstring>

namespace model {

namespace {
EFI_GUID SnpGuid = EFI_SIMPLE_NETWORK_PROTOCOL_GUID;
EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

// The length counts the 4-byte header and is stored low byte first: 33 data bytes give 37, written
// as 0x25, 0x00.
void Node(std::vector<uint8_t> &path, uint8_t type, uint8_t subtype, const std::vector<uint8_t> &data) {
  size_t length = 4 + data.size();
  path.insert(path.end(), {type, subtype, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
  path.insert(path.end(), data.begin(), data.end());
}

// PciRoot(0)/Pci(dev,0), as a NIC's or a disk controller's path begins.
std::vector<uint8_t> PciPath(uint8_t device) {
  std::vector<uint8_t> path;
  Node(path, ACPI_DEVICE_PATH, ACPI_DP, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0});
  Node(path, HARDWARE_DEVICE_PATH, HW_PCI_DP, {0, device});
  return path;
}

void MacNode(std::vector<uint8_t> &path, const Mac &mac, uint8_t if_type) {
  std::vector<uint8_t> data(33, 0);  // 32 address bytes, then the interface type
  std::memcpy(data.data(), mac.data(), mac.size());
  data[32] = if_type;
  Node(path, MESSAGING_DEVICE_PATH, MSG_MAC_ADDR_DP, data);
}

void EndNode(std::vector<uint8_t> &path) { Node(path, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {}); }
}  // namespace

EFI_HANDLE Nics::WithPath(EFI_HANDLE handle, std::vector<uint8_t> path) {
  // Boxing each vector keeps its bytes at a fixed address while paths_ grows.
  paths_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(path)));
  Firmware::Get().Install(&handle, DevicePathGuid, paths_.back()->data());
  return handle;
}

EFI_HANDLE Nics::Add(const Mac &mac, uint8_t if_type) {
  // Boxed because snp.Mode points at the neighbouring mode, which must not move when nics_ grows.
  nics_.push_back(std::make_unique<Nic>());
  Nic &nic = *nics_.back();
  nic.mode.IfType = if_type;
  nic.mode.HwAddressSize = 6;
  std::memcpy(nic.mode.CurrentAddress.Addr, mac.data(), 6);
  std::memcpy(nic.mode.PermanentAddress.Addr, mac.data(), 6);
  nic.snp.Mode = &nic.mode;
  EFI_HANDLE handle = nullptr;
  Firmware::Get().Install(&handle, SnpGuid, &nic.snp);
  // nics_ already counts this NIC, so the first one gets device 4 and the second 5.
  std::vector<uint8_t> path = PciPath(static_cast<uint8_t>(3 + nics_.size()));
  MacNode(path, mac, if_type);
  EndNode(path);
  return WithPath(handle, path);
}

EFI_HANDLE Nics::BootChild(const Mac &mac) {
  std::vector<uint8_t> path = PciPath(3);
  MacNode(path, mac, 1);
  Node(path, MESSAGING_DEVICE_PATH, MSG_IPv4_DP, std::vector<uint8_t>(23, 0));
  EndNode(path);
  return WithPath(nullptr, path);
}

EFI_HANDLE Nics::Disk() {
  std::vector<uint8_t> path = PciPath(2);
  Node(path, MESSAGING_DEVICE_PATH, MSG_USB_DP, {0, 0});
  Node(path, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, std::vector<uint8_t>(38, 0));
  EndNode(path);
  return WithPath(nullptr, path);
}

EFI_HANDLE Nics::Image(EFI_HANDLE device) {
  // make_unique zeroes the record, so fields not set below read as null or 0.
  images_.push_back(std::make_unique<EFI_LOADED_IMAGE>());
  images_.back()->Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  images_.back()->DeviceHandle = device;
  EFI_HANDLE handle = nullptr;
  Firmware::Get().Install(&handle, LoadedImageGuid, images_.back().get());
  return handle;
}

}  // namespace model

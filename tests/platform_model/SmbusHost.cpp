/*
 * Routes SMBus block transfers made through the protocol's Execute entry to the device attached at
 * the slave address, and gives the log a text form for test output. Requests refused for their
 * arguments return before they are timed or logged; the others, answered or not, move the virtual
 * clock on and are logged.
 */
#include "SmbusHost.h"

#include <cstdio>

namespace model {

static EFI_GUID kSmbusHcGuid = EFI_SMBUS_HC_PROTOCOL_GUID;

std::string ToString(const SmbusTransaction &t) {
  char head[32];
  std::snprintf(head, sizeof head, "%s %02X %02X", t.write ? "W" : "R", t.address, t.command);
  std::string s = head;
  if (t.pec) s += " pec";
  // A failed transaction ends here, so the bytes of a refused write are not shown.
  if (t.status != EFI_SUCCESS) return s + (t.status == EFI_DEVICE_ERROR ? " NAK" : " error");
  s += t.write ? " [" : " -> [";
  for (size_t i = 0; i < t.block.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", t.block[i]);
    s += b;
  }
  return s + "]";
}

std::string ToString(const std::vector<SmbusTransaction> &log) {
  std::string s;
  for (auto &t : log) s += ToString(t) + "\n";
  return s;
}

SmbusHost::SmbusHost() {
  instance_.proto.Execute = Execute;
  instance_.host = this;
}

EFI_STATUS SmbusHost::Install() {
  return Firmware::Get().BootServices()->InstallProtocolInterface(
      &handle_, &kSmbusHcGuid, EFI_NATIVE_INTERFACE, &instance_.proto);
}

EFI_STATUS EFIAPI SmbusHost::Execute(const EFI_SMBUS_HC_PROTOCOL *This,
                                     EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                     EFI_SMBUS_DEVICE_COMMAND Command,
                                     EFI_SMBUS_OPERATION Operation, BOOLEAN PecCheck,
                                     UINTN *Length, VOID *Buffer) {
  auto *instance = reinterpret_cast<const Instance *>(This);
  return instance->host->Run(static_cast<uint8_t>(SlaveAddress.SmbusDeviceAddress),
                             static_cast<uint8_t>(Command), Operation, PecCheck != FALSE, Length,
                             static_cast<uint8_t *>(Buffer));
}

EFI_STATUS SmbusHost::Run(uint8_t address, uint8_t command, EFI_SMBUS_OPERATION op, bool pec,
                          UINTN *length, uint8_t *buffer) {
  // Only the block transactions SSIF uses are modelled.
  bool write = op == EfiSmbusWriteBlock;
  if ((!write && op != EfiSmbusReadBlock) || length == nullptr || buffer == nullptr)
    return EFI_UNSUPPORTED;
  if (pec && !pec_) return EFI_UNSUPPORTED;
  if (write && (*length < 1 || *length > SmbusBlockMax)) return EFI_INVALID_PARAMETER;
  // Starting from EFI_DEVICE_ERROR makes an address with no device a NAK without a branch of its
  // own.
  SmbusTransaction t{write, address, command, pec, {}, EFI_DEVICE_ERROR};
  auto it = devices_.find(address);
  // The address byte goes out either way; a NAK ends the transaction there.
  uint64_t bytes = 1;
  if (it != devices_.end() && it->second) {
    if (write) {
      t.block.assign(buffer, buffer + *length);
      t.status = it->second->Write(command, t.block);
    } else {
      t.status = it->second->Read(command, &t.block);
      // Cutting the block here bounds both the copy to the caller and the bytes charged to the
      // clock.
      if (t.status == EFI_SUCCESS && t.block.size() > SmbusBlockMax) t.block.resize(SmbusBlockMax);
    }
    if (t.status == EFI_SUCCESS) {
      // A 2-byte write without PEC comes to 1 + 2 + 2 = 5 bytes, so 5 * 9 * 10000 = 450000 ns.
      bytes += 2 + t.block.size() + (pec ? 1 : 0);  // command, count, data, PEC
      if (!write) {
        std::copy(t.block.begin(), t.block.end(), buffer);
        *length = t.block.size();
      }
    }
  }
  // A device may have filled the block before it failed; a refused write keeps its bytes in the
  // log.
  if (t.status != EFI_SUCCESS && !write) t.block.clear();
  Firmware::Get().Advance(bytes * 9 * kBitNs);
  log_.push_back(t);
  return t.status;
}

}  // namespace model

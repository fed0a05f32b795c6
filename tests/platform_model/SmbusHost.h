// Host stand-in for the platform's EFI_SMBUS_HC_PROTOCOL (PI Vol. 5): block
// writes and reads routed to devices by 7-bit slave address. An address
// nobody answers is a NAK (EFI_DEVICE_ERROR), as the controller reports it.
// Every transaction is recorded and costs bus time on the virtual clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Firmware.h"
#include "KcsBmc.h"
#include "hw/SmbusHc.h"

namespace model {

// A slave on the bus. Write gets the block written; Read fills the block
// read. Either returns EFI_SUCCESS or EFI_DEVICE_ERROR (a NAK).
class SmbusDevice {
 public:
  virtual ~SmbusDevice() = default;
  virtual EFI_STATUS Write(uint8_t command, const Bytes &block) = 0;
  virtual EFI_STATUS Read(uint8_t command, Bytes *block) = 0;
};

struct SmbusTransaction {
  bool write;
  uint8_t address;
  uint8_t command;
  bool pec;
  Bytes block;  // written, or read (empty when refused)
  EFI_STATUS status;
};
// "W 42 02 [18 01]" / "R 42 03 -> [1C 01 00 ...]" / "... NAK"
std::string ToString(const SmbusTransaction &t);
std::string ToString(const std::vector<SmbusTransaction> &log);

class SmbusHost {
 public:
  // One bit on a 100 kHz bus: a transaction costs its bytes' 9 bits each.
  static constexpr uint64_t kBitNs = 10000;

  SmbusHost();
  EFI_SMBUS_HC_PROTOCOL *Protocol() { return &instance_.proto; }
  // Installs the protocol on a handle of its own through Boot Services, so
  // that notify functions registered for it run.
  EFI_STATUS Install();

  void Attach(uint8_t address, std::shared_ptr<SmbusDevice> device) { devices_[address] = device; }
  // PEC refused with EFI_UNSUPPORTED, as a controller without it does.
  void SetPecSupported(bool on) { pec_ = on; }

  const std::vector<SmbusTransaction> &Log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  struct Instance {
    EFI_SMBUS_HC_PROTOCOL proto;  // first: This maps back to the instance
    SmbusHost *host;
  };
  static EFI_STATUS EFIAPI Execute(const EFI_SMBUS_HC_PROTOCOL *This,
                                   EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                   EFI_SMBUS_DEVICE_COMMAND Command, EFI_SMBUS_OPERATION Operation,
                                   BOOLEAN PecCheck, UINTN *Length, VOID *Buffer);
  EFI_STATUS Run(uint8_t address, uint8_t command, EFI_SMBUS_OPERATION op, bool pec,
                 UINTN *length, uint8_t *buffer);

  Instance instance_{};
  EFI_HANDLE handle_ = nullptr;
  std::map<uint8_t, std::shared_ptr<SmbusDevice>> devices_;
  std::vector<SmbusTransaction> log_;
  bool pec_ = true;
};

}  // namespace model

// Host stand-in for the platform's register access: a PCI root bridge I/O
// instance and any number of CPU I/O 2 instances, each with injectable
// results, their Io and Mem accesses routed to a bus with devices on it (a
// device answers in I/O or in memory space). Every access is recorded; a Mem
// access counts as the service's read or write call as an Io one does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Firmware.h"
#include "hw/CpuIo2.h"

namespace model {

// A device answering a range of ports (or of memory addresses).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual bool InMemory() const { return false; }
  virtual bool Claims(uint64_t port) const = 0;
  virtual uint8_t Read(uint64_t port) = 0;
  virtual void Write(uint64_t port, uint8_t value) = 0;
};

// One access that reached the bus (the service returned success or a warning).
struct PortAccess {
  enum Kind : uint8_t { R, W } kind;
  uint64_t port;
  uint8_t value;
  int service;  // -1: PCI root bridge, k >= 0: CPU I/O 2 instance k
  bool memory = false;  // a Mem access; port is then the address
  bool operator==(const PortAccess &o) const {
    return kind == o.kind && port == o.port && value == o.value && memory == o.memory;
  }
};

// Puts a device's registers elsewhere: register N of the inner device (its
// port inner_base + N) answers at base + N * spacing, in I/O or memory space.
class Relocated : public PortDevice {
 public:
  Relocated(std::shared_ptr<PortDevice> inner, uint64_t inner_base, bool memory, uint64_t base,
            unsigned spacing, unsigned registers)
      : inner_(std::move(inner)), inner_base_(inner_base), memory_(memory), base_(base),
        spacing_(spacing), registers_(registers) {}
  bool InMemory() const override { return memory_; }
  bool Claims(uint64_t a) const override {
    return a >= base_ && (a - base_) % spacing_ == 0 && (a - base_) / spacing_ < registers_;
  }
  uint8_t Read(uint64_t a) override { return inner_->Read(inner_base_ + (a - base_) / spacing_); }
  void Write(uint64_t a, uint8_t v) override {
    inner_->Write(inner_base_ + (a - base_) / spacing_, v);
  }

 private:
  std::shared_ptr<PortDevice> inner_;
  uint64_t inner_base_;
  bool memory_;
  uint64_t base_;
  unsigned spacing_, registers_;
};
std::string ToString(const PortAccess &a);
std::string ToString(const std::vector<PortAccess> &v);

// What an I/O service call returns, decided per call.
using IoPolicy = std::function<EFI_STATUS(bool write, uint64_t port)>;
IoPolicy AlwaysReturn(EFI_STATUS status);
// Returns the statuses in order, then `then` for every later call.
IoPolicy Sequence(std::vector<EFI_STATUS> statuses, EFI_STATUS then = EFI_SUCCESS);

class PortBus {
 public:
  static PortBus &Get();
  // No devices, no log, one root bridge and one CPU I/O 2 instance, all succeeding,
  // none yet installed in the handle database.
  void Reset();

  // Installs the root bridge and the CPU I/O 2 instances on handles of their own.
  void InstallServices();
  // Adds a CPU I/O 2 instance (before InstallServices). Returns its index.
  int AddCpuIo2();

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge() { return &root_.proto; }
  EFI_CPU_IO2_PROTOCOL *CpuIo(int k) { return &cpu_[k]->proto; }

  void SetRootBridgePolicy(IoPolicy p) { root_.policy = std::move(p); }
  void SetCpuIoPolicy(int k, IoPolicy p) { cpu_[k]->policy = std::move(p); }

  void Attach(std::shared_ptr<PortDevice> device) { devices_.push_back(std::move(device)); }

  const std::vector<PortAccess> &Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The log restricted to the given ports.
  std::vector<PortAccess> LogFor(std::initializer_list<uint64_t> ports) const;

  // Bus-level access (no service), for tests driving devices directly.
  uint8_t BusRead(uint64_t port, bool memory = false);
  void BusWrite(uint64_t port, uint8_t value, bool memory = false);

 private:
  PortBus();
  friend struct IoServices;

  struct RootBridgeInstance {
    EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL proto;  // first: This maps back to the instance
    IoPolicy policy;
  };
  struct CpuIoInstance {
    EFI_CPU_IO2_PROTOCOL proto;
    IoPolicy policy;
    int index;
  };
  RootBridgeInstance root_{};
  std::vector<std::unique_ptr<CpuIoInstance>> cpu_;
  std::vector<std::shared_ptr<PortDevice>> devices_;
  std::vector<PortAccess> log_;
};

}  // namespace model

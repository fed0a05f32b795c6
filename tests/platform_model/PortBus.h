// Host stand-in for the platform's port I/O: a PCI root bridge I/O instance
// and any number of CPU I/O 2 instances, each with injectable results, routed
// to a port bus with devices on it. Every access is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Firmware.h"
#include "hw/CpuIo2.h"

namespace model {

// A device answering a range of ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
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
  bool operator==(const PortAccess &o) const {
    return kind == o.kind && port == o.port && value == o.value;  // service not compared
  }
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
  uint8_t BusRead(uint64_t port);
  void BusWrite(uint64_t port, uint8_t value);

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

/*
 * Routes byte-wide port and memory accesses from UEFI protocol calls to simulated devices. The
 * read and write entries in IoServices lead to Access, which asks the service's policy for a
 * status, passes the byte to BusRead or BusWrite unless that is an error, and logs it. The devices
 * and the log belong to the single PortBus, shared by the root bridge and the CPU I/O instances.
 * Reset builds the tables, and InstallServices then offers them to Firmware.
 */
#include "PortBus.h"

#include <cstdio>
#include <cstring>

namespace model {

static EFI_GUID kRootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
static EFI_GUID kCpuIo2Guid = EFI_CPU_IO2_PROTOCOL_GUID;

std::string ToString(const PortAccess &a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %03llX %02X", a.kind == PortAccess::R ? "R" : "W",
                static_cast<unsigned long long>(a.port), a.value);
  return buf;
}

std::string ToString(const std::vector<PortAccess> &v) {
  std::string s;
  for (auto &a : v) s += ToString(a) + "\n";
  return s;
}

IoPolicy AlwaysReturn(EFI_STATUS status) {
  return [status](bool, uint64_t) { return status; };
}

IoPolicy Sequence(std::vector<EFI_STATUS> statuses, EFI_STATUS then) {
  // The position is shared, so copies of the returned policy advance together. With statuses {A,
  // B}, the third call and later ones return then.
  auto state = std::make_shared<std::pair<std::vector<EFI_STATUS>, size_t>>(std::move(statuses), 0);
  return [state, then](bool, uint64_t) {
    if (state->second < state->first.size()) return state->first[state->second++];
    return then;
  };
}

struct IoServices {
  static PortBus &B() { return PortBus::Get(); }

  // Only 8-bit single accesses are modelled; anything else is a driver fault.
  static EFI_STATUS Access(Call call, const IoPolicy &policy, int service, bool write,
                           int width, uint64_t port, UINTN count, void *buffer,
                           bool memory = false) {
    EFI_STATUS s = EFI_INVALID_PARAMETER;
    // Time passes before the checks, so a rejected or failed access costs as much as a good one.
    Firmware::Get().Advance(Firmware::Get().IoCost());
    if (width == 0 && count == 1 && buffer != nullptr) {
      s = policy ? policy(write, port) : EFI_SUCCESS;
      // Errors leave the bus untouched; success and warnings reach it.
      if (!EFI_ERROR(s)) {
        auto *byte = static_cast<uint8_t *>(buffer);
        if (write) {
          B().BusWrite(port, *byte, memory);
          B().log_.push_back({PortAccess::W, port, *byte, service, memory});
        } else {
          *byte = B().BusRead(port, memory);
          // Logged after the device call, so the entry holds the byte the device gave; on an error
          // the buffer and the log are left alone.
          B().log_.push_back({PortAccess::R, port, *byte, service, memory});
        }
      }
    }
    Firmware::Get().Record(call, port, s);
    return s;
  }

  static EFI_STATUS EFIAPI RbRead(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH w,
                                  UINT64 port, UINTN count, VOID *buf) {
    // Service -1 stands for the root bridge; CPU I/O instances use their index, counted from 0.
    return Access(Call::PciIoRead, B().root_.policy, -1, false, w, port, count, buf);
  }
  static EFI_STATUS EFIAPI RbWrite(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH w,
                                   UINT64 port, UINTN count, VOID *buf) {
    return Access(Call::PciIoWrite, B().root_.policy, -1, true, w, port, count, buf);
  }
  static EFI_STATUS EFIAPI RbMemRead(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *,
                                     EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH w, UINT64 address,
                                     UINTN count, VOID *buf) {
    // Memory uses the same Call as port I/O; the memory flag in log_ tells them apart.
    return Access(Call::PciIoRead, B().root_.policy, -1, false, w, address, count, buf, true);
  }
  static EFI_STATUS EFIAPI RbMemWrite(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *,
                                      EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH w, UINT64 address,
                                      UINTN count, VOID *buf) {
    return Access(Call::PciIoWrite, B().root_.policy, -1, true, w, address, count, buf, true);
  }
  static EFI_STATUS EFIAPI CpuMemRead(EFI_CPU_IO2_PROTOCOL *self, EFI_CPU_IO_PROTOCOL_WIDTH w,
                                      UINT64 address, UINTN count, VOID *buf) {
    // The protocol pointer is taken for the instance, which holds only while proto is its first
    // member.
    auto *inst = reinterpret_cast<PortBus::CpuIoInstance *>(self);
    return Access(Call::CpuIoRead, inst->policy, inst->index, false, w, address, count, buf, true);
  }
  static EFI_STATUS EFIAPI CpuMemWrite(EFI_CPU_IO2_PROTOCOL *self, EFI_CPU_IO_PROTOCOL_WIDTH w,
                                       UINT64 address, UINTN count, VOID *buf) {
    auto *inst = reinterpret_cast<PortBus::CpuIoInstance *>(self);
    return Access(Call::CpuIoWrite, inst->policy, inst->index, true, w, address, count, buf, true);
  }
  static EFI_STATUS EFIAPI CpuRead(EFI_CPU_IO2_PROTOCOL *self, EFI_CPU_IO_PROTOCOL_WIDTH w, UINT64 port,
                                   UINTN count, VOID *buf) {
    auto *inst = reinterpret_cast<PortBus::CpuIoInstance *>(self);
    return Access(Call::CpuIoRead, inst->policy, inst->index, false, w, port, count, buf);
  }
  static EFI_STATUS EFIAPI CpuWrite(EFI_CPU_IO2_PROTOCOL *self, EFI_CPU_IO_PROTOCOL_WIDTH w, UINT64 port,
                                    UINTN count, VOID *buf) {
    auto *inst = reinterpret_cast<PortBus::CpuIoInstance *>(self);
    return Access(Call::CpuIoWrite, inst->policy, inst->index, true, w, port, count, buf);
  }
  // Reads no arguments, so it can fill entries of differing signatures.
  static EFI_STATUS EFIAPI Unsupported() { return EFI_UNSUPPORTED; }
};

PortBus &PortBus::Get() {
  static PortBus bus;
  return bus;
}

// Runs inside the initialisation of the static in Get, so Reset must not call Get itself.
PortBus::PortBus() { Reset(); }

void PortBus::Reset() {
  devices_.clear();
  log_.clear();
  std::memset(&root_.proto, 0, sizeof root_.proto);
  // The fill comes first, as it covers entries that are given real handlers below.
  FillSlots(&root_.proto.PollMem, &root_.proto.SegmentNumber,
            reinterpret_cast<void *>(&IoServices::Unsupported));
  root_.proto.Io.Read = IoServices::RbRead;
  root_.proto.Io.Write = IoServices::RbWrite;
  root_.proto.Mem.Read = IoServices::RbMemRead;
  root_.proto.Mem.Write = IoServices::RbMemWrite;
  root_.policy = nullptr;
  // Frees the instances whose protocols InstallServices handed out, so services have to be
  // installed again after a reset. Numbering restarts at 0.
  cpu_.clear();
  AddCpuIo2();
}

int PortBus::AddCpuIo2() {
  auto inst = std::make_unique<CpuIoInstance>();
  FillSlots(&inst->proto.Mem, &inst->proto.Io, reinterpret_cast<void *>(&IoServices::Unsupported));
  inst->proto.Io.Read = IoServices::CpuRead;
  inst->proto.Io.Write = IoServices::CpuWrite;
  inst->proto.Mem.Read = IoServices::CpuMemRead;
  inst->proto.Mem.Write = IoServices::CpuMemWrite;
  inst->index = static_cast<int>(cpu_.size());
  cpu_.push_back(std::move(inst));
  return cpu_.back()->index;
}

void PortBus::InstallServices() {
  auto &fw = Firmware::Get();
  EFI_HANDLE h = nullptr;
  fw.Install(&h, kRootBridgeGuid, &root_.proto);
  // Each instance gets a handle of its own; one added later is not offered until this runs again.
  for (auto &c : cpu_) {
    EFI_HANDLE ch = nullptr;
    fw.Install(&ch, kCpuIo2Guid, &c->proto);
  }
}

uint8_t PortBus::BusRead(uint64_t port, bool memory) {
  // The first match in devices_ order answers. Comparing InMemory keeps port 0x60 apart from
  // memory address 0x60.
  for (auto &d : devices_)
    if (d->InMemory() == memory && d->Claims(port)) return d->Read(port);
  return 0xFF;  // nothing decodes the port: the bus floats high
}

void PortBus::BusWrite(uint64_t port, uint8_t value, bool memory) {
  // With no match the byte is dropped, yet Access still logs the write.
  for (auto &d : devices_)
    if (d->InMemory() == memory && d->Claims(port)) return d->Write(port, value);
}

std::vector<PortAccess> PortBus::LogFor(std::initializer_list<uint64_t> ports) const {
  std::vector<PortAccess> out;
  // Keeps log order; a port listed twice yields its accesses twice.
  for (auto &a : log_)
    for (uint64_t p : ports)
      if (a.port == p) out.push_back(a);
  return out;
}

}  // namespace model

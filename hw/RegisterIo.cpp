/*
 * Holds the I/O service pointers and the CPU I/O 2 fallbacks for registers in either memory or I/O
 * space. The Space argument picks the access table, and CpuIo2 must be set before a fallback runs.
 */
#include "hw/RegisterIo.h"

EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *PciRootBridgeIo IMAGE_STATE = nullptr;
EFI_CPU_IO2_PROTOCOL *CpuIo2 IMAGE_STATE = nullptr;

static EFI_CPU_IO_PROTOCOL_ACCESS *CpuIo2Access(UINT8 Space) {
  // Any value but IpmiSpaceMemory selects port access.
  return Space == IpmiSpaceMemory ? &CpuIo2->Mem : &CpuIo2->Io;
}

UINT64 RegisterReadFallback(UINT8 Space, UINT64 Address, UINT64 Buffer) {
  CpuIo2Access(Space)->Read(CpuIo2, EfiCpuIoWidthUint8, Address, 1, &Buffer);
  return Buffer;
}

EFI_STATUS RegisterWriteFallback(UINT8 Space, UINT64 Address, UINT64 Value) {
  // One byte-wide access takes the low byte of Value, as x86 stores it first: 0x1234 would write
  // 0x34.
  return CpuIo2Access(Space)->Write(CpuIo2, EfiCpuIoWidthUint8, Address, 1, &Value);
}

EFI_STATUS LocateIoProtocolForPort(EFI_GUID *Protocol, UINT64 ProbePort, VOID **Interface) {
  *Interface = nullptr;
  UINTN HandleCount = 0;
  EFI_HANDLE *Handles = nullptr;
  EFI_STATUS Status = LibLocateHandle(ByProtocol, Protocol, nullptr, &HandleCount, &Handles);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT64 Probe = 0;
  for (UINTN Index = 0; Index < HandleCount; Index++) {
    Status = BS->HandleProtocol(Handles[Index], Protocol, Interface);
    if (EFI_ERROR(Status)) {
      continue;
    }
    auto *Candidate = static_cast<EFI_CPU_IO2_PROTOCOL *>(*Interface);
    // The probe goes through Io whatever space the registers are in, so ProbePort must be a port
    // number.
    if (Candidate->Io.Read(Candidate, EfiCpuIoWidthUint8, ProbePort, 1, &Probe) == EFI_SUCCESS) {
      break;
    }
  }
  // The handle list is the caller's to free; the interface found stays valid without it.
  if (Handles != nullptr) {
    FreePool(Handles);
  }
  return Status;
}

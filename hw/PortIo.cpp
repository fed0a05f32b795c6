/*
 * Holds the two I/O service pointers and the CPU I/O 2 path taken when a root bridge access fails.
 * Both fallbacks dereference CpuIo2 unchecked, so it must be set before the first of them runs.
 */
#include "hw/PortIo.h"

EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *PciRootBridgeIo IMAGE_STATE = nullptr;
EFI_CPU_IO2_PROTOCOL *CpuIo2 IMAGE_STATE = nullptr;

UINT64 PortReadFallback(UINT64 Port, UINT64 Buffer) {
  // The status is dropped: a failed read that leaves Buffer alone returns the caller's value.
  CpuIo2->Io.Read(CpuIo2, EfiCpuIoWidthUint8, Port, 1, &Buffer);
  return Buffer;
}

EFI_STATUS PortWriteFallback(UINT64 Port, UINT64 Value) {
  return CpuIo2->Io.Write(CpuIo2, EfiCpuIoWidthUint8, Port, 1, &Value);
}

EFI_STATUS LocateIoProtocolForPort(EFI_GUID *Protocol, VOID **Interface) {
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
    // A failed probe leaves Status alone, so a single handle whose probe fails is still returned
    // with success.
    if (Candidate->Io.Read(Candidate, EfiCpuIoWidthUint8, IoProbePort, 1, &Probe) == EFI_SUCCESS) {
      break;
    }
  }
  if (Handles != nullptr) {
    FreePool(Handles);
  }
  return Status;
}

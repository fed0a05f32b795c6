#include "hw/PortIo.h"

EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *PciRootBridgeIo IMAGE_STATE = nullptr;
EFI_CPU_IO2_PROTOCOL *CpuIo2 IMAGE_STATE = nullptr;

UINT64 PortRead8(EFI_CPU_IO2_PROTOCOL *CpuIo, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridgeIo,
                 EFI_CPU_IO_PROTOCOL_WIDTH CpuWidth, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH PciWidth,
                 UINT64 Port) {
  UINT64 Buffer = 0;
  // Warnings count as failure too: only an exact success is trusted.
  if (RootBridgeIo->Io.Read(RootBridgeIo, PciWidth, Port, 1, &Buffer) != EFI_SUCCESS) {
    CpuIo->Io.Read(CpuIo, CpuWidth, Port, 1, &Buffer);
  }
  return Buffer;
}

EFI_STATUS PortWrite8(EFI_CPU_IO2_PROTOCOL *CpuIo, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridgeIo,
                      EFI_CPU_IO_PROTOCOL_WIDTH CpuWidth,
                      EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH PciWidth, UINT64 Port, UINT64 Value) {
  EFI_STATUS Status = RootBridgeIo->Io.Write(RootBridgeIo, PciWidth, Port, 1, &Value);
  if (Status != EFI_SUCCESS) {
    Status = CpuIo->Io.Write(CpuIo, CpuWidth, Port, 1, &Value);
  }
  return Status;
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
    if (Candidate->Io.Read(Candidate, EfiCpuIoWidthUint8, IoProbePort, 1, &Probe) == EFI_SUCCESS) {
      break;
    }
  }
  if (Handles != nullptr) {
    FreePool(Handles);
  }
  return Status;
}

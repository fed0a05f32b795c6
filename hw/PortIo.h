// Byte-wide port access through the firmware's I/O services.
#pragma once

#include "driver/EfiBase.h"
#include "hw/CpuIo2.h"

// gnu-efi has one width enumeration for PCI I/O and the root bridge.
constexpr EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH EfiPciWidthUint8 = EfiPciIoWidthUint8;
static_assert(EfiPciWidthUint8 == 0 && EfiCpuIoWidthUint8 == 0, "8-bit widths are 0");

// Status port of the default KCS base; probes each CPU I/O 2 candidate.
constexpr UINT64 IoProbePort = 0xCA3;

extern EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *PciRootBridgeIo;
extern EFI_CPU_IO2_PROTOCOL *CpuIo2;

// Returns the byte at Port: through the root bridge, or CPU I/O 2 when the
// root bridge does not answer EFI_SUCCESS; 0 when both fail. Inline: every
// register access of a transfer comes through here.
inline UINT64 PortRead8(EFI_CPU_IO2_PROTOCOL *CpuIo, EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridgeIo,
                        EFI_CPU_IO_PROTOCOL_WIDTH CpuWidth,
                        EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH PciWidth, UINT64 Port) {
  UINT64 Buffer = 0;
  // Warnings count as failure too: only an exact success is trusted.
  if (RootBridgeIo->Io.Read(RootBridgeIo, PciWidth, Port, 1, &Buffer) != EFI_SUCCESS) {
    CpuIo->Io.Read(CpuIo, CpuWidth, Port, 1, &Buffer);
  }
  return Buffer;
}

// Writes Value to Port through the root bridge, or CPU I/O 2 when that
// fails. Returns the status of the last service tried.
inline EFI_STATUS PortWrite8(EFI_CPU_IO2_PROTOCOL *CpuIo,
                             EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridgeIo,
                             EFI_CPU_IO_PROTOCOL_WIDTH CpuWidth,
                             EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH PciWidth, UINT64 Port,
                             UINT64 Value) {
  EFI_STATUS Status = RootBridgeIo->Io.Write(RootBridgeIo, PciWidth, Port, 1, &Value);
  if (Status != EFI_SUCCESS) {
    Status = CpuIo->Io.Write(CpuIo, CpuWidth, Port, 1, &Value);
  }
  return Status;
}

// Finds the instance of Protocol (CPU I/O 2) to use: the first whose Io.Read
// of the probe port succeeds, else the last one found. Returns EFI_SUCCESS
// with *Interface set; the handle search's error (EFI_NOT_FOUND: none); or
// the last HandleProtocol error when no candidate could be opened.
EFI_STATUS LocateIoProtocolForPort(EFI_GUID *Protocol, VOID **Interface);

// The accessors as every transport uses them: both services, 8-bit widths.
inline UINT8 IoRead8(UINT64 Port) {
  return (UINT8)PortRead8(CpuIo2, PciRootBridgeIo, EfiCpuIoWidthUint8, EfiPciWidthUint8, Port);
}
inline void IoWrite8(UINT64 Port, UINT8 Value) {
  PortWrite8(CpuIo2, PciRootBridgeIo, EfiCpuIoWidthUint8, EfiPciWidthUint8, Port, Value);
}

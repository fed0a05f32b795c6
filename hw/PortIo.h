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

// The CPU I/O 2 half of the accessors below, for a root bridge access that did
// not answer EFI_SUCCESS. Out of line: a transfer's code holds only the root
// bridge call and its test. The read goes into the same buffer, so what a
// failing root bridge left there stays when CPU I/O 2 fails too.
UINT64 PortReadFallback(UINT64 Port, UINT64 Buffer);
EFI_STATUS PortWriteFallback(UINT64 Port, UINT64 Value);

// Returns the byte at Port: through RootBridge, or CPU I/O 2 when the root
// bridge does not answer EFI_SUCCESS (warnings count as failure too: only an
// exact success is trusted); 0 when neither wrote the buffer. Inline: every
// register access of a transfer comes through here, and a transfer passes the
// root bridge it read once at its start.
inline UINT8 IoRead8(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT64 Port) {
  UINT64 Buffer = 0;
  if (RootBridge->Io.Read(RootBridge, EfiPciWidthUint8, Port, 1, &Buffer) != EFI_SUCCESS)
    [[unlikely]] {
    Buffer = PortReadFallback(Port, Buffer);
  }
  return (UINT8)Buffer;
}

// Writes Value to Port through RootBridge, or CPU I/O 2 when that fails.
// Returns the status of the last service tried.
inline EFI_STATUS IoWrite8(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT64 Port, UINT8 Value) {
  UINT64 Wide = Value;
  EFI_STATUS Status = RootBridge->Io.Write(RootBridge, EfiPciWidthUint8, Port, 1, &Wide);
  if (Status != EFI_SUCCESS) [[unlikely]] {
    Status = PortWriteFallback(Port, Value);
  }
  return Status;
}

// Finds the instance of Protocol (CPU I/O 2) to use: the first whose Io.Read
// of the probe port succeeds, else the last one found. Returns EFI_SUCCESS
// with *Interface set; the handle search's error (EFI_NOT_FOUND: none); or
// the last HandleProtocol error when no candidate could be opened.
EFI_STATUS LocateIoProtocolForPort(EFI_GUID *Protocol, VOID **Interface);

// The same through the root bridge found at start-up.
inline UINT8 IoRead8(UINT64 Port) { return IoRead8(PciRootBridgeIo, Port); }
inline EFI_STATUS IoWrite8(UINT64 Port, UINT8 Value) { return IoWrite8(PciRootBridgeIo, Port, Value); }

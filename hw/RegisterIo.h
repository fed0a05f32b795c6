// Byte-wide register access for the system interfaces: a block of registers
// in I/O or memory space, reached through the firmware's PCI root bridge
// (its Io or Mem access), or CPU I/O 2 where the root bridge fails.
#pragma once

#include "base/EfiBase.h"
#include "hw/CpuIo2.h"
#include "hw/InterfaceLocation.h"

// gnu-efi has one width enumeration for PCI I/O and the root bridge.
constexpr EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH EfiPciWidthUint8 = EfiPciIoWidthUint8;
static_assert(EfiPciWidthUint8 == 0 && EfiCpuIoWidthUint8 == 0, "8-bit widths are 0");

extern EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *PciRootBridgeIo;
extern EFI_CPU_IO2_PROTOCOL *CpuIo2;

// A register block (an IPMI_INTERFACE_LOCATION in I/O or memory space:
// register N at Address + N * Spacing, each one byte wide) made ready for one
// transfer: the root bridge and its
// access pair for the block's space, read once, so that every access of the
// transfer is the service call and its test.
struct REGISTER_ACCESS {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_ACCESS *Access;  // &RootBridge->Io or &RootBridge->Mem
  UINT64 Base;
  UINT64 Spacing;
  UINT8 Space;  // IpmiSpaceIo or IpmiSpaceMemory
};

inline REGISTER_ACCESS RegisterAccess(const IPMI_INTERFACE_LOCATION &Block) {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge = PciRootBridgeIo;
  return {RootBridge, Block.AddressSpace == IpmiSpaceMemory ? &RootBridge->Mem : &RootBridge->Io,
          Block.Address, Block.Spacing, Block.AddressSpace};
}

// The address of register Index.
inline UINT64 RegisterAddress(const REGISTER_ACCESS &Registers, UINT32 Index) {
  return Registers.Base + Index * Registers.Spacing;
}

// What a transfer reaches its interface through, taken from the block once
// at the transfer's start: the access and the addresses of the registers
// (KCS has two, SMIC and BT three), kept in registers instead of being
// computed at every access.
constexpr UINT32 RegisterWindowSize = 3;
struct REGISTER_WINDOW {
  REGISTER_ACCESS Registers;
  UINT64 At[RegisterWindowSize];
};

inline REGISTER_WINDOW RegisterWindow(const IPMI_INTERFACE_LOCATION &Block) {
  REGISTER_ACCESS Registers = RegisterAccess(Block);
  return {Registers,
          {RegisterAddress(Registers, 0), RegisterAddress(Registers, 1),
           RegisterAddress(Registers, 2)}};
}

// The CPU I/O 2 half of the accessors below, for a root bridge access that
// did not answer EFI_SUCCESS. Out of line: a transfer's code holds only the
// root bridge call and its test. The read goes into the same buffer, so what
// a failing root bridge left there stays when CPU I/O 2 fails too.
UINT64 RegisterReadFallback(UINT8 Space, UINT64 Address, UINT64 Buffer);
EFI_STATUS RegisterWriteFallback(UINT8 Space, UINT64 Address, UINT64 Value);

/**
  Reads one register byte.

  @param[in] Registers  The transfer's register access.
  @param[in] Address    The register's address in the block's space.

  @return The byte; 0 when neither the root bridge nor CPU I/O 2 wrote the
          buffer. Only an exact EFI_SUCCESS of the root bridge is trusted
          (a warning sends the access to CPU I/O 2 too).
**/
inline UINT8 RegisterRead(const REGISTER_ACCESS &Registers, UINT64 Address) {
  UINT64 Buffer = 0;
  if (Registers.Access->Read(Registers.RootBridge, EfiPciWidthUint8, Address, 1, &Buffer) !=
      EFI_SUCCESS) [[unlikely]] {
    Buffer = RegisterReadFallback(Registers.Space, Address, Buffer);
  }
  return (UINT8)Buffer;
}

/**
  Writes one register byte, through the root bridge or, when that fails,
  CPU I/O 2.

  @param[in] Registers  The transfer's register access.
  @param[in] Address    The register's address in the block's space.
  @param[in] Value      The byte.

  @return The status of the last service tried.
**/
inline EFI_STATUS RegisterWrite(const REGISTER_ACCESS &Registers, UINT64 Address, UINT8 Value) {
  UINT64 Wide = Value;
  EFI_STATUS Status =
      Registers.Access->Write(Registers.RootBridge, EfiPciWidthUint8, Address, 1, &Wide);
  if (Status != EFI_SUCCESS) [[unlikely]] {
    Status = RegisterWriteFallback(Registers.Space, Address, Value);
  }
  return Status;
}

/**
  Finds the CPU I/O 2 instance to use: the first whose Io.Read of ProbePort
  succeeds, else the last one found.

  @param[in]  Protocol   The CPU I/O 2 protocol GUID.
  @param[in]  ProbePort  An I/O port a BMC interface may decode.
  @param[out] Interface  The instance chosen.

  @retval EFI_SUCCESS  *Interface is set.
  @retval other        The handle search's error (EFI_NOT_FOUND: none), or the
                       last HandleProtocol error when no candidate opened.
**/
EFI_STATUS LocateIoProtocolForPort(EFI_GUID *Protocol, UINT64 ProbePort, VOID **Interface);

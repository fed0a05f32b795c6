// Where a BMC's system interface is: its type and its register block, as a
// discovery source (SMBIOS type 38, ACPI SPMI, PCI) describes it.
#pragma once

#include "base/EfiBase.h"

// Interface types, by the value SMBIOS type 38 (offset 04h) and the SPMI
// table (offset 36) both use.
enum : UINT8 {
  IpmiInterfaceUnknown = 0,
  IpmiInterfaceKcs = 1,
  IpmiInterfaceSmic = 2,
  IpmiInterfaceBt = 3,
  IpmiInterfaceSsif = 4,
};

// Address spaces, by the ACPI Generic Address Structure's Address Space ID.
enum : UINT8 {
  IpmiSpaceMemory = 0,
  IpmiSpaceIo = 1,
  IpmiSpaceSmbus = 4,
};

typedef struct {
  UINT8 InterfaceType;  // IpmiInterface*
  UINT8 AddressSpace;   // IpmiSpace*
  UINT8 Spacing;        // bytes from one register to the next: 1, 4 or 16; 0 for SMBus
  UINT64 Address;       // first register (memory, I/O), or the 7-bit SMBus slave address
                        // (ssif::SlaveAddressFromRecord reads a record's)
} IPMI_INTERFACE_LOCATION;

// Registers a system interface has: KCS data and status/command; SMIC data,
// control/status and flags; BT control, buffer and interrupt mask.
constexpr UINT8 IpmiInterfaceRegisters(UINT8 InterfaceType) {
  return InterfaceType == IpmiInterfaceKcs ? 2 : 3;
}

// Bounds of the 16-bit I/O space, checked against the whole register block.
constexpr UINT64 IpmiIoSpaceLimit = 0x10000;

// TRUE when every register of a block in I/O space lies below 64 KiB.
constexpr BOOLEAN IpmiIoBlockFits(UINT8 InterfaceType, UINT64 Address, UINT8 Spacing) {
  return Address < IpmiIoSpaceLimit &&
         Address + (UINT64)(IpmiInterfaceRegisters(InterfaceType) - 1) * Spacing <
             IpmiIoSpaceLimit;
}
static_assert(IpmiIoBlockFits(IpmiInterfaceKcs, 0xFFFE, 1), "KCS data and status in range");
static_assert(!IpmiIoBlockFits(IpmiInterfaceBt, 0xFFFE, 1), "BT interrupt mask beyond 64 KiB");
static_assert(!IpmiIoBlockFits(IpmiInterfaceKcs, 0xFFF8, 16), "spaced block beyond 64 KiB");

// A BMC on PCI: the first function of class 0Ch/07h (IPMI), found through the
// root bridge's configuration access, and its register block from BAR0.
#pragma once

#include "base/EfiBase.h"
#include "hw/InterfaceLocation.h"

// Type 0 configuration header offsets (PCI Local Bus 3.0, 6.1).
namespace pciipmi {
constexpr UINT32 VendorIdOffset = 0x00;
constexpr UINT32 CommandOffset = 0x04;
constexpr UINT32 ClassOffset = 0x08;  // revision, prog-if, subclass, base class
constexpr UINT32 HeaderTypeOffset = 0x0E;
constexpr UINT32 Bar0Offset = 0x10;
constexpr UINT32 SubordinateBusOffset = 0x1A;  // type 1 (bridge) header
constexpr UINT16 NoDevice = 0xFFFF;
constexpr UINT8 ClassSerialBus = 0x0C;
constexpr UINT8 SubclassIpmi = 0x07;
constexpr UINT8 HeaderTypeMask = 0x7F;
constexpr UINT8 HeaderTypeBridge = 0x01;
constexpr UINT8 MultiFunction = 0x80;
constexpr UINT16 CommandIoEnable = 0x0001;
constexpr UINT16 CommandMemoryEnable = 0x0002;
constexpr UINT32 Devices = 32;
constexpr UINT32 Functions = 8;

// Prog-if of class 0C07h, by value, as the interface type it means.
constexpr UINT8 ProgIfInterface[] = {IpmiInterfaceSmic, IpmiInterfaceKcs, IpmiInterfaceBt};
}  // namespace pciipmi

enum PCI_BAR_KIND : UINT8 {
  PciBarIo,           // bit 0 set: I/O space
  PciBarMemory32,     // memory, type 00b
  PciBarMemory64,     // memory, type 10b: the next BAR holds bits 63:32
  PciBarUnassigned,   // no address programmed (0)
  PciBarReserved,     // memory type 01b or 11b
};

// Decodes a BAR. Low is the BAR, High the one after it (read only for a
// 64-bit memory BAR). *Address is the base with the flag bits cleared.
constexpr PCI_BAR_KIND PciBarDecode(UINT32 Low, UINT32 High, UINT64 *Address) {
  *Address = 0;
  if ((Low & 1) != 0) {
    *Address = Low & ~(UINT32)3;
    return *Address == 0 ? PciBarUnassigned : PciBarIo;
  }
  UINT32 Type = (Low >> 1) & 3;
  if (Type != 0 && Type != 2) return PciBarReserved;
  *Address = (UINT64)(Low & ~(UINT32)0xF) | (Type == 2 ? (UINT64)High << 32 : 0);
  if (*Address == 0) return PciBarUnassigned;
  return Type == 2 ? PciBarMemory64 : PciBarMemory32;
}

namespace pciipmi {
constexpr UINT64 DecodedAt(UINT32 Low, UINT32 High, PCI_BAR_KIND Want) {
  UINT64 Address = 0;
  return PciBarDecode(Low, High, &Address) == Want ? Address : ~(UINT64)0;
}
static_assert(DecodedAt(0x6061, 0, PciBarIo) == 0x6060, "I/O BAR");
static_assert(DecodedAt(0xFEBF1000, 0, PciBarMemory32) == 0xFEBF1000, "32-bit memory BAR");
static_assert(DecodedAt(0xC000000C, 0x8, PciBarMemory64) == 0x8C0000000, "64-bit memory BAR");
static_assert(DecodedAt(0x1, 0, PciBarUnassigned) == 0, "I/O BAR without an address");
static_assert(DecodedAt(0x4, 0, PciBarUnassigned) == 0, "64-bit BAR without an address");
static_assert(DecodedAt(0xFEBF1002, 0, PciBarReserved) == 0, "memory type 01b");
}  // namespace pciipmi

enum PCI_IPMI_VERDICT : UINT8 {
  PciIpmiTaken,        // an interface at an assigned, decoded BAR0
  PciIpmiNotFound,     // no function of class 0C07h with prog-if 00h, 01h or 02h
  PciIpmiUnassigned,   // BAR0 holds no address, a reserved type, or its space is not decoded
  PciIpmiBadAddress,   // an I/O BAR beyond the 16-bit I/O space
};

typedef struct {
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT8 BarKind;  // PCI_BAR_KIND
  IPMI_INTERFACE_LOCATION Location;
} PCI_IPMI_FUNCTION;

// Looks for the BMC on the buses the root bridge reaches (bus 0 and those
// below its bridges), in ascending bus, device and function order: the first
// function of class 0C07h whose prog-if names SMIC, KCS or BT and whose BAR0
// is usable. Registers are taken to be on successive bytes (spacing 1): the
// class code has no way to say otherwise. Reads configuration space only.
// @param RootBridge  the root bridge whose Pci.Read is used.
// @param Found       out: the function, its BAR0 and the interface there;
//                    zero when PciIpmiNotFound.
// @retval PciIpmiTaken     *Found names a usable interface.
// @retval PciIpmiNotFound  no such function (a configuration read that fails
//                          is no device).
// @retval PciIpmiUnassigned, PciIpmiBadAddress  no such function has a usable
//                          BAR0; the first one's verdict, *Found naming it.
PCI_IPMI_VERDICT PciFindIpmi(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, PCI_IPMI_FUNCTION *Found);

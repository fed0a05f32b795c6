#include "hw/PciIpmi.h"

using namespace pciipmi;

namespace {

// A read that fails reads as a function that is not there.
UINT32 ConfigRead32(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT32 Bus, UINT32 Device,
                    UINT32 Function, UINT32 Offset) {
  UINT32 Value = 0xFFFFFFFF;
  if (RootBridge->Pci.Read(RootBridge, EfiPciIoWidthUint32,
                           EFI_PCI_ADDRESS(Bus, Device, Function) + Offset, 1,
                           &Value) != EFI_SUCCESS) {
    return 0xFFFFFFFF;
  }
  return Value;
}

UINT8 ConfigByte(UINT32 Dword, UINT32 Offset) { return (UINT8)(Dword >> (8 * (Offset & 3))); }

// The interface at BAR0 of an IPMI function. The space BAR0 is in must be
// decoded (Command register): firmware enables what it assigned, and a
// device it left off is not the driver's to switch on.
PCI_IPMI_VERDICT DecodeFunction(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT32 Bus,
                                UINT32 Device, UINT32 Function, UINT8 InterfaceType,
                                PCI_IPMI_FUNCTION *Found) {
  *Found = {};
  Found->Bus = (UINT8)Bus;
  Found->Device = (UINT8)Device;
  Found->Function = (UINT8)Function;
  UINT32 Low = ConfigRead32(RootBridge, Bus, Device, Function, Bar0Offset);
  UINT32 High = 0;
  if ((Low & 7) == 4) High = ConfigRead32(RootBridge, Bus, Device, Function, Bar0Offset + 4);
  UINT64 Address = 0;
  PCI_BAR_KIND Kind = PciBarDecode(Low, High, &Address);
  Found->BarKind = Kind;
  Found->Location = {InterfaceType, Kind == PciBarIo ? IpmiSpaceIo : IpmiSpaceMemory, 1, Address};
  UINT16 Command = (UINT16)ConfigRead32(RootBridge, Bus, Device, Function, CommandOffset);
  UINT16 Decode = Kind == PciBarIo ? CommandIoEnable : CommandMemoryEnable;
  if (Kind == PciBarUnassigned || Kind == PciBarReserved || (Command & Decode) == 0) {
    return PciIpmiUnassigned;
  }
  if (Kind == PciBarIo && !IpmiIoBlockFits(InterfaceType, Address, 1)) return PciIpmiBadAddress;
  return PciIpmiTaken;
}

}  // namespace

PCI_IPMI_VERDICT PciFindIpmi(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, PCI_IPMI_FUNCTION *Found) {
  *Found = {};
  PCI_IPMI_VERDICT First = PciIpmiNotFound;
  // Every bus below a bridge has a higher number than the bridge's own and
  // lies within its subordinate number, so ascending bus numbers up to the
  // highest subordinate seen reach them all.
  UINT32 LastBus = 0;
  for (UINT32 Bus = 0; Bus <= LastBus; Bus++) {
    for (UINT32 Device = 0; Device < Devices; Device++) {
      UINT32 FunctionCount = 1;
      for (UINT32 Function = 0; Function < FunctionCount; Function++) {
        UINT32 Id = ConfigRead32(RootBridge, Bus, Device, Function, VendorIdOffset);
        if ((UINT16)Id == NoDevice) continue;
        UINT32 Header = ConfigRead32(RootBridge, Bus, Device, Function, HeaderTypeOffset & ~3u);
        UINT8 HeaderType = ConfigByte(Header, HeaderTypeOffset);
        if (Function == 0 && (HeaderType & MultiFunction) != 0) FunctionCount = Functions;
        if ((HeaderType & HeaderTypeMask) == HeaderTypeBridge) {
          UINT32 Buses =
              ConfigRead32(RootBridge, Bus, Device, Function, SubordinateBusOffset & ~3u);
          UINT8 Subordinate = ConfigByte(Buses, SubordinateBusOffset);
          if (Subordinate > LastBus) LastBus = Subordinate;
          continue;
        }
        UINT32 Class = ConfigRead32(RootBridge, Bus, Device, Function, ClassOffset);
        UINT8 ProgIf = ConfigByte(Class, 1);
        if (ConfigByte(Class, 3) != ClassSerialBus || ConfigByte(Class, 2) != SubclassIpmi ||
            ProgIf >= sizeof(ProgIfInterface)) {
          continue;
        }
        PCI_IPMI_FUNCTION Candidate;
        PCI_IPMI_VERDICT Verdict =
            DecodeFunction(RootBridge, Bus, Device, Function, ProgIfInterface[ProgIf], &Candidate);
        if (Verdict == PciIpmiTaken || First == PciIpmiNotFound) {
          *Found = Candidate;
          First = Verdict;
        }
        if (Verdict == PciIpmiTaken) return Verdict;
      }
    }
  }
  return First;
}

// The SMBus host controller of Intel's ICH and PCH (PCI class 0Ch/05h,
// vendor 8086h), as the ICH9 datasheet describes its registers, driven
// through the PCI root bridge: configuration access to find and enable it,
// I/O access to its registers.
#pragma once

#include "base/EfiBase.h"
#include "hw/SmbusHc.h"

namespace ich {
// PCI configuration space.
constexpr UINT16 VendorIntel = 0x8086;
constexpr UINT8 ClassSerialBus = 0x0C;
constexpr UINT8 SubclassSmbus = 0x05;
constexpr UINT32 CfgVendorDevice = 0x00;
constexpr UINT32 CfgCommand = 0x04;  // bit 0: I/O space decoding
constexpr UINT32 CfgClassCode = 0x08;  // revision, prog-if, subclass, class
constexpr UINT32 CfgHeaderType = 0x0E;  // bit 7: a multi-function device
constexpr UINT32 CfgSmba = 0x20;        // BAR 4: the registers' I/O base
constexpr UINT32 CfgHostc = 0x40;       // host configuration
constexpr UINT16 CommandIoEnable = 0x0001;
constexpr UINT32 SmbaIoSpace = 0x00000001;
constexpr UINT32 SmbaBaseMask = 0x0000FFE0;  // 32 bytes of I/O
constexpr UINT8 HostcEnable = 0x01;          // HST_EN
constexpr UINT8 HostcI2c = 0x04;             // I2C_EN: block reads as I2C; kept off
constexpr UINT8 Devices = 32, Functions = 8;

// I/O registers, from SMBA.
constexpr UINT8 HstSts = 0x00;
constexpr UINT8 HstCnt = 0x02;     // reading it also rewinds the block buffer
constexpr UINT8 HstCmd = 0x03;
constexpr UINT8 XmitSlva = 0x04;   // address in bits 7:1, bit 0 set for a read
constexpr UINT8 HstD0 = 0x05;      // data 0, or a block's byte count
constexpr UINT8 HstD1 = 0x06;
constexpr UINT8 HostBlockDb = 0x07;
constexpr UINT8 AuxCtl = 0x0D;

// HST_STS; the error and completion bits clear when written with 1.
constexpr UINT8 StsHostBusy = 0x01;
constexpr UINT8 StsIntr = 0x02;    // the transaction completed
constexpr UINT8 StsDevErr = 0x04;  // no acknowledge, an illegal command, or a device timeout
constexpr UINT8 StsBusErr = 0x08;  // a collision
constexpr UINT8 StsFailed = 0x10;  // killed
constexpr UINT8 StsInUse = 0x40;   // the software semaphore: set by a read, released by writing 1
constexpr UINT8 StsByteDone = 0x80;
constexpr UINT8 StsErrors = StsDevErr | StsBusErr | StsFailed;
constexpr UINT8 StsDone = StsIntr | StsErrors;
constexpr UINT8 StsClear = StsDone | StsByteDone;
// HST_CNT
constexpr UINT8 CntKill = 0x02;
constexpr UINT8 CntCommandShift = 2;
constexpr UINT8 CntStart = 0x40;
// AUX_CTL: E32B, the 32-byte block buffer (a whole block per transaction
// instead of a byte handshake each).
constexpr UINT8 AuxE32b = 0x02;

// SMB_CMD (HST_CNT bits 4:2).
enum : UINT8 {
  SmbQuick = 0, SmbByte = 1, SmbByteData = 2, SmbWordData = 3,
  SmbProcessCall = 4, SmbBlock = 5, SmbBlockProcess = 7,
};

// A transaction completes in a few ms at 100 kHz (a 32-byte block is about
// 3.3 ms) and the controller gives a silent device up after 25 to 35 ms
// (SMBus 2.0's clock-low timeout): past this, the controller is hung.
constexpr UINT32 TransactionTimeoutMs = 100;
// The kill takes effect within a bus clock.
constexpr UINT32 KillTimeoutMs = 10;

// PCI root bridge configuration address of bus, device, function, register.
constexpr UINT64 PciAddress(UINT8 Bus, UINT8 Device, UINT8 Function, UINT32 Register) {
  return ((UINT64)Bus << 24) | ((UINT64)Device << 16) | ((UINT64)Function << 8) | Register;
}
static_assert(PciAddress(0, 0x1F, 3, CfgSmba) == 0x1F0320, "q35's ICH9 SMBus at 00:1f.3");
}  // namespace ich

// One controller: where it is, and whether a transaction runs.
struct ICH_SMBUS {
  EFI_SMBUS_HC_PROTOCOL Protocol;  // first: This maps back to the controller
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
  UINT8 Device, Function;           // on bus 0
  UINT16 IoBase;
  BOOLEAN Busy;
};

/**
  Finds the first Intel SMBus controller on bus 0 of RootBridge, enables its
  host interface and I/O decoding, and fills Controller for it.

  @param RootBridge  The PCI root bridge to search through.
  @param Controller  Filled with the controller found, Protocol included.

  @retval EFI_SUCCESS      Found and enabled.
  @retval EFI_NOT_FOUND    No function of class 0Ch/05h from vendor 8086h.
  @retval EFI_UNSUPPORTED  Its SMBA is not an assigned I/O BAR.
**/
EFI_STATUS IchSmbusFind(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, ICH_SMBUS *Controller);

/**
  EFI_SMBUS_HC_PROTOCOL.Execute for an ICH controller (see hw/SmbusHc.h).
  Besides the protocol's statuses: EFI_UNSUPPORTED for PecCheck (this driver
  does no PEC) and for an operation it does not serve; EFI_NOT_READY while
  another caller's transaction runs (a callback interrupting one).
**/
EFI_STATUS EFIAPI IchSmbusExecute(const EFI_SMBUS_HC_PROTOCOL *This,
                                  EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                  EFI_SMBUS_DEVICE_COMMAND Command, EFI_SMBUS_OPERATION Operation,
                                  BOOLEAN PecCheck, UINTN *Length, VOID *Buffer);

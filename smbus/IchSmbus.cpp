#include "smbus/IchSmbus.h"

#include "hw/Clock.h"

using namespace ich;

// gnu-efi names the root bridge widths with the PCI I/O enumeration.
constexpr EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width8 = EfiPciIoWidthUint8;
constexpr EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width16 = EfiPciIoWidthUint16;
constexpr EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width32 = EfiPciIoWidthUint32;

static UINT32 ConfigRead(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                         EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width, UINT64 Address) {
  UINT32 Value = 0xFFFFFFFF;  // what a read of an absent function gives
  if (RootBridge->Pci.Read(RootBridge, Width, Address, 1, &Value) != EFI_SUCCESS) return 0xFFFFFFFF;
  return Value;
}

static VOID ConfigWrite(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                        EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width, UINT64 Address,
                        UINT32 Value) {
  RootBridge->Pci.Write(RootBridge, Width, Address, 1, &Value);
}

// TRUE when the function answers as an Intel SMBus controller.
static BOOLEAN IsIchSmbus(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT8 Device,
                          UINT8 Function) {
  UINT32 Ids = ConfigRead(RootBridge, Width32, PciAddress(0, Device, Function, CfgVendorDevice));
  UINT32 Class = ConfigRead(RootBridge, Width32, PciAddress(0, Device, Function, CfgClassCode));
  return (Ids & 0xFFFF) == VendorIntel && (Class >> 24) == ClassSerialBus &&
         ((Class >> 16) & 0xFF) == SubclassSmbus;
}

EFI_STATUS IchSmbusFind(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, ICH_SMBUS *Controller) {
  // The ICH and PCH put the controller on bus 0 (q35: 00:1f.3).
  for (UINT8 Device = 0; Device < Devices; Device++) {
    UINT32 Ids = ConfigRead(RootBridge, Width32, PciAddress(0, Device, 0, CfgVendorDevice));
    if ((Ids & 0xFFFF) == 0xFFFF) continue;
    UINT32 Header = ConfigRead(RootBridge, Width8, PciAddress(0, Device, 0, CfgHeaderType));
    UINT8 Count = (Header & 0x80) != 0 ? Functions : 1;
    for (UINT8 Function = 0; Function < Count; Function++) {
      if (!IsIchSmbus(RootBridge, Device, Function)) continue;
      UINT32 Smba = ConfigRead(RootBridge, Width32, PciAddress(0, Device, Function, CfgSmba));
      if ((Smba & SmbaIoSpace) == 0 || (Smba & SmbaBaseMask) == 0) return EFI_UNSUPPORTED;
      UINT32 Command = ConfigRead(RootBridge, Width16, PciAddress(0, Device, Function, CfgCommand));
      if ((Command & CommandIoEnable) == 0) {
        ConfigWrite(RootBridge, Width16, PciAddress(0, Device, Function, CfgCommand),
                    (Command & 0xFFFF) | CommandIoEnable);
      }
      // The host interface on, in SMBus (not I2C) mode.
      UINT32 Hostc = ConfigRead(RootBridge, Width8, PciAddress(0, Device, Function, CfgHostc));
      if ((Hostc & (HostcEnable | HostcI2c)) != HostcEnable) {
        ConfigWrite(RootBridge, Width8, PciAddress(0, Device, Function, CfgHostc),
                    ((Hostc & 0xFF) | HostcEnable) & ~(UINT32)HostcI2c);
      }
      Controller->Protocol.Execute = IchSmbusExecute;
      Controller->RootBridge = RootBridge;
      Controller->Device = Device;
      Controller->Function = Function;
      Controller->IoBase = (UINT16)(Smba & SmbaBaseMask);
      Controller->Busy = FALSE;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

static UINT8 RegRead(const ICH_SMBUS *Controller, UINT8 Register) {
  UINT8 Value = 0xFF;
  Controller->RootBridge->Io.Read(Controller->RootBridge, Width8, Controller->IoBase + Register,
                                  1, &Value);
  return Value;
}

static VOID RegWrite(const ICH_SMBUS *Controller, UINT8 Register, UINT8 Value) {
  Controller->RootBridge->Io.Write(Controller->RootBridge, Width8, Controller->IoBase + Register,
                                   1, &Value);
}

// How each PI operation maps onto the controller: its SMB_CMD, the direction
// in the address byte, whether HST_CMD carries the command, and the data
// bytes written and read (Block: a counted block of 1 to 32). A send-byte's
// byte is Buffer[0], sent where the command would go.
namespace {
constexpr UINT8 Block = 0xFF;
struct OPERATION {
  UINT8 Smb;
  BOOLEAN Read;
  BOOLEAN Command;
  UINT8 Out, In;
};
constexpr OPERATION Operations[] = {
    {SmbQuick, TRUE, FALSE, 0, 0},          // QuickRead
    {SmbQuick, FALSE, FALSE, 0, 0},         // QuickWrite
    {SmbByte, TRUE, FALSE, 0, 1},           // ReceiveByte
    {SmbByte, FALSE, FALSE, 1, 0},          // SendByte
    {SmbByteData, TRUE, TRUE, 0, 1},        // ReadByte
    {SmbByteData, FALSE, TRUE, 1, 0},       // WriteByte
    {SmbWordData, TRUE, TRUE, 0, 2},        // ReadWord
    {SmbWordData, FALSE, TRUE, 2, 0},       // WriteWord
    {SmbBlock, TRUE, TRUE, 0, Block},       // ReadBlock
    {SmbBlock, FALSE, TRUE, Block, 0},      // WriteBlock
    {SmbProcessCall, FALSE, TRUE, 2, 2},    // ProcessCall
    {SmbBlockProcess, FALSE, TRUE, Block, Block},  // BWBRProcessCall
};
static_assert(sizeof(Operations) / sizeof(Operations[0]) == EfiSmbusBWBRProcessCall + 1,
              "one row per PI operation");
}  // namespace

// Checks the caller's arguments against the operation. Returns EFI_SUCCESS
// or the status the protocol gives for them.
static EFI_STATUS CheckArguments(const OPERATION *Op, const UINTN *Length, const VOID *Buffer) {
  if (Op->Out == 0 && Op->In == 0) return EFI_SUCCESS;
  if (Length == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (Op->Out == Block) return *Length >= 1 && *Length <= SmbusBlockMax ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  UINT8 Needed = Op->Out > Op->In || Op->In == Block ? Op->Out : Op->In;
  return *Length >= Needed ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
}

// Polls HST_STS until the controller is not busy and, unless Any is 0, one
// of the bits of Any is set. Returns TRUE then, FALSE when TimeoutMs ran
// out; *Status is the last value read.
static BOOLEAN WaitStatus(const ICH_SMBUS *Controller, UINT8 *Status, UINT8 Any, UINT32 TimeoutMs) {
  return WaitUntil(
      [=] {
        *Status = RegRead(Controller, HstSts);
        return (*Status & StsHostBusy) == 0 && (Any == 0 || (*Status & Any) != 0);
      },
      TimeoutMs);
}

// Ends a transaction: completion and error bits cleared, the semaphore that
// reading the status took released, for the next user (the OS's driver too).
static VOID Release(const ICH_SMBUS *Controller) { RegWrite(Controller, HstSts, StsClear | StsInUse); }

// Stops a transaction that did not complete, and leaves the controller idle.
static EFI_STATUS Kill(const ICH_SMBUS *Controller) {
  UINT8 Status;
  RegWrite(Controller, HstCnt, CntKill);
  WaitStatus(Controller, &Status, 0, KillTimeoutMs);
  RegWrite(Controller, HstCnt, 0);
  Release(Controller);
  return EFI_TIMEOUT;
}

static EFI_STATUS Transact(const ICH_SMBUS *Controller, UINT8 Address, UINT8 Command,
                           const OPERATION *Op, UINTN *Length, UINT8 *Buffer) {
  UINT8 Status = 0;
  // Another agent's transaction (firmware's SMM, say) is let finish first.
  if (!WaitStatus(Controller, &Status, 0, TransactionTimeoutMs)) return EFI_TIMEOUT;
  if ((Status & StsClear) != 0) RegWrite(Controller, HstSts, StsClear);
  RegWrite(Controller, XmitSlva, (UINT8)(Address << 1 | (Op->Read ? 1 : 0)));
  if (Op->Command) {
    RegWrite(Controller, HstCmd, Command);
  } else if (Op->Out == 1) {
    RegWrite(Controller, HstCmd, Buffer[0]);
  }
  if (Op->Out == Block || Op->In == Block) {
    UINT8 Aux = RegRead(Controller, AuxCtl);
    if ((Aux & AuxE32b) == 0) RegWrite(Controller, AuxCtl, Aux | AuxE32b);
  }
  if (Op->Out == Block) {
    RegWrite(Controller, HstD0, (UINT8)*Length);
    RegRead(Controller, HstCnt);  // rewinds the block buffer
    for (UINTN Index = 0; Index < *Length; Index++) RegWrite(Controller, HostBlockDb, Buffer[Index]);
  } else if (Op->Command) {
    for (UINT8 Index = 0; Index < Op->Out; Index++) RegWrite(Controller, HstD0 + Index, Buffer[Index]);
  }
  RegWrite(Controller, HstCnt, (UINT8)(CntStart | Op->Smb << CntCommandShift));
  if (!WaitStatus(Controller, &Status, StsDone, TransactionTimeoutMs)) return Kill(Controller);
  EFI_STATUS Result = EFI_SUCCESS;
  if ((Status & StsErrors) != 0) {
    Result = EFI_DEVICE_ERROR;
  } else if (Op->In == Block) {
    UINT8 Count = RegRead(Controller, HstD0);
    if (Count == 0 || Count > SmbusBlockMax) {
      Result = EFI_DEVICE_ERROR;
    } else if (Count > *Length && Op->Out != Block) {
      *Length = Count;
      Result = EFI_BUFFER_TOO_SMALL;
    } else {
      RegRead(Controller, HstCnt);
      for (UINT8 Index = 0; Index < Count; Index++) Buffer[Index] = RegRead(Controller, HostBlockDb);
      *Length = Count;
    }
  } else {
    for (UINT8 Index = 0; Index < Op->In; Index++) Buffer[Index] = RegRead(Controller, HstD0 + Index);
    if (Length != nullptr && Op->In != 0) *Length = Op->In;
  }
  Release(Controller);
  return Result;
}

EFI_STATUS EFIAPI IchSmbusExecute(const EFI_SMBUS_HC_PROTOCOL *This,
                                  EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                  EFI_SMBUS_DEVICE_COMMAND Command, EFI_SMBUS_OPERATION Operation,
                                  BOOLEAN PecCheck, UINTN *Length, VOID *Buffer) {
  auto *Controller = (ICH_SMBUS *)This;
  if (This == nullptr || (UINTN)Operation > EfiSmbusBWBRProcessCall) return EFI_INVALID_PARAMETER;
  const OPERATION *Op = &Operations[Operation];
  EFI_STATUS Status = CheckArguments(Op, Length, Buffer);
  if (Status != EFI_SUCCESS) return Status;
  if (PecCheck) return EFI_UNSUPPORTED;
  // One transaction at a time: a callback's call meanwhile is refused.
  EFI_TPL Tpl = BS->RaiseTPL(TPL_HIGH_LEVEL);
  BOOLEAN Mine = !Controller->Busy;
  Controller->Busy = TRUE;
  BS->RestoreTPL(Tpl);
  if (!Mine) return EFI_NOT_READY;
  Status = Transact(Controller, (UINT8)SlaveAddress.SmbusDeviceAddress, (UINT8)Command, Op, Length,
                    (UINT8 *)Buffer);
  Controller->Busy = FALSE;
  return Status;
}

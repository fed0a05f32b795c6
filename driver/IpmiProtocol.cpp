#include "driver/IpmiProtocol.h"

#include "driver/Runtime.h"
#include "hw/PortIo.h"
#include "ipmi/Kcs.h"
#include "ipmi/Smic.h"

EFI_GUID IpmiTransportProtocolGuid = IPMI_TRANSPORT_PROTOCOL_GUID;

// Installed as is: consumers see this very structure.
IPMI_TRANSPORT_PROTOCOL IpmiTransportInstance IMAGE_STATE = {
    IPMI_TRANSPORT_PROTOCOL_REVISION, SendCommand, ReceiveResponse, WaitForSignal,
    KcsDefaultBaseAddress,
};

UINT32 SystemInterfaceType IMAGE_STATE = SystemInterfaceUnknown;

constexpr UINT32 RequestHeaderBytes = 2;   // NetFn/LUN, Cmd
constexpr UINT32 ResponseHeaderBytes = 3;  // NetFn/LUN, Cmd, completion code
// The request's first byte holds NetFn in bits 7:2 and the LUN in bits 1:0:
// a larger value would spill into the other field and run another command.
constexpr UINT8 NetFnMax = 0x3F;
constexpr UINT8 LunMax = 3;

// A port that nothing decodes floats at 0xFF: KCS is there when either of its
// registers reads otherwise.
BOOLEAN DetectSystemInterface() {
  UINT64 Base = IpmiTransportInstance.KcsBaseAddress;
  return IoRead8(Base + 1) != kcs::NoInterface || IoRead8(Base) != kcs::NoInterface;
}

VOID SelectSystemInterface() {
  SystemInterfaceType = DetectSystemInterface() ? SystemInterfaceKcs : SystemInterfaceSmic;
}

EFI_STATUS EFIAPI SendCommand(IPMI_TRANSPORT_PROTOCOL *, UINT8 NetFn, UINT8 Lun, UINT8 Cmd,
                              UINT8 *Data, UINT32 DataSize) {
  // A frame length that does not fit 32 bits would wrap to a tiny buffer.
  if (DataSize > 0xFFFFFFFFU - RequestHeaderBytes || (Data == nullptr && DataSize != 0) ||
      NetFn > NetFnMax || Lun > LunMax) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Length = DataSize + RequestHeaderBytes;
  auto *Frame = static_cast<UINT8 *>(RuntimeAllocateZeroed(Length));
  if (Frame == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Frame[0] = (UINT8)((NetFn << 2) | Lun);
  Frame[1] = Cmd;
  CopyMem(Frame + RequestHeaderBytes, Data, DataSize);
  if (SystemInterfaceType == SystemInterfaceUnknown) {
    SelectSystemInterface();
  }
  EFI_STATUS Status;
  if (SystemInterfaceType == SystemInterfaceKcs) {
    Status = KcsWriteTransfer(Frame, Length);
  } else if (SystemInterfaceType == SystemInterfaceSmic) {
    Status = SmicWriteTransfer(Frame, Length);
  } else {
    Status = IPMI_ERROR_STATE;
  }
  RuntimeFree(Frame);
  return Status;
}

EFI_STATUS EFIAPI ReceiveResponse(IPMI_TRANSPORT_PROTOCOL *, UINT8 *NetFn, UINT8 *Lun,
                                  UINT8 *Cmd, UINT8 *CompletionCode, UINT8 *Data,
                                  UINT32 *DataSize) {
  if (NetFn == nullptr || Lun == nullptr || Cmd == nullptr || CompletionCode == nullptr ||
      DataSize == nullptr || (Data == nullptr && *DataSize != 0) ||
      *DataSize > 0xFFFFFFFFU - ResponseHeaderBytes) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Capacity = *DataSize + ResponseHeaderBytes;
  auto *Buffer = static_cast<UINT8 *>(RuntimeAllocateZeroed(Capacity));
  if (Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  if (SystemInterfaceType == SystemInterfaceUnknown) {
    SelectSystemInterface();
  }
  UINT32 Received = 0;
  EFI_STATUS Status;
  if (SystemInterfaceType == SystemInterfaceKcs) {
    Status = KcsReadTransfer(Buffer, Capacity, &Received);
  } else if (SystemInterfaceType == SystemInterfaceSmic) {
    Status = SmicReadTransfer(Buffer, Capacity, &Received);
  } else {
    Status = IPMI_ERROR_STATE;
  }
  if (Status != EFI_SUCCESS) {
    RuntimeFree(Buffer);
    return Status;
  }
  *Cmd = Buffer[1];
  *CompletionCode = Buffer[2];
  if (Received < ResponseHeaderBytes) {
    RuntimeFree(Buffer);
    return IPMI_ERROR_STATE;
  }
  CopyMem(Data, Buffer + ResponseHeaderBytes, Received - ResponseHeaderBytes);
  *DataSize = Received - ResponseHeaderBytes;
  *NetFn = Buffer[0] >> 2;
  *Lun = Buffer[0] & 3;
  RuntimeFree(Buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI WaitForSignal(IPMI_TRANSPORT_PROTOCOL *, UINT8 Selector, UINT32 Timeout) {
  return KcsWaitForSignal(Selector, Timeout) == 0 ? EFI_SUCCESS : EFI_TIMEOUT;
}

// The installed IPMI_TRANSPORT_PROTOCOL instance and its operations.
#pragma once

#include "driver/EfiBase.h"

constexpr UINT16 KcsDefaultBaseAddress = 0xCA2;

enum : UINT32 {
  SystemInterfaceUnknown = 0,
  SystemInterfaceSmic = 1,
  SystemInterfaceKcs = 2,
  SystemInterfaceBt = 3,  // only where SMBIOS type 38 names BT at an I/O port
};

extern EFI_GUID IpmiTransportProtocolGuid;
extern IPMI_TRANSPORT_PROTOCOL IpmiTransportInstance;
extern UINT32 SystemInterfaceType;

EFI_STATUS EFIAPI SendCommand(IPMI_TRANSPORT_PROTOCOL *This, UINT8 NetFn, UINT8 Lun, UINT8 Cmd,
                              UINT8 *Data, UINT32 DataSize);
EFI_STATUS EFIAPI ReceiveResponse(IPMI_TRANSPORT_PROTOCOL *This, UINT8 *NetFn, UINT8 *Lun,
                                  UINT8 *Cmd, UINT8 *CompletionCode, UINT8 *Data,
                                  UINT32 *DataSize);
EFI_STATUS EFIAPI WaitForSignal(IPMI_TRANSPORT_PROTOCOL *This, UINT8 Selector, UINT32 Timeout);

VOID SelectSystemInterface();
BOOLEAN DetectSystemInterface();

// The unload handler's side of the guard. Begin returns TRUE when no protocol
// function runs and no exchange is open (or its bound has passed): every call
// is then refused with IPMI_ERROR_BUSY until End. End(FALSE) serves callers
// again; End(TRUE) leaves them refused for good.
BOOLEAN IpmiProtocolBeginUnload();
VOID IpmiProtocolEndUnload(BOOLEAN Unloaded);

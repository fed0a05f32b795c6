// The installed IPMI_TRANSPORT_PROTOCOL instance and its operations.
#pragma once

#include "driver/EfiBase.h"

constexpr UINT16 KcsDefaultBaseAddress = 0xCA2;

enum : UINT32 {
  SystemInterfaceUnknown = 0,
  SystemInterfaceSmic = 1,
  SystemInterfaceKcs = 2,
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

// The installed IPMI_TRANSPORT_PROTOCOL instance and its operations.
#pragma once

#include "base/EfiBase.h"
#include "driver/SystemInterface.h"

extern IPMI_TRANSPORT_PROTOCOL IpmiTransportInstance;

EFI_STATUS EFIAPI SendCommand(IPMI_TRANSPORT_PROTOCOL *This, UINT8 NetFn, UINT8 Lun, UINT8 Cmd,
                              UINT8 *Data, UINT32 DataSize);
EFI_STATUS EFIAPI ReceiveResponse(IPMI_TRANSPORT_PROTOCOL *This, UINT8 *NetFn, UINT8 *Lun,
                                  UINT8 *Cmd, UINT8 *CompletionCode, UINT8 *Data,
                                  UINT32 *DataSize);
EFI_STATUS EFIAPI WaitForSignal(IPMI_TRANSPORT_PROTOCOL *This, UINT8 Selector, UINT32 Timeout);

// The unload handler's side of the guard. Begin returns TRUE when no protocol
// function runs and no exchange is open (or its bound has passed): every call
// is then refused with IPMI_ERROR_BUSY until End. End(FALSE) serves callers
// again; End(TRUE) leaves them refused for good.
BOOLEAN IpmiProtocolBeginUnload();
VOID IpmiProtocolEndUnload(BOOLEAN Unloaded);

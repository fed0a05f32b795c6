// What the system interface transports share: the target a transfer reaches
// the BMC through, given by the driver, and the operations the driver calls.
//
// Adding an interface: a transport exports one IPMI_TRANSPORT; the driver
// puts it in its table by interface type (driver/SystemInterface.cpp). A
// register-based interface (KCS, SMIC, BT) reads its registers from
// Target->Location (I/O or memory space); one on a bus (SSIF: address space
// SMBus, Location.Address the slave address) reaches it through Target->Bus.
#pragma once

#include "base/EfiBase.h"
#include "hw/RegisterIo.h"

// A copy made by the driver for each transfer: whatever moves meanwhile (a
// consumer storing a new base from a callback) takes effect at the next
// transfer, never in the middle of a handshake.
struct IPMI_TRANSFER_TARGET {
  IPMI_INTERFACE_LOCATION Location;
  VOID *Bus;  // a bus interface's service (SSIF: EFI_SMBUS_HC_PROTOCOL), else NULL
};

struct IPMI_TRANSPORT {
  // Sends Frame[0 .. Length - 1] (NetFn/LUN, Cmd, data). Returns EFI_SUCCESS
  // or one of the protocol's SendCommand statuses (include/IpmiTransport.h).
  EFI_STATUS (*Write)(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length);
  // Reads one response (NetFn/LUN, Cmd, completion code, data) into Buffer
  // (capacity Length). Returns EFI_SUCCESS with *ReceivedLength bytes, or one
  // of the protocol's ReceiveResponse statuses; EFI_BUFFER_TOO_SMALL leaves
  // the interface ready for the next request.
  EFI_STATUS (*Read)(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                     UINT32 *ReceivedLength);
  // Polls for the BMC's output (Selector IPMI_SIGNAL_OBF) or SMS_ATN (any
  // other) at least once, for at most Timeout ms. Returns TRUE when it came.
  BOOLEAN (*WaitForSignal)(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout);
};

// A response as a transfer reads it off the interface: every byte counted,
// those beyond the caller's buffer dropped, so that one too large for it is
// still read out whole (and refused with EFI_BUFFER_TOO_SMALL).
struct IPMI_RESPONSE_BUFFER {
  UINT8 *Buffer;
  UINT32 Capacity;
  UINT32 Length;  // bytes read, also those that did not fit
};
inline VOID ResponseTake(IPMI_RESPONSE_BUFFER *Response, const UINT8 *Bytes, UINT32 Count) {
  for (UINT32 Index = 0; Index < Count; Index++, Response->Length++) {
    if (Response->Length < Response->Capacity) Response->Buffer[Response->Length] = Bytes[Index];
  }
}

// A register that nothing decodes floats at 0xFF.
constexpr UINT8 RegisterNotDecoded = 0xFF;
// A transfer's wait gives up once the register has read 0xFF at every poll
// for this long: no BMC is there (a busy one shows its busy bit, not all
// eight). A machine without a BMC then fails a request in a fraction of a
// second instead of the 5 s a BMC may take.
constexpr UINT32 NotDecodedMs = 100;

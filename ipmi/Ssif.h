// IPMI SSIF (SMBus System Interface, IPMI v2.0 section 12), host side: a
// request is SMBus block writes to the BMC's slave address, its response
// block reads, through the platform's EFI_SMBUS_HC_PROTOCOL.
#pragma once

#include "base/EfiBase.h"
#include "hw/SmbusHc.h"
#include "ipmi/Transport.h"

namespace ssif {
// SMBus command codes of the SSIF transactions.
constexpr UINT8 WriteSingle = 0x02;
constexpr UINT8 WriteStart = 0x06;
constexpr UINT8 WriteMiddle = 0x07;
constexpr UINT8 WriteEnd = 0x08;
constexpr UINT8 ReadStart = 0x03;  // a single-part response, or a multi-part one's first part
constexpr UINT8 ReadNext = 0x09;   // the next part; asked again, the same part once more

constexpr UINT32 BlockBytes = 32;  // SMBus 2.0's block
static_assert(BlockBytes == SmbusBlockMax, "one SSIF part is one SMBus block");
// A multi-part response's first part begins 00h 01h (no response's NetFn/LUN
// byte is 00h: a response NetFn is odd), then carries 30 message bytes; its
// middle parts carry a block number, counting from 00h, and 31 bytes; the
// end part carries FFh and the last 1 to 31 bytes.
constexpr UINT8 StartMark[2] = {0x00, 0x01};
constexpr UINT8 FirstMiddleBlock = 0x00;
constexpr UINT8 EndBlock = 0xFF;

// Get System Interface Capabilities (NetFn App, 57h) for SSIF (00h).
constexpr UINT8 NetFnApp = 0x06;
constexpr UINT8 CmdGetSystemInterfaceCapabilities = 0x57;
constexpr UINT8 SystemInterfaceSsif = 0x00;
// The requests that separate two exchanges of one command (see Ssif.cpp).
constexpr UINT8 CmdGetDeviceId = 0x01;
constexpr UINT8 CmdGetDeviceGuid = 0x08;
// Its response data: completion code, reserved, transaction support
// (bits 7:6) with PEC (bit 3), input message size, output message size.
constexpr UINT8 TransactionShift = 6;
constexpr UINT8 PecSupported = 0x08;
enum : UINT8 { SinglePartOnly = 0, MultiPartStartEnd = 1, MultiPartWithMiddle = 2 };
// The most a request may be with each kind of support: one block; a start
// and an end; and as many middles as the BMC's input size allows.
constexpr UINT32 MessageReach[] = {BlockBytes, 2 * BlockBytes, 0xFF};

// A BMC not acknowledging its address is busy or absent (SMBus 2.0: the
// slave NAKs what it cannot take). A request or a further part is retried
// for this long: short enough that a request to a machine whose BMC answers
// nothing fails within 0.5 s, the capability question before it included.
constexpr UINT32 PartRetryMs = 200;
// A request taken, the BMC NAKs the read until its response is ready: as
// long as KCS and BT wait for a response.
constexpr UINT32 ResponseWaitMs = 5000;
// Between retries the bus is left alone this long.
constexpr UINTN RetryIntervalUs = 1000;

// The SMBus address of an SSIF BMC from the value SMBIOS type 38 (Base
// Address) or the SPMI table (Base Address, SMBus space) holds. IPMI gives
// slave addresses in their 8-bit form, the 7-bit address in bits 7:1 (as type
// 38's own I2C Slave Address field does), and so the record holds it: QEMU's
// record for its smbus-ipmi device at 42h holds 84h, and dmidecode shows the
// field shifted. Bit 0, the read/write bit on the wire, is no part of the
// address. A record holding the 7-bit form instead is not guessed at: a
// second address tried could be another device, whose registers an SSIF
// write would change. Returns 0 (the general call address, never a BMC's)
// for a value beyond a byte.
constexpr UINT8 SlaveAddressFromRecord(UINT64 Value) {
  return Value > 0xFF ? 0 : (UINT8)(Value >> 1);
}
static_assert(SlaveAddressFromRecord(0x84) == 0x42, "QEMU's smbus-ipmi address=0x42");
static_assert(SlaveAddressFromRecord(0x20) == 0x10, "the usual BMC address, 20h");
static_assert(SlaveAddressFromRecord(0x21) == 0x10, "bit 0 is the R/W bit");
static_assert(SlaveAddressFromRecord(0x184) == 0, "beyond a byte");
}  // namespace ssif

// The transfers reach the BMC through Target->Bus (the platform's
// EFI_SMBUS_HC_PROTOCOL, NULL while it is not installed) at the 7-bit slave
// address Target->Location.Address (SMBus space). What the BMC said of its capabilities is kept for that bus and
// address: a BMC found elsewhere is asked again.

/**
  Sends a request frame (NetFn/LUN, Cmd, data) to the BMC, asking its
  capabilities first if it has not yet answered them.

  @param Target  The SMBus host controller and the BMC's address.
  @param Frame   The request frame.
  @param Length  Its bytes.

  @retval EFI_SUCCESS         The BMC took the request.
  @retval EFI_NOT_READY       No SMBus host controller protocol (yet): nothing sent.
  @retval IPMI_ERROR_TIMEOUT  The BMC did not acknowledge a part within 200 ms
                              of retries (no BMC at the address, or one too busy).
  @retval IPMI_ERROR_STATE    The frame is shorter than 2 bytes or larger than
                              the BMC takes (nothing sent), or the controller
                              refused the transaction.
**/
EFI_STATUS SsifWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length);

/**
  Reads the response to the request sent last into Buffer as NetFn/LUN, Cmd,
  completion code, data.

  @param Target          The SMBus host controller and the BMC's address.
  @param Buffer          Where the frame goes.
  @param Length          Buffer's capacity.
  @param ReceivedLength  The frame's bytes, on success.

  @retval EFI_SUCCESS           The response is in Buffer.
  @retval EFI_BUFFER_TOO_SMALL  It is longer than Length: read out whole, dropped.
  @retval IPMI_ERROR_TIMEOUT    No response within 5 s.
  @retval IPMI_ERROR_STATE      No request is outstanding (nothing read), or a
                                multi-part response broke off, came out of order
                                or had a part of the wrong size.
**/
EFI_STATUS SsifReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                            UINT32 *ReceivedLength);

/**
  SSIF has no register to watch (its alert line is optional): the response
  counts as there once a request is taken, and SMS_ATN, which only a message
  exchange could ask, is never seen; that wait lasts its time.

  @param Target    The SMBus host controller and the BMC's address.
  @param Selector  IPMI_SIGNAL_OBF for the response, any other for SMS_ATN.
  @param Timeout   ms to wait.

  @retval TRUE   The signal is there.
  @retval FALSE  Timeout ms ran out.
**/
BOOLEAN SsifWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout);

extern const IPMI_TRANSPORT SsifTransport;

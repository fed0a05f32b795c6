// IPMI KCS system interface, host side (IPMI v2.0, section 9).
#pragma once

#include "base/EfiBase.h"
#include "ipmi/Transport.h"

namespace kcs {
// Registers of the block: data in and out; status in, command out.
constexpr UINT32 DataRegister = 0;
constexpr UINT32 StatusRegister = 1;
// The I/O base where no description of the platform says otherwise (IPMI
// v2.0, appendix C1).
constexpr UINT16 DefaultBase = 0xCA2;

constexpr UINT8 Obf = 0x01;
constexpr UINT8 Ibf = 0x02;
constexpr UINT8 SmsAtn = 0x04;
constexpr UINT8 StateMask = 0xC0;
constexpr UINT8 IdleState = 0x00;
constexpr UINT8 ReadState = 0x40;
constexpr UINT8 WriteState = 0x80;
constexpr UINT8 ErrorState = 0xC0;

constexpr UINT8 GetStatusAbort = 0x60;
constexpr UINT8 WriteStart = 0x61;
constexpr UINT8 WriteEnd = 0x62;
constexpr UINT8 Read = 0x68;
constexpr UINT8 StatusRequest = 0x00;

constexpr UINT32 BufferWaitTimeout = 5000;  // ms
constexpr UINT32 RecoveryAttempts = 5;
}  // namespace kcs

// Sends Frame[0 .. Length - 1], starting from IDLE_STATE (the error recovery
// runs first when the interface is in any other state). Returns EFI_SUCCESS;
// IPMI_ERROR_BUSY when IBF stayed set for 5 s before anything was written;
// IPMI_ERROR_TIMEOUT when a later wait ran out (GET_STATUS/ABORT written);
// IPMI_ERROR_STATE when the BMC left WRITE_STATE (recovery has run), the
// interface could not be brought to idle first, or Length is 0 (nothing
// written).
EFI_STATUS KcsWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length);
// Reads one response frame into Buffer (capacity Length). Returns
// EFI_SUCCESS with *ReceivedLength bytes; EFI_BUFFER_TOO_SMALL when the frame
// is longer (Buffer holds its first Length bytes; the rest is dropped and the
// interface recovered to idle); IPMI_ERROR_TIMEOUT when a wait ran out
// (aborted); IPMI_ERROR_STATE for WRITE_STATE or ERROR_STATE (recovery has
// run).
EFI_STATUS KcsReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                           UINT32 *ReceivedLength);
// Polls the status register for OBF (Selector 0x20) or SMS_ATN (any other),
// reading it at least once; 0xFF is no signal. Returns TRUE when the signal
// was seen, FALSE when Timeout ms ran out first.
BOOLEAN KcsWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout);
// TRUE when something decodes the interface's registers: either reads other
// than 0xFF. Two reads, no write.
BOOLEAN KcsDecoded(const IPMI_TRANSFER_TARGET *Target);

extern const IPMI_TRANSPORT KcsTransport;

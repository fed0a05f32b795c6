// IPMI KCS system interface, host side (IPMI v2.0, section 9).
#pragma once

#include "driver/EfiBase.h"

namespace kcs {
constexpr UINT8 Obf = 0x01;
constexpr UINT8 Ibf = 0x02;
constexpr UINT8 SmsAtn = 0x04;
constexpr UINT8 StateMask = 0xC0;
constexpr UINT8 IdleState = 0x00;
constexpr UINT8 ReadState = 0x40;
constexpr UINT8 WriteState = 0x80;
constexpr UINT8 ErrorState = 0xC0;
constexpr UINT8 NoInterface = 0xFF;  // what a port that nothing decodes reads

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
EFI_STATUS KcsWriteTransfer(UINT8 *Frame, UINT32 Length);
// Reads one response frame into Buffer (capacity Length). Returns
// EFI_SUCCESS with *ReceivedLength bytes; EFI_BUFFER_TOO_SMALL when the frame
// is longer (Buffer holds its first Length bytes; the rest is dropped and the
// interface recovered to idle); IPMI_ERROR_TIMEOUT when a wait ran out
// (aborted); IPMI_ERROR_STATE for WRITE_STATE or ERROR_STATE (recovery has
// run).
EFI_STATUS KcsReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength);
// Polls the status register for OBF (Selector 0x20) or SMS_ATN (any other),
// reading it at least once and once more after the whole time; 0xFF is no
// signal. Returns 0 when the signal was seen, 1 when Timeout ms ran out.
UINT32 KcsWaitForSignal(UINT8 Selector, UINT32 Timeout);

enum KCS_RECOVERY_OUTCOME { KcsRecoveredIdle, KcsRecoveryTimedOut, KcsRecoveryGaveUp };
// GET_STATUS/ABORT and the error status phase, at most five attempts. Returns
// KcsRecoveredIdle when the interface is idle again, KcsRecoveryTimedOut when
// a wait ran out, KcsRecoveryGaveUp after five failed attempts.
KCS_RECOVERY_OUTCOME KcsErrorRecovery();

// Return 0 once IBF is clear (OBF is set), 1 when Timeout ms ran out first
// (Stall time, hw/Clock.h: never early). A condition that holds at the first
// read costs no firmware call.
UINT32 KcsWaitIbfClear(UINT32 Timeout);
UINT32 KcsWaitObfSet(UINT32 Timeout);

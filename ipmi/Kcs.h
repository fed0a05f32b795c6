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

constexpr UINT32 BufferWaitTimeout = 50000000;  // 5 s in 100 ns units
constexpr UINT32 RecoveryAttempts = 5;
}  // namespace kcs

EFI_STATUS KcsWriteTransfer(UINT8 *Frame, UINT32 Length);
EFI_STATUS KcsReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength);
UINT32 KcsWaitForSignal(UINT8 Selector, UINT32 Timeout);

enum KCS_RECOVERY_OUTCOME { KcsRecoveredIdle, KcsRecoveryTimedOut, KcsRecoveryGaveUp };
KCS_RECOVERY_OUTCOME KcsErrorRecovery();

UINT32 KcsWaitIbfClear(UINT32 Timeout);
UINT32 KcsWaitObfSet(UINT32 Timeout);

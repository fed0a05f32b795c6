#include "ipmi/Kcs.h"

#include "driver/IpmiProtocol.h"
#include "hw/Clock.h"
#include "hw/PortIo.h"

using namespace kcs;

// The base is read afresh each time: a consumer may move it in the instance.
static UINT64 KcsDataPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress; }
static UINT64 KcsStatusPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress + 1; }

static UINT8 KcsReadStatus() { return IoRead8(KcsStatusPort()); }
static UINT8 KcsReadState() { return KcsReadStatus() & StateMask; }

static VOID KcsClearObf() {
  if (KcsReadStatus() & Obf) {
    IoRead8(KcsDataPort());
  }
}

static VOID KcsAbort() { IoWrite8(KcsStatusPort(), GetStatusAbort); }

// Inline wherever a transfer waits: a wait whose condition holds is then one
// status read and a test, as the handshake needs, and no call of the driver's.
[[gnu::always_inline]] static inline UINT32 KcsWaitStatus(UINT8 Mask, UINT8 Want,
                                                          UINT32 Timeout) {
  return WaitUntil([Mask, Want] { return (KcsReadStatus() & Mask) == Want; }, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitIbfClear(UINT32 Timeout) {
  return KcsWaitStatus(Ibf, 0, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitObfSet(UINT32 Timeout) {
  return KcsWaitStatus(Obf, Obf, Timeout);
}

UINT32 KcsWaitIbfClear(UINT32 Timeout) { return WaitIbfClear(Timeout); }
UINT32 KcsWaitObfSet(UINT32 Timeout) { return WaitObfSet(Timeout); }

// Rare: the waits here are the out-of-line ones.
KCS_RECOVERY_OUTCOME KcsErrorRecovery() {
  for (UINT32 Attempt = 0; Attempt < RecoveryAttempts; Attempt++) {
    if (KcsWaitIbfClear(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsAbort();
    if (KcsWaitIbfClear(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf();
    IoWrite8(KcsDataPort(), StatusRequest);
    if (KcsWaitIbfClear(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState() != ReadState) continue;
    if (KcsWaitObfSet(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    IoRead8(KcsDataPort());  // the BMC's error status byte
    IoWrite8(KcsDataPort(), Read);
    if (KcsWaitIbfClear(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState() != IdleState) continue;
    if (KcsWaitObfSet(BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf();  // the dummy byte
    return KcsRecoveredIdle;
  }
  return KcsRecoveryGaveUp;
}

// After a byte or control code: IBF clear, still WRITE_STATE, OBF cleared.
// Inline, as the waits: it runs after every byte of a request.
[[gnu::always_inline]] static inline EFI_STATUS KcsWriteStep() {
  if (WaitIbfClear(BufferWaitTimeout)) {
    KcsAbort();
    return IPMI_ERROR_TIMEOUT;
  }
  if (KcsReadState() != WriteState) {
    KcsErrorRecovery();
    return IPMI_ERROR_STATE;
  }
  KcsClearObf();
  return EFI_SUCCESS;
}

EFI_STATUS KcsWriteTransfer(UINT8 *Frame, UINT32 Length) {
  // WRITE_END carries the last byte: an empty frame cannot be framed.
  if (Length == 0) {
    return IPMI_ERROR_STATE;
  }
  if (WaitIbfClear(BufferWaitTimeout)) {
    return IPMI_ERROR_BUSY;
  }
  // What an earlier call left behind (a response not read, an abort, an
  // error state) would make the BMC refuse WRITE_START: each request starts
  // from IDLE_STATE, whatever came before it. The read that clears OBF tells.
  UINT8 Register = KcsReadStatus();
  if ((Register & StateMask) != IdleState) {
    if (KcsErrorRecovery() != KcsRecoveredIdle) {
      return IPMI_ERROR_STATE;
    }
  } else if (Register & Obf) {
    IoRead8(KcsDataPort());
  }
  IoWrite8(KcsStatusPort(), WriteStart);
  EFI_STATUS Status = KcsWriteStep();
  if (EFI_ERROR(Status)) return Status;
  for (UINT32 Index = 0; Index + 1 < Length; Index++) {
    IoWrite8(KcsDataPort(), Frame[Index]);
    Status = KcsWriteStep();
    if (EFI_ERROR(Status)) return Status;
  }
  IoWrite8(KcsStatusPort(), WriteEnd);
  Status = KcsWriteStep();
  if (EFI_ERROR(Status)) return Status;
  // The last byte goes unacknowledged: the read transfer starts with an IBF wait.
  IoWrite8(KcsDataPort(), Frame[Length - 1]);
  return EFI_SUCCESS;
}

EFI_STATUS KcsReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength) {
  *ReceivedLength = 0;
  for (;;) {
    if (WaitIbfClear(BufferWaitTimeout)) {
      KcsAbort();
      return IPMI_ERROR_TIMEOUT;
    }
    switch (KcsReadState()) {
      case ReadState:
        if (*ReceivedLength == Length) {
          // A BMC left in READ_STATE takes the next WRITE_START as an error,
          // failing the caller's next request: drop the rest of this
          // response and bring the interface back to idle.
          KcsErrorRecovery();
          return EFI_BUFFER_TOO_SMALL;
        }
        if (WaitObfSet(BufferWaitTimeout)) {
          KcsAbort();
          return IPMI_ERROR_TIMEOUT;
        }
        Buffer[*ReceivedLength] = IoRead8(KcsDataPort());
        IoWrite8(KcsDataPort(), Read);
        (*ReceivedLength)++;
        break;
      case IdleState:
        if (WaitObfSet(BufferWaitTimeout)) {
          KcsAbort();
          return IPMI_ERROR_TIMEOUT;
        }
        IoRead8(KcsDataPort());  // dummy byte that ends the transfer
        return EFI_SUCCESS;
      default:
        KcsErrorRecovery();
        return IPMI_ERROR_STATE;
    }
  }
}

UINT32 KcsWaitForSignal(UINT8 Selector, UINT32 Timeout) {
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? Obf : SmsAtn;
  // A port that nothing decodes reads 0xFF: that is no BMC, and no signal.
  return WaitUntil(
      [&] {
        UINT8 Status = KcsReadStatus();
        return Status != NoInterface && (Status & Signal) != 0;
      },
      Timeout);
}

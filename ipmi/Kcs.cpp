#include "ipmi/Kcs.h"

#include "hw/Clock.h"

using namespace kcs;

namespace {
// What a transfer reaches the interface through, taken from its target once
// at its start: the register access and the two registers' addresses, kept
// in registers instead of being loaded at every access.
struct KCS_PORTS {
  REGISTER_ACCESS Registers;
  UINT64 Data;
  UINT64 Status;
};
}  // namespace

static KCS_PORTS KcsPorts(const IPMI_TRANSFER_TARGET *Target) {
  REGISTER_ACCESS Registers = RegisterAccess(Target->Location);
  return {Registers, RegisterAddress(Registers, DataRegister),
          RegisterAddress(Registers, StatusRegister)};
}

static UINT8 KcsReadStatus(const KCS_PORTS &P) { return RegisterRead(P.Registers, P.Status); }
static UINT8 KcsReadState(const KCS_PORTS &P) { return KcsReadStatus(P) & StateMask; }
static UINT8 KcsReadData(const KCS_PORTS &P) { return RegisterRead(P.Registers, P.Data); }
static VOID KcsWriteData(const KCS_PORTS &P, UINT8 Value) {
  RegisterWrite(P.Registers, P.Data, Value);
}
static VOID KcsWriteControl(const KCS_PORTS &P, UINT8 Code) {
  RegisterWrite(P.Registers, P.Status, Code);
}

static VOID KcsClearObf(const KCS_PORTS &P) {
  if (KcsReadStatus(P) & Obf) {
    KcsReadData(P);
  }
}

static VOID KcsAbort(const KCS_PORTS &P) { KcsWriteControl(P, GetStatusAbort); }

// The rest of a wait whose condition failed at its first read. Out of line,
// and given the transfer's register access and status address by value: the
// transfer's own copies then stay in registers.
[[gnu::noinline]] static BOOLEAN KcsWaitStatusMissed(REGISTER_ACCESS Registers, UINT64 StatusPort,
                                                     UINT8 Mask, UINT8 Want, UINT32 Timeout) {
  return WaitUntilMissed(
      [=] { return (RegisterRead(Registers, StatusPort) & Mask) == Want; }, Timeout);
}

// Inline wherever a transfer waits: a wait whose condition holds is then one
// status read and a test, as the handshake needs, and no call of the driver's
// (WaitUntil's first test, written out so that the ports need no memory).
// Each returns TRUE when its condition came, FALSE when Timeout ms ran out.
[[gnu::always_inline]] static inline BOOLEAN KcsWaitStatus(const KCS_PORTS &P, UINT8 Mask,
                                                           UINT8 Want, UINT32 Timeout) {
  if ((KcsReadStatus(P) & Mask) == Want) return TRUE;
  return KcsWaitStatusMissed(P.Registers, P.Status, Mask, Want, Timeout);
}
[[gnu::always_inline]] static inline BOOLEAN WaitIbfClear(const KCS_PORTS &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Ibf, 0, Timeout);
}
[[gnu::always_inline]] static inline BOOLEAN WaitObfSet(const KCS_PORTS &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Obf, Obf, Timeout);
}

enum KCS_RECOVERY_OUTCOME { KcsRecoveredIdle, KcsRecoveryTimedOut, KcsRecoveryGaveUp };

// GET_STATUS/ABORT and the error status phase, at most five attempts. Rare,
// and out of line: a transfer's code holds only the call.
[[gnu::noinline]] static KCS_RECOVERY_OUTCOME KcsErrorRecovery(const KCS_PORTS &P) {
  for (UINT32 Attempt = 0; Attempt < RecoveryAttempts; Attempt++) {
    if (!WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsAbort(P);
    if (!WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf(P);
    KcsWriteData(P, StatusRequest);
    if (!WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState(P) != ReadState) continue;
    if (!WaitObfSet(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsReadData(P);  // the BMC's error status byte
    KcsWriteData(P, Read);
    if (!WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState(P) != IdleState) continue;
    if (!WaitObfSet(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf(P);  // the dummy byte
    return KcsRecoveredIdle;
  }
  return KcsRecoveryGaveUp;
}

// After a byte or control code: IBF clear, still WRITE_STATE, OBF cleared.
// Inline, as the waits: it runs after every byte of a request.
[[gnu::always_inline]] static inline EFI_STATUS KcsWriteStep(const KCS_PORTS &P) {
  if (!WaitIbfClear(P, BufferWaitTimeout)) {
    KcsAbort(P);
    return IPMI_ERROR_TIMEOUT;
  }
  if (KcsReadState(P) != WriteState) {
    KcsErrorRecovery(P);
    return IPMI_ERROR_STATE;
  }
  KcsClearObf(P);
  return EFI_SUCCESS;
}

EFI_STATUS KcsWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  // WRITE_END carries the last byte: an empty frame cannot be framed.
  if (Length == 0) {
    return IPMI_ERROR_STATE;
  }
  const KCS_PORTS P = KcsPorts(Target);
  if (!WaitIbfClear(P, BufferWaitTimeout)) {
    return IPMI_ERROR_BUSY;
  }
  // What an earlier call left behind (a response not read, an abort, an
  // error state) would make the BMC refuse WRITE_START: each request starts
  // from IDLE_STATE, whatever came before it. The read that clears OBF tells.
  UINT8 Register = KcsReadStatus(P);
  if ((Register & StateMask) != IdleState) {
    if (KcsErrorRecovery(P) != KcsRecoveredIdle) {
      return IPMI_ERROR_STATE;
    }
  } else if (Register & Obf) {
    KcsReadData(P);
  }
  KcsWriteControl(P, WriteStart);
  EFI_STATUS Status = KcsWriteStep(P);
  if (EFI_ERROR(Status)) return Status;
  for (UINT32 Index = 0; Index + 1 < Length; Index++) {
    KcsWriteData(P, Frame[Index]);
    Status = KcsWriteStep(P);
    if (EFI_ERROR(Status)) return Status;
  }
  KcsWriteControl(P, WriteEnd);
  Status = KcsWriteStep(P);
  if (EFI_ERROR(Status)) return Status;
  // The last byte goes unacknowledged: the read transfer starts with an IBF wait.
  KcsWriteData(P, Frame[Length - 1]);
  return EFI_SUCCESS;
}

EFI_STATUS KcsReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                           UINT32 *ReceivedLength) {
  const KCS_PORTS P = KcsPorts(Target);
  // Counted in a local, which the accesses' calls cannot touch, and stored
  // on every way out.
  UINT32 Received = 0;
  EFI_STATUS Status;
  for (;;) {
    if (!WaitIbfClear(P, BufferWaitTimeout)) {
      KcsAbort(P);
      Status = IPMI_ERROR_TIMEOUT;
      break;
    }
    UINT8 State = KcsReadState(P);
    if (State == ReadState) {
      if (Received == Length) {
        // A BMC left in READ_STATE takes the next WRITE_START as an error,
        // failing the caller's next request: drop the rest of this
        // response and bring the interface back to idle.
        KcsErrorRecovery(P);
        Status = EFI_BUFFER_TOO_SMALL;
        break;
      }
      if (!WaitObfSet(P, BufferWaitTimeout)) {
        KcsAbort(P);
        Status = IPMI_ERROR_TIMEOUT;
        break;
      }
      Buffer[Received++] = KcsReadData(P);
      KcsWriteData(P, Read);
    } else if (State == IdleState) {
      if (!WaitObfSet(P, BufferWaitTimeout)) {
        KcsAbort(P);
        Status = IPMI_ERROR_TIMEOUT;
        break;
      }
      KcsReadData(P);  // dummy byte that ends the transfer
      Status = EFI_SUCCESS;
      break;
    } else {
      KcsErrorRecovery(P);
      Status = IPMI_ERROR_STATE;
      break;
    }
  }
  *ReceivedLength = Received;
  return Status;
}

BOOLEAN KcsWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout) {
  const KCS_PORTS P = KcsPorts(Target);
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? Obf : SmsAtn;
  // A port that nothing decodes reads 0xFF: that is no BMC, and no signal.
  return WaitUntil(
      [P, Signal] {
        UINT8 Status = KcsReadStatus(P);
        return Status != RegisterNotDecoded && (Status & Signal) != 0;
      },
      Timeout);
}

BOOLEAN KcsDecoded(const IPMI_TRANSFER_TARGET *Target) {
  const KCS_PORTS P = KcsPorts(Target);
  return KcsReadStatus(P) != RegisterNotDecoded || KcsReadData(P) != RegisterNotDecoded;
}

const IPMI_TRANSPORT KcsTransport = {KcsWriteTransfer, KcsReadTransfer, KcsWaitForSignal};

#include "ipmi/Kcs.h"

#include "hw/Clock.h"

using namespace kcs;

using KCS_PORTS = REGISTER_WINDOW;

static KCS_PORTS KcsPorts(const IPMI_TRANSFER_TARGET *Target) {
  return RegisterWindow(Target->Location);
}

static UINT8 KcsReadStatus(const KCS_PORTS &P) { return RegisterRead(P.Registers, P.At[StatusRegister]); }
static UINT8 KcsReadData(const KCS_PORTS &P) { return RegisterRead(P.Registers, P.At[DataRegister]); }
static VOID KcsWriteData(const KCS_PORTS &P, UINT8 Value) {
  RegisterWrite(P.Registers, P.At[DataRegister], Value);
}
static VOID KcsWriteControl(const KCS_PORTS &P, UINT8 Code) {
  RegisterWrite(P.Registers, P.At[StatusRegister], Code);
}

static VOID KcsAbort(const KCS_PORTS &P) { KcsWriteControl(P, GetStatusAbort); }

// A wait's result: whether its condition came, and the status register as
// its last read showed it. That one read holds IBF, OBF and the state
// together, so a handshake step needs no read of its own beyond the wait's.
struct KCS_WAIT {
  BOOLEAN Came;
  UINT8 Status;
};

// The rest of a wait whose condition failed at its first read. Out of line,
// and given the transfer's register access and status address by value: the
// transfer's own copies then stay in registers.
[[gnu::noinline]] static KCS_WAIT KcsWaitStatusMissed(REGISTER_ACCESS Registers, UINT64 StatusPort,
                                                      UINT8 Mask, UINT8 Want, UINT32 Timeout) {
  UINT8 Status = 0;
  BOOLEAN Came = WaitUntilMissed(
      [&] {
        Status = RegisterRead(Registers, StatusPort);
        return (Status & Mask) == Want;
      },
      Timeout, [&] { return Status == RegisterNotDecoded; }, NotDecodedMs);
  return {Came, Status};
}

// Inline wherever a transfer waits: a wait whose condition holds is then one
// status read and a test, as the handshake needs, and no call of the driver's
// (WaitUntil's first test, written out so that the ports need no memory).
[[gnu::always_inline]] static inline KCS_WAIT KcsWaitStatus(const KCS_PORTS &P, UINT8 Mask,
                                                            UINT8 Want, UINT32 Timeout) {
  UINT8 Status = KcsReadStatus(P);
  if ((Status & Mask) == Want) return {TRUE, Status};
  return KcsWaitStatusMissed(P.Registers, P.At[StatusRegister], Mask, Want, Timeout);
}
[[gnu::always_inline]] static inline KCS_WAIT WaitIbfClear(const KCS_PORTS &P) {
  return KcsWaitStatus(P, Ibf, 0, BufferWaitTimeout);
}
// OBF as Last showed it, or waited for when it did not.
[[gnu::always_inline]] static inline KCS_WAIT WaitObfSet(const KCS_PORTS &P, KCS_WAIT Last) {
  if (Last.Status & Obf) return Last;
  return KcsWaitStatusMissed(P.Registers, P.At[StatusRegister], Obf, Obf, BufferWaitTimeout);
}

static UINT8 StateOf(KCS_WAIT Wait) { return Wait.Status & StateMask; }

// Empties the output register where Wait showed OBF set.
static VOID KcsClearObf(const KCS_PORTS &P, KCS_WAIT Wait) {
  if (Wait.Status & Obf) KcsReadData(P);
}

enum KCS_RECOVERY_OUTCOME { KcsRecoveredIdle, KcsRecoveryTimedOut, KcsRecoveryGaveUp };

// GET_STATUS/ABORT and the error status phase, at most five attempts. Rare,
// and out of line: a transfer's code holds only the call.
[[gnu::noinline]] static KCS_RECOVERY_OUTCOME KcsErrorRecovery(const KCS_PORTS &P) {
  for (UINT32 Attempt = 0; Attempt < RecoveryAttempts; Attempt++) {
    KCS_WAIT Wait = WaitIbfClear(P);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    KcsAbort(P);
    Wait = WaitIbfClear(P);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    KcsClearObf(P, Wait);
    KcsWriteData(P, StatusRequest);
    Wait = WaitIbfClear(P);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    if (StateOf(Wait) != ReadState) continue;
    Wait = WaitObfSet(P, Wait);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    KcsReadData(P);  // the BMC's error status byte
    KcsWriteData(P, Read);
    Wait = WaitIbfClear(P);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    if (StateOf(Wait) != IdleState) continue;
    Wait = WaitObfSet(P, Wait);
    if (!Wait.Came) return KcsRecoveryTimedOut;
    KcsReadData(P);  // the dummy byte
    return KcsRecoveredIdle;
  }
  return KcsRecoveryGaveUp;
}

// After a byte or control code: IBF clear, still WRITE_STATE, OBF cleared,
// all from the one read of the wait. Inline, as the waits: it runs after
// every byte of a request.
[[gnu::always_inline]] static inline EFI_STATUS KcsWriteStep(const KCS_PORTS &P) {
  KCS_WAIT Wait = WaitIbfClear(P);
  if (!Wait.Came) {
    KcsAbort(P);
    return IPMI_ERROR_TIMEOUT;
  }
  if (StateOf(Wait) != WriteState) {
    KcsErrorRecovery(P);
    return IPMI_ERROR_STATE;
  }
  KcsClearObf(P, Wait);
  return EFI_SUCCESS;
}

EFI_STATUS KcsWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  // WRITE_END carries the last byte: an empty frame cannot be framed.
  if (Length == 0) {
    return IPMI_ERROR_STATE;
  }
  const KCS_PORTS P = KcsPorts(Target);
  KCS_WAIT Wait = WaitIbfClear(P);
  if (!Wait.Came) {
    return IPMI_ERROR_BUSY;
  }
  // What an earlier call left behind (a response not read, an abort, an
  // error state) would make the BMC refuse WRITE_START: each request starts
  // from IDLE_STATE, whatever came before it.
  if (StateOf(Wait) != IdleState) {
    if (KcsErrorRecovery(P) != KcsRecoveredIdle) {
      return IPMI_ERROR_STATE;
    }
  } else {
    KcsClearObf(P, Wait);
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
    KCS_WAIT Wait = WaitIbfClear(P);
    if (!Wait.Came) {
      KcsAbort(P);
      Status = IPMI_ERROR_TIMEOUT;
      break;
    }
    UINT8 State = StateOf(Wait);
    if (State != ReadState && State != IdleState) {
      KcsErrorRecovery(P);
      Status = IPMI_ERROR_STATE;
      break;
    }
    if (State == ReadState && Received == Length) {
      // A BMC left in READ_STATE takes the next WRITE_START as an error,
      // failing the caller's next request: drop the rest of this response
      // and bring the interface back to idle.
      KcsErrorRecovery(P);
      Status = EFI_BUFFER_TOO_SMALL;
      break;
    }
    if (!WaitObfSet(P, Wait).Came) {
      KcsAbort(P);
      Status = IPMI_ERROR_TIMEOUT;
      break;
    }
    UINT8 Byte = KcsReadData(P);
    if (State == IdleState) {
      Status = EFI_SUCCESS;  // that was the dummy byte that ends the transfer
      break;
    }
    Buffer[Received++] = Byte;
    KcsWriteData(P, Read);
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

#include "ipmi/Kcs.h"

#include "driver/IpmiProtocol.h"
#include "hw/Clock.h"
#include "hw/PortIo.h"

using namespace kcs;

namespace {
// What a transfer reaches the interface through, read once at its start: the
// root bridge found at start-up, kept in a register rather than loaded at
// every access. The base is read afresh at every access, so a value that a
// consumer stores in the instance takes effect at the next one.
struct KCS_IO {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
};
}  // namespace

static KCS_IO KcsIo() { return {PciRootBridgeIo}; }

// The accesses are inline in the transfers, each a root bridge call and a
// test: a transfer reads as the handshake it performs and costs no more.
#define INLINE_ACCESS [[gnu::always_inline]] static inline

INLINE_ACCESS UINT64 KcsDataPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress; }
INLINE_ACCESS UINT64 KcsStatusPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress + 1; }

INLINE_ACCESS UINT8 KcsReadStatus(const KCS_IO &P) {
  return IoRead8(P.RootBridge, KcsStatusPort());
}
INLINE_ACCESS UINT8 KcsReadState(const KCS_IO &P) { return KcsReadStatus(P) & StateMask; }
INLINE_ACCESS UINT8 KcsReadData(const KCS_IO &P) { return IoRead8(P.RootBridge, KcsDataPort()); }
INLINE_ACCESS VOID KcsWriteData(const KCS_IO &P, UINT8 Value) {
  IoWrite8(P.RootBridge, KcsDataPort(), Value);
}
INLINE_ACCESS VOID KcsWriteControl(const KCS_IO &P, UINT8 Code) {
  IoWrite8(P.RootBridge, KcsStatusPort(), Code);
}

INLINE_ACCESS VOID KcsClearObf(const KCS_IO &P) {
  if (KcsReadStatus(P) & Obf) {
    KcsReadData(P);
  }
}

INLINE_ACCESS VOID KcsAbort(const KCS_IO &P) { KcsWriteControl(P, GetStatusAbort); }

// The rest of a wait whose condition failed at its first read. Out of line,
// and given the transfer's root bridge as a plain value: the transfer's own
// copy then stays in a register.
[[gnu::noinline]] static UINT32 KcsWaitStatusMissed(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                                                    UINT8 Mask, UINT8 Want, UINT32 Timeout) {
  return WaitUntilMissed([=] { return (IoRead8(RootBridge, KcsStatusPort()) & Mask) == Want; },
                         Timeout);
}

// Inline wherever a transfer waits: a wait whose condition holds is then one
// status read and a test, as the handshake needs, and no call of the driver's
// (WaitUntil's first test, written out so that the root bridge needs no
// memory).
[[gnu::always_inline]] static inline UINT32 KcsWaitStatus(const KCS_IO &P, UINT8 Mask,
                                                          UINT8 Want, UINT32 Timeout) {
  if ((KcsReadStatus(P) & Mask) == Want) return 0;
  return KcsWaitStatusMissed(P.RootBridge, Mask, Want, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitIbfClear(const KCS_IO &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Ibf, 0, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitObfSet(const KCS_IO &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Obf, Obf, Timeout);
}

UINT32 KcsWaitIbfClear(UINT32 Timeout) { return WaitIbfClear(KcsIo(), Timeout); }
UINT32 KcsWaitObfSet(UINT32 Timeout) { return WaitObfSet(KcsIo(), Timeout); }

// Rare, and out of line: a transfer's code holds only the call.
[[gnu::noinline]] static KCS_RECOVERY_OUTCOME KcsErrorRecovery(const KCS_IO &P) {
  for (UINT32 Attempt = 0; Attempt < RecoveryAttempts; Attempt++) {
    if (WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsAbort(P);
    if (WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf(P);
    KcsWriteData(P, StatusRequest);
    if (WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState(P) != ReadState) continue;
    if (WaitObfSet(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsReadData(P);  // the BMC's error status byte
    KcsWriteData(P, Read);
    if (WaitIbfClear(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    if (KcsReadState(P) != IdleState) continue;
    if (WaitObfSet(P, BufferWaitTimeout)) return KcsRecoveryTimedOut;
    KcsClearObf(P);  // the dummy byte
    return KcsRecoveredIdle;
  }
  return KcsRecoveryGaveUp;
}

KCS_RECOVERY_OUTCOME KcsErrorRecovery() { return KcsErrorRecovery(KcsIo()); }

// After a byte or control code: IBF clear, still WRITE_STATE, OBF cleared.
// Inline, as the waits: it runs after every byte of a request.
[[gnu::always_inline]] static inline EFI_STATUS KcsWriteStep(const KCS_IO &P) {
  if (WaitIbfClear(P, BufferWaitTimeout)) {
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

EFI_STATUS KcsWriteTransfer(UINT8 *Frame, UINT32 Length) {
  // WRITE_END carries the last byte: an empty frame cannot be framed.
  if (Length == 0) {
    return IPMI_ERROR_STATE;
  }
  const KCS_IO P = KcsIo();
  if (WaitIbfClear(P, BufferWaitTimeout)) {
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

EFI_STATUS KcsReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength) {
  const KCS_IO P = KcsIo();
  // Counted in a local, which the accesses' calls cannot touch, and stored
  // on every way out.
  UINT32 Received = 0;
  EFI_STATUS Status;
  for (;;) {
    if (WaitIbfClear(P, BufferWaitTimeout)) {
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
      if (WaitObfSet(P, BufferWaitTimeout)) {
        KcsAbort(P);
        Status = IPMI_ERROR_TIMEOUT;
        break;
      }
      Buffer[Received++] = KcsReadData(P);
      KcsWriteData(P, Read);
    } else if (State == IdleState) {
      if (WaitObfSet(P, BufferWaitTimeout)) {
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

UINT32 KcsWaitForSignal(UINT8 Selector, UINT32 Timeout) {
  const KCS_IO P = KcsIo();
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? Obf : SmsAtn;
  // A port that nothing decodes reads 0xFF: that is no BMC, and no signal.
  return WaitUntil(
      [P, Signal] {
        UINT8 Status = KcsReadStatus(P);
        return Status != NoInterface && (Status & Signal) != 0;
      },
      Timeout);
}

#include "ipmi/Kcs.h"

#include "driver/IpmiProtocol.h"
#include "hw/Clock.h"
#include "hw/PortIo.h"

using namespace kcs;

namespace {
// What a transfer reaches the interface through, read once at its start: the
// root bridge and the two registers. The base is read afresh for each
// transfer, as a consumer may move it in the instance between calls. Inside
// one it stays as it was read: a store made meanwhile (by a timer callback)
// cannot split a handshake across two interfaces, and the values stay in
// registers instead of being loaded at every access.
struct KCS_PORTS {
  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
  UINT64 Data;
  UINT64 Status;
};
}  // namespace

static KCS_PORTS KcsPorts() {
  UINT64 Base = (UINT64)IpmiTransportInstance.KcsBaseAddress;
  return {PciRootBridgeIo, Base, Base + 1};
}

static UINT8 KcsReadStatus(const KCS_PORTS &P) { return IoRead8(P.RootBridge, P.Status); }
static UINT8 KcsReadState(const KCS_PORTS &P) { return KcsReadStatus(P) & StateMask; }
static UINT8 KcsReadData(const KCS_PORTS &P) { return IoRead8(P.RootBridge, P.Data); }
static VOID KcsWriteData(const KCS_PORTS &P, UINT8 Value) { IoWrite8(P.RootBridge, P.Data, Value); }
static VOID KcsWriteControl(const KCS_PORTS &P, UINT8 Code) {
  IoWrite8(P.RootBridge, P.Status, Code);
}

static VOID KcsClearObf(const KCS_PORTS &P) {
  if (KcsReadStatus(P) & Obf) {
    KcsReadData(P);
  }
}

static VOID KcsAbort(const KCS_PORTS &P) { KcsWriteControl(P, GetStatusAbort); }

// The rest of a wait whose condition failed at its first read. Out of line,
// and given the transfer's root bridge and status port as plain values: the
// transfer's own copies then stay in registers.
[[gnu::noinline]] static UINT32 KcsWaitStatusMissed(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                                                    UINT64 StatusPort, UINT8 Mask, UINT8 Want,
                                                    UINT32 Timeout) {
  return WaitUntilMissed(
      [=] { return (IoRead8(RootBridge, StatusPort) & Mask) == Want; }, Timeout);
}

// Inline wherever a transfer waits: a wait whose condition holds is then one
// status read and a test, as the handshake needs, and no call of the driver's
// (WaitUntil's first test, written out so that the ports need no memory).
[[gnu::always_inline]] static inline UINT32 KcsWaitStatus(const KCS_PORTS &P, UINT8 Mask,
                                                          UINT8 Want, UINT32 Timeout) {
  if ((KcsReadStatus(P) & Mask) == Want) return 0;
  return KcsWaitStatusMissed(P.RootBridge, P.Status, Mask, Want, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitIbfClear(const KCS_PORTS &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Ibf, 0, Timeout);
}
[[gnu::always_inline]] static inline UINT32 WaitObfSet(const KCS_PORTS &P, UINT32 Timeout) {
  return KcsWaitStatus(P, Obf, Obf, Timeout);
}

UINT32 KcsWaitIbfClear(UINT32 Timeout) { return WaitIbfClear(KcsPorts(), Timeout); }
UINT32 KcsWaitObfSet(UINT32 Timeout) { return WaitObfSet(KcsPorts(), Timeout); }

// Rare, and out of line: a transfer's code holds only the call.
[[gnu::noinline]] static KCS_RECOVERY_OUTCOME KcsErrorRecovery(const KCS_PORTS &P) {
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

KCS_RECOVERY_OUTCOME KcsErrorRecovery() { return KcsErrorRecovery(KcsPorts()); }

// After a byte or control code: IBF clear, still WRITE_STATE, OBF cleared.
// Inline, as the waits: it runs after every byte of a request.
[[gnu::always_inline]] static inline EFI_STATUS KcsWriteStep(const KCS_PORTS &P) {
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
  const KCS_PORTS P = KcsPorts();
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
  const KCS_PORTS P = KcsPorts();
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
  const KCS_PORTS P = KcsPorts();
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? Obf : SmsAtn;
  // A port that nothing decodes reads 0xFF: that is no BMC, and no signal.
  return WaitUntil(
      [P, Signal] {
        UINT8 Status = KcsReadStatus(P);
        return Status != NoInterface && (Status & Signal) != 0;
      },
      Timeout);
}

#include "ipmi/Bt.h"

#include "hw/Clock.h"

using namespace bt;

// The sequence number of the request in flight; the response must carry it.
static UINT8 BtSequence IMAGE_STATE = 0;

// Taken once per transfer, as for KCS: a base moved meanwhile cannot split a
// message across two interfaces.
using BT_PORTS = REGISTER_WINDOW;

static BT_PORTS BtPorts(const IPMI_TRANSFER_TARGET *Target) {
  return RegisterWindow(Target->Location);
}

static UINT8 BtReadControl(const BT_PORTS &P) { return RegisterRead(P.Registers, P.At[ControlRegister]); }
static VOID BtControl(const BT_PORTS &P, UINT8 Bits) { RegisterWrite(P.Registers, P.At[ControlRegister], Bits); }
static UINT8 BtReadBuffer(const BT_PORTS &P) { return RegisterRead(P.Registers, P.At[BufferRegister]); }
static VOID BtWriteBuffer(const BT_PORTS &P, UINT8 Byte) {
  RegisterWrite(P.Registers, P.At[BufferRegister], Byte);
}

// TRUE when Control, as read, is (Control & Mask) == Want; a port that
// nothing decodes (0xFF) never is.
static BOOLEAN BtControlShows(UINT8 Control, UINT8 Mask, UINT8 Want) {
  return Control != RegisterNotDecoded && (Control & Mask) == Want;
}

// Waits until the control register shows (control & Mask) == Want, for at
// most TimeoutMs, or NotDecodedMs while it reads 0xFF (no BMC). Returns TRUE
// when it came; *Control is the last read.
static BOOLEAN BtWaitControl(const BT_PORTS &P, UINT8 Mask, UINT8 Want, UINT32 TimeoutMs,
                             UINT8 *Control) {
  return WaitUntilMissed(
      [&] {
        *Control = BtReadControl(P);
        return BtControlShows(*Control, Mask, Want);
      },
      TimeoutMs, [&] { return *Control == RegisterNotDecoded; }, NotDecodedMs);
}

EFI_STATUS BtWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  if (Length < 2 || Length + RequestOverhead > MaxLength) return IPMI_ERROR_STATE;
  const BT_PORTS P = BtPorts(Target);
  // A read cut short leaves H_BUSY set, which keeps the BMC from offering the
  // next response; a response nobody read keeps B2H_ATN set. Both are
  // cleared first.
  UINT8 Control = BtReadControl(P);
  if (Control != RegisterNotDecoded) {
    if (Control & HBusy) BtControl(P, HBusy);
    if (Control & B2hAtn) BtControl(P, B2hAtn);
  }
  // The buffer is the BMC's until it has taken the previous request and is
  // no longer busy; the read above shows that too (clearing H_BUSY and
  // B2H_ATN leaves B_BUSY and H2B_ATN as they were).
  if (!BtControlShows(Control, BBusy | H2bAtn, 0) &&
      !BtWaitControl(P, BBusy | H2bAtn, 0, WaitTimeoutMs, &Control)) {
    return IPMI_ERROR_BUSY;
  }
  BtSequence++;
  BtControl(P, ClrWrPtr);
  BtWriteBuffer(P, (UINT8)(Length + RequestOverhead));
  BtWriteBuffer(P, Frame[0]);  // NetFn/LUN
  BtWriteBuffer(P, BtSequence);
  for (UINT32 Index = 1; Index < Length; Index++) BtWriteBuffer(P, Frame[Index]);
  BtControl(P, H2bAtn);
  return EFI_SUCCESS;
}

EFI_STATUS BtReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                          UINT32 *ReceivedLength) {
  const BT_PORTS P = BtPorts(Target);
  MS_DEADLINE Deadline, Silence;
  SetDeadline(&Deadline, WaitTimeoutMs);
  SetDeadline(&Silence, NotDecodedMs);
  BOOLEAN Answered = FALSE;
  for (;;) {
    // One bound for the whole read, responses of earlier requests included;
    // a control register that only ever reads 0xFF is no BMC.
    UINT8 Control;
    while (!BtControlShows(Control = BtReadControl(P), B2hAtn, B2hAtn)) {
      Answered = Answered || Control != RegisterNotDecoded;
      if (DeadlinePassed(&Deadline) || (!Answered && DeadlinePassed(&Silence))) {
        return IPMI_ERROR_TIMEOUT;
      }
    }
    // H_BUSY holds the buffer for the host while it reads; the read that
    // showed B2H_ATN shows it too.
    if ((Control & HBusy) == 0) BtControl(P, HBusy);
    BtControl(P, B2hAtn);
    BtControl(P, ClrRdPtr);
    UINT32 MessageLength = BtReadBuffer(P);
    UINT8 Header[3];  // NetFn/LUN, Seq, Cmd
    UINT32 Read = 0;
    for (; Read < MessageLength && Read < sizeof(Header); Read++) Header[Read] = BtReadBuffer(P);
    // The frame handed back leaves out the sequence number.
    UINT32 FrameLength = MessageLength >= RequestOverhead ? MessageLength - RequestOverhead : 0;
    BOOLEAN Fits = MessageLength >= MinResponseLength && FrameLength <= Length;
    if (Fits) {
      Buffer[0] = Header[0];
      Buffer[1] = Header[2];
    }
    // Every byte is taken out, so that nothing of this response stays behind.
    for (UINT32 Index = 2; Read < MessageLength; Read++, Index++) {
      UINT8 Byte = BtReadBuffer(P);
      if (Fits) Buffer[Index] = Byte;
    }
    BtControl(P, HBusy);
    if (MessageLength < MinResponseLength) return IPMI_ERROR_STATE;
    if (Header[1] != BtSequence) continue;  // an answer to an earlier request
    if (!Fits) return EFI_BUFFER_TOO_SMALL;
    *ReceivedLength = FrameLength;
    return EFI_SUCCESS;
  }
}

BOOLEAN BtWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout) {
  const BT_PORTS P = BtPorts(Target);
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? B2hAtn : SmsAtn;
  // The caller's whole time, 0xFF or not: it asked for it.
  return WaitUntil([&] { return BtControlShows(BtReadControl(P), Signal, Signal); }, Timeout);
}

const IPMI_TRANSPORT BtTransport = {BtWriteTransfer, BtReadTransfer, BtWaitForSignal};

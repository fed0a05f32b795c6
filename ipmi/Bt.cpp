#include "ipmi/Bt.h"

#include "driver/IpmiProtocol.h"
#include "hw/Clock.h"
#include "hw/PortIo.h"

using namespace bt;

// The sequence number of the request in flight; the response must carry it.
static UINT8 BtSequence IMAGE_STATE = 0;

// The base is the instance's, as for KCS: a consumer may move it.
static UINT64 BtControlPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress + ControlOffset; }
static UINT64 BtBufferPort() { return (UINT64)IpmiTransportInstance.KcsBaseAddress + BufferOffset; }

static UINT8 BtReadControl() { return IoRead8(BtControlPort()); }
static VOID BtControl(UINT8 Bits) { IoWrite8(BtControlPort(), Bits); }

// TRUE when the control register reads (control & Mask) == Want; a port
// that nothing decodes (0xFF) never does.
static BOOLEAN BtControlIs(UINT8 Mask, UINT8 Want) {
  UINT8 Control = BtReadControl();
  return Control != NoInterface && (Control & Mask) == Want;
}

// Returns 0 once (control & Mask) == Want, 1 when TimeoutMs ran out first.
static UINT32 BtWaitControl(UINT8 Mask, UINT8 Want, UINT32 TimeoutMs) {
  return WaitUntil([=] { return BtControlIs(Mask, Want); }, TimeoutMs);
}

// A read cut short leaves H_BUSY set, which keeps the BMC from offering the
// next response; a response nobody read keeps B2H_ATN set. Both are cleared.
static VOID BtClearLeftovers() {
  UINT8 Control = BtReadControl();
  if (Control == NoInterface) return;
  if (Control & HBusy) BtControl(HBusy);
  if (Control & B2hAtn) BtControl(B2hAtn);
}

EFI_STATUS BtWriteTransfer(UINT8 *Frame, UINT32 Length) {
  if (Length < 2 || Length + RequestOverhead > MaxLength) return IPMI_ERROR_STATE;
  BtClearLeftovers();
  // The buffer is the BMC's until it has taken the previous request and is
  // no longer busy.
  if (BtWaitControl(BBusy | H2bAtn, 0, WaitTimeoutMs)) return IPMI_ERROR_BUSY;
  BtSequence++;
  BtControl(ClrWrPtr);
  IoWrite8(BtBufferPort(), (UINT8)(Length + RequestOverhead));
  IoWrite8(BtBufferPort(), Frame[0]);  // NetFn/LUN
  IoWrite8(BtBufferPort(), BtSequence);
  for (UINT32 Index = 1; Index < Length; Index++) IoWrite8(BtBufferPort(), Frame[Index]);
  BtControl(H2bAtn);
  return EFI_SUCCESS;
}

EFI_STATUS BtReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength) {
  MS_DEADLINE Deadline;
  SetDeadline(&Deadline, WaitTimeoutMs);
  for (;;) {
    // One bound for the whole read, responses of earlier requests included.
    while (!BtControlIs(B2hAtn, B2hAtn)) {
      if (DeadlinePassed(&Deadline)) return IPMI_ERROR_TIMEOUT;
    }
    // H_BUSY holds the buffer for the host while it reads.
    if ((BtReadControl() & HBusy) == 0) BtControl(HBusy);
    BtControl(B2hAtn);
    BtControl(ClrRdPtr);
    UINT32 MessageLength = IoRead8(BtBufferPort());
    UINT8 Header[3];  // NetFn/LUN, Seq, Cmd
    UINT32 Read = 0;
    for (; Read < MessageLength && Read < sizeof(Header); Read++) Header[Read] = IoRead8(BtBufferPort());
    // The frame handed back leaves out the sequence number.
    UINT32 FrameLength = MessageLength >= RequestOverhead ? MessageLength - RequestOverhead : 0;
    BOOLEAN Fits = MessageLength >= MinResponseLength && FrameLength <= Length;
    if (Fits) {
      Buffer[0] = Header[0];
      Buffer[1] = Header[2];
    }
    // Every byte is taken out, so that nothing of this response stays behind.
    for (UINT32 Index = 2; Read < MessageLength; Read++, Index++) {
      UINT8 Byte = IoRead8(BtBufferPort());
      if (Fits) Buffer[Index] = Byte;
    }
    BtControl(HBusy);
    if (MessageLength < MinResponseLength) return IPMI_ERROR_STATE;
    if (Header[1] != BtSequence) continue;  // an answer to an earlier request
    if (!Fits) return EFI_BUFFER_TOO_SMALL;
    *ReceivedLength = FrameLength;
    return EFI_SUCCESS;
  }
}

UINT32 BtWaitForSignal(UINT8 Selector, UINT32 Timeout) {
  UINT8 Signal = Selector == IPMI_SIGNAL_OBF ? B2hAtn : SmsAtn;
  return BtWaitControl(Signal, Signal, Timeout);
}

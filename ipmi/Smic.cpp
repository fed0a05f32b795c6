#include "ipmi/Smic.h"

#include "hw/Clock.h"
#include "hw/PortIo.h"

using namespace smic;

static UINT8 SmicReadFlags() { return IoRead8(FlagsPort); }

// Polls the flags until (flags & Mask) == Want; a condition that holds at the
// first read costs no firmware call.
static UINT32 SmicWaitFlags(UINT8 Mask, UINT8 Want) {
  return WaitUntil([&] { return (SmicReadFlags() & Mask) == Want; }, WaitTimeoutMs);
}

UINT32 SmicWaitNotBusy() { return SmicWaitFlags(Busy, 0); }
UINT32 SmicWaitRxDataReady() { return SmicWaitFlags(RxDataReady, RxDataReady); }

UINT32 SmicTransaction(UINT8 *Result, UINT8 Data, UINT8 Control) {
  if (SmicWaitNotBusy()) return 1;
  // Read transactions wait for TX_DATA_READY as well: it is the BMC's sign
  // that it takes the next control code.
  if (SmicWaitFlags(TxDataReady | Busy, TxDataReady)) return 1;
  IoWrite8(DataPort, Data);
  IoWrite8(ControlStatusPort, Control);
  // Setting BUSY hands the transaction over; the BMC clears it when done.
  IoWrite8(FlagsPort, (UINT8)(SmicReadFlags() | Busy));
  if (SmicWaitNotBusy()) return 1;
  Result[ResultData] = IoRead8(DataPort);
  Result[ResultStatus] = IoRead8(ControlStatusPort);
  return 0;
}

// A transaction that must complete and be answered with Step's status.
static BOOLEAN SmicStep(const SMIC_STEP &Step, UINT8 Data, UINT8 *Result) {
  return SmicTransaction(Result, Data, Step.Control) == 0 && Result[ResultStatus] == Step.Status;
}

EFI_STATUS SmicWriteTransfer(UINT8 *Frame, UINT32 Length) {
  // WR_START and WR_END carry a byte each; a shorter frame cannot be framed,
  // and Frame[Length - 1] would lie outside it.
  if (Length < MinFrameLength) return IPMI_ERROR_STATE;
  UINT8 Result[2];
  if (!SmicStep(WrStart, Frame[0], Result)) return IPMI_ERROR_STATE;
  for (UINT32 Index = 1; Index + 1 < Length; Index++) {
    if (!SmicStep(WrNext, Frame[Index], Result)) return IPMI_ERROR_STATE;
  }
  if (!SmicStep(WrEnd, Frame[Length - 1], Result)) return IPMI_ERROR_STATE;
  return EFI_SUCCESS;
}

EFI_STATUS SmicReadTransfer(UINT8 *Buffer, UINT32 Length, UINT32 *ReceivedLength) {
  UINT8 Result[2];
  if (SmicWaitRxDataReady()) return IPMI_ERROR_STATE;
  if (Length == 0) return EFI_BUFFER_TOO_SMALL;
  if (!SmicStep(RdStart, 0, Result)) return IPMI_ERROR_STATE;
  Buffer[0] = Result[ResultData];
  UINT32 Received = 1;
  // Awaited once more only: later bytes rely on the transaction's own waits.
  if (SmicWaitRxDataReady()) return IPMI_ERROR_STATE;
  do {
    // Checked before the byte is fetched, so the buffer is never overrun.
    if (Received >= Length) return EFI_BUFFER_TOO_SMALL;
    if (SmicTransaction(Result, 0, RdNext.Control)) return IPMI_ERROR_STATE;
    if (Result[ResultStatus] != RdNext.Status) break;
    Buffer[Received++] = Result[ResultData];
  } while (Received < MaxResponseLength);
  // Only RD_END ends a response; RD_NEXT still coming at the limit means the
  // BMC has more than the interface can carry.
  if (Result[ResultStatus] != RdEndStatus) return IPMI_ERROR_STATE;
  Buffer[Received++] = Result[ResultData];
  // RD_END returns the interface to READY, which carries data byte 0.
  if (!SmicStep(RdEnd, 0, Result) || Result[ResultData] != 0) return IPMI_ERROR_STATE;
  *ReceivedLength = Received;
  return EFI_SUCCESS;
}

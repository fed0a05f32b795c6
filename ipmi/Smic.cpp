#include "ipmi/Smic.h"

#include "hw/Clock.h"

using namespace smic;

using SMIC_PORTS = REGISTER_WINDOW;

static SMIC_PORTS SmicPorts(const IPMI_TRANSFER_TARGET *Target) {
  return RegisterWindow(Target->Location);
}

static UINT8 SmicReadFlags(const SMIC_PORTS &P) { return RegisterRead(P.Registers, P.At[FlagsRegister]); }

// Polls the flags until (flags & Mask) == Want: TRUE when that came, FALSE
// after 100 ms without it. A condition that holds at the first read costs no
// firmware call.
static BOOLEAN SmicWaitFlags(const SMIC_PORTS &P, UINT8 Mask, UINT8 Want) {
  return WaitUntil([&] { return (SmicReadFlags(P) & Mask) == Want; }, WaitTimeoutMs);
}

static BOOLEAN SmicWaitNotBusy(const SMIC_PORTS &P) { return SmicWaitFlags(P, Busy, 0); }
static BOOLEAN SmicWaitRxDataReady(const SMIC_PORTS &P) {
  return SmicWaitFlags(P, RxDataReady, RxDataReady);
}

// One transaction: TRUE when it completed (Result holds the data byte and
// the status code), FALSE when one of its waits timed out.
static BOOLEAN SmicTransaction(const SMIC_PORTS &P, UINT8 *Result, UINT8 Data, UINT8 Control) {
  // BUSY clear and TX_DATA_READY, the BMC's sign that it takes the next
  // control code, in one flags read.
  if (!SmicWaitFlags(P, TxDataReady | Busy, TxDataReady)) return FALSE;
  RegisterWrite(P.Registers, P.At[DataRegister], Data);
  RegisterWrite(P.Registers, P.At[ControlStatusRegister], Control);
  // Setting BUSY hands the transaction over; the BMC clears it when done.
  RegisterWrite(P.Registers, P.At[FlagsRegister], Busy);
  if (!SmicWaitNotBusy(P)) return FALSE;
  Result[ResultData] = RegisterRead(P.Registers, P.At[DataRegister]);
  Result[ResultStatus] = RegisterRead(P.Registers, P.At[ControlStatusRegister]);
  return TRUE;
}

// A transaction that must complete and be answered with Step's status.
static BOOLEAN SmicStep(const SMIC_PORTS &P, const SMIC_STEP &Step, UINT8 Data, UINT8 *Result) {
  return SmicTransaction(P, Result, Data, Step.Control) && Result[ResultStatus] == Step.Status;
}

EFI_STATUS SmicWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  // WR_START and WR_END carry a byte each; a shorter frame cannot be framed,
  // and Frame[Length - 1] would lie outside it.
  if (Length < MinFrameLength) return IPMI_ERROR_STATE;
  const SMIC_PORTS P = SmicPorts(Target);
  UINT8 Result[2];
  if (!SmicStep(P, WrStart, Frame[0], Result)) return IPMI_ERROR_STATE;
  for (UINT32 Index = 1; Index + 1 < Length; Index++) {
    if (!SmicStep(P, WrNext, Frame[Index], Result)) return IPMI_ERROR_STATE;
  }
  if (!SmicStep(P, WrEnd, Frame[Length - 1], Result)) return IPMI_ERROR_STATE;
  return EFI_SUCCESS;
}

EFI_STATUS SmicReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                            UINT32 *ReceivedLength) {
  const SMIC_PORTS P = SmicPorts(Target);
  UINT8 Result[2];
  // Every byte is read, and RD_END sent, whatever the buffer holds: only then
  // is the BMC back at READY for the next request.
  IPMI_RESPONSE_BUFFER Response = {Buffer, Length, 0};
  if (!SmicWaitRxDataReady(P)) return IPMI_ERROR_STATE;
  if (!SmicStep(P, RdStart, 0, Result)) return IPMI_ERROR_STATE;
  ResponseTake(&Response, &Result[ResultData], 1);
  // Awaited once more only: later bytes rely on the transaction's own waits.
  if (!SmicWaitRxDataReady(P)) return IPMI_ERROR_STATE;
  do {
    if (!SmicTransaction(P, Result, 0, RdNext.Control)) return IPMI_ERROR_STATE;
    if (Result[ResultStatus] != RdNext.Status) break;
    ResponseTake(&Response, &Result[ResultData], 1);
  } while (Response.Length < MaxResponseLength);
  // Only RD_END ends a response; RD_NEXT still coming at the limit means the
  // BMC has more than the interface can carry, whatever the buffer's size.
  if (Result[ResultStatus] != RdEndStatus) return IPMI_ERROR_STATE;
  ResponseTake(&Response, &Result[ResultData], 1);
  // RD_END returns the interface to READY, which carries data byte 0.
  if (!SmicStep(P, RdEnd, 0, Result) || Result[ResultData] != 0) return IPMI_ERROR_STATE;
  if (Response.Length > Length) return EFI_BUFFER_TOO_SMALL;
  *ReceivedLength = Response.Length;
  return EFI_SUCCESS;
}

// SMIC has no signal wait of its own: the driver polls the KCS status
// register there, as it always has.
const IPMI_TRANSPORT SmicTransport = {SmicWriteTransfer, SmicReadTransfer, nullptr};

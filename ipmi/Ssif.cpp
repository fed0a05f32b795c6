#include "ipmi/Ssif.h"

#include "hw/Clock.h"

using namespace ssif;

// One SSIF BMC: where it is and what it said it can do.
namespace {
struct SSIF_INTERFACE {
  EFI_SMBUS_HC_PROTOCOL *Smbus;
  UINT8 SlaveAddress;         // 7-bit
  BOOLEAN CapabilitiesKnown;  // asked once, at the first request that is answered
  UINT8 Transactions;         // ssif::SinglePartOnly ...
  BOOLEAN Pec;                // the BMC checks PEC (dropped where the controller lacks it)
  UINT32 RequestMax;          // bytes of a request, NetFn/LUN and Cmd included
  BOOLEAN Pending;            // a request taken whose response is not yet read
  UINT8 Request[2];           // its NetFn/LUN and Cmd
  UINT8 Last[2];              // those of the last response read
  BOOLEAN OffersPrevious;     // offers the last response again until the next is ready
};
}  // namespace
static SSIF_INTERFACE Ssif IMAGE_STATE = {};

// The state kept for the target's BMC; a new bus or address starts afresh.
static SSIF_INTERFACE *SsifOf(const IPMI_TRANSFER_TARGET *Target) {
  auto *Smbus = static_cast<EFI_SMBUS_HC_PROTOCOL *>(Target->Bus);
  auto Address = (UINT8)Target->Location.Address;
  if (Ssif.Smbus != Smbus || Ssif.SlaveAddress != Address) {
    Ssif = {};
    Ssif.Smbus = Smbus;
    Ssif.SlaveAddress = Address;
  }
  return &Ssif;
}

// A transaction the BMC or the bus may refuse for a while: a NAK (the
// controller's device error), the controller's own timeout, a PEC mismatch.
static BOOLEAN Retryable(EFI_STATUS Status) {
  return Status == EFI_DEVICE_ERROR || Status == EFI_TIMEOUT || Status == EFI_CRC_ERROR;
}

// One SMBus block transaction, retried while Retryable until Deadline (which
// counts from the first refusal). A controller that cannot do PEC is asked
// without it, from then on.
static EFI_STATUS SsifBlock(SSIF_INTERFACE *Interface, EFI_SMBUS_OPERATION Operation,
                            UINT8 Command, UINT8 *Block, UINTN *Length, MS_DEADLINE *Deadline) {
  EFI_SMBUS_DEVICE_ADDRESS Address = {};
  Address.SmbusDeviceAddress = Interface->SlaveAddress;
  UINTN Asked = *Length;
  for (;;) {
    *Length = Asked;
    EFI_STATUS Status = Interface->Smbus->Execute(Interface->Smbus, Address, Command, Operation,
                                                  Interface->Pec, Length, Block);
    if (Status == EFI_UNSUPPORTED && Interface->Pec) {
      Interface->Pec = FALSE;
      continue;
    }
    if (!Retryable(Status) || DeadlinePassed(Deadline)) return Status;
    BS->Stall(RetryIntervalUs);
  }
}

// A part's own bound.
static EFI_STATUS SsifPart(SSIF_INTERFACE *Interface, EFI_SMBUS_OPERATION Operation,
                           UINT8 Command, UINT8 *Block, UINTN *Length) {
  MS_DEADLINE Deadline;
  SetDeadline(&Deadline, PartRetryMs);
  return SsifBlock(Interface, Operation, Command, Block, Length, &Deadline);
}

// TRUE when Frame's NetFn/LUN and Cmd answer Request's: NetFn + 1 (bit 2 of
// the byte), the same LUN and command.
static BOOLEAN Answers(const UINT8 *Frame, const UINT8 *Request) {
  return Frame[0] == (UINT8)(Request[0] | 0x04) && Frame[1] == Request[1];
}

// Writes a whole message as one single-part or a multi-part write.
static EFI_STATUS SsifWriteMessage(SSIF_INTERFACE *Interface, UINT8 *Frame, UINT32 Length) {
  UINT32 Parts = (Length + BlockBytes - 1) / BlockBytes;
  for (UINT32 Part = 0; Part < Parts; Part++) {
    UINT8 Command = Parts == 1          ? WriteSingle
                    : Part == 0         ? WriteStart
                    : Part + 1 == Parts ? WriteEnd
                                        : WriteMiddle;
    UINT32 Offset = Part * BlockBytes;
    UINTN Bytes = Length - Offset < BlockBytes ? Length - Offset : BlockBytes;
    EFI_STATUS Status = SsifPart(Interface, EfiSmbusWriteBlock, Command, Frame + Offset, &Bytes);
    if (Status != EFI_SUCCESS) {
      return Retryable(Status) ? IPMI_ERROR_TIMEOUT : IPMI_ERROR_STATE;
    }
  }
  Interface->Pending = TRUE;
  Interface->Request[0] = Frame[0];
  Interface->Request[1] = Frame[1];
  return EFI_SUCCESS;
}

// Reads the parts after a multi-part response's first, up to its end part.
static EFI_STATUS SsifReadRest(SSIF_INTERFACE *Interface, IPMI_RESPONSE_BUFFER *Response) {
  UINT8 Block[BlockBytes];
  for (UINT32 Number = FirstMiddleBlock; Number < EndBlock; Number++) {
    UINTN Bytes = sizeof(Block);
    EFI_STATUS Status = SsifPart(Interface, EfiSmbusReadBlock, ReadNext, Block, &Bytes);
    if (Status != EFI_SUCCESS || Bytes < 1 || Bytes > BlockBytes) return IPMI_ERROR_STATE;
    if (Block[0] == EndBlock) {
      ResponseTake(Response, Block + 1, (UINT32)Bytes - 1);
      return EFI_SUCCESS;
    }
    // A middle part is a full block, numbered in turn.
    if (Block[0] != Number || Bytes != BlockBytes) return IPMI_ERROR_STATE;
    ResponseTake(Response, Block + 1, BlockBytes - 1);
  }
  return IPMI_ERROR_STATE;  // block numbers exhausted without an end
}

// Reads one whole response, its first part NAKed until Deadline at most.
// Returns EFI_SUCCESS or EFI_BUFFER_TOO_SMALL with *Total its bytes (the first
// Length of them in Buffer), or the failure.
static EFI_STATUS SsifReadOnce(SSIF_INTERFACE *Interface, UINT8 *Buffer, UINT32 Length,
                               MS_DEADLINE *Deadline, UINT32 *Total) {
  UINT8 Block[BlockBytes];
  UINTN Bytes = sizeof(Block);
  EFI_STATUS Status = SsifBlock(Interface, EfiSmbusReadBlock, ReadStart, Block, &Bytes, Deadline);
  if (Status != EFI_SUCCESS) return Retryable(Status) ? IPMI_ERROR_TIMEOUT : IPMI_ERROR_STATE;
  if (Bytes > BlockBytes) return IPMI_ERROR_STATE;
  IPMI_RESPONSE_BUFFER Response = {Buffer, Length, 0};
  if (Bytes >= 2 && Block[0] == StartMark[0] && Block[1] == StartMark[1]) {
    if (Bytes != BlockBytes) return IPMI_ERROR_STATE;
    ResponseTake(&Response, Block + 2, BlockBytes - 2);
    Status = SsifReadRest(Interface, &Response);
    if (Status != EFI_SUCCESS) return Status;
  } else {
    ResponseTake(&Response, Block, (UINT32)Bytes);
  }
  *Total = Response.Length;
  return Response.Length > Length ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

constexpr UINT32 ResponseMin = 3;

// A response given up on may still come, and be offered again later: it
// counts as the last one read, so that a request of its command is kept
// apart from it.
static EFI_STATUS SsifGiveUp(SSIF_INTERFACE *Interface, EFI_STATUS Status) {
  Interface->Last[0] = (UINT8)(Interface->Request[0] | 0x04);
  Interface->Last[1] = Interface->Request[1];
  return Status;
}

// Reads the response to the request taken. SSIF has no sequence number: a
// response that does not answer the request is not its own. A BMC ought to
// NAK until its response is ready; QEMU's smbus-ipmi behind an external BMC
// offers the previous response again meanwhile. Such a response is dropped
// and the read tried again, all within the 5 s a response may take.
static EFI_STATUS SsifReadMessage(SSIF_INTERFACE *Interface, UINT8 *Buffer, UINT32 Length,
                                  UINT32 *ReceivedLength) {
  if (!Interface->Pending) return IPMI_ERROR_STATE;
  Interface->Pending = FALSE;
  MS_DEADLINE Deadline;
  SetDeadline(&Deadline, ResponseWaitMs);
  for (;;) {
    UINT32 Total = 0;
    EFI_STATUS Status = SsifReadOnce(Interface, Buffer, Length, &Deadline, &Total);
    if (Status != EFI_SUCCESS && Status != EFI_BUFFER_TOO_SMALL) {
      return SsifGiveUp(Interface, Status);
    }
    // Shorter than NetFn/LUN, Cmd and completion code, it is no response
    // yet (QEMU's device gives such blocks meanwhile too).
    BOOLEAN Whole = Total >= ResponseMin && Length >= ResponseMin;
    if (Whole && Answers(Buffer, Interface->Request)) {
      Interface->Last[0] = Buffer[0];
      Interface->Last[1] = Buffer[1];
      if (Status == EFI_SUCCESS) *ReceivedLength = Total;
      return Status;
    }
    if (Whole && Buffer[0] == Interface->Last[0] && Buffer[1] == Interface->Last[1]) {
      Interface->OffersPrevious = TRUE;
    }
    if (DeadlinePassed(&Deadline)) return SsifGiveUp(Interface, IPMI_ERROR_TIMEOUT);
    BS->Stall(RetryIntervalUs);
  }
}

// With a BMC that offers the previous response again, a request with the
// previous one's NetFn and Cmd could not tell its own response from that: an
// exchange of another command comes between them (Get Device ID, or Get
// Device GUID before a Get Device ID; any answer serves, an error too).
static EFI_STATUS SsifSeparate(SSIF_INTERFACE *Interface, const UINT8 *Frame) {
  if (!Interface->OffersPrevious || !Answers(Interface->Last, Frame)) return EFI_SUCCESS;
  UINT8 Other[] = {NetFnApp << 2, CmdGetDeviceId};
  if (Frame[0] == Other[0] && Frame[1] == CmdGetDeviceId) Other[1] = CmdGetDeviceGuid;
  EFI_STATUS Status = SsifWriteMessage(Interface, Other, sizeof(Other));
  if (Status != EFI_SUCCESS) return Status;
  UINT8 Response[BlockBytes];
  UINT32 Received = 0;
  Status = SsifReadMessage(Interface, Response, sizeof(Response), &Received);
  return Status == EFI_BUFFER_TOO_SMALL ? EFI_SUCCESS : Status;
}

// A read with no response to give ought to be NAKed. A BMC that hands out
// its last response again instead may do so while the next one is still
// being made (QEMU's smbus-ipmi behind an external BMC does, under load),
// and the first two requests of one command would then take one answer for
// the other. Asked once, right after a response was read: one read, not
// retried.
static BOOLEAN SsifOffersAgain(SSIF_INTERFACE *Interface) {
  UINT8 Block[BlockBytes];
  UINTN Bytes = sizeof(Block);
  MS_DEADLINE Once;
  SetDeadline(&Once, 0);
  EFI_STATUS Status = SsifBlock(Interface, EfiSmbusReadBlock, ReadStart, Block, &Bytes, &Once);
  return Status == EFI_SUCCESS && Bytes >= 2 && Bytes <= BlockBytes &&
         Block[0] == Interface->Last[0] && Block[1] == Interface->Last[1];
}

// Asks Get System Interface Capabilities. A BMC that answers with an error
// (one older than the command) is taken as single-part with 32-byte messages,
// the least SSIF offers; one that does not answer is asked again next time.
static EFI_STATUS SsifAskCapabilities(SSIF_INTERFACE *Interface) {
  UINT8 Request[] = {NetFnApp << 2, CmdGetSystemInterfaceCapabilities, SystemInterfaceSsif};
  Interface->Pec = FALSE;
  EFI_STATUS Status = SsifWriteMessage(Interface, Request, sizeof(Request));
  if (Status != EFI_SUCCESS) return Status;
  // NetFn/LUN, Cmd, completion code, reserved, support, input size, output size.
  UINT8 Response[BlockBytes];
  UINT32 Received = 0;
  Status = SsifReadMessage(Interface, Response, sizeof(Response), &Received);
  if (Status == IPMI_ERROR_TIMEOUT) return Status;
  Interface->Transactions = SinglePartOnly;
  Interface->RequestMax = BlockBytes;
  if (Status == EFI_SUCCESS && Received >= 7 && Response[2] == 0) {
    UINT8 Support = (UINT8)(Response[4] >> TransactionShift);
    if (Support <= MultiPartWithMiddle) Interface->Transactions = Support;
    Interface->Pec = (Response[4] & PecSupported) != 0;
    UINT32 Reach = MessageReach[Interface->Transactions];
    // An input size of 0 says nothing; any other bounds the request.
    Interface->RequestMax = Response[5] != 0 && Response[5] < Reach ? Response[5] : Reach;
  }
  Interface->OffersPrevious = SsifOffersAgain(Interface);
  Interface->CapabilitiesKnown = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS SsifWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  if (Target->Bus == nullptr) return EFI_NOT_READY;
  SSIF_INTERFACE *Interface = SsifOf(Target);
  // A new request drops whatever response the BMC still held.
  if (Interface->Pending) SsifGiveUp(Interface, EFI_SUCCESS);
  Interface->Pending = FALSE;
  if (!Interface->CapabilitiesKnown) {
    EFI_STATUS Status = SsifAskCapabilities(Interface);
    if (Status != EFI_SUCCESS) return Status;
  }
  if (Length < 2 || Length > Interface->RequestMax) return IPMI_ERROR_STATE;
  EFI_STATUS Status = SsifSeparate(Interface, Frame);
  if (Status != EFI_SUCCESS) return Status;
  return SsifWriteMessage(Interface, Frame, Length);
}

EFI_STATUS SsifReadTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Buffer, UINT32 Length,
                            UINT32 *ReceivedLength) {
  if (Target->Bus == nullptr) return IPMI_ERROR_STATE;  // no request can have been sent
  return SsifReadMessage(SsifOf(Target), Buffer, Length, ReceivedLength);
}

BOOLEAN SsifWaitForSignal(const IPMI_TRANSFER_TARGET *Target, UINT8 Selector, UINT32 Timeout) {
  if (Selector == IPMI_SIGNAL_OBF && Target->Bus != nullptr && SsifOf(Target)->Pending) return TRUE;
  // Nothing to poll: one Stall is the whole wait.
  if (Timeout != 0) BS->Stall((UINTN)Timeout * 1000);
  return FALSE;
}

const IPMI_TRANSPORT SsifTransport = {SsifWriteTransfer, SsifReadTransfer, SsifWaitForSignal};

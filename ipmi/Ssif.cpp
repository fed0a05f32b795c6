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

// One SMBus block transaction, retried while Retryable within BoundMs from
// its first refusal. A controller that cannot do PEC is asked without it,
// from then on.
static EFI_STATUS SsifBlock(SSIF_INTERFACE *Interface, EFI_SMBUS_OPERATION Operation,
                            UINT8 Command, UINT8 *Block, UINTN *Length, UINT32 BoundMs) {
  EFI_SMBUS_DEVICE_ADDRESS Address = {};
  Address.SmbusDeviceAddress = Interface->SlaveAddress;
  UINTN Asked = *Length;
  MS_DEADLINE Deadline;
  SetDeadline(&Deadline, BoundMs);
  for (;;) {
    *Length = Asked;
    EFI_STATUS Status = Interface->Smbus->Execute(Interface->Smbus, Address, Command, Operation,
                                                  Interface->Pec, Length, Block);
    if (Status == EFI_UNSUPPORTED && Interface->Pec) {
      Interface->Pec = FALSE;
      continue;
    }
    if (!Retryable(Status) || DeadlinePassed(&Deadline)) return Status;
    BS->Stall(RetryIntervalUs);
  }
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
    EFI_STATUS Status =
        SsifBlock(Interface, EfiSmbusWriteBlock, Command, Frame + Offset, &Bytes, PartRetryMs);
    if (Status != EFI_SUCCESS) {
      return Retryable(Status) ? IPMI_ERROR_TIMEOUT : IPMI_ERROR_STATE;
    }
  }
  Interface->Pending = TRUE;
  return EFI_SUCCESS;
}

// Appends Bytes to the response as long as it fits; counts them either way.
namespace {
struct RESPONSE {
  UINT8 *Buffer;
  UINT32 Capacity;
  UINT32 Length;
};
}  // namespace
static VOID Take(RESPONSE *Response, const UINT8 *Bytes, UINT32 Count) {
  for (UINT32 Index = 0; Index < Count; Index++, Response->Length++) {
    if (Response->Length < Response->Capacity) Response->Buffer[Response->Length] = Bytes[Index];
  }
}

// Reads the parts after a multi-part response's first, up to its end part.
static EFI_STATUS SsifReadRest(SSIF_INTERFACE *Interface, RESPONSE *Response) {
  UINT8 Block[BlockBytes];
  for (UINT32 Number = FirstMiddleBlock; Number < EndBlock; Number++) {
    UINTN Bytes = sizeof(Block);
    EFI_STATUS Status = SsifBlock(Interface, EfiSmbusReadBlock, ReadNext, Block, &Bytes, PartRetryMs);
    if (Status != EFI_SUCCESS || Bytes < 1 || Bytes > BlockBytes) return IPMI_ERROR_STATE;
    if (Block[0] == EndBlock) {
      Take(Response, Block + 1, (UINT32)Bytes - 1);
      return EFI_SUCCESS;
    }
    // A middle part is a full block, numbered in turn.
    if (Block[0] != Number || Bytes != BlockBytes) return IPMI_ERROR_STATE;
    Take(Response, Block + 1, BlockBytes - 1);
  }
  return IPMI_ERROR_STATE;  // block numbers exhausted without an end
}

static EFI_STATUS SsifReadMessage(SSIF_INTERFACE *Interface, UINT8 *Buffer, UINT32 Length,
                                  UINT32 *ReceivedLength) {
  if (!Interface->Pending) return IPMI_ERROR_STATE;
  Interface->Pending = FALSE;
  UINT8 Block[BlockBytes];
  UINTN Bytes = sizeof(Block);
  EFI_STATUS Status =
      SsifBlock(Interface, EfiSmbusReadBlock, ReadStart, Block, &Bytes, ResponseWaitMs);
  if (Status != EFI_SUCCESS) return Retryable(Status) ? IPMI_ERROR_TIMEOUT : IPMI_ERROR_STATE;
  if (Bytes > BlockBytes) return IPMI_ERROR_STATE;
  RESPONSE Response = {Buffer, Length, 0};
  if (Bytes >= 2 && Block[0] == StartMark[0] && Block[1] == StartMark[1]) {
    if (Bytes != BlockBytes) return IPMI_ERROR_STATE;
    Take(&Response, Block + 2, BlockBytes - 2);
    Status = SsifReadRest(Interface, &Response);
    if (Status != EFI_SUCCESS) return Status;
  } else {
    Take(&Response, Block, (UINT32)Bytes);
  }
  if (Response.Length > Length) return EFI_BUFFER_TOO_SMALL;
  *ReceivedLength = Response.Length;
  return EFI_SUCCESS;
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
  Interface->CapabilitiesKnown = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS SsifWriteTransfer(const IPMI_TRANSFER_TARGET *Target, UINT8 *Frame, UINT32 Length) {
  if (Target->Bus == nullptr) return EFI_NOT_READY;
  SSIF_INTERFACE *Interface = SsifOf(Target);
  // A new request drops whatever response the BMC still held.
  Interface->Pending = FALSE;
  if (!Interface->CapabilitiesKnown) {
    EFI_STATUS Status = SsifAskCapabilities(Interface);
    if (Status != EFI_SUCCESS) return Status;
  }
  if (Length < 2 || Length > Interface->RequestMax) return IPMI_ERROR_STATE;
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

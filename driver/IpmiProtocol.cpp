#include "driver/IpmiProtocol.h"

#include "driver/Pool.h"
#include "hw/Clock.h"
#include "ipmi/Kcs.h"

EFI_GUID gIpmiTransportProtocolGuid = IPMI_TRANSPORT_PROTOCOL_GUID;

// Installed as is: consumers see this very structure.
IPMI_TRANSPORT_PROTOCOL IpmiTransportInstance IMAGE_STATE = {
    IPMI_TRANSPORT_PROTOCOL_REVISION, SendCommand, ReceiveResponse, WaitForSignal,
    kcs::DefaultBase,
};

// Who may use the interface now. UEFI runs one CPU thread: another caller is
// code at a higher TPL that interrupted a lower one, so a caller is known by
// its TPL. The flags are tested and set at TPL_HIGH_LEVEL for a few
// instructions; the ports are never polled at a raised TPL. Exit writes need
// no raise: a nested call leaves them as it found them, and Running is
// cleared last, so an interrupt between the writes still sees the call.
namespace {
struct GUARD_STATE {
  UINT32 Calls;        // protocol functions in progress, SMS_ATN waits included
  BOOLEAN Running;     // a SendCommand, ReceiveResponse or OBF wait in progress
  BOOLEAN Open;        // a request sent whose response is not yet read
  BOOLEAN Unloading;   // the unload handler is uninstalling the protocol
  EFI_TPL OwnerTpl;    // of the caller that sent it
  UINT32 Exchange;     // counts exchanges, so a bound is applied to its own only
  UINT32 BoundOf;      // the exchange whose bound the deadline measures (0: none)
  UINT32 ExpiredOf;    // the exchange whose bound has passed (0: none)
  BOOLEAN Checking;    // a contender is reading the bound's clock
  MS_DEADLINE Bound;
};
}  // namespace
static GUARD_STATE Guard IMAGE_STATE = {};

// The firmware calls around every test-and-set keep the compiler from moving
// the flags' reads and writes across them; between the exit writes this does.
#define GUARD_ORDER() __asm__ __volatile__("" ::: "memory")

// An exchange whose owner never reads the response stops holding the
// interface once a contender has waited this long: as long as the KCS read
// waits for the response's first byte, after which a reading owner would have
// failed too.
constexpr UINT32 AbandonedExchangeMs = kcs::BufferWaitTimeout;
static_assert(AbandonedExchangeMs == 5000, "the KCS 5 s buffer wait");

enum GUARD_USE { GuardSend, GuardReceive, GuardWaitObf, GuardWaitAttention };

static EFI_TPL CurrentTplRaised() { return BS->RaiseTPL(TPL_HIGH_LEVEL); }

// TRUE once the open exchange Exchange has been abandoned: the bound counts
// from the first contender's call, so an owner between its two calls costs
// nothing until someone else wants the interface. One contender at a time
// reads the clock (the deadline is not safe against a nested update); the
// others are refused meanwhile.
static BOOLEAN BoundPassed(UINT32 Exchange) {
  EFI_TPL Tpl = CurrentTplRaised();
  BOOLEAN Mine = !Guard.Checking && Guard.Exchange == Exchange;
  if (Mine) Guard.Checking = TRUE;
  BS->RestoreTPL(Tpl);
  if (!Mine) return FALSE;
  if (Guard.BoundOf != Exchange) {
    SetDeadline(&Guard.Bound, AbandonedExchangeMs);
    Guard.BoundOf = Exchange;
  }
  BOOLEAN Passed = DeadlinePassed(&Guard.Bound);
  if (Passed) Guard.ExpiredOf = Exchange;
  Guard.Checking = FALSE;
  return Passed;
}

// Takes the interface for one call, or refuses it. Returns EFI_SUCCESS with
// *Tpl the caller's level; IPMI_ERROR_BUSY while another call runs (an
// SMS_ATN wait excepted), while a caller at a lower TPL has an exchange open
// within its bound, or while the driver unloads. Touches no port.
[[gnu::always_inline]] static inline EFI_STATUS GuardEnter(GUARD_USE Use, EFI_TPL *Tpl) {
  for (;;) {
    EFI_TPL Caller = CurrentTplRaised();
    BOOLEAN Busy = Guard.Unloading || (Use != GuardWaitAttention && Guard.Running);
    UINT32 Contended = 0;
    if (!Busy && Use != GuardWaitAttention && Guard.Open && Caller > Guard.OwnerTpl &&
        Guard.ExpiredOf != Guard.Exchange) {
      Contended = Guard.Exchange;
    }
    if (!Busy && Contended == 0) {
      Guard.Calls++;
      if (Use != GuardWaitAttention) Guard.Running = TRUE;
      if (Use != GuardWaitAttention && Guard.Open && Caller > Guard.OwnerTpl) {
        Guard.Open = FALSE;  // abandoned: its bound has passed
      }
      BS->RestoreTPL(Caller);
      *Tpl = Caller;
      return EFI_SUCCESS;
    }
    BS->RestoreTPL(Caller);
    if (Busy || !BoundPassed(Contended)) return IPMI_ERROR_BUSY;
  }
}

// Ends a call GuardEnter admitted. Status is the call's result: a request
// sent opens the caller's exchange; any other send, and any read, closes it.
[[gnu::always_inline]] static inline VOID GuardLeave(GUARD_USE Use, EFI_TPL Tpl,
                                                     EFI_STATUS Status) {
  if (Use == GuardSend) {
    if (Status == EFI_SUCCESS) {
      Guard.OwnerTpl = Tpl;
      Guard.Exchange = Guard.Exchange + 1 == 0 ? 1 : Guard.Exchange + 1;
      Guard.Open = TRUE;
    } else {
      Guard.Open = FALSE;
    }
  } else if (Use == GuardReceive) {
    Guard.Open = FALSE;
  }
  GUARD_ORDER();
  Guard.Calls--;
  if (Use != GuardWaitAttention) Guard.Running = FALSE;
}

BOOLEAN IpmiProtocolBeginUnload() {
  EFI_TPL Tpl = CurrentTplRaised();
  BOOLEAN Idle = Guard.Calls == 0 && !Guard.Unloading;
  UINT32 Contended = Idle && Guard.Open && Guard.ExpiredOf != Guard.Exchange ? Guard.Exchange : 0;
  if (Idle && Contended == 0) Guard.Unloading = TRUE;
  BS->RestoreTPL(Tpl);
  if (!Idle) return FALSE;
  if (Contended != 0) {
    // An exchange open: refused until its bound has passed, as any contender is.
    if (!BoundPassed(Contended)) return FALSE;
    return IpmiProtocolBeginUnload();
  }
  return TRUE;
}

VOID IpmiProtocolEndUnload(BOOLEAN Unloaded) {
  if (!Unloaded) Guard.Unloading = FALSE;
}

constexpr UINT32 RequestHeaderBytes = 2;   // NetFn/LUN, Cmd
constexpr UINT32 ResponseHeaderBytes = 3;  // NetFn/LUN, Cmd, completion code
// The request's first byte holds NetFn in bits 7:2 and the LUN in bits 1:0:
// a larger value would spill into the other field and run another command.
constexpr UINT8 NetFnMax = 0x3F;
constexpr UINT8 LunMax = 3;

// The frame work of SendCommand and ReceiveResponse. Inline, as are the guard
// and the allocator, so that an exchange makes no call of the driver's own
// but the transfers: that was 4 % of Get Device ID under QEMU's TCG.
[[gnu::always_inline]] static inline EFI_STATUS SendFrame(UINT8 NetFn, UINT8 Lun, UINT8 Cmd,
                                                         UINT8 *Data, UINT32 DataSize) {
  UINT32 Length = DataSize + RequestHeaderBytes;
  auto *Frame = static_cast<UINT8 *>(PoolAllocate(Length));  // filled whole below
  if (Frame == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  Frame[0] = (UINT8)((NetFn << 2) | Lun);
  Frame[1] = Cmd;
  CopyBytes(Frame + RequestHeaderBytes, Data, DataSize);
  IPMI_TRANSFER_TARGET Target;
  const IPMI_TRANSPORT *Transport = SystemInterfaceForTransfer(&Target);
  EFI_STATUS Status =
      Transport != nullptr ? Transport->Write(&Target, Frame, Length) : IPMI_ERROR_STATE;
  PoolFree(Frame);
  return Status;
}

[[gnu::always_inline]] static inline EFI_STATUS ReceiveFrame(UINT8 *NetFn, UINT8 *Lun, UINT8 *Cmd,
                                                            UINT8 *CompletionCode, UINT8 *Data,
                                                            UINT32 *DataSize) {
  UINT32 Capacity = *DataSize + ResponseHeaderBytes;
  auto *Buffer = static_cast<UINT8 *>(PoolAllocate(Capacity));
  if (Buffer == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  // The transfers fill the bytes they report; the header is read even from a
  // frame too short to carry it, and then reads as zeros.
  for (UINT32 Index = 0; Index < ResponseHeaderBytes; Index++) Buffer[Index] = 0;
  IPMI_TRANSFER_TARGET Target;
  const IPMI_TRANSPORT *Transport = SystemInterfaceForTransfer(&Target);
  UINT32 Received = 0;
  EFI_STATUS Status = Transport != nullptr ? Transport->Read(&Target, Buffer, Capacity, &Received)
                                           : IPMI_ERROR_STATE;
  if (Status != EFI_SUCCESS) {
    PoolFree(Buffer);
    return Status;
  }
  *Cmd = Buffer[1];
  *CompletionCode = Buffer[2];
  if (Received < ResponseHeaderBytes) {
    PoolFree(Buffer);
    return IPMI_ERROR_STATE;
  }
  CopyBytes(Data, Buffer + ResponseHeaderBytes, Received - ResponseHeaderBytes);
  *DataSize = Received - ResponseHeaderBytes;
  *NetFn = Buffer[0] >> 2;
  *Lun = Buffer[0] & 3;
  PoolFree(Buffer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SendCommand(IPMI_TRANSPORT_PROTOCOL *, UINT8 NetFn, UINT8 Lun, UINT8 Cmd,
                              UINT8 *Data, UINT32 DataSize) {
  // A frame length that does not fit 32 bits would wrap to a tiny buffer.
  if (DataSize > 0xFFFFFFFFU - RequestHeaderBytes || (Data == nullptr && DataSize != 0) ||
      NetFn > NetFnMax || Lun > LunMax) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_TPL Tpl;
  EFI_STATUS Status = GuardEnter(GuardSend, &Tpl);
  if (Status != EFI_SUCCESS) {
    return Status;
  }
  Status = SendFrame(NetFn, Lun, Cmd, Data, DataSize);
  GuardLeave(GuardSend, Tpl, Status);
  return Status;
}

EFI_STATUS EFIAPI ReceiveResponse(IPMI_TRANSPORT_PROTOCOL *, UINT8 *NetFn, UINT8 *Lun,
                                  UINT8 *Cmd, UINT8 *CompletionCode, UINT8 *Data,
                                  UINT32 *DataSize) {
  if (NetFn == nullptr || Lun == nullptr || Cmd == nullptr || CompletionCode == nullptr ||
      DataSize == nullptr || (Data == nullptr && *DataSize != 0) ||
      *DataSize > 0xFFFFFFFFU - ResponseHeaderBytes) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_TPL Tpl;
  EFI_STATUS Status = GuardEnter(GuardReceive, &Tpl);
  if (Status != EFI_SUCCESS) {
    return Status;
  }
  Status = ReceiveFrame(NetFn, Lun, Cmd, CompletionCode, Data, DataSize);
  GuardLeave(GuardReceive, Tpl, Status);
  return Status;
}

EFI_STATUS EFIAPI WaitForSignal(IPMI_TRANSPORT_PROTOCOL *, UINT8 Selector, UINT32 Timeout) {
  // OBF belongs to the exchange in progress; SMS_ATN only reads the status.
  GUARD_USE Use = Selector == IPMI_SIGNAL_OBF ? GuardWaitObf : GuardWaitAttention;
  EFI_TPL Tpl;
  EFI_STATUS Status = GuardEnter(Use, &Tpl);
  if (Status != EFI_SUCCESS) {
    return Status;
  }
  // No interface choice here: a signal wait is no request.
  IPMI_TRANSFER_TARGET Target;
  SYSTEM_INTERFACE_SIGNAL_WAIT Wait = SystemInterfaceForSignal(&Target);
  Status = Wait(&Target, Selector, Timeout) ? EFI_SUCCESS : EFI_TIMEOUT;
  GuardLeave(Use, Tpl, Status);
  return Status;
}

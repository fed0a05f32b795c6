// The "bench" mode: what one exchange through IPMI_TRANSPORT_PROTOCOL costs
// next to the same exchange written directly against the KCS ports, in TSC
// ticks, in one boot and interleaved so that both see the same machine. A
// report, run by bench/run-bench.sh; its lines start with "BENCH ".
//
// The direct exchange uses inline in/out instructions and the fewest
// accesses KCS allows (IPMI v2.0, 9.15): one status read after each write,
// which shows IBF, OBF and the state at once, and no other read unless the
// BMC is still busy. The driver's accesses and firmware calls for one
// exchange are counted by wrapping the root bridge's and CPU I/O 2's Io
// members and the Boot Services it calls, then priced with unit costs
// measured in the same boot. The "bench-ssif" mode times and counts the same
// exchange on SSIF (see RunSsifBench).
#include "FirmwareTest.h"
#include "hw/CpuIo2.h"
#include "hw/SmbusHc.h"
#include "ipmi/Kcs.h"

namespace fwtest {
namespace {

EFI_GUID RootBridgeGuid = EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_GUID;
EFI_GUID CpuIo2Guid = EFI_CPU_IO2_PROTOCOL_GUID;
EFI_GUID SmbusHcGuid = EFI_SMBUS_HC_PROTOCOL_GUID;

using kcs::Ibf, kcs::Obf, kcs::StateMask, kcs::IdleState, kcs::ReadState, kcs::WriteState;
// Polls before a direct exchange gives up: far beyond any answer QEMU's BMC
// takes, and no timer, so that the baseline carries no firmware calls.
constexpr UINT32 PollLimit = 1000000;

constexpr UINT32 BenchPairs = 400;
constexpr UINT32 LengthPairs = 60;
constexpr UINT32 MaxFrame = 64;

inline UINT8 InB(UINT16 Port) {
  UINT8 Value;
  __asm__ __volatile__("inb %1, %0" : "=a"(Value) : "Nd"(Port));
  return Value;
}
inline VOID OutB(UINT16 Port, UINT8 Value) {
  __asm__ __volatile__("outb %0, %1" : : "a"(Value), "Nd"(Port));
}

// The host side of KCS with no more accesses than the handshake needs.
class DirectKcs {
 public:
  explicit DirectKcs(UINT16 Base) : Data_(Base), Status_((UINT16)(Base + 1)) {}

  // Sends Frame and reads the response frame into Response; FALSE on any
  // protocol error or when the BMC does not answer.
  BOOLEAN Exchange(const UINT8 *Frame, UINT32 Length, UINT8 *Response, UINT32 Capacity,
                   UINT32 *Received) {
    Reads = Writes = StatusReads = 0;
    UINT8 Status;
    if (!WaitIbfClear(&Status)) return FALSE;
    if (Status & Obf) ReadData();  // a stale byte would be taken for the answer
    WriteCommand(kcs::WriteStart);
    for (UINT32 Index = 0; Index < Length; Index++) {
      if (Index + 1 == Length) {
        if (!WaitWriteState()) return FALSE;
        WriteCommand(kcs::WriteEnd);
      }
      if (!WaitWriteState()) return FALSE;
      WriteData(Frame[Index]);
    }
    *Received = 0;
    for (UINT32 Poll = 0; Poll < PollLimit; Poll++) {
      Status = ReadStatus();
      if ((Status & Ibf) || !(Status & Obf)) {
        // The BMC still takes the last byte or prepares the next one; a
        // write state lingers until it has taken the request.
        if ((Status & StateMask) == ReadState || (Status & StateMask) == IdleState ||
            (Status & StateMask) == WriteState) {
          continue;
        }
        return FALSE;
      }
      if ((Status & StateMask) == IdleState) {
        ReadData();  // the dummy byte that ends the transfer
        return TRUE;
      }
      if ((Status & StateMask) != ReadState || *Received == Capacity) return FALSE;
      Response[(*Received)++] = ReadData();
      WriteData(kcs::Read);
      Poll = 0;
    }
    return FALSE;
  }

  UINT32 Reads = 0, Writes = 0, StatusReads = 0;

 private:
  UINT8 ReadStatus() {
    Reads++;
    StatusReads++;
    return InB(Status_);
  }
  UINT8 ReadData() {
    Reads++;
    return InB(Data_);
  }
  VOID WriteCommand(UINT8 Value) {
    Writes++;
    OutB(Status_, Value);
  }
  VOID WriteData(UINT8 Value) {
    Writes++;
    OutB(Data_, Value);
  }
  BOOLEAN WaitIbfClear(UINT8 *Status) {
    for (UINT32 Poll = 0; Poll < PollLimit; Poll++) {
      *Status = ReadStatus();
      if (!(*Status & Ibf)) return TRUE;
    }
    return FALSE;
  }
  BOOLEAN WaitWriteState() {
    UINT8 Status;
    if (!WaitIbfClear(&Status) || (Status & StateMask) != WriteState) return FALSE;
    if (Status & Obf) ReadData();
    return TRUE;
  }

  UINT16 Data_, Status_;
};

// The same exchange making exactly the firmware calls the KCS handshake as
// the driver is built to run it needs: every access through the root bridge,
// one status read per step while its condition holds at once (it shows IBF,
// OBF and the state together; reads against the TSC while it does not), the
// data port read only for a byte, and one zero-filled pool buffer for the
// request and one for the response.
// The driver's cost is judged against this floor, not against in/out. With
// GuardTpl, each of the two calls also makes the one RaiseTPL/RestoreTPL pair
// that taking the interface for a call needs where timer callbacks may call
// the protocol too: the floor of a driver that shares the BMC safely.
class FloorKcs {
 public:
  FloorKcs(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge, UINT16 Base)
      : Bridge_(RootBridge), Data_(Base), Status_((UINT64)Base + 1) {}

  BOOLEAN Exchange(UINT8 NetFn, UINT8 Cmd, UINT8 *Response, UINT32 Capacity, UINT32 *Received,
                   BOOLEAN GuardTpl) {
    if (GuardTpl) BS->RestoreTPL(BS->RaiseTPL(TPL_HIGH_LEVEL));
    UINT8 *Frame = Allocate(2);
    if (Frame == nullptr) return FALSE;
    Frame[0] = (UINT8)(NetFn << 2);
    Frame[1] = Cmd;
    BOOLEAN Sent = Write(Frame, 2);
    BS->FreePool(Frame);
    if (!Sent) return FALSE;
    if (GuardTpl) BS->RestoreTPL(BS->RaiseTPL(TPL_HIGH_LEVEL));
    UINT8 *Buffer = Allocate(Capacity);
    if (Buffer == nullptr) return FALSE;
    BOOLEAN Read = this->Read(Buffer, Capacity, Received);
    for (UINT32 Index = 0; Read && Index < *Received; Index++) Response[Index] = Buffer[Index];
    BS->FreePool(Buffer);
    return Read;
  }

 private:
  UINT8 *Allocate(UINT32 Size) {
    VOID *Block = nullptr;
    if (EFI_ERROR(BS->AllocatePool(EfiBootServicesData, Size, &Block))) return nullptr;
    ZeroMem(Block, Size);
    return static_cast<UINT8 *>(Block);
  }
  UINT8 In(UINT64 Port) {
    UINT64 Value = 0;
    Bridge_->Io.Read(Bridge_, EfiPciIoWidthUint8, Port, 1, &Value);
    return (UINT8)Value;
  }
  VOID Out(UINT64 Port, UINT8 Value) {
    UINT64 Wide = Value;
    Bridge_->Io.Write(Bridge_, EfiPciIoWidthUint8, Port, 1, &Wide);
  }
  // A wait makes no firmware call while its condition holds at the first
  // read; one that must wait polls the status against the TSC. *Status is
  // the last read.
  BOOLEAN Wait(UINT8 Mask, UINT8 Want, UINT8 *Status) {
    if (((*Status = In(Status_)) & Mask) == Want) return TRUE;
    UINT64 Start = ReadTsc(), Limit = (UINT64)kcs::BufferWaitTimeout * TscTicksPerMs();
    while (ReadTsc() - Start < Limit) {
      if (((*Status = In(Status_)) & Mask) == Want) return TRUE;
    }
    return FALSE;
  }
  BOOLEAN Step() {
    UINT8 Status;
    if (!Wait(Ibf, 0, &Status) || (Status & StateMask) != WriteState) return FALSE;
    if (Status & Obf) In(Data_);
    return TRUE;
  }
  BOOLEAN Write(const UINT8 *Frame, UINT32 Length) {
    UINT8 Status;
    if (!Wait(Ibf, 0, &Status)) return FALSE;
    if (Status & Obf) In(Data_);
    Out(Status_, kcs::WriteStart);
    if (!Step()) return FALSE;
    for (UINT32 Index = 0; Index + 1 < Length; Index++) {
      Out(Data_, Frame[Index]);
      if (!Step()) return FALSE;
    }
    Out(Status_, kcs::WriteEnd);
    if (!Step()) return FALSE;
    Out(Data_, Frame[Length - 1]);
    return TRUE;
  }
  BOOLEAN Read(UINT8 *Buffer, UINT32 Length, UINT32 *Received) {
    *Received = 0;
    for (;;) {
      UINT8 Status;
      if (!Wait(Ibf, 0, &Status)) return FALSE;
      UINT8 State = Status & StateMask;
      BOOLEAN Offered = (Status & Obf) != 0;
      if (State == IdleState) {
        if (!Offered && !Wait(Obf, Obf, &Status)) return FALSE;
        In(Data_);
        return TRUE;
      }
      if (State != ReadState || *Received == Length || (!Offered && !Wait(Obf, Obf, &Status)))
        return FALSE;
      Buffer[(*Received)++] = In(Data_);
      Out(Data_, kcs::Read);
    }
  }

  EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *Bridge_;
  UINT64 Data_, Status_;
};

// ---- statistics ----

struct STATS {
  UINT64 Median, Min, Mean;
};

STATS Summarise(UINT64 *Samples, UINT32 Count) {
  for (UINT32 I = 1; I < Count; I++) {
    UINT64 V = Samples[I];
    UINT32 J = I;
    for (; J > 0 && Samples[J - 1] > V; J--) Samples[J] = Samples[J - 1];
    Samples[J] = V;
  }
  UINT64 Sum = 0;
  for (UINT32 I = 0; I < Count; I++) Sum += Samples[I];
  return {Samples[Count / 2], Samples[0], Sum / Count};
}

// Ratio A/B as a fixed-point number with two decimals, printed "%ld.%02ld".
struct RATIO {
  UINT64 Whole, Hundredths;
};
RATIO Ratio(UINT64 A, UINT64 B) {
  UINT64 R = B ? (A * 100 + B / 2) / B : 0;
  return {R / 100, R % 100};
}

// The median of the ratios A[I]/B[I] of samples taken side by side. The host
// that runs QEMU slows down in bursts, which fall on both samples of a pair
// alike but can move the median of one column more than the other's; each
// pair's own ratio cancels them. Call before the columns are sorted.
RATIO PairedRatio(const UINT64 *A, const UINT64 *B, UINT32 Count) {
  static UINT64 Ratios[BenchPairs];
  if (Count > BenchPairs) Count = BenchPairs;
  for (UINT32 I = 0; I < Count; I++) Ratios[I] = B[I] ? (A[I] * 10000 + B[I] / 2) / B[I] : 0;
  UINT64 R = (Summarise(Ratios, Count).Median + 50) / 100;
  return {R / 100, R % 100};
}

// Median cost of one Op in ticks: median of batches of BatchOps.
template <typename OP>
UINT64 UnitCost(OP Op) {
  constexpr UINT32 Batches = 63, BatchOps = 16;
  UINT64 Samples[Batches];
  for (UINT32 B = 0; B < Batches; B++) {
    UINT64 Start = ReadTsc();
    for (UINT32 I = 0; I < BatchOps; I++) Op();
    Samples[B] = ReadTsc() - Start;
  }
  return Summarise(Samples, Batches).Median / BatchOps;
}

// ---- counting the driver's calls ----

struct CALL_COUNTS {
  UINT32 RootBridgeRead, RootBridgeWrite, CpuIoRead, CpuIoWrite;
  UINT32 StatusReads;  // root bridge reads of the KCS status port
  UINT32 CreateEvent, SetTimer, CheckEvent, CloseEvent, AllocatePool, FreePool;
  UINT32 SmbusExecute;  // EFI_SMBUS_HC_PROTOCOL.Execute, where Smbus is set
};
CALL_COUNTS Counted;
UINT64 CountedStatusPort;

EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge;
EFI_CPU_IO2_PROTOCOL *CpuIo;
EFI_SMBUS_HC_PROTOCOL *Smbus;
EFI_SMBUS_HC_EXECUTE_OPERATION SmbusExecute;
EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_IO_MEM RootBridgeRead, RootBridgeWrite;
EFI_CPU_IO_PROTOCOL_IO_MEM CpuIoRead, CpuIoWrite;
EFI_CREATE_EVENT CreateEvent;
EFI_SET_TIMER SetTimer;
EFI_CHECK_EVENT CheckEvent;
EFI_CLOSE_EVENT CloseEvent;
EFI_ALLOCATE_POOL AllocatePool;
EFI_FREE_POOL FreePool_;

EFI_STATUS EFIAPI CountRootBridgeRead(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *This,
                                      EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width, UINT64 Address,
                                      UINTN Count, VOID *Buffer) {
  Counted.RootBridgeRead++;
  Counted.StatusReads += Address == CountedStatusPort;
  return RootBridgeRead(This, Width, Address, Count, Buffer);
}
EFI_STATUS EFIAPI CountRootBridgeWrite(EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *This,
                                       EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL_WIDTH Width, UINT64 Address,
                                       UINTN Count, VOID *Buffer) {
  Counted.RootBridgeWrite++;
  return RootBridgeWrite(This, Width, Address, Count, Buffer);
}
EFI_STATUS EFIAPI CountCpuIoRead(EFI_CPU_IO2_PROTOCOL *This, EFI_CPU_IO_PROTOCOL_WIDTH Width,
                                 UINT64 Address, UINTN Count, VOID *Buffer) {
  Counted.CpuIoRead++;
  return CpuIoRead(This, Width, Address, Count, Buffer);
}
EFI_STATUS EFIAPI CountCpuIoWrite(EFI_CPU_IO2_PROTOCOL *This, EFI_CPU_IO_PROTOCOL_WIDTH Width,
                                  UINT64 Address, UINTN Count, VOID *Buffer) {
  Counted.CpuIoWrite++;
  return CpuIoWrite(This, Width, Address, Count, Buffer);
}
EFI_STATUS EFIAPI CountCreateEvent(UINT32 Type, EFI_TPL Tpl, EFI_EVENT_NOTIFY Notify,
                                   VOID *Context, EFI_EVENT *Event) {
  Counted.CreateEvent++;
  return CreateEvent(Type, Tpl, Notify, Context, Event);
}
EFI_STATUS EFIAPI CountSetTimer(EFI_EVENT Event, EFI_TIMER_DELAY Type, UINT64 Time) {
  Counted.SetTimer++;
  return SetTimer(Event, Type, Time);
}
EFI_STATUS EFIAPI CountCheckEvent(EFI_EVENT Event) {
  Counted.CheckEvent++;
  return CheckEvent(Event);
}
EFI_STATUS EFIAPI CountCloseEvent(EFI_EVENT Event) {
  Counted.CloseEvent++;
  return CloseEvent(Event);
}
EFI_STATUS EFIAPI CountAllocatePool(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  Counted.AllocatePool++;
  return AllocatePool(Type, Size, Buffer);
}
EFI_STATUS EFIAPI CountFreePool(VOID *Buffer) {
  Counted.FreePool++;
  return FreePool_(Buffer);
}

EFI_STATUS EFIAPI CountSmbusExecute(const EFI_SMBUS_HC_PROTOCOL *This,
                                    EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                    EFI_SMBUS_DEVICE_COMMAND Command,
                                    EFI_SMBUS_OPERATION Operation, BOOLEAN PecCheck,
                                    UINTN *Length, VOID *Buffer) {
  Counted.SmbusExecute++;
  return SmbusExecute(This, SlaveAddress, Command, Operation, PecCheck, Length, Buffer);
}

// The wrappers stay in place only around Op; nothing else runs meanwhile.
template <typename OP>
CALL_COUNTS CountCalls(OP Op) {
  Counted = {};
  RootBridgeRead = RootBridge->Io.Read, RootBridgeWrite = RootBridge->Io.Write;
  CpuIoRead = CpuIo->Io.Read, CpuIoWrite = CpuIo->Io.Write;
  CreateEvent = BS->CreateEvent, SetTimer = BS->SetTimer, CheckEvent = BS->CheckEvent;
  CloseEvent = BS->CloseEvent, AllocatePool = BS->AllocatePool, FreePool_ = BS->FreePool;
  RootBridge->Io.Read = CountRootBridgeRead, RootBridge->Io.Write = CountRootBridgeWrite;
  CpuIo->Io.Read = CountCpuIoRead, CpuIo->Io.Write = CountCpuIoWrite;
  BS->CreateEvent = CountCreateEvent, BS->SetTimer = CountSetTimer;
  BS->CheckEvent = CountCheckEvent, BS->CloseEvent = CountCloseEvent;
  BS->AllocatePool = CountAllocatePool, BS->FreePool = CountFreePool;
  if (Smbus != nullptr) SmbusExecute = Smbus->Execute, Smbus->Execute = CountSmbusExecute;
  Op();
  if (Smbus != nullptr) Smbus->Execute = SmbusExecute;
  RootBridge->Io.Read = RootBridgeRead, RootBridge->Io.Write = RootBridgeWrite;
  CpuIo->Io.Read = CpuIoRead, CpuIo->Io.Write = CpuIoWrite;
  BS->CreateEvent = CreateEvent, BS->SetTimer = SetTimer, BS->CheckEvent = CheckEvent;
  BS->CloseEvent = CloseEvent, BS->AllocatePool = AllocatePool, BS->FreePool = FreePool_;
  return Counted;
}

// ---- the exchanges ----

struct REQUEST {
  const CHAR16 *Name;
  UINT8 NetFn, Cmd;
  UINT8 Data[16];
  UINT32 DataSize;
};

const REQUEST GetDeviceId = {W("Get Device ID"), NetFnApp, CmdGetDeviceId, {}, 0};

// Through the protocol; returns the response frame length, 0 on failure or a
// nonzero completion code.
UINT32 ProtocolExchange(IPMI_TRANSPORT_PROTOCOL *Ipmi, const REQUEST &R) {
  UINT8 Data[16];
  for (UINT32 I = 0; I < R.DataSize; I++) Data[I] = R.Data[I];
  UINT8 NetFn, Lun, Cmd, Cc, Response[MaxFrame];
  UINT32 Size = sizeof(Response);
  if (Ipmi->SendCommand(Ipmi, R.NetFn, 0, R.Cmd, R.DataSize ? Data : nullptr, R.DataSize) !=
          EFI_SUCCESS ||
      Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &Cc, Response, &Size) != EFI_SUCCESS ||
      Cc != 0) {
    return 0;
  }
  return Size + 3;
}

UINT32 DirectExchange(DirectKcs &Kcs, const REQUEST &R, UINT8 *Response) {
  UINT8 Frame[2 + sizeof(R.Data)] = {(UINT8)(R.NetFn << 2), R.Cmd};
  for (UINT32 I = 0; I < R.DataSize; I++) Frame[2 + I] = R.Data[I];
  UINT32 Received = 0;
  if (!Kcs.Exchange(Frame, 2 + R.DataSize, Response, MaxFrame, &Received) || Received < 3 ||
      Response[2] != 0) {
    return 0;
  }
  return Received;
}

struct PAIR {
  STATS Protocol, Direct;
  RATIO Ratio;  // protocol/direct, the median of the pairs' own
  UINT32 ProtocolFailures, DirectFailures;
  UINT32 Frame;  // response frame bytes
};

// Interleaved, alternating which goes first, so that drift and caching
// effects fall on both alike. Direct(R) makes the exchange without the
// protocol and returns its response frame bytes, 0 on failure.
template <typename DIRECT>
PAIR MeasurePair(IPMI_TRANSPORT_PROTOCOL *Ipmi, DIRECT Direct, const REQUEST &R, UINT32 Pairs,
                 UINT64 *ProtocolTicks, UINT64 *DirectTicks) {
  PAIR P = {};
  for (UINT32 I = 0; I < Pairs; I++) {
    for (UINT32 Turn = 0; Turn < 2; Turn++) {
      UINT64 Start = ReadTsc();
      if ((Turn ^ (I & 1)) == 0) {
        UINT32 Frame = ProtocolExchange(Ipmi, R);
        ProtocolTicks[I] = ReadTsc() - Start;
        P.ProtocolFailures += Frame == 0;
        P.Frame = Frame;
      } else {
        UINT32 Frame = Direct(R);
        DirectTicks[I] = ReadTsc() - Start;
        P.DirectFailures += Frame == 0;
      }
    }
  }
  P.Ratio = PairedRatio(ProtocolTicks, DirectTicks, Pairs);
  P.Protocol = Summarise(ProtocolTicks, Pairs);
  P.Direct = Summarise(DirectTicks, Pairs);
  return P;
}

// The two I/O services whose calls CountCalls counts.
BOOLEAN LocateIo(Check &C) {
  C.Status(W("root bridge I/O"), BS->LocateProtocol(&RootBridgeGuid, nullptr, (VOID **)&RootBridge),
           EFI_SUCCESS);
  C.Status(W("CPU I/O 2"), BS->LocateProtocol(&CpuIo2Guid, nullptr, (VOID **)&CpuIo),
           EFI_SUCCESS);
  return C.Ok();
}

// Both ways must get the same answer before their costs mean anything.
BOOLEAN SameAnswer(const TEST_MODE &Mode, UINT32 ProtocolFrame, const UINT8 *Direct,
                   UINT32 DirectFrame) {
  Check C(W("bench-same-answer"));
  C.Equal(W("protocol response frame bytes"), ProtocolFrame, 3 + Mode.Bmc->DeviceIdSize);
  if (C.Equal(W("direct response frame bytes"), DirectFrame, 3 + Mode.Bmc->DeviceIdSize)) {
    C.Equal(W("direct completion code"), Direct[2], 0);
    C.Bytes(W("direct data"), Direct + 3, DirectFrame - 3, Mode.Bmc->DeviceId,
            Mode.Bmc->DeviceIdSize);
  }
  return C.Ok();
}

VOID CheckExchanged(const PAIR &P) {
  Check C(W("bench-exchanges"));
  C.Equal(W("failed protocol exchanges"), P.ProtocolFailures, 0);
  C.Equal(W("failed direct exchanges"), P.DirectFailures, 0);
}

// Prints the median, min and mean of a column under the ticks heading.
VOID PrintStats(const CHAR16 *Name, const STATS &S) {
  Print(W("BENCH   %s"), Name);
  for (UINTN Pad = StrLen(Name); Pad < 26; Pad++) Print(W(" "));
  Print(W(" %9ld %8ld %8ld\n"), S.Median, S.Min, S.Mean);
}

// Get Device ID (or any request that fits one block, answered in one) as the
// fewest SSIF transactions (IPMI v2.0, 12.x): a single-part write (02h) and a
// single-part read (03h), straight through EFI_SMBUS_HC_PROTOCOL.Execute.
UINT32 DirectSsifExchange(UINT8 Address, const REQUEST &R, UINT8 *Response) {
  EFI_SMBUS_DEVICE_ADDRESS Slave = {};
  Slave.SmbusDeviceAddress = Address;
  UINT8 Block[SmbusBlockMax] = {(UINT8)(R.NetFn << 2), R.Cmd};
  for (UINT32 I = 0; I < R.DataSize; I++) Block[2 + I] = R.Data[I];
  UINTN Length = 2 + R.DataSize;
  if (Smbus->Execute(Smbus, Slave, 0x02, EfiSmbusWriteBlock, FALSE, &Length, Block) != EFI_SUCCESS)
    return 0;
  Length = SmbusBlockMax;
  if (Smbus->Execute(Smbus, Slave, 0x03, EfiSmbusReadBlock, FALSE, &Length, Response) !=
          EFI_SUCCESS ||
      Length < 3 || Response[2] != 0) {
    return 0;
  }
  return (UINT32)Length;
}

UINT64 Percent(UINT64 Part, UINT64 Whole) { return Whole ? (Part * 100 + Whole / 2) / Whole : 0; }

}  // namespace

VOID RunBench(const TEST_MODE &Mode) {
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  {
    Check C(W("io-services"));
    if (!LocateIo(C)) return;
  }
  DirectKcs Kcs(Ipmi->KcsBaseAddress);
  UINT64 PerMs = TscTicksPerMs();

  // Both ways must get the same answer before their costs mean anything. The
  // protocol's first exchange also chooses the interface: it is not counted.
  UINT8 Direct[MaxFrame];
  UINT32 DirectFrame = DirectExchange(Kcs, GetDeviceId, Direct);
  UINT32 DirectReads = Kcs.Reads, DirectWrites = Kcs.Writes, DirectStatusReads = Kcs.StatusReads;
  UINT32 ProtocolFrame = ProtocolExchange(Ipmi, GetDeviceId);
  CountedStatusPort = (UINT64)Ipmi->KcsBaseAddress + 1;
  CALL_COUNTS Driver = CountCalls([&] { ProtocolExchange(Ipmi, GetDeviceId); });
  if (!SameAnswer(Mode, ProtocolFrame, Direct, DirectFrame)) return;

  static UINT64 ProtocolTicks[BenchPairs], DirectTicks[BenchPairs];
  UINT8 Response[MaxFrame];
  auto OnPorts = [&](const REQUEST &R) { return DirectExchange(Kcs, R, Response); };
  PAIR Main = MeasurePair(Ipmi, OnPorts, GetDeviceId, BenchPairs, ProtocolTicks, DirectTicks);
  CheckExchanged(Main);

  // Unit costs, on the status port (reading it changes nothing at the BMC).
  const UINT16 StatusPort = (UINT16)(Ipmi->KcsBaseAddress + 1);
  UINT64 Byte = 0;
  UINT64 CostIn = UnitCost([&] { InB(StatusPort); });
  UINT64 CostCpuIo = UnitCost(
      [&] { CpuIo->Io.Read(CpuIo, EfiCpuIoWidthUint8, StatusPort, 1, &Byte); });
  UINT64 CostRootBridge = UnitCost(
      [&] { RootBridge->Io.Read(RootBridge, EfiPciIoWidthUint8, StatusPort, 1, &Byte); });
  UINT64 CostTimer = UnitCost([&] {
    EFI_EVENT Timer;
    if (!EFI_ERROR(BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Timer))) {
      BS->SetTimer(Timer, TimerRelative, 50000000);
      BS->CloseEvent(Timer);
    }
  });
  EFI_EVENT Armed = nullptr;
  BS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Armed);
  BS->SetTimer(Armed, TimerRelative, 50000000);
  UINT64 CostCheck = UnitCost([&] { BS->CheckEvent(Armed); });
  BS->CloseEvent(Armed);
  UINT64 CostPool = UnitCost([&] {
    VOID *Block;
    if (!EFI_ERROR(BS->AllocatePool(EfiBootServicesData, 32, &Block))) BS->FreePool(Block);
  });
  UINT64 CostTpl = UnitCost([&] { BS->RestoreTPL(BS->RaiseTPL(TPL_HIGH_LEVEL)); });

  // The driver against the floor without and with the guard's TPL calls,
  // interleaved as above, each of the three going first in turn.
  FloorKcs FloorExchange(RootBridge, Ipmi->KcsBaseAddress);
  static UINT64 GuardedTicks[BenchPairs];
  UINT32 FloorFailures = 0;
  for (UINT32 I = 0; I < BenchPairs; I++) {
    for (UINT32 Turn = 0; Turn < 3; Turn++) {
      UINT32 Which = (Turn + I) % 3;
      UINT64 Start = ReadTsc();
      if (Which == 2) {
        FloorFailures += ProtocolExchange(Ipmi, GetDeviceId) == 0;
        ProtocolTicks[I] = ReadTsc() - Start;
      } else {
        UINT8 Response[MaxFrame];
        UINT32 Received = 0;
        FloorFailures += !FloorExchange.Exchange(NetFnApp, CmdGetDeviceId, Response, MaxFrame,
                                                 &Received, Which == 1) ||
                         Received != ProtocolFrame;
        (Which == 1 ? GuardedTicks : DirectTicks)[I] = ReadTsc() - Start;
      }
    }
  }
  RATIO FloorRatio = PairedRatio(ProtocolTicks, DirectTicks, BenchPairs);
  RATIO GuardedRatio = PairedRatio(ProtocolTicks, GuardedTicks, BenchPairs);
  STATS FloorStats = Summarise(DirectTicks, BenchPairs);
  STATS GuardedStats = Summarise(GuardedTicks, BenchPairs);
  STATS AgainstFloor = Summarise(ProtocolTicks, BenchPairs);
  {
    Check C(W("bench-floor-exchanges"));
    C.Equal(W("failed exchanges"), FloorFailures, 0);
  }

  const UINT32 DriverAccesses = Driver.RootBridgeRead + Driver.RootBridgeWrite;
  const UINT32 DirectAccesses = DirectReads + DirectWrites;
  const UINT64 IoTicks = DriverAccesses * CostRootBridge;
  const UINT64 ExtraIoTicks = (DriverAccesses - DirectAccesses) * CostRootBridge;
  const UINT64 DispatchTicks = DirectAccesses * (CostRootBridge - CostIn);
  const UINT64 TimerTicks = Driver.CreateEvent * CostTimer + Driver.CheckEvent * CostCheck;
  const UINT64 PoolTicks = Driver.AllocatePool * CostPool;
  const UINT64 Estimate = IoTicks + TimerTicks + PoolTicks;
  RATIO MainRatio = Main.Ratio;

  Print(W("BENCH Get Device ID, OVMF under QEMU (TCG), QEMU's ipmi-bmc-sim on KCS 0x%x\n"),
        Ipmi->KcsBaseAddress);
  Print(W("BENCH %d interleaved pairs, TSC ticks (%ld ticks per us); each ratio is the median\n"),
        BenchPairs, PerMs / 1000);
  Print(W("BENCH of the pairs' own ratios\n"));
  Print(W("BENCH                                median      min     mean\n"));
  Print(W("BENCH   through the protocol      %9ld %8ld %8ld\n"), Main.Protocol.Median,
        Main.Protocol.Min, Main.Protocol.Mean);
  Print(W("BENCH   direct KCS (in/out)       %9ld %8ld %8ld\n"), Main.Direct.Median,
        Main.Direct.Min, Main.Direct.Mean);
  Print(W("BENCH   ratio protocol/direct     %6ld.%02ld   (goal: at most 1.50)\n"), MainRatio.Whole,
        MainRatio.Hundredths);
  Print(W("BENCH   the handshake's floor     %9ld %8ld %8ld   (same calls as prescribed,\n"),
        FloorStats.Median, FloorStats.Min, FloorStats.Mean);
  Print(W("BENCH   floor + guard's TPL calls %9ld %8ld %8ld    with and without a\n"),
        GuardedStats.Median, GuardedStats.Min, GuardedStats.Mean);
  Print(W("BENCH   through the protocol      %9ld %8ld %8ld    RaiseTPL/RestoreTPL per call,\n"),
        AgainstFloor.Median, AgainstFloor.Min, AgainstFloor.Mean);
  Print(W("BENCH                                                       interleaved)\n"));
  Print(W("BENCH   ratio protocol/floor      %6ld.%02ld   (goal: at most 1.05)\n"), FloorRatio.Whole,
        FloorRatio.Hundredths);
  Print(W("BENCH   ratio protocol/(floor + TPL) %3ld.%02ld\n"), GuardedRatio.Whole,
        GuardedRatio.Hundredths);
  Print(W("BENCH\n"));
  Print(W("BENCH One exchange (2-byte request, %d-byte response frame), counted:\n"),
        ProtocolFrame);
  Print(W("BENCH                                driver   direct\n"));
  Print(W("BENCH   status port reads           %6d   %6d\n"), Driver.StatusReads,
        DirectStatusReads);
  Print(W("BENCH   data port reads             %6d   %6d\n"),
        Driver.RootBridgeRead - Driver.StatusReads, DirectReads - DirectStatusReads);
  Print(W("BENCH   port writes                 %6d   %6d\n"), Driver.RootBridgeWrite,
        DirectWrites);
  Print(W("BENCH   root bridge Io.Read/Write   %6d        -\n"), DriverAccesses);
  Print(W("BENCH   CPU I/O 2 Io.Read/Write     %6d        -   (called by the root bridge)\n"),
        Driver.CpuIoRead + Driver.CpuIoWrite);
  Print(W("BENCH   CreateEvent/SetTimer/CloseEvent %2d/%d/%d   0\n"), Driver.CreateEvent,
        Driver.SetTimer, Driver.CloseEvent);
  Print(W("BENCH   CheckEvent                  %6d        0\n"), Driver.CheckEvent);
  Print(W("BENCH   AllocatePool/FreePool       %4d/%d        0\n"), Driver.AllocatePool,
        Driver.FreePool);
  Print(W("BENCH\n"));
  Print(W("BENCH Unit costs (median ticks): in %ld, CPU I/O 2 Io.Read %ld, root bridge Io.Read %ld,\n"),
        CostIn, CostCpuIo, CostRootBridge);
  Print(W("BENCH   CreateEvent+SetTimer+CloseEvent %ld, CheckEvent %ld, AllocatePool+FreePool %ld,\n"),
        CostTimer, CostCheck, CostPool);
  Print(W("BENCH   RaiseTPL+RestoreTPL %ld\n"), CostTpl);
  Print(W("BENCH Where the driver's ticks go (count x unit cost, share of the estimate):\n"));
  Print(W("BENCH   port accesses via root bridge %8ld  %3ld%%\n"), IoTicks,
        Percent(IoTicks, Estimate));
  Print(W("BENCH     of which: the %d accesses beyond the direct %d: %ld; root bridge dispatch\n"),
        DriverAccesses - DirectAccesses, DirectAccesses, ExtraIoTicks);
  Print(W("BENCH     instead of in/out on the %d: %ld; the %d in/out themselves: %ld\n"),
        DirectAccesses, DispatchTicks, DirectAccesses, DirectAccesses * CostIn);
  Print(W("BENCH   timer events per wait         %8ld  %3ld%%\n"), TimerTicks,
        Percent(TimerTicks, Estimate));
  Print(W("BENCH   pool allocation               %8ld  %3ld%%\n"), PoolTicks,
        Percent(PoolTicks, Estimate));
  Print(W("BENCH   estimate %ld, measured median %ld\n"), Estimate, Main.Protocol.Median);
  RATIO Floor = Ratio(DirectAccesses * CostRootBridge, Main.Direct.Median);
  Print(W("BENCH   the direct %d accesses through the root bridge, nothing else: %ld (ratio %ld.%02ld)\n"),
        DirectAccesses, DirectAccesses * CostRootBridge, Floor.Whole, Floor.Hundredths);
  Print(W("BENCH\n"));

  // Cost by message length: commands QEMU's BMC answers without side effects,
  // and Add SEL Entry into an emptied SEL (at most 2 * LengthPairs records),
  // which Get SEL Entry of the first record then reads.
  const REQUEST Rows[] = {
      {W("Get BMC Global Enables"), NetFnApp, 0x2F, {}, 0},
      {W("Get Watchdog Timer"), NetFnApp, 0x25, {}, 0},
      {W("Get Device ID"), NetFnApp, CmdGetDeviceId, {}, 0},
      {W("Get SEL Info"), NetFnStorage, 0x40, {}, 0},
      {W("Add SEL Entry"), NetFnStorage, CmdAddSelEntry,
       {0, 0, 0x02, 0, 0, 0, 0, 0x41, 0, 0x04, 0x12, 0x6B, 0x6F, 0xA1, 0xB2, 0xC3}, 16},
      {W("Get SEL Entry"), NetFnStorage, CmdGetSelEntry, {0, 0, 0, 0, 0, 0xFF}, 6},
  };
  constexpr UINT32 RowCount = sizeof(Rows) / sizeof(Rows[0]);
  constexpr UINT32 FirstRow = 0, LastNoDataRow = 3;  // the rows with a 2-byte request
  static UINT64 RowProtocol[LengthPairs], RowDirect[LengthPairs];
  PAIR Measured[RowCount];
  UINT32 RowFailures = 0;
  for (UINT32 Index = 0; Index < RowCount; Index++) {
    if (Rows[Index].Cmd == CmdAddSelEntry) {
      REQUEST Reserve = {W("Reserve SEL"), NetFnStorage, 0x42, {}, 0};
      UINT8 Answer[MaxFrame];
      if (DirectExchange(Kcs, Reserve, Answer) >= 5) {
        REQUEST Clear = {W("Clear SEL"), NetFnStorage, 0x47,
                         {Answer[3], Answer[4], 'C', 'L', 'R', 0xAA}, 6};
        DirectExchange(Kcs, Clear, Answer);
      }
    }
    Measured[Index] = MeasurePair(Ipmi, OnPorts, Rows[Index], LengthPairs, RowProtocol, RowDirect);
    RowFailures += Measured[Index].ProtocolFailures + Measured[Index].DirectFailures;
  }
  Print(W("BENCH Cost by message length (median ticks, %d pairs each; frame bytes: NetFn/LUN,\n"),
        LengthPairs);
  Print(W("BENCH Cmd[, completion code], data):\n"));
  Print(W("BENCH   command                  request  response   protocol    direct  ratio\n"));
  for (UINT32 Index = 0; Index < RowCount; Index++) {
    const PAIR &P = Measured[Index];
    RATIO R = P.Ratio;
    Print(W("BENCH   %s"), Rows[Index].Name);
    for (UINTN Pad = StrLen(Rows[Index].Name); Pad < 24; Pad++) Print(W(" "));
    Print(W(" %7d %9d %10ld %9ld %3ld.%02ld\n"), 2 + Rows[Index].DataSize, P.Frame,
          P.Protocol.Median, P.Direct.Median, R.Whole, R.Hundredths);
  }
  const PAIR &Short = Measured[FirstRow], &Long = Measured[LastNoDataRow];
  if (Long.Frame > Short.Frame) {
    UINT32 Bytes = Long.Frame - Short.Frame;
    Print(W("BENCH   each further response byte: protocol %ld ticks, direct %ld ticks\n"),
          (Long.Protocol.Median - Short.Protocol.Median) / Bytes,
          (Long.Direct.Median - Short.Direct.Median) / Bytes);
  }
  {
    Check C(W("bench-lengths"));
    C.Equal(W("failed exchanges"), RowFailures, 0);
  }
  CheckUnload(Image);
}

// SSIF: QEMU's smbus-ipmi at 42h on the ICH9 SMBus, SmbusHc.efi providing
// EFI_SMBUS_HC_PROTOCOL. The direct side is the fewest transactions through
// that protocol, so the ratio is what the SSIF layer adds; the register
// accesses are SmbusHc.efi's, counted at the root bridge.
VOID RunSsifBench(const TEST_MODE &Mode) {
  constexpr UINT8 SsifAddress = 0x42;
  EFI_HANDLE SmbusImage = nullptr;
  {
    Check C(W("load-smbushc"));
    if (!C.Status(W("LoadImage"), LoadBootFile(W("\\EFI\\BOOT\\SmbusHc.efi"), &SmbusImage),
                  EFI_SUCCESS) ||
        !C.Status(W("StartImage"), BS->StartImage(SmbusImage, nullptr, nullptr), EFI_SUCCESS)) {
      return;
    }
    C.Status(W("SMBus host controller"), BS->LocateProtocol(&SmbusHcGuid, nullptr, (VOID **)&Smbus),
             EFI_SUCCESS);
    if (!LocateIo(C)) return;
  }
  EFI_HANDLE Image = nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi =
      LoadAndCheckProtocol(Mode, W("load-driver"), W("protocol"), &Image);
  if (Ipmi == nullptr) return;
  UINT64 PerMs = TscTicksPerMs();

  // The protocol's first exchange also asks the BMC's capabilities: counted apart.
  UINT8 Direct[MaxFrame];
  UINT32 ProtocolFrame = 0, DirectFrame = 0;
  CALL_COUNTS First = CountCalls([&] { ProtocolFrame = ProtocolExchange(Ipmi, GetDeviceId); });
  CALL_COUNTS Driver = CountCalls([&] { ProtocolExchange(Ipmi, GetDeviceId); });
  CALL_COUNTS Fewest =
      CountCalls([&] { DirectFrame = DirectSsifExchange(SsifAddress, GetDeviceId, Direct); });
  if (!SameAnswer(Mode, ProtocolFrame, Direct, DirectFrame)) return;

  static UINT64 ProtocolTicks[BenchPairs], DirectTicks[BenchPairs];
  auto OnSmbus = [&](const REQUEST &R) { return DirectSsifExchange(SsifAddress, R, Direct); };
  PAIR Main = MeasurePair(Ipmi, OnSmbus, GetDeviceId, BenchPairs, ProtocolTicks, DirectTicks);
  CheckExchanged(Main);

  auto Accesses = [](const CALL_COUNTS &N) { return N.RootBridgeRead + N.RootBridgeWrite; };
  Print(W("BENCH Get Device ID, OVMF under QEMU (TCG), QEMU's ipmi-bmc-sim on SSIF (smbus-ipmi at\n"));
  Print(W("BENCH 42h on the ICH9 SMBus, SmbusHc.efi); %d interleaved pairs, TSC ticks (%ld ticks per\n"),
        BenchPairs, PerMs / 1000);
  Print(W("BENCH us); the ratio is the median of the pairs' own ratios\n"));
  Print(W("BENCH                                median      min     mean\n"));
  PrintStats(W("through the protocol"), Main.Protocol);
  PrintStats(W("direct: 2 Execute calls"), Main.Direct);
  Print(W("BENCH   ratio protocol/direct     %6ld.%02ld\n"), Main.Ratio.Whole, Main.Ratio.Hundredths);
  Print(W("BENCH One exchange (2-byte request, %d-byte response frame), counted:\n"), ProtocolFrame);
  Print(W("BENCH                                driver   direct\n"));
  Print(W("BENCH   SMBus Execute (transactions) %5d   %6d\n"), Driver.SmbusExecute,
        Fewest.SmbusExecute);
  Print(W("BENCH   ICH9 register reads         %6d   %6d   (root bridge Io.Read)\n"),
        Driver.RootBridgeRead, Fewest.RootBridgeRead);
  Print(W("BENCH   ICH9 register writes        %6d   %6d   (root bridge Io.Write)\n"),
        Driver.RootBridgeWrite, Fewest.RootBridgeWrite);
  Print(W("BENCH   CreateEvent/CheckEvent      %4d/%d      %d/%d\n"), Driver.CreateEvent,
        Driver.CheckEvent, Fewest.CreateEvent, Fewest.CheckEvent);
  Print(W("BENCH   AllocatePool/FreePool       %4d/%d      %d/%d\n"), Driver.AllocatePool,
        Driver.FreePool, Fewest.AllocatePool, Fewest.FreePool);
  if (Driver.SmbusExecute > Fewest.SmbusExecute) {
    Print(W("BENCH   (the BMC offers its last response again where it ought to NAK a read: the\n"));
    Print(W("BENCH   driver puts an exchange of another command between two of one command)\n"));
  }
  Print(W("BENCH The first exchange after the load, Get System Interface Capabilities asked before\n"));
  Print(W("BENCH   it and a read to learn whether the BMC offers a response again: %d transactions,\n"),
        First.SmbusExecute);
  Print(W("BENCH   %d register accesses\n"), Accesses(First));
  CheckUnload(Image);
  Smbus = nullptr;
  Check C(W("unload-smbushc"));
  C.Status(W("UnloadImage"), BS->UnloadImage(SmbusImage), EFI_SUCCESS);
}

}  // namespace fwtest

// Blocks to IPMI requests and back (IPMI v2.0 sections 22, 23, 26 and 28).
#include "tools/ipmi/config/ConfigBmc.h"

#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/tables/IpmiTables.h"

namespace {

// Every block a whole checkout reads: each user's, for as many users as IPMI
// allows, and the LAN, SOL, channel and chassis blocks (fewer than 64, one
// per parameter at most).
constexpr UINT8 UserBlockKinds = BlockUserSessionLimit - BlockUserAccess + 1;
constexpr UINTN MaxBlocks = ConfigMaxUsers * UserBlockKinds + 64;

struct EXCHANGE {
  UINT8 NetFn, Cmd;
  UINT8 Request[24];
  UINT8 RequestSize;
  UINT8 Skip;  // response bytes before the block's
};

const CHAR16 *Name(CONFIG_BLOCK_KIND Kind) {
  switch (Kind) {
    case BlockLan: return EFI_TEXT("Get LAN Configuration Parameters");
    case BlockSol: return EFI_TEXT("Get SOL Configuration Parameters");
    case BlockChannelVolatile:
    case BlockChannelNonVolatile: return EFI_TEXT("Get Channel Access");
    case BlockUserAccess:
    case BlockUserEnable: return EFI_TEXT("Get User Access");
    case BlockUserName: return EFI_TEXT("Get User Name");
    case BlockUserPayload: return EFI_TEXT("Get User Payload Access");
    case BlockPowerPolicy: return EFI_TEXT("Get Chassis Status");
    case BlockBootFlags: return EFI_TEXT("Get System Boot Options");
    default: return EFI_TEXT("read");
  }
}

// The Get request of a block and where its bytes are in the answer; FALSE
// for a block no command reads.
BOOLEAN GetRequest(const CONFIG_BMC *Bmc, const CONFIG_BLOCK *Block, EXCHANGE *X) {
  UINT8 Ch = Bmc->Channel, I = Block->Index;
  auto Set = [X](UINT8 NetFn, UINT8 Cmd, UINT8 Skip, UINT8 Size, UINT8 B0 = 0, UINT8 B1 = 0,
                 UINT8 B2 = 0, UINT8 B3 = 0) {
    X->NetFn = NetFn;
    X->Cmd = Cmd;
    X->Skip = Skip;
    X->RequestSize = Size;
    X->Request[0] = B0, X->Request[1] = B1, X->Request[2] = B2, X->Request[3] = B3;
  };
  switch (Block->Kind) {
    case BlockLan: Set(IpmiNetFnTransport, IpmiCmdGetLanConfig, 1, 4, Ch, I); return TRUE;
    case BlockSol: Set(IpmiNetFnTransport, IpmiCmdGetSolConfig, 1, 4, Ch, I); return TRUE;
    case BlockChannelVolatile: Set(IpmiNetFnApp, IpmiCmdGetChannelAccess, 0, 2, Ch, IpmiAccessVolatile); return TRUE;
    case BlockChannelNonVolatile:
      Set(IpmiNetFnApp, IpmiCmdGetChannelAccess, 0, 2, Ch, IpmiAccessNonVolatile);
      return TRUE;
    case BlockUserAccess: Set(IpmiNetFnApp, IpmiCmdGetUserAccess, 3, 2, Ch, I); return TRUE;
    case BlockUserEnable: Set(IpmiNetFnApp, IpmiCmdGetUserAccess, 1, 2, Ch, I); return TRUE;
    case BlockUserName: Set(IpmiNetFnApp, IpmiCmdGetUserName, 0, 1, I); return TRUE;
    case BlockUserPayload: Set(IpmiNetFnApp, IpmiCmdGetUserPayloadAccess, 0, 2, Ch, I); return TRUE;
    case BlockPowerPolicy: Set(IpmiNetFnChassis, IpmiCmdGetChassisStatus, 0, 0); return TRUE;
    case BlockBootFlags:
      Set(IpmiNetFnChassis, IpmiCmdGetSystemBootOptions, 2, 3, IpmiBootFlags);
      return TRUE;
    default: return FALSE;
  }
}

UINT8 BlockSize(CONFIG_BLOCK_KIND Kind, UINT8 Index) {
  switch (Kind) {
    case BlockLan: {
      const IPMI_LAN_PARAMETER *Parameter = IpmiLanParameter(Index);
      return Parameter != nullptr ? Parameter->Size : 0;
    }
    case BlockSol: return Index < sizeof(IpmiSolSizes) ? IpmiSolSizes[Index] : 0;
    case BlockChannelVolatile:
    case BlockChannelNonVolatile: return 2;
    case BlockUserName: return IpmiUserNameSize;
    case BlockUserPassword: return IpmiPasswordSize20;
    case BlockBootFlags: return IpmiBootParameterSizes[IpmiBootFlags];
    default: return 1;
  }
}

// A BMC not ready yet: initializing (D2h), busy (C0h), or, behind QEMU's
// external BMC link, not answering in time (C3h).
BOOLEAN NotReady(UINT8 Code) {
  return Code == IpmiCompletionInitializing || Code == IpmiCompletionNodeBusy ||
         Code == IpmiCompletionTimeout;
}

// The firmware's clock in seconds, only ever compared over a short span.
UINT64 Seconds() {
  EFI_TIME Time;
  if (EFI_ERROR(RT->GetTime(&Time, nullptr))) return 0;
  return ((UINT64)Time.Day * 24 + Time.Hour) * 3600 + Time.Minute * 60u + Time.Second;
}

VOID NoteFailure(CONFIG_BMC *Bmc, const CHAR16 *Text) {
  UINTN N = 0;
  for (; Text[N] != 0 && N + 1 < sizeof(Bmc->Failure) / sizeof(CHAR16); N++) {
    Bmc->Failure[N] = Text[N];
  }
  Bmc->Failure[N] = 0;
}

// The first exchange: a BMC not ready, or not answering at all, is asked
// again each second, silently, for WaitSeconds. The time counted is the
// pauses plus what each attempt took by the clock, a step of the clock
// beyond 10 s (it was set meanwhile) not counted.
EFI_STATUS Await(CONFIG_BMC *Bmc, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd, const UINT8 *Request,
                 UINT8 Size, IPMI_RESPONSE *Response) {
  IPMI_TOOL *Tool = Bmc->Tool;
  UINT64 WaitedS = 0;
  BOOLEAN Said = FALSE;
  EFI_STATUS Status;
  for (;;) {
    UINT64 Before = Seconds();
    SIMPLE_TEXT_OUTPUT_INTERFACE *Err = Tool->Err;
    Tool->Err = nullptr;
    Status = ToolExchange(Tool, What, NetFn, Cmd, Request, Size, Response);
    Tool->Err = Err;
    if (Status == EFI_INVALID_PARAMETER || Status == EFI_UNSUPPORTED) break;
    if (!EFI_ERROR(Status) && !NotReady(Response->CompletionCode)) {
      Bmc->Answered = TRUE;
      return EFI_SUCCESS;
    }
    UINT64 Took = Seconds() - Before;
    WaitedS += Took <= 10 ? Took : 0;
    if (WaitedS >= Bmc->WaitSeconds) break;
    if (!Said) {
      CHAR16 Name[ToolStatusTextSize];
      ToolError(Tool, EFI_TEXT("ipmi: %s: the BMC is not ready (%s%s%s): waiting up to %d s\n"),
                Bmc->What, EFI_ERROR(Status) ? EFI_TEXT("no answer: ") : EFI_TEXT("completion code "),
                EFI_ERROR(Status) ? ToolStatusName(Status, Name) : ToolHex(Response->CompletionCode, 2).Text,
                EFI_ERROR(Status) ? EFI_TEXT("") : EFI_TEXT("h"), Bmc->WaitSeconds);
      Said = TRUE;
    }
    if (ToolAborted(Tool)) return ToolStopped(Tool, Bmc->What);
    BS->Stall(1000000);
    WaitedS++;
  }
  CHAR16 Why[160];
  if (EFI_ERROR(Status)) {
    CHAR16 Name[ToolStatusTextSize];
    UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("no answer (%s)"), ToolStatusName(Status, Name));
  } else {
    UnicodeSPrint(Why, sizeof(Why), EFI_TEXT("completion code %sh (%a)"),
                  ToolHex(Response->CompletionCode, 2).Text,
                  ToolCompletionCodeText(Response->CompletionCode));
  }
  CHAR16 Failure[200];
  UnicodeSPrint(Failure, sizeof(Failure), EFI_TEXT("the BMC was not ready within %d s: %s"),
                Bmc->WaitSeconds, Why);
  NoteFailure(Bmc, Failure);
  ToolError(Tool, EFI_TEXT("ipmi: %s: %s: EFI_TIMEOUT\n"), Bmc->What, Failure);
  return EFI_TIMEOUT;
}

// Silent but for the exchange's own failure: the caller says what a
// refusal means.
EFI_STATUS Exchange(CONFIG_BMC *Bmc, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                    const UINT8 *Request, UINT8 Size, IPMI_RESPONSE *Response) {
  if (!Bmc->Answered) return Await(Bmc, What, NetFn, Cmd, Request, Size, Response);
  EFI_STATUS Status = ToolExchange(Bmc->Tool, What, NetFn, Cmd, Request, Size, Response);
  if (EFI_ERROR(Status)) NoteFailure(Bmc, What);
  return Status;
}

}  // namespace

EFI_STATUS ConfigBmcOpen(CONFIG_BMC *Bmc, IPMI_TOOL *Tool, const CHAR16 *What) {
  *Bmc = {};
  Bmc->Tool = Tool;
  Bmc->What = What;
  Bmc->WaitSeconds = ConfigBmcWaitDefault;
  VOID *Pool = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxBlocks * sizeof(CONFIG_BLOCK), &Pool)) ||
      Pool == nullptr) {
    return ToolFail(Tool, What, EFI_OUT_OF_RESOURCES);
  }
  Bmc->Blocks = (CONFIG_BLOCK *)Pool;
  return EFI_SUCCESS;
}

EFI_STATUS ConfigBmcChannel(CONFIG_BMC *Bmc) {
  if (Bmc->Channel != 0) return EFI_SUCCESS;
  IPMI_RESPONSE First;
  const IPMI_RESPONSE *Known = nullptr;
  if (!Bmc->Answered) {
    // The wait for a BMC not ready asks channel 1; the search goes on from
    // that answer.
    const UINT8 Request[] = {1};
    EFI_STATUS Status = Exchange(Bmc, EFI_TEXT("config: Get Channel Info"), IpmiNetFnApp,
                                 IpmiCmdGetChannelInfo, Request, sizeof(Request), &First);
    if (EFI_ERROR(Status)) return Status;
    Known = &First;
  }
  EFI_STATUS Status = ToolFindLanChannel(Bmc->Tool, Bmc->What, &Bmc->Channel, Known);
  if (Status == EFI_NOT_FOUND) NoteFailure(Bmc, EFI_TEXT("the BMC has no LAN channel"));
  return Status;
}

EFI_STATUS ConfigBmcUsers(CONFIG_BMC *Bmc, UINT8 Hint) {
  CONFIG_BLOCK *Block = nullptr;
  const UINT8 Tried[] = {Hint, 1};
  for (UINT8 User : Tried) {
    if (Bmc->UsersRead) return EFI_SUCCESS;
    if (User == 0 || User > ConfigMaxUsers) continue;
    EFI_STATUS Status = ConfigBmcBlock(Bmc, BlockUserAccess, User, &Block);
    if (EFI_ERROR(Status)) return Status;
  }
  if (Bmc->UsersRead) return EFI_SUCCESS;
  IPMI_RESPONSE Refusal = {};
  Refusal.CompletionCode = Block->Code;
  return ToolCheckResponse(Bmc->Tool, EFI_TEXT("config: Get User Access"), &Refusal, 0);
}

EFI_STATUS ConfigBmcCiphers(CONFIG_BMC *Bmc) {
  if (Bmc->CiphersRead) return EFI_SUCCESS;
  EFI_STATUS Status = ConfigBmcChannel(Bmc);
  if (EFI_ERROR(Status)) return Status;
  Bmc->CiphersRead = TRUE;
  IPMI_RESPONSE Response;
  // A BMC without the cipher suite parameters has no such keys.
  const UINT8 Count[] = {Bmc->Channel, IpmiLanCipherCount, 0, 0};
  Status = Exchange(Bmc, EFI_TEXT("config: Get LAN Configuration Parameters"), IpmiNetFnTransport,
                    IpmiCmdGetLanConfig, Count, sizeof(Count), &Response);
  if (EFI_ERROR(Status)) return Status;
  if (Response.CompletionCode != 0 || Response.DataSize < 2) return EFI_SUCCESS;
  UINT8 Ciphers = Response.Data[1] & IpmiCipherCountMask;
  const UINT8 Ids[] = {Bmc->Channel, IpmiLanCipherSuites, 0, 0};
  Status = Exchange(Bmc, EFI_TEXT("config: Get LAN Configuration Parameters"), IpmiNetFnTransport,
                    IpmiCmdGetLanConfig, Ids, sizeof(Ids), &Response);
  if (EFI_ERROR(Status)) return Status;
  if (Response.CompletionCode != 0) return EFI_SUCCESS;
  // Revision, a reserved byte, then the ids.
  for (UINT8 Index = 0; Index < Ciphers && Index < IpmiCipherSuiteMax && 2u + Index < Response.DataSize;
       Index++) {
    Bmc->CipherIds[Bmc->Ciphers++] = Response.Data[2 + Index] & IpmiCipherIdMask;
  }
  return EFI_SUCCESS;
}

VOID ConfigBmcClose(CONFIG_BMC *Bmc) {
  if (Bmc->Blocks != nullptr) {
    ToolScrub(Bmc->Blocks, MaxBlocks * sizeof(CONFIG_BLOCK));
    BS->FreePool(Bmc->Blocks);
  }
  *Bmc = {};
}

UINT8 ConfigBlockIndex(const CONFIG_KEY *Key, UINT8 SectionNumber) {
  return Key->Block == BlockLan || Key->Block == BlockSol ? Key->Param : SectionNumber;
}

namespace {

CONFIG_BLOCK *FindBlock(CONFIG_BMC *Bmc, CONFIG_BLOCK_KIND Kind, UINT8 Index) {
  for (UINTN I = 0; I < Bmc->Count; I++) {
    if (Bmc->Blocks[I].Kind == Kind && Bmc->Blocks[I].Index == Index) return &Bmc->Blocks[I];
  }
  return nullptr;
}

// A new block, not yet read (Code ConfigUnreadable), or nullptr when full.
CONFIG_BLOCK *AddBlock(CONFIG_BMC *Bmc, CONFIG_BLOCK_KIND Kind, UINT8 Index) {
  if (Bmc->Count == MaxBlocks) return nullptr;
  CONFIG_BLOCK *Block = &Bmc->Blocks[Bmc->Count++];
  *Block = {};
  Block->Kind = Kind;
  Block->Index = Index;
  Block->Size = BlockSize(Kind, Index);
  Block->Code = ConfigUnreadable;
  return Block;
}

BOOLEAN Absent(const CONFIG_BMC *Bmc, UINT8 NetFn, UINT8 Cmd) {
  for (UINT8 I = 0; I < Bmc->AbsentCount; I++) {
    if (Bmc->Absent[I].NetFn == NetFn && Bmc->Absent[I].Cmd == Cmd) return TRUE;
  }
  return FALSE;
}

// The block's value out of its Get command's answer (completion code 00h).
EFI_STATUS Fill(CONFIG_BMC *Bmc, CONFIG_BLOCK *Block, const EXCHANGE &X,
                const IPMI_RESPONSE &Response, const CHAR16 *What) {
  Block->Code = Response.CompletionCode;
  // ipmi_sim, among others, answers CCh for an id that has no name.
  if (Block->Kind == BlockUserName && Block->Code == IpmiCompletionInvalidField) {
    Block->Code = 0;
  } else if (Block->Code == 0) {
    EFI_STATUS Status =
        ToolCheckResponse(Bmc->Tool, What, &Response, (UINT32)(X.Skip + Block->Size));
    if (EFI_ERROR(Status)) return Status;
    for (UINT8 I = 0; I < Block->Size; I++) Block->Data[I] = Response.Data[X.Skip + I];
    if (Block->Kind == BlockPowerPolicy) {
      Block->Data[0] = (UINT8)(Response.Data[0] >> IpmiRestorePolicyShift & IpmiRestorePolicyMask);
    }
    if (Block->Kind == BlockUserEnable) {
      // Neither enabled nor disabled: not said.
      UINT8 State = Response.Data[1] >> IpmiUserEnableShift;
      Block->Data[0] = State == IpmiUserEnabled;
      if (State != IpmiUserEnabled && State != IpmiUserDisabled) Block->Code = ConfigUnreadable;
    }
    if (Block->Kind == BlockUserAccess && !Bmc->UsersRead) {
      Bmc->UsersRead = TRUE;
      Bmc->Users = Response.Data[0] & IpmiUserCountMask;
      if (Bmc->Users > ConfigMaxUsers) Bmc->Users = ConfigMaxUsers;
    }
  }
  for (UINT8 I = 0; I < ConfigBlockMax; I++) Block->Original[I] = Block->Data[I];
  return EFI_SUCCESS;
}

BOOLEAN NeedsChannel(CONFIG_BLOCK_KIND Kind) {
  return Kind == BlockLan || Kind == BlockSol || Kind == BlockChannelVolatile ||
         Kind == BlockChannelNonVolatile || Kind == BlockUserAccess || Kind == BlockUserEnable ||
         Kind == BlockUserPayload;
}

}  // namespace

EFI_STATUS ConfigBmcBlock(CONFIG_BMC *Bmc, CONFIG_BLOCK_KIND Kind, UINT8 Index,
                          CONFIG_BLOCK **Found) {
  *Found = FindBlock(Bmc, Kind, Index);
  if (*Found != nullptr) return EFI_SUCCESS;
  if (NeedsChannel(Kind)) {
    EFI_STATUS Status = ConfigBmcChannel(Bmc);
    if (EFI_ERROR(Status)) return Status;
  }
  // Get User Access answers for both of a user's blocks.
  BOOLEAN Pair = Kind == BlockUserAccess || Kind == BlockUserEnable;
  if (Bmc->Count + (Pair ? 2 : 1) > MaxBlocks) {
    return ToolFail(Bmc->Tool, EFI_TEXT("config"), EFI_OUT_OF_RESOURCES);
  }
  CONFIG_BLOCK *Block = AddBlock(Bmc, Kind, Index);
  CONFIG_BLOCK *Sibling = nullptr;
  if (Pair) {
    Sibling = AddBlock(Bmc, Kind == BlockUserAccess ? BlockUserEnable : BlockUserAccess, Index);
  }
  EXCHANGE X;
  if (GetRequest(Bmc, Block, &X)) {
    CHAR16 What[64];
    UnicodeSPrint(What, sizeof(What), EFI_TEXT("config: %s"), Name(Kind));
    IPMI_RESPONSE Response = {};
    if (Absent(Bmc, X.NetFn, X.Cmd)) {
      Response.CompletionCode = IpmiCompletionInvalidCommand;
    } else {
      EFI_STATUS Status = Exchange(Bmc, What, X.NetFn, X.Cmd, X.Request, X.RequestSize, &Response);
      if (EFI_ERROR(Status)) return Status;
      if (Response.CompletionCode == IpmiCompletionInvalidCommand &&
          Bmc->AbsentCount < ConfigAbsentMax) {
        Bmc->Absent[Bmc->AbsentCount++] = {X.NetFn, X.Cmd};
      }
    }
    EFI_STATUS Status = Fill(Bmc, Block, X, Response, What);
    if (!EFI_ERROR(Status) && Sibling != nullptr) {
      EXCHANGE SiblingX;
      GetRequest(Bmc, Sibling, &SiblingX);
      Status = Fill(Bmc, Sibling, SiblingX, Response, What);
    }
    if (EFI_ERROR(Status)) return Status;
  }
  *Found = Block;
  return EFI_SUCCESS;
}

BOOLEAN ConfigBmcPlace(const CONFIG_BMC *Bmc, const CONFIG_KEY *Key, UINT8 KeyNumber, UINT8 *Byte,
                       UINT16 *Mask) {
  *Byte = Key->Byte;
  *Mask = Key->Mask;
  if ((Key->Flags & KeyNumbered) == 0) return TRUE;
  for (UINT8 Entry = 0; Entry < Bmc->Ciphers; Entry++) {
    if (Bmc->CipherIds[Entry] != KeyNumber) continue;
    // After a reserved byte, a nibble per entry, the first in the low one.
    *Byte = (UINT8)(1 + Entry / 2);
    *Mask = (Entry & 1) ? 0xF0 : 0x0F;
    return TRUE;
  }
  return FALSE;
}

namespace {

EFI_STATUS Send(CONFIG_BMC *Bmc, UINT8 NetFn, UINT8 Cmd, const UINT8 *Request, UINT8 Size,
                UINT8 *Code) {
  IPMI_RESPONSE Response;
  EFI_STATUS Status = Exchange(Bmc, EFI_TEXT("config commit"), NetFn, Cmd, Request, Size, &Response);
  if (EFI_ERROR(Status)) return Status;
  *Code = Response.CompletionCode;
  return *Code == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

}  // namespace

EFI_STATUS ConfigBmcWrite(CONFIG_BMC *Bmc, CONFIG_BLOCK *Block, UINT8 *Code) {
  *Code = 0;
  UINT8 Ch = Bmc->Channel, I = Block->Index;
  const UINT8 *D = Block->Data;
  UINT8 Request[24];
  UINT8 Size = 0;
  auto Add = [&](UINT8 Byte) { Request[Size++] = Byte; };
  auto AddData = [&](UINT8 From, UINT8 Count) {
    for (UINT8 N = From; N < From + Count; N++) Add(D[N]);
  };
  EFI_STATUS Status;
  switch (Block->Kind) {
    case BlockLan: {
      const TOOL_LAN_WRITE Write = {Ch, I, D, Block->Size, nullptr};
      Status = ToolWriteLanParam(Bmc->Tool, EFI_TEXT("config commit"), &Write, FALSE, Code);
      break;
    }
    case BlockSol:
      Add(Ch), Add(I), AddData(0, Block->Size);
      Status = Send(Bmc, IpmiNetFnTransport, IpmiCmdSetSolConfig, Request, Size, Code);
      break;
    case BlockChannelVolatile:
    case BlockChannelNonVolatile: {
      UINT8 Which = Block->Kind == BlockChannelVolatile ? IpmiAccessVolatile : IpmiAccessNonVolatile;
      Add(Ch), Add((UINT8)(Which | (D[0] & (IpmiAccessFlagsMask | IpmiAccessModeMask)))),
          Add((UINT8)(Which | (D[1] & IpmiPrivilegeMask)));
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetChannelAccess, Request, Size, Code);
      break;
    }
    case BlockUserAccess:
      Add((UINT8)(IpmiUserAccessChange | (D[0] & IpmiUserFlagsMask) | Ch)), Add(I),
          Add(D[0] & IpmiUserPrivilegeMask);
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetUserAccess, Request, Size, Code);
      break;
    case BlockUserEnable:
      Add(I), Add(D[0] != 0 ? IpmiUserEnable : IpmiUserDisable);
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetUserPassword, Request, Size, Code);
      break;
    case BlockUserName:
      Add(I), AddData(0, IpmiUserNameSize);
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetUserName, Request, Size, Code);
      break;
    case BlockUserPassword: {
      // The 16-byte form unless the password needs 20.
      BOOLEAN Long = D[16] != 0 || D[17] != 0 || D[18] != 0 || D[19] != 0;
      Add(Long ? (UINT8)(IpmiPassword20 | I) : I), Add(IpmiPasswordSet),
          AddData(0, Long ? IpmiPasswordSize20 : IpmiPasswordSize16);
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetUserPassword, Request, Size, Code);
      break;
    }
    case BlockUserPayload:
      // The operation, enable or disable, applies to the payloads named.
      Add(Ch), Add((UINT8)(((D[0] & IpmiPayloadSol) ? IpmiPayloadEnable : IpmiPayloadDisable) | I)),
          Add(IpmiPayloadSol), Add(0), Add(0), Add(0);
      Status = Send(Bmc, IpmiNetFnApp, IpmiCmdSetUserPayloadAccess, Request, Size, Code);
      break;
    case BlockPowerPolicy:
      Add(D[0] & IpmiRestorePolicyMask);
      Status = Send(Bmc, IpmiNetFnChassis, IpmiCmdSetPowerRestorePolicy, Request, Size, Code);
      break;
    case BlockPowerCycle:
      Add(D[0]);
      Status = Send(Bmc, IpmiNetFnChassis, IpmiCmdSetPowerCycleInterval, Request, Size, Code);
      break;
    case BlockBootFlags:
      Add(IpmiBootFlags), Add((UINT8)(IpmiBootFlagsValid | D[0])), AddData(1, 4);
      Status = Send(Bmc, IpmiNetFnChassis, IpmiCmdSetSystemBootOptions, Request, Size, Code);
      break;
    default:
      return EFI_SUCCESS;  // nothing to send (a session limit)
  }
  // The request may have carried a password.
  ToolScrub(Request, sizeof(Request));
  if (!EFI_ERROR(Status)) Block->Written = TRUE;
  return Status;
}

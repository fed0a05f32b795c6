// Blocks to IPMI requests and back (IPMI v2.0 sections 22, 23, 26 and 28).
#include "tools/ipmi/config/ConfigBmc.h"

#include "tools/ipmi/tables/IpmiTables.h"

namespace {

constexpr UINT8 CmdChassisStatus = 0x01;
constexpr UINT8 CmdSetRestorePolicy = 0x06;
constexpr UINT8 CmdSetBootOptions = 0x08;
constexpr UINT8 CmdGetBootOptions = 0x09;
constexpr UINT8 CmdSetCycleInterval = 0x0B;
constexpr UINT8 CmdSetChannelAccess = 0x40;
constexpr UINT8 CmdGetChannelAccess = 0x41;
constexpr UINT8 CmdGetChannelInfo = 0x42;
constexpr UINT8 CmdSetUserAccess = 0x43;
constexpr UINT8 CmdGetUserAccess = 0x44;
constexpr UINT8 CmdSetUserName = 0x45;
constexpr UINT8 CmdGetUserName = 0x46;
constexpr UINT8 CmdSetUserPassword = 0x47;
constexpr UINT8 CmdSetUserPayload = 0x4C;
constexpr UINT8 CmdGetUserPayload = 0x4D;
constexpr UINT8 CmdSetLanConfig = 0x01;
constexpr UINT8 CmdGetLanConfig = 0x02;
constexpr UINT8 CmdSetSolConfig = 0x21;
constexpr UINT8 CmdGetSolConfig = 0x22;

constexpr UINT8 ParamBootFlags = 5;
constexpr UINT8 ParamCipherCount = 22;
constexpr UINT8 ParamCipherIds = 23;
constexpr UINT8 CodeParamNotSupported = 0x80;
constexpr UINT8 CodeInvalidData = 0xCC;
// Channel Access's settings (volatile or not) in bits 7:6 of Get and Set.
constexpr UINT8 AccessNonVolatile = 0x40;
constexpr UINT8 AccessVolatile = 0x80;
// Every block a whole checkout reads: each user's, for as many users as IPMI
// allows, and the LAN, SOL, channel and chassis blocks (fewer than 64, one
// per parameter at most).
constexpr UINT8 UserBlockKinds = BlockUserSessionLimit - BlockUserAccess + 1;
constexpr UINTN MaxBlocks = ConfigMaxUsers * UserBlockKinds + 64;

struct PARAM_SIZE {
  UINT8 Param;
  UINT8 Size;
};
// Data sizes of the parameters the keys use.
constexpr PARAM_SIZE LanSizes[] = {{2, 5},  {3, 4},  {4, 1},  {5, 6},  {6, 4},  {10, 1}, {11, 1},
                                   {12, 4}, {13, 6}, {14, 4}, {15, 6}, {20, 2}, {21, 1}, {24, 9}};
constexpr PARAM_SIZE SolSizes[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {8, 2}};

template <UINTN N>
UINT8 SizeOf(const PARAM_SIZE (&Sizes)[N], UINT8 Param) {
  for (const PARAM_SIZE &Row : Sizes) {
    if (Row.Param == Param) return Row.Size;
  }
  return 0;
}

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
    case BlockLan: Set(IpmiNetFnTransport, CmdGetLanConfig, 1, 4, Ch, I); return TRUE;
    case BlockSol: Set(IpmiNetFnTransport, CmdGetSolConfig, 1, 4, Ch, I); return TRUE;
    case BlockChannelVolatile: Set(IpmiNetFnApp, CmdGetChannelAccess, 0, 2, Ch, AccessVolatile); return TRUE;
    case BlockChannelNonVolatile:
      Set(IpmiNetFnApp, CmdGetChannelAccess, 0, 2, Ch, AccessNonVolatile);
      return TRUE;
    case BlockUserAccess: Set(IpmiNetFnApp, CmdGetUserAccess, 3, 2, Ch, I); return TRUE;
    case BlockUserEnable: Set(IpmiNetFnApp, CmdGetUserAccess, 1, 2, Ch, I); return TRUE;
    case BlockUserName: Set(IpmiNetFnApp, CmdGetUserName, 0, 1, I); return TRUE;
    case BlockUserPayload: Set(IpmiNetFnApp, CmdGetUserPayload, 0, 2, Ch, I); return TRUE;
    case BlockPowerPolicy: Set(IpmiNetFnChassis, CmdChassisStatus, 0, 0); return TRUE;
    case BlockBootFlags:
      Set(IpmiNetFnChassis, CmdGetBootOptions, 2, 3, ParamBootFlags);
      return TRUE;
    default: return FALSE;
  }
}

UINT8 BlockSize(CONFIG_BLOCK_KIND Kind, UINT8 Index) {
  switch (Kind) {
    case BlockLan: return SizeOf(LanSizes, Index);
    case BlockSol: return SizeOf(SolSizes, Index);
    case BlockChannelVolatile:
    case BlockChannelNonVolatile: return 2;
    case BlockUserName: return 16;
    case BlockUserPassword: return 20;
    case BlockBootFlags: return 5;
    default: return 1;
  }
}

// Silent: the caller says what a refusal means.
EFI_STATUS Exchange(CONFIG_BMC *Bmc, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                    const UINT8 *Request, UINT8 Size, IPMI_RESPONSE *Response) {
  return ToolExchange(Bmc->Tool, What, NetFn, Cmd, Request, Size, Response);
}

}  // namespace

EFI_STATUS ConfigBmcOpen(CONFIG_BMC *Bmc, IPMI_TOOL *Tool, const CHAR16 *What) {
  *Bmc = {};
  Bmc->Tool = Tool;
  Bmc->What = What;
  VOID *Pool = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxBlocks * sizeof(CONFIG_BLOCK), &Pool)) ||
      Pool == nullptr) {
    return ToolFail(Tool, What, EFI_OUT_OF_RESOURCES);
  }
  Bmc->Blocks = (CONFIG_BLOCK *)Pool;
  return EFI_SUCCESS;
}

EFI_STATUS ConfigBmcChannel(CONFIG_BMC *Bmc) {
  IPMI_RESPONSE Response;
  for (UINT8 Channel = 1; Channel <= 11 && Bmc->Channel == 0; Channel++) {
    EFI_STATUS Status = Exchange(Bmc, EFI_TEXT("config: Get Channel Info"), IpmiNetFnApp,
                                 CmdGetChannelInfo, &Channel, 1, &Response);
    if (EFI_ERROR(Status)) return Status;
    UINT8 Medium = Response.DataSize >= 2 ? (UINT8)(Response.Data[1] & 0x7F) : 0;
    if (Response.CompletionCode == 0 && (Medium == 0x04 || Medium == 0x06)) Bmc->Channel = Channel;
  }
  if (Bmc->Channel == 0) {
    ToolError(Bmc->Tool, EFI_TEXT("ipmi: %s: the BMC names no LAN channel: EFI_NOT_FOUND\n"),
              Bmc->What);
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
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
  const UINT8 Count[] = {Bmc->Channel, ParamCipherCount, 0, 0};
  Status = Exchange(Bmc, EFI_TEXT("config: Get LAN Configuration Parameters"), IpmiNetFnTransport,
                    CmdGetLanConfig, Count, sizeof(Count), &Response);
  if (EFI_ERROR(Status)) return Status;
  if (Response.CompletionCode != 0 || Response.DataSize < 2) return EFI_SUCCESS;
  UINT8 Ciphers = Response.Data[1] & 0x1F;
  const UINT8 Ids[] = {Bmc->Channel, ParamCipherIds, 0, 0};
  Status = Exchange(Bmc, EFI_TEXT("config: Get LAN Configuration Parameters"), IpmiNetFnTransport,
                    CmdGetLanConfig, Ids, sizeof(Ids), &Response);
  if (EFI_ERROR(Status)) return Status;
  if (Response.CompletionCode != 0) return EFI_SUCCESS;
  // Revision, a reserved byte, then the ids.
  for (UINT8 Index = 0; Index < Ciphers && Index < 16 && 2u + Index < Response.DataSize; Index++) {
    Bmc->CipherIds[Bmc->Ciphers++] = Response.Data[2 + Index] & 0x3F;
  }
  return EFI_SUCCESS;
}

VOID ConfigBmcClose(CONFIG_BMC *Bmc) {
  if (Bmc->Blocks != nullptr) {
    UINT8 *Bytes = (UINT8 *)Bmc->Blocks;
    for (UINTN I = 0; I < MaxBlocks * sizeof(CONFIG_BLOCK); I++) Bytes[I] = 0;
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
  if (Block->Kind == BlockUserName && Block->Code == CodeInvalidData) {
    Block->Code = 0;
  } else if (Block->Code == 0) {
    EFI_STATUS Status =
        ToolCheckResponse(Bmc->Tool, What, &Response, (UINT32)(X.Skip + Block->Size));
    if (EFI_ERROR(Status)) return Status;
    for (UINT8 I = 0; I < Block->Size; I++) Block->Data[I] = Response.Data[X.Skip + I];
    if (Block->Kind == BlockPowerPolicy) Block->Data[0] = (UINT8)(Response.Data[0] >> 5 & 3);
    if (Block->Kind == BlockUserEnable) {
      // Bits 7:6: 01b enabled, 10b disabled, 00b not said.
      UINT8 State = Response.Data[1] >> 6;
      Block->Data[0] = State == 1;
      if (State != 1 && State != 2) Block->Code = ConfigUnreadable;
    }
    if (Block->Kind == BlockUserAccess && !Bmc->UsersRead) {
      Bmc->UsersRead = TRUE;
      Bmc->Users = Response.Data[0] & 0x3F;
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

// A LAN parameter inside Set In Progress and a commit (IPMI v2.0 23.1); a
// BMC without Set In Progress (80h) takes it directly. ipmi_sim applies
// addresses only at the commit.
EFI_STATUS SendLan(CONFIG_BMC *Bmc, const UINT8 *Request, UINT8 Size, UINT8 *Code) {
  UINT8 Lock[] = {Bmc->Channel, 0, 1};
  UINT8 LockCode = 0;
  EFI_STATUS Status =
      Send(Bmc, IpmiNetFnTransport, CmdSetLanConfig, Lock, sizeof(Lock), &LockCode);
  if (Status != EFI_DEVICE_ERROR && EFI_ERROR(Status)) return Status;
  if (EFI_ERROR(Status) && LockCode != CodeParamNotSupported) {
    *Code = LockCode;
    return Status;
  }
  BOOLEAN Locked = !EFI_ERROR(Status);
  Status = Send(Bmc, IpmiNetFnTransport, CmdSetLanConfig, Request, Size, Code);
  if (!Locked) return Status;
  UINT8 Ignored = 0;
  if (!EFI_ERROR(Status)) {
    UINT8 Commit[] = {Bmc->Channel, 0, 2};
    Status = Send(Bmc, IpmiNetFnTransport, CmdSetLanConfig, Commit, sizeof(Commit), Code);
  }
  UINT8 Complete[] = {Bmc->Channel, 0, 0};
  EFI_STATUS Released =
      Send(Bmc, IpmiNetFnTransport, CmdSetLanConfig, Complete, sizeof(Complete), &Ignored);
  if (EFI_ERROR(Status)) return Status;
  if (EFI_ERROR(Released)) *Code = Ignored;
  return Released;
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
    case BlockLan:
      Add(Ch), Add(I), AddData(0, Block->Size);
      Status = SendLan(Bmc, Request, Size, Code);
      break;
    case BlockSol:
      Add(Ch), Add(I), AddData(0, Block->Size);
      Status = Send(Bmc, IpmiNetFnTransport, CmdSetSolConfig, Request, Size, Code);
      break;
    case BlockChannelVolatile:
    case BlockChannelNonVolatile: {
      UINT8 Which = Block->Kind == BlockChannelVolatile ? AccessVolatile : AccessNonVolatile;
      Add(Ch), Add((UINT8)(Which | (D[0] & 0x3F))), Add((UINT8)(Which | (D[1] & 0x0F)));
      Status = Send(Bmc, IpmiNetFnApp, CmdSetChannelAccess, Request, Size, Code);
      break;
    }
    case BlockUserAccess:
      // Bit 7: change the flags in bits 6:4 too.
      Add((UINT8)(0x80 | (D[0] & 0x70) | Ch)), Add(I), Add(D[0] & 0x0F);
      Status = Send(Bmc, IpmiNetFnApp, CmdSetUserAccess, Request, Size, Code);
      break;
    case BlockUserEnable:
      Add(I), Add(D[0] != 0 ? 0x01 : 0x00);
      Status = Send(Bmc, IpmiNetFnApp, CmdSetUserPassword, Request, Size, Code);
      break;
    case BlockUserName:
      Add(I), AddData(0, 16);
      Status = Send(Bmc, IpmiNetFnApp, CmdSetUserName, Request, Size, Code);
      break;
    case BlockUserPassword: {
      // The 16-byte form unless the password needs 20 (bit 7 of the id).
      BOOLEAN Long = D[16] != 0 || D[17] != 0 || D[18] != 0 || D[19] != 0;
      Add(Long ? (UINT8)(0x80 | I) : I), Add(0x02), AddData(0, Long ? 20 : 16);
      Status = Send(Bmc, IpmiNetFnApp, CmdSetUserPassword, Request, Size, Code);
      break;
    }
    case BlockUserPayload:
      // Operation in bits 7:6 (00b enable, 01b disable) of the payloads set.
      Add(Ch), Add((UINT8)((D[0] & 0x02) ? I : 0x40 | I)), Add(0x02), Add(0), Add(0), Add(0);
      Status = Send(Bmc, IpmiNetFnApp, CmdSetUserPayload, Request, Size, Code);
      break;
    case BlockPowerPolicy:
      Add(D[0] & 0x03);
      Status = Send(Bmc, IpmiNetFnChassis, CmdSetRestorePolicy, Request, Size, Code);
      break;
    case BlockPowerCycle:
      Add(D[0]);
      Status = Send(Bmc, IpmiNetFnChassis, CmdSetCycleInterval, Request, Size, Code);
      break;
    case BlockBootFlags:
      // Bit 7 of data 1: the flags are valid.
      Add(ParamBootFlags), Add((UINT8)(0x80 | D[0])), AddData(1, 4);
      Status = Send(Bmc, IpmiNetFnChassis, CmdSetBootOptions, Request, Size, Code);
      break;
    default:
      return EFI_SUCCESS;  // nothing to send (a session limit)
  }
  if (!EFI_ERROR(Status)) Block->Written = TRUE;
  return Status;
}

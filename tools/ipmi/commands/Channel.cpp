// The channel, LAN parameter and user helpers of Channel.h.
#include "tools/ipmi/commands/Channel.h"

#include "tools/ipmi/tables/IpmiTables.h"

// The number parser sets the upper limit, and the second test cuts out the gap below
// IpmiChannelCurrent. *Channel is written only on success.
EFI_STATUS ToolParseChannel(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Channel) {
  UINT64 Value;
  // 12 and 13 are reserved channel numbers.
  if (!ToolParseNumber(Text, IpmiChannelSystem, &Value) ||
      (Value > IpmiChannelLast && Value < IpmiChannelCurrent)) {
    return ToolUsageError(Tool, EFI_TEXT("a channel is 0 to 11, 14 or 15, not"), Text);
  }
  *Channel = (UINT8)Value;
  return EFI_SUCCESS;
}

EFI_STATUS ToolGetChannelInfo(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel,
                              TOOL_CHANNEL_INFO *Info) {
  const UINT8 Request[] = {Channel};
  IPMI_RESPONSE Response;
  // The minimum size covers the reads up to Data[6] below; on failure Info is left as it was.
  EFI_STATUS Status = ToolRequest(Tool, What, IpmiNetFnApp, IpmiCmdGetChannelInfo, Request,
                                  sizeof(Request), &Response, IpmiChannelInfoSize);
  if (EFI_ERROR(Status)) return Status;
  Info->Channel = Response.Data[0] & IpmiChannelMask;
  Info->Medium = Response.Data[1] & IpmiMediumMask;
  Info->Protocol = Response.Data[2] & IpmiProtocolMask;
  Info->Sessions = Response.Data[3];
  // The vendor ID comes low byte first: F2h 1Bh 00h gives 001BF2h, which is 7154.
  Info->VendorId = (UINT32)Response.Data[4] | (UINT32)Response.Data[5] << 8 |
                   (UINT32)Response.Data[6] << 16;
  return EFI_SUCCESS;
}

const char *ToolPrivilegeName(UINT8 Level) {
  return IpmiNameOf(IpmiPrivilegeNames, Level, nullptr);
}

VOID ToolPrintPrivilege(IPMI_TOOL *Tool, UINT8 Level) {
  const char *Name = ToolPrivilegeName(Level);
  if (Name != nullptr) {
    ToolPrint(Tool, EFI_TEXT("%a"), Name);
  } else {
    ToolPrint(Tool, EFI_TEXT("Unknown (0x%s)"), ToolHex(Level, 2).Text);
  }
}

namespace {

// Masks the medium itself, because its callers pass the raw response byte with its reserved bit.
BOOLEAN IsLan(UINT8 Medium) {
  Medium &= IpmiMediumMask;
  return Medium == IpmiMediumLan || Medium == IpmiMediumOtherLan;
}

}  // namespace

EFI_STATUS ToolFindLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 *Channel,
                              const IPMI_RESPONSE *First) {
  CHAR16 Asked[64];
  // Names the step in errors from the response check. UnicodeSPrint takes the size in bytes, as
  // sizeof gives it, and cuts a longer What.
  UnicodeSPrint(Asked, sizeof(Asked), EFI_TEXT("%s: Get Channel Info"), What);
  for (UINT8 Candidate = 1; Candidate <= IpmiChannelLast; Candidate++) {
    const UINT8 Request[] = {Candidate};
    IPMI_RESPONSE Response;
    EFI_STATUS Status = EFI_SUCCESS;
    // Only channel 1 can be answered from First; the later candidates are asked of the BMC.
    if (Candidate == 1 && First != nullptr) {
      Response = *First;
    } else {
      Status = ToolExchange(Tool, What, IpmiNetFnApp, IpmiCmdGetChannelInfo, Request,
                            sizeof(Request), &Response);
      // A failed exchange says nothing about the channel, so it ends the search instead of passing
      // for an absent one.
      if (EFI_ERROR(Status)) return Status;
    }
    // The invalid command code is kept out of the skip so that ToolCheckResponse below turns it
    // into an error and ends the search at once.
    if (Response.CompletionCode != 0 &&
        Response.CompletionCode != IpmiCompletionInvalidCommand) {
      continue;
    }
    // Two bytes are enough here, since only the medium in Data[1] is read.
    Status = ToolCheckResponse(Tool, Asked, &Response, 2);
    if (EFI_ERROR(Status)) return Status;
    if (IsLan(Response.Data[1])) {
      *Channel = Candidate;
      return EFI_SUCCESS;
    }
  }
  ToolError(Tool, EFI_TEXT("ipmi: %s: the BMC has no LAN channel: EFI_NOT_FOUND\n"), What);
  return EFI_NOT_FOUND;
}

EFI_STATUS ToolCheckLanChannel(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel) {
  CHAR16 Asked[48];
  UnicodeSPrint(Asked, sizeof(Asked), EFI_TEXT("%s: Get Channel Info"), What);
  const UINT8 Request[] = {Channel};
  IPMI_RESPONSE Response;
  // ToolExchange rather than ToolRequest, so that the codes for an absent channel can become
  // EFI_INVALID_PARAMETER before the general check makes them EFI_DEVICE_ERROR.
  EFI_STATUS Status = ToolExchange(Tool, Asked, IpmiNetFnApp, IpmiCmdGetChannelInfo, Request,
                                   sizeof(Request), &Response);
  if (EFI_ERROR(Status)) return Status;
  UINT8 Code = Response.CompletionCode;
  if (Code == IpmiCompletionNotPresent || Code == IpmiCompletionInvalidField) {
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: channel %d is not a LAN channel (Get Channel Info: completion "
                       "code %sh (%a)): EFI_INVALID_PARAMETER\n"),
              What, Channel, ToolHex(Code, 2).Text, ToolCompletionCodeText(Code));
    return EFI_INVALID_PARAMETER;
  }
  Status = ToolCheckResponse(Tool, Asked, &Response, 2);
  if (EFI_ERROR(Status)) return Status;
  if (!IsLan(Response.Data[1])) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: channel %d is not a LAN channel: EFI_INVALID_PARAMETER\n"),
              What, Channel);
    return EFI_INVALID_PARAMETER;
  }
  return EFI_SUCCESS;
}

namespace {

// One Set LAN Configuration Parameters: EFI_DEVICE_ERROR with *Code for a
// refusal, named under What and Step when reporting, unless it is Expected.
EFI_STATUS SetLanParam(IPMI_TOOL *Tool, const CHAR16 *What, const CHAR16 *Step, BOOLEAN Report,
                       UINT8 Expected, const TOOL_LAN_WRITE &Write, UINT8 *Code) {
  // Channel and parameter number, then room for the longest data accepted; the size test must stay
  // ahead of the copy.
  UINT8 Request[2 + IpmiCommunitySize] = {Write.Channel, Write.Param};
  if (Write.Size > IpmiCommunitySize) return ToolFail(Tool, What, EFI_BAD_BUFFER_SIZE);
  for (UINT8 Index = 0; Index < Write.Size; Index++) Request[2 + Index] = Write.Data[Index];
  CHAR16 Named[80];
  UnicodeSPrint(Named, sizeof(Named), EFI_TEXT("%s: %s"), What, Step);
  IPMI_RESPONSE Response;
  EFI_STATUS Status = ToolExchange(Tool, Report ? Named : What, IpmiNetFnTransport,
                                   IpmiCmdSetLanConfig, Request, (UINT32)(2 + Write.Size),
                                   &Response);
  // *Code is not touched when the exchange fails, so callers set it to 0 beforehand to tell this
  // from a refusal.
  if (EFI_ERROR(Status)) return Status;
  *Code = Response.CompletionCode;
  if (*Code == 0) return EFI_SUCCESS;
  // Code 0 has already returned above, so an Expected of 0 matches no refusal and all of them are
  // reported.
  if (Report && *Code != Expected) {
    // Called only for its error line, so its status is dropped; the refusal is returned below.
    ToolCheckResponseCodes(Tool, Named, &Response, 0, IPMI_NAMES(IpmiLanParamCodes));
  }
  return EFI_DEVICE_ERROR;
}

// Set In Progress's value Value on Write's channel.
EFI_STATUS SetState(IPMI_TOOL *Tool, const CHAR16 *What, const CHAR16 *Step, BOOLEAN Report,
                    UINT8 Expected, const TOOL_LAN_WRITE &Write, const UINT8 &Value, UINT8 *Code) {
  // State holds a pointer to Value, which must outlive the call. The Check member is nullptr
  // because only ToolWriteLanParam runs it.
  const TOOL_LAN_WRITE State = {Write.Channel, IpmiParamSetInProgress, &Value, 1, nullptr};
  return SetLanParam(Tool, What, Step, Report, Expected, State, Code);
}

}  // namespace

// Takes the lock, writes, runs Check, commits and releases. Once the lock is held, each path
// reaches Set Complete. The first failure decides the status returned, and *Code is kept in step
// with it: a write refused with 82h skips the commit, still sends Set Complete, and returns
// EFI_DEVICE_ERROR with 82h.
EFI_STATUS ToolWriteLanParam(IPMI_TOOL *Tool, const CHAR16 *What, const TOOL_LAN_WRITE *Write,
                             BOOLEAN Report, UINT8 *Code) {
  *Code = 0;
  // Named constants rather than literals because SetState takes the value's address for the
  // request data.
  const UINT8 Lock = IpmiSetInProgress, Commit = IpmiCommitWrite, Complete = IpmiSetComplete;
  EFI_STATUS Status = SetState(Tool, What, EFI_TEXT("Set In Progress"), Report,
                               IpmiCompletionParamNotSupported, *Write, Lock, Code);
  BOOLEAN Locked = !EFI_ERROR(Status);
  // Only EFI_DEVICE_ERROR can be a refusal worth a look at *Code. If the transport itself returned
  // it, *Code is still 0 and the next test returns.
  if (Status != EFI_DEVICE_ERROR && EFI_ERROR(Status)) return Status;
  // 81h and the like: another client holds the lock.
  if (!Locked && *Code != IpmiCompletionParamNotSupported) return Status;
  *Code = 0;
  Status = SetLanParam(Tool, What, EFI_TEXT("Set LAN Configuration Parameters"), Report, 0, *Write,
                       Code);
  BOOLEAN Written = !EFI_ERROR(Status);
  // Check's failure replaces Status but not Written, so the commit below still follows.
  if (Written && Write->Check != nullptr) Status = Write->Check(Tool, Write);
  // Without a lock there is nothing to commit or release.
  if (!Locked) return Status;
  // A write that reads back wrong is committed all the same, as ipmitool
  // commits it: the BMC keeps what it keeps either way.
  if (Written) {
    // A code of its own, so that a refused commit does not overwrite *Code when Check's failure is
    // the one returned.
    UINT8 CommitCode = 0;
    EFI_STATUS Committed =
        SetState(Tool, What, EFI_TEXT("Commit Write"), Report, 0, *Write, Commit, &CommitCode);
    if (!EFI_ERROR(Status) && EFI_ERROR(Committed)) {
      Status = Committed;
      *Code = CommitCode;
    }
  }
  UINT8 CompleteCode = 0;
  // Sent after a failed write or commit as well; without it the BMC could go on refusing other
  // clients as locked.
  EFI_STATUS Released =
      SetState(Tool, What, EFI_TEXT("Set Complete"), Report, 0, *Write, Complete, &CompleteCode);
  if (EFI_ERROR(Status)) return Status;
  // Reached only when all earlier steps succeeded. An error from here therefore does not mean that
  // the parameter was left unwritten.
  if (EFI_ERROR(Released)) *Code = CompleteCode;
  return Released;
}

EFI_STATUS ToolParseUserId(IPMI_TOOL *Tool, const CHAR16 *Text, UINT8 *Id) {
  UINT64 Value;
  // The parser is given only an upper limit, so 0 needs its own test.
  if (!ToolParseNumber(Text, IpmiMaxUserId, &Value) || Value == 0) {
    return ToolUsageError(Tool, EFI_TEXT("a user id is 1 to 63, not"), Text);
  }
  *Id = (UINT8)Value;
  return EFI_SUCCESS;
}

EFI_STATUS ToolGetUserAccess(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Channel, UINT8 Id,
                             IPMI_RESPONSE *Response) {
  const UINT8 Request[] = {Channel, Id};
  return ToolRequest(Tool, What, IpmiNetFnApp, IpmiCmdGetUserAccess, Request, sizeof(Request),
                     Response, IpmiUserAccessSize);
}

EFI_STATUS ToolGetUserName(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 Id,
                           CHAR16 Name[IpmiUserNameSize + 1]) {
  // A user without a name (the anonymous one) may be answered with a
  // completion code: an empty name, as ipmitool shows it. A name is all of
  // its 16 bytes, zeros after the text.
  Name[0] = 0;
  IPMI_RESPONSE Response;
  // ToolExchange leaves the completion code to this method, where a refusal is an ordinary answer
  // and not an error to report.
  EFI_STATUS Status = ToolExchange(Tool, What, IpmiNetFnApp, IpmiCmdGetUserName, &Id, 1, &Response);
  // Serves two cases: a failed exchange returns its error, a refusal returns EFI_SUCCESS with the
  // name still empty.
  if (EFI_ERROR(Status) || Response.CompletionCode != 0) return Status;
  // The completion code is known to be 0 here, so only a short answer can fail.
  Status = ToolCheckResponse(Tool, What, &Response, IpmiUserNameSize);
  if (EFI_ERROR(Status)) return Status;
  UINTN Length = 0;
  // A name of full length has no zero byte, so the size bounds the loop and the extra element of
  // Name takes the terminator.
  for (; Length < IpmiUserNameSize && Response.Data[Length] != 0; Length++) {
    Name[Length] = (CHAR16)Response.Data[Length];
  }
  Name[Length] = 0;
  return EFI_SUCCESS;
}

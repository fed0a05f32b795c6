// One request to the BMC and the checks on its answer.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/tables/IpmiTables.h"

// EFI_SUCCESS here means only that an answer to this very request arrived. Its completion code and
// length are not judged yet, so a caller either reads them itself or goes on to ToolCheckResponse.
// Failures are reported under What before they are returned.
EFI_STATUS ToolExchange(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                        const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response) {
  IPMI_TRANSPORT_PROTOCOL *Ipmi = Tool->Ipmi;
  // SendCommand takes a mutable buffer; the callers' requests stay const.
  UINT8 Copy[64];
  // Tested before the copy loop, which would otherwise run past Copy: 64 bytes go out, 65 are
  // refused with nothing sent.
  if (RequestSize > sizeof(Copy)) return ToolFail(Tool, What, EFI_BAD_BUFFER_SIZE);
  for (UINT32 Index = 0; Index < RequestSize; Index++) Copy[Index] = Request[Index];

  EFI_STATUS Status =
      Ipmi->SendCommand(Ipmi, NetFn, 0, Cmd, RequestSize != 0 ? Copy : nullptr, RequestSize);
  // A request may carry a password (Set User Password): leave no copy behind.
  ToolScrub(Copy, sizeof(Copy));
  CHAR16 Name[ToolStatusTextSize];
  if (EFI_ERROR(Status)) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: SendCommand: %s\n"), What, ToolStatusName(Status, Name));
    return Status;
  }
  // DataSize goes in as the room in Data and comes back as the bytes received, so it is set anew
  // for each exchange, also when a caller reuses its Response.
  Response->DataSize = sizeof(Response->Data);
  Status = Ipmi->ReceiveResponse(Ipmi, &Response->NetFn, &Response->Lun, &Response->Cmd,
                                 &Response->CompletionCode, Response->Data, &Response->DataSize);
  if (EFI_ERROR(Status)) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: ReceiveResponse: %s\n"), What,
              ToolStatusName(Status, Name));
    return Status;
  }
  // Request and response are two calls that nothing pairs: a stale response
  // must not pass for the answer.
  if (Response->NetFn != (UINT8)(NetFn | 1) || Response->Cmd != Cmd) {
    // An answer carries the request's NetFn with bit 0 set: a request with 06h must come back as
    // 07h, with the same Cmd.
    ToolError(Tool,
              EFI_TEXT("ipmi: %s: response NetFn %sh Cmd %sh does not answer NetFn %sh Cmd %sh: "
                       "EFI_PROTOCOL_ERROR\n"),
              What, ToolHex(Response->NetFn, 2).Text, ToolHex(Response->Cmd, 2).Text,
              ToolHex(NetFn, 2).Text, ToolHex(Cmd, 2).Text);
    return EFI_PROTOCOL_ERROR;
  }
  return EFI_SUCCESS;
}

// With no table of the command's own codes, a refusal is described by ToolCompletionCodeText
// alone.
EFI_STATUS ToolCheckResponse(IPMI_TOOL *Tool, const CHAR16 *What, const IPMI_RESPONSE *Response,
                             UINT32 MinData) {
  return ToolCheckResponseCodes(Tool, What, Response, MinData, nullptr, 0);
}

EFI_STATUS ToolCheckResponseCodes(IPMI_TOOL *Tool, const CHAR16 *What,
                                  const IPMI_RESPONSE *Response, UINT32 MinData,
                                  const IPMI_NAME *Codes, UINTN Count) {
  // The code is judged before the length: a refusal often comes without data and would otherwise
  // be reported as a short answer.
  if (Response->CompletionCode != 0) {
    const char *Text = IpmiNameOf(Codes, Count, Response->CompletionCode,
                                  ToolCompletionCodeText(Response->CompletionCode));
    ToolError(Tool, EFI_TEXT("ipmi: %s: completion code %sh (%a): EFI_DEVICE_ERROR\n"), What,
              ToolHex(Response->CompletionCode, 2).Text, Text);
    return EFI_DEVICE_ERROR;
  }
  // MinData is a floor, not an exact size: with 9 expected, 10 bytes pass and 8 fail. After
  // EFI_SUCCESS the caller may index Data below MinData.
  if (Response->DataSize < MinData) {
    ToolError(Tool, EFI_TEXT("ipmi: %s: %d response data bytes, %d expected: EFI_PROTOCOL_ERROR\n"),
              What, Response->DataSize, MinData);
    return EFI_PROTOCOL_ERROR;
  }
  return EFI_SUCCESS;
}

// For commands where any nonzero completion code is a failure. EFI_DEVICE_ERROR can come from the
// check or from the transport itself, so it does not prove that Response was filled. Callers that
// treat some codes specially use ToolExchange instead.
EFI_STATUS ToolRequest(IPMI_TOOL *Tool, const CHAR16 *What, UINT8 NetFn, UINT8 Cmd,
                       const UINT8 *Request, UINT32 RequestSize, IPMI_RESPONSE *Response,
                       UINT32 MinData) {
  EFI_STATUS Status = ToolExchange(Tool, What, NetFn, Cmd, Request, RequestSize, Response);
  if (EFI_ERROR(Status)) return Status;
  return ToolCheckResponse(Tool, What, Response, MinData);
}

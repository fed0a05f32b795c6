// How many bytes one Get SDR or Read FRU Data asks for. The largest piece a
// BMC returns is not announced; a refusal says the piece was too large, so
// the piece halves at each refusal down to a least size, and the size that
// worked is kept for the boot: in a volatile UEFI variable, which the next
// command starts from.
#pragma once

#include "base/EfiBase.h"
#include "tools/ipmi/tables/IpmiCommands.h"

struct IPMI_TOOL;

struct TOOL_READ_SIZE {
  UINT8 Bytes;  // asked for now; 0 before ToolReadSizeStart
  UINT8 First, Least;
  const CHAR16 *Variable;  // its name, of the tool's vendor GUID
};

// Request data length invalid (C7h), request data length limit exceeded
// (C8h) and cannot return the number of requested bytes (CAh): the piece was
// too large.
inline BOOLEAN ToolReadSizeRefusal(UINT8 CompletionCode) {
  return CompletionCode == IpmiCompletionRequestLength ||
         CompletionCode == IpmiCompletionFieldLength || CompletionCode == IpmiCompletionCannotReturn;
}

// Size starts from what an earlier command of this boot kept in Variable,
// when that lies within Least to First, else from First.
VOID ToolReadSizeStart(IPMI_TOOL *Tool, TOOL_READ_SIZE *Size, const CHAR16 *Variable, UINT8 First,
                       UINT8 Least);

// TRUE, and the piece halved and kept for the boot, when CompletionCode
// refuses the piece's size and a smaller one is left to try; FALSE leaves
// the code to the caller.
BOOLEAN ToolReadSizeHalved(IPMI_TOOL *Tool, TOOL_READ_SIZE *Size, UINT8 CompletionCode);

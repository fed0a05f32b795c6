// How many bytes one Get SDR or Read FRU Data asks for. The largest piece a
// BMC returns is not announced; a refusal says the piece was too large, so
// the piece halves at each refusal down to a least size, and the size that
// worked serves the rest of the run.
#pragma once

#include "base/EfiBase.h"

struct TOOL_READ_SIZE {
  UINT8 Bytes;  // asked for now
  UINT8 Least;  // no smaller piece is tried
};

// Request data length invalid (C7h), request data length limit exceeded
// (C8h) and cannot return the number of requested bytes (CAh): the piece was
// too large.
inline BOOLEAN ToolReadSizeRefusal(UINT8 CompletionCode) {
  return CompletionCode == 0xC7 || CompletionCode == 0xC8 || CompletionCode == 0xCA;
}

// TRUE, and the piece halved, when CompletionCode refuses the piece's size
// and a smaller one is left to try; FALSE leaves the code to the caller.
inline BOOLEAN ToolReadSizeHalved(TOOL_READ_SIZE *Size, UINT8 CompletionCode) {
  if (!ToolReadSizeRefusal(CompletionCode) || Size->Bytes / 2 < Size->Least) return FALSE;
  Size->Bytes /= 2;
  return TRUE;
}

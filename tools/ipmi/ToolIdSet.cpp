// The IDs a walk along a BMC's next-ID links has visited.
#include "tools/ipmi/IpmiTool.h"

namespace {

// By TOOL_ID_KIND.
struct ID_KIND_TEXT {
  const char *Id;
  const char *Store;
};
// Indexed by TOOL_ID_KIND, so the order must follow the enum; the assertion below checks only the
// number of entries.
const ID_KIND_TEXT IdKindTexts[] = {
    {"record ID", "SDR repository"},
    {"entry ID", "SEL"},
};
static_assert(sizeof(IdKindTexts) / sizeof(IdKindTexts[0]) == ToolIdSelEntry + 1,
              "a text for every kind");

}  // namespace

// Keeps one bit for each possible ID and takes the pool at the first mark, so Set->Bits must start
// as nullptr. A repeated ID ends the walk, which could otherwise go round forever. The set stays
// allocated after an error too: the caller still has to call ToolIdSetFree.
EFI_STATUS ToolIdSetMark(IPMI_TOOL *Tool, TOOL_ID_SET *Set, TOOL_ID_KIND Kind, UINT16 Id) {
  const TOOL_COMMAND *Command = Tool->Command;
  // The words that open an error line: both command words, one, or "ipmi" when no command is set.
  // Between leaves out the space when the second is empty.
  const char *Words[2] = {Command != nullptr ? Command->Words[0] : "ipmi",
                          Command != nullptr && Command->Words[1] != nullptr ? Command->Words[1]
                                                                             : ""};
  const char *Between = Words[1][0] != 0 ? " " : "";
  if (Set->Bits == nullptr) {
    VOID *Pool = nullptr;
    if (EFI_ERROR(Tool->SystemTable->BootServices->AllocatePool(EfiLoaderData, ToolIdSetBytes,
                                                                &Pool))) {
      ToolError(Tool, EFI_TEXT("ipmi: %a%a%a: no pool for the IDs seen: EFI_OUT_OF_RESOURCES\n"),
                Words[0], Between, Words[1]);
      return EFI_OUT_OF_RESOURCES;
    }
    Set->Bits = (UINT8 *)Pool;
    // AllocatePool does not clear memory, and a stray bit would report a new ID as a loop.
    ZeroMem(Set->Bits, ToolIdSetBytes);
  }
  // ID 0123h is bit 3 (mask 08h) of byte 24h. FFFFh lands in byte 1FFFh, which ToolIdSetBytes has
  // to cover.
  UINT8 Bit = (UINT8)(1u << (Id & 7));
  if ((Set->Bits[Id >> 3] & Bit) != 0) {
    const ID_KIND_TEXT &Text = IdKindTexts[Kind];
    ToolError(Tool,
              EFI_TEXT("ipmi: %a%a%a: %a %sh seen before (a loop in the BMC's %a): "
                       "EFI_PROTOCOL_ERROR\n"),
              Words[0], Between, Words[1], Text.Id, ToolHex(Id, 4).Text, Text.Store);
    return EFI_PROTOCOL_ERROR;
  }
  Set->Bits[Id >> 3] |= Bit;
  return EFI_SUCCESS;
}

VOID ToolIdSetFree(IPMI_TOOL *Tool, TOOL_ID_SET *Set) {
  if (Set->Bits != nullptr) Tool->SystemTable->BootServices->FreePool(Set->Bits);
  // A second call then does nothing, and a later mark starts again with an empty set.
  Set->Bits = nullptr;
}

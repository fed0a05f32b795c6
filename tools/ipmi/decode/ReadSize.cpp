// The read sizes a boot's BMC takes, kept across commands.
#include "tools/ipmi/decode/ReadSize.h"

#include "tools/ipmi/IpmiTool.h"

namespace {

// The tool's own vendor GUID for the variables it keeps.
EFI_GUID ToolVariableGuid = {0x5d1c3a2e, 0x8f47, 0x4b0e, {0x9a, 0x61, 0x2c, 0x7e, 0x40, 0xd3, 0x15, 0xb8}};

EFI_RUNTIME_SERVICES *Runtime(IPMI_TOOL *Tool) {
  return Tool->SystemTable != nullptr ? Tool->SystemTable->RuntimeServices : nullptr;
}

}  // namespace

VOID ToolReadSizeStart(IPMI_TOOL *Tool, TOOL_READ_SIZE *Size, const CHAR16 *Variable, UINT8 First,
                       UINT8 Least) {
  *Size = {First, First, Least, Variable};
  EFI_RUNTIME_SERVICES *RT = Runtime(Tool);
  if (RT == nullptr) return;
  UINT8 Kept = 0;
  UINTN Length = sizeof(Kept);
  UINT32 Attributes = 0;
  // Anyone may have set it: only a size this tool could have kept counts.
  if (!EFI_ERROR(RT->GetVariable((CHAR16 *)Variable, &ToolVariableGuid, &Attributes, &Length,
                                 &Kept)) &&
      Length == sizeof(Kept) && Kept >= Least && Kept <= First) {
    Size->Bytes = Kept;
  }
}

BOOLEAN ToolReadSizeHalved(IPMI_TOOL *Tool, TOOL_READ_SIZE *Size, UINT8 CompletionCode) {
  if (!ToolReadSizeRefusal(CompletionCode) || Size->Bytes / 2 < Size->Least) return FALSE;
  Size->Bytes /= 2;
  EFI_RUNTIME_SERVICES *RT = Runtime(Tool);
  // Volatile: the next boot may have another BMC. A store that fails only
  // costs the next command the same refusals.
  if (RT != nullptr) {
    RT->SetVariable((CHAR16 *)Size->Variable, &ToolVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                    sizeof(Size->Bytes), &Size->Bytes);
  }
  return TRUE;
}

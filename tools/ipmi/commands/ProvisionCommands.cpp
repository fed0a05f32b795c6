// provision: the boot program's run from the Shell, on a folder of the
// Shell's (a stick's root, say).
#include "tools/ipmi/provision/Provision.h"

namespace {

EFI_STATUS Provision(IPMI_TOOL *Tool, UINTN Argc, CHAR16 **Argv) {
  const CHAR16 *Folder = EFI_TEXT("\\");
  EFI_STATUS Given = ToolFolderOption(Tool, Argc, Argv, 120, &Folder);
  if (EFI_ERROR(Given)) return Given;
  UINTN Length = StrLen(Folder);
  CHAR16 Root[124];
  UnicodeSPrint(Root, sizeof(Root), EFI_TEXT("%s%s"), Folder,
                Folder[Length - 1] == '\\' ? EFI_TEXT("") : EFI_TEXT("\\"));
  if (Tool->Files == nullptr) return ToolFail(Tool, EFI_TEXT("provision: files"), EFI_UNSUPPORTED);
  PROVISION_SETTINGS Settings;
  ProvisionDefaultSettings(&Settings);
  CHAR16 Path[140];
  UnicodeSPrint(Path, sizeof(Path), EFI_TEXT("%sipmi-provision.cfg"), Root);
  VOID *Data = nullptr;
  UINTN Size = 0;
  if (!EFI_ERROR(ToolReadFile(Tool, Path, &Data, &Size))) {
    CHAR16 Why[ProvisionReasonMax];
    EFI_STATUS Status = ProvisionParseSettings((const char *)Data, Size, &Settings, Why, sizeof(Why));
    if (Data != nullptr) BS->FreePool(Data);
    if (EFI_ERROR(Status)) {
      ToolError(Tool, EFI_TEXT("ipmi: provision: %s %s: EFI_INVALID_PARAMETER\n"), Path, Why);
      return EFI_INVALID_PARAMETER;
    }
  }
  PROVISION_PLACE Place = {Tool->Files, Root, '\\'};
  PROVISION_RESULT Result;
  return ProvisionRun(Tool, &Place, &Settings, &Result);
}

const TOOL_COMMAND ProvisionRows[] = {
    {{"provision", nullptr}, 0, 2, FALSE, Provision, EFI_TEXT("provision [-d FOLDER]"),
     EFI_TEXT("provision this machine's BMC from FOLDER")},
};

}  // namespace

const TOOL_COMMAND_GROUP ToolGroupProvision = {
    "provision",
    EFI_TEXT("  FOLDER (default \\) holds provision\\<serial>.conf or provision\\default.conf\n"
             "  and an optional ipmi-provision.cfg; each run's report goes to\n"
             "  FOLDER\\reports\\<serial>\\<run>\\, its outcome first in result.txt\n"),
    TOOL_ROWS(ProvisionRows)};

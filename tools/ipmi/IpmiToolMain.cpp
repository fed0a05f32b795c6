// Entry of ipmi.efi: in the UEFI Shell, arguments from the Shell, the
// installed protocol, the console as the two sinks, and the command logic
// does the rest; started by the boot manager, the provisioning boot program.
#include "tools/ipmi/IpmiTool.h"
#include "tools/ipmi/ShellFiles.h"
#include "tools/ipmi/provision/ProvisionBoot.h"

namespace {
EFI_GUID TransportGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
}

// Debian's crt0 calls this with the System V convention: no EFIAPI.
extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  InitializeLib(ImageHandle, SystemTable);
  IPMI_TOOL Tool = {};
  Tool.ImageHandle = ImageHandle;
  Tool.SystemTable = SystemTable;
  Tool.Out = SystemTable->ConOut;
  Tool.Err = SystemTable->StdErr != nullptr ? SystemTable->StdErr : SystemTable->ConOut;
  Tool.In = SystemTable->ConIn;
  Tool.Files = ShellFiles();
  Tool.SetVariable = ShellSetVariable;
  VOID *Interface = nullptr;
  Tool.LocateStatus = BS->LocateProtocol(&TransportGuid, nullptr, &Interface);
  Tool.Ipmi = EFI_ERROR(Tool.LocateStatus) ? nullptr : (IPMI_TRANSPORT_PROTOCOL *)Interface;

  CHAR16 **Argv = nullptr;
  INTN Argc = GetShellArgcArgv(ImageHandle, &Argv);
  // No Shell parameters: the firmware's boot manager started it, from a
  // stick or over the network.
  if (Argc <= 0 || Argv == nullptr) return ProvisionBoot(&Tool);
  return IpmiToolRun(&Tool, (UINTN)Argc, Argv);
}

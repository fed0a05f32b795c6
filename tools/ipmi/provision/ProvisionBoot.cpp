// The boot program's own steps around the run: the driver, the place of the
// files, the settings, the signal.
#include "tools/ipmi/provision/ProvisionBoot.h"

#include "tools/ipmi/provision/ProvisionNet.h"

namespace {

EFI_GUID TransportGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = LOADED_IMAGE_PROTOCOL;

// The driver carried inside this image, started unless a driver already
// installed the protocol (one registered with the boot manager, say).
VOID BringDriver(IPMI_TOOL *Tool) {
  if (Tool->Ipmi != nullptr) return;
  EFI_HANDLE Driver = nullptr;
  UINTN Size = (UINTN)(ProvisionDriverImageEnd - ProvisionDriverImage);
  EFI_STATUS Status = BS->LoadImage(FALSE, Tool->ImageHandle, nullptr,
                                    const_cast<UINT8 *>(ProvisionDriverImage), Size, &Driver);
  if (!EFI_ERROR(Status)) Status = BS->StartImage(Driver, nullptr, nullptr);
  VOID *Interface = nullptr;
  Tool->LocateStatus = BS->LocateProtocol(&TransportGuid, nullptr, &Interface);
  Tool->Ipmi = EFI_ERROR(Tool->LocateStatus) ? nullptr : (IPMI_TRANSPORT_PROTOCOL *)Interface;
  if (EFI_ERROR(Status)) {
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool, EFI_TEXT("ipmi provision: starting the IPMI driver: %s\n"),
              ToolStatusName(Status, Name));
  }
}

// A run that could not begin (no settings, no network) still ends in an
// outcome and its signal.
EFI_STATUS Fail(IPMI_TOOL *Tool, const PROVISION_SETTINGS *Settings, const CHAR16 *Why) {
  PROVISION_RESULT Result = {};
  Result.Outcome = ProvisionFailed;
  Result.Status = EFI_ABORTED;
  ProvisionMachineName(Tool, Result.Name, Result.Serial);
  UINTN I = 0;
  for (; Why[I] != 0 && I + 1 < ProvisionReasonMax; I++) {
    Result.Reason[I] = Why[I] >= ' ' && Why[I] <= '~' ? (char)Why[I] : '?';
  }
  Result.Reason[I] = 0;
  StrCpy(Result.Folder, EFI_TEXT("(none)"));
  ProvisionOutcomeLine(Tool, &Result);
  ProvisionSignal(Tool, Settings, &Result);
  return Result.Status;
}

}  // namespace

EFI_STATUS ProvisionBoot(IPMI_TOOL *Tool) {
  ToolPrint(Tool, EFI_TEXT("ipmi provision: started by the boot manager\n"));
  BringDriver(Tool);
  PROVISION_SETTINGS Settings;
  ProvisionDefaultSettings(&Settings);
  VOID *Interface = nullptr;
  EFI_HANDLE Device = nullptr;
  if (!EFI_ERROR(BS->HandleProtocol(Tool->ImageHandle, &LoadedImageGuid, &Interface))) {
    Device = ((EFI_LOADED_IMAGE *)Interface)->DeviceHandle;
  }
  CHAR16 Why[ProvisionReasonMax];
  PROVISION_PLACE Place = {};
  TOOL_FILES *Volume = ProvisionVolumeFiles(Device);
  if (Volume != nullptr) {
    Place = {Volume, EFI_TEXT("\\"), '\\'};
    // Optional on a stick: the defaults serve.
    VOID *Data = nullptr;
    UINTN Size = 0;
    Tool->Files = Volume;
    if (!EFI_ERROR(ToolReadFile(Tool, EFI_TEXT("\\ipmi-provision.cfg"), &Data, &Size))) {
      EFI_STATUS Status = ProvisionParseSettings((const char *)Data, Size, &Settings, Why, sizeof(Why));
      if (Data != nullptr) FreePool(Data);
      if (EFI_ERROR(Status)) {
        CHAR16 Text[ProvisionReasonMax];
        UnicodeSPrint(Text, sizeof(Text), EFI_TEXT("\\ipmi-provision.cfg %s"), Why);
        return Fail(Tool, &Settings, Text);
      }
    }
  } else {
    EFI_STATUS Status = ProvisionNetPlace(Tool, Device, &Settings, &Place, Why, sizeof(Why));
    if (EFI_ERROR(Status)) return Fail(Tool, &Settings, Why);
  }
  Tool->Files = Place.Files;
  PROVISION_RESULT Result;
  ProvisionRun(Tool, &Place, &Settings, &Result);
  ProvisionSignal(Tool, &Settings, &Result);
  return Result.Status;
}

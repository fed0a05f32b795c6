// Secure Boot test application: boots, signed, as \EFI\BOOT\BOOTX64.EFI under
// an OVMF build with Secure Boot on, and checks that the firmware refuses the
// unsigned driver and loads the signed one, which then answers and unloads.
// The harness puts the same driver beside it twice, unsigned and signed.
//
// Output as the other firmware test application's: "PASS <name>" or
// "FAIL <name>: <details>", informational lines indented, then
// "SUMMARY: <n> passed, <m> failed"; the machine is powered off at the end.
#include "FirmwareTest.h"

namespace fwtest {

EFI_HANDLE SelfHandle;
EFI_LOADED_IMAGE *Self;
UINTN Passed;
UINTN Failed;

namespace {

EFI_GUID IpmiGuid = IPMI_TRANSPORT_PROTOCOL_GUID;
EFI_GUID LoadedImageGuid = EFI_LOADED_IMAGE_PROTOCOL_GUID;
EFI_GUID GlobalVariableGuid = EFI_GLOBAL_VARIABLE;

CHAR16 *const UnsignedPath = W("\\EFI\\BOOT\\unsigned\\IpmiTransport.efi");
CHAR16 *const SignedPath = W("\\EFI\\BOOT\\signed\\IpmiTransport.efi");

// QEMU's ipmi-bmc-sim.
const UINT8 QemuDeviceId[] = {0x20, 0x00, 0x00, 0x00, 0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00};

EFI_STATUS Load(CHAR16 *Path, EFI_HANDLE *Image) {
  *Image = nullptr;
  EFI_DEVICE_PATH *DevicePath = FileDevicePath(Self->DeviceHandle, Path);
  if (DevicePath == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS Status = BS->LoadImage(FALSE, SelfHandle, DevicePath, nullptr, 0, Image);
  FreePool(DevicePath);
  return Status;
}

BOOLEAN ProtocolAbsent() {
  VOID *Found = nullptr;
  return BS->LocateProtocol(&IpmiGuid, nullptr, &Found) == EFI_NOT_FOUND;
}

// Without Secure Boot in force a refusal could not happen: say so first.
BOOLEAN CheckSecureBootOn() {
  Check C(W("secure-boot-on"));
  UINT8 Value = 0xFF;
  UINTN Size = sizeof(Value);
  EFI_STATUS Status =
      RT->GetVariable(W("SecureBoot"), &GlobalVariableGuid, nullptr, &Size, &Value);
  return C.Status(W("GetVariable(SecureBoot)"), Status, EFI_SUCCESS) &&
         C.Equal(W("SecureBoot"), Value, 1);
}

VOID CheckUnsignedRefused() {
  Check C(W("unsigned-refused"));
  EFI_HANDLE Image = nullptr;
  EFI_STATUS Status = Load(UnsignedPath, &Image);
  Print(W("  LoadImage of the unsigned driver: %r\n"), Status);
  if (!C.That(W("LoadImage gives EFI_ACCESS_DENIED or EFI_SECURITY_VIOLATION"),
              Status == EFI_ACCESS_DENIED || Status == EFI_SECURITY_VIOLATION)) {
    Print(W("  status 0x%lx\n"), Status);
  }
  // With EFI_SECURITY_VIOLATION (and after a wrongful success) the image is
  // loaded all the same, but must not run: give it back unstarted.
  if (Image != nullptr) BS->UnloadImage(Image);
  C.That(W("no protocol installed"), ProtocolAbsent());
}

IPMI_TRANSPORT_PROTOCOL *LoadSigned(EFI_HANDLE *Image) {
  Check C(W("signed-loads"));
  EFI_STATUS Status = Load(SignedPath, Image);
  Print(W("  LoadImage of the signed driver: %r\n"), Status);
  if (!C.Status(W("LoadImage"), Status, EFI_SUCCESS)) return nullptr;
  UINTN ExitDataSize = 0;
  CHAR16 *ExitData = nullptr;
  Status = BS->StartImage(*Image, &ExitDataSize, &ExitData);
  if (ExitData != nullptr) FreePool(ExitData);
  if (!C.Status(W("StartImage"), Status, EFI_SUCCESS)) return nullptr;
  IPMI_TRANSPORT_PROTOCOL *Ipmi = nullptr;
  if (!C.Status(W("HandleProtocol on the image handle"),
                BS->HandleProtocol(*Image, &IpmiGuid, (VOID **)&Ipmi), EFI_SUCCESS)) {
    return nullptr;
  }
  return Ipmi;
}

VOID CheckGetDeviceId(IPMI_TRANSPORT_PROTOCOL *Ipmi) {
  Check C(W("get-device-id"));
  if (!C.Status(W("SendCommand"), Ipmi->SendCommand(Ipmi, NetFnApp, 0, CmdGetDeviceId, nullptr, 0),
                EFI_SUCCESS)) {
    return;
  }
  UINT8 NetFn = 0, Lun = 0, Cmd = 0, CompletionCode = 0xFF, Data[32];
  UINT32 Size = sizeof(Data);
  if (!C.Status(W("ReceiveResponse"),
                Ipmi->ReceiveResponse(Ipmi, &NetFn, &Lun, &Cmd, &CompletionCode, Data, &Size),
                EFI_SUCCESS)) {
    return;
  }
  C.Equal(W("response NetFn"), NetFn, NetFnApp | 1);
  C.Equal(W("Cmd"), Cmd, CmdGetDeviceId);
  C.Equal(W("completion code"), CompletionCode, 0);
  C.Bytes(W("data"), Data, Size, QemuDeviceId, sizeof(QemuDeviceId));
  Print(W("  Get Device ID data:"));
  PrintBytes(Data, Size);
  Print(W("\n"));
}

}  // namespace

VOID CheckUnload(EFI_HANDLE Image) {
  Check C(W("unload"));
  C.Status(W("UnloadImage"), BS->UnloadImage(Image), EFI_SUCCESS);
  C.That(W("protocol gone"), ProtocolAbsent());
}

VOID PrintBytes(const UINT8 *Bytes, UINT32 Size) {
  for (UINT32 Index = 0; Index < Size; Index++) Print(W(" %02x"), Bytes[Index]);
}

}  // namespace fwtest

using namespace fwtest;

extern "C" EFI_STATUS efi_main(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  InitializeLib(ImageHandle, SystemTable);
  SelfHandle = ImageHandle;
  BS->SetWatchdogTimer(0, 0, 0, nullptr);
  Print(W("\nIPMI transport Secure Boot test\n"));
  if (EFI_ERROR(BS->HandleProtocol(ImageHandle, &LoadedImageGuid, (VOID **)&Self))) {
    Check C(W("loaded-image"));
    C.That(W("LoadedImage protocol on the application"), FALSE);
  } else if (CheckSecureBootOn()) {
    CheckUnsignedRefused();
    EFI_HANDLE Image = nullptr;
    if (IPMI_TRANSPORT_PROTOCOL *Ipmi = LoadSigned(&Image)) {
      CheckGetDeviceId(Ipmi);
      CheckUnload(Image);
    } else if (Image != nullptr) {
      BS->UnloadImage(Image);
    }
  }
  Print(W("SUMMARY: %ld passed, %ld failed\n"), Passed, Failed);
  RT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}

#include "tools/ipmi/provision/Password.h"

const char ProvisionPasswordAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
static_assert(sizeof(ProvisionPasswordAlphabet) - 1 == ProvisionPasswordAlphabetSize,
              "the alphabet's size");

namespace {

EFI_GUID RngProtocolGuid = EFI_RNG_PROTOCOL_GUID;

// Bytes at or above this would favour the alphabet's first characters.
constexpr UINTN AcceptBelow = 256 / ProvisionPasswordAlphabetSize * ProvisionPasswordAlphabetSize;
static_assert(AcceptBelow == 224, "four rounds of the alphabet in a byte");

// A source that gives only rejected values is broken, not unlucky: with one
// byte in eight rejected, 256 bytes for 16 characters do not run out.
constexpr UINTN MaxBytesDrawn = 256;

}  // namespace

EFI_STATUS ProvisionRandomPassword(IPMI_TOOL *Tool, char Password[ProvisionPasswordLength + 1]) {
  Password[0] = 0;
  EFI_RNG_PROTOCOL *Rng = nullptr;
  EFI_STATUS Status = BS->LocateProtocol(&RngProtocolGuid, nullptr, (VOID **)&Rng);
  if (EFI_ERROR(Status) || Rng == nullptr) {
    ToolError(Tool, EFI_TEXT("ipmi: random password: the firmware has no EFI_RNG_PROTOCOL: "
                             "EFI_NOT_FOUND\n"));
    return EFI_NOT_FOUND;
  }
  UINT8 Random[ProvisionPasswordLength];
  UINTN Length = 0, Drawn = 0;
  // Each request asks for just the characters still missing, so no random
  // byte is drawn and then left unused.
  while (Length < ProvisionPasswordLength && Drawn < MaxBytesDrawn) {
    UINTN Want = ProvisionPasswordLength - Length;
    Status = Rng->GetRNG(Rng, nullptr, Want, Random);
    if (EFI_ERROR(Status)) break;
    Drawn += Want;
    for (UINTN I = 0; I < Want; I++) {
      if (Random[I] < AcceptBelow) {
        Password[Length++] = ProvisionPasswordAlphabet[Random[I] % ProvisionPasswordAlphabetSize];
      }
    }
  }
  ToolScrub(Random, sizeof(Random));
  if (Length < ProvisionPasswordLength) {
    ToolScrub(Password, ProvisionPasswordLength + 1);
    if (!EFI_ERROR(Status)) Status = EFI_DEVICE_ERROR;
    CHAR16 Name[ToolStatusTextSize];
    ToolError(Tool, EFI_TEXT("ipmi: random password: EFI_RNG_PROTOCOL.GetRNG: %s\n"),
              ToolStatusName(Status, Name));
    return Status;
  }
  Password[Length] = 0;
  return EFI_SUCCESS;
}

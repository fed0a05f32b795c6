/*
 * Turns the firmware's SPMI tables into one interface location. The search walks the tables
 * through AcpiFindTable and hands each to the decoder, whose verdict decides whether to go on. The
 * decoder copies the raw fields out first, then checks interface type, address space, register
 * spacing and address in that order, so the earliest failure is the one reported.
 */
#include "acpi/Spmi.h"

namespace {

// Register Bit Width holds the register stride in bits (IPMI v2.0, C3).
struct SPMI_STRIDE {
  UINT8 BitWidth;
  UINT8 Spacing;
};
constexpr SPMI_STRIDE Strides[] = {{8, 1}, {32, 4}, {128, 16}};

// An SMBus slave address is one byte in the 8-bit form IPMI gives (the
// 7-bit address in bits 7:1): 0 and 1 would be the general call address.
constexpr UINT64 SmbusAddressFirst = 2;
constexpr UINT64 SmbusAddressLimit = 0x100;

}  // namespace

const char *const SpmiVerdictText[] = {
    "taken",
    "no table",
    "reserved interface type",
    "address space not memory, I/O or SMBus for SSIF",
    "register bit width not 8, 32 or 128",
    "address out of range",
};
// Texts are indexed by verdict value, so they must follow the enum's order and SpmiBadAddress must
// stay its last value.
static_assert(sizeof(SpmiVerdictText) / sizeof(SpmiVerdictText[0]) == SpmiBadAddress + 1,
              "one text per verdict");

SPMI_VERDICT SpmiDecode(const ACPI_SPMI *Spmi, IPMI_INTERFACE_LOCATION *Location) {
  const ACPI_GAS &Gas = Spmi->BaseAddress;
  Location->InterfaceType = Spmi->InterfaceType;
  Location->AddressSpace = Gas.AddressSpaceId;
  Location->Spacing = 0;
  Location->Address = Gas.Address;
  if (Spmi->InterfaceType == IpmiInterfaceUnknown || Spmi->InterfaceType > IpmiInterfaceSsif) {
    return SpmiBadInterface;
  }
  // Entered when either side says SMBus, so that a mismatch in either direction is refused;
  // Spacing stays 0 here.
  if (Spmi->InterfaceType == IpmiInterfaceSsif || Gas.AddressSpaceId == IpmiSpaceSmbus) {
    if (Spmi->InterfaceType != IpmiInterfaceSsif || Gas.AddressSpaceId != IpmiSpaceSmbus) {
      return SpmiBadAddressSpace;
    }
    return Gas.Address >= SmbusAddressFirst && Gas.Address < SmbusAddressLimit ? SpmiTaken
                                                                                : SpmiBadAddress;
  }
  if (Gas.AddressSpaceId != IpmiSpaceMemory && Gas.AddressSpaceId != IpmiSpaceIo) {
    return SpmiBadAddressSpace;
  }
  // A width of 32 bits gives a spacing of 4 bytes; an unlisted width leaves the 0 set above, which
  // the next check rejects.
  for (const SPMI_STRIDE &Stride : Strides) {
    if (Gas.RegisterBitWidth == Stride.BitWidth) Location->Spacing = Stride.Spacing;
  }
  if (Location->Spacing == 0) return SpmiBadSpacing;
  if (Gas.Address == 0) return SpmiBadAddress;
  if (Gas.AddressSpaceId == IpmiSpaceIo &&
      !IpmiIoBlockFits(Spmi->InterfaceType, Gas.Address, Location->Spacing)) {
    return SpmiBadAddress;
  }
  return SpmiTaken;
}

SPMI_VERDICT SpmiFind(EFI_SYSTEM_TABLE *SystemTable, IPMI_INTERFACE_LOCATION *Location) {
  *Location = {};
  SPMI_VERDICT First = SpmiNotFound;
  UINT32 Index = 0;
  const ACPI_TABLE_HEADER *Table = nullptr;
  while (!EFI_ERROR(
      AcpiFindTable(SystemTable, AcpiSignatureSpmi, sizeof(ACPI_SPMI), &Index, &Table))) {
    IPMI_INTERFACE_LOCATION Found = {};
    SPMI_VERDICT Verdict = SpmiDecode((const ACPI_SPMI *)Table, &Found);
    // SpmiDecode never returns SpmiNotFound, so that value in First means no table has been
    // decoded yet; later unusable tables then leave the first one's result alone.
    if (Verdict == SpmiTaken || First == SpmiNotFound) {
      *Location = Found;
      First = Verdict;
    }
    if (Verdict == SpmiTaken) break;
  }
  return First;
}

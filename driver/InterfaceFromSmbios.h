// The system interface from SMBIOS type 38 (IPMI Device Information), and
// the rule that decides whether a record describes a KCS or BT interface the
// driver can drive. The rule is inline so that the Shell tool applies the
// very same one when it shows a type 38 structure.
#pragma once

#include "base/EfiBase.h"
#include "driver/SystemInterface.h"
#include "ipmi/Ssif.h"

namespace type38 {
// Interface Type (offset 04h), by value.
constexpr UINT8 InterfaceKcs = 0x01;
constexpr UINT8 InterfaceSmic = 0x02;
constexpr UINT8 InterfaceBt = 0x03;
constexpr UINT8 InterfaceSsif = 0x04;
constexpr const char *InterfaceNames[] = {"unknown", "KCS", "SMIC", "BT", "SSIF"};
constexpr const char *InterfaceName(UINT8 Type) {
  return Type < sizeof(InterfaceNames) / sizeof(InterfaceNames[0]) ? InterfaceNames[Type]
                                                                   : "reserved";
}

// Bit 0 of the Base Address flags I/O space; the port is the rest.
constexpr UINT64 PortMask = ~(UINT64)1;
constexpr UINT64 PortLimit = 0x10000;
// The Base Address Modifier (offset 10h) exists in structures of 11h bytes or
// more; its bits 7:6 give the register spacing, 00b being successive bytes.
constexpr UINT8 ModifierMinLength = 0x11;
constexpr UINT8 SpacingShift = 6;
constexpr const char *SpacingNames[] = {"successive bytes", "32-bit boundaries",
                                        "16-byte boundaries", "reserved"};
}  // namespace type38

enum TYPE38_VERDICT {
  Type38Kcs,         // a KCS interface at an I/O port with byte spacing
  Type38NotServed,        // another interface type (SMIC, SSIF, ...)
  Type38NotIoPort,     // the address does not fit the 16-bit I/O space
  Type38Spacing,       // registers not on successive bytes
  Type38Bt,            // a BT interface at an I/O port with byte spacing
  Type38Ssif,          // an SSIF interface at an SMBus address
};

// Applies the rule to a type 38 structure's fields; Length is the formatted
// area's length (the modifier is looked at only when it is there). Returns
// the verdict; *Port is the base the record gives (Base Address with bit 0
// cleared, low 16 bits), meaningful as the driver's base only when Taken or
// Bt. A BT record is held to the same address rules as a KCS one.
constexpr TYPE38_VERDICT Type38Rule(UINT8 InterfaceType, UINT64 BaseAddress, UINT8 Length,
                                       UINT8 Modifier, UINT16 *Port) {
  UINT64 Address = BaseAddress & type38::PortMask;
  *Port = (UINT16)Address;
  // SSIF: the Base Address is the BMC's SMBus address; *Port the 7-bit one.
  if (InterfaceType == type38::InterfaceSsif) {
    *Port = ssif::SlaveAddressFromRecord(BaseAddress);
    return *Port != 0 ? Type38Ssif : Type38NotServed;
  }
  if (InterfaceType != type38::InterfaceKcs && InterfaceType != type38::InterfaceBt) {
    return Type38NotServed;
  }
  if (Address >= type38::PortLimit) return Type38NotIoPort;
  if (Length >= type38::ModifierMinLength && (Modifier >> type38::SpacingShift) != 0) {
    return Type38Spacing;
  }
  return InterfaceType == type38::InterfaceBt ? Type38Bt : Type38Kcs;
}

namespace type38 {
constexpr UINT16 Check(UINT8 Type, UINT64 Base, UINT8 Length, UINT8 Modifier,
                       TYPE38_VERDICT Want) {
  UINT16 Port = 0;
  return Type38Rule(Type, Base, Length, Modifier, &Port) == Want ? Port : 0xFFFF;
}
static_assert(Check(InterfaceKcs, 0xCA3, 18, 0, Type38Kcs) == 0xCA2, "I/O flag cleared");
static_assert(Check(InterfaceKcs, 0xCA8, 18, 0, Type38Kcs) == 0xCA8, "even port as is");
static_assert(Check(InterfaceKcs, 0xCA3, 16, 0xC0, Type38Kcs) == 0xCA2, "no modifier");
static_assert(Check(InterfaceKcs, 0x10001, 18, 0, Type38NotIoPort) == 0, "beyond I/O space");
static_assert(Check(InterfaceKcs, 0xCA3, 18, 0x40, Type38Spacing) == 0xCA2, "32-bit spacing");
static_assert(Check(InterfaceBt, 0xE5, 18, 0, Type38Bt) == 0xE4, "BT at an I/O port");
static_assert(Check(InterfaceBt, 0xFED40000, 18, 0, Type38NotIoPort) == 0, "BT in memory");
static_assert(Check(InterfaceSmic, 0xCA9, 18, 0, Type38NotServed) == 0xCA8, "SMIC: fixed ports");
static_assert(Check(InterfaceSsif, 0x84, 18, 0, Type38Ssif) == 0x42, "QEMU's smbus-ipmi");
static_assert(Check(InterfaceSsif, 0x10084, 18, 0, Type38NotServed) == 0, "no SMBus address");
}  // namespace type38

// What start-up's lookup found: the verdict of the rule for the first type 38
// structure, or Type38NotFound (no table, no type 38 structure), with the
// fields the warning names.
constexpr UINT32 Type38NotFound = 0xFFFFFFFF;
struct TYPE38_LOOKUP {
  UINT32 Verdict;
  UINT8 InterfaceType;
  UINT8 Modifier;
  UINT64 BaseAddress;
};

/**
  Looks up the first type 38 structure and applies the rule to it. Never
  fails; chooses nothing (start-up hands *Found to SystemInterfaceUse).

  @param[in]  ImageHandle  The driver's image.
  @param[in]  SystemTable  The firmware's system table.
  @param[out] Found        When the rule takes the record, the interface it
                           describes, "from SMBIOS type 38"; else unchanged.

  @return The lookup: the rule's verdict or Type38NotFound, with the fields
          the warning names.
**/
TYPE38_LOOKUP InterfaceFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                                  IPMI_INTERFACE_DISCOVERY *Found);
// After a successful installation: nothing when the base was taken, else one
// console line saying why the fixed base is used.
VOID InterfaceWarning(const TYPE38_LOOKUP *Lookup);

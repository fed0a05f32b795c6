// The system interface from SMBIOS type 38 (IPMI Device Information), and
// the rule that decides whether a record describes a KCS or BT interface the
// driver can drive (in I/O or memory space, at any spacing the record gives). The rule is inline so that the Shell tool applies the
// very same one when it shows a type 38 structure.
#pragma once

#include "base/EfiBase.h"
#include "driver/SystemInterface.h"
#include "hw/InterfaceLocation.h"
#include "ipmi/Ssif.h"

namespace type38 {
// Interface Type (offset 04h), by value (IpmiInterface*).
constexpr const char *InterfaceNames[] = {"unknown", "KCS", "SMIC", "BT", "SSIF"};
constexpr const char *InterfaceName(UINT8 Type) {
  return Type < sizeof(InterfaceNames) / sizeof(InterfaceNames[0]) ? InterfaceNames[Type]
                                                                   : "reserved";
}

// Base Address (offset 08h): bit 0 set for I/O space, clear for memory
// space; the address's own bit 0 is the modifier's bit 4 (SMBIOS, type 38).
constexpr UINT64 IoSpaceFlag = 1;
// The Base Address Modifier (offset 10h) exists in structures of 11h bytes or
// more: bits 7:6 the register spacing, bit 4 the address's bit 0.
constexpr UINT8 ModifierMinLength = 0x11;
constexpr UINT8 SpacingShift = 6;
constexpr UINT8 AddressBit0Shift = 4;
constexpr UINT8 Spacings[] = {1, 4, 16, 0};  // by bits 7:6; 11b is reserved
constexpr const char *SpacingNames[] = {"successive bytes", "32-bit boundaries",
                                        "16-byte boundaries", "reserved"};
}  // namespace type38

enum TYPE38_VERDICT {
  Type38Kcs,        // a KCS interface the driver takes
  Type38NotServed,  // another interface type (SMIC, SSIF, ...)
  Type38NotIoPort,  // flagged I/O, but its registers do not fit the 16-bit I/O space
  Type38Spacing,    // the reserved register spacing
  Type38Bt,         // a BT interface the driver takes
  Type38Ssif,       // an SSIF interface at an SMBus address
  Type38InRam,      // memory-space registers where the memory map has RAM (start-up's check)
};

// Applies the rule to a type 38 structure's fields; Length is the formatted
// area's length (the modifier is looked at only when it is there). Returns
// the verdict; *Location is the interface the record describes (type, space,
// spacing, address), the driver's only when the verdict is Type38Kcs or
// Type38Bt. A BT record is held to the same address rules as a KCS one.
constexpr TYPE38_VERDICT Type38Rule(UINT8 InterfaceType, UINT64 BaseAddress, UINT8 Length,
                                    UINT8 Modifier, IPMI_INTERFACE_LOCATION *Location) {
  BOOLEAN HasModifier = Length >= type38::ModifierMinLength;
  UINT8 Spacing = type38::Spacings[HasModifier ? Modifier >> type38::SpacingShift : 0];
  UINT64 Bit0 = HasModifier ? (Modifier >> type38::AddressBit0Shift) & 1 : 0;
  BOOLEAN Io = (BaseAddress & type38::IoSpaceFlag) != 0;
  *Location = {InterfaceType, Io ? IpmiSpaceIo : IpmiSpaceMemory, Spacing,
               (BaseAddress & ~type38::IoSpaceFlag) | Bit0};
  // SSIF: the Base Address is the BMC's SMBus address; the location holds
  // the 7-bit one.
  if (InterfaceType == IpmiInterfaceSsif) {
    *Location = {InterfaceType, IpmiSpaceSmbus, 0, ssif::SlaveAddressFromRecord(BaseAddress)};
    return Location->Address != 0 ? Type38Ssif : Type38NotServed;
  }
  if (InterfaceType != IpmiInterfaceKcs && InterfaceType != IpmiInterfaceBt) {
    return Type38NotServed;
  }
  if (Spacing == 0) return Type38Spacing;
  if (Io && !IpmiIoBlockFits(InterfaceType, Location->Address, Spacing)) return Type38NotIoPort;
  return InterfaceType == IpmiInterfaceBt ? Type38Bt : Type38Kcs;
}

namespace type38 {
struct RULE_CASE {
  UINT8 Type;
  UINT64 Base;
  UINT8 Length, Modifier;
  TYPE38_VERDICT Verdict;
  IPMI_INTERFACE_LOCATION Read;  // what the rule reads the record as
};
constexpr RULE_CASE RuleCases[] = {
    // the I/O flag cleared; the address's bit 0 from the modifier; a short
    // structure has no modifier
    {IpmiInterfaceKcs, 0xCA3, 18, 0, Type38Kcs, {1, IpmiSpaceIo, 1, 0xCA2}},
    {IpmiInterfaceKcs, 0xCA9, 18, 0x10, Type38Kcs, {1, IpmiSpaceIo, 1, 0xCA9}},
    {IpmiInterfaceKcs, 0xCA3, 16, 0xD0, Type38Kcs, {1, IpmiSpaceIo, 1, 0xCA2}},
    // beyond I/O space; 32-bit spacing; the reserved spacing
    {IpmiInterfaceKcs, 0x10001, 18, 0, Type38NotIoPort, {1, IpmiSpaceIo, 1, 0x10000}},
    {IpmiInterfaceKcs, 0xCA3, 18, 0x40, Type38Kcs, {1, IpmiSpaceIo, 4, 0xCA2}},
    {IpmiInterfaceKcs, 0xCA3, 18, 0xC0, Type38Spacing, {1, IpmiSpaceIo, 0, 0xCA2}},
    // BT at an I/O port and in memory; SMIC only at its fixed ports
    {IpmiInterfaceBt, 0xE5, 18, 0, Type38Bt, {3, IpmiSpaceIo, 1, 0xE4}},
    {IpmiInterfaceBt, 0xFED40000, 18, 0x80, Type38Bt, {3, IpmiSpaceMemory, 16, 0xFED40000}},
    {IpmiInterfaceSmic, 0xCA9, 18, 0, Type38NotServed, {2, IpmiSpaceIo, 1, 0xCA8}},
    // QEMU's smbus-ipmi; no SMBus address
    {IpmiInterfaceSsif, 0x84, 18, 0, Type38Ssif, {4, IpmiSpaceSmbus, 0, 0x42}},
    {IpmiInterfaceSsif, 0x10084, 18, 0, Type38NotServed, {4, IpmiSpaceSmbus, 0, 0}},
};
constexpr BOOLEAN RuleReadsTheCases() {
  for (const RULE_CASE &Case : RuleCases) {
    IPMI_INTERFACE_LOCATION Read = {};
    if (Type38Rule(Case.Type, Case.Base, Case.Length, Case.Modifier, &Read) != Case.Verdict ||
        Read.InterfaceType != Case.Read.InterfaceType ||
        Read.AddressSpace != Case.Read.AddressSpace || Read.Spacing != Case.Read.Spacing ||
        Read.Address != Case.Read.Address) {
      return FALSE;
    }
  }
  return TRUE;
}
static_assert(RuleReadsTheCases(), "type 38 as SMBIOS defines it");
}  // namespace type38

// What start-up's lookup found: the verdict of the rule for the first type 38
// structure, or Type38NotFound (no table, no type 38 structure), with the
// fields the warning names.
constexpr UINT32 Type38NotFound = 0xFFFFFFFF;
struct TYPE38_LOOKUP {
  UINT32 Verdict;
  UINT8 InterfaceType;
  UINT8 Modifier;
  UINT64 BaseAddress;  // as the record holds it
  UINT64 Address;      // as the rule reads it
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
/**
  After a successful installation: nothing when the record was taken, else
  one console line saying why not and what is used instead.

  @param[in] Lookup  InterfaceFromSmbios's lookup.
  @param[in] Used    The interface taken (from a later source, or the fixed
                     default).
**/
VOID InterfaceWarning(const TYPE38_LOOKUP *Lookup, const IPMI_INTERFACE_DISCOVERY *Used);

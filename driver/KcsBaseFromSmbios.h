// The KCS base port from SMBIOS type 38 (IPMI Device Information), and the
// rule that decides whether a record describes a KCS or BT interface the
// driver can drive. The rule is inline so that the Shell tool applies the very same
// one when it shows a type 38 structure.
#pragma once

#include "driver/EfiBase.h"

namespace kcsbase {
// Interface Type (offset 04h), by value.
constexpr UINT8 InterfaceKcs = 0x01;
constexpr UINT8 InterfaceSmic = 0x02;
constexpr UINT8 InterfaceBt = 0x03;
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
}  // namespace kcsbase

enum KCS_BASE_VERDICT {
  KcsBaseTaken,         // a KCS interface at an I/O port with byte spacing
  KcsBaseNotKcs,        // another interface type (SMIC, SSIF, ...)
  KcsBaseNotIoPort,     // the address does not fit the 16-bit I/O space
  KcsBaseSpacing,       // registers not on successive bytes
  KcsBaseBt,            // a BT interface at an I/O port with byte spacing
};

// Applies the rule to a type 38 structure's fields; Length is the formatted
// area's length (the modifier is looked at only when it is there). Returns
// the verdict; *Port is the base the record gives (Base Address with bit 0
// cleared, low 16 bits), meaningful as the driver's base only when Taken or
// Bt. A BT record is held to the same address rules as a KCS one.
constexpr KCS_BASE_VERDICT KcsBaseRule(UINT8 InterfaceType, UINT64 BaseAddress, UINT8 Length,
                                       UINT8 Modifier, UINT16 *Port) {
  UINT64 Address = BaseAddress & kcsbase::PortMask;
  *Port = (UINT16)Address;
  if (InterfaceType != kcsbase::InterfaceKcs && InterfaceType != kcsbase::InterfaceBt) {
    return KcsBaseNotKcs;
  }
  if (Address >= kcsbase::PortLimit) return KcsBaseNotIoPort;
  if (Length >= kcsbase::ModifierMinLength && (Modifier >> kcsbase::SpacingShift) != 0) {
    return KcsBaseSpacing;
  }
  return InterfaceType == kcsbase::InterfaceBt ? KcsBaseBt : KcsBaseTaken;
}

namespace kcsbase {
constexpr UINT16 Check(UINT8 Type, UINT64 Base, UINT8 Length, UINT8 Modifier,
                       KCS_BASE_VERDICT Want) {
  UINT16 Port = 0;
  return KcsBaseRule(Type, Base, Length, Modifier, &Port) == Want ? Port : 0xFFFF;
}
static_assert(Check(InterfaceKcs, 0xCA3, 18, 0, KcsBaseTaken) == 0xCA2, "I/O flag cleared");
static_assert(Check(InterfaceKcs, 0xCA8, 18, 0, KcsBaseTaken) == 0xCA8, "even port as is");
static_assert(Check(InterfaceKcs, 0xCA3, 16, 0xC0, KcsBaseTaken) == 0xCA2, "no modifier");
static_assert(Check(InterfaceKcs, 0x10001, 18, 0, KcsBaseNotIoPort) == 0, "beyond I/O space");
static_assert(Check(InterfaceKcs, 0xCA3, 18, 0x40, KcsBaseSpacing) == 0xCA2, "32-bit spacing");
static_assert(Check(InterfaceBt, 0xE5, 18, 0, KcsBaseBt) == 0xE4, "BT at an I/O port");
static_assert(Check(InterfaceBt, 0xFED40000, 18, 0, KcsBaseNotIoPort) == 0, "BT in memory");
static_assert(Check(InterfaceSmic, 0xCA9, 18, 0, KcsBaseNotKcs) == 0xCA8, "SMIC: fixed ports");
}  // namespace kcsbase

// What start-up's lookup found: the verdict of the rule for the first type 38
// structure, or KcsBaseNotFound (no table, no type 38 structure), with the
// fields the warning names.
constexpr UINT32 KcsBaseNotFound = 0xFFFFFFFF;
struct KCS_BASE_LOOKUP {
  UINT32 Verdict;
  UINT8 InterfaceType;
  UINT8 Modifier;
  UINT64 BaseAddress;
};

// Runs before the protocol is installed, so that no consumer ever sees the
// protocol with a base that SMBIOS is about to change: sets KcsBaseAddress
// when the rule takes the record, and for a BT record also chooses BT as the
// system interface; else leaves both. Never fails.
KCS_BASE_LOOKUP KcsBaseFromSmbios(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
// After a successful installation: nothing when the base was taken, else one
// console line saying why the fixed base is used.
VOID KcsBaseWarning(const KCS_BASE_LOOKUP *Lookup);

// The system interface the driver speaks, chosen in one place, and the
// target each transfer gets.
//
// Sources of interfaces plug in here: each fills an IPMI_INTERFACE_DISCOVERY
// (SMBIOS type 38 today; ACPI SPMI or a PCI function of class 0Ch/07h may
// follow) and start-up hands the first usable one to SystemInterfaceUse,
// before the protocol is installed. Nothing found: SystemInterfaceUse with
// SystemInterfaceFixedDefault(), KCS at 0xCA2 or, when both KCS registers
// read 0xFF at the first request, SMIC at 0xCA9.
#pragma once

#include "base/EfiBase.h"
#include "ipmi/Transport.h"

// IPMI's interface type numbers, as SMBIOS type 38 and ACPI SPMI give them.
enum : UINT8 {
  SystemInterfaceUnknown = 0,  // the fixed default, not yet probed
  SystemInterfaceKcs = 1,
  SystemInterfaceSmic = 2,
  SystemInterfaceBt = 3,
  SystemInterfaceSsif = 4,
};

// What one source says about the BMC's interface.
struct IPMI_INTERFACE_DISCOVERY {
  UINT8 InterfaceType;       // SystemInterface*
  REGISTER_BLOCK Registers;  // KCS, SMIC, BT
  UINT8 SsifAddress;         // SSIF: the 7-bit SMBus slave address
  // Where it came from, as `ipmi status` names it: "from SMBIOS type 38",
  // "from ACPI SPMI", "from PCI 00:02.0", "fixed default".
  CHAR8 Origin[24];
};

// The interface chosen; SystemInterfaceUnknown until the fixed default has
// been probed at the first request.
extern UINT32 SystemInterfaceType;

/**
  Makes Found the interface the driver speaks: its type, its registers and,
  for a KCS or BT interface in I/O space, KcsBaseAddress.

  @param[in] Found  A discovery result of a type the driver serves.
**/
VOID SystemInterfaceUse(const IPMI_INTERFACE_DISCOVERY *Found);

// The discovery result for a platform that describes no interface.
IPMI_INTERFACE_DISCOVERY SystemInterfaceFixedDefault();

// The discovery result in use.
const IPMI_INTERFACE_DISCOVERY *SystemInterfaceInUse();

/**
  The transport of the interface in use, probing the fixed default's KCS
  registers first when no interface is chosen yet.

  @param[out] Target  What this transfer reaches the BMC through: the base
                      of an I/O-space KCS or BT interface is the protocol
                      instance's KcsBaseAddress as it is now.

  @return The transport, or NULL for an interface type without one.
**/
const IPMI_TRANSPORT *SystemInterfaceForTransfer(IPMI_TRANSFER_TARGET *Target);

/**
  The signal wait of the interface in use, without choosing one: an
  interface not yet chosen, and SMIC, poll the KCS status register.

  @param[out] Target  What the wait polls.

  @return The wait.
**/
BOOLEAN (*SystemInterfaceForSignal(IPMI_TRANSFER_TARGET *Target))(const IPMI_TRANSFER_TARGET *,
                                                                  UINT8, UINT32);

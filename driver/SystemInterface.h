// The system interface the driver speaks, chosen in one place, and the
// target each transfer gets.
//
// Sources of interfaces plug in here: each fills an IPMI_INTERFACE_DISCOVERY
// (SMBIOS type 38, ACPI SPMI, a PCI function of class 0Ch/07h, in that order:
// driver/InterfaceDiscovery.h) and start-up hands the first usable one to
// SystemInterfaceUse, before the protocol is installed. Nothing found: SystemInterfaceFixedDefault(), KCS at 0xCA2 or,
// when both KCS registers read 0xFF at the first request, SMIC at 0xCA9. An
// interface type gets its transport from the table in SystemInterface.cpp.
#pragma once

#include "base/EfiBase.h"
#include "hw/InterfaceLocation.h"
#include "ipmi/Transport.h"

// What one source says about the BMC's interface.
struct IPMI_INTERFACE_DISCOVERY {
  // Type and registers; IpmiInterfaceUnknown for the fixed default before
  // its probe.
  IPMI_INTERFACE_LOCATION Location;
  // Where it came from, as `ipmi status` names it: "from SMBIOS type 38",
  // "from ACPI SPMI", "from PCI 00:02.0", "fixed default".
  CHAR8 Origin[24];
};

// The interface type chosen (IpmiInterface*); IpmiInterfaceUnknown until the
// fixed default has been probed at the first request.
extern UINT32 SystemInterfaceType;

// The interface in use as IPMI_TRANSPORT_INTERFACE_PROTOCOL publishes it,
// kept current by SystemInterfaceUse and the fixed default's probe.
extern IPMI_TRANSPORT_INTERFACE_PROTOCOL IpmiInterfaceInstance;

// TRUE for an interface type the driver has a transport for.
BOOLEAN SystemInterfaceServes(UINT8 InterfaceType);

/**
  Makes Found the interface the driver speaks: its type, its registers and
  KcsBaseAddress (the base of an interface in I/O space, else 0).

  @param[in] Found  A discovery result.
**/
VOID SystemInterfaceUse(const IPMI_INTERFACE_DISCOVERY *Found);

/**
  Fills the fixed text of a discovery result's origin.

  @param[out] Found   The result.
  @param[in]  Origin  The text; cut to fit.
**/
VOID SystemInterfaceSetOrigin(IPMI_INTERFACE_DISCOVERY *Found, const char *Origin);

/**
  Tells whether the driver may use an interface's registers: any in I/O
  space; in memory space only where the firmware's memory map has no RAM
  (a command written into RAM would corrupt it).

  @param[in] Location  The interface.

  @retval TRUE   Its registers may be used.
  @retval FALSE  They lie in RAM, or the memory map could not tell.
**/
BOOLEAN SystemInterfaceRegistersSafe(const IPMI_INTERFACE_LOCATION *Location);

// The discovery result for a platform that describes no interface.
IPMI_INTERFACE_DISCOVERY SystemInterfaceFixedDefault();

// The discovery result in use (after the probe, the interface it chose).
const IPMI_INTERFACE_DISCOVERY *SystemInterfaceInUse();

/**
  The transport of the interface in use, probing the fixed default's KCS
  registers first when no interface is chosen yet.

  @param[out] Target  What this transfer reaches the BMC through: the base
                      of an interface in I/O space is the protocol instance's
                      KcsBaseAddress as it is now.

  @return The transport, or NULL for an interface type without one.
**/
const IPMI_TRANSPORT *SystemInterfaceForTransfer(IPMI_TRANSFER_TARGET *Target);

typedef BOOLEAN (*SYSTEM_INTERFACE_SIGNAL_WAIT)(const IPMI_TRANSFER_TARGET *Target,
                                                UINT8 Selector, UINT32 Timeout);

/**
  The signal wait of the interface in use, without choosing one: an
  interface not yet chosen, and SMIC, poll the KCS status register at
  KcsBaseAddress.

  @param[out] Target  What the wait polls.

  @return The wait.
**/
SYSTEM_INTERFACE_SIGNAL_WAIT SystemInterfaceForSignal(IPMI_TRANSFER_TARGET *Target);

// The discovery order of the BMC's interface: SMBIOS type 38, else the ACPI
// SPMI table, else the first PCI function of class 0Ch/07h, else the fixed
// default; and the one line per source start-up prints about what it found.
#pragma once

#include "acpi/Spmi.h"
#include "base/EfiBase.h"
#include "driver/InterfaceFromSmbios.h"
#include "hw/PciIpmi.h"

// What each source said, for the start-up lines.
struct INTERFACE_DISCOVERY_REPORT {
  TYPE38_LOOKUP Type38;
  SPMI_VERDICT Spmi;
  IPMI_INTERFACE_LOCATION SpmiLocation;
  BOOLEAN SpmiDisagrees;  // type 38 and SPMI both usable, and not the same interface
  BOOLEAN SpmiInRam;      // SPMI's memory-space registers lie in RAM
  BOOLEAN PciInRam;       // so do the PCI function's
  BOOLEAN PciScanned;
  PCI_IPMI_VERDICT Pci;
  PCI_IPMI_FUNCTION PciFunction;
};

/**
  Runs the sources in order and returns the first interface the driver
  serves. SPMI is read also when type 38 holds, to tell a disagreement;
  PCI is scanned only when neither gives one. Reads tables and PCI
  configuration space only, no register of an interface.

  @param[in]  ImageHandle  The driver's image.
  @param[in]  SystemTable  The firmware's system table (SMBIOS and ACPI
                           tables in its configuration table).
  @param[in]  RootBridge   The root bridge whose Pci.Read is scanned.
  @param[out] Report       What each source said.

  @return The interface to hand to SystemInterfaceUse: the fixed default
          when no source gives one.
**/
IPMI_INTERFACE_DISCOVERY DiscoverInterface(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable,
                                           EFI_PCI_ROOT_BRIDGE_IO_PROTOCOL *RootBridge,
                                           INTERFACE_DISCOVERY_REPORT *Report);

/**
  After a successful installation: one console line for each source that
  described an interface the driver does not take, or that disagrees with
  the one taken; nothing when the first source described gives it. Without
  any description the line says the fixed value is used.

  @param[in] Report  DiscoverInterface's report.
  @param[in] Used    The interface taken.
**/
VOID InterfaceDiscoveryWarnings(const INTERFACE_DISCOVERY_REPORT *Report,
                                const IPMI_INTERFACE_DISCOVERY *Used);

/**
  Ends a warning line with what is used instead: " - using fixed value of
  0xCA2" for the fixed default, else e.g. " - using KCS at I/O 0x6060 from
  PCI 00:02.0".

  @param[in] Used  The interface taken.
**/
VOID InterfaceUsing(const IPMI_INTERFACE_DISCOVERY *Used);

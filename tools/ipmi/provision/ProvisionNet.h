// The boot program over the network: settings from the boot server by TFTP,
// the machine files and reports on a web server by HTTP.
#pragma once

#include "tools/ipmi/provision/Provision.h"

// Device is the loaded image's device: the NIC after a PXE boot. Reads
// ipmi-provision.cfg from the boot server into Settings and sets Place to
// the web server its Url names. Why says what failed.
EFI_STATUS ProvisionNetPlace(IPMI_TOOL *Tool, EFI_HANDLE Device, PROVISION_SETTINGS *Settings,
                             PROVISION_PLACE *Place, CHAR16 *Why, UINTN WhySize);

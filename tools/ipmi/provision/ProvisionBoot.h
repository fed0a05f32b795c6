// The boot program: ipmi.efi started by the firmware's boot manager, with
// no Shell and no arguments, provisions the machine it runs on.
#pragma once

#include "tools/ipmi/provision/Provision.h"

// Brings the driver up where IPMI_TRANSPORT_PROTOCOL is not installed yet,
// finds its files (the volume it was loaded from, or the boot server and
// web server when it came over the network), runs the provisioning and
// signals its outcome. Returns when the machine is to go on booting.
EFI_STATUS ProvisionBoot(IPMI_TOOL *Tool);

// TOOL_FILES on the volume of Device, paths "\folder\name"; nullptr where
// Device holds no file system.
TOOL_FILES *ProvisionVolumeFiles(EFI_HANDLE Device);

// The driver image carried inside ipmi.efi.
extern "C" const UINT8 ProvisionDriverImage[];
extern "C" const UINT8 ProvisionDriverImageEnd[];

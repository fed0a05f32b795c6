// IpmiTransport.efi inside ipmi.efi, so that the boot program needs no
// second file on a stick or a boot server.
#include "tools/ipmi/provision/ProvisionBoot.h"

#ifndef IPMI_DRIVER_IMAGE
#error "IPMI_DRIVER_IMAGE names the driver image to carry"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    ".global ProvisionDriverImage\n"
    ".hidden ProvisionDriverImage\n"
    "ProvisionDriverImage:\n"
    ".incbin \"" IPMI_DRIVER_IMAGE "\"\n"
    ".global ProvisionDriverImageEnd\n"
    ".hidden ProvisionDriverImageEnd\n"
    "ProvisionDriverImageEnd:\n"
    ".previous\n");

// SMBIOS types 5 to 19 for the `ipmi smbios` view (see SmbiosView.h on
// adding a type).
#include "tools/ipmi/smbios/SmbiosView.h"

const SMBIOS_TYPE_VIEW *const SmbiosTypes05to19[] = {
    nullptr,
};

// SMBIOS types 20 to 39 for the `ipmi smbios` view (see SmbiosView.h on
// adding a type).
#include "tools/ipmi/smbios/SmbiosView.h"

const SMBIOS_TYPE_VIEW *const SmbiosTypes20to39[] = {
    nullptr,
};

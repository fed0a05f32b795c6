// Look-up in the generated table of IANA's enterprise numbers.
#include "tools/ipmi/tables/IpmiTables.h"

const char *ToolEnterpriseName(UINT32 Id) {
  if (Id >= ToolEnterpriseCount) return nullptr;
  // Once per mc info: counting the names is quick enough, and keeps the
  // table free of an index.
  const char *Name = ToolEnterpriseNames;
  for (UINT32 Skip = 0; Skip < Id; Skip++) {
    while (*Name != 0) Name++;
    Name++;
  }
  return *Name != 0 ? Name : nullptr;
}

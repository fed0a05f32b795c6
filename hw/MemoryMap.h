// Whether an address range is system memory, by the firmware's memory map.
#pragma once

#include "base/EfiBase.h"

/**
  Tells whether a range may hold device registers: no part of it lies in
  memory the map describes as RAM (every type but reserved and memory-mapped
  I/O). Writing an interface's command into RAM would corrupt it, so a
  memory-space register block is used only where this holds.

  @param[in] Address  The range's first byte.
  @param[in] Length   Its length in bytes.

  @retval TRUE   The map was read and puts no RAM in the range.
  @retval FALSE  RAM is in the range, the range wraps, or the map could not
                 be read.
**/
BOOLEAN MemoryRangeIsNotRam(UINT64 Address, UINT64 Length);

#include "driver/Pool.h"

POOL_BLOCK *PoolLiveBlocks IMAGE_STATE = nullptr;

VOID PoolFreeAll() {
  while (PoolLiveBlocks != nullptr) PoolFree(PoolLiveBlocks + 1);
}

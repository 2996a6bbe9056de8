// Spawn_table_check: a bad event table stops the game on its error screen.
#include "game/world/spawn_check.h"

#include <cstdio>

#include "game/core/overlay.h"
#include "glue/kit_misc.h"

void Spawn_table_check(const uint8_t* bytes, uint32_t size, const char* name) {
  SpawnFault fault{};
  if (Spawn_table_fault(bytes, size, &fault)) return;
  char reason[256];
  std::snprintf(reason, sizeof reason, "ETBL DATA ERROR: %s offset %u: %s", name, fault.offset, fault.rule);
  logPrintf("%s\n", reason);
  Error_halt(15, 16, "ETBL DATA ERROR", name, reason);
}

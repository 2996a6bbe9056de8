// Stage event tables ("eset_MMAA.bin"), checked as the stage flow checks a
// table it has loaded, before the spawn controller runs it in place: the
// input is the table, in an event-table buffer of its own size (as the
// stage's buffer holds only the file's bytes).
#include <cstdio>
#include <vector>

#include "game/world/spawn.h"
#include "game/world/spawn_check.h"
#include "tests/fuzz/support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kEsetBufferSize) return 0;  // larger than any stage buffer
  // A buffer of exactly the input's bytes: a read past them is the sanitizer's.
  const std::vector<uint8_t> table(data, data + size);
  SpawnFault fault{};
  const bool runs = Spawn_table_fault(table.data(), static_cast<uint32_t>(table.size()), &fault);
  if (!runs && !fault.rule) kz6fuzz::fault("a refused event table without a rule");
  if (kz6fuzz::showLog()) {
    if (runs)
      std::fprintf(stderr, "the table runs\n");
    else
      std::fprintf(stderr, "offset %u: %s\n", fault.offset, fault.rule);
  }
  return 0;
}

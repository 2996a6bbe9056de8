// AFS data partitions: the input is a partition file, loaded as the game
// loads its partitions; every file in it (up to 64) is opened and read whole,
// a few sectors at a time, into a buffer of the size its sector count asks.
#include <vector>

#include "engine/platform/asyncio.h"
#include "glue/kit_files.h"
#include "handheld/kernel/kernel.h"
#include "tests/fuzz/support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("FUZZ.AFS", kz6fuzz::asText(data, size));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    initAsyncIO();
    kz6fuzz::atSessionEnd([] {
      resetKitFiles();
      shutdownAsyncIO();
    });
    for (int id : {1, 2}) {
      ADXF_LoadPartitionNw(id, "fuzz.afs", nullptr, nullptr);
      const AfsPartition& partition = *afsPartition(id);
      for (uint32_t file = 0; file < partition.fileCount && file < 64; ++file) {
        AfsHandle* h = ADXF_OpenAfs(id, static_cast<int>(file));
        std::vector<uint8_t> buffer((static_cast<size_t>(ADXF_GetSectorCount(h)) + 1) * kKitSectorSize);
        for (int turn = 0; turn < 64; ++turn) {
          const int before = h->sectorsRead;
          ADXF_ReadNw32(h, 3, buffer.data() + static_cast<size_t>(before) * kKitSectorSize);
          for (int poll = 0; poll < 1000 && ADXF_GetReadState(h) == 2; ++poll) sceKernelDelayThread(1000);
          if (h->sectorsRead == before) break;
        }
        ADXF_Close(h);
      }
    }
  });
  return 0;
}

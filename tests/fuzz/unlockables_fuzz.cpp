// The unlockable table ("unlockable.tbl"), loaded as the game main loads it;
// then every entry is listed by type, achievements unlock what they reach,
// and the profile text carries the flags out and back in.
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "frontend/profile.h"
#include "frontend/unlockable.h"
#include "tests/fuzz/support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("UNLOCKABLE.TBL", kz6fuzz::asText(data, size));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::atSessionEnd([] { gUnlockableTable.clear(); });
    gPlayerProfile.reset();
    gUnlockableTable.load();
    for (int32_t type = -1; type < 4; ++type) {
      const int32_t count = gUnlockableTable.countEntries(type);
      for (int32_t i = 0; i < count; ++i)
        if (!gUnlockableTable.getEntry(i, type)) kz6fuzz::fault("an entry counted is not there");
      if (gUnlockableTable.getEntry(count, type)) kz6fuzz::fault("an entry past the count is there");
    }
    for (uint32_t word = 0; word < kTitleSlots; ++word) gPlayerProfile.setAchievemnt(word, -1);
    COutStreamMemory out;
    if (gPlayerProfile.save(&out) != 0) return;
    out.putc(0);
    CInStreamMemory in;
    moveToInStream(out, in);
    gPlayerProfile.load(&in, true);
  });
  return 0;
}

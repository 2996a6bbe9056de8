// Optimized textures (".tex" in "art"), cached as drawing code caches a
// texture: at once, and queued for the I/O thread; each that loads is then
// drawn whole, so the GE reads every texel and palette entry the header
// promised.
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/texture.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/runtime.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"

namespace {

void drawIfLoaded(STextureRef& ref) {
  STextureInfo info{};
  if (!isTextureLoaded(ref) || !getTextureInfo(ref, &info)) return;
  kz6fuzz::drawFrame([&] {
    selectTexture(ref, 0);
    kz6fuzz::drawTexels(info.width, info.height);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("art/NOW.TEX", kz6fuzz::asText(data, size));
  kz6fuzz::putDiscFile("art/QUEUED.TEX", kz6fuzz::asText(data, size));
  // Two roads, two sessions: a refusal on one must not hide the other.
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    STextureRef now{};
    setTextureName(now, "now.tif");
    String error;
    CStrList warnings;
    cacheTextureNow(now, error, warnings);
    drawIfLoaded(now);
    uncacheTexture(now);
  });
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer(true);
    STextureRef queued{};
    setTextureName(queued, "queued.tif");
    String error;
    CStrList warnings;
    if (!cacheTexture(queued, error, warnings)) return;
    for (int i = 0; i < 100 && !isTextureLoaded(queued); ++i) {
      pollTextureStreaming();
      delayMilliseconds(2);
    }
    drawIfLoaded(queued);
    uncacheTexture(queued);
  });
  return 0;
}

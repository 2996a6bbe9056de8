// Materials (".mtb" in "materials"), taken from the material cache as drawing
// code takes them: by name, and anonymous inside another file's stream (the
// input after four zero bytes). Each is cached with its textures (any named
// texture exists: a small one), selected with its texture transform evaluated
// at several times, and drawn.
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mini3d.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"
#include "tools/mkdisc/lib/tex.h"

namespace {

constexpr int32_t kGeometry = 1;

std::string smallTexture() {
  const auto bytes = mkdisc::writeTex(mkdisc::texFromColors(29, 8, 8, std::vector<uint32_t>(64, 0xFF80C040u)));
  return {bytes.begin(), bytes.end()};
}

void use(CMaterialGen2* material) {
  if (!material) return;
  String error;
  CStrList warnings;
  if (!material->cacheTextures(error, warnings)) return;
  kz6fuzz::drawFrame([&] {
    for (float t : {0.0f, 0.37f, 1.0f, 12.5f, 1000.0f}) {
      gMaterialAnimationTime = t;
      material->select();
      kz6fuzz::drawTexels(8, 8);
    }
  });
  gMaterialAnimationTime = 0;
  material->getDisplayName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string texture = smallTexture();
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("materials/FUZZ.MTB", kz6fuzz::asText(data, size));
  // The names the seeds' materials give their textures.
  for (const char* name : {"art/FUZZ_A.TEX", "art/FUZZ_B.TEX", "art/FUZZ_C.TEX"}) kz6fuzz::putDiscFile(name, texture);
  const std::string anonymous = std::string(4, '\0') + std::string(kz6fuzz::asText(data, size));
  // Two roads, two sessions: a refusal on one must not hide the other.
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    kz6fuzz::atSessionEnd([] { CMaterialCache::shutdown(); });
    String error;
    CMaterialGen2* named = CMaterialCache::getMaterial("fuzz", kGeometry, error);
    use(named);
    if (named) CMaterialCache::release(named);
  });
  kz6fuzz::onHandheld([&] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    kz6fuzz::atSessionEnd([] { CMaterialCache::shutdown(); });
    CInStreamMemory stream(anonymous.data(), static_cast<int32_t>(anonymous.size()));
    CMaterialGen2* inStream = CMaterialCache::readMaterial(stream, kGeometry);
    use(inStream);
    if (inStream) CMaterialCache::release(inStream);
  });
  return 0;
}

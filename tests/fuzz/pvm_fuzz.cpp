// PVM archives in memory, loaded as the game loads a stage's texture archive
// into its texture list (as many entries as the archive's header counts, up
// to 64); every texture that loads is drawn.
#include <vector>

#include "glue/kit_textures.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kMaxEntries = 64;
  const int32_t count = size >= 12 ? (data[10] | data[11] << 8) : 1;
  const int32_t entries = count <= kMaxEntries ? count : 1;
  kz6fuzz::freshDisc();
  // The archive as the game holds it: in a block of its own.
  const std::vector<uint8_t> archive(data, data + size);
  kz6fuzz::onHandheld([&] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    kz6fuzz::atSessionEnd([] { resetKitTextures(); });
    std::vector<TextureSource> sources(static_cast<size_t>(entries) + 1);
    std::vector<TextureListEntry> list(static_cast<size_t>(entries) + 1);
    TextureList textures;
    njMakeTextureList(&textures, list.data(), sources.data(), entries);
    nuLoadTexturePvmMemory(archive.data(), &textures, static_cast<uint32_t>(archive.size()), "fuzz.pvm");
    njSelectTextureList(&textures);
    kz6fuzz::drawFrame([&] {
      for (int32_t i = 0; i < entries; ++i) {
        if (!list[i].texture) continue;
        njSetTextureNum(i);
        list[i].texture->select(0);
        kz6fuzz::drawTexels(list[i].texture->width, list[i].texture->height);
      }
    });
    // Refused, the list's blocks stay in the session's heap, which goes.
    njReleaseTexture(&textures);
  });
  return 0;
}

// PVR textures: the input is "kz6_fix_256x256.pvr", loaded through the kit
// as the game loads its one texture file; and, read as a "PVRT" chunk, the
// texture of its header decoded from memory the way the kit decodes the
// game's own VQ and 4-bit sources (the memory padded to what the source's
// size needs: the game's sources always hold it). Whatever loads is drawn.
#include <algorithm>
#include <cstring>
#include <vector>

#include "glue/kit_textures.h"
#include "glue/pvrdecode.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"

namespace {

void draw(TextureListEntry& entry) {
  if (!entry.texture) return;
  kz6fuzz::drawFrame([&] {
    entry.texture->select(0);
    kz6fuzz::drawTexels(entry.texture->width, entry.texture->height);
  });
}

void loadOne(TextureSource& source, uint32_t attribute) {
  TextureListEntry entry{};
  TextureList list{&entry, 1};
  njSetTextureName(&entry, &source, 1, attribute);
  // Refused, the entry's blocks stay in the session's heap, which goes.
  nuLoadTexture(&list);
  draw(entry);
  njReleaseTexture(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("KZ6_FIX_256X256.PVR", kz6fuzz::asText(data, size));
  PvrChunkHeader header{};
  const bool chunk = readPvrChunkHeader(data, size, &header);
  // Two roads, two sessions: a refusal on one must not hide the other.
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    kz6fuzz::atSessionEnd([] { resetKitTextures(); });
    njInitTextureEx(nullptr, 0, nullptr, 0);
    TextureSource file;
    njInitTextureSource(&file, "kz6_fix_256x256.pvr", 0x300, 256, 256);
    loadOne(file, kTextureGlobalIndex);
  });
  if (!chunk || header.width > kMaxPvrSide || header.height > kMaxPvrSide) return 0;
  const int w = header.width, h = header.height;
  std::vector<uint8_t> memory(kVqCodebookBytes + vqIndexBytes(w / 2, h / 2) + raw4Bytes(w, h));
  std::memcpy(memory.data(), data + kPvrChunkHeaderBytes,
              std::min(memory.size(), size - static_cast<size_t>(kPvrChunkHeaderBytes)));
  kz6fuzz::onHandheld([&] {
    kz6fuzz::useRenderer();
    kz6fuzz::atSessionEnd([] { resetKitTextures(); });
    njInitTextureEx(nullptr, 0, nullptr, 0);
    TextureSource inMemory;
    njInitTextureSource(&inMemory, nullptr, header.attribute(), w, h);
    if (header.dataFormat == kPvrDataVq) inMemory.vqData = memory.data();
    loadOne(inMemory, kTextureInMemory | kTextureGlobalIndex);
  });
  return 0;
}

// A renderer back end that records what the kit hands it: texture
// allocations, uploads, selections and frees, colour tables, raw binds and
// the quads of the primitive slot.
#pragma once
#include <cstring>
#include <vector>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"

namespace glue_test {

// Stands in for the renderer through gRenderApi. Pixels, palettes, vertices and colour tables are
// copied, so a test can check them after the caller's buffers have changed or gone.
struct FakeRender {
  struct Texture {
    STextureDesc desc{};
    std::vector<uint8_t> pixels, palette;
    int uploads = 0;
    bool freed = false;
  };
  struct Quad {
    std::vector<colorVertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t flags = 0;
    int texture = 0;  // the back-end handle selected, -1 a raw bind, 0 none
    std::vector<uint32_t> clut;
  };
  // A handle is an index into this vector. Entries are never removed, so handles stay valid, and
  // the first real one is 1.
  std::vector<Texture> textures = std::vector<Texture>(1);  // handle 0 unused
  std::vector<Quad> quads;
  std::vector<uint32_t> clut;
  int selected = 0;
  const void* rawAddress = nullptr;
  int rawFormat = 0, rawWidth = 0, rawHeight = 0;
  int setTextureNull = 0;
  // Set by a test to make allocateTexture fail with handle 0.
  bool refuseAllocation = false;

  // The installed recorder. The back-end functions capture nothing and find their object here, so
  // one recorder can be active at a time.
  static FakeRender*& current() {
    static FakeRender* f = nullptr;
    return f;
  }

  void install() {
    current() = this;
    clearRenderApi();
    SRenderApi& a = gRenderApi;
    a.allocateTexture = [](const STextureDesc* d, uint8_t) {
      FakeRender& f = *current();
      if (f.refuseAllocation) return 0;
      Texture t;
      t.desc = *d;
      f.textures.push_back(t);
      return static_cast<int>(f.textures.size() - 1);
    };
    a.uploadTexture = [](int h, const STextureEntry* e) {
      Texture& t = current()->textures.at(h);
      size_t texels = static_cast<size_t>(t.desc.width) * t.desc.height;
      // Format 29 takes four bytes a texel, 35 half a byte and others one: 64 x 32 texels make
      // 8192, 1024 or 2048 bytes.
      size_t bytes = t.desc.format == 29 ? texels * 4 : t.desc.format == 35 ? texels / 2 : texels;
      // A null pixel or palette pointer keeps what an earlier upload stored. A palette given must
      // hold at least 1024 bytes.
      if (e->pixels) t.pixels.assign(e->pixels, e->pixels + bytes);
      if (e->palette) t.palette.assign(e->palette, e->palette + 1024);
      ++t.uploads;
      return 1;
    };
    a.selectTexture = [](int h, int) {
      current()->selected = h;
      return 1;
    };
    a.clearTextureMemory = [](int) { return 1; };
    a.freeTexture = [](int h) {
      // Only marked, so its contents and upload count can still be checked.
      current()->textures.at(h).freed = true;
      return 1;
    };
    a.setClut = [](int n, int format, const void* table) {
      EXPECT_EQ(format, 32);
      const uint32_t* t = static_cast<const uint32_t*>(table);
      current()->clut.assign(t, t + n);
      return 1;
    };
    a.selectRawTexture = [](int format, const void* address, int w, int h) {
      FakeRender& f = *current();
      f.rawFormat = format, f.rawAddress = address, f.rawWidth = w, f.rawHeight = h;
      f.selected = -1;
      return 1;
    };
    a.setTexture = [](const void* texture, int, const void*) {
      // Only null textures are counted; others leave no trace.
      if (!texture) ++current()->setTextureNull;
      return 1;
    };
    a.polyList3D = [](const colorVertex* v, int n, const uint16_t* indices, int triangles, uint32_t flags) {
      FakeRender& f = *current();
      Quad q;
      q.vertices.assign(v, v + n);
      q.indices.assign(indices, indices + 3 * triangles);
      q.flags = flags;
      // Selection and colour table are stored as they stand at the draw, so later changes do not
      // alter recorded quads.
      q.texture = f.selected;
      q.clut = f.clut;
      f.quads.push_back(q);
      return 1;
    };
  }
  // The functions go first, since they would dereference a null recorder once current() is
  // cleared.
  ~FakeRender() {
    clearRenderApi();
    current() = nullptr;
  }
};

}  // namespace glue_test

// The texture tests' ground: a disc made with mkdisc's writers, the log
// captured, fatal errors thrown, and a bounded kernel session with the
// renderer (CMini3D on the GE back end) and the texture cache up.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/runtime.h"
#include "engine/psp/gebackend.h"
#include "engine/startup/psprun.h"
#include "handheld/kernel/session.h"
#include "tests/engine/platform/discfixture.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/pod.h"
#include "tools/mkdisc/lib/tex.h"

namespace textest {

// A w x h picture of distinct colours (0xAABBGGRR), opaque unless alpha says.
inline std::vector<uint32_t> gradient(int w, int h, uint8_t alpha = 0xFF) {
  std::vector<uint32_t> c(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c[static_cast<size_t>(y) * w + x] =
          static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(255 * y / (h - 1)) << 16 |
          static_cast<uint32_t>(x * 37 % 256) << 8 | static_cast<uint32_t>(255 * x / (w - 1));
  return c;
}

class TexFixture : public DiscFixture {
 protected:
  // Writes the disc folder from what the test added.
  void writeDisc() { disc_.write(disc.string()); }
  void addTex(const std::string& name, const mkdisc::TexImage& image) {
    disc_.addFile("art/" + name, mkdisc::writeTex(image));
  }
  void addFile(const std::string& path, const std::vector<uint8_t>& bytes) { disc_.addFile(path, bytes); }
  void addText(const std::string& path, const std::string& text) { disc_.addText(path, text); }

  // Runs body with the renderer and a texture cache of tableSize entries up;
  // with async, the "Async IO Thread" runs too. The session ends with the body.
  void run(const std::function<void()>& body, int32_t tableSize = kDefaultTextureTableSize, bool async = false) {
    writeDisc();
    hh::kernel::Config config;
    config.maxVirtualMicros = 60'000'000;
    config.maxSwitches = 2'000'000;
    int status = hh::kernel::run(config, [&] {
      initStreams();
      initTexture(tableSize);
      installEngineLayers();
      CMini3D::init();
      ASSERT_EQ(CMini3D::initRenderer(), 1);
      if (async) {
        initAsyncIO();
        for (int i = 0; i < 1000 && asyncThreadState() != 2; ++i) delayMilliseconds(1);
        ASSERT_EQ(asyncThreadState(), 2);
      }
      body();
      hh::kernel::exitProcess(0);
    });
    EXPECT_EQ(status, 0);
  }

  static int countLogged(const std::string& line) {
    int n = 0;
    for (const std::string& l : gLog)
      if (l.find(line) != std::string::npos) ++n;
    return n;
  }

  mkdisc::Disc disc_;
};

inline STextureRef ref(const char* name) {
  STextureRef r{};
  setTextureName(r, name);
  return r;
}

// The frame the last flip drew, as 0x00BBGGRR.
std::vector<uint32_t> lastFrame();
// Compares with tests/engine/texture/golden/<name>.png; KZ6_UPDATE_GOLDEN=1 writes it.
void expectGolden(const std::string& name, const std::vector<uint32_t>& picture);
// One frame: clear to grey, then body draws; flipped.
void drawFrame(const std::function<void()>& body);
// A textured screen sprite of the selected texture's texels (0, 0, tw, th)
// drawn at (x, y) scaled to w x h, in white.
void sprite(int tw, int th, int x, int y, int w, int h);

}  // namespace textest

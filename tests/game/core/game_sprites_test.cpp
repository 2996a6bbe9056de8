// The road of a sprite through the real boot: Game_main on a disc of 133
// banks, a task made by the system task that binds bank 3 and plays an
// animation, and what reaches the renderer and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/graphics/renderapi.h"
#include "engine/platform/asyncio.h"
#include "engine/psp/gebackend.h"
#include "game/core/anime.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

using world_test::DiscWorldTest;

// What the renderer was handed, flip by flip: every primitive with its
// vertices, the texture bound and the colour table.
struct Recorder {
  SRenderApi real{};
  int flips = 0;
  std::string texture = "none";
  std::string clut;
  std::map<int, std::string> byFlip;  // the primitives of flip n (1 the first)

  static Recorder& get() {
    static Recorder r;
    return r;
  }
  void install() {
    real = gRenderApi;
    gRenderApi.toggle = [](const char* text, int device) {
      Recorder& r = get();
      ++r.flips;
      return r.real.toggle(text, device);
    };
    gRenderApi.selectRawTexture = [](int format, const void* address, int w, int h) {
      Recorder& r = get();
      char line[96];
      const uint32_t bytes = static_cast<uint32_t>(w * h / 2);
      std::snprintf(line, sizeof line, "raw%d %dx%d %08x", format, w, h,
                    Crc32(static_cast<const uint8_t*>(address), bytes));
      r.texture = line;
      return r.real.selectRawTexture(format, address, w, h);
    };
    gRenderApi.selectTexture = [](int handle, int stage) {
      Recorder& r = get();
      r.texture = "handle " + std::to_string(handle);
      return r.real.selectTexture(handle, stage);
    };
    gRenderApi.setClut = [](int n, int format, const void* table) {
      Recorder& r = get();
      r.clut.clear();
      const uint32_t* c = static_cast<const uint32_t*>(table);
      for (int i = 0; i < n; ++i) {
        char hex[12];
        std::snprintf(hex, sizeof hex, " %08x", c[i]);
        r.clut += hex;
      }
      return r.real.setClut(n, format, table);
    };
    gRenderApi.polyList3D = [](const colorVertex* v, int n, const uint16_t* indices, int triangles, uint32_t flags) {
      Recorder& r = get();
      std::string& out = r.byFlip[r.flips + 1];
      out += "quad texture " + r.texture + (r.texture.rfind("raw", 0) == 0 ? " clut" + r.clut : "") + "\n";
      for (int i = 0; i < n; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "  %.4f %.4f %.6f  %.5f %.5f  %08x\n", v[i].x, v[i].y, v[i].z, v[i].u, v[i].v,
                      v[i].color);
        out += line;
      }
      return r.real.polyList3D(v, n, indices, triangles, flags);
    };
  }
};

void expectGoldenText(const std::string& name, const std::string& text) {
  kz6test::expectGoldenText("tests/game/core", name, text);
}

std::vector<uint32_t> lastFrame() { return kz6test::screenPicture(((geFrameCounter() - 1) & 1) ? 0x44000 : 0); }

struct Stop {};
std::vector<uint32_t> gPictures[2];

// The system task: on its first step it makes the sprite's task; after flip
// 11 it stops the game.
void spriteTask(TASK* task) {
  Pos_update(task);
  Anime_exec(task);
}

void systemTask(TASK*) {
  static bool made = false;
  if (!made) {
    made = true;
    Scene_kind = 15;  // a playing scene: the frame draws the sprites
    TASK* t = Task_make(&Object_Parent, spriteTask, 0, "sprite");
    Obj_set(t, 3);
    Pal_set(t, 300, 0);
    Obj_pos_init(t, nullptr, 160, 100);
    t->zoomByteY = 191;  // three quarters high
    t->drawPriority = 0x100;
    Anime_set(t, 0, 256);
  }
  const int flips = Recorder::get().flips;
  if (flips == 10) gPictures[0] = lastFrame();
  if (flips == 11) {
    gPictures[1] = lastFrame();
    throw Stop{};
  }
}

class GameSpritesTest : public DiscWorldTest {};

TEST_F(GameSpritesTest, GameMainDrawsABankAnimationInItsFlips) {
  addBankBootFiles();

  kz6test::ProgDataFixture data;
  // Bank 3: the 2 x 2 cell, then two single tiles, turning about each time.
  data.scripts[3] = {"loop 0 cell 4 3 0 0 wait 2 cell 4 1 -20 10 cell 4 2 20 10 wait 2 call 0 next"};
  std::string colors;
  for (int i = 0; i < 16; ++i) {
    char c[12];
    std::snprintf(c, sizeof c, " 0x%04X", i == 0 ? 0 : 0x8000 | (31 - 2 * i) << 10 | (2 * i) << 5 | 16);
    colors += c;
  }
  data.palettes = {"0 300" + colors};
  ASSERT_EQ(data.install(), "");
  gCoreHooks.System_task = systemTask;
  std::fill(std::begin(Fix_cells), std::end(Fix_cells), uint16_t{0xFF});  // no text on the layer
  Fix_dirty = 1;

  world([] {
    initAsyncIO();
    Recorder::get().install();
    EXPECT_THROW(Game_main(), Stop);
    gRenderApi = Recorder::get().real;
    for (int b = 0; b < kObjBanks; ++b) EXPECT_NE(Obj_Bank_Table[b].spriteData, nullptr) << b;
    resetKitFiles();
    shutdownAsyncIO();
  });

  std::vector<int> files;
  const std::string key = "ADXF_OpenAfs, partition 2, file : ";
  for (const std::string& line : shell_test::rec().log)
    if (line.rfind(key, 0) == 0) files.push_back(std::stoi(line.substr(key.size())));
  std::vector<int> boot = {0, 21};
  for (int b = 1; b <= 20; ++b) boot.push_back(b);
  for (int b = 21; b <= 26; ++b) boot.push_back(b);
  EXPECT_EQ(files, boot);

  const Recorder& r = Recorder::get();
  ASSERT_EQ(r.flips, 11);
  expectGoldenText("sprite_flip10.txt", r.byFlip.at(10));
  expectGoldenText("sprite_flip11.txt", r.byFlip.at(11));
  EXPECT_NE(r.byFlip.at(10), r.byFlip.at(11)) << "the animation moves on";
  EXPECT_NE(r.byFlip.at(10).find("raw"), std::string::npos) << "bank 3's 4-bit page is drawn";
  kz6test::expectGoldenPicture("tests/game/core", "sprite_flip10", gPictures[0]);
  kz6test::expectGoldenPicture("tests/game/core", "sprite_flip11", gPictures[1]);
}

}  // namespace

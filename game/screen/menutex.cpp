// The front-end texture list's sets, the sprite lists' drawing and the score graph.
#include "game/screen/menutex.h"

#include <cmath>

#include "game/core/loader.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/screen/screen_kit.h"
#include "game/screen/screen_links.h"
#include "glue/kit_draw.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

TextureList Menu_texture_list;
ScreenKit gScreenKit;
GRAPH_POINT Score_graph_points[kGraphPoints];
float Score_graph_pen = 0;

namespace {

// Menu_texture_list is built over these two arrays, and MenuTex_load_set refills them in place, so
// they must live as long as the list.
TextureListEntry gEntries[kMenuTexSlots];
TextureSource gSources[kMenuTexSlots];
// Guards the release, so that a loaded list is released once and an unloaded one not at all.
bool gLoaded = false;

// The kit's camera record as the set loader fills it: position, direction,
// then the angle word.
struct MenuCamera {
  float position[3], direction[3];
  int32_t angle;
};
MenuCamera gCamera;

// Built once, so that a slot is always in range of the list.
const bool kListMade = [] {
  njMakeTextureList(&Menu_texture_list, gEntries, gSources, kMenuTexSlots);
  return true;
}();

void blendNormal() {
  gScreenKit.setBlendFactor(0, 8);
  gScreenKit.setBlendFactor(1, 6);
}

[[noreturn]] void loadError() { Error_halt(15, 16, "MNlist Load Error", nullptr); }

// Fractions are cut off before scaling, so sprites and graph points sit on whole pixels: 100.7 is
// placed as 100.
float kitPoint(float x, float y, float* kitY) {
  *kitY = Menu_point_to_kit(std::trunc(y), 1);
  return Menu_point_to_kit(std::trunc(x), 0);
}

}  // namespace

// One kit unit is 128 pixels. x = 320 gives 0 and x = 640 gives 2.5; y runs the other way, so y =
// 240 gives 0.0015625 and larger values go below it.
float Menu_point_to_kit(float value, int axis) {
  if (axis == 0) return static_cast<float>(static_cast<double>(value) * 0.0078125 - 2.5);
  if (axis == 1) return static_cast<float>(1.8765625 - static_cast<double>(value) * 0.0078125);
  return 0;
}

void MenuTex_load_set(const MENU_TEX_SET* table, int set) {
  (void)kListMade;
  screen_link::Bg_tex_release();
  njResetCamera(&gCamera);
  gCamera.angle = 0x4000;
  njSetCamera(gCamera.position);
  njSelectTextureList(&Menu_texture_list);
  // A table whose first record is an end mark leaves the slots as they are and reads no file; the
  // list is still loaded.
  const bool records = table[0].kind > 0;
  if (records) {
    bool ended = false;
    for (int i = 0; i < kMenuTexSlots; ++i) {
      // Once the end mark is met the flag stays set and the table is not read again, so a table
      // may be shorter than the slot count. The remaining slots get a plain 256 by 256 source.
      ended = ended || table[i].kind <= 0;
      njInitTextureSource(&gSources[i], nullptr, ended ? 768 : Menu_tex_attribute(table[i].kind), 256, 256);
      njSetTextureName(&gEntries[i], &gSources[i], 0x81000 + static_cast<uint32_t>(i), 0x40800000);
    }
  }
  if (nuLoadTexture(&Menu_texture_list) < 0) loadError();
  gLoaded = true;
  if (!records) return;
  njSelectTextureList(&Menu_texture_list);
  const int count = Menu_tex_records(table);
  // Block number 3 needs four whole blocks in the file. The check multiplies in 64 bits, so a
  // large number cannot wrap round and pass.
  GdLoad(Menu_tex_file(set));
  // Every block the set names must lie in the file, or the uploads would
  // read past the buffer.
  for (int i = 0; i < count; ++i)
    if ((static_cast<uint64_t>(Menu_tex_number(table[i])) + 1) * kMenuTexBlockBytes > Load_size) {
      GdFree();
      loadError();
    }
  // Slot i takes the block its record names, so file order need not match slot order and two slots
  // may use the same block.
  for (int i = 0; i < count; ++i)
    njReLoadTexturePartNum(i, Load_buffer + static_cast<size_t>(Menu_tex_number(table[i])) * kMenuTexBlockBytes, 0,
                           static_cast<int32_t>(kMenuTexBlockBytes));
  GdFree();
}

// The fade, draw state and blending are put back even if nothing was loaded.
void MenuTex_release(const MENU_TEX_SET*) {
  if (gLoaded) njReleaseTexture(&Menu_texture_list);
  gLoaded = false;
  njClearFade();
  njResetDrawState();
  blendNormal();
}

bool MenuTex_loaded() { return gLoaded; }

void MenuSprite_draw_list(const MENU_SPRITE* list) {
  for (int i = 0; i < kMenuDrawCap && list[i].state != kMenuEnd; ++i) {
    const MENU_SPRITE& e = list[i];
    if (e.state < 0) continue;
    uint32_t color = e.color;
    // Additive and keep-blend entries use their own colour; the rest are also tinted by
    // Base_draw_color. A keep-blend entry draws with the factors the entry before it left, so list
    // order matters.
    if (e.blend == kMenuAdditive) {
      gScreenKit.setBlendFactor(0, 2);
      gScreenKit.setBlendFactor(1, 10);
    } else if (e.blend != kMenuKeepBlend) {
      blendNormal();
      color = Argb_multiply(Base_draw_color, e.color);
    }
    const float cx = 0.5f * e.left + 0.5f * e.right, cy = 0.5f * e.top + 0.5f * e.bottom;
    const float corners[4][4] = {{e.left, e.top, e.u0, e.v0},
                                 {e.left, e.bottom, e.u0, e.v1},
                                 {e.right, e.top, e.u1, e.v0},
                                 {e.right, e.bottom, e.u1, e.v1}};
    float matrix[16];
    matrixIdentity(matrix);
    // The angle is cut to a 16-bit word, so 70000 acts as 4464.
    njTranslateMatrix2D(matrix, 0, 0, static_cast<int16_t>(static_cast<int32_t>(e.angle)));
    KitVertex v[4];
    for (int k = 0; k < 4; ++k) {
      // Corners are turned as offsets from the sprite's centre and then moved back, so a sprite
      // rotates in place.
      const float offset[3] = {corners[k][0] - cx, corners[k][1] - cy, 0};
      float turned[3];
      transformPoint(matrix, offset, turned);
      v[k].x = kitPoint(turned[0] + cx, turned[1] + cy, &v[k].y);
      v[k].z = e.depth;
      v[k].u = corners[k][2];
      v[k].v = corners[k][3];
      v[k].color = color;
    }
    njBeginSprite3D();
    njSelectTextureList(&Menu_texture_list);
    gScreenKit.setTextureNum(e.slot);
    gScreenKit.drawTexture3DEx(v, 4, 255);
    njEndSprite3D();
  }
  blendNormal();
}

void Score_graph_draw() {
  float points[kGraphPoints][3], shadows[kGraphPoints][3];
  int count = 0;
  auto put = [&](float x, float y, float depth) {
    points[count][0] = kitPoint(x, y, &points[count][1]);
    points[count][2] = depth;
    ++count;
  };
  const GRAPH_POINT* p = Score_graph_points;
  put(p[0].x, p[0].y, p[0].depth);
  float pen = Score_graph_pen;
  // Each full segment uses up 8.96 pixels of the pen. With the pen at 20, points 1 and 2 are put
  // whole and the line ends 2.08 pixels past point 2. One point at most is added per turn, so the
  // arrays cannot overflow.
  for (int i = 1; i < kGraphPoints; ++i) {
    if (pen >= 8.96f) {
      put(p[i].x, p[i].y, p[i].depth);
      pen -= 8.96f;
      continue;
    }
    const float dx = p[i].x - p[i - 1].x;
    // The height is interpolated along the segment; two points with the same x would divide by
    // zero, so the earlier height is used.
    put(p[i - 1].x + pen, p[i - 1].y + (dx != 0 ? (p[i].y - p[i - 1].y) * pen / dx : 0), p[i].depth);
    break;
  }
  for (int i = 0; i < count; ++i) {
    // The offset is in kit units: 0.0125 is 1.6 pixels, to the right and down.
    shadows[i][0] = points[i][0] + 0.0125f;
    shadows[i][1] = points[i][1] - 0.0125f;
    shadows[i][2] = points[i][2] - 0.0005f;
  }
  gScreenKit.setLineColor(0xFF888840, 1.0f);
  gScreenKit.drawLineStrip(&points[0][0], count);
  njEndLineDrawing();
  gScreenKit.setLineColor(0xCC222222, 1.0f);
  gScreenKit.drawLineStrip(&shadows[0][0], count);
  njEndLineDrawing();
}

void MenuTex_reset() {
  if (gLoaded) njReleaseTexture(&Menu_texture_list);
  gLoaded = false;
  for (GRAPH_POINT& p : Score_graph_points) p = GRAPH_POINT{};
  Score_graph_pen = 0;
}

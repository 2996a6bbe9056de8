// The sprite renderer: a bank's cell into tile quads, zoomed, mirrored, rotated and tinted.
#include "game/core/render.h"

#include <algorithm>

#include "game/common/le.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/core/task.h"
#include "glue/kit_draw.h"
#include "glue/kit_misc.h"

namespace {

// Turns a sprite cell into textured quads and holds the view that later bends them. Sprite_render
// walks the parts of a cell, builds a quad for each non-empty tile and, where ground is found, a
// squashed shadow quad, and hands both to Sprite_entry_add. The View_ functions apply shake, stage
// zoom and rotation, then the global view, to finished corners. View is the shared state: zoom
// requests take effect on the stage only through View_zoom_apply, and the shadow settings are read
// while sprites are rendered.
VIEW_STATE startView(float squash) {
  VIEW_STATE v{};
  v.globalCenterX = v.stageCenterX = 320;
  v.globalCenterY = v.stageCenterY = 240;
  v.globalZoomX = v.globalZoomY = 1.0f;
  v.stageZoomX = v.stageZoomY = v.requestedZoomX = v.requestedZoomY = 1.0f;
  v.visibleRight = 320;
  v.visibleTop = 240;
  v.shadowSquash = squash;
  v.shadowsOn = v.layerDepthOn = 1;
  return v;
}

}  // namespace

VIEW_STATE View = startView(0.0f);

namespace {

constexpr int kPartHeader = 6;  // x, y, columns, rows

// Once per bank: a cell whose parts run past the composition.
bool gCutLogged[kObjBankRows];

// Bank 0 is fixed even without a task; the other banks need the task's animation to decide, by its
// flag or by its number.
bool cellScreenFixed(const TASK* task, uint16_t bank) {
  const TASK_ANIME* a = task ? task->animeLink : nullptr;
  if (bank == 0) return true;
  if (!a) return false;
  if (a->screenFixed) return true;
  const uint32_t n = a->number;
  if (bank == 21) return n == 17 || n == 18 || (n >= 30 && n <= 34) || n == 37 || n == 0xFFFFFFFFu;
  if (bank == 69) return n >= 68 && n <= 72;
  if (bank == 70) return n == 50;
  return false;
}

// Layers 1, 3 and those above 6 share the default depth.
float layerDepth(uint8_t layer) {
  switch (layer) {
    case 0: return 256;
    case 2: return 2304;
    case 4: return 768;
    case 5: return 1792;
    case 6: return 2816;
    default: return 1280;
  }
}

uint32_t withAlpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFF) | (alpha & 0xFF) << 24; }

// p about c by a zoom: 1.5 doubles the distance, 0.5 makes it two thirds.
float zoomed(float p, float c, float zoom) { return c - (c - p) / (2.0f - zoom); }

void rotateAbout(KitVertex v[4], float cx, float cy, float rotation) {
  float m[16];
  // The cast drops any fraction of the angle.
  rotationMatrix(m, static_cast<int32_t>(rotation));
  for (int i = 0; i < 4; ++i) {
    const float in[3] = {v[i].x - cx, v[i].y - cy, 0};
    float out[3];
    transformPoint(m, in, out);
    v[i].x = out[0] + cx;
    v[i].y = out[1] + cy;
  }
}

// Zoom comes before rotation; swapping them would skew the picture when the two axes have
// different zooms.
void globalView(KitVertex v[4]) {
  if (View.globalZoomX != 1.0f)
    for (int i = 0; i < 4; ++i) v[i].x = zoomed(v[i].x, View.globalCenterX, View.globalZoomX);
  if (View.globalZoomY != 1.0f)
    for (int i = 0; i < 4; ++i) v[i].y = zoomed(v[i].y, View.globalCenterY, View.globalZoomY);
  if (View.globalRotation != 0.0f) rotateAbout(v, View.globalCenterX, View.globalCenterY, View.globalRotation);
}

// The corners of a tile before placing: (near, far) on each axis.
struct Corners {
  float nearX, farX, nearY, farY;
};

// A zoom of 256 is full size. With zoom 512, part offset 8, tile offset 32 and width 32, near is
// 80 and far is 144.
Corners corners(int32_t zoomX, int32_t zoomY, float w, float h, float ix, float iy, float px, float py) {
  Corners c;
  c.nearX = (px + ix) * static_cast<float>(zoomX) / 256.0f;
  c.farX = c.nearX + w * static_cast<float>(zoomX) / 256.0f;
  c.nearY = (py + iy) * static_cast<float>(zoomY) / 256.0f;
  c.farY = c.nearY + h * static_cast<float>(zoomY) / 256.0f;
  return c;
}

// Places (X, Y) offsets about the anchor, rotated by angle, each axis
// subtracted when mirrored.
void place(KitVertex v[4], const Corners& c, bool mirrorX, bool mirrorY, int32_t angle, float cx, float cy) {
  // The corner order is near-near, near-far, far-near, far-far; the texture coordinates and shadow
  // alphas in Sprite_render rely on it.
  const float xs[4] = {c.nearX, c.nearX, c.farX, c.farX};
  const float ys[4] = {c.nearY, c.farY, c.nearY, c.farY};
  const float sx = mirrorX ? -1.0f : 1.0f, sy = mirrorY ? -1.0f : 1.0f;
  if (angle == 0) {
    for (int i = 0; i < 4; ++i) {
      v[i].x = cx + sx * xs[i];
      v[i].y = cy + sy * ys[i];
    }
    return;
  }
  const float s = angleSin(angle), k = angleCos(angle);
  for (int i = 0; i < 4; ++i) {
    // Mirroring follows the rotation, so a sprite mirrored on one axis turns the other way.
    v[i].x = cx + sx * (xs[i] * k - ys[i] * s);
    v[i].y = cy + sy * (xs[i] * s + ys[i] * k);
  }
}

}  // namespace

void Sprite_quad(KitVertex v[4], bool mirrorX, bool mirrorY, int32_t zoomX, int32_t zoomY, int32_t angle, float cx,
                 float cy, float w, float h, float ix, float iy, float px, float py) {
  place(v, corners(zoomX, zoomY, w, h, ix, iy, px, py), mirrorX, mirrorY, angle, cx, cy);
}

void Shadow_quad(KitVertex v[4], bool mirrorX, bool mirrorY, int32_t zoomX, int32_t zoomY, int32_t angle, float cx,
                 float line, float w, float h, float ix, float iy, float px, float py) {
  // cx is in doubled screen units and shadowSourceX is not, hence the factor 2.
  if (View.shadowSource && View.shadowSourceX * 2 != static_cast<int32_t>(cx)) px -= 2.0f * View.shadowSourceX - cx;
  Corners c = corners(zoomX, zoomY, w, h, ix, iy, px, py);
  // Divides by the squash factor, so it must not be zero; Sprite_render asks for shadows only when
  // it is not.
  c.nearY /= View.shadowSquash;
  c.farY /= View.shadowSquash;
  place(v, c, mirrorX, mirrorY, mirrorX ? -angle : angle, cx, line);
}

void Sprite_render(CellData cell, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint16_t bank, uint8_t palette,
                   bool mirrorX, bool mirrorY, int16_t zoomX, int16_t zoomY, uint8_t rotation, uint8_t drawLayer,
                   bool pending, uint16_t priority, TASK* task) {
  if (bank >= kObjBankRows || !Obj_Bank_Table[bank].textureData || zoomX == 0 || zoomY == 0 || !cell.bytes ||
      cell.size < 2)
    return;
  const bool fixed = cellScreenFixed(task, bank);

  uint32_t color = Base_draw_color;
  if ((Game_Work.area == 0 || Game_Work.area == 4) && bank != 23 && bank != 24 && !fixed) {
    // Above a water surface the alpha is scaled by 128/255, so 255 becomes 128.
    int32_t wx = 0, wy = 0;
    if (task && hook::Water_surface_below(task, &wx, &wy)) color = withAlpha(color, (color >> 24) * 128 / 255);
  }

  // The ground shadow: found ground gives the line it falls on and its fade.
  bool shadow = false, water = false;
  int32_t ground = 0, fade = 255;
  if (View.shadowSquash != 0.0f && bank != 0 && bank != 10 && bank != 11 && bank != 21 && bank != 120 &&
      View.shadowsOn && !(Debug_flags & 0x80000000u) && task) {
    const bool playerProbe = task == &Player_Tasks[0] || task == &Player_Tasks[1] || (task->drawFlags & 0x18);
    const bool fromSource = View.shadowSource != nullptr;
    int32_t distance = 0;
    uint8_t cellClass = 0;
    const int32_t px = fromSource ? View.shadowSourceX : sx, py = fromSource ? View.shadowSourceY : sy;
    if (hook::Map_shadow_ground(task, px, py + 1, playerProbe, &distance, &cellClass)) {
      shadow = true;
      water = cellClass == 4;
      ground = sy + View.shadowSourceOffset + distance;
      if (task != &Player_Tasks[0] && task != &Player_Tasks[1])
        ground += static_cast<int32_t>(View.shadowSourceOffset / View.shadowSquash);
      // Half a step of fade per unit of height: 100 above the ground leaves 205, and 510 or more
      // leaves 0.
      if (sy < ground) fade = std::max(0, 255 - (ground - sy) / 2);
    }
  }

  // Positions come in 320 by 240 units and are doubled for the 640 by 480 screen.
  const float ax = static_cast<float>((sx + dx) * 2), ay = static_cast<float>((sy + dy) * 2);
  const float line = static_cast<float>(ground * 2);
  const float z = View.layerDepthOn ? layerDepth(drawLayer) : 1.0f;
  // Turns an 8-bit rotation into a 16-bit angle of opposite sense: 64 becomes 192 * 256 = 49152.
  // Rotation 0 stays 0 and takes the unrotated path in place.
  const int32_t angle = ((-rotation) & 255) * 256;
  const float tileSize = bank == 21 ? 16.0f : 32.0f;
  const uint8_t flags = cell.bytes[1];
  const float u0 = (flags & 1) ? 1.0f : 0.0f, v0 = (flags & 2) ? 1.0f : 0.0f;
  const float uv[4][2] = {{u0, v0}, {u0, 1 - v0}, {1 - u0, v0}, {1 - u0, 1 - v0}};
  const uint32_t shadowAlpha = color >> 24;
  // Shadows are black, except on ground of class 4, where they keep the sprite's own colour.
  const uint32_t shadowColor = water ? color & 0x00FFFFFF : 0;

  const int parts = cell.bytes[0];
  uint32_t at = 2;
  for (int part = 0; part < parts; ++part) {
    // Checked before the header is read, so a cut-off cell ends the loop.
    if (at + kPartHeader > cell.size) break;
    const int16_t partX = Le_s16(cell.bytes + at), partY = Le_s16(cell.bytes + at + 2);
    const int columns = cell.bytes[at + 4], rows = cell.bytes[at + 5];
    const uint32_t tiles = static_cast<uint32_t>(columns) * rows;
    if (at + kPartHeader + 2 * tiles > cell.size) {
      // The part runs past the bank's composition: nothing of it is drawn.
      if (!gCutLogged[bank]) {
        gCutLogged[bank] = true;
        logPrintf("Sprite_render - bank %u: a cell runs past the end of its composition\n", bank);
      }
      break;
    }
    // A part is drawn only if all its tiles fit in the entries left; otherwise the rest of the
    // cell is dropped.
    if (Sprite_entry_count() + tiles > kSpriteMaxEntries) break;
    const float px = bank == 21 ? partX : 2.0f * partX, py = bank == 21 ? partY : 2.0f * partY;
    const uint8_t* tile = cell.bytes + at + kPartHeader;
    // Tiles are stored column by column. The pointer advances in the loop header, so skipping an
    // empty tile keeps it in step.
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < rows; ++j, tile += 2) {
        const uint16_t t = Le_u16(tile);
        if (t == 0) continue;
        KitVertex q[4];
        Sprite_quad(q, mirrorX, mirrorY, zoomX, zoomY, angle, ax, ay, tileSize, tileSize, i * tileSize, j * tileSize,
                    px, py);
        for (int k = 0; k < 4; ++k) {
          q[k].z = z;
          q[k].u = uv[k][0];
          q[k].v = uv[k][1];
          q[k].color = color;
        }
        Sprite_entry_add(bank, t, fixed, palette, q, pending, priority);
        if (!shadow) continue;
        // The shadow weakens by 32 per row away from the last one: with fade 255 and 3 rows, r is
        // 159, 191 and 223. Rows that fall below 0 are not drawn.
        const int32_t r = fade - (rows - j) * 32;
        if (r < 0) continue;
        KitVertex s[4];
        Shadow_quad(s, mirrorX, !mirrorY, zoomX, zoomY, angle, ax, line, tileSize, tileSize, i * tileSize, j * tileSize,
                    px, py);
        const uint32_t a0 = shadowAlpha * static_cast<uint32_t>(r) / 255;
        // The far edge has the alpha of the next row's near edge, so the gradient runs on without
        // a seam. r is at most 223, so r + 32 still fits in the mask.
        const uint32_t a1 = shadowAlpha * static_cast<uint32_t>((r + 32) & 255) / 255;
        for (int k = 0; k < 4; ++k) {
          s[k].z = z;
          s[k].u = uv[k][0];
          s[k].v = uv[k][1];
          // Corners 0 and 2 are the near ones on the y axis.
          s[k].color = withAlpha(shadowColor, (k == 0 || k == 2) ? a0 : a1);
        }
        Sprite_entry_add(bank, t, fixed, palette, s, false, 1);
      }
    at += kPartHeader + 2 * tiles;
  }
}

namespace {

void stageView(KitVertex v[4]) {
  if (View.stageZoomX != 1.0f)
    for (int i = 0; i < 4; ++i) v[i].x = zoomed(v[i].x, View.stageCenterX, View.stageZoomX);
  if (View.stageZoomY != 1.0f)
    for (int i = 0; i < 4; ++i) v[i].y = zoomed(v[i].y, View.stageCenterY, View.stageZoomY);
  if (View.stageRotation != 0.0f) rotateAbout(v, View.stageCenterX, View.stageCenterY, View.stageRotation);
}

}  // namespace

// Screen-fixed quads skip the shake and the stage view but still get the global view, which comes
// last for both kinds.
void View_apply(KitVertex v[4], bool screenFixed) {
  if (!screenFixed) {
    for (int i = 0; i < 4; ++i) v[i].y -= 2.0f * Shake_offset;
    stageView(v);
  }
  globalView(v);
}

void View_debug_apply(KitVertex v[4]) {
  stageView(v);
  globalView(v);
}

// Also works out the visible area in 320 by 240 units. With the centre at 320, zoom 1 gives left 0
// and right 320; zoom 1.5 halves kx to 160 and gives 80 and 240.
void View_zoom_apply() {
  View.stageRotation = View.requestedRotation;
  const float h = View.stageCenterX / 2, kx = (2 - View.requestedZoomX) * 320;
  View.visibleLeft = static_cast<int32_t>(h - h * kx / 320);
  View.visibleRight = static_cast<int32_t>(h - (h - 320) * kx / 320);
  // The vertical axis is flipped, as world y grows upward: with the centre at 240 and zoom 1,
  // bottom is 0 and top 240.
  const float v = (480 - View.stageCenterY) / 2, ky = (2 - View.requestedZoomY) * 240;
  View.visibleBottom = static_cast<int32_t>(v - v * ky / 240);
  View.visibleTop = static_cast<int32_t>(v - (v - 240) * ky / 240);
  View.stageZoomY = View.requestedZoomY;
  // Adding 2 to a zoom of 1 makes the divisor in zoomed -1, which mirrors the stage about its
  // centre. The visible bounds above use the requested zoom and do not change.
  View.stageZoomX = View.requestedZoomX + ((Debug_flags & 0x800000) ? 2.0f : 0.0f);
}

void Shadow_on() { View.shadowsOn = 1; }
void Shadow_off() { View.shadowsOn = 0; }
void Layer_depth_on() { View.layerDepthOn = 1; }
void Layer_depth_off() { View.layerDepthOn = 0; }
void Shadow_source_clear() { View.shadowSource = nullptr; }

void Shadow_source_set(TASK* task, int16_t offset) {
  // A task that is not alive leaves the earlier source in place.
  if (!Task_alive(task)) return;
  const TASK_POS* p = task->posLink;
  View.shadowSource = task;
  // The position is copied here, so a source that moves has to be set again. A carry adds a whole
  // unit that the separate integer parts lack: 1.5 + 2.5 is 4 while 1 + 2 is 3, so one is taken
  // off.
  View.shadowSourceX = static_cast<int16_t>((p->absX >> 16) - (Camera_x >> 16) - ((p->carry & 1) ? 1 : 0));
  View.shadowSourceY = static_cast<int16_t>(240 - ((p->absY >> 16) - (Camera_y >> 16)) - ((p->carry & 2) ? 1 : 0));
  View.shadowSourceOffset = offset;
}

// The background data set the squash factor; a draw reset keeps it.
void View_reset() { View = startView(View.shadowSquash); }

void View_transform_corners(KitVertex corners[4]) { globalView(corners); }

bool View_global_active() {
  // The same exact comparisons as in globalView, so false means that view would leave a quad
  // unchanged.
  return View.globalZoomX != 1.0f || View.globalZoomY != 1.0f || View.globalRotation != 0.0f;
}

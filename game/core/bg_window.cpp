// The window of page slots over each layer's map: which page each slot
// stands for this frame, the load requests, and the quads that draw the
// slots whose page is shown.
#include "game/core/bg_internal.h"
#include "game/core/game_work.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/scroll_layer.h"
#include "game/core/shared.h"
#include "glue/kit_textures.h"

namespace {

// Turns each layer's scroll into a window of page slots and builds the quads that draw them.
// Bg_prepare runs first in a frame: layerScroll stores the scroll, then for each slot holdFor,
// request, the overwrite match and addQuad run in that order, passing the result along in the
// slot's wanted field. Area 7 takes a path with fixed slot places and no overwrite match. Bg_draw
// and Bg_front_draw then split the finished quad list at frontFirst.
constexpr uint16_t kWrapColumns = 0x2000, kWrapRows = 0x4000;
constexpr int kArea7 = 7, kPerspectiveAreas[2] = {15, 16}, kGlobalOnlyArea = 15, kFrontArea = 21, kShiftArea = 23;

int32_t positiveMod(int32_t v, int32_t m) { return ((v % m) + m) % m; }

// The window position of a slot, wrapped so that the window covers the
// screen.
int32_t windowPos(int32_t scroll, int32_t index, int32_t span) {
  // The result lies from -384 up to span - 385. C++ remainders keep the sign of the dividend, so a
  // negative sum lands below -384 and needs one more span: scroll -500 at index 0 gives -116 - 384
  // = -500, then span - 500.
  int32_t p = (scroll + 384 + kPageUnits * index) % span - 384;
  if (p < -384) p += span;
  return p;
}

bool onScreen(int32_t x, int32_t y) { return x > -kPageUnits && x < 640 && y > -kPageUnits && y < 480; }

uint32_t layerColor(const BG_LAYER& layer) {
  uint32_t c = 0;
  for (int i = 0; i < 4; ++i) {
    // Byte i of the colour pairs with factor[3 - i], so the lowest byte takes the last factor. A
    // factor of 255 keeps a channel as it is; 128 turns 0xC0 into 192 * 128 / 255 = 96.
    const uint32_t channel = (Base_draw_color >> (8 * i)) & 0xFF;
    c |= (channel * layer.factor[3 - i] / 255) << (8 * i);
  }
  return c;
}

bool insideMap(const BG_LAYER& layer, int32_t column, int32_t row) {
  const BgLayerMap& m = layer.map;
  return m.pages && column >= 0 && row >= 0 && column < m.width && row < m.height;
}

// Step 5 of the window: the slot's wanted state from the map's page.
void request(int slot, int32_t page, bool inside) {
  BG_SLOT& s = Bg_slots[slot];
  if (!inside || page == kBgNoPage) {
    // An overwritten slot keeps its state where the map has no page, so its image stays drawn. A
    // wanted value of zero or more is a page number still to be loaded, which is what holdFor
    // tests.
    if (s.wanted != kSlotOverwritten) s.wanted = kSlotEmpty;
  } else {
    s.wanted = s.loaded == page ? kSlotShown : page;
  }
}

// While the stage's pages are in, a page wanted on screen holds the frame
// until it has arrived.
void holdFor(int slot, int32_t x, int32_t y) {
  if (!Bg_state.pagesLoaded) return;
  while (Bg_slots[slot].wanted >= 0 && onScreen(x, y)) Bg_reload();
}

void addQuad(int l, int slot, int32_t x, int32_t y, uint32_t color) {
  const BG_SLOT& s = Bg_slots[slot];
  // The quad is built in place at quads[quadCount] and counts only once quadCount goes up at the
  // end, so the off-screen return below simply leaves the place to the next quad.
  if ((s.wanted != kSlotShown && s.wanted != kSlotOverwritten) || Bg_state.quadCount >= kBgQuads) return;
  const BG_LAYER& layer = Bg_layers[l];
  const float z = 1.0f / layer.depth;
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  const float x1 = x0 + kPageUnits, y1 = y0 + kPageUnits;
  BG_QUAD& q = Bg_state.quads[Bg_state.quadCount];
  q.v[0] = KitVertex{x0, y0, z, 0, 0, color};
  q.v[1] = KitVertex{x0, y1, z, 0, 1, color};
  q.v[2] = KitVertex{x1, y0, z, 1, 0, color};
  q.v[3] = KitVertex{x1, y1, z, 1, 1, color};
  const uint16_t area = Game_Work.area;
  if (l == 0 && (area == kPerspectiveAreas[0] || area == kPerspectiveAreas[1])) {
    for (KitVertex& v : q.v) {
      const float d = v.y - 240 + 2 * layer.offsetY;
      if (d > 0) v.x += (v.x - 320) * d / 60;
    }
  }
  if (area == kGlobalOnlyArea)
    View_transform_corners(q.v);
  else
    View_debug_apply(q.v);
  float left = q.v[0].x, right = left, top = q.v[0].y, bottom = top;
  for (const KitVertex& v : q.v) {
    left = v.x < left ? v.x : left;
    right = v.x > right ? v.x : right;
    top = v.y < top ? v.y : top;
    bottom = v.y > bottom ? v.y : bottom;
  }
  // Added when it reaches the screen at all.
  if (right <= 0 || left >= 640 || bottom <= 0 || top >= 480) return;
  if (area == kFrontArea && l == 2)
    for (KitVertex& v : q.v) v.color = (v.color & 0x00FFFFFF) | ((v.color >> 25) << 24);
  q.slot = slot;
  ++Bg_state.quadCount;
}

// Step 1: the layer's scroll for this frame.
void layerScroll(int l) {
  BG_LAYER& layer = Bg_layers[l];
  const SCROLL_LAYER* s = Bg_scroll_layer(l);
  // Map units are doubled to screen units. The two axes run opposite ways: a larger Bg_scroll_x
  // moves the layer left, a larger Bg_scroll_y moves it down.
  layer.scrollX = static_cast<int32_t>(-(Bg_scroll_x + layer.offsetX + s->originX * 16) * 2 * layer.zoomX);
  layer.scrollY =
      static_cast<int32_t>(-(Bg_state.shake - Bg_scroll_y - 240 + layer.offsetY + s->originY * 16) * 2 * layer.zoomY);
}

void prepareLayer(int l) {
  const BG_LAYER& layer = Bg_layers[l];
  const uint16_t flags = Bg_layer_state(l)->flags;
  const uint32_t color = layerColor(layer);
  for (int r = 0; r < kWindowRows; ++r)
    for (int c = 0; c < kWindowColumns; ++c) {
      const int slot = kSlotsPerLayer * l + kWindowColumns * r + c;
      const int32_t x = windowPos(layer.scrollX, c, kPageUnits * kWindowColumns);
      const int32_t y = windowPos(layer.scrollY, r, kPageUnits * kWindowRows);
      holdFor(slot, x, y);
      // windowPos moves a slot by whole spans, so x - scrollX is a multiple of kPageUnits and the
      // division is exact, for negative columns too.
      int32_t column = (x - layer.scrollX) / kPageUnits, row = (y - layer.scrollY) / kPageUnits;
      if (flags & kWrapColumns) column = positiveMod(column, layer.map.width);
      if (flags & kWrapRows) row = positiveMod(row, layer.map.height);
      if (Game_Work.area == kShiftArea && l < 2 && column >= layer.map.width) column -= kWindowColumns;
      const bool inside = insideMap(layer, column, row);
      request(slot, inside ? layer.map.page(static_cast<uint32_t>(row + column * layer.map.height)) : kBgNoPage,
              inside);
      // Must stand between request and addQuad: a match turns a page request into a shown slot,
      // and addQuad draws by that state.
      if (inside) Bg_write_match(slot, l, column, row);
      addQuad(l, slot, x, y, color);
    }
}

// Area 7: the layers run as a staircase, every 1,024 units of horizontal
// scroll shifting the page rows by 512.
void prepareArea7Layer(int l) {
  const BG_LAYER& layer = Bg_layers[l];
  const uint32_t color = layerColor(layer);
  for (int i = 0; i < kSlotsPerLayer; ++i) {
    const int slot = kSlotsPerLayer * l + i;
    const BgArea7Slot fixed = Bg_area7_slot(slot);
    int32_t x = layer.scrollX + fixed.x;
    // Uses x before the wrap below, since the step depends on the unwrapped distance: x = 300
    // lifts the slot by 512, x = 1300 by 1,024, x = 200 not at all.
    int32_t y = layer.scrollY + fixed.y - 512 * ((x - 256) / 1024) - (x > 256 ? 512 : 0);
    x = positiveMod(x + 768, 1024) - 768;
    holdFor(slot, x, y);
    const bool inside = fixed.mapIndex != kBgNoPage;
    const int32_t page = inside ? layer.map.page(static_cast<uint32_t>(fixed.mapIndex)) : kBgNoPage;
    request(slot, page, inside);
    addQuad(l, slot, x, y, color);
  }
}

void drawRange(int first, int end) {
  njSelectTextureList(Bg_page_list());
  for (int i = first; i < end; ++i) {
    njSetTextureNum(Bg_state.quads[i].slot);
    njDrawTextureEx(Bg_state.quads[i].v, 4, 0);
  }
}

}  // namespace

void Bg_prepare() {
  Bg_state.quadCount = 0;
  // kBgQuads stands for no front part. quadCount cannot pass it, so Bg_draw then draws the whole
  // list and Bg_front_draw nothing.
  Bg_state.frontFirst = kBgQuads;
  if (!Bg_state.on) return;
  if (Game_Work.area == kArea7 && Bg_area7_present()) return Bg_prepare_area7();
  for (int l = 0; l < kBgLayers; ++l) {
    if (!Bg_layer_on(l)) continue;
    if (l == 2 && Game_Work.area == kFrontArea) Bg_state.frontFirst = Bg_state.quadCount;
    layerScroll(l);
    prepareLayer(l);
  }
}

void Bg_prepare_area7() {
  Bg_state.quadCount = 0;
  Bg_state.frontFirst = kBgQuads;
  for (int l = 0; l < kBgLayers; ++l) {
    if (!Bg_layer_on(l)) continue;
    layerScroll(l);
    prepareArea7Layer(l);
  }
}

void Bg_draw() {
  if (!Bg_state.on) return;
  const int end = Bg_state.frontFirst < Bg_state.quadCount ? Bg_state.frontFirst : Bg_state.quadCount;
  drawRange(0, end);
}

void Bg_front_draw() {
  if (!Bg_state.on || Bg_state.frontFirst >= Bg_state.quadCount) return;
  drawRange(Bg_state.frontFirst, Bg_state.quadCount);
}

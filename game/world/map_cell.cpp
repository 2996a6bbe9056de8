// Reading, digging and drawing map cells.
#include "game/world/map_cell.h"

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "game/world/geo_obj.h"
#include "game/world/geo_shapes.h"
#include "game/world/map_regs.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"

namespace {

// Reads collision cells by pixel position, replaces the diggable ones and draws cell shapes for
// debugging. Map_cell_read takes its input from the shared Map_regs and leaves its results there,
// going through Geo_cell_get when the frame is neither collision layer. Geo_cell_get and Geo_dig
// locate cells with the same helpers, so a dug cell is what the next reading at that point finds.
// Debug drawing runs from GeoObj_debug_draw through Geo_map_draw to Geo_shape_draw, which looks
// shapes up in a constant table.
constexpr uint32_t kMapDrawColour = 0xFFFF80FF;
constexpr int16_t kDiggerObjectId = 9;
constexpr uint16_t kDigSound = 330;

// Column and row of (x, y) in the map, signed 16-bit as the board kept them.
struct MapCell {
  int16_t column, row;
  bool inside;
};
// The shift rounds down, so x = -1 gives cell -1 and not 0; with x0 = -2, x = 21 gives column 4.
// Callers must check inside before using byteOf, which has no bounds test.
MapCell cellOf(const GEO_MAP* map, int16_t x, int16_t y) {
  const int16_t column = static_cast<int16_t>((x >> 3) - map->x0);
  const int16_t row = static_cast<int16_t>((y >> 3) - map->y0);
  return {column, row, column >= 0 && column < map->width && row >= 0 && row < map->height};
}
// Rows are stored top first while row counts upward: in a map 4 cells high, row 0 is the last
// stored row. The reference lets Geo_dig write the cell in place.
uint8_t& byteOf(const GEO_MAP* map, const MapCell& c) {
  return map->cells[(map->height - 1 - c.row) * map->width + c.column];
}

// The debug drawing of one shape: a line (or the block's box) in cell
// coordinates, x right and y up from the cell's bottom-left corner.
struct Drawer {
  enum Kind : uint8_t { kNone, kLine, kBox } kind;
  int8_t x0, y0, x1, y1;
};

constexpr Drawer slopeDrawer(int code) {
  struct Family {
    int first, bands;
    bool steep;
    int n;
  };
  // The ranges join without gaps from 36 to 87. Codes 32 to 35 match no family and get their rows
  // in makeDrawTable.
  constexpr Family kFamilies[] = {
      {36, 4, true, 4}, {52, 2, true, 2}, {60, 1, false, 1}, {64, 2, false, 2}, {72, 4, false, 4}};
  if (code < 32) {
    // One pixel of rise per cell: drawn level, at the band's height.
    const int c = code / 4, level = (code % 4) < 2 ? 1 + c : 8 - c;
    return Drawer{Drawer::kLine, 0, int8_t(level), 8, int8_t(level)};
  }
  for (const Family& f : kFamilies) {
    if (code < f.first || code >= f.first + 4 * f.bands) continue;
    // Code 77 belongs to the family starting at 72: c = 1, o = 1 and span = 2, so lo = 2 and hi =
    // 4, and the line falls from (0, 4) to (8, 2).
    const int c = (code - f.first) / 4, o = (code - f.first) % 4, span = 8 / f.n;
    const int lo = c * span, hi = (c + 1) * span;
    if (!f.steep) {
      // Left end to right end.
      switch (o) {
        case 0: return Drawer{Drawer::kLine, 0, int8_t(lo), 8, int8_t(hi)};
        case 1: return Drawer{Drawer::kLine, 0, int8_t(hi), 8, int8_t(lo)};
        case 2: return Drawer{Drawer::kLine, 0, int8_t(8 - lo), 8, int8_t(8 - hi)};
        default: return Drawer{Drawer::kLine, 0, int8_t(8 - hi), 8, int8_t(8 - lo)};
      }
    }
    // Top end to bottom end.
    switch (o) {
      case 0: return Drawer{Drawer::kLine, int8_t(hi), 8, int8_t(lo), 0};
      case 1: return Drawer{Drawer::kLine, int8_t(8 - hi), 8, int8_t(8 - lo), 0};
      case 2: return Drawer{Drawer::kLine, int8_t(lo), 8, int8_t(hi), 0};
      default: return Drawer{Drawer::kLine, int8_t(8 - lo), 8, int8_t(8 - hi), 0};
    }
  }
  return Drawer{Drawer::kNone, 0, 0, 0, 0};
}

struct DrawTable {
  Drawer rows[kShapeCount];
};
// The loop must run first, since it also writes empty rows for 32 to 35. Rows not assigned, such
// as 88, stay zeroed, which is kNone and draws nothing.
constexpr DrawTable makeDrawTable() {
  DrawTable t{};
  for (int code = 0; code < 88; ++code) t.rows[code] = slopeDrawer(code);
  t.rows[32] = Drawer{Drawer::kLine, 0, 8, 0, 0};
  t.rows[33] = Drawer{Drawer::kLine, 7, 8, 7, 0};
  t.rows[34] = Drawer{Drawer::kLine, 7, 8, 7, 0};
  t.rows[35] = Drawer{Drawer::kLine, 0, 8, 0, 0};
  t.rows[89] = Drawer{Drawer::kLine, 0, 0, 8, 0};
  t.rows[90] = Drawer{Drawer::kLine, 0, 8, 8, 8};
  t.rows[91] = Drawer{Drawer::kLine, 0, 5, 8, 5};
  t.rows[92] = Drawer{Drawer::kLine, 0, 8, 8, 8};
  t.rows[93] = Drawer{Drawer::kBox, 0, 8, 8, 8};
  return t;
}
// Built at compile time, so a row index beyond kShapeCount stops the build.
constexpr DrawTable Geo_Draw_Table = makeDrawTable();

}  // namespace

void Map_cell_read() {
  MAP_REGS& r = Map_regs;
  const int16_t x = Int16of(r.x), y = Int16of(r.y);
  uint16_t cell;
  if (r.frame == Collision_layer_pos(0))
    cell = Map_cell_from_stored(GeoCell_get(0, x, y));
  else if (r.frame == Collision_layer_pos(1))
    cell = Map_cell_from_stored(GeoCell_get(1, x, y));
  else
    cell = Geo_cell_get(GeoObj_of_frame(r.frame), x, y);
  // The low byte is the shape, bits 8 to 12 the class and the top two bits the layer: 0x4305 gives
  // shape 5, class 3, layer 1.
  r.cls = (cell >> 8) & 0x1F;
  r.layer = static_cast<uint8_t>(cell >> 14);
  r.shape = cell & 0xFF;
  if (r.cls == 1 && r.passClass1) r.shape = kShapeEmpty;
  // The flag tells an ignored cell from an empty one, and cls and layer keep the values read.
  // Flags are only added here, so the caller has to clear resultFlags before a fresh reading.
  if (r.layer > r.layerOpt || r.shape >= kShapeCount) {
    r.shape = kShapeEmpty;
    r.resultFlags |= kMapCellIgnored;
  }
}

uint16_t Geo_cell_get(const GEO_OBJ* obj, int16_t x, int16_t y) {
  if (!obj || !obj->map) return kShapeEmpty;
  const MapCell c = cellOf(obj->map, x, y);
  if (!c.inside) return kShapeEmpty;
  // Class and layer belong to the whole map; a cell stores just its shape. Points outside the map
  // return the empty shape without these bits.
  return byteOf(obj->map, c) | obj->map->highBits;
}

// Answers 0 with nothing changed when there is no map, the map's class is not diggable or the
// point lies outside; 255 means the cell now holds code.
uint8_t Geo_dig(GEO_OBJ* obj, int16_t x, int16_t y, uint8_t code) {
  if (!obj || !obj->map || (obj->map->highBits & kCellClassMask) != kClassDiggable) return 0;
  const MapCell c = cellOf(obj->map, x, y);
  if (!c.inside) return 0;
  byteOf(obj->map, c) = code;
  const int16_t ex = static_cast<int16_t>(Int16of(obj->pos.absX) + 8 * c.column + 4);
  const int16_t ey = static_cast<int16_t>(Int16of(obj->pos.absY) + 8 * c.row + 4);
  const MAP_REGS& r = Map_regs;
  if (r.task && r.task->objectId == kDiggerObjectId) {
    // Stopped first, so a sound left from the previous dig is cut before the new request.
    Se_stop(kDigSound);
    Se_req(kDigSound, 0);  // the core's sound requests
  }
  const uint8_t variant = ey < 640 ? 2 : ey < 1408 ? 1 : 0;
  TASK* piece = Task_make(&Object_Parent, hook::DigGeoEffect(), 48, "DigGeoEffect");
  piece->message[1] = variant;
  Obj_set_pos(piece, ex, ey);
  const uint16_t r1 = Rand_get(), r2 = Rand_get();
  // In 16.16 this spreads vx from -2 to just under 2 pixels per frame and vy from 0 to just under
  // 2, before r.dx and r.dy are taken off.
  piece->posLink->vx = Sub32(((r1 & 0x7FFF) - 0x4000) * 8, r.dx);
  piece->posLink->vy = Sub32((r2 & 0x3FFF) * 8, r.dy);
  TASK* dust = Task_make(&Object_Parent, hook::DigGeoEffect2(), 48, "DigGeoEffect2");
  dust->message[1] = variant;
  // Drawn into variables because the evaluation order of call arguments is unspecified, and
  // swapped draws would change the result for the same random sequence. The offsets run from -4 to
  // 3 pixels.
  const uint16_t r3 = Rand_get(), r4 = Rand_get();
  Obj_set_pos(dust, static_cast<int16_t>(ex + (r3 & 7) - 4), static_cast<int16_t>(ey + (r4 & 7) - 4));
  Bg_dig(ex, ey, r.dx, r.dy);
  return 255;
}

void Geo_shape_draw(uint16_t shape, int32_t x, int32_t y, uint32_t colour) {
  if (shape >= kShapeCount) return;
  const Drawer& d = Geo_Draw_Table.rows[shape];
  // y is the cell's top edge, while the table's coordinates count up from the bottom.
  const int32_t bottom = y - 8;
  if (d.kind == Drawer::kLine)
    Debug_line(x + d.x0, bottom + d.y0, x + d.x1, bottom + d.y1, colour);
  else if (d.kind == Drawer::kBox)
    Debug_box(x, bottom, 8, 8, colour);  // the box runs up from its corner
}

void Geo_map_draw(int32_t x, int32_t y, const GEO_MAP* map) {
  for (int i = 0; i < map->height; ++i) {
    for (int j = 0; j < map->width; ++j) {
      const uint8_t code = map->cells[i * map->width + j];
      if (code == kShapeEmpty || code >= kShapeCount) continue;
      // Stored row 0 is the top one: in a map 3 cells high its top edge is y + 24, and row 2's is
      // y + 8.
      const int32_t cx = x + 8 * j, cy = y + 8 * (map->height - i);
      if (cx < -224 || cx + 8 >= 544 || cy < -128 || cy + 8 >= 640) continue;
      Geo_shape_draw(code, cx, cy, kMapDrawColour);
    }
  }
}

void GeoObj_debug_draw() {
  const int32_t camX = Int16of(Camera_x), camY = Int16of(Camera_y);
  for (int n = kGeoObjSlots - 1; n >= 0; --n) {
    const GEO_OBJ& g = Geo_Obj_Table[n];
    if (!g.map) continue;
    Geo_map_draw(Int16of(g.pos.absX) + 8 * g.map->x0 - camX, Int16of(g.pos.absY) + 8 * g.map->y0 - camY, g.map);
  }
}

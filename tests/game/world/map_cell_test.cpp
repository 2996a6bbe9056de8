// Map cells: reading the cell under the registers' point, the cells of a
// solid's map, digging and the debug drawers.
#include "game/world/map_cell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/world/geo_shapes.h"
#include "game/world/map_move.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::art;
using world_test::makeSolid;
using world_test::px;
using world_test::QueuedBox;
using world_test::queuedBoxes;
using world_test::QueuedLine;
using world_test::queuedLines;
using world_test::setLayer;
using world_test::Solid;
using world_test::WorldTest;

TEST_F(WorldTest, CellReadFiltersByClassLayerAndCode) {
  struct Case {
    const char* name;
    uint16_t stored;  // in layer 0 at the point
    uint8_t layerOpt, passClass1;
    uint16_t shape, cls;
    uint8_t layer;
    bool ignored;  // result flag 0x200
  } cases[] = {
      {"a stored 0 is empty", 0x0000, 2, 0, 88, 0, 0, false},
      {"a stored 0xA8 is shape 0", 0x00A8, 2, 0, 0, 0, 0, false},
      {"a stored 8 is code 96: ignored", 0x0008, 2, 0, 88, 0, 0, true},
      {"the block of class 4 (water)", 0x0405, 2, 0, 93, 4, 0, false},
      {"class 1 is empty when the mover passes it", 0x0105, 2, 255, 88, 1, 0, false},
      {"class 1 is solid otherwise", 0x0105, 2, 0, 93, 1, 0, false},
      {"layer 2 above the option 1: ignored", 0x8005, 1, 0, 88, 0, 2, true},
      {"layer 2 within the option 2", 0x8005, 2, 0, 93, 0, 2, false},
  };
  for (const Case& c : cases) {
    // The one cell at (20, -3): column 2, row -1.
    world_test::setLayerCells(0, 2, -1, 1, 1, [&c](int, int) { return c.stored; });
    MAP_REGS& r = Map_regs;
    r = MAP_REGS{};
    r.frame = Collision_layer_pos(0);
    r.x = px(20) + 0x8000;
    r.y = px(-3) + 0x1234;
    r.layerOpt = c.layerOpt;
    r.passClass1 = c.passClass1;
    Map_cell_read();
    EXPECT_EQ(r.shape, c.shape) << c.name;
    EXPECT_EQ(r.cls, c.cls) << c.name;
    EXPECT_EQ(r.layer, c.layer) << c.name;
    EXPECT_EQ((r.resultFlags & kMapCellIgnored) != 0, c.ignored) << c.name;
  }
}

TEST_F(WorldTest, ASolidsCellsLieAroundItsPosition) {
  Solid s;
  makeSolid(s,
            art({
                "00 01 02",
                "03 04 05",
            }),
            -1, -2, 0x0800);
  TASK* owner = mover(px(100), px(50));
  ASSERT_EQ(GeoObj_set(owner, &s.map), 31);
  const GEO_OBJ* g = &Geo_Obj_Table[31];
  struct Case {
    int16_t x, y;
    uint16_t cell;
  } cases[] = {
      {-8, -16, 0x0803},                                                                     // the bottom-left cell
      {-1, -9, 0x0803},  {7, -16, 0x0804}, {8, -9, 0x0805}, {16, -1, 88}, {-8, -1, 0x0800},  // the top row
      {-8, -8, 0x0800},  {-9, -16, 88},  // left of the map: floor(-9 / 8) = -2
      {24, -16, 88},     {0, 0, 88},       {0, -17, 88},
  };
  for (const Case& c : cases) EXPECT_EQ(Geo_cell_get(g, c.x, c.y), c.cell) << c.x << ", " << c.y;
  EXPECT_EQ(Geo_cell_get(nullptr, 0, 0), 88);
}

void makeDust(TASK*) {}
void makeDust2(TASK*) {}

// Area 20's background on while it lives, its dig layer 512 pixels high, so
// that the background keeps the cells the world digs.
struct DigArea {
  uint8_t header[10] = {0, 0, 0, 0, 0, 0, 32, 0, 0, 0};
  DigArea() {
    Bg_state.on = 1;
    Game_Work.area = 20;
    Layer_map_set(Layer_get(1), header, 0, 0, 0);
  }
  ~DigArea() {
    Bg_area_set(255);
    Game_Work.area = 0;
    Layer_map_set(Layer_get(1), nullptr, 0, 0, 0);
  }
  // The cells dug in the window.
  static int dug() {
    int n = 0;
    for (int16_t y = 0; y < 512; y += 8)
      for (int16_t x = 0; x < 640; x += 8) n += Bg_dig_cell(x, y) != 0;
    return n;
  }
};

TEST_F(WorldTest, DiggingReplacesTheCellAndThrowsDust) {
  gCoreHooks.DigGeoEffect = makeDust;
  gCoreHooks.DigGeoEffect2 = makeDust2;
  Solid s;
  makeSolid(s, art({"## ##"}), 0, 0, 0x0900);
  TASK* owner = mover(px(100), px(200));
  DigArea area;
  const uint8_t slot = GeoObj_set(owner, &s.map);
  GEO_OBJ* g = &Geo_Obj_Table[slot];
  TASK* digger = mover(0, 0, "digger");
  digger->objectId = 9;
  Map_regs.task = digger;
  Map_regs.dx = px(1);
  Map_regs.dy = px(-2);
  const std::vector<uint16_t> r = world_test::peekRand(4);
  // A point exactly on the map's left edge digs column 0.
  ASSERT_EQ(Geo_dig(g, 0, 3, 88), 255);
  EXPECT_EQ(s.cells[0], 88);
  EXPECT_EQ(s.cells[1], 93);
  EXPECT_EQ(World_links().soundStops, std::vector<uint16_t>{330});
  // The background's cell there: dug moving right and down the screen.
  EXPECT_EQ(DigArea::dug(), 1);
  EXPECT_EQ(Bg_dig_cell(104, 204), 0x15 + 3);
  // The two pieces, right behind the free-object parent.
  TASK* dust2 = Object_Parent.next;
  TASK* dust = dust2->next;
  ASSERT_EQ(dust->step, makeDust);
  ASSERT_EQ(dust2->step, makeDust2);
  EXPECT_EQ(dust->message[1], 2);
  EXPECT_EQ(dust->pos.absX, px(104));
  EXPECT_EQ(dust->pos.absY, px(204));
  EXPECT_EQ(dust->pos.vx, ((r[0] & 0x7FFF) - 0x4000) * 8 - px(1));
  EXPECT_EQ(dust->pos.vy, (r[1] & 0x3FFF) * 8 + px(2));
  EXPECT_EQ(dust2->pos.absX, px(104 + (r[2] & 7) - 4));
  EXPECT_EQ(dust2->pos.absY, px(204 + (r[3] & 7) - 4));

  // Not diggable, or outside the map: nothing.
  EXPECT_EQ(Geo_dig(g, 16, 3, 88), 0);
  EXPECT_EQ(Geo_dig(g, -1, 3, 88), 0);
  s.map.highBits = 0x0800;
  EXPECT_EQ(Geo_dig(g, 8, 3, 88), 0);
  EXPECT_EQ(s.cells[1], 93);
  EXPECT_EQ(DigArea::dug(), 1);
}

TEST_F(WorldTest, DustVariantFollowsTheHeight) {
  struct Case {
    int32_t y;
    uint8_t variant;
  } cases[] = {{-500, 2}, {635, 2}, {636, 1}, {1403, 1}, {1404, 0}};
  for (const Case& c : cases) {
    Solid s;
    makeSolid(s, art({"##"}), 0, 0, 0x0900);
    TASK* owner = mover(0, px(c.y));
    GEO_OBJ* g = &Geo_Obj_Table[GeoObj_set(owner, &s.map)];
    Geo_dig(g, 0, 0, 88);  // the effect point lies 4 pixels above the position
    // The rock piece, then the dust: each new child goes right behind its parent.
    TASK* dust = Object_Parent.next;
    TASK* piece = dust->next;
    EXPECT_STREQ(dust->name, "DigGeoEffect2");
    EXPECT_STREQ(piece->name, "DigGeoEffect");
    EXPECT_EQ(dust->message[1], c.variant) << c.y;
    EXPECT_EQ(piece->message[1], c.variant) << c.y;
    Task_kill(dust);
    Task_kill(piece);
    GeoObj_clear(owner);
  }
}

TEST_F(WorldTest, AMoverThatDigsOpensADiggableSolid) {
  Solid s;
  makeSolid(s, art({"## ## ##"}), 0, -1, 0x0900);
  TASK* owner = mover(0, px(8));
  DigArea area;
  GeoObj_set(owner, &s.map);
  TASK* t = mover(0, 0);
  t->drawFlags = 0x08;
  Map_regs.layerOpt = 2;
  Map_regs.noXClamp = Map_regs.noYClamp = 255;
  Map_move(t, nullptr, px(12), px(12), 0, px(-8));
  EXPECT_EQ(s.cells[1], 88);  // the cell it hit
  EXPECT_EQ(s.cells[0], 93);
  // Stopped on it this time; the ground under it is gone.
  EXPECT_EQ(Map_regs.y, px(8));
  EXPECT_EQ(Map_regs.frame, &Map_frame);
  EXPECT_EQ(Map_regs.flags & kMapGround, 0);
  EXPECT_EQ(DigArea::dug(), 1);
}

TEST_F(WorldTest, ShapeDrawersQueueTheirSurfaces) {
  struct Case {
    uint16_t shape;
    float x0, y0, x1, y1;  // from the corner (10, 100), y up
  } cases[] = {
      {36, 12, 100, 10, 92}, {64, 10, 92, 18, 96},   {72, 10, 92, 18, 94},  {0, 10, 93, 18, 93},
      {2, 10, 100, 18, 100}, {28, 10, 100, 18, 100}, {32, 10, 100, 10, 92}, {33, 17, 100, 17, 92},
      {34, 17, 100, 17, 92}, {35, 10, 100, 10, 92},  {89, 10, 92, 18, 92},  {90, 10, 100, 18, 100},
      {91, 10, 97, 18, 97},  {92, 10, 100, 18, 100}, {60, 10, 92, 18, 100}, {61, 10, 100, 18, 92},
      {63, 10, 92, 18, 100},
  };
  for (const Case& c : cases) {
    Debug_queues_clear();
    Geo_shape_draw(c.shape, 10, 100, 0x12345678);
    const std::vector<QueuedLine> lines = queuedLines();
    ASSERT_EQ(lines.size(), 1u) << c.shape;
    const QueuedLine& l = lines[0];
    EXPECT_EQ(l.x0, c.x0) << c.shape;
    EXPECT_EQ(l.y0, c.y0) << c.shape;
    EXPECT_EQ(l.x1, c.x1) << c.shape;
    EXPECT_EQ(l.y1, c.y1) << c.shape;
    EXPECT_EQ(l.colour, 0x12345678u);
  }
  Debug_queues_clear();
  for (uint16_t s : {88, 94, 95, 96, 200}) Geo_shape_draw(s, 0, 0, 1);
  EXPECT_TRUE(queuedLines().empty());
  Geo_shape_draw(93, 10, 100, 7);
  const std::vector<QueuedBox> boxes = queuedBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x, 10);
  EXPECT_EQ(boxes[0].y, 92);  // the cell: from its bottom at 92 up 8
  EXPECT_EQ(boxes[0].w, 8);
  EXPECT_EQ(boxes[0].h, 8);
  EXPECT_EQ(boxes[0].colour, 7u);
}

// Every slope other than 1:8 (drawn level) is drawn on its own surface: both
// ends of the line lie on it, within the pixel rounding.
TEST_F(WorldTest, SlopeLinesLieOnTheirSurfaces) {
  for (uint16_t code = 32; code < 88; ++code) {
    if (code >= 32 && code < 36) continue;
    Debug_queues_clear();
    Geo_shape_draw(code, 0, 8, 1);
    const std::vector<QueuedLine> lines = queuedLines();
    ASSERT_EQ(lines.size(), 1u) << code;
    const QueuedLine& l = lines[0];
    for (const auto& [x, y] : {std::pair{l.x0, l.y0}, std::pair{l.x1, l.y1}}) {
      const int32_t xi = std::min(int32_t(x) * 0x10000, 0x7FFFF), yi = std::min(int32_t(y) * 0x10000, 0x7FFFF);
      const bool steep = code < 60;
      const int32_t d = steep ? Shape_xdist(code, xi, yi, 1, false) : Shape_ydist(code, xi, yi, -1, false);
      EXPECT_NE(d, kGeoNone) << code;
      EXPECT_LE(std::abs(d), 0x10000) << "shape " << code << " at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(WorldTest, MapDrawingSkipsEmptyCellsAndCellsOffTheGrid) {
  Solid s;
  makeSolid(s,
            art({
                "89 .. 200",
                "93 90 32",
            }),
            0, 0);
  Geo_map_draw(-220, -10, &s.map);
  // The top row's corner is y + 16, the bottom row's y + 8; x -220 + 8j.
  std::vector<QueuedLine> lines = queuedLines();
  ASSERT_EQ(lines.size(), 3u);  // 89, 90, 32
  EXPECT_EQ(lines[0].y0, -10 + 16 - 8);
  EXPECT_EQ(lines[0].colour, 0xFFFF80FFu);
  EXPECT_EQ(lines[1].x0, -212);
  EXPECT_EQ(queuedBoxes().size(), 1u);
  Debug_queues_clear();
  Geo_map_draw(-225, -10, &s.map);  // column 0 lies left of -224
  EXPECT_EQ(queuedLines().size(), 2u);
  EXPECT_TRUE(queuedBoxes().empty());
  Debug_queues_clear();
  Geo_map_draw(0, 620, &s.map);  // the top row's corner + 8 passes 640
  lines = queuedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].y0, 628);
}

TEST_F(WorldTest, DebugDrawOfTheSolidsFollowsTheCamera) {
  Solid a, b;
  makeSolid(a, art({"89"}), 1, 0);
  makeSolid(b, art({"90"}), 0, -1);
  GeoObj_set(mover(px(100), px(50)), &a.map);  // slot 31
  GeoObj_set(mover(px(10), px(20)), &b.map);   // slot 30
  Camera_x = px(40);
  Camera_y = px(10) + 0x8000;
  GeoObj_debug_draw();
  const std::vector<QueuedLine> lines = queuedLines();
  ASSERT_EQ(lines.size(), 2u);
  // Slot 31 first: bottom-left at (100 + 8 - 40, 50 - 10), its line 89 at the bottom.
  EXPECT_EQ(lines[0].x0, 68);
  EXPECT_EQ(lines[0].y0, 40);
  EXPECT_EQ(lines[1].x0, -30);
  EXPECT_EQ(lines[1].y0, 10 - 8 + 8);
}

}  // namespace

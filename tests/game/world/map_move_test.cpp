// Terrain movement: one table of moves over text-art maps, each row checked
// for its end point, displacement, flags, ground attribute, result frame and
// clip frame; then the termination property over random maps.
#include "game/world/map_move.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/world/geo_shapes.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::art;
using world_test::makeSolid;
using world_test::px;
using world_test::setLayer;
using world_test::Solid;
using world_test::WorldTest;

// Sub-steps of one move over random terrain: a step moves at most a cell or
// slides, and a move restarts at most 64 + 8 times. The random run below
// needs at most 1,754; the bound leaves room for maps that differ.
constexpr uint32_t kSubStepBound = 4096;

// Names for frames a table row can't point at directly: a solid's frame depends on the slot it
// gets when the row is set up, so frameOf turns these into pointers only then.
enum class Frame { kNone, kWorld, kMap, kLayer0, kSolid };

// A solid drawn as text art and carried by an owner task. setUpRow places it at the previous
// position, then at the current one, so the move under test sees a solid with a known
// displacement, such as 100, 50 to 101, 52.
struct SolidSpec {
  std::vector<const char*> rows;  // empty: no solid
  int16_t x0, y0;
  int32_t prevX, prevY, x, y;  // the owner's position a frame ago and now (pixels)
  uint16_t high;
};

// Register settings a row may change. The switches take 0 for off and 255 for on; layerOpt is a
// number, and its default of 2 lets the layer-1 cells marked 0x4000 be read, which a row with
// option 0 finds empty.
struct Options {
  bool clampX = false;
  int32_t cameraX = 0;
  uint8_t layerOpt = 2, passClass1 = 0, noWalls = 0, snap = 0, markerA = 0, markerB = 0;
};

// One move with everything it must leave behind. The start is in the frame "from", but the end is
// in the frame "result", so the two can differ without any movement: the row with two grounds
// starts at world y 8 and ends at y 0 of a solid whose owner stands at y 8.
struct Row {
  const char* name;
  std::vector<const char*> layer;  // layer 0, bottom-left at stage cell (0, 0); empty: no map
  uint16_t layerHigh;
  SolidSpec solid;
  Frame from;
  int32_t x, y, dx, dy;  // 16.16 in the start frame
  // In 16.16 a stop can be one unit short of an edge: px(40) - 1 is the last position left of a
  // wall that starts at x 40.
  Options options;
  // Expected, in the result frame.
  int32_t endX, endY, movedX, movedY;
  uint16_t flags, ground;
  // The result frame is compared with both frame and nextFrame in the registers, the clip frame
  // with what Map_landed_floor answers.
  Frame result, clip;
  // The register keeps the value of an earlier move when nothing is touched, so the 0 in rows
  // without that flag is only a filler and is never compared.
  uint16_t contact;  // checked when flag 0x2 is set
};

// Its rows are empty, which makes setUpRow register no solid and leave the slot at 255.
constexpr SolidSpec kNoSolid{};

// The last string is row 0 and a cell is 8 pixels high, so this floor's top edge is at y 8.
const std::vector<const char*> kFloor = {
    ".. .. .. .. .. .. .. ..",
    ".. .. .. .. .. .. .. ..",
    "## ## ## ## ## ## ## ##",
};
// The wall is column 5, x 40 to 48. A leftward move stops at px(48) exactly, a rightward one at
// px(40) - 1, because a cell holds its left edge but not its right one.
const std::vector<const char*> kWall = {
    ".. .. .. .. .. ## .. ..",
    ".. .. .. .. .. ## .. ..",
    ".. .. .. .. .. ## .. ..",
};
// The blocks are in row 2, y 16 to 24, so a point rising from y 10 stops at px(16) - 1 after
// almost 6 pixels.
const std::vector<const char*> kCeiling = {
    ".. .. .. .. .. .. .. ..",
    "## ## ## ## ## ## ## ##",
    ".. .. .. .. .. .. .. ..",
    ".. .. .. .. .. .. .. ..",
};
// The y0 of -1 hangs the cells below the owner's position, so the owner's y is the solid's top: it
// rises from 20 to 24, over x 16 to 32.
const SolidSpec kPlatformRising{{"## ##"}, 0, -1, 16, 20, 16, 24, 0};
// The ceiling's underside is at y 24, exactly where the rising platform's top arrives, so a point
// at (20, 20) has no room left between them.
const std::vector<const char*> kSqueeze = {
    "## ## ## ## ## ## ## ##",
    ".. .. .. .. .. .. .. ..",
    ".. .. .. .. .. .. .. ..",
    ".. .. .. .. .. .. .. ..",
};

// The clamp box is relative to the camera and starts at 12, so a camera at 1000 puts the left
// limit at 1012. A point at 1020 moving 20 left is therefore cut to 8.
Options clampAt1000() {
  Options o;
  o.clampX = true;
  o.cameraX = px(1000);
  return o;
}
// Takes a pointer to member so that a table row can change a single option inline and keep the
// defaults of the others.
Options with(uint8_t Options::*field, uint8_t value) {
  Options o;
  o.*field = value;
  return o;
}

// clang-format off
const Row kRows[] = {
    {"a move of (0, 0) on a floor line reports the floor's frame", kFloor, 0, kNoSolid, Frame::kWorld,
     px(4), px(8), 0, 0, {},
     px(4), px(8), 0, 0, 0x1, 0x4000, Frame::kLayer0, Frame::kNone, 0},
    {"one pixel above a one-way floor is on it", {".. ..", "89 ..", ".. .."}, 0, kNoSolid, Frame::kWorld,
     px(4), px(9), 0, 0, {},
     px(4), px(9), 0, 0, 0x1, 0x4000, Frame::kLayer0, Frame::kNone, 0},
    {"falling onto a block ends on its top edge", kFloor, 0, kNoSolid, Frame::kWorld,
     px(4), px(20), 0, px(-16), {},
     px(4), px(8), 0, px(-12), 0x3, 0x4000, Frame::kLayer0, Frame::kLayer0, 0x4000},
    {"rising through a half-height one-way floor waits on it once", {".. ..", "91 ..", ".. .."}, 0, kNoSolid,
     Frame::kWorld, px(4), px(10), 0, px(8), {},
     px(4), px(18), 0, px(8), 0x40, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"a one-way floor on the top edge lets a rising point through", {".. ..", ".. ..", "92 ..", ".. .."}, 0,
     kNoSolid, Frame::kWorld, px(4), px(9), 0, px(16), {},
     px(4), px(25), 0, px(16), 0x40, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"standing on a solid that moves 2 up and 1 right", {}, 0, {{"##"}, 0, -1, 100, 50, 101, 52, 0},
     Frame::kSolid, px(4), 0, 0, 0, {},
     px(4), 0, 0, 0, 0x1, 0x4000, Frame::kSolid, Frame::kNone, 0},
    {"the clamp keeps a point outside the box from going further out", {}, 0, kNoSolid, Frame::kWorld,
     px(1005), px(100), px(-10), 0, clampAt1000(),
     px(1005), px(100), 0, 0, 0, 0x4000, Frame::kMap, Frame::kWorld, 0},
    {"the clamp stops a point at the box's edge", {}, 0, kNoSolid, Frame::kWorld,
     px(1020), px(100), px(-20), 0, clampAt1000(),
     px(1012), px(100), px(-8), 0, 0, 0x4000, Frame::kMap, Frame::kWorld, 0},
    {"two grounds at one distance: the solid, tested later, wins", kFloor, 0, {{"##"}, 0, -1, 0, 8, 0, 8, 0},
     Frame::kWorld, px(4), px(8), 0, 0, {},
     px(4), 0, 0, 0, 0x1, 0x4000, Frame::kSolid, Frame::kNone, 0},
    {"a leftward move stopped partway makes the frame the clip frame", kWall, 0, kNoSolid, Frame::kWorld,
     px(60), px(12), px(-20), 0, {},
     px(48), px(12), px(-12), 0, 0x6, 0x4000, Frame::kMap, Frame::kLayer0, 0x8000},
    {"a rightward move stopped partway does not (the low words do not borrow)", kWall, 0, kNoSolid,
     Frame::kWorld, px(28), px(12), px(20), 0, {},
     px(40) - 1, px(12), px(12) - 1, 0, 0x6, 0x4000, Frame::kMap, Frame::kNone, 0x8000},
    {"a block hit from below is a ceiling", kCeiling, 0, kNoSolid, Frame::kWorld,
     px(4), px(10), 0, px(10), {},
     px(4), px(16) - 1, 0, px(6) - 1, 0xA, 0x4000, Frame::kMap, Frame::kLayer0, 0xC000},
    {"a thin wall stops a rightward move at its left edge", {".. .. 32 ..", ".. .. .. .."}, 0, kNoSolid,
     Frame::kWorld, px(4), px(12), px(16), 0, {},
     px(16) - 1, px(12), px(12) - 1, 0, 0x6, 0x4000, Frame::kMap, Frame::kNone, 0x8000},
    {"and lets a leftward move through, waiting on its edge once", {".. .. 32 ..", ".. .. .. .."}, 0,
     kNoSolid, Frame::kWorld, px(28), px(12), px(-16), 0, {},
     px(12), px(12), px(-16), 0, 0x40, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"a fall onto a 45-degree floor lands on its line", {".. ..", ".. ..", ".. 60"}, 0, kNoSolid, Frame::kWorld,
     px(12), px(20), 0, px(-16), {},
     px(12), px(4) + 1, 0, px(-16) + 1, 0x3, 0x6000, Frame::kLayer0, Frame::kLayer0, 0x6000},
    {"walking into a 45-degree floor slides up along it", {".. ..", ".. 60"}, 0, kNoSolid, Frame::kWorld,
     px(10), px(2) + 1, px(4), 0, {},
     px(12), px(4) + 1, px(2), px(2), 0x3, 0x6000, Frame::kLayer0, Frame::kLayer0, 0x6000},
    {"a slope entered sideways from a 94 marker is ignored", {"94 00 ## ..", ".. .. .. .."}, 0, kNoSolid,
     Frame::kWorld, px(4), px(12), px(16), 0, {},
     px(16) - 1, px(12), px(12) - 1, 0, 0x416, 0x4500, Frame::kMap, Frame::kNone, 0x8000},
    {"unless marker option A is on", {"94 00 ## ..", ".. .. .. .."}, 0, kNoSolid, Frame::kWorld,
     px(4), px(12), px(16), 0, with(&Options::markerA, 255),
     px(16) - 1, px(12), px(12) - 1, 0, 0x406, 0x4500, Frame::kMap, Frame::kNone, 0x8000},
    {"a block entered sideways from a 95 marker stops the move", {"95 ## .. ..", ".. .. .. .."}, 0, kNoSolid,
     Frame::kWorld, px(4), px(12), px(12), 0, {},
     px(8) - 1, px(12), px(4) - 1, 0, 0x406, 0x4000, Frame::kMap, Frame::kNone, 0x8000},
    {"but is ignored with marker option B", {"95 ## .. ..", ".. .. .. .."}, 0, kNoSolid, Frame::kWorld,
     px(4), px(12), px(12), 0, with(&Options::markerB, 255),
     px(16), px(12), px(12), 0, 0x410, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"class-1 cells are empty with pass-class-1", kFloor, 0x0100, kNoSolid, Frame::kWorld,
     px(4), px(20), 0, px(-18), with(&Options::passClass1, 255),
     px(4), px(2), 0, px(-18), 0, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"a cell on a layer above the option reads as empty", kFloor, 0x4000, kNoSolid, Frame::kWorld,
     px(4), px(20), 0, px(-18), with(&Options::layerOpt, 0),
     px(4), px(2), 0, px(-18), 0x200, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"no-walls: a block stops nothing", {".. ## .. ..", ".. .. .. .."}, 0, kNoSolid, Frame::kWorld,
     px(4), px(12), px(12), 0, with(&Options::noWalls, 255),
     px(16), px(12), px(12), 0, 0, 0x4000, Frame::kMap, Frame::kNone, 0},
    {"snap puts the point onto ground below at any distance", kFloor, 0, kNoSolid, Frame::kWorld,
     px(4), px(14), px(2), 0, with(&Options::snap, 255),
     px(6), px(8), px(2), px(-6), 0x1, 0x4000, Frame::kLayer0, Frame::kNone, 0},
    {"squeezed between a rising solid and a ceiling: given up", kSqueeze, 0, kPlatformRising, Frame::kWorld,
     px(20), px(20), 0, 0, {},
     px(20), px(20), 0, 0, 0x8A, 0x4000, Frame::kMap, Frame::kSolid, 0x4000},
};
// clang-format on

class MapMoveTest : public WorldTest {
 protected:
  // Must be called after setUpRow, since the kSolid answer depends on the current slot. The world
  // frame is the null pointer, so "no frame" needs the separate value kMapNoFrame; a row that
  // names kSolid without having a solid would get null and read as the world.
  const TASK_POS* frameOf(Frame f) const {
    switch (f) {
      case Frame::kNone: return kMapNoFrame;
      case Frame::kWorld: return nullptr;
      case Frame::kMap: return &Map_frame;
      case Frame::kLayer0: return Collision_layer_pos(0);
      case Frame::kSolid: return solidSlot_ < kGeoObjSlots ? &Geo_Obj_Table[solidSlot_].pos : nullptr;
    }
    return nullptr;
  }

  // Puts terrain, camera, solid and registers into the row's state. The links and solids are reset
  // first so that no map or solid of the row before can stop this move. The options are written
  // straight into Map_regs, which Map_move reads, so nothing may rewrite them before the move.
  void setUpRow(const Row& row) {
    World_links_reset();
    GeoObj_reset();
    if (!row.layer.empty()) setLayer(0, art(row.layer), 0, 0, row.layerHigh);
    Camera_x = row.options.cameraX;
    solidSlot_ = 255;
    // The solid is set in two successive frames with its owner moved in between; set only once, it
    // would have no earlier position to have moved from. The slot is kept from the first call and
    // serves for the second as well, as the same owner sets the same map.
    if (!row.solid.rows.empty()) {
      makeSolid(solid_, art(row.solid.rows), row.solid.x0, row.solid.y0, row.solid.high);
      TASK* owner = mover(px(row.solid.prevX), px(row.solid.prevY), "owner");
      frameStart();
      solidSlot_ = GeoObj_set_at(owner, &solid_.map, 0, 0);
      frameStart();
      Pos_init_fixed(owner->posLink, &Map_frame, px(row.solid.x), px(row.solid.y));
      GeoObj_set_at(owner, &solid_.map, 0, 0);
    }
    MAP_REGS& r = Map_regs;
    r.layerOpt = row.options.layerOpt;
    r.passClass1 = row.options.passClass1;
    r.noWalls = row.options.noWalls;
    r.snap = row.options.snap;
    r.markerA = row.options.markerA;
    r.markerB = row.options.markerB;
    // The register switches the clamp off, so the row's flag is inverted here. The y clamp stays
    // off for every row, leaving vertical moves limited by terrain alone.
    r.noXClamp = row.options.clampX ? 0 : 255;
    r.noYClamp = 255;
    r.worldResult = 0;
    // Left, bottom, width and height, in whole pixels.
    const int16_t box[4] = {12, -256, 296, 480};
    for (int i = 0; i < 4; ++i) r.clamp[i] = box[i];
  }

  Solid solid_;
  // 255 lies outside the solid table and stands for "no solid"; frameOf checks the slot against
  // the table's size before using it.
  uint8_t solidSlot_ = 255;
};

// Each row is set up from scratch, so rows can be added or reordered freely apart from the one the
// next test picks by index. SCOPED_TRACE puts the row's name into any failure, which the plain
// value comparisons would not show.
TEST_F(MapMoveTest, MovesOverTextArtMaps) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    setUpRow(row);
    // The task's own position plays no part in the expectations: the start point and displacement
    // are passed to Map_move explicitly, and the results are read from Map_regs.
    TASK* t = mover(0, 0);
    TASK_POS* from = const_cast<TASK_POS*>(frameOf(row.from));
    Map_move(t, from, row.x, row.y, row.dx, row.dy);
    const MAP_REGS& r = Map_regs;
    EXPECT_EQ(r.x, row.endX);
    EXPECT_EQ(r.y, row.endY);
    EXPECT_EQ(r.dx, row.movedX);
    EXPECT_EQ(r.dy, row.movedY);
    EXPECT_EQ(r.flags, row.flags) << std::hex << r.flags;
    EXPECT_EQ(r.shape, row.ground) << std::hex << r.shape;
    EXPECT_EQ(r.frame, frameOf(row.result));
    EXPECT_EQ(r.nextFrame, frameOf(row.result));
    EXPECT_EQ(Map_landed_floor(), frameOf(row.clip));
    if (row.flags & kMapTouched) {
      EXPECT_EQ(r.contactAttr, row.contact) << std::hex << r.contactAttr;
    }
  }
}

// The moving solid of the sixth row, seen from the world: 2 up, 1 right.
TEST_F(MapMoveTest, APointOnAMovingSolidMovesWithIt) {
  // Picked by position, so a row inserted before it in the table would silently change what this
  // test runs on.
  setUpRow(kRows[5]);
  TASK* t = mover(0, 0);
  const TASK_POS* solid = frameOf(Frame::kSolid);
  Map_move(t, const_cast<TASK_POS*>(solid), px(4), 0, 0, 0);
  // The point stays at x 4 in the solid's frame, and adding the solid's absolute 101 gives 105;
  // before the solid moved, the same point was at 104.
  EXPECT_EQ(Map_regs.x + solid->absX, px(105));
  EXPECT_EQ(Map_regs.y + solid->absY, px(52));
  EXPECT_EQ(solid->absX - solid->prevX, px(1));
}

}  // namespace

namespace {

// At 8 pixels a cell this is 96 pixels a side, the range from which start points and owners'
// positions are drawn as well.
constexpr int kMapCells = 12;  // a random layer map: 12 by 12 cells

// Code 88 is the empty cell. The second branch can also give it, so slightly more than half of the
// cells are empty.
uint8_t randomShape(std::mt19937& rng) {
  // Half empty, the rest spread over all 96 codes.
  return (rng() & 1) ? 88 : static_cast<uint8_t>(rng() % 96);
}

std::vector<uint8_t> randomCells(std::mt19937& rng, int count) {
  std::vector<uint8_t> cells(count);
  for (uint8_t& c : cells) c = randomShape(rng);
  return cells;
}

// What a move leaves in the registers, folded into one number.
uint64_t fold(uint64_t h, int64_t v) { return (h ^ static_cast<uint64_t>(v)) * 0x100000001B3ull; }

// Runs the whole random sequence; answers the fold of every move's results
// and the most sub-steps any move took.
struct RunResult {
  // The start value is not zero because folding a zero into a zero leaves zero, and leading zero
  // results would then go unnoticed. Folding multiplies after each value, so the order of the
  // results counts too.
  uint64_t hash = 0xCBF29CE484222325ull;
  uint32_t maxSubSteps = 0;
  int moves = 0;
};

class TerminationTest : public WorldTest {
 protected:
  // Builds 200 random scenes and makes 100 moves in each. Every choice comes from the one
  // generator, so adding, dropping or reordering a draw changes all the scenes after it, and with
  // them the largest sub-step count.
  RunResult run(uint32_t seed) {
    RunResult out;
    std::mt19937 rng(seed);
    // The contact attribute outlives a move: start both runs alike.
    Map_regs = MAP_REGS{};
    std::uniform_int_distribution<int32_t> offset(-px(32), px(32));
    // Declared outside the scenario loop because the registered solids refer to these maps and
    // cells by pointer while the moves run. They are refilled only after GeoObj_reset has dropped
    // the solids of the scene before.
    Solid solids[3];
    for (int scenario = 0; scenario < 200; ++scenario) {
      Task_init();
      Task_restart(&Head, world_test::noStep);
      World_links_reset();
      GeoObj_reset();
      for (int layer = 0; layer < 2; ++layer) {
        // One time in four the layer gets no map at all, which the reset above has already
        // arranged, so moves over one layer or none are covered as well.
        if (rng() % 4 == 0) continue;
        const std::vector<uint8_t> cells = randomCells(rng, kMapCells * kMapCells);
        const uint16_t high =
            static_cast<uint16_t>((rng() % 4 == 0 ? (rng() % 2) << 8 : 0) | (rng() % 4 == 0 ? (rng() % 3) << 14 : 0));
        // Layer cells hold the shape code less 88 in their low byte, so that 0 is empty: code 88
        // becomes 0, 95 becomes 7 and 0 wraps to 168. The solids below take the plain codes
        // instead.
        world_test::setLayerCells(layer, 0, 0, kMapCells, kMapCells, [&cells, high](int c, int r) {
          return static_cast<uint16_t>(high | ((cells[r * kMapCells + c] - 88) & 0xFF));
        });
      }
      Camera_x = px(static_cast<int32_t>(rng() % 64));
      Camera_y = px(static_cast<int32_t>(rng() % 64));
      // At most 3, the size of the arrays for solids, slots and owners.
      const int solidCount = static_cast<int>(rng() % 4);
      uint8_t slots[3];
      TASK* owners[3];
      for (int k = 0; k < solidCount; ++k) {
        const int16_t w = static_cast<int16_t>(1 + rng() % 4), h = static_cast<int16_t>(1 + rng() % 4);
        Solid& s = solids[k];
        // The cells must be filled before the map is built, since the map takes their data
        // pointer; resizing them later would leave it dangling.
        s.cells = randomCells(rng, w * h);
        // The cast to int comes before the minus sign because the generator's results are
        // unsigned, and negating one directly would wrap. The origin is 0 to -2 cells from the
        // owner.
        s.map = GEO_MAP{static_cast<int16_t>(-int(rng() % 3)),
                        static_cast<int16_t>(-int(rng() % 3)),
                        w,
                        h,
                        static_cast<uint16_t>(rng() % 8 == 0 ? 0x0900 : 0),
                        s.cells.data()};
        owners[k] = mover(px(static_cast<int32_t>(rng() % 96)), px(static_cast<int32_t>(rng() % 96)), "owner");
      }
      // Frame one places the solids; frame two moves them by up to 8 pixels.
      for (int frame = 0; frame < 2; ++frame) {
        // Both passes start a new frame before setting the solids, as setUpRow does, so each solid
        // has a previous and a current position when the moves begin.
        frameStart();
        for (int k = 0; k < solidCount; ++k) {
          if (frame == 1) {
            TASK_POS& p = *owners[k]->posLink;
            // Each axis shifts by a 16.16 amount from -8 pixels to just under 9, so solids also
            // come to rest at fractions of a pixel.
            Pos_init_fixed(&p, &Map_frame, p.x + static_cast<int32_t>(rng() % px(17)) - px(8),
                           p.y + static_cast<int32_t>(rng() % px(17)) - px(8));
          }
          // The slots of the second pass replace those of the first and are the ones the moves
          // below use as start frames.
          slots[k] = GeoObj_set_at(owners[k], &solids[k].map, 0, 0);
        }
      }
      for (int m = 0; m < 100; ++m) {
        TASK* t = mover(0, 0);
        t->drawFlags = static_cast<uint8_t>(rng() % 8 == 0 ? 0x08 : 0);
        MAP_REGS& r = Map_regs;
        // The registers are filled anew for every move, so one move's options never carry over
        // into the next.
        r.layerOpt = static_cast<uint8_t>(rng() % 3);
        r.passClass1 = (rng() & 1) ? 255 : 0;
        r.noWalls = rng() % 4 == 0 ? 255 : 0;
        r.snap = rng() % 4 == 0 ? 255 : 0;
        r.markerA = (rng() & 1) ? 255 : 0;
        r.markerB = (rng() & 1) ? 255 : 0;
        r.noXClamp = (rng() & 1) ? 255 : 0;
        r.noYClamp = (rng() & 1) ? 255 : 0;
        r.worldResult = static_cast<uint8_t>(rng() & 1);
        const int16_t box[4] = {12, -256, 296, 480};
        for (int i = 0; i < 4; ++i) r.clamp[i] = box[i];
        // 0 starts in the world, 1 in the map frame, and 2 and up on a solid. With two solids the
        // draw is 0 to 3, and 3 picks slots[1].
        const unsigned from = solidCount ? rng() % (2 + solidCount) : rng() % 2;
        TASK_POS* frame = from == 0 ? nullptr : from == 1 ? &Map_frame : &Geo_Obj_Table[slots[from - 2]].pos;
        // The point is relative to the chosen frame, so on a solid or with the camera moved it can
        // start outside the random map.
        const int32_t x = static_cast<int32_t>(rng() % px(kMapCells * 8)),
                      y = static_cast<int32_t>(rng() % px(kMapCells * 8));
        const int32_t dx = offset(rng), dy = offset(rng);
        Map_move(t, frame, x, y, dx, dy);
        ++out.moves;
        out.maxSubSteps = std::max(out.maxSubSteps, r.subSteps);
        for (int64_t v : {int64_t{r.x}, int64_t{r.y}, int64_t{r.dx}, int64_t{r.dy}, int64_t{r.flags}, int64_t{r.shape},
                          int64_t{r.cls}, int64_t{r.distance}, int64_t{r.contactAttr}, int64_t{r.subSteps}})
          out.hash = fold(out.hash, v);
        // The frame is folded as a number rather than an address, so the hash does not depend on
        // where the table lies in memory; -1 and -2 cannot be mistaken for a table index.
        out.hash = fold(out.hash, r.frame == nullptr      ? -1
                                  : r.frame == &Map_frame ? -2
                                                          : int64_t(GeoObj_of_frame(r.frame) - Geo_Obj_Table));
        // The mover is needed for one move only; killing it keeps 100 of them from piling up in
        // each scene.
        Task_kill(t);
      }
    }
    return out;
  }
};

// The two runs are compared with each other, not with a stored hash, so a deliberate change to the
// movement rules passes as long as it is repeatable. A difference means that some state outlived
// the first run and reached the second.
TEST_F(TerminationTest, RandomMovesEndWithinABoundAndRepeatExactly) {
  const RunResult first = run(2024);
  const RunResult second = run(2024);
  // 200 scenes of 100 moves; without this check, loops that never ran would give equal hashes and
  // pass.
  EXPECT_EQ(first.moves, 20000);
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_LE(first.maxSubSteps, kSubStepBound);
}

}  // namespace

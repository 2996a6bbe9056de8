// 600 frames of the task ring on fixture program data: a walker falls onto a
// course of slopes of every gentle family up and down, a one-way bridge, a
// steep ramp and a wall, rides a lift (a moving solid from the program data,
// driven by its own task) and passes a ladder. The stage task moves the
// camera and runs the real stage frame, whose services (hits and rides,
// items, ladders, moving solids) are the world's through the core hooks; the
// root task counts the frames and turns the stamp as the real one does. Each frame's
// position, frame and flags are checked against a golden list
// (KZ6_UPDATE_GOLDEN=1 rewrites it). The walker draws itself through the
// sprite renderer, whose shadow search is the terrain's: the shadow in each
// recorded frame's sprite list is checked against the ground below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/objbank.h"
#include "game/core/render.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/world/geo_maps.h"
#include "game/world/geo_obj.h"
#include "game/world/ladder.h"
#include "game/world/map_query.h"
#include "game/world/obj_move.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/objbank.h"

namespace {

using world_test::px;
using world_test::WorldTest;

constexpr int kCols = 70, kRows = 16;
constexpr int kFrames = 600;
constexpr int kLiftX = 54 * 8, kLiftLow = 16, kLiftHigh = 64;
// The lift's owner is killed the first time the walker rides it after this.
constexpr int kKillAfter = 400;

// The course, row 0 at the bottom.
struct Course {
  uint8_t cells[kRows][kCols];
  Course() {
    for (auto& row : cells)
      for (uint8_t& c : row) c = 88;
  }
  void fill(int c0, int c1, int r0, int r1, uint8_t code) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) cells[r][c] = code;
  }
  // One slope of a gentle family (first code, bands) along row r from c0:
  // rising (orientation 0) band by band, or falling (1) from the top band.
  void slope(int c0, int r, int first, int bands, bool rising) {
    for (int b = 0; b < bands; ++b)
      cells[r][c0 + b] = static_cast<uint8_t>(first + 4 * (rising ? b : bands - 1 - b) + (rising ? 0 : 1));
  }
};

Course makeCourse() {
  Course k;
  k.fill(0, kCols - 1, 0, 1, 93);          // the ground, top at 16
  k.cells[2][0] = 53, k.cells[3][0] = 57;  // a steep 2:1 face at the left end
  k.slope(8, 2, 0, 8, true);               // 1:8 up to 24
  k.fill(16, 19, 2, 2, 93);
  k.fill(20, 23, 2, 2, 93), k.slope(20, 3, 72, 4, true);  // 1:4 up to 32
  k.fill(24, 25, 2, 3, 93);
  k.fill(26, 27, 2, 3, 93), k.slope(26, 4, 64, 2, true);  // 1:2 up to 40
  k.fill(28, 28, 2, 4, 93);
  k.fill(29, 29, 2, 4, 93), k.cells[5][29] = 60;  // 45 up to 48
  k.fill(30, 31, 2, 5, 93);
  k.fill(32, 35, 6, 6, 89);                       // a one-way bridge at 48 over a hole
  k.cells[9][33] = 90;                            // a one-way ceiling above it
  k.fill(36, 36, 2, 4, 93), k.cells[5][36] = 61;  // 45 down to 40
  k.fill(37, 38, 2, 3, 93), k.slope(37, 4, 64, 2, false);
  k.fill(39, 42, 2, 2, 93), k.slope(39, 3, 72, 4, false);
  k.slope(43, 2, 0, 8, false);                                                        // 1:8 down to 16
  k.fill(54, 57, 1, 1, 88);                                                           // the lift's shaft, floor at 8
  k.fill(58, kCols - 1, 2, 7, 93);                                                    // the cliff, top at 64
  for (int b = 0; b < 4; ++b) k.cells[8 + b][64] = static_cast<uint8_t>(36 + 4 * b);  // steep 4:1
  k.fill(65, kCols - 1, 8, kRows - 1, 93);                                            // the wall
  return k;
}

// The walker's look: one tile of bank 5 whose bottom edge is its feet.
constexpr uint16_t kWalkerBank = 5;
const uint8_t kLoaded[1] = {1};

// The walker: gravity in the air, the ground movement on the ground, turning
// at walls and where it cannot get on; then it draws itself where it stands.
struct WalkerWork {
  int8_t dir;
  int32_t lastX;
};
void walkerStep(TASK* t) {
  WalkerWork* w = Task_work<WalkerWork>(t);
  if (w->dir == 0) w->dir = 1;
  if (t->drawFlags & 0x80) {
    t->groundSpeed = w->dir * (px(3) / 2);
    Obj_move_ground(t);
    const int32_t moved = Abs32(Sub32(t->posLink->absX, w->lastX));
    if ((t->drawFlags2 & 0x01) || moved < px(1) / 4) w->dir = static_cast<int8_t>(-w->dir);
  } else {
    Obj_move_gravity(t);
  }
  w->lastX = t->posLink->absX;
  const int32_t sx = Int16of(t->posLink->absX) - Int16of(Camera_x);
  const int32_t sy = 240 - (Int16of(t->posLink->absY) - Int16of(Camera_y));
  Sprite_render(Obj_cell(kWalkerBank, 0), sx, sy, 0, 0, kWalkerBank, 3, false, false, 256, 256, 0, 1, false, 0x40, t);
}

// The lift waits below for a rider, carries it up, waits above until it has
// stepped off, and goes down again.
struct LiftWork {
  int16_t y;
  uint8_t state;
  uint8_t timer;
  TaskRef rider;
};
void liftStep(TASK* t) {
  LiftWork* w = Task_work<LiftWork>(t);
  const TASK* rider = Task_from(w->rider);
  const bool carrying =
      rider && t->geoSlot < kGeoObjSlots && Pos_from(rider->posLink->parent) == &Geo_Obj_Table[t->geoSlot].pos;
  switch (w->state) {
    case 0:
      if (carrying) w->state = 1;
      break;
    case 1:
      w->y = static_cast<int16_t>(std::min(w->y + 3, kLiftHigh));
      if (w->y == kLiftHigh) w->state = 2, w->timer = 0;
      break;
    case 2:
      w->timer = carrying ? 0 : static_cast<uint8_t>(w->timer + 1);
      if (w->timer >= 40) w->state = 3;
      break;
    default:
      w->y = static_cast<int16_t>(std::max(w->y - 2, kLiftLow));
      if (w->y == kLiftLow) w->state = 0;
      break;
  }
  Pos_init(t->posLink, &Map_frame, kLiftX, w->y);
  GeoObj_set(t, Geo_map_get(0));
}

TASK* gWalker = nullptr;

// The stage task's frame: the camera keeps the walker in the middle (the
// stage's own scroll has no script here), then the stage frame's services.
// The world's services of the frame, then the camera on the walker: the
// scroll's own camera step has no players to follow here.
void stageFrame(TASK*) {
  Stage_frame();
  Camera_x = gWalker ? std::max(0, gWalker->posLink->absX - px(160)) : 0;
}

void noCarrier(TASK* t) { Pos_update(t); }

// What the root task does for the world each frame (the rest of it draws):
// count the frame and turn the position records' stamp.
void rootStep(TASK*) {
  ++Frame_counter;
  Pos_stamp_toggle();
}

const char* frameName(PosRef parent, const TASK* lift) {
  const TASK_POS* f = Pos_from(parent);
  if (!f) return "world";
  if (f == &Map_frame) return "map";
  if (f == Collision_layer_pos(0)) return "layer0";
  if (lift && lift->geoSlot < kGeoObjSlots && f == &Geo_Obj_Table[lift->geoSlot].pos) return "lift";
  return "other";
}

class TerrainRun : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    mkdisc::CompositionCell look;
    look.parts = {mkdisc::CompositionPart{0, -16, 1, 1, {3}}};
    composition_ = mkdisc::writeComposition({look});
    Obj_bank_row_clear(kWalkerBank);
    Obj_Bank_Table[kWalkerBank].textureData = kLoaded;
    Obj_Bank_Table[kWalkerBank].spriteData = composition_.data();
    Obj_Bank_Table[kWalkerBank].spriteSize = static_cast<uint32_t>(composition_.size());
    View.shadowSquash = 4.0f;
  }
  void TearDown() override {
    Obj_bank_row_clear(kWalkerBank);
    View.shadowSquash = 0;
    Prog_data().clear();
    gWalker = nullptr;
    WorldTest::TearDown();
  }
  std::vector<uint8_t> composition_;
};

// The ground line (screen pixels, y down) of the frame's one shadow, or -1
// when the sprite list holds none.
float shadowLine() {
  for (uint16_t i = 1; i <= Sprite_entry_count(); ++i)
    if (Sprite_entry(i).key == 1) return Sprite_entry(i).v[1].y / 2;
  return -1;
}

TEST_F(TerrainRun, SixHundredFramesOverTheCourse) {
  // The program data: the lift's cell map.
  kz6test::ProgDataFixture data;
  data.geoMaps = "0 -1 4 1 0 {5D 5D 5D 5D}\n";
  ASSERT_EQ(data.install(), "");
  hook::Geo_maps_restore();  // the stage start
  static const Course course = makeCourse();
  world_test::setLayerCells(0, 0, 0, kCols, kRows,
                            [](int c, int r) { return static_cast<uint16_t>((course.cells[r][c] - 88) & 0xFF); });

  Task_restart(&Head, rootStep);
  Task_restart(&Stage_Task, stageFrame);
  TASK* carrier = Task_make(&Object_Parent, noCarrier, 0, "carrier");
  Pos_init(carrier->posLink, &Map_frame, 100, 16);
  Ladder_make(carrier, 0, 0, 40);
  gWalker = Task_make(&Object_Parent, walkerStep, 0, "walker");
  Pos_init(gWalker->posLink, &Map_frame, 24, 60);
  TASK* lift = Task_make(&Object_Parent, liftStep, 0, "lift");
  LiftWork* lw = Task_work<LiftWork>(lift);
  lw->y = kLiftLow;
  lw->rider = Task_ref(gWalker);

  std::ostringstream log;
  std::set<int> angles;
  int shadowFrames = 0, rodeFrames = 0, bridgeFrames = 0, cliffFrames = 0, ladderFrames = 0, landedAt = -1,
      killedAt = -1, liftSeen = 0;
  uint8_t liftSlot = kGeoObjSlots;
  for (int frame = 1; frame <= kFrames; ++frame) {
    if (lift && frame > kKillAfter && std::string(frameName(gWalker->pos.parent, lift)) == "lift") {
      liftSlot = lift->geoSlot;
      Task_kill(lift);
      lift = nullptr;
      killedAt = frame;
    }
    Sprite_list_reset();
    runPass();
    const TASK_POS& p = gWalker->pos;
    const bool grounded = gWalker->drawFlags & 0x80;
    uint8_t half = 0;
    const int16_t ladder = Ladder_near_test(gWalker, &half);
    char line[160];
    std::snprintf(line, sizeof line, "%3d x %08x y %08x %-6s f %02x f2 %02x a %3d ladder half %d\n", frame,
                  static_cast<uint32_t>(p.absX), static_cast<uint32_t>(p.absY), frameName(p.parent, lift),
                  gWalker->drawFlags, gWalker->drawFlags2, gWalker->groundAngle, ladder >= 0 ? half : 0);
    log << line;
    if (grounded && landedAt < 0) landedAt = frame;
    if (grounded) angles.insert(gWalker->groundAngle);
    if (std::string(frameName(p.parent, lift)) == "lift") ++rodeFrames;
    if (grounded && p.absY == px(48) && p.absX >= px(32 * 8) && p.absX < px(36 * 8)) ++bridgeFrames;
    if (grounded && p.absY == px(64)) ++cliffFrames;
    if (ladder >= 0) ++ladderFrames;
    // The lift stops nothing once its owner is gone: its rider falls.
    if (killedAt > 0) {
      EXPECT_STRNE(frameName(p.parent, lift), "other") << frame;
      if (frame <= killedAt + 2) {
        EXPECT_FALSE(grounded) << frame;
      }
    }

    // The shadow the renderer drew lies on the ground below the walker: the
    // ground a search finds straight down from its feet, at the whole
    // screen pixel the renderer was given.
    const float shadow = shadowLine();
    if (shadow >= 0) {
      ++shadowFrames;
      const int32_t shadowY = Int16of(Camera_y) + 240 - static_cast<int32_t>(shadow);
      const int32_t x = Add32(px(Int16of(p.absX) - Int16of(Camera_x)), Camera_x), y = Add32(p.absY, px(1));
      Map_opt_default(gWalker);
      ASSERT_TRUE(Map_ground_search(gWalker, nullptr, x, y, px(-256))) << frame;
      EXPECT_LE(std::abs(shadowY - Int16of(Sub32(y, Map_regs.distance))), 1) << frame;
      // Standing, at its feet; on a steep slope a pixel aside is 4 up.
      const bool steep = gWalker->groundAngle > 110 || gWalker->groundAngle < 18;
      if (grounded) {
        EXPECT_LE(std::abs(shadowY - Int16of(p.absY)), steep ? 4 : 1) << frame;
      }
    }

    // Straight down the lift's shaft from above its highest stop: the lift's
    // top while it lives; once its owner is killed, the shaft's floor at 8
    // and no moving solid in the frame's masks.
    {
      const MAP_REGS saved = Map_regs;
      const int32_t x = px(kLiftX + 16), y = px(kLiftHigh + 16);
      Map_opt_default(gWalker);
      const bool found = Map_ground_search(gWalker, nullptr, x, y, px(-256));
      const GEO_OBJ* solid = found ? GeoObj_of_frame(Map_regs.frame) : nullptr;
      const int32_t groundY = Int16of(Sub32(y, Map_regs.distance));
      Map_regs = saved;
      if (lift) {
        if (lift->geoSlot < kGeoObjSlots && solid == &Geo_Obj_Table[lift->geoSlot]) ++liftSeen;
      } else {
        ASSERT_LT(liftSlot, kGeoObjSlots);
        EXPECT_TRUE(found) << frame;
        EXPECT_EQ(solid, nullptr) << frame;
        EXPECT_EQ(groundY, 8) << frame;
        EXPECT_EQ(Geo_Obj_Table[liftSlot].map, nullptr) << frame;
        EXPECT_EQ(Geo_masks.layer[0] | Geo_masks.layer[1] | Geo_masks.layer[2], 0u) << frame;
      }
    }
  }
  ASSERT_EQ(Frame_counter, kFrames);
  EXPECT_GT(liftSeen, 0);

  // What the run must have done, golden list or not.
  EXPECT_GT(landedAt, 0);
  EXPECT_LT(landedAt, 20);
  for (int a : {69, 74, 83, 96, 59, 54, 45, 32, 64}) EXPECT_EQ(angles.count(a), 1u) << "ground angle " << a;
  EXPECT_GT(rodeFrames, 16);
  EXPECT_GT(killedAt, 0);
  EXPECT_GT(bridgeFrames, 0);
  EXPECT_GT(cliffFrames, 0);
  EXPECT_GT(ladderFrames, 0);
  EXPECT_GT(shadowFrames, kFrames / 2);

  const std::string path = std::string(KZ6_SOURCE_DIR) + "/tests/game/world/golden/terrain_run.txt";
  if (kz6test::updateGolden()) {
    std::ofstream(path) << log.str();
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing golden " << path << " (KZ6_UPDATE_GOLDEN=1 writes it)";
  std::stringstream golden;
  golden << in.rdbuf();
  std::istringstream got(log.str()), want(golden.str());
  std::string a, b;
  for (int n = 1; std::getline(want, b); ++n) {
    ASSERT_TRUE(std::getline(got, a)) << "the run ends before golden line " << n;
    ASSERT_EQ(a, b) << "frame " << n;
  }
  EXPECT_FALSE(std::getline(got, a)) << "the run has more lines than the golden list";
}

}  // namespace

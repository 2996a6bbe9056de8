// The fifth stage's solids: the shaft blocks that recycle downward as the view
// descends (and what they do when the pool runs short or their cells' task
// is gone), and the bridge: its floors, its segment chains, the collapse
// frame by frame, what brings it down, the boss's freeze and its end.
#include "game/soldier/st5_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/soldier/map_objects.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_cell.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/tk01_fixture.h"
#include "tests/support/logtap.h"

namespace {

using namespace soldier;
using tk01_test::Tk01Test;

std::vector<std::string> gSounds;
uint8_t probeSe(int16_t n, int16_t) {
  gSounds.push_back("se " + std::to_string(n));
  return 255;
}

// Strikes its box once with the damage type it carries.
ATTACK_DEF gStrike{{-2, -2, 4, 4}, 18, 18, 7, 1, nullptr};
void strikeStep(TASK* t) {
  if (t->work[0] == 0) return;
  --t->work[0];
  gStrike.damageType = gStrike.hitEffect = t->work[1];
  Hit_attack(t, &gStrike);
}

constexpr int16_t kBridgeX = 0, kBridgeY = 100;

class St5GeoTest : public Tk01Test {
 protected:
  St5GeoTest() { extraBanks_[kBridgeBank] = std::vector<std::string>(60, "loop 0 wait 8 next"); }
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    gSounds.clear();
    gMapObjLinks.Se_req = probeSe;
    Boss05_freeze = 0;
    for (uint8_t& c : Spawn_group_counts) c = 0;
  }
  void TearDown() override {
    Map_obj_links_reset();
    Boss05_freeze = 0;
    Tk01Test::TearDown();
  }

  static TASK* bridge(int16_t type, int16_t setting) {
    return spawnById(kSt56GeoEnemyId, kBridgeX, kBridgeY, {type, setting});
  }
  static void frame() { hitFrames(1); }
  static void frames(int n) { hitFrames(n); }
  static std::vector<TASK*> live(const char* name) {
    std::vector<TASK*> out;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) out.push_back(e);
    return out;
  }
  static std::vector<const GEO_OBJ*> solids() {
    std::vector<const GEO_OBJ*> out;
    for (const GEO_OBJ& g : Geo_Obj_Table)
      if (g.map) out.push_back(&g);
    return out;
  }
  // The whole-pixel positions of the registered solids.
  static std::set<std::pair<int, int>> solidPlaces() {
    std::set<std::pair<int, int>> out;
    for (const GEO_OBJ* g : solids()) out.insert({Int16of(g->pos.absX), Int16of(g->pos.absY)});
    return out;
  }
  // Segment `index` of a half, or null.
  static TASK* seg(int side, int index) {
    for (TASK* t : live("St56Geo_Disp_Task")) {
      const ST56DISP_WORK* w = Task_work<ST56DISP_WORK>(t);
      if (w->side == side && w->index == index) return t;
    }
    return nullptr;
  }
  static TASK* control(int side) {
    for (TASK* t : live("St56Geo_Control_Task"))
      if (Task_work<ST56CTRL_WORK>(t)->side == side) return t;
    return nullptr;
  }
  static TASK* floorOf(int side) {
    for (TASK* t : live("St56Geo_Set_Task"))
      if (Task_work<ST56SET_WORK>(t)->side == side) return t;
    return nullptr;
  }
  static void strike(const TASK* at, uint8_t damageType) {
    TASK* t = Task_make(&Object_Parent, strikeStep, 0, "strike");
    Pos_init_fixed(t->posLink, &Map_frame, at->posLink->absX, at->posLink->absY);
    t->attackFlags = 1;
    t->work[0] = 1;
    t->work[1] = damageType;
  }
  // Tasks that hold records without running, so that `free` remain.
  static void leaveFree(uint16_t free) {
    while (Task_free_count > free) Task_make(&Object_Parent, world_test::noStep, 0, "filler");
  }
  static void releaseFillers() {
    for (TASK* t : live("filler")) Task_kill(t);
  }
};

// ---- the shaft blocks ----

TEST_F(St5GeoTest, TheShaftFillsItsGridWithDiggableWalls) {
  Camera_y = Px(1900);
  const TaskRef maker = Task_ref(spawnById(kSt53GeoEnemyId, 123, 45, {}));
  frames(2);
  EXPECT_FALSE(Task_from(maker) && Task_alive(Task_from(maker))) << "it makes the blocks and ends";
  std::set<std::pair<int, int>> grid;
  for (int y : {2000, 1920, 1840, 1760, 1680})
    for (int x : {16, 96, 176, 256}) grid.insert({x, y});
  EXPECT_EQ(solidPlaces(), grid);
  for (const GEO_OBJ* g : solids()) {
    EXPECT_EQ(g->map->width, 10);
    EXPECT_EQ(g->map->height, 10);
    for (int16_t at : {4, 44, 76}) EXPECT_EQ(Geo_cell_get(g, at, static_cast<int16_t>(80 - at)), 0x900 | 93);
    EXPECT_EQ(Geo_cell_get(g, 84, 4) & 0xFF, 88) << "outside its 80 pixels";
  }
}

TEST_F(St5GeoTest, ABlockIsSnappedToItsCellsBeforeItStands) {
  Camera_y = Px(0);
  TASK* block = Task_make(&Object_Parent, St53GeoCell_Task, 0, "block");
  Pos_init_fixed(block->posLink, &Map_frame, Px(37) + 0x8000, Px(-3));
  frames(2);
  EXPECT_EQ(solidPlaces(), (std::set<std::pair<int, int>>{{32, -8}}));
}

// The recycling threshold lies 240 pixels and 0x50 of a pixel above the view.
TEST_F(St5GeoTest, TheTopRowRecyclesFourHundredPixelsLowerPastTheThreshold) {
  struct Case {
    int32_t cameraY;
    bool recycles;
  };
  const Case cases[] = {{Px(1760), false}, {Px(1760) - 0x50, false}, {Px(1760) - 0x51, true}, {Px(1700), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraY);
    Camera_y = Px(1900);
    spawnById(kSt53GeoEnemyId, 0, 0, {});
    frames(2);
    Camera_y = c.cameraY;
    frames(2);
    std::set<std::pair<int, int>> expected;
    for (int y : {1920, 1840, 1760, 1680, c.recycles ? 1600 : 2000})
      for (int x : {16, 96, 176, 256}) expected.insert({x, y});
    EXPECT_EQ(solidPlaces(), expected);
    EXPECT_EQ(live("St53Geo_tbl_Task").size(), 20u) << "the extra table tasks end with their old blocks";
    for (const GEO_OBJ* g : solids()) EXPECT_EQ(Geo_cell_get(g, 40, 40), 0x900 | 93);
    Task_kill_children(&Object_Parent);
    frames(1);
  }
}

TEST_F(St5GeoTest, AsTheViewDescendsTheBlocksKeepTheShaftFilled) {
  Camera_y = Px(1900);
  spawnById(kSt53GeoEnemyId, 0, 0, {});
  frames(2);
  for (int32_t y = 1900; y >= 700; y -= 6) {
    Camera_y = Px(y);
    frame();
  }
  frames(1);
  // Each block ends up in the 400 pixels just below the threshold.
  std::set<std::pair<int, int>> expected;
  for (int y : {2000, 1920, 1840, 1760, 1680}) {
    while (y - 700 > 240) y -= 400;
    for (int x : {16, 96, 176, 256}) expected.insert({x, y});
  }
  EXPECT_EQ(solidPlaces(), expected);
  for (const GEO_OBJ* g : solids()) EXPECT_EQ(Geo_cell_get(g, 40, 40), 0x900 | 93);
}

TEST_F(St5GeoTest, WithTheFreeRecordsShortABlockEndsOrWaitsToRecycle) {
  // Its first step cannot make its table task: it ends.
  Camera_y = Px(0);
  leaveFree(16);
  const TaskRef lone = Task_ref(Task_make(&Object_Parent, St53GeoCell_Task, 0, "block"));
  frames(2);
  EXPECT_EQ(Task_from(lone), nullptr);
  EXPECT_TRUE(solids().empty());
  releaseFillers();
  frames(1);

  // Past the threshold with the replacement's table task short: it stands
  // and tries again each frame; nothing is left at the map's origin.
  Camera_y = Px(1900);
  spawnById(kSt53GeoEnemyId, 0, 0, {});
  frames(2);
  Camera_y = Px(1700);
  leaveFree(12);
  frames(3);
  EXPECT_EQ(solidPlaces().count({16, 2000}), 1u);
  EXPECT_EQ(solidPlaces().size(), 20u);
  EXPECT_EQ(live("St53GeoCell_Task").size(), 20u);
  releaseFillers();
  frames(2);
  EXPECT_EQ(solidPlaces().count({16, 2000}), 0u);
  EXPECT_EQ(solidPlaces().count({16, 1600}), 1u);
  EXPECT_EQ(solidPlaces().size(), 20u);
}

TEST_F(St5GeoTest, ABlockWhoseTableTaskIsGoneReadsEmptyCells) {
  Camera_y = Px(0);
  TASK* block = Task_make(&Object_Parent, St53GeoCell_Task, 0, "block");
  Pos_init(block->posLink, &Map_frame, 40, 0);
  frames(2);
  ASSERT_LT(block->geoSlot, kGeoObjSlots);
  const GEO_OBJ* g = &Geo_Obj_Table[block->geoSlot];
  EXPECT_EQ(Geo_cell_get(g, 4, 4), 0x900 | 93);
  TASK* table = Task_from(Task_work<ST53CELL_WORK>(block)->table);
  ASSERT_NE(table, nullptr);
  Task_kill(table);
  // The freed record is made again for something else that writes its work.
  TASK* other = Task_make(&Object_Parent, world_test::noStep, 0, "other");
  std::fill_n(other->work, kSt53CellBytes, uint8_t{32});
  frames(1);
  EXPECT_TRUE(Task_alive(block));
  for (int16_t at : {4, 44, 76}) EXPECT_EQ(Geo_cell_get(g, at, at) & 0xFF, 88);
}

// ---- the bridge ----

// The surface cell of a floor at column g (0-59 across both halves, 8
// pixels each from the bridge's position): its row and code. The slopes
// move a row every four columns, each step four cells of a quarter each.
struct Surface {
  int row;
  uint8_t code;
};
Surface surfaceOf(int type, int g) {
  const int step = g / 4, quarter = g % 4;
  if (type == 0) return {0, 89};
  if (type == 1) return {step, static_cast<uint8_t>(72 + 4 * quarter)};
  return {-1 - step, static_cast<uint8_t>(85 - 4 * quarter)};
}

TEST_F(St5GeoTest, EachTypesFloorHalvesMeetInOneSurface) {
  for (int16_t type : {0, 1, 2}) {
    SCOPED_TRACE("type " + std::to_string(type));
    bridge(type, 0);
    frames(3);
    ASSERT_EQ(solids().size(), 2u);
    for (int side = 0; side < 2; ++side) {
      TASK* f = floorOf(side);
      ASSERT_NE(f, nullptr);
      ASSERT_LT(f->geoSlot, kGeoObjSlots);
      const GEO_OBJ* g = &Geo_Obj_Table[f->geoSlot];
      EXPECT_EQ(Int16of(g->pos.absX), kBridgeX);
      EXPECT_EQ(Int16of(g->pos.absY), kBridgeY);
      EXPECT_EQ(g->map->highBits, 0);
      for (int column = 0; column < 60; ++column)
        for (int row = -17; row <= 9; ++row) {
          const Surface s = surfaceOf(type, column);
          const bool ours = column / 30 == side;
          const uint16_t expected = ours && row == s.row ? s.code : 88;
          ASSERT_EQ(Geo_cell_get(g, static_cast<int16_t>(8 * column + 4), static_cast<int16_t>(8 * row + 4)), expected)
              << "side " << side << " column " << column << " row " << row;
        }
    }
    Task_kill_children(&Object_Parent);
    frames(1);
  }
}

// Segment k lies (k + 1) segment lengths along the slope from its half's
// control, which stands off the bridge's ends; the right half runs back.
TEST_F(St5GeoTest, TheSegmentChainsLieAlongTheirFloors) {
  struct Case {
    int16_t type;
    int16_t angle;  // of every segment, 65536ths of a turn
    int controlDx[2], controlDy[2];
  };
  const Case cases[] = {{0, 0, {-12, 492}, {0, 0}}, {1, 2555, {-5, 485}, {-2, 122}}, {2, -2555, {-5, 485}, {2, -122}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    bridge(c.type, 0);
    frames(4);
    for (int side = 0; side < 2; ++side) {
      TASK* ctl = control(side);
      ASSERT_NE(ctl, nullptr);
      EXPECT_EQ(Int16of(ctl->posLink->absX), kBridgeX + c.controlDx[side]);
      EXPECT_EQ(Int16of(ctl->posLink->absY), kBridgeY + c.controlDy[side]);
      const double along = side ? -24.0 : 24.0, radians = c.angle * (2 * M_PI / 65536);
      for (int k = 0; k < kBridgeSegments; ++k) {
        TASK* s = seg(side, k);
        ASSERT_NE(s, nullptr) << "side " << side << " segment " << k;
        const ST56DISP_WORK* w = Task_work<ST56DISP_WORK>(s);
        EXPECT_NEAR(w->angle, c.angle, 1);
        EXPECT_EQ(s->anime.number, side ? 52u - k : 33u + k);
        EXPECT_EQ(s->anime.rotation, static_cast<uint8_t>(static_cast<uint16_t>(w->angle) >> 8));
        const double x = (s->posLink->absX - ctl->posLink->absX) / 65536.0;
        const double y = (s->posLink->absY - ctl->posLink->absY) / 65536.0;
        EXPECT_NEAR(x, (k + 1) * along * std::cos(radians), 0.01 * (k + 1)) << "segment " << k;
        EXPECT_NEAR(y, (k + 1) * along * std::sin(radians), 0.01 * (k + 1)) << "segment " << k;
      }
    }
    Task_kill_children(&Object_Parent);
    frames(1);
  }
}

// A bulge of height runs along each chain: 8 frames in every 32, at most 80.
TEST_F(St5GeoTest, TheSegmentsBulgeInTurn) {
  bridge(0, 0);
  frames(2);
  std::vector<int> first, fifth;
  for (int f = 0; f < 64; ++f) {
    frame();
    first.push_back(seg(0, 0)->zoomY);
    fifth.push_back(seg(0, 4)->zoomY);
  }
  EXPECT_EQ(*std::max_element(first.begin(), first.end()), 80);
  EXPECT_EQ(*std::min_element(first.begin(), first.end()), 64);
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](int z) { return z > 64; }), 2 * 7);
  for (int f = 0; f + 32 < 64; ++f) EXPECT_EQ(first[f], first[f + 32]) << f;
  // Four segments further along, the same bulge four frames earlier.
  for (int f = 4; f < 64; ++f) EXPECT_EQ(fifth[f - 4], first[f]) << f;
}

// What happens each frame after a hit on the left half's sixth segment.
struct Stage {
  bool controlFlag, leftFloor, leftControl;
  std::string sounds;
};

TEST_F(St5GeoTest, AHitBringsTheHalfDownFlagByFlagAndTheOtherHalfStands) {
  for (int16_t setting : {0, 2, 1}) {
    SCOPED_TRACE("setting " + std::to_string(setting));
    bridge(0, setting);
    frames(3);
    strike(seg(0, 5), 18);
    std::vector<Stage> seen;
    for (int f = 0; f < 9; ++f) {
      gSounds.clear();
      const int32_t shake = Scroll_state.shakeAmplitude;
      frame();
      TASK* c = control(0);
      std::string s;
      for (const std::string& e : gSounds) s += e;
      if (Scroll_state.shakeAmplitude != shake) s += " quake";
      seen.push_back({!c || c->message[0] != 0, floorOf(0) != nullptr, c != nullptr, s});
      Scroll_state.shakeAmplitude = 0;
    }
    const bool waits = setting == 1;
    // Frame 0: the strike lands and segment 5 flags segment 4; then a link a
    // frame up to the control, whose floor goes at once.
    const std::vector<Stage> expected = {
        {false, true, true, ""},
        {false, true, true, ""},
        {false, true, true, ""},
        {false, true, true, ""},
        {false, true, true, ""},
        {true, false, true, ""},
        {true, false, true, "se 319 quake"},
        {true, false, waits, ""},
        {true, false, waits, ""},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t f = 0; f < expected.size(); ++f) {
      EXPECT_EQ(seen[f].controlFlag, expected[f].controlFlag) << "frame " << f;
      EXPECT_EQ(seen[f].leftFloor, expected[f].leftFloor) << "frame " << f;
      EXPECT_EQ(seen[f].leftControl, expected[f].leftControl) << "frame " << f;
      EXPECT_EQ(seen[f].sounds, expected[f].sounds) << "frame " << f;
    }
    if (waits) {
      EXPECT_EQ(live("St56Geo_Disp_Task").size(), 20u);
    } else {
      EXPECT_EQ(seg(0, 9), nullptr) << "the chain went with its control";
    }
    EXPECT_NE(control(1), nullptr);
    EXPECT_NE(floorOf(1), nullptr);
    EXPECT_EQ(control(1)->message[0], 0);
    EXPECT_EQ(solids().size(), 1u);
    Task_kill_children(&Object_Parent);
    frames(1);
  }
}

// With the setting that lets the halves fall in view, the chain curls down
// and shortens; the half ends once its last segment has left the view.
TEST_F(St5GeoTest, AFallingHalfCurlsDownAndEndsOffScreen) {
  bridge(0, 1);
  frames(3);
  strike(seg(0, 2), 18);
  // Segment 5's bend from the frame its flag is set: at most 128 a frame
  // toward pointing down.
  std::vector<int> bends;
  for (int f = 0; f < 40; ++f) {
    frame();
    const int b = Task_work<ST56DISP_WORK>(seg(0, 5))->bend;
    if (b != 0 && bends.size() < 13) bends.push_back(b);
  }
  std::vector<int> expected;
  for (int n = 1; n <= 12; ++n) expected.push_back(-128 * n);
  expected.push_back(-1536);
  EXPECT_EQ(bends, expected);
  ASSERT_NE(control(0), nullptr);
  EXPECT_EQ(Task_work<ST56CTRL_WORK>(control(0))->state, kBridgeCollapsing);
  TASK* last = seg(0, 9);
  ASSERT_NE(last, nullptr);
  for (int k = 0; k < kBridgeSegments; ++k) {
    TASK* s = seg(0, k);
    if (k > 0) {
      EXPECT_LT(s->posLink->absY, seg(0, k - 1)->posLink->absY) << "curled down at " << k;
    }
    EXPECT_LT(s->zoomX, 208);
    EXPECT_GT(s->zoomX, 32);
    EXPECT_GE(Task_work<ST56DISP_WORK>(s)->bend, -1536);
    if (k == 0) {
      EXPECT_EQ(Task_work<ST56DISP_WORK>(s)->bend, 0) << "the first keeps its base bend";
    }
  }
  EXPECT_EQ(Task_work<ST56DISP_WORK>(seg(0, 5))->bend, -1536) << "held at the limit";
  EXPECT_LT(Int16of(last->posLink->absY), kBridgeY - 60);
  // The view moves on: the left half ends, the right one stands.
  Camera_x = Px(400);
  frames(1);
  EXPECT_EQ(Task_work<ST56CTRL_WORK>(control(0))->state, kBridgeFinished);
  frames(1);
  EXPECT_EQ(control(0), nullptr);
  EXPECT_EQ(seg(0, 9), nullptr);
  EXPECT_EQ(solids().size(), 1u);
  // The right half points the other way and curls down as well, faster.
  Camera_x = Px(160);
  frames(1);  // the hits of a frame are tested where the view was the frame before
  strike(seg(1, 2), 18);
  // Pointing the other way the step, (angle - 0x4000) >> 5, is negative, and
  // the cap of 128 does not limit it.
  bends.clear();
  for (int f = 0; f < 12; ++f) {
    frame();
    const int b = Task_work<ST56DISP_WORK>(seg(1, 5))->bend;
    if (b != 0 && bends.size() < 4) bends.push_back(b);
  }
  ASSERT_EQ(bends.size(), 4u);
  EXPECT_GT(bends[0], 128);
  EXPECT_EQ(bends[3], 1536) << "at the limit within four frames";
  ASSERT_NE(seg(1, 9), nullptr);
  for (int k = 1; k < kBridgeSegments; ++k)
    EXPECT_LT(seg(1, k)->posLink->absY, seg(1, k - 1)->posLink->absY) << "curled down at " << k;
  EXPECT_EQ(Task_work<ST56DISP_WORK>(seg(1, 5))->bend, 1536);
  Camera_y = Px(2000);
  frames(2);
  EXPECT_EQ(control(1), nullptr);
  EXPECT_TRUE(live("St56Geo_Disp_Task").empty());
  EXPECT_TRUE(solids().empty());
}

TEST_F(St5GeoTest, OnlyTypeEighteenOrAnAllowedKillAllBringsItDown) {
  struct Case {
    int16_t setting;
    int damage;  // 25: the kill-all request
    bool groupOneMember;
    bool collapses;
  };
  const Case cases[] = {
      {0, 25, false, true}, {2, 25, false, true}, {0, 25, true, false}, {1, 25, false, false},
      {1, 18, true, true},  {0, 9, false, false}, {1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting " + std::to_string(c.setting) + " damage " + std::to_string(c.damage) +
                 (c.groupOneMember ? " with group 1" : ""));
    TASK* member = nullptr;
    if (c.groupOneMember) {
      member = Task_make(&Object_Parent, world_test::noStep, 0, "member");
      Spawn_group_set(member, 1);
    }
    bridge(0, static_cast<int16_t>(c.setting));
    frames(3);
    if (c.damage == 25)
      Hit_kill_all();
    else
      strike(seg(0, 0), static_cast<uint8_t>(c.damage));
    frames(8);
    const TASK* left = control(0);
    const bool down = !left || left->message[0] != 0;
    EXPECT_EQ(down, c.collapses);
    if (c.collapses && c.damage == 25) {
      const TASK* right = control(1);
      EXPECT_TRUE(!right || right->message[0] != 0) << "the kill-all strikes both halves";
    }
    EXPECT_EQ(floorOf(0) != nullptr, !c.collapses);
    if (member) Spawn_group_leave(member);
    Task_kill_children(&Object_Parent);
    Hit_reset();
    frames(1);
  }
}

TEST_F(St5GeoTest, WhileTheBossFreezesItTheChainsKeepTheirShapeAndTakeNoHits) {
  bridge(1, 0);
  frames(3);
  Boss05_freeze = 1;
  frames(1);
  struct Shape {
    int32_t x, y;
    int16_t zoomY;
    uint16_t phase;
  };
  std::vector<Shape> before;
  for (TASK* s : live("St56Geo_Disp_Task"))
    before.push_back({s->posLink->absX, s->posLink->absY, s->zoomY, Task_work<ST56DISP_WORK>(s)->phase});
  strike(seg(0, 3), 18);
  frames(12);
  std::vector<Shape> after;
  for (TASK* s : live("St56Geo_Disp_Task"))
    after.push_back({s->posLink->absX, s->posLink->absY, s->zoomY, Task_work<ST56DISP_WORK>(s)->phase});
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].x, before[i].x);
    EXPECT_EQ(after[i].y, before[i].y);
    EXPECT_EQ(after[i].zoomY, before[i].zoomY);
    EXPECT_EQ(after[i].phase, before[i].phase);
  }
  EXPECT_EQ(control(0)->message[0], 0);
  EXPECT_EQ(solids().size(), 2u);
  Boss05_freeze = 0;
  frames(2);
  strike(seg(0, 3), 18);
  frames(8);
  EXPECT_EQ(control(0), nullptr) << "thawed, the same strike brings it down";
}

TEST_F(St5GeoTest, TheBridgeEndsWithEverythingOnceFarAboveTheView) {
  bridge(2, 1);
  frames(3);
  Camera_y = Px(kBridgeY - 511);
  frames(2);
  EXPECT_EQ(live("St56Geo_Disp_Task").size(), 20u);
  Camera_y = Px(kBridgeY - 512);
  frames(1);
  for (const char* name : {"St56Geo_Task", "spawned", "St56Geo_Control_Task", "St56Geo_Set_Task", "St56Geo_Disp_Task"})
    EXPECT_TRUE(live(name).empty()) << name;
  EXPECT_TRUE(solids().empty());
}

TEST_F(St5GeoTest, ABridgeTypeAboveTwoEndsAtOnceLoggedOnce) {
  for (int16_t type : {3, -1}) {
    const TaskRef ref = Task_ref(bridge(type, 0));
    frames(2);
    EXPECT_EQ(Task_from(ref), nullptr);
  }
  EXPECT_TRUE(live("St56Geo_Control_Task").empty());
  EXPECT_TRUE(solids().empty());
  EXPECT_EQ(kz6test::timesLogged("St56Geo_Task: bridge type"), 1);
  EXPECT_TRUE(kz6test::logged("St56Geo_Task: bridge type 3 ends at once"));
}

}  // namespace

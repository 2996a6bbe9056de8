// The drill vehicle as scenario rows: a player enters it underground in a
// block of diggable cells over a floor of rock, and the rider's pad digs it
// four ways, lays mines and lets hits run it to its alarm; its start forms
// and the shaft ride apart.
#include "game/vehicle/mole.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_entry_kinds.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/valcan.h"
#include "game/world/geo_obj.h"
#include "game/world/map_cell.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using kz6test::timesLogged;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

constexpr uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8, kBomb = 0x40;

// Bank 76's scripts: the turns, the touchdown, the climb-out, the sparks,
// the propeller's start and stop end after 4 frames; the rest holds.
std::map<int, std::string> drillScripts() {
  std::map<int, std::string> s;
  for (int a : {2, 4, 5, 7, 8, 10, 14, 15, 16, 17, 18, 19, 21, 23, 35, 36, 48, 56, 65}) s[a] = "wait 8 end";
  return s;
}

// A diggable block of 40 x 40 cells around x 200, y 60 (its solid on a
// holder task), the floor's rock under it.
world_test::Solid gBlock;
void holderStep(TASK* t) {
  Pos_update(t);
  GeoObj_set(t, &gBlock.map);
}

int cellsLeft() {
  int n = 0;
  for (uint8_t c : gBlock.cells) n += c == 93;
  return n;
}

class MoleTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::map<int, std::map<int, std::string>> extra = {{76, drillScripts()}, {23, {{22, "wait 8 end"}}}};
    for (int bank = 57; bank <= 62; ++bank) extra[bank] = {};
    install(extra);
    Scroll_state.extentLowX = Scroll_state.extentLowY = 0;
    Scroll_state.extentHighX = 2000;
    Scroll_state.extentHighY = 1000;
    Mole_reset_reports();
    player::Player_entry_points_clear();
  }
  void TearDown() override {
    Saved_ride[0] = Saved_ride[1] = RIDE_STATUS{};
    Pit_line_off = 0;
    VehicleTest::TearDown();
  }
  // The diggable block, its solid's cells all rock-free.
  static void block() {
    std::vector<std::string> rows(40);
    std::vector<const char*> lines;
    for (std::string& r : rows) {
      for (int c = 0; c < 40; ++c) r += "## ";
      lines.push_back(r.c_str());
    }
    world_test::makeSolid(gBlock, art(lines), -20, -20, kClassDiggable);
    TASK* h = placed(holderStep, 200, "block", 0);
    Pos_init(h->posLink, &Map_frame, 200, 100);
    Pos_update(h);
  }
  // Player 1 enters the area in the drill at (x, y) in the block.
  TASK* entered(int16_t x = 200, int16_t y = 100) {
    block();
    frame();
    Pos_init(p(0)->posLink, &Map_frame, x, y);
    Pos_update(p(0));
    EXPECT_EQ(player::Player_entry_vehicle(p(0), kMoleRideKind), 255);
    TASK* t = byStep(Mole_ride_Task);
    player::Player_entry_seat(p(0));
    frame();
    frame();
    EXPECT_EQ(stepOf(t), "Mole_underground");
    EXPECT_TRUE(seated());
    return t;
  }
  static TASK* byStep(TaskFn fn) {
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step == fn) return c;
    return nullptr;
  }
  static TASK* drillOf(TASK* mole) {
    for (TASK* c = mole->next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->parent == mole && c->step == PMOL_DRILL_TASK) return c;
    return nullptr;
  }
  static int yOf(const TASK* t) { return Int16of(t->posLink->absY); }
};

TEST_F(MoleTest, HeldDownItDigsThroughDiggableCellsAndRockSlowsThenStopsIt) {
  // The camera low enough that the ridden drill's screen box (its bottom
  // 36 px up the screen) lets it reach the rock.
  Camera_y = -px(60);
  TASK* t = entered(200, 100);
  const int cleared = cellsLeft();
  // The digging start cleared its cavity.
  EXPECT_LT(cleared, 40 * 40);
  // 1.5 a frame while the drill comes out; then each probe that meets a
  // cell (it digs it) adds 2 frames at 0.75.
  int fast = 0;
  for (; fast < 10 && t->message[kSlowCounter] == 0; ++fast) {
    const int32_t before = t->posLink->y;
    frame(kDown);
    EXPECT_EQ(before - t->posLink->y, 0x18000) << fast;
  }
  EXPECT_GE(fast, 5);
  EXPECT_EQ(t->message[kSlowCounter], 24) << "12 probes, each stopped by the cell it dug";
  EXPECT_LT(cellsLeft(), cleared) << "the probes dug ahead";
  const int32_t before = t->posLink->y;
  frame(kDown);
  EXPECT_EQ(before - t->posLink->y, 0xC000);
  EXPECT_EQ(Mole_work(t)->digDir, kDirDown);
  // On to the floor's rock: blocked probes slow it to 0.75 a frame, and
  // the test points 20 px ahead stop it above the rock.
  bool slowed = false;
  int sounds = 0;
  for (int f = 0; f < 160; ++f) {
    const int32_t before = t->posLink->y;
    frame(kDown);
    slowed = slowed || before - t->posLink->y == 0xC000;
    sounds += Mole_work(t)->blockedTimer == 4;
  }
  EXPECT_TRUE(slowed);
  EXPECT_GE(yOf(t), 8 + 20);
  EXPECT_LE(yOf(t), 8 + 24);
  // Sound 305 at most every 4 frames while it stands blocked.
  EXPECT_GE(sounds, 3);
  EXPECT_LE(sounds, 160 / 4 + 1);
}

TEST_F(MoleTest, AFirstPressAfterIdlePlaysTheTurnThenTheLoop) {
  struct Case {
    uint16_t first, then;
    uint32_t turn, loop;
  } cases[] = {
      {0, kDown, 8, 9},       {0, kLeft, 5, 6},    {0, kRight, 2, 3},   {kDown, kLeft, 18, 6},
      {kLeft, kRight, 15, 3}, {kRight, kUp, 4, 1}, {kDown, kUp, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.then));
    SetUp();
    TASK* t = entered(200, 140);
    if (c.first) run(t, c.first, 12);
    frame(c.then);
    EXPECT_EQ(Mole_work(t)->anim, c.turn);
    run(t, c.then, 6);
    EXPECT_EQ(Mole_work(t)->anim, c.loop);
    TearDown();
  }
  SetUp();
}

TEST_F(MoleTest, TheDrillTakesFourFramesOutAndFourBackBeforeItTurns) {
  TASK* t = entered(200, 140);
  TASK* d = drillOf(t);
  ASSERT_NE(d, nullptr);
  std::vector<std::pair<int, int>> at;
  for (int f = 0; f < 6; ++f) {
    frame(kDown);
    at.emplace_back(Int16of(d->posLink->x), Int16of(d->posLink->y));
  }
  // Set at (0, 16) in the frame of the press, then out by 4 px a frame.
  EXPECT_EQ(at[0], std::make_pair(0, 16));
  EXPECT_EQ(at[1], std::make_pair(0, 12));
  EXPECT_EQ(at[4], std::make_pair(0, 0));
  EXPECT_EQ(at[5], std::make_pair(0, 0));
  // Left now: back up first, 4 frames, then out to the left from (13, 0).
  at.clear();
  for (int f = 0; f < 10; ++f) {
    frame(kLeft);
    at.emplace_back(Int16of(d->posLink->x), Int16of(d->posLink->y));
  }
  EXPECT_EQ(at[0], std::make_pair(0, 0));
  EXPECT_EQ(at[1], std::make_pair(0, 4));
  EXPECT_EQ(at[4], std::make_pair(0, 16));
  EXPECT_EQ(at[5], std::make_pair(13, 0));
  EXPECT_TRUE(d->drawFlags & 1) << "it points left";
  EXPECT_EQ(at[9], std::make_pair(0, 0));
}

TEST_F(MoleTest, AMineSlidesAgainstTheWayArmsBelowOnePixelAndBlowsAfterItsFuse) {
  TASK* t = entered(200, 140);
  run(t, kRight, 4);
  const int16_t bombs = Pchr_ride_record(0)->bombs;
  frame(kRight | kBomb);
  TASK* m = byStep(PMOL_MINE_TASK);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, bombs - 1);
  frame(kRight);
  EXPECT_LT(m->posLink->vx, 0) << "slides left";
  int armedAfter = 0;
  for (int f = 0; f < 40 && stepOf(m) != "Mole_mine_armed"; ++f, ++armedAfter) {
    const int32_t v = m->posLink->vx;
    frame();
    if (stepOf(m) != "Mole_mine_armed") {
      EXPECT_EQ(m->posLink->vx, v - (v >> 3));
    }
  }
  EXPECT_EQ(stepOf(m), "Mole_mine_armed");
  EXPECT_LT(std::abs(m->posLink->vx), px(1));
  EXPECT_GT(armedAfter, 10);
  for (int f = 0; f < 238; ++f) frame();
  EXPECT_TRUE(live(m));
  for (int f = 0; f < 3; ++f) frame();
  EXPECT_FALSE(live(m));
  EXPECT_EQ(alive("PMOL_MINE_EXP_TASK"), 1);
}

// An enemy's shot over the drill, every frame while it lives.
const ATTACK_DEF kShot{{-40, -40, 80, 80}, 13, 28, 1, 1, nullptr};
void shooterStep(TASK* t) {
  Pos_update(t);
  Hit_attack(t, &kShot);
}

TEST_F(MoleTest, ThreeHitsEachGuardedFor90FramesStartTheAlarmAndItBlowsUpWithItsRider) {
  TASK* t = entered(200, 140);
  EXPECT_EQ(t->hitPoints, 48);
  run(t, 0, 92);
  TASK* shooter = placed(shooterStep, 200, "shooter", 0);
  Pos_init(shooter->posLink, &Map_frame, 200, 140);
  std::vector<int> hitAt;
  int16_t hp = t->hitPoints;
  int f = 0;
  for (; f < 400 && stepOf(t) != "Mole_alarm"; ++f) {
    frame();
    if (t->hitPoints != hp) {
      hitAt.push_back(f);
      hp = t->hitPoints;
    }
  }
  ASSERT_EQ(hitAt.size(), 3u);
  EXPECT_EQ(hp, 0);
  EXPECT_GE(hitAt[1] - hitAt[0], 90);
  EXPECT_GE(hitAt[2] - hitAt[1], 90);
  ASSERT_EQ(stepOf(t), "Mole_alarm");
  int alarm = 0;
  for (; alarm < 120 && live(t); ++alarm) frame();
  EXPECT_FALSE(live(t));
  EXPECT_GE(alarm, 94);
  EXPECT_LE(alarm, 97);
  EXPECT_EQ(alive("PMOL_EXP_TASK"), 1);
  EXPECT_EQ(Pchr_ride_record(0)->exitPose, 6);
}

TEST_F(MoleTest, TheCraneFormsSetTheirPlayersEntryXAndAFormPastTheTableEnds) {
  struct Case {
    int16_t form;
    int player;  // whose entry x; -1 none
    bool ends;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, -1, false}, {5, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    SetUp();
    player::Player_entry_point_set(0, 0, px(77));
    player::Player_entry_point_set(1, 0, px(88));
    TASK* t = Task_make(&Object_Parent, Mole_Task, 0, "Mole_Task");
    t->objectId = kMoleId;
    Mole_work(t)->form = c.form;
    Pos_init(t->posLink, &Map_frame, 300, 8);
    Pos_update(t);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(live(t), !c.ends);
    EXPECT_EQ(timesLogged("enemy 0x9: word 0 = 5 out of range"), c.ends ? 1 : 0);
    for (int n = 0; n < 2; ++n) {
      int32_t x = 0, y = 0;
      player::Player_entry_point_get(n, &x, &y);
      EXPECT_EQ(x, n == c.player ? t->posLink->absX : 0) << n;
      EXPECT_EQ(y, px(n ? 88 : 77)) << "y kept";
    }
    EXPECT_EQ(alive("Mole_Crane_Task"), c.form <= 1 ? 1 : 0);
    TearDown();
  }
  SetUp();
}

TEST_F(MoleTest, TheShaftRideGoesDownTouchesDownAndLetsItsRiderOut) {
  Camera_y = -px(60);
  Pos_init(p(0)->posLink, &Map_frame, 200, 300);
  Pos_update(p(0));
  ASSERT_EQ(player::Player_entry_alt(p(0), kMoleRideKind), 255);
  TASK* t = byStep(Mole_shaft_ride_Task);
  ASSERT_NE(t, nullptr);
  player::Player_entry_seat(p(0));
  std::vector<std::string> seen;
  for (int f = 0; f < 200; ++f) {
    frame();
    if (seen.empty() || seen.back() != stepOf(t)) seen.push_back(stepOf(t));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Mole_shaft", "Mole_touchdown", "Mole_climb_out"}));
  EXPECT_EQ(yOf(t), 8 + 28);
  EXPECT_FALSE(seated()) << "the rider is out";
  EXPECT_TRUE(live(t));
}

}  // namespace

namespace {

// The rear gun looks back: drawn mirrored against the drill's facing.
TEST_F(MoleTest, TheRearGunIsDrawnAgainstTheDrillsFacing) {
  TASK* t = entered(200, 140);
  for (uint8_t facing : {uint8_t{0}, uint8_t{1}}) {
    t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~1) | facing);
    frame();
    int guns = 0;
    for (TASK* c = t->next; c && c != &Player_Tasks[0]; c = c->next) {
      if (c->parent != t || c->step != VEHICLE_VALCAN_TASK) continue;
      ++guns;
      const bool rear = Task_work<VALCAN_WORK>(c)->kind == 26;
      EXPECT_EQ(c->drawFlags & 1, rear ? facing ^ 1 : facing) << (rear ? "rear" : "front");
    }
    EXPECT_EQ(guns, 2);
  }
}

}  // namespace

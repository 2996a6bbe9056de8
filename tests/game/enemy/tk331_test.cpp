// The Gatling soldier (ids 0x6d-0x70) under a camera at (1000, 0) on the
// harness's floor: any hit kills and drops the item only when there is one;
// a burst is 3 shots in columns 0 and 8 and 8 in the others, every third
// frame, hitting a player in line; no spread step twice running over 1,000
// shots; the standoff picks; the high leap at a wall and the long leap of the
// escape; the scripted drive's halt; a muzzle in a wall sparks at once; and
// the two mends: the fire timer stops at -32,768, the cases fly at 0-3 px.
#include "game/later_enemy/tk331.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/world/obj_move.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;

class GatlingTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK331_WORK* gw(TASK* t) { return Task_work<TK331_WORK>(t); }
  // A soldier of the id at screen x, on the floor.
  static TASK* soldier(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), 40, words);
  }
  // A solid block of cells (8 px) from map x, `w` cells wide, `h` high on
  // the floor (rows counted from the floor's).
  static void block(int16_t x, int w, int h) {
    const int c0 = x / 8;
    world_test::setLayerCells(0, 0, 0, 400, 1 + h,
                              [=](int c, int r) -> uint16_t { return r == 0 || (c >= c0 && c < c0 + w) ? 5 : 0; });
  }
  // The bullets made since `from` in order of making.
  std::vector<TASK*> bulletsSince(size_t from) const {
    std::vector<TASK*> out;
    for (size_t i = from; i < made().size(); ++i)
      if (made()[i].name == "Tk331_Tama_Task")
        if (TASK* b = Task_from(made()[i].ref)) out.push_back(b);
    return out;
  }
};

TEST_F(GatlingTest, AnyHitKillsAndDropsTheItemOnlyWhenItHasOne) {
  struct Row {
    uint16_t id;
    int16_t item;
    uint16_t type, damage;
  };
  const Row rows[] = {{0x6e, 4, 1, 1}, {0x6d, 0, 6, 16}, {0x70, 9, 15, 9999}, {0x6f, 0, 1, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    enemy::Enemy_record_start();
    playerAt(0, kCamX + 300, 8);
    TASK* t = soldier(r.id, 120, {r.item, 512, 200, 300});
    run(3);
    ASSERT_EQ(t->hitPoints, 1);
    const size_t before = made().size();
    TASK* a = attacker(Int16of(t->posLink->absX), 20, {-4, -4, 8, 8}, r.type, r.damage, 2, 1000);
    run(2);
    EXPECT_TRUE(t->drawFlags2 & 0x80) << "killed";
    EXPECT_EQ(t->objectId, 0x0c) << "a dying soldier's body";
    const auto items = events(enemy::EnemyEvent::kItem);
    if (r.item) {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].words[0], static_cast<uint16_t>(r.item));
      EXPECT_EQ(items[0].words[1], 512);
      EXPECT_EQ(items[0].words[6], 0xFFFF);
    } else {
      EXPECT_TRUE(items.empty()) << "item_kind 0 drops nothing";
    }
    bool blast = false;
    for (size_t i = before; i < made().size(); ++i) blast |= made()[i].name == "EFECT_BOMB3X4";
    EXPECT_TRUE(blast);
    run(4);
    EXPECT_TRUE(live("Tk331_Tank_Body_Task").empty()) << "the tank ends with him";
    Task_kill(a);
    Task_kill(t);
    run(2);
  }
}

TEST_F(GatlingTest, ABurstIsThreeShotsInColumnsZeroAndEightElseEightEveryThirdFrame) {
  struct Row {
    uint8_t column;
    bool two;
    int shots;
  };
  const Row rows[] = {{0, false, 3}, {1, false, 8}, {7, false, 8}, {0, true, 3}, {2, true, 8}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int{r.column} << (r.two ? " two players" : " one player"));
    playerAt(0, kCamX + 260, 8);
    if (r.two) playerAt(1, kCamX + 280, 8);
    TASK* t = soldier(0x70, 100, {0, 0, 0, 0});
    t->levelColumn = r.column;
    ASSERT_TRUE(reaches(t, "Tk331_burst", 200));
    const uint32_t start = Frame_counter;
    const size_t from = made().size();
    ASSERT_TRUE(reaches(t, "Tk331_fire_rest", 100));
    std::vector<uint32_t> at;
    for (size_t i = from; i < made().size(); ++i)
      if (made()[i].name == "Tk331_Tama_Task") at.push_back(made()[i].frame - start);
    ASSERT_EQ(static_cast<int>(at.size()), r.shots);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 3u);
    EXPECT_EQ(madeCount("Tk331_Yakkyou_Task"), madeCount("Tk331_Tama_Task")) << "a case a shot";
    run(20);
    bool hit = false;
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack)) hit |= e.a != 0;
    EXPECT_TRUE(hit) << "the shots in line hit the player";
    Task_kill(t);
    playerOut(1);
    run(30);
  }
}

TEST_F(GatlingTest, NoSpreadStepTwiceRunningOverAThousandShots) {
  seed(0x331);
  TASK* t = soldier(0x70, 100, {0, 0, 0, 0});
  std::vector<int> steps;
  size_t next = 0;
  for (int f = 0; steps.size() < 1000; ++f) {
    ASSERT_LT(f, 20000) << "too slow";
    step();
    ASSERT_TRUE(alive(Task_ref(t)));
    for (; next < made().size(); ++next)
      if (made()[next].name == "Tk331_Tama_Task") {
        TASK* b = Task_from(made()[next].ref);
        ASSERT_NE(b, nullptr);
        steps.push_back(static_cast<uint8_t>(Task_work<TK331_TAMA_WORK>(b)->angle + 4));
      }
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_LT(steps[i], 8) << "facing right: the angles -4 to 3";
    if (i) {
      ASSERT_NE(steps[i], steps[i - 1]) << "shot " << i;
    }
  }
  EXPECT_EQ(std::set<int>(steps.begin(), steps.end()).size(), 8u) << "every step is used";
  EXPECT_EQ(Tk331_shot_angle(0, false), 124);
  EXPECT_EQ(Tk331_shot_angle(7, true), 3);
}

TEST_F(GatlingTest, AStandoffLiesBetweenTheNearAndFarDistancesAwayFromTheCurrentOne) {
  for (const int16_t d : {70, 100, 140}) {
    SCOPED_TRACE(d);
    playerAt(0, static_cast<int16_t>(kCamX + 100 + d), 8);
    TASK* t = soldier(0x6e, 100, {});
    run(1);
    const TK331_WORK* w = gw(t);
    const int now = std::abs(Int16of(Player_Tasks[0].posLink->absX) - Int16of(t->posLink->absX));
    ASSERT_NEAR(now, d, 4) << "one frame of its advance";
    ASSERT_EQ(w->near_front, 64);
    ASSERT_EQ(w->far, 150);
    std::set<int16_t> picks;
    for (uint16_t s = 1; s <= 300; ++s) {
      seed(s);
      const int16_t pick = Tk331_standoff_pick(t);
      EXPECT_GE(pick, 64);
      EXPECT_LT(pick, 150);
      EXPECT_GE(std::abs(pick - now), (150 - 64) / 4) << pick;
      picks.insert(pick);
    }
    EXPECT_GT(picks.size(), 20u);
    Task_kill(t);
    run(1);
  }
}

TEST_F(GatlingTest, AWallAheadBringsTheHighLeapAndAnEscapeTheLongOne) {
  // High: a wall 24 px high in the way of the advance.
  block(kCamX + 200, 16, 3);
  playerAt(0, kCamX + 420, 8);
  TASK* t = soldier(0x6e, 100, {});
  ASSERT_TRUE(reaches(t, "Tk331_ledge_halt", 200)) << joined(entered(t, 1));
  ASSERT_TRUE(reaches(t, "Tk331_leap", 60));
  step();
  EXPECT_EQ(t->posLink->vy, 943718 - 94371);
  EXPECT_EQ(t->posLink->vx, Px(4)) << "towards the facing, right";
  ASSERT_TRUE(reaches(t, "Tk331_land", 60));
  EXPECT_GE(Int16of(t->posLink->absY), 32) << "on the wall's top";
  Task_kill(t);
  run(2);

  // Long: backing off into the view's right edge from a player close
  // behind, the soldier turns, and escapes over the player.
  world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 5; });
  playerAt(0, kCamX + 262, 8);
  t = soldier(0x6e, 282, {});
  ASSERT_TRUE(reaches(t, "Tk331_edge_turn", 300)) << joined(entered(t, 1));
  ASSERT_TRUE(reaches(t, "Tk331_escape", 60));
  listRand({0x8000});
  ASSERT_TRUE(reaches(t, "Tk331_leap", 40));
  step();
  EXPECT_EQ(t->posLink->vy, 674084 - 48148);
  EXPECT_EQ(t->posLink->vx, -280868) << "back towards the player, left";
}

TEST_F(GatlingTest, TheScriptedDriveHaltsWhenItsDistanceIsSpent) {
  struct Row {
    int16_t drive;
    int frames;  // to the frame that stores the halt
  };
  // 3.5 px a frame: 35 px are spent after 10 frames, overspent after 11.
  for (const Row& r : {Row{0, 1}, Row{35, 11}, Row{70, 21}}) {
    SCOPED_TRACE(r.drive);
    TASK* t = soldier(0x70, 100, {0, 0, r.drive, 200});
    int frames = 0;
    while (state(t) != "Tk331sz_halt" && frames < 100) {
      step();
      ++frames;
    }
    EXPECT_EQ(frames, r.frames);
    EXPECT_TRUE(t->drawFlags & 0x01) << "left of the centre it drives right";
    ASSERT_TRUE(reaches(t, "Tk331sz_hold", 20));
    const int32_t x = t->posLink->absX;
    run(30);
    EXPECT_EQ(t->posLink->absX, x) << "it holds its place";
    Task_kill(t);
    run(2);
  }
}

TEST_F(GatlingTest, AMuzzleInAWallSparksOnTheShotsFirstFrame) {
  for (const bool wall : {true, false}) {
    SCOPED_TRACE(wall);
    if (wall)
      block(kCamX + 130, 6, 6);
    else
      world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 5; });
    TASK* t = soldier(0x70, 100, {0, 0, 0, 0});
    ASSERT_TRUE(reaches(t, "Tk331_burst", 200));
    const size_t from = made().size();
    ASSERT_TRUE(runUntil([&] { return !bulletsSince(from).empty(); }, 10) >= 0);
    TASK* b = bulletsSince(from).front();
    step();
    EXPECT_EQ(state(b), wall ? "Tk331_wall_spark" : "Tk331_bullet");
    Task_kill(t);
    run(40);
  }
}

TEST_F(GatlingTest, TheFireTimerStopsAtItsFloorAndTheCasesFlyAtZeroToThreePixels) {
  // No player and no point of fire in view: the timer only counts.
  TASK* idle = soldier(0x6e, 420, {});
  run(2);
  gw(idle)->fire_timer = -32760;
  run(20);
  EXPECT_EQ(gw(idle)->fire_timer, -32768) << "it does not wrap to 32,767";
  Task_kill(idle);

  seed(7);
  TASK* t = soldier(0x70, 100, {0, 0, 0, 0});
  std::set<int> speeds;
  std::set<TaskRef> seenCases;
  for (int f = 0; f < 800; ++f) {
    step();
    for (TASK* c : live("Tk331_Yakkyou_Task"))
      if (state(c) == "Tk331_case" && seenCases.insert(Task_ref(c)).second) {
        // One frame of its fall is in its vertical speed.
        const double v =
            std::hypot(static_cast<double>(c->posLink->vx), static_cast<double>(c->posLink->vy) + kGravity) / 65536;
        speeds.insert(static_cast<int>(std::lround(v)));
        EXPECT_LE(c->posLink->vx, 0) << "thrown back from a soldier facing right";
      }
  }
  ASSERT_GT(seenCases.size(), 30u);
  EXPECT_LE(*speeds.rbegin(), 3);
  EXPECT_GE(speeds.size(), 3u) << "the speeds differ";
  Task_kill(t);
}

}  // namespace
}  // namespace enemy_test

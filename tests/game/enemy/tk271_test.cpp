// The fan-driven squad (id 0x33) under a camera at (1000, 0): the formation
// point by the player's place, with the clamp and without a player; the
// dodge directions; squads of 0, 1 and 4 and their slots; shots 0 as 1; a
// shot the pool refuses; a half-dead member at double speed; the two deaths.
#include "game/enemy_vehicle/tk271.h"

#include <algorithm>
#include <cstdlib>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class SquadTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK271_WORK* mw(TASK* t) { return Task_work<TK271_WORK>(t); }
  // A squad's first member at screen (x, y): fire delay, leave timer, bullet
  // speed, re-aim, homing, squad size, shots, item, its parameter, variant,
  // slot.
  static TASK* squad(int16_t size, int16_t shots, int16_t fireDelay = 20, int16_t x = 250, int16_t y = 150) {
    return spawnId(0x33, static_cast<int16_t>(kCamX + x), y, {fireDelay, 0, 1536, 4, 240, size, shots, 1, 128, 1, 1});
  }
  static std::vector<TASK*> members() {
    std::vector<TASK*> out = live("spawned");
    for (TASK* t : live("T271_Dog_Task")) out.push_back(t);
    return out;
  }
};

TEST_F(SquadTest, TheFormationPointKeepsAwayFromThePlayerInsideTheView) {
  struct Row {
    bool player;
    int16_t px, py;
    uint16_t slot;
    int16_t x, y;
  };
  const Row rows[] = {
      {true, 100, 50, 0, 288, 146},   // 200 right and 96 up of him, clamped 32 inside the right edge
      {true, 100, 50, 1, 252, 106},   // the slot's offset
      {true, 200, 150, 0, 32, 54},    // 200 left and 96 down, clamped at the left
      {true, 200, 150, 2, 32, 94},    //
      {true, 160, 120, 3, 264, 136},  // below 161 and 121: right and up
      {false, 0, 0, 0, 256, 208},     // nobody: (256, 384), clamped below the top
      {false, 0, 0, 5, 120, 208},     //
  };
  for (const Row& r : rows) {
    const Point16 player{r.px, r.py};
    const Point16 p = Tk271_formation_point(r.player ? &player : nullptr, r.slot);
    EXPECT_EQ(p.x, r.x) << r.px << " " << r.slot;
    EXPECT_EQ(p.y, r.y) << r.px << " " << r.slot;
  }
  const Point16 none = Tk271_formation_base(nullptr);
  EXPECT_EQ(none.x, 256);
  EXPECT_EQ(none.y, 384);
}

TEST_F(SquadTest, ItDodgesShotsWithinASixteenthOfLevelOnly) {
  for (uint8_t d : {15, 0, 1, 7, 8, 9}) EXPECT_TRUE(Tk271_dodges(d)) << int{d};
  for (uint8_t d : {2, 6, 10, 4, 12}) EXPECT_FALSE(Tk271_dodges(d)) << int{d};
}

TEST_F(SquadTest, ASquadOfNMakesItsCopiesInSlotsFromOneAndShotsZeroCountOne) {
  struct Row {
    int16_t size;
    size_t members;
  };
  for (const Row& r : {Row{0, 1}, Row{1, 1}, Row{4, 4}}) {
    SCOPED_TRACE(r.size);
    playerAt(0, kCamX + 60, 8);
    squad(r.size, 0);
    step();
    const std::vector<TASK*> m = members();
    ASSERT_EQ(m.size(), r.members);
    std::vector<uint16_t> slots;
    for (TASK* t : m) {
      slots.push_back(mw(t)->slot);
      EXPECT_EQ(mw(t)->shotsLeft, 1) << "shots 0 count as 1";
      EXPECT_EQ(madeCount("T271_Fan_Task"), static_cast<int>(r.members));
      EXPECT_EQ(madeCount("T271_Avoid_Task"), static_cast<int>(r.members));
    }
    std::sort(slots.begin(), slots.end());
    std::vector<uint16_t> wanted = {1};
    for (int16_t i = 1; i < r.size; ++i) wanted.push_back(static_cast<uint16_t>(i));
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(slots, wanted) << "the first keeps its own slot 1, the copies take 1, 2, ...";
    killAll();
    made_.clear();
    seen_.clear();
    run(2);
  }
}

TEST_F(SquadTest, AShotThePoolRefusesIsCountedAndTheGunStaysDeployed) {
  playerAt(0, kCamX + 60, 8);
  TASK* t = squad(1, 3, 0);
  ASSERT_TRUE(until(t, "Tk271_fly", 200));
  ASSERT_EQ(mw(t)->armed, 255);
  const int16_t shots = mw(t)->shotsLeft;
  poolPressure(16);
  ASSERT_TRUE(runUntil([&] { return mw(t)->shotsLeft < shots; }, 200) >= 0);
  EXPECT_EQ(mw(t)->shotsLeft, shots - 1) << "counted";
  EXPECT_EQ(mw(t)->armed, 255) << "still deployed";
  EXPECT_EQ(state(t), "Tk271_fly") << "back through decide at once";
  EXPECT_EQ(madeCount("T271_Tama_Make_Task"), 0);
  releasePool();
  ASSERT_TRUE(runUntil([&] { return madeCount("T271_Tama_Task") > 0; }, 200) >= 0) << "it tries again";
}

TEST_F(SquadTest, AMemberAtHalfItsHitPointsFliesAtDoubleSpeed) {
  playerOut(0);
  TASK* a = squad(1, 1, 5000, 40, 120);
  TASK* b = squad(1, 1, 5000, 40, 120);
  ASSERT_TRUE(until(a, "Tk271_fly", 200));
  ASSERT_TRUE(until(b, "Tk271_fly", 10));
  b->hitPoints = mw(b)->boostThreshold;
  for (int f = 0; f < 40; ++f) {
    // Both seek a far point, which they are not given time to choose again.
    for (TASK* t : {a, b}) {
      mw(t)->targetX = 2000;
      mw(t)->targetY = sy(t);
      mw(t)->reaimPhase = 0x70;
    }
    step();
    EXPECT_GT(mw(b)->boost, 0) << f;
  }
  const double va = a->posLink->vx, vb = b->posLink->vx;
  EXPECT_NEAR(vb / va, 2.0, 0.05);
}

TEST_F(SquadTest, AKilledMemberBurstsInTheAirOrDivesBurningToCrash) {
  for (const bool dives : {false, true}) {
    SCOPED_TRACE(dives);
    playerAt(0, kCamX + 60, 8);
    TASK* t = squad(1, 1, 5000, 200, 180);
    ASSERT_TRUE(until(t, "Tk271_fly", 200));
    const TaskRef r = Task_ref(t);
    t->hitPoints = 1;
    attacker(Int16of(t->posLink->absX), Int16of(t->posLink->absY), {-8, -8, 16, 16}, 1, 50, 2, 1);
    ASSERT_TRUE(until(t, "Tk271_killed", 4));
    listRand({static_cast<uint16_t>(dives ? 0 : 0x8000)});
    ASSERT_GE(runUntil([&] { return !alive(r); }, 400), 0);
    if (dives) {
      EXPECT_EQ(madeCount("T271_Death_Effect_Task"), 6) << "the crash's sparks";
      EXPECT_EQ(madeCount("T271_Death_Bomb_Task"), 1);
    } else {
      EXPECT_EQ(madeCount("EFECT_BOMB5X7"), 1);
      EXPECT_EQ(madeCount("T271_Cip_A_Task"), 2);
    }
    EXPECT_EQ(events(enemy::EnemyEvent::kItem).size(), 1u) << "its item either way";
    killAll();
    made_.clear();
    seen_.clear();
    enemy::Enemy_record_start();
    run(2);
  }
}

}  // namespace
}  // namespace enemy_test

// The propeller gunship (ids 0x45, 0x55-0x57) under a camera at (1000, 0):
// 0x45 never enters the missile phase; the salvos before it by level column;
// the target of the phase among two players; the tilt's targets and the
// pod's commands; the recoil of a launch at screen x 256; the item only from
// the burst at the top; the rotor's sound stopped on every way out.
#include "game/enemy_vehicle/tk75.h"

#include <algorithm>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class GunshipTwoTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK75_WORK* gw(TASK* t) { return Task_work<TK75_WORK>(t); }
  // Words: variant, facing (1 -x), hover height, lifetime, progress limit,
  // bias, item, -, bomb line, phase height.
  static TASK* gunship(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), 150, words);
  }
  static int stops() {
    int n = 0;
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kSoundStop)) n += e.a == kSeRotor;
    return n;
  }
};

TEST_F(GunshipTwoTest, TheTiltThePodsCommandsAndTheRecoilFollowTheirTables) {
  struct Tilt {
    int32_t vx;
    int8_t right, left;
  };
  const Tilt tilts[] = {{-0x10000, 6, 0}, {-0xC000, 5, 1}, {-0x8001, 5, 1}, {-0x4000, 3, 3},
                        {0, 3, 3},        {0x4000, 2, 4},  {0x8000, 1, 5},  {0xC000, 0, 6}};
  for (const Tilt& t : tilts) {
    EXPECT_EQ(Tk75_tilt_target(t.vx, true), t.right) << t.vx;
    EXPECT_EQ(Tk75_tilt_target(t.vx, false), t.left) << t.vx;
  }
  // Idle takes lower and fire; lowered, all but lower; firing, all; raising,
  // all but raise.
  const bool takes[4][4] = {
      {false, true, true, false}, {true, false, true, true}, {true, true, true, true}, {true, true, true, false}};
  for (uint8_t s = 0; s < 4; ++s)
    for (uint8_t c = 0; c < 4; ++c) EXPECT_EQ(Tk75_pod_takes(s, c), takes[s][c]) << int{s} << " " << int{c};
  // At screen x 256 a launch pushes one facing -x 8 px a frame to +x; one
  // facing +x by its distance to the right edge, to -x.
  EXPECT_EQ(Tk75_recoil(256, false), 8 << 16);
  EXPECT_EQ(Tk75_recoil(256, true), -(64 << 11));
  EXPECT_EQ(Tk75_recoil(-20, false), 0) << "no less than the view's left edge";
}

TEST_F(GunshipTwoTest, OnlyTheLaterIdsEnterTheMissilePhaseAfterTheirColumnsSalvos) {
  struct Row {
    uint16_t id;
    uint8_t column;
    bool phase;
    int bombsBefore;  // bombs dropped before the phase, -1 any
  };
  // Difficulty 3: bombs a salvo 3 at column 0, 2 at column 4.
  const Row rows[] = {{0x45, 0, false, -1}, {0x57, 0, true, 6}, {0x57, 4, true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " " + std::to_string(r.column));
    playerAt(0, kCamX + 100, 8);
    TASK* t = gunship(r.id, 200, {0, 1, 128, 0, 0, 15, 0, 0, 256, 0});
    t->levelColumn = r.column;
    const TaskRef ref = Task_ref(t);
    int bombs = -1;
    for (int f = 0; f < 900 && alive(ref); ++f) {
      step();
      // Level already, it goes from the dive to lowering its pod at once.
      if (state(t) == "Tk75_lower_pod" && bombs < 0) bombs = madeCount("Tk75_Bomb_Task");
    }
    EXPECT_EQ(bombs >= 0, r.phase);
    if (r.bombsBefore >= 0) {
      EXPECT_EQ(bombs, r.bombsBefore);
    }
    if (!r.phase) {
      EXPECT_GT(madeCount("Tk75_Bomb_Task"), 6) << "it bombs on";
    }
    killAll();
    made_.clear();
    seen_.clear();
    run(2);
  }
}

TEST_F(GunshipTwoTest, TheMissilePhaseTakesTheHigherPlayerBelowTheLineAndFiresAcross) {
  playerAt(0, kCamX + 60, 8);
  playerAt(1, kCamX + 240, 40);
  TASK* t = gunship(0x55, 160, {0, 1, 128, 0, 0, 15, 0, 0, 256, 0});
  t->levelColumn = 4;
  ASSERT_TRUE(until(t, "Tk75_lower_pod", 300));
  EXPECT_EQ(enemy::Enemy_linked(gw(t)->target), &Player_Tasks[1]) << "player 2 stands higher";
  // Side split 80: player 2 right of it, so the phase is flown at x 64.
  EXPECT_EQ(gw(t)->side, 0);
  ASSERT_TRUE(until(t, "Tk75_fire_volley", 400));
  ASSERT_TRUE(until(t, "Tk75_brake", 400));
  EXPECT_GE(madeCount("Tk75_Missile_Task"), 1);
  EXPECT_EQ(madeCount("Tk75_Missile_Task"), madeCount("Tk75_Front_Effect_Task"));
  ASSERT_TRUE(until(t, "Tk75_raise_pod", 10));
  // Raised, it returns, and at level column 4 (no salvos first) the next
  // phase starts as soon as it hovers again.
  const int first = madeCount("Tk75_Missile_Task");
  ASSERT_TRUE(until(t, "Tk75_lower_pod", 100));
  ASSERT_TRUE(until(t, "Tk75_brake", 400));
  EXPECT_GT(madeCount("Tk75_Missile_Task"), first);
}

TEST_F(GunshipTwoTest, ItsItemFallsOnlyFromTheBurstAtTheTopAndItsSoundStopsOnEveryExit) {
  struct Row {
    const char* what;
    bool held;  // kept down while dying
    int items;
  };
  const Row rows[] = {{"it climbs to the top and bursts", false, 1}, {"it burns out low", true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    enemy::Enemy_record_start();
    playerOut(0);
    TASK* t = gunship(0x45, 160, {0, 1, 60, 0, 0, 15, 3, 0, 0, 0});
    run(3);
    attacker(Int16of(t->posLink->absX), Int16of(t->posLink->absY), {-16, -16, 32, 32}, 1, 9999, 2, 1);
    ASSERT_TRUE(until(t, "Tk75_dying", 4));
    const TaskRef ref = Task_ref(t);
    for (int f = 0; f < 200 && alive(ref); ++f) {
      if (r.held) {
        t->posLink->y = Px(60);
        t->posLink->vy = 0;
      }
      step();
    }
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(events(enemy::EnemyEvent::kItem).size(), static_cast<size_t>(r.items));
    EXPECT_EQ(stops(), 1);
    killAll();
    run(2);
  }
  // Off the view and leaving by time: the sound stops too.
  for (const int16_t lifetime : {0, 1}) {
    enemy::Enemy_record_start();
    playerOut(0);
    TASK* t = gunship(0x45, 160, {0, 1, 128, lifetime, 0, 15, 0, 0, 0, 0});
    if (lifetime == 0) {
      run(2);
      t->posLink->x = Px(kCamX + 600);
    }
    const TaskRef ref = Task_ref(t);
    ASSERT_GE(runUntil([&] { return !alive(ref); }, 600), 0) << lifetime;
    EXPECT_EQ(stops(), 1) << lifetime;
    killAll();
    run(2);
  }
}

}  // namespace
}  // namespace enemy_test

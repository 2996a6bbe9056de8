// The missile launchers (ids 0x47-0x4a) under a camera at (1000, 0): the
// search choice and the destination draw as tables (the draw bounded where
// every draw lands on the launcher); a volley's tube order and load times,
// the alternating rack, class-3 ground, the deaths by damage type, the
// missiles' lack of score; and the patrol ends (100, 100) and (100, 101)
// that once hung the game thread.
#include "game/later_enemy/tk252.h"

#include <algorithm>
#include <set>

#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;

// The table value that makes Rand_range(n) answer k.
uint16_t drawing(int k, int n) { return static_cast<uint16_t>((k * 65536 + n - 1) / n); }

TEST(Tk252Rules, TheSearchRaisesTheRackForAHighTargetOrOneNearerThanItsFlatReach) {
  struct Case {
    int16_t dx, dy;
    uint16_t flat;  // 1/256 px: 550 and 1,000 percent
    bool raised;
  };
  const Case cases[] = {
      {300, 49, 1408, true}, {-300, 80, 1408, true}, {300, 48, 1408, false}, {116, 0, 1408, true},
      {118, 0, 1408, false}, {-116, 0, 1408, true},  {-118, 0, 1408, false}, {0, 0, 1408, true},
      {165, 0, 2560, true},  {167, 0, 2560, false},  {300, 0, 2560, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tk252_search_raised(c.dx, c.dy, c.flat, 1024), c.raised) << c.dx << ", " << c.dy << " at " << c.flat;
}

class Tk252Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK252_WORK* lw(TASK* t) { return Task_work<TK252_WORK>(t); }
  static TASK* launcher(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), 8, words);
  }
  // Runs up to `frames` frames, noting each missile's launch angle once, in
  // order of launch, until `count` are noted.
  std::vector<int> angles(int count, int frames) {
    std::vector<int> out;
    std::set<TaskRef> seen;
    for (int f = 0; f < frames && static_cast<int>(out.size()) < count; ++f) {
      step();
      for (TASK* m : live("Tk252_Missile_Task"))
        if (seen.insert(Task_ref(m)).second) out.push_back(m->message[0]);
    }
    return out;
  }
};

TEST_F(Tk252Test, ADestinationDrawStepsOffTheLauncherAndGivesUpAfterEightDraws) {
  struct Case {
    int16_t left, right, x;
    std::vector<uint16_t> draws;  // offsets the draws give
    bool found;
    int16_t offset;
  };
  const Case cases[] = {
      {100, 150, 200, {40}, true, 40},          // far: as drawn
      {100, 150, 120, {10}, true, 0},           // just left of it: the left end
      {100, 150, 120, {25}, true, 41},          // just right of it: 16 further
      {100, 150, 140, {45}, true, -11},         // and past the right end: as the design has it
      {100, 150, 120, {20, 20, 45}, true, 45},  // draws on it are drawn again
      {100, 100, 100, {}, false, 0},            // every draw lands on it
      {100, 101, 100, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> values;
    for (uint16_t d : c.draws) values.push_back(drawing(d, c.right - c.left));
    while (values.size() < 8) values.push_back(0);
    listRand(values);
    int16_t offset = 0;
    EXPECT_EQ(Tk252_destination(c.left, c.right, c.x, &offset), c.found) << c.left << ".." << c.right << " at " << c.x;
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.left << ".." << c.right << " at " << c.x;
    }
  }
}

TEST_F(Tk252Test, PatrolEndsTheDrawCannotLeaveKeepTheLauncherWaitingAndTheGameRunning) {
  for (const std::vector<int16_t>& ends : {std::vector<int16_t>{100, 100}, std::vector<int16_t>{100, 101}}) {
    SCOPED_TRACE(ends[1]);
    playerOut(0);
    // A draw that never ends would hang this run (ctest's timeout ends it).
    TASK* t = launcher(0x47, 100, {1, ends[0], ends[1]});
    run(200);
    EXPECT_EQ(sx(t), 100);
    EXPECT_NE(state(t), "Tk252_drive");
    Task_kill(t);
    run(2);
  }
}

TEST_F(Tk252Test, AVolleyIsSixMissilesFromTubes0To3Then0And1TheFirstLoadingLongest) {
  difficulty(0);
  playerAt(0, kCamX + 60, 8);
  TASK* t = launcher(0x47, 200, {1, 180, 220});
  ASSERT_TRUE(until(t, "Tk252_load", 200));
  const uint32_t start = Frame_counter;
  std::vector<int> tubes;
  std::vector<uint32_t> flashes;
  std::set<TaskRef> seen;
  for (int f = 0; f < 300 && state(t) != "Tk252_wait"; ++f) {
    step();
    for (TASK* e : live("Tk252_Missile_Shot_Efe_Task"))
      if (seen.insert(Task_ref(e)).second) {
        flashes.push_back(Frame_counter - start);
        tubes.push_back(Task_work<TK252_EFFECT_WORK>(e)->tube);
      }
  }
  ASSERT_EQ(flashes.size(), 6u);
  EXPECT_GE(flashes[0], 30u) << "the first tube loads 30 frames";
  for (size_t i = 1; i < flashes.size(); ++i) EXPECT_LT(flashes[i] - flashes[i - 1], 20u) << "the rest one frame";
  EXPECT_EQ(tubes, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(madeCount("Tk252_Missile_Task"), 6);
  EXPECT_EQ(madeCount("Tk252_Missile_Wait_Efe_Task"), 6);
  EXPECT_GE(lw(t)->grace, 58) << "a new grace after the volley";
}

TEST_F(Tk252Test, TheAlternatingLauncherFiresFlatThenRaised) {
  playerAt(0, kCamX + 60, 8);
  TASK* t = launcher(0x49, 200, {1, 180, 220});
  const std::vector<int> a = angles(12, 900);
  ASSERT_GE(a.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(a[i], i < 6 ? 128 : 96) << i;
  Task_kill(t);
}

TEST_F(Tk252Test, OnClass3GroundItNeitherDrivesNorFires) {
  world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 0x305; });
  playerAt(0, kCamX + 60, 8);
  TASK* t = launcher(0x48, 250, {1, 100, 150});
  run(400);
  EXPECT_EQ(state(t), "Tk252_hold");
  EXPECT_EQ(sx(t), 250);
  EXPECT_EQ(madeCount("Tk252_Missile_Task"), 0);
}

TEST_F(Tk252Test, DeathTakesTheBlastsBankUnlessTheHitWasOfType13AndEndsInACarBomb) {
  struct Row {
    uint16_t id, type;
    uint16_t bank;
    uint32_t anim;
  };
  const Row rows[] = {{0x47, 1, 23, 58}, {0x48, 1, 23, 59}, {0x47, 13, 104, 22}, {0x48, 13, 104, 23}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id << " type " << std::dec << r.type);
    playerOut(0);
    const int bombs = madeCount("Car_bomb_task");
    TASK* t = launcher(r.id, 200, {1, 180, 220});
    run(2);
    TASK* shot = attacker(kCamX + 200, 10, {-8, 0, 16, 16}, r.type, 9999, 2, 1);
    ASSERT_TRUE(until(t, "Tk252_death", 4));
    Task_kill(shot);
    step();
    EXPECT_EQ(t->bankNumber, r.bank);
    EXPECT_EQ(t->anime.number, r.anim);
    const TaskRef ref = Task_ref(t);
    EXPECT_GE(runUntil([&] { return !alive(ref); }, 200), 0);
    EXPECT_EQ(madeCount("Car_bomb_task"), bombs + 1);
    run(60);
  }
}

TEST_F(Tk252Test, MissilesAwardNoScoreAndCarryTheTablesHitPoints) {
  difficulty(0);
  playerAt(0, kCamX + 60, 8);
  TASK* t = launcher(0x47, 200, {1, 180, 220});
  ASSERT_GE(runUntil([&] { return !live("Tk252_Missile_Task").empty(); }, 300), 0);
  step();
  TASK* m = live("Tk252_Missile_Task").front();
  EXPECT_NE(m->attackFlags & 0x80, 0) << "no score";
  EXPECT_EQ(m->hitPoints, Level_value(t, kTk252MissileHpLevel));
  EXPECT_LT(m->posLink->vx, 0) << "towards -x";
}

}  // namespace
}  // namespace enemy_test

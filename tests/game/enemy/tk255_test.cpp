// The sidecar motorcycle (ids 0x35-0x3a) under a camera at (1000, 0): each
// variant's road as a scenario row; the gunner's aim by the folded angle, its
// volleys' timing and its missiles' turns; the jumper's soldier words when
// the machine is killed before the hand-over; the platform that never moves
// with trigger 0 and the one that crosses as a solid.
#include "game/enemy_vehicle/tk255.h"

#include <algorithm>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class SidecarTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK255_WORK* bw(TASK* t) { return Task_work<TK255_WORK>(t); }
  static TASK* spawnBike(uint16_t id, int16_t sx, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + sx), 40, words);
  }
  // The frames (from the first) at which tasks of these names were made.
  std::vector<uint32_t> madeAt(std::initializer_list<const char*> names) const {
    std::vector<uint32_t> out;
    for (const Made& m : made())
      for (const char* n : names)
        if (m.name == n) out.push_back(m.frame);
    return out;
  }
};

TEST_F(SidecarTest, EachVariantTakesItsRoad) {
  struct Row {
    uint16_t id;
    std::vector<int16_t> words;  // limit, target x, missile life, trigger
    std::vector<std::string> road;
    const char* part;  // its part, or ""
  };
  const Row rows[] = {
      {0x35,
       {50, 150, 0, 0},
       {"Tk255_drive_in", "Tk255_brake", "Tk255_stop", "Tk255_settle", "Tk255_parked"},
       "Tk255_Sidecar_Task"},
      {0x36, {0, 150, 0, 0}, {"Tk255_drive_off", "Tk255_run_off"}, ""},
      {0x37, {0, 150, 0, 0}, {"Tk255_drive_off", "Tk255_run_off"}, "Tk255_Sidecar_Task"},
      {0x38, {0, 150, 0, 0}, {"Tk255_run_and_jump", "Tk255_take_off", "Tk255_jump"}, "Tk255_Dogya_Task"},
      {0x39, {0, 150, 0, 0}, {"Tk255_platform"}, "Tk255_Mujin_Task"},
      {0x3a, {0, 150, 0, 0}, {"Tk255_platform"}, "Tk255_Dogya_Task"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    playerAt(0, kCamX + 40, 8);
    TASK* t = spawnBike(row.id, 300, {});
    for (size_t i = 0; i < row.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = row.words[i];
    const std::vector<std::string> seen = states(t, 150, "");
    EXPECT_TRUE(startsWith(seen, row.road)) << joined(seen);
    if (*row.part) {
      EXPECT_EQ(madeCount(row.part), 1) << row.part;
    }
    killAll();
    made_.clear();
    seen_.clear();
    run(2);
  }
}

TEST_F(SidecarTest, AShotMachineCrashesThrowingItsTyresItsSoldierAndItsGunnersPart) {
  playerAt(0, kCamX + 40, 8);
  TASK* t = spawnBike(0x35, 300, {50, 150, 0, 0});
  ASSERT_TRUE(until(t, "Tk255_parked", 200));
  attacker(Int16of(t->posLink->absX), 8, {-16, 0, 32, 40}, 1, 9999, 2, 1);
  const TaskRef r = Task_ref(t);
  ASSERT_TRUE(until(t, "Tk255_crash", 10));
  ASSERT_GE(runUntil([&] { return !alive(r); }, 60), 0);
  EXPECT_EQ(madeCount("EFECT_BOMB5X7"), 1);
  EXPECT_EQ(madeCount("T34_Hongkong_Task"), 1);
  EXPECT_EQ(madeCount("Tk255_Tyre_Task"), 3) << "two from the wreck, one from the sidecar";
  EXPECT_TRUE(live("Tk255_Sidecar_Task").empty());
  const std::vector<int> s = sounds();
  EXPECT_NE(std::find(s.begin(), s.end(), 61), s.end());
}

TEST_F(SidecarTest, TheGunnerAimsByTheFoldedAngleAndFiresItsAimsAnimation) {
  struct Row {
    uint8_t angle;
    uint8_t left, right;  // the aim value facing -x and +x
  };
  // The angle folded to its distance from +x: 97-128 (behind a machine
  // facing +x), 65-96, 33-64, 0-32.
  const Row rows[] = {{128, 0, 7}, {97, 0, 7}, {96, 2, 5}, {160, 2, 5}, {65, 2, 5},
                      {64, 5, 2},  {33, 5, 2}, {32, 7, 0}, {0, 7, 0},   {224, 7, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(Tk255_aim_value(r.angle, false), r.left) << int{r.angle};
    EXPECT_EQ(Tk255_aim_value(r.angle, true), r.right) << int{r.angle};
  }
  const std::pair<uint8_t, uint32_t> fire[] = {{0, 89}, {2, 90}, {5, 91}, {7, 92}};
  for (const auto& [aim, animation] : fire) EXPECT_EQ(Tk255_fire_animation(aim), animation);
}

TEST_F(SidecarTest, AParkedGunnerFiresVolleysOfItsSizeWithTheirPauses) {
  playerAt(0, kCamX + 40, 8);
  TASK* t = spawnBike(0x35, 300, {50, 150, 0, 0});
  ASSERT_TRUE(until(t, "Tk255_parked", 200));
  run(600);
  ASSERT_TRUE(alive(Task_ref(t))) << "a parked machine stays";
  EXPECT_EQ(state(t), "Tk255_parked");
  // Difficulty 3: three missiles a volley, 12 frames between shots, 100
  // between volleys, each missile of the aim at the player (aim 0: the first
  // launch).
  const std::vector<uint32_t> shots =
      madeAt({"Tk255_Missilea_Task", "Tk255_Missileb_Task", "Tk255_Missilec_Task", "Tk255_Missiled_Task"});
  ASSERT_GE(shots.size(), 6u);
  EXPECT_EQ(madeCount("Tk255_Missilea_Task"), static_cast<int>(shots.size()));
  for (size_t i = 1; i < 6; ++i) {
    const uint32_t gap = shots[i] - shots[i - 1];
    if (i % 3 == 0)
      EXPECT_GT(gap, 100u) << i;
    else
      EXPECT_LT(gap, 30u) << i;
  }
  EXPECT_GE(madeCount("Tk255_Mslsmk_F1_Task"), 6) << "a smoke at each launch";
}

TEST_F(SidecarTest, AMissileTurnsByTheGunnersShotCountAndEachSteeringStep) {
  struct Row {
    uint8_t heading, wanted;
    int8_t turn;
    uint8_t next;
  };
  // The turn step as it is, even away from the wanted heading; without one
  // the shorter way round.
  const Row rows[] = {{18, 20, 1, 19}, {18, 20, -1, 17}, {18, 20, 0, 19}, {18, 10, 0, 17},
                      {31, 2, 0, 0},   {0, 30, 0, 31},   {31, 0, 1, 0},   {2, 24, 0, 1}};
  for (const Row& r : rows)
    EXPECT_EQ(Tk255_steer(r.heading, r.wanted, r.turn), r.next) << int{r.heading} << " " << int{r.wanted};

  playerAt(0, kCamX + 40, 8);
  TASK* t = spawnBike(0x35, 300, {50, 150, 0, 0});
  ASSERT_TRUE(until(t, "Tk255_parked", 200));
  std::vector<int8_t> turns;
  std::set<TaskRef> looked;
  for (int f = 0; f < 400 && turns.size() < 4; ++f) {
    step();
    for (TASK* m : live("Tk255_Missilea_Task"))
      if (looked.insert(Task_ref(m)).second) turns.push_back(Task_work<TK255_MISSILE_WORK>(m)->turn);
  }
  // Made on the launch frame, before their first step (which may change
  // the sign at random), their turn follows the shot count: 0, 1, -1.
  ASSERT_GE(turns.size(), 3u);
  EXPECT_EQ(std::vector<int8_t>(turns.begin(), turns.begin() + 3), (std::vector<int8_t>{0, 1, -1}));
}

TEST_F(SidecarTest, TheJumpersSoldierGetsItsWordsEvenWhenTheMachineIsKilledFirst) {
  playerOut(0);
  TASK* t = spawnBike(0x38, 300, {7, 150, 9, 0});
  ASSERT_TRUE(until(t, "Tk255_jump", 200));
  step();
  const std::vector<TASK*> jumpers = live("jump_hei_task");
  ASSERT_EQ(jumpers.size(), 1u);
  const int16_t* words = bw(t)->soldier;
  // Spawn word 0, 0, the command in the high byte, the variable-1 byte, 0,
  // the missile life with the flags (model 2) in the high byte.
  EXPECT_EQ(std::vector<int16_t>(words, words + 6),
            (std::vector<int16_t>{7, 0, static_cast<int16_t>(bw(t)->command << 8), bw(t)->variable1, 0,
                                  static_cast<int16_t>(9 | (bw(t)->flags << 8))}));
  Task_kill(t);
  const TaskRef j = Task_ref(jumpers[0]);
  ASSERT_GE(runUntil([&] { return !alive(j); }, 60), 0);
  const std::vector<TASK*> soldiers = live("Tk01_Task");
  ASSERT_EQ(soldiers.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(soldiers[0]->work)[0], 7) << "its first word, which it keeps";
}

TEST_F(SidecarTest, APlatformWaitsForItsTriggerThenCrossesAsASolid) {
  for (const int16_t trigger : {0, 20}) {
    SCOPED_TRACE(trigger);
    playerAt(0, kCamX + 40, 8);
    Game_Work.stageProgress = Px(10);
    TASK* t = spawnBike(0x39, 200, {0, 500, 0, trigger});
    const int32_t x = t->posLink->absX;
    run(30);
    EXPECT_EQ(t->posLink->absX, x) << "still, unseen, short of its trigger";
    EXPECT_EQ(geoSlotsUsed(), 0);
    Game_Work.stageProgress = Px(21);
    run(30);
    if (trigger == 0) {
      EXPECT_EQ(state(t), "Tk255_platform") << "trigger 0: never";
      EXPECT_EQ(t->posLink->absX, x);
    } else {
      EXPECT_EQ(state(t), "Tk255_cross") << "it never touches the ground, yet it does not crash";
      EXPECT_LT(t->posLink->absX, x) << "across to the left";
      EXPECT_EQ(geoSlotsUsed(), 1) << "solid for the players";
    }
    killAll();
    run(2);
  }
}

}  // namespace
}  // namespace enemy_test

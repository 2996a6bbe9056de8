// The miners' dynamite, made as the throw's call makes it, under a camera at
// (1000, -56): the aim at a player 200 px off (88 to 118 px ahead, either
// facing), no fuse before the first landing and the fuse on through later
// bounces, the blast that hurts the players' side only for six frames, and a
// stick shot down that bursts with its sound and hurts no one.
#include "game/core/frame.h"
#include "game/later_enemy/saikutu.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;
constexpr int16_t kFloor = 8;

const HIT_DEF kEnemyBody{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
void victimStep(TASK* t) { Hit_regist(t); }

class DynamiteTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, -56);
  }
  // A stick thrown from a miner's hand at map (x, y), facing right or left.
  static TASK* stick(int16_t x, int16_t y, bool right) {
    TASK* t = Task_make(&Object_Parent, Saikutu_Dynamite_Task, 0, "Saikutu_Dynamite_Task");
    Pos_init(t->posLink, &Map_frame, x, y);
    if (right) t->drawFlags |= 1;
    return t;
  }
  static DYNAMITE_WORK* dw(TASK* t) { return Task_work<DYNAMITE_WORK>(t); }
  // The blast's attacks of a task, by frame.
  static std::vector<uint32_t> blastFrames(TaskRef r) {
    std::vector<uint32_t> out;
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack))
      if (e.task == r) out.push_back(e.frame);
    return out;
  }
};

TEST_F(DynamiteTest, AtAPlayer200PxOffTheStickAims88To118PxAhead) {
  for (bool right : {true, false}) {
    for (uint16_t s = 1; s <= 40; ++s) {
      seed(s);
      const int16_t x = 1100;
      playerAt(0, static_cast<int16_t>(right ? x + 200 : x - 200), kFloor);
      TASK* t = stick(x, 56, right);
      step();
      // The launch reaches the offset in 40 frames: vx = offset x 65536 / 40.
      const int32_t offset = t->posLink->vx * 40 / 65536;
      const int32_t ahead = right ? offset : -offset;
      EXPECT_GE(ahead, 88) << "seed " << s;
      EXPECT_LE(ahead, 118) << "seed " << s;
      Task_kill(t);
      run(1);
    }
  }
}

TEST_F(DynamiteTest, TheFuseBurnsFromTheFirstLandingThroughTheLaterBounces) {
  playerAt(0, 1180, kFloor);
  TASK* t = stick(1100, 56, true);
  const TaskRef r = Task_ref(t);
  int airFrames = 0, burning = 0;
  uint8_t last = 50;
  for (int f = 0; f < 120 && alive(r); ++f) {
    step();
    if (!alive(r) || state(t) == "Dynamite_explosion") break;
    if (!(dw(t)->flags & 0x04)) {
      EXPECT_EQ(dw(t)->fuse, 50) << "not yet landed";
      ++airFrames;
    } else {
      EXPECT_EQ(dw(t)->fuse, last - 1) << "one a frame, in the air or rolling";
      ++burning;
    }
    last = dw(t)->fuse;
  }
  EXPECT_GT(airFrames, 10);
  EXPECT_EQ(burning, 49) << "50 frames from the landing, then the blast";
}

TEST_F(DynamiteTest, TheBlastHurtsThePlayersSideOnlyForSixFrames) {
  playerAt(0, 1150, kFloor);
  TASK* victim = Task_make(&Object_Parent, victimStep, 0, "victim");
  Pos_init(victim->posLink, &Map_frame, 1150, kFloor);
  victim->hitDef = &kEnemyBody;
  victim->hitPoints = 100;
  TASK* t = stick(1150, 20, true);
  const TaskRef r = Task_ref(t);
  // Down at the player's feet.
  Player_Tasks[0].hitPoints = 100;
  for (int f = 0; f < 200 && alive(r); ++f) {
    if (alive(r) && dw(t)->fuse > 1) t->posLink->vx = 0;
    step();
  }
  ASSERT_FALSE(alive(r));
  const std::vector<uint32_t> frames = blastFrames(r);
  ASSERT_EQ(frames.size(), 6u);
  for (size_t k = 1; k < frames.size(); ++k) EXPECT_EQ(frames[k], frames[0] + k);
  EXPECT_EQ(Player_Tasks[0].hitStrength, 12) << "the player takes the blast";
  EXPECT_LT(Player_Tasks[0].hitPoints, 100);
  EXPECT_EQ(victim->hitPoints, 100) << "the enemies' side does not";
  EXPECT_EQ(victim->hitStrength, 0);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 61), 1);
  EXPECT_EQ(madeCount("EFECT_BOMB2X3"), 1);
}

TEST_F(DynamiteTest, AStickShotDownBurstsWithItsSoundAndHurtsNoOne) {
  playerAt(0, 1180, kFloor);
  TASK* t = stick(1100, 56, true);
  const TaskRef r = Task_ref(t);
  step();
  // The players' shot, where the stick flies.
  TASK* shot = attacker(1100, 0, {-200, 0, 400, 200}, 6, 999, 2, 1);
  run(4);
  EXPECT_FALSE(alive(r));
  Task_kill(shot);
  run(60);
  EXPECT_TRUE(blastFrames(r).empty());
  EXPECT_EQ(Player_Tasks[0].hitStrength, 0);
  EXPECT_EQ(madeCount("EFECT_BOMB2X3"), 1);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 61), 1);
}

}  // namespace
}  // namespace enemy_test

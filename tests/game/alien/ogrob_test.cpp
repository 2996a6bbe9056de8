// The Ogrob (id 0x7c) under a camera at (1000, 0), and the two facing tests
// the Ogro kinds share: the tests' bounds by facing (8 and 9 px behind, 32
// and 33 ahead, a difference that wraps at 16 bits); the Ogrob's choice by
// its target's distance; the walk-in that stops a frame past its mark; the
// two shells (the first 24 px short, the second on the target); the acid
// drop that pops into a fan of small drops, the first highest and nearest;
// the death that bursts into six blinking foot parts; and the mend: a
// shell's trail ends with its shell when the shell leaves the view.
#include "game/alien/ogrob.h"

#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000;

class OgrobTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, 0);
  }
  static OGROB_WORK* ob(TASK* t) { return Task_work<OGROB_WORK>(t); }
  // An Ogrob at screen x, walking left (word 0 = 1) unless told otherwise.
  TASK* ogrob(int16_t sx, int16_t direction = 1, int16_t mark = 0) {
    return spawnId(0x7c, static_cast<int16_t>(kCamX + sx), 8, {direction, mark});
  }
  // A player the shots pass through (no damage box).
  void ghostPlayer(int16_t sx) {
    playerAt(0, static_cast<int16_t>(kCamX + sx), 8);
    Player_Tasks[0].hitDef = nullptr;
  }
};

TEST(FacingTests, NearFrontAndTheWindowByFacingWithTheirBoundsAndTheSixteenBitWrap) {
  struct Row {
    const char* what;
    bool right;
    int16_t self, other;
    bool near;  // Ogro_Near_Front(self, other, -8): more than 8 px behind
    bool win;   // Ogro_In_Front_Window(self, other, 32, -8)
  };
  const Row rows[] = {
      {"left, 8 behind", false, 100, 108, false, true},
      {"left, 9 behind", false, 100, 109, true, false},
      {"left, 32 ahead", false, 100, 68, false, true},
      {"left, 33 ahead", false, 100, 67, false, false},
      {"right, 8 behind", true, 100, 92, false, true},
      {"right, 9 behind", true, 100, 91, true, false},
      {"right, 32 ahead", true, 100, 132, false, true},
      {"right, 33 ahead", true, 100, 133, false, false},
      // Far apart, the difference wraps: 16 px behind, 16 px ahead.
      {"left, wrapped round to 16 behind", false, 32760, -32760, true, false},
      {"right, wrapped round to 16 ahead", true, 32760, -32760, false, true},
  };
  TASK self{}, other{};
  TASK_POS sp{}, op{};
  self.posLink = &sp;
  other.posLink = &op;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    self.drawFlags = r.right ? 1 : 0;
    sp.absX = Px(r.self);
    op.absX = Px(r.other);
    EXPECT_EQ(Ogro_Near_Front(&self, &other, -8) != 0, r.near);
    EXPECT_EQ(Ogro_In_Front_Window(&self, &other, 32, -8) != 0, r.win);
  }
}

TEST_F(OgrobTest, ItsTargetsDistanceAheadChoosesItsMove) {
  struct Row {
    const char* what;
    int16_t ahead;
    int16_t timer;  // the attack timer at the first stand
    std::vector<uint16_t> rand;
    std::string wanted;
  };
  const Row rows[] = {
      {"far ahead: it walks on", 150, 0, {}, "Ogrob_walk"},
      {"80 ahead, three times in four: the shells", 80, 0, {1}, "Ogrob_shoot"},
      {"80 ahead, the fourth time: the drop", 80, 0, {4}, "Ogrob_drop_attack"},
      {"80 ahead, the timer running: it waits", 80, 30, {1}, "Ogrob_stand"},
      {"50 ahead: the drop", 50, 0, {}, "Ogrob_drop_attack"},
      {"40 ahead with room behind, the timer running: it backs off", 40, 30, {}, "Ogrob_back_walk"},
      {"40 ahead, the timer out: the attack replaces the back walk", 40, 0, {}, "Ogrob_drop_attack"},
      {"20 ahead, an even draw: it hops back", 20, 0, {2, 2}, "Ogrob_hop_back"},
      {"30 behind: it turns", -30, 0, {}, "Ogrob_turn"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TASK* t = ogrob(200);
    ghostPlayer(static_cast<int16_t>(200 - r.ahead));
    step();
    ob(t)->attackTimer = static_cast<int16_t>(r.timer + (r.timer ? 1 : 0));
    listRand(r.rand);
    step();
    EXPECT_EQ(state(t), r.wanted);
    for (TASK* k : live("Ogrob_Task")) Task_kill(k);
    run(2);
  }
}

TEST_F(OgrobTest, TheWalkInStopsOneFramePastItsMark) {
  TASK* t = ogrob(250, 1, 150);
  ASSERT_TRUE(entered(t, "Ogrob_walk_in", 2));
  ASSERT_TRUE(until(t, "Ogrob_stand", 200));
  step();
  EXPECT_EQ(sx(t), 149);
  EXPECT_EQ(t->groundSpeed, 0);
}

TEST_F(OgrobTest, TheFirstShellLands24PxShortOfTheTargetTheSecondOnIt) {
  TASK* t = ogrob(200);
  ghostPlayer(120);
  step();
  listRand({1});
  ASSERT_TRUE(until(t, "Ogrob_shoot", 3));
  std::vector<int16_t> landed;
  std::vector<TaskRef> seen, trails;
  for (int f = 0; f < 80 && landed.size() < 2; ++f) {
    step();
    for (TASK* s : live("Ogrob_Bullet_Task")) {
      const TaskRef r = Task_ref(s);
      if (state(s) == "Ogrob_shot_burst" && std::find(seen.begin(), seen.end(), r) == seen.end()) {
        seen.push_back(r);
        landed.push_back(sx(s));
      }
    }
    for (TASK* e : live("Ogrob_Bullet_Effect_Task"))
      if (std::find(trails.begin(), trails.end(), Task_ref(e)) == trails.end()) trails.push_back(Task_ref(e));
  }
  ASSERT_EQ(landed.size(), 2u);
  // Both overshoot their aim by a little: gravity is added after each move.
  EXPECT_NEAR(landed[0], 120 + 24, 4) << "short, towards the Ogrob";
  EXPECT_NEAR(landed[1], 120, 4);
  EXPECT_EQ(trails.size(), 2u) << "each with its trail";
  run(2);
  for (TaskRef e : trails) EXPECT_FALSE(alive(e)) << "the trails end with the bursts";
}

TEST_F(OgrobTest, TheAcidDropPopsWhereItLandsIntoAFanTheFirstDropHighestAndNearest) {
  TASK* t = ogrob(250);
  ghostPlayer(200);
  step();
  ASSERT_TRUE(until(t, "Ogrob_drop_attack", 3));
  ASSERT_TRUE(runUntil([&] { return !live("Ogrob_Small_Drop_Task").empty(); }, 200) >= 0);
  std::vector<TASK*> drops = live("Ogrob_Small_Drop_Task");
  // The demonstration's difficulty, one player: three drops (the ring holds
  // the last made first).
  ASSERT_EQ(drops.size(), 3u);
  std::reverse(drops.begin(), drops.end());
  const int16_t from = sx(drops[0]);
  std::vector<int16_t> highest(3, 0), first(3, 0);
  for (int f = 0; f < 40; ++f) {
    step();
    for (int i = 0; i < 3; ++i) {
      if (!alive(Task_ref(drops[i]))) continue;
      highest[i] = std::max(highest[i], my(drops[i]));
      if (!first[i] && drops[i]->animeLink->number == 28) first[i] = static_cast<int16_t>(from - sx(drops[i]));
    }
  }
  // Made in the order of the fan, the first aimed highest and nearest.
  EXPECT_GT(highest[0], highest[1]);
  EXPECT_GT(highest[1], highest[2]);
  EXPECT_GT(first[0], 0);
  EXPECT_LT(first[0], first[1]);
  EXPECT_LT(first[1], first[2]);
}

TEST_F(OgrobTest, KilledItSinksWaitsSevenFramesAndBurstsIntoSixFootPartsThatBlinkAndVanish) {
  TASK* t = ogrob(200);
  step();
  killAt(t);
  ASSERT_TRUE(entered(t, "Ogrob_death", 10));
  EXPECT_EQ(t->rideSlot & 0x0FFF, 0x0FFF) << "no longer solid for the players";
  ASSERT_TRUE(entered(t, "Ogrob_last", 40));
  int waited = 1;
  while (alive(Task_ref(t)) && state(t) == "Ogrob_last") {
    step();
    ++waited;
  }
  EXPECT_EQ(waited, 7) << "seven frames of waiting";
  step();
  ASSERT_EQ(madeCount("Ogrob_Death_Parts_Foot_Task"), 6);
  int debris = 0;
  for (TASK* d = Object_Parent.next; d && d != &Player_Tasks[0]; d = d->next)
    debris += d->step != Task_idle && d->bankNumber == 24 && std::string(d->name) != "DOG_WATER_TASK";
  EXPECT_EQ(debris, 10) << "the debris burst, all at once";
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 64), 2) << "one blast as it dies, one as it bursts";
  std::vector<TASK*> parts = live("Ogrob_Death_Parts_Foot_Task");
  ASSERT_EQ(parts.size(), 6u);
  int rightFacing = 0;
  for (TASK* p : parts) rightFacing += (p->drawFlags & 1) && mx(p) > mx(t);
  EXPECT_EQ(rightFacing, 3) << "a left-facing Ogrob's parts face away from its centre";
  TASK* p = parts[0];
  ASSERT_TRUE(runUntil([&] { return p->drawFlags & 0x80; }, 60) >= 0);
  int blinking = 0;
  while (alive(Task_ref(p))) {
    step();
    blinking += alive(Task_ref(p)) && (p->drawFlags2 & 0x08);
  }
  EXPECT_EQ(blinking, 25);
}

TEST_F(OgrobTest, AShellThatLeavesTheViewTakesItsTrailWithIt) {
  TASK* s = Task_make_child(&Object_Parent, Ogrob_Bullet_Task, 16, "Ogrob_Bullet_Task");
  Pos_init(s->posLink, &Map_frame, kCamX + 300, 100);
  // Aimed 400 px on, out of the view.
  ob(s)->aimX = Px(400);
  ob(s)->aimY = Px(200);
  step();
  std::vector<TASK*> trails = live("Ogrob_Bullet_Effect_Task");
  ASSERT_EQ(trails.size(), 1u);
  const TaskRef trail = Task_ref(trails[0]);
  const TaskRef shell = Task_ref(s);
  ASSERT_GE(runUntil([&] { return !alive(shell); }, 60), 0);
  EXPECT_NE(ob(trails[0])->target, kNoTask) << "the shell never let go of it";
  run(2);
  EXPECT_FALSE(alive(trail));
}

}  // namespace
}  // namespace alien_test

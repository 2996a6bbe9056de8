// The laser satellites (ids 0x88-0x8a) under a camera at (1000, 0): the
// homing clamp in 16 bits; a still target gets the satellite stopped above
// him (0x8a: 32 px beside); a wait of 0 fires the frame it arrives; the beam
// hurts only while its animation holds beam_on; 0x89's leg that would end
// outside the view turns back inside; the death's item; a beam the pool
// refuses counts as ended.
#include "game/later_enemy/tk341.h"

#include <set>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;

class SatelliteTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  // The beam's work is read through this too: the tests take beam_on from a Tk341_Laser_Task with
  // the same layout, so that field has to stay in TK341_WORK.
  static TK341_WORK* sw(TASK* t) { return Task_work<TK341_WORK>(t); }
  // A satellite at screen (x, y) flying at `heading`, set up by its first
  // frame.
  TASK* satellite(uint16_t id, int16_t x, int16_t y, int16_t heading, int16_t goalY = 150, int16_t item = 0) {
    // Words in order: item kind, item value, heading, 0, goal height. Only x is shifted by the
    // camera, as the camera's y is 0.
    TASK* t = spawnId(id, static_cast<int16_t>(kCamX + x), y, {item, 512, heading, 0, goalY});
    step();
    return t;
  }
  // Frame of the first match made at or after `from`, or 0 for none; a caller that subtracts a
  // later frame from that 0 wraps to a huge unsigned number, so its comparison fails.
  uint32_t madeAt(const std::string& name, uint32_t from = 0) const {
    for (const Made& m : made())
      if (m.name == name && m.frame >= from) return m.frame;
    return 0;
  }
};

TEST_F(SatelliteTest, TheHomingClampComparesIn16Bits) {
  struct Row {
    uint16_t speed;
    int16_t goal, position;
    bool fires;
    uint16_t after;
  };
  // The speed is held against the distance times 64, cut to 16 bits. 40 px give 2560, below 3276,
  // so it clamps; 100 px give 6400 and it doesn't. 1024 px give 65536, which wraps to 0, and 1030
  // px give 65920, which wraps to 384, so a far goal clamps as if it were near.
  const Row rows[] = {
      {3276, 100, 0, false, 3276}, {3276, 40, 0, true, 2560},  {3276, 10, 60, true, 3200},
      {1000, 1024, 0, true, 0},    {1000, 1030, 0, true, 384}, {500, 3, 3, true, 0},
  };
  for (const Row& r : rows) {
    uint16_t s = r.speed;
    EXPECT_EQ(Tk341_speed_clamp(s, r.goal, r.position), r.fires) << r.goal;
    EXPECT_EQ(s, r.after) << r.goal;
  }
}

TEST_F(SatelliteTest, AStillTargetHasItStopAboveHimOrBesideHimBeforeItFires) {
  for (const uint16_t id : {0x88, 0x8a}) {
    SCOPED_TRACE(id);
    playerAt(0, kCamX + 200, 8);
    // Starts 20 px left of the view and flies right, towards the player at screen x 200.
    TASK* t = satellite(id, -20, 200, 0);
    ASSERT_TRUE(reaches(t, "Tk341_home", 100)) << joined(entered(t, 1));
    ASSERT_TRUE(reaches(t, "Tk341_fire", 100)) << joined(entered(t, 1));
    // Read from the work because its sign may go either way; the stopping place below is checked
    // against the side actually taken.
    const int16_t offset = sw(t)->offset_x;
    EXPECT_EQ(std::abs(offset), id == 0x8a ? 32 : 0);
    EXPECT_LT(std::abs(sx(t) - (200 + offset)), 3);
    EXPECT_LT(std::abs(t->posLink->vx), Px(1)) << "braked";
    ASSERT_TRUE(reaches(t, "Tk341_leave", 200)) << "after its one beam";
    Task_kill(t);
    run(2);
  }
}

TEST_F(SatelliteTest, AWaitOfZeroFiresTheFrameItArrives) {
  for (const int16_t wait : {0, 5}) {
    SCOPED_TRACE(wait);
    playerAt(0, kCamX + 200, 8);
    TASK* t = satellite(0x88, -20, 200, 0);
    // Set after the set-up frame that satellite() has already run, and before the arrival that
    // uses it.
    sw(t)->wait = wait;
    ASSERT_TRUE(reaches(t, "Tk341_arrived", 200));
    const uint32_t arrived = Frame_counter;
    ASSERT_TRUE(reaches(t, "Tk341_fire", 20));
    step();
    // The beam is made on the frame after the arrival when the wait is 0, and a wait of 5 makes it
    // 6 frames after.
    EXPECT_EQ(madeAt("Tk341_Laser_Task", arrived) - arrived, static_cast<uint32_t>(1 + wait));
    Task_kill(t);
    run(2);
  }
}

TEST_F(SatelliteTest, TheBeamHurtsOnlyWhileItsAnimationHoldsBeamOn) {
  playerAt(0, kCamX + 200, 8);
  TASK* t = satellite(0x88, -20, 200, 0);
  ASSERT_TRUE(reaches(t, "Tk341_fire", 200));
  enemy::Enemy_record_start();
  std::vector<int> on;  // per frame of the beam: beam_on, and whether it attacked
  // Count of records already seen, so each pass looks only at the attacks its own step added. The
  // name hides the fixture's events() here, hence the call to Enemy_recorded().
  size_t events = 0;
  int hits = 0;
  for (int f = 0; f < 60 && state(t) == "Tk341_fire"; ++f) {
    step();
    const std::vector<TASK*> beams = live("Tk341_Laser_Task");
    const auto attacks = enemy::Enemy_recorded();
    int attacked = 0;
    for (size_t i = events; i < attacks.size(); ++i)
      if (attacks[i].kind == enemy::EnemyEvent::kAttack) {
        ++attacked;
        hits += attacks[i].a != 0;
        EXPECT_EQ(attacks[i].box.y, -160);
      }
    events = attacks.size();
    // Frames with no live beam are left out of `on`, so the zeros counted below belong to the
    // beam's own animation.
    if (!beams.empty()) {
      EXPECT_EQ(attacked, sw(beams[0])->beam_on ? 1 : 0) << "frame " << f;
      on.push_back(sw(beams[0])->beam_on);
    }
  }
  EXPECT_EQ(std::count(on.begin(), on.end(), 1), 20) << "the beam's middle";
  EXPECT_GE(std::count(on.begin(), on.end(), 0), 6) << "its rise and fall";
  EXPECT_EQ(hits, 20) << "the player under it is struck";
}

TEST_F(SatelliteTest, ThePatrolsLegThatWouldEndOutsideTheViewTurnsBackInside) {
  struct Row {
    int16_t x, target;
    bool turned;
  };
  // A short leg points away from the target: from 200 with the target at 120 it goes right and has
  // room. From 300 the same rule leads out on the right, from 20 with the target at 40 out on the
  // left, so both get a long leg the other way.
  for (const Row& r : {Row{300, 290, true}, Row{200, 120, false}, Row{20, 40, true}}) {
    SCOPED_TRACE(r.x);
    playerAt(0, static_cast<int16_t>(kCamX + r.target), 8);
    TASK* t = satellite(0x89, r.x, 200, 192, 150);
    ASSERT_TRUE(reaches(t, "Tk341b_leg", 100)) << joined(entered(t, 1));
    sw(t)->wait = 30;
    step();
    const TK341_WORK* w = sw(t);
    if (r.turned) {
      EXPECT_EQ(w->zig, 0);
      EXPECT_GE(std::abs(w->leg), 64) << "a long leg";
      EXPECT_EQ(w->leg<0, r.x> 160) << "pointing back inside";
    } else {
      EXPECT_EQ(w->zig, 255);
      EXPECT_LE(std::abs(w->leg), 42) << "a short leg";
      EXPECT_EQ(w->leg < 0, r.x < r.target) << "negated left of the target";
    }
    // The goal was set from the position before this frame's move, so the whole pixels of that
    // move are taken off again. The shift rounds down, also for a speed to the left.
    EXPECT_EQ(w->leg_goal_x, sx(t) - (t->posLink->vx >> 16) + w->leg) << "the goal its length away";
    Task_kill(t);
    run(2);
  }
}

TEST_F(SatelliteTest, ItDiesIntoABlastLeavingItsItemStill) {
  enemy::Enemy_record_start();
  TASK* t = satellite(0x8a, 100, 200, 0, 150, 4);
  attacker(Int16of(t->posLink->absX), Int16of(t->posLink->absY), {-40, -40, 80, 80}, 1, 999, 2, 1000);
  run(3);
  EXPECT_EQ(state(t), "Tk341_death");
  const auto items = events(enemy::EnemyEvent::kItem);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].words[0], 4);
  const std::vector<TASK*> drops = live("Item_Task");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]->posLink->vx, 0);
  const std::vector<int> s = sounds();
  EXPECT_NE(std::find(s.begin(), s.end(), 61), s.end());
}

TEST_F(SatelliteTest, ABeamThePoolRefusesCountsAsEnded) {
  for (const uint16_t id : {0x88, 0x89}) {
    SCOPED_TRACE(id);
    playerAt(0, kCamX + 200, 8);
    TASK* t = satellite(id, id == 0x88 ? -20 : 200, 200, id == 0x88 ? 0 : 192, 150);
    if (id == 0x89) {
      ASSERT_TRUE(reaches(t, "Tk341b_leg", 100));
      sw(t)->wait = 1;
    }
    // Applied only once the satellite has its own task, so that the beam is what gets refused.
    poolPressure(10);
    std::vector<std::string> seen = entered(t, 400);
    EXPECT_EQ(madeCount("Tk341_Laser_Task"), 0);
    const std::string after = id == 0x88 ? "Tk341_leave" : "Tk341b_leg";
    // The search for the next state starts at the firing one, since 0x89 is in Tk341b_leg before
    // it stops as well, and an earlier leg would prove nothing.
    const auto fire = std::find(seen.begin(), seen.end(), id == 0x88 ? "Tk341_fire" : "Tk341b_stop");
    ASSERT_NE(fire, seen.end()) << joined(seen);
    EXPECT_NE(std::find(fire, seen.end(), after), seen.end()) << joined(seen);
    // Released before the next round, whose satellite needs a free task.
    releasePool();
    if (alive(Task_ref(t))) Task_kill(t);
    run(2);
  }
}

}  // namespace
}  // namespace enemy_test

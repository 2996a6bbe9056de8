// The helicopter line (id 0x53) under a camera at (1000, 0) with a player
// under its loop: a launch every 15 frames, the loops that never end, the
// head alone diving and firing, the bonus chain when the leader of an intact
// line is shot (pop-ups, scatter bombs, shrinking blasts), a plain fall when
// any other goes first, the move-up one slot a frame, no fire for 30 frames
// after the head dies, and the pool refusing a move control or a helicopter
// (the mend: a refused helicopter no longer loses the line's bonus).
#include <algorithm>

#include "game/core/motion.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

// Drives one helicopter line at a time through a simulated game and checks what its tasks do frame
// by frame. A test spawns the controller with line(), waits in launched() until it patrols, then
// may place a hit with shoot(), so those calls must come in that order. Tasks are looked up afresh
// by name and slot, while makes, sounds and award events are read from the fixture's record, whose
// frame numbers give the timings. The last two tests squeeze the task pool for the single frame in
// which a launch falls due.
constexpr int16_t kCamX = 1000;

class LineTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
    playerAt(0, kCamX + 160, 8);
  }
  // The second word picks the loop's shape and the third the number of helicopters. Each call
  // overwrites controller_, so a test that spawns several lines must kill the old controller
  // first.
  TASK* line(std::initializer_list<int16_t> words = {128, 1, 5, 0}) {
    TASK* t = spawnId(0x53, kCamX + 340, 128, words);
    controller_ = Task_ref(t);
    return t;
  }
  TASK* controller() { return Task_from(controller_); }
  TK254C_WORK* cw() { return Task_work<TK254C_WORK>(controller()); }
  static TK254_WORK* hw(TASK* t) { return Task_work<TK254_WORK>(t); }
  static TK254C_MOVE_WORK* mw(TASK* t) { return Task_work<TK254C_MOVE_WORK>(t); }
  // The line's helicopter of a slot, or null.
  static TASK* heli(int slot) {
    // A shot helicopter can still be live under the same name and slot, so the state decides. The
    // rfind at 0 is a starts-with test: "Tk254_fall" fails it because its sixth character is an
    // underscore, not c.
    for (TASK* h : live("Tk254c_Heri_Task"))
      if (hw(h)->slot == slot && h->step != Task_idle && state(h).rfind("Tk254c_", 0) == 0 &&
          state(h) != "Tk254c_bonus")
        return h;
    return nullptr;
  }
  static TASK* mover(int slot) {
    for (TASK* m : live("Tk254c_Move_Control_Task"))
      if (mw(m)->slot == slot) return m;
    return nullptr;
  }
  // Every launch made, the controller patrolling.
  void launched(int count) {
    // madeCount covers the whole recording and is compared for equality, so this suits only the
    // first line a test spawns.
    ASSERT_GE(
        runUntil(
            [&] { return madeCount("Tk254c_Move_Control_Task") == count && state(controller()) == "Tk254c_patrol"; },
            200),
        0);
    step();
  }
  // One hit of the players' on the slot's helicopter (the attack tests the
  // frame just run), once no other of the line is near enough to be hit too.
  void shoot(int slot) {
    TASK* h = heli(slot);
    ASSERT_NE(h, nullptr);
    const auto alone = [&] {
      // Another helicopter blocks the shot only when it is close on both axes: one 47 px across
      // and 60 px up does not.
      for (TASK* o : live("Tk254c_Heri_Task"))
        if (o != h && std::abs(Int16of(Sub32(o->posLink->absX, h->posLink->absX))) < 48 &&
            std::abs(Int16of(Sub32(o->posLink->absY, h->posLink->absY))) < 56)
          return false;
      return true;
    };
    ASSERT_GE(runUntil(alone, 200), 0);
    // The position is read after the wait, so the 4 by 4 box sits on the helicopter where it is
    // now. The 9999 far exceeds its hit points, so one hit is enough.
    attacker(Int16of(h->posLink->absX), Int16of(h->posLink->absY), {-2, -2, 4, 4}, 1, 9999, 2, 1000);
  }
  std::vector<std::pair<int, int>> awards() const {
    std::vector<std::pair<int, int>> out;
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAward)) out.push_back({e.a, e.b});
    return out;
  }
  TaskRef controller_ = kNoTask;
};

TEST_F(LineTest, TheLineLaunchesEvery15FramesAndOnlyTheFirstComesOnWithItsSound) {
  line();
  // Five launches 15 frames apart span 60 frames, so 100 leaves room for the approach to the
  // first.
  run(100);
  std::vector<uint32_t> movers, helis;
  for (const Made& m : made()) {
    if (m.name == "Tk254c_Move_Control_Task") movers.push_back(m.frame);
    if (m.name == "Tk254c_Heri_Task") helis.push_back(m.frame);
  }
  ASSERT_EQ(movers.size(), 5u);
  for (size_t i = 1; i < movers.size(); ++i) EXPECT_EQ(movers[i] - movers[i - 1], 15u);
  EXPECT_EQ(helis, movers) << "each move control makes its helicopter at once";
  for (int slot = 0; slot < 5; ++slot) {
    ASSERT_NE(heli(slot), nullptr) << slot;
    EXPECT_EQ(heli(slot)->objectId, 0x53);
    EXPECT_EQ(heli(slot)->parent, mover(slot));
  }
  EXPECT_EQ(Pal_node(heli(0)->palSlot).palette, 346) << "the leader's colours";
  EXPECT_EQ(Pal_node(heli(1)->palSlot).palette, 5313);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 121), 1);
  EXPECT_EQ(cw()->live, 5);
  EXPECT_EQ(state(controller()), "Tk254c_patrol");
}

TEST_F(LineTest, TheLoopsNeverEndAndEachHelicopterClosesAnEighthOfItsGapAFrame) {
  for (const int16_t shape : {0, 1, 2, 7}) {
    SCOPED_TRACE(shape);
    line({128, shape, 2, 0});
    run(2000);
    for (int slot = 0; slot < 2; ++slot) {
      TASK* m = mover(slot);
      ASSERT_NE(m, nullptr);
      const MOTION_WORK* motion = Task_work<MOTION_WORK>(m);
      EXPECT_NE(motion->position, 0u) << "a path that ended would stand on the stop";
      TASK* h = heli(slot);
      ASSERT_NE(h, nullptr);
      // The shift takes an eighth of the fixed-point gap, so 80 px gives 10 px a frame. Equality
      // after the frame also shows that neither position moved once the speed was set.
      EXPECT_EQ(h->posLink->vx, Sub32(m->posLink->absX, h->posLink->absX) >> 3);
      EXPECT_EQ(h->posLink->vy, Sub32(m->posLink->absY, h->posLink->absY) >> 3);
    }
    // Slots start at 0 again for every shape, so the old move controls must be gone or mover()
    // could return one of them on the next pass.
    Task_kill(controller());
    run(300);
    EXPECT_TRUE(live("Tk254c_Move_Control_Task").empty()) << "the move controls end with their controller";
  }
}

TEST_F(LineTest, OnlyTheHeadDivesOnAPlayerBelowAndFiresItsBurst) {
  line();
  launched(5);
  std::map<int, std::vector<std::string>> seen;
  for (int f = 0; f < 1500; ++f) {
    step();
    for (int slot = 0; slot < 5; ++slot)
      if (TASK* h = heli(slot))
        if (seen[slot].empty() || seen[slot].back() != state(h)) seen[slot].push_back(state(h));
  }
  const std::vector<std::string> cycle = {"Tk254c_follow", "Tk254c_dive", "Tk254c_shoot", "Tk254c_level_off",
                                          "Tk254c_follow"};
  // The three-iterator std::equal does not check the second range's length, so the size has to be
  // asserted first.
  ASSERT_GE(seen[0].size(), cycle.size());
  EXPECT_TRUE(std::equal(cycle.begin(), cycle.end(), seen[0].begin()));
  for (int slot = 1; slot < 5; ++slot) EXPECT_EQ(seen[slot], std::vector<std::string>{"Tk254c_follow"}) << slot;
  EXPECT_GE(madeCount("Tk254_Gunefct_Task"), 9);
}

TEST_F(LineTest, TheHeadsBurstIsItsShotsAndOneMore) {
  line();
  launched(5);
  ASSERT_GE(runUntil([&] { return heli(0) && state(heli(0)) == "Tk254c_shoot"; }, 1500), 0);
  // Marks the end of the record, so that flashes made before this burst are not counted.
  const size_t before = made().size();
  ASSERT_GE(runUntil([&] { return state(heli(0)) != "Tk254c_shoot"; }, 200), 0);
  int flashes = 0;
  for (size_t i = before; i < made().size(); ++i) flashes += made()[i].name == "Tk254_Gunefct_Task";
  EXPECT_EQ(flashes, 9) << "difficulty 3, column 0: 8 shots, and one more";
  EXPECT_EQ(cw()->fire, 0) << "spent";
}

TEST_F(LineTest, ShootingTheLeaderOfAnIntactLineBurstsItAllOneEverySixFramesForGrowingAwards) {
  line();
  launched(5);
  run(20);
  shoot(0);
  // The count starts when the hit is placed, not when it lands. Only differences between awards
  // are compared, so that offset cancels out.
  const uint32_t shot = Frame_counter;
  // The fifth burst comes 4 x 6 = 24 frames after the first, well within 60.
  run(60);
  EXPECT_EQ(awards(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}));
  std::vector<uint32_t> at;
  for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAward)) at.push_back(e.frame - shot);
  ASSERT_EQ(at.size(), 5u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 6u);
  // Four bombs for each of the five helicopters.
  EXPECT_EQ(madeCount("Tobichiri_Bomb_Ctrl_Task"), 20);
  EXPECT_FALSE(alive(controller_)) << "the chain has passed the last slot";
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 61), 5);
  EXPECT_EQ(std::count(s.begin(), s.end(), 62), 0) << "none fell";
}

TEST_F(LineTest, EachScatterBombBlastsFourTimesSmallerAndSmaller) {
  line({128, 1, 1, 0});
  launched(1);
  // In the middle of the view, so that no bomb leaves it.
  ASSERT_GE(runUntil([&] { return std::abs(sx(heli(0)) - 160) < 40 && std::abs(sy(heli(0)) - 140) < 40; }, 500), 0);
  shoot(0);
  std::map<TaskRef, std::vector<int>> zooms;  // by bomb
  for (int f = 0; f < 40; ++f) {
    step();

    for (TASK* b : live("EFECT_BOMB2X3"))
      if (b->parent && b->parent->name && std::string(b->parent->name) == "Tobichiri_Bomb_Ctrl_Task") {
        // Only changes of size are kept, so a blast that holds its size over several frames counts
        // once. The four sizes expected below fall by 44 each time.
        std::vector<int>& z = zooms[Task_ref(b->parent)];
        if (z.empty() || z.back() != b->zoomByteX) z.push_back(b->zoomByteX);
      }
  }
  ASSERT_EQ(zooms.size(), 4u);
  for (const auto& [bomb, z] : zooms) EXPECT_EQ(z, (std::vector<int>{255, 211, 167, 123}));
  EXPECT_TRUE(live("Tobichiri_Bomb_Ctrl_Task").empty());
}

TEST_F(LineTest, AnyOtherShotFirstOnlyFallsAndTheLeaderLaterFallsToo) {
  line();
  launched(5);
  run(20);
  shoot(2);
  run(3);
  EXPECT_TRUE(awards().empty());
  EXPECT_EQ(cw()->live, 4);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 62), 1) << "it falls";
  run(30);
  // Taken before the shot because heli(0) no longer finds the leader once it is in its fall state.
  const TaskRef r = Task_ref(heli(0));
  shoot(0);
  run(2);
  EXPECT_EQ(state(Task_from(r)), "Tk254_fall");
  // A chain would have needed only 24 frames to pass all five slots, so silence over 60 shows that
  // none started.
  run(60);
  EXPECT_TRUE(awards().empty()) << "the leader's bonus is lost for the rest of the line";
  EXPECT_TRUE(alive(controller_));
}

TEST_F(LineTest, TheNextMovesUpASlotAFrameAndTheHeadsDeathWithdrawsFireFor30Frames) {
  line();
  launched(5);
  run(20);
  shoot(1);
  step();
  const uint32_t killed = Frame_counter;
  TASK* m1 = mover(1);
  TASK* m2 = mover(2);
  TASK* m3 = mover(3);
  ASSERT_TRUE(m1 && m2 && m3);
  std::vector<uint32_t> moved(5, 0);
  for (int f = 0; f < 5; ++f) {
    // A helicopter keeps its own slot number when it moves up; only its moveControl changes. Slot
    // 2's is therefore found by its old number, now following mover(1).
    step();
    for (int slot = 2; slot < 5; ++slot)
      if (TASK* h = heli(slot))
        if (!moved[slot] && Task_from(hw(h)->moveControl) == mover(slot - 1)) moved[slot] = Frame_counter - killed;
  }
  EXPECT_EQ(moved[2], 1u);
  EXPECT_EQ(moved[3], 2u);
  EXPECT_EQ(moved[4], 3u);
  EXPECT_EQ(mw(m1)->vacancy, 0) << "filled again";

  // The head dies: fire is withdrawn, then comes back after 30 frames.
  ASSERT_GE(runUntil([&] { return cw()->fire == 1; }, 200), 0) << "the fire pause passes";
  shoot(0);
  step();
  step();
  const uint32_t head = Frame_counter;
  EXPECT_EQ(cw()->fire, 0);
  uint32_t back = 0;
  for (int f = 0; f < 60 && !back; ++f) {
    step();
    if (cw()->fire) back = Frame_counter - head;
  }
  // Counted from the second frame after the shot: 30 frames without fire, then fire seen on the
  // 31st. If it never returned, back would stay 0 and fail here.
  EXPECT_EQ(back, 31u);
}

TEST_F(LineTest, ARefusedMoveControlShortensTheLineAndItsBonusStillRuns) {
  line();
  ASSERT_GE(runUntil([&] { return madeCount("Tk254c_Move_Control_Task") == 2; }, 100), 0);
  // The third launch is due 15 frames after the second, so the pressure set after 14 covers
  // exactly the frame that tries it.
  run(14);
  poolPressure(16);
  step();
  releasePool();
  EXPECT_EQ(madeCount("Tk254c_Move_Control_Task"), 2);
  // The count drops from 5 to the 2 already made and the controller goes straight to patrol,
  // without trying the launch again. The bonus chain then stops after slot 1.
  EXPECT_EQ(cw()->count, 2);
  EXPECT_EQ(state(controller()), "Tk254c_patrol");
  run(40);
  shoot(0);
  run(20);
  EXPECT_EQ(awards(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
}

TEST_F(LineTest, ARefusedHelicopterLeavesItsSlotVacantWithoutLosingTheLinesBonus) {
  line();
  ASSERT_GE(runUntil([&] { return madeCount("Tk254c_Move_Control_Task") == 1; }, 100), 0);
  run(14);
  // One more than the 16 that refuses a move control: here the move control is made, and the
  // helicopter it asks for in the same frame is refused.
  poolPressure(17);
  step();
  releasePool();
  ASSERT_EQ(madeCount("Tk254c_Move_Control_Task"), 2);
  EXPECT_EQ(madeCount("Tk254c_Heri_Task"), 1);
  EXPECT_EQ(mw(mover(1))->vacancy, 255);
  EXPECT_EQ(cw()->refused, 1);
  launched(5);
  // Four live and one refused make up the count of 5. A helicopter shot down also leaves live at 4
  // but costs the bonus, so the refused counter is what sets the two cases apart.
  EXPECT_EQ(cw()->live, 4);
  EXPECT_EQ(cw()->count, 5);
  run(20);
  shoot(0);
  run(40);
  // Every slot up to the count comes due; the vacant one has nothing to burst.
  EXPECT_EQ(awards(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 4}, {1, 5}}));
}

}  // namespace
}  // namespace enemy_test

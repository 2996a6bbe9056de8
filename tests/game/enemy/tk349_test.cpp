// The flying gunners (ids 0x66, 0x67) under a camera at (1000, 0): the lone
// gunner's arrival by its lines and its height, its volleys by `mode` and its
// leave, falling on from a dive; the growth out of the depth by zoom and fade
// and the shrink; no bullet while its enemy has no target; the formation's
// followers keeping their spacing; the linked line dying one member every 8
// frames behind a shot one; and the mends: a gun delay of 0 waits 65535
// frames (kept), an extent below 0 and a course past 37 clamped and logged
// once, a gun the pool refuses counted as reported.
#include "game/later_enemy/tk349.h"

#include <algorithm>
#include <map>

#include "game/core/palette.h"
#include "tests/game/enemy/enemy_fixture.h"
#include "tests/support/logtap.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

// Spawns the two flying gunner ids, steps the game frame by frame and checks what the tasks
// become: 0x66 is a lone gunner, 0x67 a leader that makes its own followers. A test places the
// player, spawns an enemy with its parameter words, steps, then reads state, position and the
// fixture's record of made tasks. World x is screen x plus the camera's 1000, and y grows upwards,
// so a negative vy falls. The record keeps growing within a test, so several counts are taken as
// differences.
constexpr int16_t kCamX = 1000;

class FlyerTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
    // The log is emptied before the test body runs, so logged() sees only what this test caused.
    kz6test::logLines().clear();
  }
  static FLYER_WORK* fw(TASK* t) { return Task_work<FLYER_WORK>(t); }
  // Words: drop kind, drop, course, mode, extent, look, pause, gun delay.
  static TASK* flyer(uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), y, words);
  }
  // The formation's members in the order they were made (the leader first).
  std::vector<TaskRef> members(TASK* leader) const {
    // The leader is put in by hand because followers alone are made under the hentai name.
    // Followers of an earlier formation in the same test are collected too, so with two formations
    // only the tail of the list belongs to the newer one.
    std::vector<TaskRef> out{Task_ref(leader)};
    for (const Made& m : made())
      if (m.name == "Tk349b_hentai_task") out.push_back(m.ref);
    return out;
  }
  int logged(const std::string& text) const {
    int n = 0;
    // Counts lines that begin with the text. A match further along a line does not count, and
    // whatever follows the prefix is ignored.
    for (const std::string& l : kz6test::logLines()) n += l.find(text) == 0;
    return n;
  }
};

TEST_F(FlyerTest, TheArrivalFollowsTheViewsLinesAndTheHeightOverTheTarget) {
  struct Row {
    int16_t sy;
    int32_t vy;
    int32_t above;
    bool arrived;
  };
  const int16_t extent = 10;
  // The upper line (192) counts when level or climbing, the lower line (48) when falling; 49 is
  // one pixel short. Between the lines the height decides, on both sides of the target: 10 and -3
  // lie within the extent of 10, while 11 and -50 do not.
  const Row rows[] = {
      {192, 0, 300, true},      {192, Px(1), 300, true}, {192, -Px(1), 300, false},
      {48, -Px(1), 300, true},  {48, Px(1), -50, false}, {120, 0, 10, true},
      {120, -Px(1), 11, false}, {120, Px(2), -3, true},  {49, -Px(1), 300, false},
  };
  for (const Row& r : rows) EXPECT_EQ(Tk349_arrived(r.sy, r.vy, r.above, extent), r.arrived) << r.sy << " " << r.above;
}

TEST_F(FlyerTest, TheLoneGunnerFiresItsVolleysAndLeavesFallingOnFromADive) {
  struct Row {
    int16_t mode;
    int volleys;
  };
  for (const Row& r : {Row{1, 1}, Row{2, 2}}) {
    SCOPED_TRACE(r.mode);
    playerAt(0, kCamX + 160, 8);
    // The gunner dives from 230 onto a player at height 8. At the lower line it is still 48 - 8 =
    // 40 px above the target, beyond its extent of 10, so the line ends the approach and not the
    // height.
    TASK* t = flyer(0x66, 160, 230, {0, 0, 12, r.mode, 10, 0});
    ASSERT_TRUE(reaches(t, "Tk349a_wait", 100)) << joined(entered(t, 1));
    EXPECT_LE(sy(t), 48) << "down to the lower line";
    // Marks the end of the record on arrival, so the bullets counted below are those made between
    // the wait and the leave.
    const size_t from = made().size();
    ASSERT_TRUE(reaches(t, "Tk349a_leave", 400)) << joined(entered(t, 1));
    int bullets = 0;
    for (size_t i = from; i < made().size(); ++i) bullets += made()[i].name == "Tk349_tama_task";
    EXPECT_EQ(bullets, 3 * r.volleys) << "three shots a volley";
    // Read as the leave state is entered, before another frame runs, so the comparison after
    // step() shows that leaving does not change the fall.
    const int32_t vy = t->posLink->vy;
    step();
    EXPECT_LT(vy, 0);
    EXPECT_EQ(t->posLink->vy, vy) << "it keeps falling";
    run(60);
    EXPECT_FALSE(alive(Task_ref(t))) << "off the screen";
  }
}

TEST_F(FlyerTest, LevelFlightAboveItsHeightNeverArrives) {
  struct Row {
    int16_t targetY;
    bool arrives;
  };
  // Course 0 stays at height 150, between the two lines, so only the height can stop it: 150 - 8 =
  // 142 is outside the extent of 10, 150 - 145 = 5 is inside.
  for (const Row& r : {Row{8, false}, Row{145, true}}) {
    SCOPED_TRACE(r.targetY);
    playerAt(0, kCamX + 200, r.targetY);
    TASK* t = flyer(0x66, -10, 150, {0, 0, 0, 1, 10, 0});
    // Taken before the run, because the gunner that never arrives is gone by the end of it.
    const TaskRef ref = Task_ref(t);
    const std::vector<std::string> seen = entered(t, 200);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Tk349a_wait"), r.arrives ? 1 : 0) << joined(seen);
    if (!r.arrives) {
      EXPECT_FALSE(alive(ref)) << "it flies off the screen";
    }
    // The gunner that arrived may still be in play and must not carry over into another row.
    if (alive(ref)) Task_kill(t);
    run(30);
  }
}

TEST_F(FlyerTest, OutOfTheDepthItGrowsAndFadesInThenShrinksAway) {
  playerAt(0, kCamX + 160, 8);
  TASK* t = flyer(0x66, 200, 150, {0, 0, 16, 1, 10, 0});
  std::vector<int> zooms, steps;
  for (int f = 0; f < 8; ++f) {
    step();
    zooms.push_back(t->zoomByteX);
    steps.push_back(Pal_node(t->palSlot).step);
  }
  // The zoom grows by 32 a frame; the eighth step would make 256, which a byte cannot hold, so it
  // stops at 255. The palette step falls by 4 from 32 over the same eight frames, so size and fade
  // finish together.
  EXPECT_EQ(zooms, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 255}));
  EXPECT_EQ(steps, (std::vector<int>{28, 24, 20, 16, 12, 8, 4, 0}));
  EXPECT_FALSE(t->drawFlags & 1) << "right of the centre it faces left";
  ASSERT_TRUE(reaches(t, "Tk349a_leave", 300));
  zooms.clear();
  const TaskRef ref = Task_ref(t);
  for (int f = 0; f < 12 && alive(ref); ++f) {
    step();
    // The step may have ended the task, so the zoom is read only while the reference is still
    // alive.
    if (alive(ref)) zooms.push_back(t->zoomByteX);
  }
  // Shrinking takes 32 a frame from 255: seven steps leave 255 - 224 = 31, and the eighth would go
  // below 0, which is where the task ends.
  EXPECT_EQ(zooms, (std::vector<int>{223, 191, 159, 127, 95, 63, 31}));
  EXPECT_FALSE(alive(ref));
}

TEST_F(FlyerTest, NoBulletFliesWhileItsEnemyHasNoTarget) {
  for (const bool target : {true, false}) {
    SCOPED_TRACE(target);
    enemy::Enemy_record_start();
    playerAt(0, kCamX + 160, 8);
    TASK* t = flyer(0x66, 160, 230, {0, 0, 12, 1, 10, 0});
    ASSERT_TRUE(reaches(t, "Tk349a_wait", 100));
    // The target is taken away only after the arrival, so both rows fly the same approach and
    // differ just in what the volley finds.
    if (!target) playerOut(0);
    int flying = 0;
    for (int f = 0; f < 120; ++f) {
      step();
      // Adds one for a moving bullet on each frame it is seen, so the sum is no bullet count and
      // is only compared with 0. Without a target the bullets are still made but keep zero
      // velocity.
      for (TASK* b : live("Tk349_tama_task")) flying += b->posLink->vx != 0 || b->posLink->vy != 0;
    }
    EXPECT_GE(madeCount("Tk349_tama_task"), 3) << "the gun fires its volley";
    EXPECT_EQ(flying > 0, target);
    if (alive(Task_ref(t))) Task_kill(t);
    run(60);
  }
}

TEST_F(FlyerTest, EachFollowerStartsWhenTheFormationHasFlownItsSpacing) {
  playerAt(0, kCamX + 160, 8);
  TASK* leader = flyer(0x67, -10, 150, {0, 0, 0, 0, 4, 0, 10, 4});
  step();
  // One step is enough for the whole formation to exist; the followers are made together and then
  // wait for their turn to start.
  const std::vector<TaskRef> m = members(leader);
  ASSERT_EQ(m.size(), 5u) << "extent 4: five members";
  for (TaskRef r : m) ASSERT_EQ(fw(Task_from(r))->count, 1);
  // The fifth member starts after 4 * 40 = 160 px, about 27 frames at 6 px, so 40 more frames have
  // everyone moving while the leader is still in view.
  run(40);
  // Course 0: straight right at 6 px a frame; 40 px apart.
  for (size_t k = 1; k < m.size(); ++k) {
    TASK* a = Task_from(m[k - 1]);
    TASK* b = Task_from(m[k]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(state(b), "Tk349b_follow");
    // The distance flown grows in steps of 6, so 40 is first passed at 7 * 6 = 42. One frame's
    // travel is the tolerance.
    EXPECT_NEAR(Int16of(a->posLink->absX) - Int16of(b->posLink->absX), 40, 6) << k;
    EXPECT_EQ(fw(b)->delay, fw(a)->delay + 4) << "the gun's delay share grows by place";
  }
  EXPECT_EQ(madeCount("Tk349b_atk_task"), 5) << "a gun each";
}

TEST_F(FlyerTest, InALinkedFiveTheMembersBehindAShotOneDieEightFramesApart) {
  playerAt(0, kCamX + 160, 8);
  // Course 18: left, then round a full circle, all in view.
  TASK* leader = flyer(0x67, 300, 150, {0, 0, 18, 1, 4, 0, 10, 4});
  run(40);
  const std::vector<TaskRef> m = members(leader);
  ASSERT_EQ(m.size(), 5u);
  for (TaskRef r : m) ASSERT_TRUE(alive(r));
  TASK* third = Task_from(m[2]);
  attacker(Int16of(third->posLink->absX), Int16of(third->posLink->absY), {-8, -8, 16, 16}, 1, 999, 2, 1000, 1);
  std::map<size_t, uint32_t> died;
  for (int f = 0; f < 40; ++f) {
    step();
    // Keeps the first frame on which a member is seen dying or relaying. An ended member reads as
    // an empty state, so it must be caught in one of those two states before its task goes.
    for (size_t k = 0; k < m.size(); ++k)
      if (!died.count(k)) {
        const std::string s = alive(m[k]) ? state(Task_from(m[k])) : "";
        if (s == "Tk349_death" || s == "Tk349b_relay") died[k] = Frame_counter;
      }
  }
  ASSERT_TRUE(died.count(2)) << "the third is shot";
  ASSERT_TRUE(alive(m[0]) && alive(m[1]) && alive(m[2]));
  EXPECT_EQ(state(Task_from(m[2])), "Tk349b_relay") << "and flies on unseen";
  ASSERT_TRUE(died.count(3) && died.count(4));
  // Measured from the hit member, not from the attack, so the frames the hit itself takes do not
  // matter.
  EXPECT_EQ(died[3] - died[2], 8u);
  EXPECT_EQ(died[4] - died[2], 16u);
  EXPECT_FALSE(died.count(0) || died.count(1)) << "the leader and the second fly on";
  EXPECT_FALSE(Task_from(m[0])->drawFlags2 & 0x80);
  EXPECT_FALSE(Task_from(m[1])->drawFlags2 & 0x80);
  EXPECT_EQ(Task_from(m[3]), nullptr) << "the fourth is gone into its blast";
}

TEST_F(FlyerTest, ALinkedLeaderPaysItsScoreAndAPlainFollowerDiesAlone) {
  enemy::Enemy_record_start();
  playerAt(0, kCamX + 160, 8);
  TASK* leader = flyer(0x67, -10, 150, {0, 0, 0, 1, 1, 0, 10, 4});
  run(20);
  attacker(Int16of(leader->posLink->absX), Int16of(leader->posLink->absY), {-8, -8, 16, 16}, 1, 999, 2, 1000, 2);
  // Three frames are fewer than the 8 a linked death needs to reach the next member, so the single
  // award is the leader's own.
  run(3);
  const auto awards = events(enemy::EnemyEvent::kAward);
  ASSERT_EQ(awards.size(), 1u);
  EXPECT_EQ(awards[0].a, 2);
  EXPECT_EQ(awards[0].b, 1) << "score-table entry 1";
  // The attacker would otherwise stay in the path of the second formation.
  for (TASK* a : live("attacker")) Task_kill(a);
  run(30);

  // Not linked: the shot follower dies; the one behind flies on.
  TASK* plain = flyer(0x67, -10, 150, {0, 0, 0, 0, 2, 0, 10, 4});
  run(40);
  const std::vector<TaskRef> m = members(plain);
  ASSERT_GE(m.size(), 3u);
  // The record may still hold the first formation's follower, so members are picked from the end:
  // the last two entries are the plain leader's two followers.
  TASK* second = Task_from(m[m.size() - 2]);
  attacker(Int16of(second->posLink->absX), Int16of(second->posLink->absY), {-8, -8, 16, 16}, 1, 999, 2, 1000);
  run(20);
  EXPECT_FALSE(alive(m[m.size() - 2]));
  ASSERT_TRUE(alive(m.back()));
  EXPECT_EQ(fw(Task_from(m.back()))->chain, 0);
}

TEST_F(FlyerTest, AGunDelayOfZeroWaitsTheWholeCount) {
  for (const int16_t delay : {0, 4}) {
    SCOPED_TRACE(delay);
    playerAt(0, kCamX + 160, 8);
    TASK* leader = flyer(0x67, 100, 150, {0, 0, 18, 0, 0, 0, 10, delay});
    const int before = madeCount("Tk349_tama_task");
    run(12);
    TASK* g = live("Tk349b_atk_task").front();
    if (delay == 0) {
      // The unsigned count steps before it is tested: the first frame takes 0 to 65535 and the
      // other 11 of the 12 take it to 65524.
      EXPECT_EQ(fw(g)->delay, 65535 - 11) << "wrapped past 0";
      EXPECT_EQ(madeCount("Tk349_tama_task"), before);
    } else {
      EXPECT_GT(madeCount("Tk349_tama_task"), before) << "the first volley after 4 frames";
    }
    Task_kill(leader);
    run(2);
  }
}

TEST_F(FlyerTest, AnExtentBelowZeroAndACoursePast37AreClampedAndLoggedOnce) {
  struct Row {
    std::vector<int16_t> words;
    uint16_t course;
    size_t members;
  };
  const Row rows[] = {
      {{0, 0, 40, 0, -1, 0, 10, 4}, 0, 1}, {{0, 0, 41, 0, -5, 0, 10, 4}, 0, 1}, {{0, 0, 5, 0, 2}, 5, 3}};
  for (const Row& r : rows) {
    TASK* t = flyer(0x67, 100, 150, {});
    // Writes the words straight into the work area, as the spawn helper takes only a literal list.
    // This must happen before the first step, when the task reads them. The third row gives five
    // words and leaves the others as spawned.
    for (size_t i = 0; i < r.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = r.words[i];
    const size_t before = madeCount("Tk349b_hentai_task");
    run(3);
    EXPECT_EQ(fw(t)->course, r.course);
    // The leader is not made under this name, so a formation of three adds two. Both bad extents
    // end as 0, a leader alone.
    EXPECT_EQ(madeCount("Tk349b_hentai_task") - before, r.members - 1);
    Task_kill(t);
    run(2);
  }
  // The first bad value of a word is logged and the next is silent: 40 appears, 41 does not,
  // though both are clamped to 0.
  EXPECT_EQ(logged("enemy 0x67: word 2 = 40 out of range"), 1);
  EXPECT_EQ(logged("enemy 0x67: word 4 = -1 out of range"), 1);
  EXPECT_EQ(logged("enemy 0x67: word 2 = 41"), 0) << "once a run";
}

TEST_F(FlyerTest, AGunThePoolRefusesCountsAsItsLastVolley) {
  playerAt(0, kCamX + 160, 8);
  TASK* t = flyer(0x66, 160, 230, {0, 0, 12, 3, 10, 0});
  ASSERT_TRUE(reaches(t, "Tk349a_wait", 100));
  // The pressure starts after the gunner has its own slot and has arrived, so the gun is what gets
  // refused. The leave must still follow within 40 frames, with no gun ever made.
  poolPressure(20);
  ASSERT_TRUE(reaches(t, "Tk349a_leave", 40)) << joined(entered(t, 1));
  EXPECT_EQ(madeCount("Tk349a_atk_task"), 0);
}

}  // namespace
}  // namespace enemy_test

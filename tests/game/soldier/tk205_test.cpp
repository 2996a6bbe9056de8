// The bats: flock sizes and slots (and the flock of more than five), the
// swarm's members, waking, scattering and bites, golden bats, the deaths, and
// the pot carrier's patrol, drop and pot kinds.
#include "game/soldier/tk205.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/world/item.h"
#include "tests/game/soldier/tk01_fixture.h"
#include "tests/game/world/item_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

// Steps the bat tasks a frame at a time and reads back their work, velocity and animation numbers.
// A test spawns a spawner or a single bat with bat(), runs frame(), then finds by name the tasks
// that were made, since bats, sensors, blood and pots are tasks of their own. A bat can end in the
// middle of a test, so a TaskRef is taken first and asked again before the raw pointer is read.
// Progress, pickup boxes and logged notes are global, and SetUp() puts them back before each test.
class BatTest : public Tk01Test {
 protected:
  BatTest() { extraBanks_[kBatBank] = batBank97(); }
  void SetUp() override {
    Tk01Test::SetUp();
    Tk205_reset_notes();
    Game_Work.stageProgress = 0;
    // Empty boxes at x -32768 lie out of the bats' reach; without this the golden bat's test would
    // leave box 0 at (150, 110) for later tests.
    for (HIT_BOX& b : Item_Pickup_Box) b = {-0x8000, 0, 0, 0};
  }
  static TASK* bat(TaskFn fn, uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    TASK* t = spawn(fn, x, y, words);
    t->objectId = static_cast<int16_t>(id);
    return t;
  }
  // Walks from Object_Parent up to the first player task and skips idle records. The null check
  // comes before the std::string, which may not be built from null. The result is a copy, so
  // callers can kill tasks while looping over it.
  static std::vector<TASK*> live(const char* name) {
    std::vector<TASK*> out;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) out.push_back(e);
    return out;
  }
  static TK205_WORK* bw(TASK* t) { return Task_work<TK205_WORK>(t); }
  // Velocities are 16.16 fixed point: vx 0x20000 with vy 0 gives 2.0 pixels a frame.
  static double speed(const TASK* t) { return std::hypot(t->posLink->vx / 65536.0, t->posLink->vy / 65536.0); }
  static int logCount(const std::string& text) {
    int n = 0;
    for (const std::string& l : kz6test::logLines()) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(BatTest, AFlockMakesItsBatsInDistinctSlotsAndNeverMoreThanFive) {
  struct Case {
    int16_t asked;
    size_t made;
  };
  // Two sizes above five are asked for, so that the second, 9, shows the note is not written
  // again.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 5}, Case{7, 5}, Case{9, 5}}) {
    SCOPED_TRACE(c.asked);
    // Bats left from the round before would be counted with this round's.
    for (TASK* b : live("Tk205a_go")) Task_kill(b);
    TASK* spawner = bat(Tk205_A_Task, 0x2f, 160, 200, {0, c.asked, 0});
    const TaskRef ref = Task_ref(spawner);
    frame();
    EXPECT_TRUE(!Task_from(ref) || Task_from(ref)->step == Task_idle) << "the spawner ends once its flock is made";
    const std::vector<TASK*> bats = live("Tk205a_go");
    ASSERT_EQ(bats.size(), c.made);
    std::set<int> slots;
    for (TASK* b : bats) slots.insert(bw(b)->slot);
    // The set drops duplicates, so equal sizes mean that no two bats share a slot.
    EXPECT_EQ(slots.size(), c.made);
    for (int s : slots) EXPECT_LT(s, 5);
  }
  EXPECT_EQ(logCount("Tk205: flock of 7, 5 made"), 1) << "the first oversized flock is noted, once";
  EXPECT_EQ(logCount("Tk205: flock of 9"), 0);
}

TEST_F(BatTest, AFlockBatDivesByItsSlotThenClimbsAway) {
  TASK* spawner = bat(Tk205_A_Task, 0x2f, 160, 200, {0, 5, 0});
  (void)spawner;
  frame();
  std::vector<TASK*> bats = live("Tk205a_go");
  ASSERT_EQ(bats.size(), 5u);
  // Negative y is down: slot 0 starts at -0x8000, half a pixel a frame, and slot 4 at -0x8000 - 4
  // * 0x6000 = -0x20000, 2 pixels.
  for (TASK* b : bats) {
    // The first frame's velocity is the slot's dive, 0.5 px deeper a slot
    // less an eighth; the x speed is the mean 0 ± 240/256.
    EXPECT_EQ(b->posLink->vy, -0x8000 - 0x6000 * bw(b)->slot);
    EXPECT_LE(std::abs(b->posLink->vx), 240 << 8);
    EXPECT_EQ((b->drawFlags & kMirrored) != 0, b->posLink->vx > 0) << "it faces the way it flies";
  }
  // Only a starting value: five distinct slots below 5 must include slot 4, which the loop then
  // finds.
  TASK* deep = bats[0];
  for (TASK* b : bats)
    if (bw(b)->slot == 4) deep = b;
  const TaskRef ref = Task_ref(deep);
  int32_t lowest = deep->posLink->absY;
  bool climbed = false;
  for (int f = 0; f < 60 && Task_from(ref); ++f) {
    frame();
    if (!Task_from(ref)) break;
    lowest = std::min(lowest, deep->posLink->absY);
    climbed = climbed || deep->posLink->vy > 0;
  }
  EXPECT_TRUE(climbed);
  // From 2 px a frame, losing 0.078 each frame, the dive stops after about 26 frames and some 26
  // px, so asking for 20 leaves a margin.
  EXPECT_LT(lowest, Px(200) - Px(20)) << "slot 4 dives at 2 px a frame, slowing by 0.078 a frame";
}

TEST_F(BatTest, ASwarmHasAtLeastOneMemberEachWithItsSensor) {
  for (const int16_t asked : {int16_t{0}, int16_t{3}}) {
    SCOPED_TRACE(asked);
    // The first round's members must go before the second is counted. They are children of the
    // spawned task, so they are killed through it while it still exists.
    for (TASK* c : live("soldier")) Task_kill_children(c), Task_kill(c);
    bat(Tk205_B_Task, 0x30, 160, 120, {0, asked, 1, 0});
    frame();
    const std::vector<TASK*> members = live("Tk205b_go");
    EXPECT_EQ(members.size(), asked ? size_t(asked) : 1u);
    for (TASK* m : members) {
      EXPECT_LE(std::abs(Int16of(m->posLink->absX) - 160), 8);
      // In 256ths of a pixel this is 1 to 2 pixels a frame; the scatter test's limit of 2.01 rests
      // on the upper end.
      EXPECT_GE(bw(m)->chaseSpeed, 256);
      EXPECT_LE(bw(m)->chaseSpeed, 512);
    }
    EXPECT_EQ(live("Tk205_atari_task").size(), members.size());
  }
}

TEST_F(BatTest, ARoostingMemberWakesOnlyOnceTheProgressPassesItsMark) {
  Game_Work.stageProgress = Px(300);
  bat(Tk205_B_Task, 0x30, 160, 120, {0, 1, 0, 0});  // roost first, wake delay 0
  for (int f = 0; f < 100; ++f) frame();
  TASK* m = live("Tk205b_go").at(0);
  EXPECT_GE(m->anime.number, 11u) << "still roosting (or fidgeting) while the progress stands";
  // One more unit, 1/65536 of a pixel, wakes it, while 100 frames at the mark itself did not: the
  // progress has to be greater, not equal.
  Game_Work.stageProgress += 1;
  frame();
  EXPECT_GE(m->anime.number, 2u);
  EXPECT_LE(m->anime.number, 4u) << "flying from the first frame past the mark";
  // No unsigned 32-bit progress can exceed this mark, so a bat that is awake cannot be woken again
  // by it.
  EXPECT_EQ(bw(m)->wakeMark, 0xFFFFFFFFu);
}

TEST_F(BatTest, AShotPassingNearMakesAMemberScatterForEightFrames) {
  playerAt(0, 160, 8);
  bat(Tk205_B_Task, 0x30, 100, 120, {0, 1, 1, 0});  // flies at once
  for (int f = 0; f < 5; ++f) frame();
  TASK* m = live("Tk205b_go").at(0);
  EXPECT_LE(speed(m), 2.01) << "chasing at its chase speed";
  // The sensor's hit field is written directly, so no bullet has to be flown past the bat.
  live("Tk205_atari_task").at(0)->hitStrength = 1;
  // The sensor tells its bat after the bat's own step: the scatter starts
  // the frame after, and its speed shows from the next.
  int fast = 0, frames = 0;
  for (; frames < 30; ++frames) {
    frame();
    // 3.4 lies between the fastest chase, 2, and the scatter's 3.5. The loop stops at the first
    // slow frame after a fast one, so a later scatter would not add to the count.
    if (speed(m) > 3.4) {
      EXPECT_NEAR(speed(m), 3.5, 0.05);
      EXPECT_GE(m->posLink->vy, 0) << "upward half";
      ++fast;
    } else if (fast) {
      break;
    }
  }
  EXPECT_EQ(fast, 8);
  EXPECT_LE(speed(m), 2.01) << "back to the chase";
}

TEST_F(BatTest, BitesShowBloodOnlyEvery40To119FramesHoweverManyAreClose) {
  playerAt(0, 160, 8);
  bat(Tk205_B_Task, 0x30, 160, 40, {0, 4, 1, 0});
  std::vector<int> made;
  size_t before = 0;
  for (int f = 0; f < 400; ++f) {
    frame();
    const size_t now = live("Tk205_blood_task").size();  // the fixture's blood never ends
    // As the splashes stay, their number only grows, and each rise marks the frame of a new one.
    if (now > before) made.push_back(f);
    EXPECT_LE(now, before + 1) << "one splash a frame at most";
    before = now;
  }
  ASSERT_GE(made.size(), 2u) << "the swarm bites";
  for (size_t k = 1; k < made.size(); ++k) EXPECT_GE(made[k] - made[k - 1], 40);
}

TEST_F(BatTest, AGoldenBatTouchedGivesItsScoreAndGoesWithoutDying) {
  TASK* b = bat(Tk205_C_Task, 0x31, 160, 120, {1, 0, 0, 0, 0, 0, 1});
  const TaskRef ref = Task_ref(b);
  frame();
  ASSERT_TRUE(Task_from(ref));
  EXPECT_TRUE(bw(b)->flags & kBatGolden);
  // The box spans x 150 to 166 and y 110 to 142, around the bat's spawn point. It is set only
  // after the bat was seen alive, so the touch is what ends it.
  Item_Pickup_Box[0] = {150, 110, 16, 32};
  frame();
  EXPECT_EQ(Task_from(ref), nullptr);
  EXPECT_EQ(world_test::scoreOf(0), 30000u);
  EXPECT_TRUE(live("Tk205_atari_task").empty());
}

TEST_F(BatTest, AKilledBatPlaysItsHitFallsLiesTwitchesBlinksAndEnds) {
  struct Case {
    uint8_t damage;
    std::vector<uint32_t> anims;
  };
  for (const Case& c : {Case{1, {5, 6, 7}}, Case{7, {8, 9, 10}}}) {
    SCOPED_TRACE(int{c.damage});
    TASK* b = bat(Tk205_C_Task, 0x31, 160, 80, {0, 0, 0, 0, 0, 0, 1});
    frame();
    b->hitStrength = c.damage;
    // The damage and the killed flag are set by hand, because this test runs no hit pass. The
    // damage picks the set of animations: 1 gives 5, 6, 7 and 7 gives 8, 9, 10.
    b->drawFlags2 |= kKilled;
    bool alive = true, blinked = false;
    std::vector<uint32_t> seen;
    const TaskRef ref = Task_ref(b);
    int frames = 0;
    for (; frames < 400 && Task_from(ref); ++frames) {
      frame();
      if (!Task_from(ref)) break;
      // Only changes are stored, so an animation that lasts many frames appears once.
      if (seen.empty() || seen.back() != b->anime.number) seen.push_back(b->anime.number);
      blinked = blinked || (b->drawFlags2 & 0x08);
    }
    alive = Task_from(ref) != nullptr;
    EXPECT_EQ(seen, c.anims);
    EXPECT_TRUE(blinked);
    EXPECT_FALSE(alive);
    EXPECT_LT(frames, 200);
  }
}

TEST_F(BatTest, TheCarrierPatrolsOverThePlayerAndDropsItsPotOnceArmed) {
  playerAt(0, 160, 8);
  TASK* c = bat(Tk205_D_Task, 0x32, 100, 0, {0, 0});
  const TaskRef ref = Task_ref(c);
  int dropped = -1;
  int16_t low = 1000, high = -1000;
  for (int f = 0; f < 600 && dropped < 0 && Task_from(ref); ++f) {
    frame();
    if (!Task_from(ref)) break;
    // The carrier starts at x 100, left of the patrol's lower limit of 110, so its first frames
    // are left out while it flies in.
    if (f > 60) low = std::min(low, Int16of(c->posLink->absX)), high = std::max(high, Int16of(c->posLink->absX));
    if (!live("Tk205_tsubo_task").empty()) dropped = f;
  }
  // A drop is recorded only in a frame where the carrier still exists, so once this holds its
  // pointer can be read below.
  ASSERT_GE(dropped, 0) << "the pot is dropped";
  EXPECT_EQ(c->anime.number, 17u) << "the carrier flies on without it";
  EXPECT_GE(low, 160 - 48 - 2) << "it turns 48 px past the player";
  EXPECT_LE(high, 160 + 48 + 2);
}

TEST_F(BatTest, ACarrierShotDownStillReleasesItsPot) {
  TASK* c = bat(Tk205_D_Task, 0x32, 100, 0, {0, 1});
  frame();
  EXPECT_TRUE(live("Tk205_tsubo_task").empty());
  c->drawFlags2 |= kKilled;
  frame();
  const std::vector<TASK*> pots = live("Tk205_tsubo_task");
  ASSERT_EQ(pots.size(), 1u);
  EXPECT_EQ(bw(pots[0])->potKind, 1u);
  EXPECT_EQ(c->anime.number, 18u);
}

TEST_F(BatTest, APotKindOutOfRangeGivesKindZeroAndIsNotedOnce) {
  // The valid kind comes last, to show that the two bad ones before it do not stop a good word
  // from being used.
  for (const int16_t kind : {int16_t{2}, int16_t{-1}, int16_t{1}}) {
    TASK* c = bat(Tk205_D_Task, 0x32, 100, 0, {0, kind});
    frame();
    EXPECT_EQ(bw(c)->potKind, kind == 1 ? 1u : 0u);
    Task_kill(c);
  }
  EXPECT_EQ(logCount("enemy 0x32: word 1 = 2 out of range"), 1);
  // Counting the bare text as well shows that -1, the second bad kind, added no line of its own.
  EXPECT_EQ(logCount("out of range"), 1);
}

}  // namespace
}  // namespace tk01_test

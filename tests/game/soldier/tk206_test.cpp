// The rifle soldier on fixture terrain: mode 0's distance bands, turning away
// and back, the fire stances, steps and walls, the patrol's end, the hit
// watch's sectors (and a watch range out of range), the bullet at a wall and
// the death with its dropped rifle.
#include "game/soldier/tk206.h"

#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/world/world_links.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

void terrain(const std::vector<std::string>& rows) {
  std::vector<const char*> lines;
  for (const std::string& r : rows) lines.push_back(r.c_str());
  setLayer(0, art(lines), 0, 0);
}

class RifleTest : public Tk01Test {
 protected:
  RifleTest() { extraBanks_[kRifleBank] = rifleBank91(); }
  void SetUp() override {
    Tk01Test::SetUp();
    Tk206_reset_notes();
  }
  static TASK* rifle(TaskFn fn, uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    TASK* t = spawn(fn, x, 8, words);
    t->objectId = static_cast<int16_t>(id);
    return t;
  }
  static TK206_WORK* rw(TASK* t) { return Task_work<TK206_WORK>(t); }
  static int16_t xOf(const TASK* t) { return Int16of(t->posLink->absX); }
  static std::vector<TASK*> live(const char* name) {
    std::vector<TASK*> out;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) out.push_back(e);
    return out;
  }
  static int logCount(const std::string& text) {
    int n = 0;
    for (const std::string& l : kz6test::logLines()) n += l.find(text) != std::string::npos;
    return n;
  }
};

// The soldier starts at x 100 facing larger x (left of the screen's middle).
TEST_F(RifleTest, ModeZeroWalksStopsOrTurnsByTheTargetsDistance) {
  struct Case {
    int16_t offset;  // the player's x from the soldier's
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {200, {5, 6}},          // beyond the stop distance: walks on
      {96, {5, 6, 11}},       // at the stop distance: stops to aim
      {34, {5, 6, 11}},       // just beyond the close distance
      {32, {5, 6, 34}},       // within it, in front: turns away
      {-20, {5, 6}},          // within it, behind: walks on to beyond it
      {-50, {5, 6, 11, 34}},  // behind in the stop band: stops, then turns to aim
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    playerAt(0, static_cast<int16_t>(100 + c.offset), 8);
    TASK* t = rifle(Tk206_Task, 0x17, 100, {0, 0, 0});
    const std::vector<uint32_t> seen = anims(t, static_cast<int>(c.want.size()) == 4 ? 18 : 3);
    EXPECT_EQ(seen, c.want);
    Task_kill(t);
  }
}

TEST_F(RifleTest, ModeZeroTurnsAwayFromACloseTargetAndBackBeyondTheCloseDistance) {
  playerAt(0, 120, 8);
  TASK* t = rifle(Tk206_Task, 0x17, 100, {0, 0, 0});
  const std::vector<uint32_t> seen = anims(t, 3);
  ASSERT_EQ(seen.back(), 34u);
  // The turn's flip faces him away; he walks off and turns back once the
  // target is behind him, past 32 and under 64 pixels.
  int turnedBackAt = -1;
  for (int f = 0; f < 80 && turnedBackAt < 0; ++f) {
    const bool away = !(t->drawFlags & kMirrored);
    frame();
    if (away && t->anime.number == 34 && rw(t)->close == 0 && f > 30) turnedBackAt = std::abs(xOf(t) - 120);
  }
  ASSERT_GE(turnedBackAt, 0);
  EXPECT_GT(turnedBackAt, 32);
  EXPECT_LT(turnedBackAt, 64);
}

TEST_F(RifleTest, AtTheViewEdgeACloseTargetBehindTurnsHimAtOnce) {
  playerAt(0, 280, 8);
  TASK* t = rifle(Tk206_Task, 0x17, 300, {0, 0, 0});  // faces smaller x
  frame();
  t->drawFlags |= kMirrored;  // facing the edge 20 pixels away
  frame();
  frame();
  EXPECT_EQ(t->anime.number, 34u);
  EXPECT_EQ(rw(t)->edgeTurn, 255);
}

TEST_F(RifleTest, FireStanceTwoCrouchesForAGroundedTargetAndStandsForAJumpingOne) {
  struct Case {
    bool grounded;
    uint32_t fire;
  };
  for (const Case c : {Case{true, 27}, Case{false, 25}}) {
    SCOPED_TRACE(c.grounded);
    playerAt(0, 170, 8);
    Player_Tasks[0].work[1] = 0;
    Player_Tasks[0].drawFlags = c.grounded ? 0x80 : 0;
    World_links().padHeld[0] = c.grounded ? 2 : 0;
    TASK* t = rifle(Tk206_Task, 0x17, 100, {0, 2, 0});
    std::vector<uint32_t> seen;
    bool shot = false;
    for (int f = 0; f < 200; ++f) {
      frame();
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      shot = shot || !live("tama_task").empty();
    }
    EXPECT_TRUE(has(seen, c.fire));
    EXPECT_FALSE(has(seen, c.fire == 27 ? 25u : 27u));
    EXPECT_EQ(has(seen, 31), c.grounded) << "ducking to the crouched stance";
    EXPECT_TRUE(shot) << "the fire routine shot";
    for (TASK* b : live("tama_task")) Task_kill(b);
    Task_kill_children(t);
    Task_kill(t);
  }
}

TEST_F(RifleTest, ALowStepIsClimbedAHighWallTurnsModeZeroAndStopsModeTwo) {
  const std::string floor = row(0, 39), clear = row(-1, -1), wall = row(18, 19);
  struct Case {
    const char* name;
    TaskFn fn;
    uint16_t id;
    int high;  // rows of wall
    uint32_t want;
  };
  const Case cases[] = {
      {"mode 0, low step", Tk206_Task, 0x17, 2, 41},
      {"mode 2, low step", Tk206az_Task, 0x19, 2, 41},
      {"mode 0, wall", Tk206_Task, 0x17, 6, 34},
      {"mode 2, wall", Tk206az_Task, 0x19, 6, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows(7, clear);
    for (int r = 0; r < c.high; ++r) rows[5 - r] = wall;
    rows[6] = floor;
    terrain(rows);
    playerAt(0, 300, 8);
    TASK* t = rifle(c.fn, c.id, 120, {0, 0, 200});
    std::vector<uint32_t> seen;
    for (int f = 0; f < 30 && seen.size() < 3; ++f) {
      frame();
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], c.want);
    if (c.want == 41) {
      const int16_t before = xOf(t);
      EXPECT_EQ(before & 7, 7) << "snapped to the cell's last pixel, facing larger x";
      int16_t last = before;
      for (int f = 0; f < 60 && t->anime.number == 41; ++f) {
        last = xOf(t);
        frame();
      }
      EXPECT_EQ(last - before, 64) << "9, 9, 10, 9, 9, 9 and 9 pixels";
    }
    Task_kill_children(t);
    Task_kill(t);
  }
}

TEST_F(RifleTest, ThePatrolEndsAtExactlyItsDistanceEitherWay) {
  for (const int16_t start : {int16_t{100}, int16_t{220}}) {
    SCOPED_TRACE(start);
    TASK* t = rifle(Tk206az_Task, 0x19, start, {0, 0, 40});
    // The distance at the end of each frame; the stop shows two frames
    // after the frame that ended at 40 or more.
    std::vector<int> distance;
    for (int f = 0; f < 60 && t->anime.number != 11; ++f) {
      frame();
      distance.push_back(std::abs(xOf(t) - start));
    }
    ASSERT_EQ(t->anime.number, 11u);
    ASSERT_GE(distance.size(), 3u);
    EXPECT_GE(distance[distance.size() - 3], 40);
    EXPECT_LT(distance[distance.size() - 4], 40);
    Task_kill_children(t);
    Task_kill(t);
  }
}

TEST_F(RifleTest, APlayerWithinReachInFrontOfTheAimGetsTheButtStrikeBeforeTheTurn) {
  playerAt(0, 150, 8);
  TASK* t = rifle(Tk206_Task, 0x17, 100, {0, 0, 0});
  for (int f = 0; f < 40 && !(t->anime.number == 8 && f > 3); ++f) frame();
  ASSERT_EQ(t->anime.number, 8u) << "aiming";
  Pos_init(Player_Tasks[0].posLink, &Map_frame, static_cast<int16_t>(xOf(t) + 15), 8);
  frame();
  frame();
  EXPECT_EQ(t->anime.number, 42u);
  EXPECT_TRUE(t->drawFlags & kMirrored) << "no turn first";
}

TEST_F(RifleTest, TheCoverVariantSinksBehindALowStepPopsUpToFireAndClimbsItForATargetBehind) {
  const std::string floor = row(0, 39), clear = row(-1, -1), wall = row(18, 19);
  terrain({clear, clear, clear, clear, wall, wall, floor});
  struct Case {
    const char* name;
    int16_t player;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      // Sink, the stance, pop up and fire, sink, the wait (0: the short or
      // the long one), the stance again.
      {"target ahead", 300, {5, 6, 39, 37, 32, 39, 0, 37}},
      // Climb; past the step the target is 96 or more behind: look back and
      // face on again, sink; the stance sees the target behind and rises.
      {"target behind", 20, {5, 6, 41, 34, 39, 37, 28, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playerAt(0, c.player, 8);
    TASK* t = rifle(Tk206b_Task, 0x18, 120, {0, 0, 0, 0});
    std::vector<uint32_t> seen;
    bool sensed = false, shot = false;
    for (int f = 0; f < 600 && seen.size() < c.want.size(); ++f) {
      frame();
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      EXPECT_LE(live("senser_task").size(), t->anime.number == 37 ? 1u : 0u) << "the sensor lives in the stance only";
      sensed = sensed || !live("senser_task").empty();
      shot = shot || !live("tama_task").empty();
    }
    for (uint32_t& a : seen)
      if (a == 21 || a == 23) a = 0;
    EXPECT_EQ(seen, c.want);
    EXPECT_EQ(sensed, c.player == 300) << "behind, the stance ends in its first frame";
    EXPECT_EQ(shot, c.player == 300);
    for (TASK* b : live("tama_task")) Task_kill(b);
    Task_kill_children(t);
    Task_kill(t);
  }
}

TEST_F(RifleTest, TheWatchSetsTheDuckRequestForSectors15Through1OnlyWhileHeStands) {
  TASK* t = rifle(Tk206_Task, 0x17, 100, {1, 0, 0});
  frame();
  ASSERT_EQ(live("atari_kanshi_task").size(), 1u);
  TASK* watch = live("atari_kanshi_task")[0];
  for (int sector = 0; sector < 16; ++sector) {
    SCOPED_TRACE(sector);
    rw(t)->crouch = 0;
    watch->hitStrength = 1;
    watch->hitDirection = static_cast<uint8_t>(0x30 | sector);
    watch->drawFlags2 |= kKilled;
    watch->step(watch);
    EXPECT_EQ(rw(t)->duck, sector == 15 || sector <= 1 ? 1 : 0);
    EXPECT_EQ(watch->hitStrength, 0);
    EXPECT_EQ(watch->hitPoints, 1);
    EXPECT_FALSE(watch->drawFlags2 & kKilled);
  }
  rw(t)->crouch = 1;
  watch->hitStrength = 1;
  watch->hitDirection = 0;
  watch->step(watch);
  EXPECT_EQ(rw(t)->duck, 0) << "crouched, the watch does not register";
}

TEST_F(RifleTest, AWatchRangeOfZeroOrOutOfRangeMakesNoWatchAndOnlyTheLatterIsNotedOnce) {
  struct Case {
    int16_t range;
    size_t watches;
  };
  for (const Case c : {Case{0, 0}, Case{3, 1}, Case{4, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.range);
    TASK* t = rifle(Tk206_Task, 0x17, 100, {c.range, 0, 0});
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(live("atari_kanshi_task").size(), c.watches);
    Task_kill_children(t);
    Task_kill(t);
  }
  EXPECT_EQ(logCount("enemy 0x17: word 0 = 4 out of range"), 1);
  EXPECT_EQ(logCount("out of range"), 1);
}

TEST_F(RifleTest, ABulletFiredIntoAWallAtPointBlankEndsInSparksOnItsFirstFrame) {
  terrain({row(-1, -1), row(-1, -1), row(-1, -1), row(14, 15), row(14, 15), row(14, 15), row(0, 39)});
  TASK* b = Task_make(&Object_Parent, tama_task, 48, "tama_task");
  Pos_init(b->posLink, &Map_frame, 108, 26);
  b->drawFlags |= kMirrored;
  const TaskRef ref = Task_ref(b);
  frame();
  EXPECT_EQ(Task_from(ref), nullptr);
  EXPECT_EQ(live("HIBANA_TASK").size(), 2u);
}

TEST_F(RifleTest, AHitKillsHimAtOnceDroppingTheRifleAndEndingTheWatch) {
  TASK* t = rifle(Tk206_Task, 0x17, 100, {2, 0, 0});
  for (int f = 0; f < 4; ++f) frame();
  ASSERT_EQ(live("atari_kanshi_task").size(), 1u);
  t->hitStrength = 1;
  frame();
  EXPECT_EQ(t->hitPoints, 0);
  EXPECT_TRUE(t->drawFlags2 & kKilled);
  frame();
  EXPECT_TRUE(live("atari_kanshi_task").empty());
  const std::vector<TASK*> rifles = live("death_rifle_task");
  ASSERT_EQ(rifles.size(), 1u);
  EXPECT_EQ(rifles[0]->objectId, 0x17);
  EXPECT_GT(rifles[0]->posLink->vy, 0) << "thrown up";
  for (int f = 0; f < 120; ++f) frame();
  EXPECT_TRUE(live("death_rifle_task").empty()) << "it bounces out";
}

}  // namespace
}  // namespace tk01_test

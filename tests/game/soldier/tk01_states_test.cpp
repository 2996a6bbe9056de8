// The common soldier's states on fixture terrain: what each scenario shows
// (the animations in order) and the frames that matter.
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/hits.h"
#include "game/world/ladder.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"
#include "tests/support/golden.h"

namespace tk01_test {
namespace {

using namespace soldier;

void terrain(const std::vector<std::string>& rows, uint16_t high = 0) {
  std::vector<const char*> lines;
  for (const std::string& r : rows) lines.push_back(r.c_str());
  setLayer(0, art(lines), 0, 0, high);
}

using Tk01StatesTest = Tk01Test;

TEST_F(Tk01StatesTest, OnGroundClass3ASoldierOnlyStandsAndActs) {
  terrain({row(0, 39)}, 0x300);
  playerAt(0, 40, 8);
  TASK* t = spawn(Tk01_Task, 220, 8);
  const std::vector<uint32_t> seen = anims(t, 200);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 2u);                                 // the first state is the stand on class 3
  for (uint32_t a : seen) EXPECT_TRUE(a == 2 || a == 9) << a;  // stand, grenade throw
  EXPECT_TRUE(has(seen, 9));
}

TEST_F(Tk01StatesTest, AnAdvancingSoldierWalksTowardsItsSpot) {
  playerAt(0, 40, 8);
  TASK* t = spawn(Tk01_Task, 300, 8, {1, 200, 0, -1, 0, 0, 0});
  frame();
  EXPECT_EQ(t->anime.number, 0u);  // behaviour 0 on ordinary ground: advance
  const int16_t x0 = Int16of(t->posLink->absX);
  frame();
  const int16_t step = static_cast<int16_t>(x0 - Int16of(t->posLink->absX));
  EXPECT_GE(step, 2);  // 2.5 to 4.5 px a frame, towards -x
  EXPECT_LE(step, 5);
}

TEST_F(Tk01StatesTest, AtALedgeAnAdvancingSoldierPicksOneOfFourReactions) {
  terrain({row(0, 20)});
  std::vector<uint32_t> reactions;
  for (uint16_t seed = 1; seed <= 40; ++seed) {
    Rand_init(seed);
    TASK* t = spawn(Tk01_Task, 140, 8, {0, 0, 0, -1, 0, 0, 0});
    const std::vector<uint32_t> seen = anims(t, 20);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0u);
    reactions.push_back(seen[1]);
    Task_kill(t);
  }
  for (uint32_t r : {23u, 36u, 40u, 1u}) EXPECT_TRUE(has(reactions, r)) << r;  // turn back, jump, hop back, stop
  for (uint32_t r : reactions) EXPECT_TRUE(r == 23 || r == 36 || r == 40 || r == 1) << r;
}

TEST_F(Tk01StatesTest, AtAWallAnAdvancingSoldierJumpsHopsBackOrCreeps) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int16_t options;
    uint32_t want;
  };
  const std::string floor = row(0, 39), clear = row(-1, -1), wall = row(22, 23);
  const Case cases[] = {
      {"a low step: jump", {clear, clear, clear, clear, clear, wall, floor}, 0, 36},
      {"a high wall: hop back", {wall, wall, wall, wall, wall, wall, floor}, 0, 40},
      {"a high wall it may pass behind: creep", {wall, wall, wall, wall, wall, wall, floor}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terrain(c.rows);
    TASK* t = spawn(Tk01_Task, 150, 8, {0, 0, 0, -1, 0, c.options, 0});
    const std::vector<uint32_t> seen = anims(t, 20);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0u);
    EXPECT_EQ(seen[1], c.want);
    Task_kill(t);
  }
}

// No terrain cell raises the move result's passage bit (0x20): a soldier that
// may pass behind scenery reaches the walk behind only by creeping at a high
// wall, and walks out on its first frame there. Both are drawn behind.
TEST_F(Tk01StatesTest, ACreepingSoldierWalksBehindTheWallAndOutAgain) {
  const std::string floor = row(0, 39), wall = row(22, 23);
  terrain({wall, wall, wall, wall, wall, wall, floor});
  TASK* t = spawn(Tk01_Task, 150, 8, {0, 0, 0, -1, 0, 1, 0});
  std::vector<uint32_t> seen;
  std::vector<int16_t> priorities;
  for (int f = 0; f < 60; ++f) {
    frame();
    if (seen.empty() || seen.back() != t->anime.number) {
      seen.push_back(t->anime.number);
      priorities.push_back(t->drawPriority);
    }
  }
  // Advance, creep (17 frames), walk behind, walk out (12 frames), stand.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(std::vector<uint32_t>(seen.begin(), seen.begin() + 5), (std::vector<uint32_t>{0, 1, 75, 76, 2}));
  EXPECT_EQ(priorities[2], static_cast<int16_t>(0xe0ec)) << "walking behind";
  EXPECT_EQ(priorities[3], static_cast<int16_t>(0xe0ec)) << "walking out";
  EXPECT_NE(priorities[4], static_cast<int16_t>(0xe0ec)) << "standing in front again";
}

TEST_F(Tk01StatesTest, ASoldierWithNoPlayerNearTheCentreIdles) {
  TASK* t = spawn(Tk01_Task, 100, 8, {0, 0, 0, -1, 7, 0, 0});  // hold, placed
  const std::vector<uint32_t> seen = anims(t, 60);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], 74u);
  EXPECT_GE(seen.back(), 17u);  // an idle animation, 17-20
  EXPECT_LE(seen.back(), 20u);
}

class Tk05Test : public Tk01Test {
 protected:
  void SetUp() override {
    Tk01Test::SetUp();
    gCoreHooks.Pchr_ride_status_get = [](int, RIDE_STATUS* s) { s->kind = gKind; };
    gCoreHooks.Pchr_ride_kind_none = [](uint8_t kind) -> uint8_t { return kind == 1 ? 0 : 255; };
  }
  static inline uint8_t gKind = 0;
};

TEST_F(Tk05Test, AKnifeSoldierChargesAWalkerAndThrowsAtARider) {
  struct Case {
    uint8_t kind;
    int16_t playerY;
    uint32_t want;
  };
  const Case cases[] = {
      {23, 8, 0},   // a kind without a real vehicle: the charge (animation 0 at 4 px)
      {1, 8, 9},    // a vehicle: the grenade throw
      {0, -60, 9},  // 49 px or more below: the grenade throw
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    gKind = c.kind;
    playerAt(0, 40, c.playerY);
    TASK* t = spawn(Tk05_Task, 240, 8, {0, 0, 0, -1, 7, 0, 0});  // hold first
    w(t)->actions = 0xe0;
    frame();
    t->step = Tk01_charge_decide;
    frame();
    EXPECT_EQ(t->anime.number, c.want);
    if (c.want == 0) {
      EXPECT_EQ(t->groundSpeed, -px(4));
    }
    Task_kill(t);
  }
}

TEST_F(Tk05Test, AChargingSoldierLeapsOnceThePlayerIsWithin64Pixels) {
  gKind = 0;
  playerAt(0, 100, 8);
  TASK* t = spawn(Tk05_Task, 240, 8, {0, 0, 0, -1, 7, 0, 0});
  frame();
  t->step = Tk01_charge_decide;
  int leapAt = 0;
  bool leapt = false;
  for (int f = 0; f < 60 && !leapt; ++f) {
    const int16_t dx = static_cast<int16_t>(100 - Int16of(t->posLink->absX));
    frame();
    if (t->anime.number == 65) {
      leapt = true;
      leapAt = dx;
    }
  }
  // The check saw -64 (4 px a frame from -140) before its move; the leap shows
  // on the next frame.
  ASSERT_TRUE(leapt);
  EXPECT_EQ(leapAt, -60);
  EXPECT_GT(t->posLink->vy, 0);
}

TEST_F(Tk01StatesTest, ADodgeHopEndsInCoverAndTheDuckRegistersNoDamageBox) {
  TASK* t = spawn(Tk01_Task, 200, 8, {0, 0, 0, -1, 7, 0, 0});
  frame();
  static const HIT_DEF kBody{6, 2, nullptr, 0, 0, {-10, 4, 20, 32}, nullptr};
  t->step = Tk01_dodge_hop;
  std::vector<uint32_t> seen;
  bool duckRegistered = false;
  for (int f = 0; f < 40; ++f) {
    t->hitDef = &kBody;
    t->hitPage[0] = t->hitPage[1] = 255;
    frame();
    if (t->anime.number == 7 && (t->hitPage[0] != 255 || t->hitPage[1] != 255)) duckRegistered = true;
    if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 5u);
  EXPECT_EQ(seen[1], 7u);
  EXPECT_EQ(seen[2], 30u);
  EXPECT_FALSE(duckRegistered);
}

TEST_F(Tk01StatesTest, CoverHoldsUntilItsTimerRunsOut) {
  playerAt(0, 100, 8);  // the spot settles 96 px from the player, at the soldier
  TASK* t = spawn(Tk01_Task, 196, 8, {0, 200, 0, -1, 7, 0, 0});
  frame();
  w(t)->spot_x = px(196);
  w(t)->spot_v = 0;
  t->step = Tk01_cover;
  w(t)->cover_timer = 5;
  std::vector<uint32_t> seen;
  int risen = -1;
  for (int f = 0; f < 12; ++f) {
    frame();
    if (risen < 0 && t->anime.number == 15) risen = f;
    if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
  }
  EXPECT_EQ(seen.front(), 30u);
  // The timer counts 5 .. 0 .. -1 over six frames, the rise shows on the next.
  EXPECT_EQ(risen, 6);
}

TEST_F(Tk01StatesTest, TheCoverChecksThrowRiseOrFlee) {
  struct Case {
    const char* name;
    uint8_t actions;
    uint16_t wait, patience;
    std::vector<uint32_t> want;  // the animations after the cover's
  };
  const Case cases[] = {
      {"a grenade: the crouched throw", 0x02, 0, 500, {10, 30}},
      {"another action: rise to stand", 0x10, 0, 500, {15, 2}},
      {"no patience left: rise and flee", 0x00, 300, 0, {15, 42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    playerAt(0, 20, 8);  // in front, far
    TASK* t = spawn(Tk01_Task, 196, 8, {0, 300, 0, -1, 7, 0, 0});
    frame();
    w(t)->spot_x = px(196);
    w(t)->spot_v = 0;
    w(t)->actions = c.actions;
    w(t)->act_wait = c.wait;
    w(t)->patience = c.patience;
    w(t)->coin = 0xff;
    t->step = Tk01_cover;
    w(t)->cover_timer = 50;
    std::vector<uint32_t> seen;
    for (int f = 0; f < 40; ++f) {
      frame();
      w(t)->coin = 0xff;  // the flee run's animation: 42
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 30u);
    EXPECT_EQ(std::vector<uint32_t>(seen.begin() + 1, seen.begin() + 3), c.want);
    Task_kill(t);
  }
}

TEST_F(Tk01StatesTest, AnIdleSoldierIgnoresOverriddenPlayersAndWakesOnAMark) {
  playerAt(0, 150, 8);  // inside the alert box of a soldier at 200 facing left
  struct Case {
    const char* name;
    bool override;
    uint8_t stateB1;
    bool mark;
    bool wakes;
  };
  const Case cases[] = {
      {"a player near", false, 1, false, true},
      {"a scripted walk-in", true, 1, false, false},
      {"a player alive with state_b1 0", false, 0, false, false},
      {"a mark beside it", true, 1, true, false},  // the override keeps it idle all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.override) player::Pad_override_idle(0);
    player::Player_work(&Player_Tasks[0])->state_b1 = c.stateB1;
    TASK* t = spawn(Tk01_Task, 200, 8, {0, 0, 0, -1, 3, 0, 0});
    frame();
    EXPECT_GE(t->anime.number, 17u);
    EXPECT_LE(t->anime.number, 20u);
    frame();
    frame();
    EXPECT_EQ(t->anime.number == 26, c.wakes);
    Task_kill(t);
    player::Pad_override_clear(0);
  }
  // A player outside the box: only the mark wakes it.
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 20, 8);
  TASK* t = spawn(Tk01_Task, 200, 8, {0, 0, 0, -1, 3, 0, 0});
  frame();
  frame();
  EXPECT_NE(t->anime.number, 26u);
  Blast_mark_at(200, 24);
  frame();  // seen: the alert is the next step
  frame();
  EXPECT_EQ(t->anime.number, 26u);
}

TEST_F(Tk01StatesTest, TheAlertMarksThreePointsThatWakeAnotherIdleSoldier) {
  playerAt(0, 150, 8);
  TASK* a = spawn(Tk01_Task, 200, 8, {0, 0, 0, -1, 3, 0, 0});
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 150, 8);
  TASK* b = spawn(Tk01_Task, 262, 8, {0, 0, 0, -1, 4, 0, 0});  // facing right, the player far behind
  std::vector<uint32_t> seenB;
  for (int f = 0; f < 40; ++f) {
    frame();
    if (seenB.empty() || seenB.back() != b->anime.number) seenB.push_back(b->anime.number);
  }
  (void)a;
  EXPECT_TRUE(has(seenB, 26));
}

TEST_F(Tk01StatesTest, ALadderIsClimbedAt0x15555AndLeftWithAHopToTheLeft) {
  TASK* carrier = Task_make(&Object_Parent, world_test::noStep, 0, "carrier");
  Pos_init(carrier->posLink, &Map_frame, 200, 8);
  Ladder_make(carrier, 0, 0, 80);
  frame();
  TASK* t = spawn(Tk01_Task, 200, 8, {1, 0, 0, -1, 8, 0, 0});
  std::vector<uint32_t> seen;
  int32_t climbVy = 0;
  for (int f = 0; f < 120; ++f) {
    frame();
    if (t->anime.number == 45) climbVy = t->posLink->vy;
    if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
  }
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], 44u);
  EXPECT_EQ(seen[1], 45u);
  EXPECT_TRUE(has(seen, 46));
  EXPECT_TRUE(has(seen, 5));  // the hop off the top
  EXPECT_EQ(climbVy, 0x15555);
}

// The climb as the trace shows it, frame by frame: the start, the climb at
// 0x15555 a frame, the top with its 36 px lift, the hop off to the left, the
// duck and the cover.
TEST_F(Tk01StatesTest, ALadderClimbMatchesItsGoldenTrace) {
  TASK* carrier = Task_make(&Object_Parent, world_test::noStep, 0, "carrier");
  Pos_init(carrier->posLink, &Map_frame, 200, 8);
  Ladder_make(carrier, 0, 0, 64);
  frame();
  Rand_init(0);  // the same table whatever ran before
  spawn(Tk01_Task, 200, 8, {1, 300, 0, -1, 8, 0, 0});
  std::string trace;
  for (int f = 0; f < 90; ++f) {
    frame();
    trace += soldier::Soldier_trace_lines();
  }
  kz6test::expectGoldenText("tests/game/soldier", "ladder_climb.txt", trace);
}

TEST_F(Tk01StatesTest, ASoldierThatLosesItsLadderFalls) {
  TASK* carrier = Task_make(&Object_Parent, world_test::noStep, 0, "carrier");
  Pos_init(carrier->posLink, &Map_frame, 200, 40);
  Ladder_make(carrier, 0, 0, 80);
  frame();
  TASK* t = spawn(Tk01_Task, 200, 40, {1, 0, 0, -1, 8, 0, 0});
  frame();
  frame();
  Task_kill(carrier);
  std::vector<uint32_t> seen = anims(t, 20);
  EXPECT_TRUE(has(seen, 40));  // the fall
}

}  // namespace
}  // namespace tk01_test

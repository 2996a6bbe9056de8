// The miners (ids 0x68, 0x69) under a camera at (1000, 0) on the harness's
// floor: miner A's leap decision as a table of reaches and heights, and a
// leap made; miner B's distance keeping as scenario rows from Idle (inside
// the band, the close turn-away, advance, back off, the edge and a wall);
// the spread of a preferred distance; the death choice by gore, body and
// damage type, a type-7 kill at full hit points and a falling-apart body
// that never blinks; passive miners that never swing, leap or throw; the
// stay time; a rising leap-in hurt only by type 25; blood at least 20 frames
// apart and none for type 9.
#include "game/later_enemy/saikutu.h"

#include <algorithm>

#include "game/world/obj_move.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

// Screen x plus kCamX is map x. Row 0 of the harness's floor is solid and cells are 8 px, so a
// body stands at y 8.
constexpr int16_t kCamX = 1000;
constexpr int16_t kFloor = 8;
// The floor 64 px up the view, in view by the miners' 32-px margin.
constexpr int16_t kCamY = -56;

// The shared ground of the tests that run a miner: the camera is set once in SetUp, a miner is
// spawned but does nothing until the first step, and a test may still change its words, place or
// facing between steps. The rule tables above the fixture's tests use plain TEST, as they call
// functions that need no task.
class MinerTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, kCamY);
  }
  static SAIKUTU_WORK* mw(TASK* t) { return Saikutu_work(t); }
  // A miner at screen x with its words, not yet run.
  static TASK* miner(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), kFloor, words);
  }
  // The harness's floor, with a wall 48 px high over the cell at x (none
  // for -1).
  static void floorWithWall(int x) {
    // Takes a map x, not a screen x. The test for a negative x is needed because -1 / 8 is 0 in
    // C++, which would put the wall on column 0 instead of nowhere.
    const int column = x < 0 ? -1 : x / 8;
    // Row 0 is the floor and rows 1 to 6 of the chosen column are the wall, 6 x 8 = 48 px. The
    // whole layer is written on each call, so a wall from an earlier call does not stay behind.
    world_test::setLayerCells(0, 0, 0, 400, 8,
                              [column](int c, int r) -> uint16_t { return r == 0 || (c == column && r < 7) ? 5 : 0; });
  }
  // Bit 0 of drawFlags is the facing, set for right. The other bits are left as they are.
  static void face(TASK* t, bool right) {
    if (right)
      t->drawFlags |= 1;
    else
      t->drawFlags &= static_cast<uint8_t>(~1);
  }
};

// Checks the two steps of the decision together: the reach is the distance less 32 px, never below
// 0, and the frames follow from reach, height and drop. At dx 102 the reach is 70 and the leap
// takes 21 frames; at 103 it is 71 and there is none. From 32 px of height the limit is a reach of
// 35 (dx 67) and the leap takes 14 frames.
TEST(SaikutuRules, MinerALeapsOnlyWithinReachOfAPlayer) {
  struct Case {
    int16_t dx, dy;
    bool drop;
    int frames;
  };
  // |dy| < 32: within 102 px; 32-55: within 67 px, a player below only over
  // a drop; 56 and more: never.
  const Case cases[] = {
      {0, 0, false, 21},    {102, 0, false, 21}, {103, 0, false, 0},  {-102, 31, false, 21},
      {-103, -31, true, 0}, {40, 32, false, 14}, {67, 40, false, 14}, {68, 40, false, 0},
      {20, 55, false, 14},  {20, 56, false, 0},  {0, -40, false, 0},  {0, -40, true, 14},
      {-67, -55, true, 14}, {-68, -55, true, 0}, {10, -56, true, 0},  {31, -32, false, 0},
  };
  // Each case runs for both facings, since the facing may change the sign of the reach but not the
  // frames.
  for (const Case& c : cases)
    for (bool right : {false, true}) {
      const int16_t a = Saikutu_leap_reach(c.dx, right);
      EXPECT_EQ(std::abs(a), std::max(std::abs(c.dx) - 32, 0)) << c.dx;
      // The side the player is on does not matter here: dx -102 gives 70 facing right and -70
      // facing left. A reach of 0 has no sign, so facing left with dx 20 must not be expected to
      // be negative.
      EXPECT_EQ(a < 0, !right && a != 0) << "the reach is signed by the facing";
      EXPECT_EQ(Saikutu_leap_frames(a, c.dy, c.drop), c.frames)
          << "dx " << c.dx << " dy " << c.dy << " drop " << c.drop;
    }
}

// The random part runs from 0 to 46. Above 170 the given distance itself is dropped, so 171 and
// 200 both give 170 + r; below 40 the result is 40 - r. The limits 40 and 170 are kept unchanged.
TEST(SaikutuRules, APreferredDistanceIsSpreadOnlyOutside40To170) {
  for (uint16_t r = 0; r < 47; ++r) {
    EXPECT_EQ(Saikutu_spread(200, r), 170 + r);
    EXPECT_EQ(Saikutu_spread(171, r), 170 + r);
    EXPECT_EQ(Saikutu_spread(170, r), 170);
    EXPECT_EQ(Saikutu_spread(100, r), 100);
    EXPECT_EQ(Saikutu_spread(40, r), 40);
    EXPECT_EQ(Saikutu_spread(39, r), 40 - r);
  }
}

// The period is rate x percentage / 256, and a percentage of 0 counts as 120: 332 x 120 / 256 =
// 155.
TEST(SaikutuRules, TheActionPeriodKeepsItsProductTo16Bits) {
  // 130 % is 332 in 256ths; 90 % is 230.
  EXPECT_EQ(Saikutu_period(332, 0), 332 * 120 / 256);
  EXPECT_EQ(Saikutu_period(332, 197), 332 * 197 / 256);
  // 332 x 197 = 65404 still fits in 16 bits and gives 255. 332 x 198 = 65736 keeps only 200 after
  // the wrap, and 200 / 256 is a period of 0.
  EXPECT_EQ(Saikutu_period(332, 198), (332 * 198 % 65536) / 256) << "wraps above 197";
  // 230 x 20 = 4600, and 4600 / 256 = 17.97 is cut to 17, not rounded.
  EXPECT_EQ(Saikutu_period(230, 20), 17);
}

// With gore shown, the damage type is looked at first: 5, 7 and 9 burn and 10, 11 and 15 fall
// apart, in the air as on the ground. Other types choose by body, air or ground, and a high hit on
// the ground takes animation 45 in place of 35. With gore hidden the kind is only air or ground,
// but the burning types still bring a palette, 4185.
TEST(SaikutuRules, TheDeathFollowsGoreBodyAndDamageType) {
  using K = SaikutuDeathChoice;
  struct Case {
    bool hidden, airborne;
    uint8_t type;
    bool high;
    K::Kind kind;
    uint16_t palette, animation;
  };
  // Type 12 is an ordinary ground death here although 10, 11 and 15 fall apart, so the types from
  // 10 up are not one range.
  const Case cases[] = {
      {false, false, 5, false, K::kBurn, 4180, 61},  {false, true, 7, false, K::kBurn, 4180, 61},
      {false, false, 9, true, K::kBurn, 4180, 61},   {false, false, 10, false, K::kApart, 4179, 38},
      {false, true, 11, false, K::kApart, 4179, 38}, {false, false, 15, false, K::kApart, 4179, 38},
      {false, true, 1, false, K::kAir, 0, 40},       {false, false, 1, false, K::kGround, 0, 35},
      {false, false, 12, true, K::kGround, 0, 45},   {true, true, 5, false, K::kAir, 4185, 40},
      {true, true, 10, false, K::kAir, 0, 40},       {true, false, 7, false, K::kGround, 4185, 71},
      {true, false, 9, true, K::kGround, 4185, 45},  {true, false, 15, false, K::kGround, 0, 35},
      {true, false, 2, true, K::kGround, 0, 45},
  };
  for (const Case& c : cases) {
    const K k = Saikutu_death_choice(c.hidden, c.airborne, c.type, c.high);
    const std::string why = std::string(c.hidden ? "hidden" : "shown") + (c.airborne ? " air " : " ground ") +
                            std::to_string(c.type) + (c.high ? " high" : "");
    EXPECT_EQ(k.kind, c.kind) << why;
    EXPECT_EQ(k.palette, c.palette) << why;
    EXPECT_EQ(k.animation, c.animation) << why;
  }
}

// The player starts 60 px ahead at the same height, a reach of 28, which the rule table above
// answers with a 21-frame leap.
TEST_F(MinerTest, MinerALeapsAtAPlayerInReachAndLands) {
  playerAt(0, kCamX + 200, kFloor);
  TASK* t = miner(kMinerAId, 140, {0, -1, 0, 300, 0, 0, 0});
  const std::vector<std::string> seen = states(t, 600);
  const auto leap = std::find(seen.begin(), seen.end(), "Saikutu_leap_attack");
  ASSERT_NE(leap, seen.end()) << joined(seen);
  // Both asserts are needed before the state after the leap is read: without them a missing leap,
  // or a leap that is the last state seen, would read past the end of the list.
  ASSERT_NE(leap + 1, seen.end());
  EXPECT_EQ(*(leap + 1), "Saikutu_leap_landing") << joined(seen);
}

// Each row sets up one Idle decision and looks at the state one step later. With a preferred
// distance of 100 the band is 100 - 40 to 100 + 40, and its ends already count as outside: 61
// stays idle, while 60 backs off and 140 advances. A wanted move that is blocked by the screen's
// edge or a wall leaves the miner idle.
TEST_F(MinerTest, MinerBKeepsItsDistanceFromIdle) {
  struct Row {
    const char* why;
    int16_t x;   // the miner's screen x
    bool right;  // its facing
    int16_t dx;  // the player's offset
    bool wall;   // a wall just ahead
    const char* next;
  };
  // Preferred 100: the band 60-140, strictly inside nothing changes.
  const Row rows[] = {
      {"inside the band", 100, true, 100, false, "Saikutu_idle"},
      {"just inside its near end", 100, true, 61, false, "Saikutu_idle"},
      {"at its far end", 100, true, 140, false, "Saikutu_advance"},
      {"far, facing left", 200, false, -150, false, "Saikutu_advance"},
      {"at its near end", 100, true, 60, false, "Saikutu_back_off"},
      {"near, facing left", 200, false, -50, false, "Saikutu_back_off"},
      {"close: turns to walk away", 160, true, 20, false, "Saikutu_turn"},
      {"far, at the edge ahead", 295, true, 150, false, "Saikutu_idle"},
      {"near, at the edge behind", 300, false, -50, false, "Saikutu_idle"},
      {"far, a wall ahead", 100, true, 150, true, "Saikutu_idle"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    const int16_t x = static_cast<int16_t>(kCamX + r.x);
    // The wall is built anew for every row, in the cell holding the point 8 px right of the miner;
    // only a row facing right uses it.
    floorWithWall(r.wall ? x + 8 : -1);
    playerAt(0, static_cast<int16_t>(x + r.dx), kFloor);
    TASK* t = miner(kMinerBId, r.x, {0, -1, 3, 100, 3, 0, 0, 0, 0, 0});
    // The first step lets the miner take in its words. Whatever it did to position, facing and
    // state is then overwritten, so that the decision starts from the row's values alone.
    step();
    ASSERT_EQ(mw(t)->words[3], 100) << "inside 40-170 it is not spread";
    // Into Idle where it stands, the next decision far off.
    Pos_init(t->posLink, &Map_frame, x, kFloor);
    face(t, r.right);
    // With the countdown at 200 the one step that follows cannot reach the next action, so the
    // state seen comes from the distance keeping.
    mw(t)->countdown = 200;
    Saikutu_state_next(t, kSkResumeIdle);
    step();
    EXPECT_EQ(state(t), r.next);
    Task_kill(t);
    run(1);
  }
}

// 200 lies above 170, so each miner draws 170 plus 0 to 46, hence the limits 170 and 216. The
// fixed seed makes the 40 draws the same on every run, and the first step is what replaces the
// word.
TEST_F(MinerTest, AMinerBWithAFarPreferredDistanceSpreadsIt) {
  seed(7);
  std::set<int16_t> seen;
  for (int n = 0; n < 40; ++n) {
    TASK* t = miner(kMinerBId, 100, {0, -1, 3, 200, 3, 0, 0, 0, 0, 0});
    step();
    const int16_t d = mw(t)->words[3];
    EXPECT_GE(d, 170);
    EXPECT_LE(d, 216);
    seen.insert(d);
    Task_kill(t);
  }
  EXPECT_GT(seen.size(), 10u) << "spread, not one value";
}

// Type 7 with damage 1 kills a miner of 40 hit points, where type 1 with the same damage leaves
// 39. Gore is turned on because the falling-apart death is chosen only when it is shown.
TEST_F(MinerTest, DamageType7KillsAtAnyHitPointsAndTypes10To15FallApartWithoutBlinking) {
  gore(true);
  struct Row {
    uint16_t type, damage;
    const char* death;
    bool blinks;
  };
  const Row rows[] = {
      {7, 1, "Saikutu_burn", true},           {1, 1, "", false},
      {1, 999, "Saikutu_dying", true},        {10, 999, "Saikutu_fall_apart", false},
      {11, 999, "Saikutu_fall_apart", false}, {15, 999, "Saikutu_fall_apart", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    playerAt(0, kCamX + 300, kFloor);
    TASK* t = miner(kMinerAId, 150, {0, -1, 0, 300, 0, 0, -1});
    step();
    ASSERT_EQ(t->hitPoints, 40) << "the demonstration's difficulty, one player";
    TASK* a = attacker(kCamX + 150, 20, {-4, 0, 8, 8}, r.type, r.damage, 2, 9999);
    run(2);
    Task_kill(a);
    const TaskRef ref = Task_ref(t);
    bool blinked = false, died = false;
    // Watches for the death state, gathering blinks on the way. The task is checked again after
    // each step, because it may end during the step and must not be read afterwards.
    for (int f = 0; f < 400 && alive(ref); ++f) {
      step();
      if (!alive(ref)) break;
      died |= (t->drawFlags2 & 0x80) != 0;
      blinked |= (t->drawFlags2 & 0x08) != 0;
      if (*r.death && state(t) == r.death) break;
    }
    if (!*r.death) {
      EXPECT_FALSE(died) << "one point of damage does not kill";
      EXPECT_EQ(t->hitPoints, 39);
    } else {
      EXPECT_EQ(state(t), r.death);
      // Follows the body from the death state to its end, adding to the same blink flag, so a
      // blink at any time between the hit and the end counts.
      for (int f = 0; f < 400 && alive(ref); ++f) {
        step();
        if (alive(ref)) blinked |= (t->drawFlags2 & 0x08) != 0;
      }
      EXPECT_FALSE(alive(ref)) << "the body ends";
      EXPECT_EQ(blinked, r.blinks);
    }
    if (alive(ref)) Task_kill(t);
    run(1);
  }
}

// Word 6 of -1 makes miner A passive; for miner B, -1 in either word 2 or word 4 is enough, as the
// active rows of the next test differ from these there.
TEST_F(MinerTest, PassiveMinersNeverSwingLeapOrThrow) {
  struct Row {
    uint16_t id;
    std::vector<int16_t> words;
  };
  const Row rows[] = {
      {kMinerAId, {0, -1, 0, 300, 0, 0, -1}},
      {kMinerBId, {0, -1, -1, 60, 2, 0, 1, 0, 0, 0}},
      {kMinerBId, {0, -1, 2, 60, -1, 0, 1, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(&r - rows);
    // A player close in front, then walking about it.
    TASK* t = spawnId(r.id, kCamX + 150, kFloor, {});
    // The words are written straight into the task's work area as 16-bit values, before the first
    // step runs the miner.
    for (size_t k = 0; k < r.words.size(); ++k) reinterpret_cast<int16_t*>(t->work)[k] = r.words[k];
    // The event log keeps growing from row to row, so only the attacks added after this point
    // belong to this miner.
    const size_t attacksBefore = events(enemy::EnemyEvent::kAttack).size();
    std::vector<std::string> seen;
    for (int f = 0; f < 1500; ++f) {
      // The player is placed from the miner's current position, 30 px to its left for 60 frames,
      // then 30 px to its right, so it stays close however the miner moves. At 30 px the reach is
      // 0, well within a leap.
      playerAt(0, static_cast<int16_t>(Int16of(t->posLink->absX) + ((f / 60) % 2 ? 30 : -30)), kFloor);
      step();
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
    }
    EXPECT_FALSE(has(seen, "Saikutu_swing")) << joined(seen);
    EXPECT_FALSE(has(seen, "Saikutu_leap_attack"));
    EXPECT_FALSE(has(seen, "Saikutu_throw"));
    EXPECT_EQ(madeCount("Saikutu_Dynamite_Task"), 0);
    size_t blows = 0;
    const std::vector<enemy::EnemyEvent> attacks = events(enemy::EnemyEvent::kAttack);
    // A box 26 px wide marks the pickaxe blow; attacks with other boxes are not counted.
    for (size_t k = attacksBefore; k < attacks.size(); ++k) blows += attacks[k].box.w == 26;
    EXPECT_EQ(blows, 0u) << "no pickaxe blow";
    Task_kill(t);
    run(1);
  }
}

TEST_F(MinerTest, AnActiveMinerSwingsLeapsAndThrows) {
  // The same rows made active: each does what the passive one never does.
  struct Row {
    uint16_t id;
    std::vector<int16_t> words;
    const char* act;
  };
  const Row rows[] = {
      {kMinerAId, {0, -1, 0, 300, 0, 0, 0}, "Saikutu_leap_attack"},
      {kMinerAId, {0, -1, 0, 300, 0, 0, 0}, "Saikutu_swing"},
      {kMinerBId, {0, -1, 2, 60, 2, 0, 1, 0, 0, 0}, "Saikutu_throw"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.act);
    TASK* t = spawnId(r.id, kCamX + 150, kFloor, {});
    for (size_t k = 0; k < r.words.size(); ++k) reinterpret_cast<int16_t*>(t->work)[k] = r.words[k];
    std::vector<std::string> seen;
    for (int f = 0; f < 1500 && !has(seen, r.act); ++f) {
      // The swing needs a player at arm's length, 20 px. At 90 px the reach is 58, under the limit
      // of 70, so miner A can leap.
      const int16_t gap = std::string(r.act) == "Saikutu_swing" ? 20 : 90;
      playerAt(0, static_cast<int16_t>(Int16of(t->posLink->absX) + ((f / 60) % 2 ? gap : -gap)), kFloor);
      step();
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
    }
    EXPECT_TRUE(has(seen, r.act)) << joined(seen);
    // The loop stops as soon as the state is seen. These 30 frames let the throw go on, since the
    // stick it makes is counted after the last row.
    run(30);
    Task_kill(t);
    run(1);
  }
  EXPECT_GE(madeCount("Saikutu_Dynamite_Task"), 1);
}

// Word 1 holds the stay time. It must still be 220 when the leap-in has ended, then fall one at a
// time until the miner leaves.
TEST_F(MinerTest, TheStayTimeRunsOnlyInWalkingStatesAndNegativeNeverLeaves) {
  playerAt(0, kCamX + 250, kFloor);
  // Stay 0 is 220 frames; the leap-in's frames do not count.
  TASK* t = miner(kMinerAId, 150, {0, 0, 3, 160, 80, 20, -1});
  step();
  EXPECT_EQ(mw(t)->words[1], 220);
  ASSERT_TRUE(reaches(t, "Saikutu_landing", 100));
  EXPECT_EQ(mw(t)->words[1], 220) << "leaping in is no walking";
  int walkingFrames = 0;
  const std::set<std::string> walking = {"Saikutu_walk", "Saikutu_idle", "Saikutu_advance", "Saikutu_back_off",
                                         "Saikutu_stand"};
  for (int f = 0; f < 2000 && state(t) != "Saikutu_leave"; ++f) {
    const int16_t before = mw(t)->words[1];
    step();
    // Only frames in which the word changed are counted, and each change must be exactly one down,
    // so 220 counted frames use up the whole stay.
    if (mw(t)->words[1] != before) {
      EXPECT_EQ(mw(t)->words[1], before - 1);
      ++walkingFrames;
    }
  }
  EXPECT_EQ(state(t), "Saikutu_leave");
  EXPECT_EQ(walkingFrames, 220);
  Task_kill(t);
  run(1);
  TASK* stays = miner(kMinerAId, 150, {0, -1, 0, 300, 0, 0, -1});
  const std::vector<std::string> seen = states(stays, 3000);
  EXPECT_FALSE(has(seen, "Saikutu_leave")) << joined(seen);
  // A negative stay is not counted down either: after 3000 frames the word is still -1.
  EXPECT_EQ(mw(stays)->words[1], -1);
}

TEST_F(MinerTest, ARisingLeapInIsHurtOnlyByTheKillAll) {
  playerAt(0, kCamX + 250, kFloor);
  TASK* t = miner(kMinerAId, 150, {0, -1, 3, 200, 120, 40, 0});
  step();
  EXPECT_EQ(t->drawLayer, 2) << "from behind the scenery";
  // The box is 128 by 240 px and deals 999, so it would kill a miner of 40 hit points at the first
  // hit that counted. Ten frames without a loss show that the rising miner takes none.
  TASK* a = attacker(kCamX + 150, 0, {-64, 0, 128, 240}, 1, 999, 2, 1);
  for (int f = 0; f < 10; ++f) {
    step();
    ASSERT_GE(t->posLink->vy, 0) << "still rising";
    EXPECT_EQ(t->hitPoints, 40);
    EXPECT_EQ(state(t), "Saikutu_leap_in");
  }
  // The attacker goes first, so that the death which follows can come only from Hit_kill_all.
  Task_kill(a);
  Hit_kill_all();
  run(2);
  EXPECT_TRUE(t->drawFlags2 & 0x80) << "type 25 takes it";
  EXPECT_EQ(state(t), "Saikutu_dying");
}

TEST_F(MinerTest, BloodSplashesComeAtLeast20FramesApartAndNeverForType9) {
  for (uint16_t type : {1, 9}) {
    SCOPED_TRACE(type);
    playerAt(0, kCamX + 300, kFloor);
    TASK* t = miner(kMinerAId, 150, {0, -1, 0, 300, 0, 0, -1});
    t->work[0] = 0;
    // Damage 0 keeps the miner alive through all 200 frames while the hits go on, and the box, 400
    // px wide, still covers it when it walks.
    TASK* a = attacker(kCamX + 150, 0, {-200, 0, 400, 60}, type, 0, 2, 1);
    const size_t before = made().size();
    run(200);
    std::vector<uint32_t> at;
    for (size_t k = before; k < made().size(); ++k)
      if (made()[k].name == "Saikutu_Chisibuki_Task") at.push_back(made()[k].frame);
    if (type == 9) {
      EXPECT_TRUE(at.empty());
    } else {
      ASSERT_GE(at.size(), 5u);
      // Only neighbouring splashes need comparing, as the list is in the order they were made. A
      // gap of exactly 20 frames is allowed.
      for (size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], 20u);
    }
    Task_kill(a);
    Task_kill(t);
    run(1);
  }
}

}  // namespace
}  // namespace enemy_test

// The turret tanks (ids 0x3b-0x42) under a camera at (1000, 0): the aim,
// window, launch and muzzle rules as tables; each variant's states with a
// player in and out of its window, class-3 ground holding the stop timer;
// the turret's aim steps and its one-frame hit picture; type B's chase and
// its shot from under the target; the death with the turret thrown, one
// thrown over a pit ending off screen; and a long seeded run of every id.
#include "game/enemy_vehicle/tk51.h"

#include <algorithm>

#include "game/common/task_steps.h"
#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

// Checks the turret tanks at two levels: the rule functions for aim, window, launch and muzzle are
// called directly with tables of inputs, and the tank tasks are then run in the stepped game.
// Those tests spawn a tank, which brings its own turret task, put a player in or out of range, and
// follow the state names, the recorded shells and the sounds. The turret helpers read the first
// live turret, so they suit tests with one tank at a time. The last test mixes the tanks with
// other vehicles and checks that the task pool comes back whole.
constexpr int16_t kCamX = 1000;

// The aim table as the design prints it: runs of (value, count).
std::vector<uint8_t> runs(std::initializer_list<std::pair<uint8_t, int>> r) {
  std::vector<uint8_t> out;
  // Appends the value n times, so {8, 9} stands for nine entries of 8.
  for (const auto& [v, n] : r) out.insert(out.end(), static_cast<size_t>(n), v);
  return out;
}

TEST(Tk51Rules, TheAimIndexFollowsTheTableAboveAndBelowAndTheLevelBandAimsStraight) {
  // Entry i covers dx = -256 + 16 * i. Index 8 points left, 4 up and 0 right: dx 0 is entry 16,
  // which falls in the run of 4s.
  const std::vector<uint8_t> high = runs({{8, 9}, {7, 2}, {6, 1}, {5, 3}, {4, 3}, {3, 3}, {2, 1}, {1, 2}, {0, 9}});
  // The lower half is not a mirror image: dx -96 and -112 give 9, but 96 and 112 give 14, and 15
  // does not occur. Tidying it into symmetry would break this test.
  const std::vector<uint8_t> low = runs({{8, 9}, {9, 2}, {10, 1}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {0, 9}});
  ASSERT_EQ(high.size(), 33u);
  ASSERT_EQ(low.size(), 33u);
  for (int i = 0; i < 33; ++i) {
    const int16_t dx = static_cast<int16_t>(-256 + 16 * i);
    // 41 and -9 are the first heights outside the level band of -8..40, so these calls pin both of
    // its edges as well as the table.
    EXPECT_EQ(Tk51_aim_index(dx, 41), high[static_cast<size_t>(i)]) << "above, dx " << dx;
    EXPECT_EQ(Tk51_aim_index(dx, 200), high[static_cast<size_t>(i)]) << "far above, dx " << dx;
    EXPECT_EQ(Tk51_aim_index(dx, -9), low[static_cast<size_t>(i)]) << "below, dx " << dx;
  }
  // Beyond the table's ends it is clamped.
  EXPECT_EQ(Tk51_aim_index(-900, 100), 8);
  EXPECT_EQ(Tk51_aim_index(900, -100), 0);
  // Within -8..40 px in y: straight at its side.
  for (int16_t dy : {-8, 0, 40}) {
    // Inside the band dx counts only by its sign, so 50 px gives the full sideways aim where the
    // upper table would give 3.
    EXPECT_EQ(Tk51_aim_index(50, dy), 0) << dy;
    EXPECT_EQ(Tk51_aim_index(-50, dy), 8) << dy;
  }
  // A facing-right turret: 8 - i, modulo 16.
  const std::pair<uint8_t, uint8_t> mirrored[] = {{0, 8}, {8, 0}, {4, 4}, {1, 7}, {9, 15}, {12, 12}, {14, 10}};
  // The subtraction wraps below zero: 14 gives 8 - 14 = -6, which is 10 modulo 16. Straight up (4)
  // and straight down (12) map to themselves.
  for (const auto& [world, own] : mirrored) EXPECT_EQ(Tk51_mirror(world), own) << int{world};
}

TEST(Tk51Rules, WindowsLaunchRowsAndMuzzlesByPatternAndIndex) {
  struct Window {
    uint8_t pattern;
    int16_t dy;
    int16_t limit;
  };
  // The limit changes in bands of 32 px of height: 31 still gives 112, 32 gives 96, and from 128
  // on the last band holds, even at 500. Only the low two bits of the pattern count, so 0xff acts
  // as 3 and 0x04 as 0.
  const Window windows[] = {{0, 0, 112},  {0, 31, 112}, {0, 32, 96},    {0, 127, 64},  {0, 128, 32},
                            {0, 500, 32}, {1, 64, 128}, {1, 140, 48},   {2, 96, 144},  {3, 0, 208},
                            {3, 128, 64}, {2, 33, 192}, {0xff, 0, 208}, {0x04, 0, 112}};
  for (const Window& w : windows)
    EXPECT_EQ(Tk51_window(w.pattern, w.dy), w.limit) << "pattern " << int{w.pattern} << " dy " << w.dy;

  struct Launch {
    uint8_t index, pattern;
    Tk51_launch row;
  };
  // A row reads vx, gravity, vy. Positive vx goes right and gravity is negative because y grows
  // upwards. Index 2 has the same row for patterns 2 and 3.
  const Launch launches[] = {
      {0, 0, {819, -19, 137}},   {4, 0, {-51, -86, 1321}},  {8, 0, {-512, -19, 137}},  {3, 1, {614, -71, 1562}},
      {7, 1, {-576, -35, 559}},  {2, 2, {1280, -44, 1298}}, {2, 3, {1280, -44, 1298}}, {9, 0, {-384, -35, 373}},
      {15, 2, {1536, -35, 933}}, {12, 1, {-76, -86, 1982}}, {5, 2, {-640, -71, 2604}},
  };
  for (const Launch& l : launches) {
    const Tk51_launch r = Tk51_launch_row(l.index, l.pattern);
    EXPECT_EQ(r.vx, l.row.vx) << int{l.index} << "/" << int{l.pattern};
    EXPECT_EQ(r.gravity, l.row.gravity) << int{l.index} << "/" << int{l.pattern};
    EXPECT_EQ(r.vy, l.row.vy) << int{l.index} << "/" << int{l.pattern};
  }
  struct Muzzle {
    uint8_t index;
    int8_t x, y;
  };
  // The offsets mirror about the vertical: 0 and 8 differ only in the sign of x, as do 15 and 9.
  const Muzzle muzzles[] = {{0, 36, 36}, {4, 0, 60}, {8, -36, 36}, {9, -32, 48}, {13, 12, 58}, {15, 32, 48}};
  for (const Muzzle& m : muzzles) {
    EXPECT_EQ(Tk51_muzzle(m.index).x, m.x) << int{m.index};
    EXPECT_EQ(Tk51_muzzle(m.index).y, m.y) << int{m.index};
  }
}

class Tk51Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK51_WORK* bw(TASK* t) { return Task_work<TK51_WORK>(t); }
  static TASK* turret() {
    const std::vector<TASK*> t = live("T51_Top_Task");
    // Gives the first live turret, or null when there is none.
    return t.empty() ? nullptr : t.front();
  }
  // Reads through turret() without a null check, so a turret must be alive when this is called.
  static uint8_t index() { return Task_work<T51_TOP_WORK>(turret())->index; }
  // A floor whose cells from `from` to `to` (8 px each) are of class 3.
  static void class3Floor(int from, int to) {
    // The range is half open and counted in cells, so world x is the cell times 8. Both kinds of
    // cell share the low byte 5; the class sits in the high byte.
    world_test::setLayerCells(0, 0, 0, 400, 1, [=](int c, int) -> uint16_t { return c >= from && c < to ? 0x305 : 5; });
  }
};

TEST_F(Tk51Test, EachTypeAVariantDrivesStopsAndFiresAsItsIdSays) {
  struct Row {
    uint16_t id;
    int16_t x;       // screen
    int16_t player;  // screen x, or -1 for none in play
    bool drives, fires;
    std::vector<std::string> first;
  };
  // Distance decides the rows: 260 - 150 = 110 px is just inside the 112 that pattern 0 allows at
  // level height, 90 px is well inside, and 250 px is outside.
  const Row rows[] = {
      // In its window: the stop time runs out before the countdown does.
      {0x3b,
       260,
       150,
       true,
       true,
       {"Tk51_stop", "Tk51_start", "Tk51_drive", "Tk51_brake", "Tk51_stop", "Tk51_fire", "Tk51_shot", "Tk51_volley_end",
        "Tk51_start", "Tk51_drive"}},
      // Out of it: drives until it is, then brakes to fire.
      {0x3c, 400, 150, true, true, {"Tk51_stop", "Tk51_start", "Tk51_drive", "Tk51_brake", "Tk51_stop", "Tk51_fire"}},
      {0x3d, 400, 150, false, false, {"Tk51_stop"}},
      {0x3d, 240, 150, false, true, {"Tk51_stop", "Tk51_fire", "Tk51_shot", "Tk51_volley_end", "Tk51_stop"}},
      {0x3e, 240, 150, false, false, {"Tk51_still"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id << std::dec << " at " << r.x);
    playerAt(0, static_cast<int16_t>(kCamX + r.player), 8);
    // Shells of earlier rows stay in the record, so firing is judged by the rise above this value.
    const int shellsBefore = madeCount("T51_Canon_Task");
    TASK* t = spawnId(r.id, static_cast<int16_t>(kCamX + r.x), 8, {0, 1, 0});
    const int16_t x0 = r.x;
    int16_t least = x0, most = x0;
    std::vector<std::string> seen;
    for (int f = 0; f < 400; ++f) {
      step();
      // The extremes are kept over the whole run, since a tank that drives out and back could end
      // where it began.
      least = std::min(least, sx(t));
      most = std::max(most, sx(t));
      // A state is noted when it differs from the last one noted, so returning to an earlier state
      // later shows up again.
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
    }
    // Must hold before the comparison below, which would otherwise read past the end of seen.
    ASSERT_GE(seen.size(), r.first.size()) << joined(seen);
    // Only the opening states are compared; what follows within the 400 frames is left open.
    EXPECT_TRUE(std::equal(r.first.begin(), r.first.end(), seen.begin())) << joined(seen);
    EXPECT_EQ(has(seen, "Tk51_drive"), r.drives) << joined(seen);
    EXPECT_EQ(least != most, r.drives) << least << ".." << most;
    EXPECT_EQ(madeCount("T51_Canon_Task") > shellsBefore, r.fires);
    Task_kill(t);
    run(70);
  }
}

TEST_F(Tk51Test, AVolleyIsTheTablesShotsAtItsIntervalAndTheCountdownAddsThirtyAfterIt) {
  difficulty(0);
  playerAt(0, kCamX + 150, 8);
  TASK* t = spawnId(0x3d, kCamX + 240, 8, {0, 1, 0});
  ASSERT_TRUE(until(t, "Tk51_shot", 100));
  const uint32_t start = Frame_counter;
  ASSERT_TRUE(until(t, "Tk51_volley_end", 200));
  step();
  std::vector<uint32_t> shells, smokes;
  for (const Made& m : made()) {
    // Unsigned and relative to the start of the shooting, which works because this test has one
    // tank and it makes no shell earlier.
    if (m.name == "T51_Canon_Task") shells.push_back(m.frame - start);
    if (m.name == "T51_Canonsmk_Task") smokes.push_back(m.frame - start);
  }
  // Two shots 25 frames apart (difficulty 0, column 0), each with its smoke.
  ASSERT_EQ(shells.size(), 2u);
  EXPECT_EQ(shells[1] - shells[0], 25u);
  // Comparing the two lists whole demands a smoke on the very frame of its shell, not just an
  // equal number.
  EXPECT_EQ(smokes, shells);
  // At difficulty 0 the countdown is drawn as 90 or 30, so with the 30 added it cannot be under 60
  // here.
  EXPECT_GE(bw(t)->fireCountdown, 30 + 30) << "the smallest draw plus 30";
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 77), 2) << "a cannon sound a shot";
}

TEST_F(Tk51Test, OnClass3GroundTheStopTimerHoldsUntilAPlayerEntersTheWindow) {
  class3Floor(120, 160);  // 960..1280 px
  playerAt(0, kCamX + 20, 8);
  TASK* t = spawnId(0x3b, kCamX + 250, 8, {0, 1, 0});
  // The player is 230 px away, out of the window. A stop timer that ran would have ended well
  // inside 300 frames and let the tank start.
  const std::vector<std::string> held = states(t, 300);
  EXPECT_EQ(held, std::vector<std::string>{"Tk51_stop"});
  playerAt(0, kCamX + 200, 8);
  // At 50 px the player is in the window, and the fire countdown has had 300 frames to run out, so
  // the volley must begin almost at once.
  EXPECT_TRUE(until(t, "Tk51_fire", 5));
}

TEST_F(Tk51Test, TheTurretStepsEveryFourthFrameToItsAimAndShowsTheHitPictureForThatFrameOnly) {
  // 10 px to the right at the same height means aim index 0, while the turret starts at 8: the
  // longest turn in the upper half.
  playerAt(0, kCamX + 250, 8);
  TASK* t = spawnId(0x3d, kCamX + 240, 8, {0, 1, 0});  // faces left, the player just behind
  ASSERT_TRUE(until(t, "Tk51_fire", 100));
  std::vector<std::pair<uint32_t, uint8_t>> steps;
  uint8_t last = index();
  const uint32_t start = Frame_counter;
  while (state(t) == "Tk51_fire" && Frame_counter - start < 100) {
    step();
    // Notes the new index and makes it the value to compare with in one expression, so a change is
    // recorded once.
    if (index() != last) steps.push_back({Frame_counter - start, last = index()});
  }
  ASSERT_EQ(steps.size(), 8u) << "8 to 0, one at a time";
  for (size_t i = 0; i < steps.size(); ++i) {
    // The first change is 8 to 7 and the eighth ends at 0, so the turn passes through the upper
    // side without skipping.
    EXPECT_EQ(steps[i].second, 7 - i);
    if (i > 0) {
      EXPECT_EQ(steps[i].first - steps[i - 1].first, 4u);
    }
  }
  EXPECT_EQ(state(t), "Tk51_shot");
  // A standing turret hit once: the hit picture for one frame, then its
  // angle's again.
  Task_kill(t);
  // turret() takes the first live one, so the killed tank's turret has to be gone before the next
  // tank is looked at.
  run(70);
  TASK* still = spawnId(0x3e, kCamX + 240, 8, {0, 1, 0});
  run(3);
  ASSERT_EQ(state(still), "Tk51_still");
  attacker(kCamX + 240, 10, {-4, 0, 8, 8}, 1, 1, 2, 1000);
  std::vector<uint32_t> pictures;
  for (int f = 0; f < 4; ++f) {
    step();
    pictures.push_back(turret()->anime.number);
  }
  EXPECT_EQ(std::count(pictures.begin(), pictures.end(), 98u), 1);
  // The normal pictures start at 47 and add the aim index, here still 8 for left, so the hit
  // picture has been undone.
  EXPECT_EQ(pictures.back(), 47u + 8u);
}

TEST_F(Tk51Test, TypeBChasesItsTargetAndFiresUpFromUnderIt) {
  struct Row {
    uint16_t id;
    bool passes;  // runs on past the target's x before firing
    int delay;    // frames from the fire state to the first shell
  };
  const Row rows[] = {{0x42, false, 0}, {0x41, false, 0}, {0x40, true, 30}, {0x3f, true, 30}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id);
    playerAt(0, kCamX + 200, 40);
    TASK* t = spawnId(r.id, kCamX + 330, 8, {0, 1, 0});
    ASSERT_TRUE(until(t, "Tk51b_fire", 400)) << state(t);
    // 8 px is the reach for firing, and 3 more allow for a frame's travel: the fastest type B
    // speed listed below is 640 / 256 = 2.5 px.
    EXPECT_LE(std::abs(sx(t) - 200), 8 + 3);
    const uint32_t start = Frame_counter;
    // Counted only once the fire state is reached, so shells of earlier rows cannot satisfy the
    // wait.
    const int before = madeCount("T51_Canon_Task");
    ASSERT_TRUE(runUntil([&] { return madeCount("T51_Canon_Task") > before; }, 60) >= 0);
    // The shell comes at the earliest one step after the state was seen, so a delay of 0 reads as
    // 1 and a delay of 30 as 31.
    EXPECT_EQ(static_cast<int>(Frame_counter - start), r.delay + 1);
    EXPECT_EQ((bw(t)->flags & kTk51Below) != 0, r.passes);
    Task_kill(t);
    run(70);
  }
}

TEST_F(Tk51Test, ADestroyedTankThrowsItsTurretBlowsUpAndEndsAfterSixtyFrames) {
  playerAt(0, kCamX + 20, 8);
  TASK* t = spawnId(0x3b, kCamX + 250, 8, {0, 1, 0});
  run(2);
  // References are taken while both tasks live, because both end during the test and a plain
  // pointer could not tell that.
  const TaskRef body = Task_ref(t), top = Task_ref(turret());
  attacker(kCamX + 250, 10, {-8, 0, 16, 16}, 1, 9999, 2, 1);
  ASSERT_TRUE(until(t, "Tk51_dying", 5));
  // Gives the turret one more frame after the body starts dying before its own state is checked.
  step();
  EXPECT_EQ(state(Task_from(top)), "T51_thrown");
  ASSERT_TRUE(until(t, "Tk51_gone", 40));
  EXPECT_EQ(madeCount("EFECT_BOMB5X7"), 1);
  run(60);
  EXPECT_FALSE(alive(body));
  EXPECT_FALSE(alive(top)) << "the turret came down and exploded";
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 64), 1) << "its landing's blast";
}

TEST_F(Tk51Test, ATurretThrownOverAPitEndsOffScreen) {
  // Floor up to 1,200 px, then a pit.
  world_test::setLayerCells(0, 0, 0, 150, 1, [](int, int) -> uint16_t { return 5; });
  // World x 1196 is 4 px short of the floor's end at 150 * 8 = 1200, so the tank settles on solid
  // ground first.
  TASK* t = spawnId(0x3e, kCamX + 196, 8, {0, 1, 0});
  run(2);
  const TaskRef top = Task_ref(turret());
  t->posLink->x = Px(kCamX + 230);  // pushed out over the pit
  // The box is tall, 64 px up and down, so the hit lands even if the tank has begun to sink into
  // the pit.
  attacker(kCamX + 230, 0, {-16, -64, 32, 128}, 1, 9999, 2, 1);
  ASSERT_TRUE(runUntil([&] { return state(Task_from(top)) == "T51_thrown"; }, 10) >= 0);
  // With no ground below it cannot land and explode, so leaving the view is the end being tested.
  // runUntil gives a negative number when the limit passes first.
  EXPECT_GE(runUntil([&] { return !alive(top); }, 400), 0) << "it falls for ever";
}

TEST_F(Tk51Test, TheTablesReadTheDesignsValues) {
  // A standing tank serves only as the task whose levelColumn the lookups use.
  TASK* t = spawnId(0x3e, kCamX + 200, 8, {0, 1, 0});
  run(1);
  struct Case {
    uint32_t table;
    uint8_t difficulty, column;
    bool two;
    int value;
  };
  const Case cases[] = {
      {kTk51aHitPointsLevel, 0, 0, false, 200}, {kTk51aHitPointsLevel, 0, 4, true, 150},
      {kTk51aHitPointsLevel, 6, 5, true, 450},  {kTk51aSpeedLevel, 4, 4, false, 768},
      {kTk51aStopLevel, 2, 6, false, 17},       {kTk51aStopLevel, 2, 0, false, 20},
      {kTk51aShotsLevel, 0, 3, false, 3},       {kTk51aIntervalLevel, 0, 5, true, 20},
      {kTk51bHitPointsLevel, 0, 0, false, 50},  {kTk51bHitPointsLevel, 0, 7, true, 500},
      {kTk51bSpeedLevel, 6, 2, true, 640},      {kTk51bSpeedLevel, 2, 1, false, 256},
      {kTk51bStopLevel, 4, 0, false, 24},       {kTk51bStopLevel, 4, 0, true, 20},
      {kTk51bStopLevel, 4, 3, true, 32},        {kTk51bDelayLevel, 6, 3, false, 30},
      {kTk51bShotsLevel, 0, 4, false, 1},       {kTk51bIntervalLevel, 0, 0, false, 16},
  };
  for (const Case& c : cases) {
    difficulty(c.difficulty);
    playerAt(0, 0, 0);
    // Whether the second player is in play selects the other set of values: type B's stop time at
    // difficulty 4, column 0 is 24 for one and 20 for two.
    if (c.two)
      playerAt(1, 0, 0);
    else
      playerOut(1);
    t->levelColumn = c.column;
    // Speeds come back converted from percent to 1/256 px: 300 percent is 300 * 256 / 100 = 768.
    EXPECT_EQ(Level_value(t, c.table), c.value)
        << "table " << c.table << " difficulty " << int{c.difficulty} << " column " << int{c.column};
  }
  // Speeds are percent of a pixel, read in 1/256 px; fire countdowns are
  // drawn from their eight values.
  const std::pair<uint8_t, std::vector<int>> draws[] = {{0, {90, 30}}, {2, {40, 30}}, {4, {30}}, {6, {30, 20}}};
  playerOut(1);
  t->levelColumn = 0;
  for (const auto& [d, values] : draws) {
    difficulty(d);
    // The lookup draws at random, so it is repeated. The check is that nothing outside the list
    // appears, not that each value does.
    for (int i = 0; i < 40; ++i) {
      const int v = Level_value(t, kTk51aFireLevel);
      EXPECT_NE(std::find(values.begin(), values.end(), v), values.end()) << int{d} << ": " << v;
    }
  }
}

// Every turret tank id, the small cannon (every fifth spawn) and the missile
// launchers (every seventh).
TEST_F(Tk51Test, FiveThousandSeededFramesOfEveryIdEndWithThePoolWhole) {
  // Seeding first makes the draws of the run repeatable, so a failure can be reproduced.
  seed(0x5151);
  difficulty(4);
  // Taken before the two attackers are made, so they too must be gone for the final count to
  // match.
  const uint16_t freeAtStart = Task_free_count;
  TASK* shots[2] = {attacker(0, 0, {-16, 0, 32, 64}, 1, 10, 2, 9, 1),
                    attacker(0, 0, {-16, 0, 32, 64}, 1, 10, 2, 11, 2)};
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    // Spawns fall on n = 0 to 16: two launchers (6, 13), three cannons (4, 9, 14) and twelve
    // tanks.
    if (f % 300 == 0) {
      const int n = f / 300;
      const int16_t x = static_cast<int16_t>(camX + 100 + (f % 900) / 4);
      if (n % 7 == 6) {
        spawnId(static_cast<uint16_t>(0x47 + (n / 7) % 4), static_cast<int16_t>(camX + 150 + (n % 3) * 60), 8,
                {1, 100, 250});
      } else if (n % 5 == 4) {
        spawnId(0x46, static_cast<int16_t>(camX + (n & 8 ? 340 : -20)), 8,
                {0, static_cast<int16_t>(n % 3), 40, 280, 0, 0});
      } else {
        const uint16_t id = static_cast<uint16_t>(0x3b + n % 8);
        spawnId(
            id, x, 8,
            {static_cast<int16_t>((f / 600) & 3), static_cast<int16_t>(n & 1), static_cast<int16_t>((f / 900) & 3)});
      }
    }
    // Goes from 0 to 299, a pixel every two frames, then jumps back. The players walk it in
    // opposite directions and so pass each other.
    const int16_t walk = static_cast<int16_t>((f / 2) % 300);
    playerAt(0, static_cast<int16_t>(camX + 40 + walk), 8);
    playerAt(1, static_cast<int16_t>(camX + 400 - walk), (f / 500) & 1 ? 80 : 8);
    for (int n = 0; n < 2; ++n) {
      // The attackers ride on the players, so enemies are hit wherever the players walk.
      shots[n]->posLink->x = Player_Tasks[n].posLink->x;
      shots[n]->posLink->y = Player_Tasks[n].posLink->y;
    }
    // Moves 6 px every 40 frames, 25 times one way and 25 times back, so the view ends each 2000
    // frames where it began.
    if (f % 40 == 0) camX = static_cast<int16_t>(camX + (f % 2000 < 1000 ? 6 : -6));
    camera(camX, 0);
    step();
    // A fatal assertion inside a helper leaves only that helper; this stops the remaining frames
    // as well.
    if (HasFatalFailure()) return;
  }
  // These minimums keep the test from passing on an empty run, where the pool would be whole
  // because nothing happened.
  EXPECT_GE(madeCount("EFECT_BOMB5X7"), 3) << "tanks were destroyed";
  EXPECT_GE(madeCount("T51_Canon_Task"), 10) << "and fired";
  EXPECT_GE(madeCount("Tk250_Cannon_Ball_Task"), 3) << "the cannon too";
  EXPECT_GE(madeCount("Tk252_Missile_Task"), 6) << "and the launchers";
  for (TASK* s : shots) Task_kill(s);
  Hit_kill_all();
  for (int f = 0; f < 600 && Task_free_count != freeAtStart; ++f) {
    // Repeated once a second or so of frames, because dying enemies can leave or make tasks that
    // the first call did not reach.
    if (f % 60 == 0) Hit_kill_all();
    // The wrecks that stay end once the view has left them.
    if (f == 200) camera(static_cast<int16_t>(camX + 1000), 0);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  // The count alone tells that something is left; this walk from the object list's head to the
  // first player names it.
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
    if (t->step != Task_idle) ADD_FAILURE() << "left: " << (t->name ? t->name : "?");
}

}  // namespace
}  // namespace enemy_test

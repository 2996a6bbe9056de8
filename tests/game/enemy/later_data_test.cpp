// The later enemies' program data as the demo disc's text holds it: their
// level tables through Level_value against the values their designs give, by
// difficulty, column and players (a mode-2 table by each of its eight
// picks); and the drones' six paths and the gunners' 38 courses as their
// designs write them, played record by record through the motion player,
// the heading and the position checked after each record.
#include <cmath>

#include "game/core/motion.h"
#include "game/data/level_ids.h"
#include "game/data/motion_data.h"
#include "game/data/motion_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

// Checks Level_value and Motion_run against expectations written out as rows. The first test sets
// the difficulty, the players in play, the reader task's column and the next random number, then
// reads; these settings persist, so each row sets them all again. The second turns each path into
// a flat list of records and runs a simpler model of the motion beside the player, adding up a
// position from Sine_Table and comparing it after each call that moves. One flyer task plays all
// the paths, so it is put back to the origin and restarted for each.
class LaterDataTest : public EnemyTest {};

// For a table whose eight picks are all equal. The row still makes eight reads, so one wrong pick
// cannot hide behind a right first one.
std::vector<uint16_t> eight(uint16_t v) { return std::vector<uint16_t>(8, v); }
// Turns percentages into 256ths and drops the fraction: 180 becomes 180 * 256 / 100 = 460. The
// product is worked out in int, so 600 * 256 = 153600 does not wrap at 16 bits, and the result,
// 1536, fits again.
std::vector<uint16_t> pct(std::vector<uint16_t> v) {
  for (uint16_t& x : v) x = static_cast<uint16_t>(x * 256 / 100);
  return v;
}

TEST_F(LaterDataTest, TheLevelTablesGiveTheirDesignsValues) {
  struct Row {
    uint32_t table;
    uint8_t difficulty, column;
    bool two;
    std::vector<uint16_t> values;  // one, or the eight picks of a mode-2 table
  };
  // Each set lies 100 points above the one before, so squad[1] starts at 280 percent, which is 716
  // in 256ths.
  const std::vector<uint16_t> squad[4] = {
      pct({180, 180, 200, 200, 280, 280, 300, 300}), pct({280, 280, 300, 300, 380, 380, 400, 400}),
      pct({380, 380, 400, 400, 480, 480, 500, 500}), pct({480, 480, 500, 500, 580, 580, 600, 600})};
  // The length of the last list decides how many reads a row makes, so a mode-2 row has to list
  // all eight picks for each of them to be checked.
  const std::vector<Row> rows = {
      // The Gatling soldier.
      {kTk331FarLevel, 0, 3, false, {150}},
      {kTk331NearFrontLevel, 6, 0, true, {64}},
      {kTk331NearBackLevel, 2, 5, false, {64}},
      {kTk331RunSpeedLevel, 0, 0, false, {896}},
      {kTk331StepSpeedLevel, 4, 1, false, {384}},
      {kTk331ReloadLevel, 0, 0, false, {120}},
      {kTk331BurstLevel, 0, 0, false, {3}},
      {kTk331BurstLevel, 6, 0, true, {3}},
      {kTk331BurstLevel, 0, 1, false, {8}},
      {kTk331BurstLevel, 2, 7, true, {8}},
      {kTk331ShotGapLevel, 0, 4, false, {3}},
      {kTk331BulletSpeedLevel, 0, 0, false, {2560}},
      {kTk331RangeLevel, 0, 0, false, {400}},
      // The drones.
      {kTk314aHitPointsLevel, 0, 0, false, {110}},
      {kTk314aHitPointsLevel, 0, 0, true, {170}},
      {kTk314aHitPointsLevel, 4, 1, true, {100}},
      {kTk314aHitPointsLevel, 0, 4, false, {0}},
      {kTk314aHitPointsLevel, 6, 7, true, {0}},
      {kTk314aSpeedLevel, 0, 0, false, {512}},
      {kTk314aShotSpeedLevel, 0, 0, false, squad[0]},
      {kTk314aShotSpeedLevel, 3, 5, true, squad[1]},
      {kTk314aShotSpeedLevel, 6, 2, false, squad[3]},
      {kTk314bHitPointsLevel, 0, 0, false, {30}},
      {kTk314bHitPointsLevel, 0, 0, true, {50}},
      {kTk314bHitPointsLevel, 2, 3, false, {100}},
      {kTk314bShotsLevel, 0, 0, false, {0}},
      {kTk314bPairLevel, 0, 0, false, {0, 0, 0, 0, 1, 1, 1, 1}},
      {kTk314bPairLevel, 4, 6, true, {2, 2, 2, 1, 1, 1, 0, 0}},
      {kTk314bPairLevel, 6, 1, false, eight(3)},
      {kTk314bShotSpeedLevel, 0, 1, false, squad[2]},
      {kTk314bShotSpeedLevel, 6, 2, false, squad[3]},
      {kTk314bShotSpeedLevel, 2, 3, true, squad[1]},
      {kTk314bShotSpeedLevel, 0, 5, false, pct({200, 250, 300, 300, 300, 300, 300, 300})},
      {kTk314bWaitLevel, 0, 0, true, {30, 30, 30, 45, 45, 45, 60, 90}},
      {kTk314bWaitLevel, 0, 1, false, {30, 30, 30, 30, 45, 45, 45, 45}},
      {kTk314bWaitLevel, 6, 6, false, {30, 30, 30, 30, 45, 45, 45, 45}},
      {kTk314bWaitLevel, 0, 2, false, {30, 30, 60, 60, 60, 90, 90, 90}},
      {kTk314bWaitLevel, 4, 3, false, {30, 30, 30, 30, 60, 60, 60, 90}},
      {kTk314xSpeedLevel, 0, 1, false, {2304}},
      {kTk314xSpeedLevel, 0, 3, true, {1024}},
      {kTk314xPauseLevel, 0, 0, false, {60}},
      {kTk314xPauseLevel, 0, 1, false, {15}},
      // The laser satellite.
      {kTk341HitPointsLevel, 0, 0, false, {40}},
      {kTk341HitPointsLevel, 6, 2, false, {100}},
      {kTk341HitPointsLevel, 2, 1, true, {80}},
      {kTk341HitPointsLevel, 4, 5, false, {30}},
      {kTk341bHitPointsLevel, 0, 1, false, {70}},
      {kTk341bHitPointsLevel, 4, 0, false, {100}},
      {kTk341bHitPointsLevel, 6, 0, true, {140}},
      {kTk341SpeedLevel, 0, 1, false, eight(3932)},
      {kTk341SpeedLevel, 4, 1, true, eight(3932)},
      {kTk341SpeedLevel, 2, 0, false, eight(3276)},
      {kTk341WaitLevel, 0, 0, false, eight(12)},
      {kTk341WaitLevel, 2, 1, false, eight(8)},
      {kTk341WaitLevel, 6, 2, true, eight(8)},
      {kTk341WaitLevel, 6, 1, false, eight(6)},
      {kTk341WaitLevel, 4, 3, false, eight(12)},
      {kTk341bWaitLevel, 0, 0, false, {30, 30, 30, 30, 40, 40, 40, 60}},
      {kTk341bWaitLevel, 2, 2, false, {15, 15, 15, 15, 20, 20, 20, 30}},
      {kTk341bWaitLevel, 2, 2, true, {10, 10, 10, 10, 15, 15, 15, 30}},
      {kTk341bWaitLevel, 6, 1, false, {8, 8, 8, 8, 10, 10, 10, 10}},
      {kTk341ShortLegLevel, 4, 2, false, {28, 30, 32, 34, 36, 38, 40, 42}},
      {kTk341LongLegLevel, 0, 0, true, {64, 68, 72, 76, 80, 84, 88, 92}},
      // The flying gunners.
      {kTk349aHitPointsLevel, 0, 1, false, {40}},
      {kTk349aHitPointsLevel, 3, 2, false, {100}},
      {kTk349aHitPointsLevel, 6, 2, true, {120}},
      {kTk349aHitPointsLevel, 5, 3, true, {40}},
      {kTk349bHitPointsLevel, 0, 0, false, {10}},
      {kTk349bHitPointsLevel, 6, 1, true, {60}},
      {kTk349bHitPointsLevel, 2, 2, false, {20}},
      {kTk349aSpeedLevel, 0, 2, false, {512}},
      {kTk349aSpeedLevel, 0, 0, true, {1536}},
      {kTk349bSpeedLevel, 0, 3, false, {1280}},
      {kTk349bSpeedLevel, 0, 1, false, {1536}},
      {kTk349aWaitLevel, 0, 2, false, {25}},
      {kTk349aShotsLevel, 0, 1, false, {2}},
      {kTk349aShotsLevel, 0, 0, false, {3}},
      {kTk349aGapLevel, 0, 1, false, {30}},
      {kTk349aPauseLevel, 0, 2, false, {25}},
      {kTk349bShotsLevel, 4, 6, true, {1}},
      {kTk349bGapLevel, 0, 1, false, {12}},
      {kTk349bSpacingLevel, 0, 1, false, {45}},
      {kTk349bDelayLevel, 0, 2, false, {1}},
      {kTk349BulletLevel, 0, 7, true, {1024}},
  };
  // The reader only carries levelColumn into Level_value. It is never stepped here, and one task
  // serves all the rows.
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "reader");
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "table " << r.table << " difficulty " << int{r.difficulty} << " column "
                                    << int{r.column} << (r.two ? " two players" : ""));
    difficulty(r.difficulty);
    // Player state carries over from the row before, so both branches set both players. A row
    // without the flag is read with neither player in play, not with one.
    if (r.two) {
      playerAt(0, 0, 8);
      playerAt(1, 0, 8);
    } else {
      playerOut(0);
      playerOut(1);
    }
    t->levelColumn = r.column;
    std::vector<uint16_t> got;
    // Scripting the random source with k before each read makes read k take pick k, so the results
    // come out in the design's order. A row of one value reads once, with k = 0.
    for (size_t k = 0; k < r.values.size(); ++k) {
      listRand({static_cast<uint16_t>(k)});
      got.push_back(Level_value(t, r.table));
    }
    EXPECT_EQ(got, r.values);
  }
}

// A path as its design writes it: h heading, s straight d px, a arc (turn s
// a step of l/256 px until the heading is t), e end, j the loop back to
// record k (played once more, then left).
struct Rec {
  // The op decides which operands count: h, s and j use a alone, an arc uses all three (signed
  // turn, target heading, step length), and e uses none.
  char op;
  int a = 0, b = 0, c = 0;
};

// Below 16 the courses are straight lines, 16 heading units apart in a full turn of 256: course 4
// heads 64, a quarter turn, for 320 px.
std::vector<Rec> course(int n) {
  if (n < 16) return {{'h', 16 * n}, {'s', 320}, {'e'}};
  // An even course and the odd one after it mirror each other left to right: heading h becomes 128
  // - h modulo 256 and the turn changes sign, so 26 sets out at 184 and 27 at 200. Course 21 alone
  // adds a second arc, which starts on its own target and so makes a full circle.
  const std::map<int, std::vector<Rec>> turns = {
      {16, {{'h', 144}, {'s', 192}, {'a', 1, 112, 402}, {'h', 112}, {'s', 192}, {'e'}}},
      {17, {{'h', 240}, {'s', 192}, {'a', -1, 16, 402}, {'h', 16}, {'s', 192}, {'e'}}},
      {18, {{'h', 128}, {'s', 160}, {'a', -1, 128, 402}, {'h', 128}, {'s', 192}, {'e'}}},
      {19, {{'h', 0}, {'s', 160}, {'a', 1, 0, 402}, {'h', 0}, {'s', 192}, {'e'}}},
      {20, {{'h', 192}, {'s', 152}, {'a', -1, 64, 502}, {'s', 160}, {'e'}}},
      {21, {{'h', 192}, {'s', 152}, {'a', 1, 64, 502}, {'a', 1, 64, 502}, {'s', 160}, {'e'}}},
      {22, {{'h', 128}, {'s', 208}, {'a', 1, 0, 452}, {'s', 208}, {'e'}}},
      {23, {{'h', 0}, {'s', 208}, {'a', -1, 128, 452}, {'s', 208}, {'e'}}},
      {24, {{'h', 128}, {'s', 96}, {'a', 1, 0, 502}, {'s', 96}, {'e'}}},
      {25, {{'h', 0}, {'s', 96}, {'a', -1, 128, 502}, {'s', 96}, {'e'}}},
      {26, {{'h', 184}, {'s', 128}, {'a', -1, 128, 301}, {'s', 288}, {'e'}}},
      {27, {{'h', 200}, {'s', 128}, {'a', 1, 0, 301}, {'s', 288}, {'e'}}},
      {28, {{'h', 192}, {'s', 128}, {'a', -1, 0, 452}, {'s', 128}, {'e'}}},
      {29, {{'h', 192}, {'s', 128}, {'a', 1, 128, 452}, {'s', 128}, {'e'}}},
      {30, {{'h', 128}, {'s', 112}, {'a', 1, 192, 603}, {'a', -1, 128, 603}, {'s', 112}, {'e'}}},
      {31, {{'h', 0}, {'s', 112}, {'a', -1, 192, 603}, {'a', 1, 0, 603}, {'s', 112}, {'e'}}},
      {32, {{'h', 128}, {'s', 112}, {'a', 1, 128, 402}, {'s', 112}, {'a', 1, 128, 402}, {'s', 112}, {'e'}}},
      {33, {{'h', 0}, {'s', 112}, {'a', -1, 0, 402}, {'s', 112}, {'a', -1, 0, 402}, {'s', 112}, {'e'}}},
      {34, {{'h', 128}, {'s', 208}, {'a', -1, 0, 452}, {'s', 208}, {'e'}}},
      {35, {{'h', 0}, {'s', 208}, {'a', 1, 128, 452}, {'s', 208}, {'e'}}},
  };
  // Courses 36 and 37 repeat 32 and 33, hence the step back by 4. A number without an entry makes
  // at() throw.
  return turns.at(n < 36 ? n : n - 4);
}

TEST_F(LaterDataTest, EachPathAndCourseMovesAsItsDesignWritesIt) {
  struct Path {
    uint32_t row;
    std::vector<Rec> records;
  };
  // In the first path the opening arc takes 32 steps from 128 to 160 and the next 64 steps back to
  // 96. The loop returns to record 1, not 0, so the heading is not set again and the repeated
  // first arc takes 64 steps from 96.
  std::vector<Path> paths = {
      {kTk314Paths + 0, {{'h', 128}, {'a', 1, 160, 150}, {'a', -1, 96, 150}, {'j', 1}}},
      // Facing right the wave is the left one mirrored.
      {kTk314Paths + 1, {{'h', 0}, {'a', -1, 224, 150}, {'a', 1, 32, 150}, {'j', 1}}},
      {kTk314Paths + 2, {{'h', 128}, {'s', 112}, {'a', 1, 224, 50}, {'s', 40}, {'a', -1, 128, 50}, {'s', 256}, {'e'}}},
      {kTk314Paths + 3, {{'h', 0}, {'s', 112}, {'a', -1, 160, 50}, {'s', 40}, {'a', 1, 0, 50}, {'s', 256}, {'e'}}},
      {kTk314Paths + 4, {{'h', 128}, {'s', 192}, {'a', 1, 128, 603}, {'s', 256}, {'e'}}},
      {kTk314Paths + 5, {{'h', 0}, {'s', 192}, {'a', -1, 0, 603}, {'s', 256}, {'e'}}},
  };
  for (int n = 0; n < 38; ++n) paths.push_back({kTk349Courses + static_cast<uint32_t>(n), course(n)});
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "flyer");
  for (const Path& p : paths) {
    SCOPED_TRACE(testing::Message() << "motion row " << p.row);
    Pos_init(t->posLink, &Map_frame, 0, 0);
    MOTION_WORK* m = Task_work<MOTION_WORK>(t);
    // The heading left by the path before must not leak into this one.
    m->direction = 0;
    Motion_start(t, Motion_script(p.row), 0);
    // The model's own position, in the units of posLink. The sums are kept in 64 bits and narrowed
    // only for the comparison.
    int64_t x = 0, y = 0;
    int heading = 0;
    // The cosine is read as the sine a quarter turn, 64 entries, further on. The heading is masked
    // before the 64 is added, so the table is read up to entry 319.
    auto move = [&](int h, int32_t d) {
      x += int64_t{Sine_Table[(h & 255) + 64]} * d;
      y += int64_t{Sine_Table[h & 255]} * d;
    };
    // One call at `speed` (1/256 px); an end record reached in it moves a
    // full speed more along the heading it leaves.
    auto call = [&](int32_t speed, bool ends) {
      // The speed field is 16 bits wide, so a caller must stay within 32767: straights pass at
      // most 25600 and arcs at most 603.
      m->speed = static_cast<int16_t>(speed);
      // The player answers 255 on the call that reaches an end record and 0 otherwise, so an end
      // that comes early fails just like one that is missed.
      EXPECT_EQ(Motion_run(t), ends ? 255 : 0);
    };
    auto check = [&] {
      EXPECT_EQ(t->posLink->x, static_cast<int32_t>(x));
      EXPECT_EQ(t->posLink->y, static_cast<int32_t>(y));
    };
    std::vector<Rec> plan = p.records;
    if (plan.back().op == 'j') {
      // Played once more from the record the loop goes back to.
      const std::vector<Rec> body(plan.begin() + plan.back().a, plan.end() - 1);
      // The body is copied out before this, because the loop record holds the index and a vector
      // cannot insert a range of itself. Records h, a, a, j 1 become h, a, a, a, a, with no end to
      // expect.
      plan.pop_back();
      plan.insert(plan.end(), body.begin(), body.end());
    }
    // HasFailure covers the whole test: after one mismatch the model and the player are out of
    // step, so this path stops and later paths skip their records.
    for (size_t i = 0; i < plan.size() && !HasFailure(); ++i) {
      const Rec& r = plan[i];
      // An end record has no branch below; it is checked as part of the straight before it, so a
      // path must not end directly after an arc.
      const bool nextEnds = i + 1 < plan.size() && plan[i + 1].op == 'e';
      if (r.op == 'h') {
        heading = r.a;
        // A heading first in the script runs on the first call, the others
        // in the call that ends the record before them.
        if (i == 0) call(0, false);
        // The heading is the high byte of direction; the low byte is not compared.
        EXPECT_EQ(m->direction >> 8, r.a);
      } else if (r.op == 's') {
        // A long straight is split to fit the speed field: 320 px is 81920, played as three calls
        // of 25600 and one of 5120. No chunk passes the record's end.
        for (int32_t left = r.a * 256; left > 0;) {
          const int32_t chunk = std::min(left, 25600);
          left -= chunk;
          // Only the last chunk can reach the end record. For a 320 px course that chunk is 20 px
          // and counts twice, so the flyer stops 340 px out.
          const bool ends = left == 0 && nextEnds;
          call(chunk, ends);
          move(heading, chunk);
          if (ends) move(heading, chunk);
          check();
        }
      } else if (r.op == 'a') {
        int steps = 0;
        const int start = heading;
        // The target is tested after the turn, so an arc that starts on its target heading still
        // goes all the way round instead of ending at once.
        for (bool last = false; !last;) {
          // No arc with a turn of 1 needs more than 256 steps, so the limit only stops one that
          // misses its target.
          ASSERT_LT(++steps, 300);
          call(r.c, false);
          move(heading, r.c);
          // The step is taken along the old heading and the turn comes after it. The mask wraps
          // both ways: 0 - 1 gives 255.
          heading = (heading + r.a) & 255;
          last = heading == (r.b & 255);
          check();
        }
        EXPECT_EQ(m->direction >> 8, r.b & 255);
        if (start == (r.b & 255)) {
          EXPECT_EQ(steps, 256) << "an arc ending on its start heading turns a full circle";
        }
      }
    }
  }
}

}  // namespace
}  // namespace enemy_test

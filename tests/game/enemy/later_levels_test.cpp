// The miners', armed vehicle's and gunner's difficulty tables read through
// Level_value against the values the design prints, at every difficulty,
// level column and player count: plain values, percentages in 256ths, and
// the random picks by the group each column names.

#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

// Lists the expected tables as data and has one test hand the whole list to expectLevelRows,
// together with a task that serves as the reader. In an entry the difficulties and the value rows
// run in parallel, one row for each difficulty listed, first without and then with the second
// player; an empty second list means no separate values are given. A value's place in its row is
// its level column, so leaving one out shifts those after it. Entries with groups at the end hold
// group numbers in their rows instead of values.
std::vector<LevelRows> designTables() {
  std::vector<LevelRows> t;
  // The miners.
  t.push_back(
      {kSaikutuHitPointsLevel, {0, 3, 6}, {cols({20}), cols({40}), cols({60})}, {cols({40}), cols({60}), cols({90})}});
  t.push_back({kSaikutuDynamiteLevel,
               {0, 3},
               {cols({3, 3, 3, 4, 5}), cols({3, 3, 4, 4, 5})},
               {cols({3, 3, 4, 4, 5}), cols({3, 4, 4, 5})}});
  // The closing true marks percentages, expected in 256ths: 100 stands for 256.
  t.push_back({kSaikutuPeriodLevel,
               {0, 3},
               {cols({130, 120, 130}), cols({90, 100, 90})},
               {cols({110, 120, 100, 120}), cols({100, 100, 90})},
               true});
  t.push_back({kSaikutuStickHitPointsLevel,
               {0, 3, 6},
               {cols({10}), cols({20}), cols({40})},
               {cols({20}), cols({30}), cols({60})}});
  // The armed vehicle.
  const std::vector<int> k = {0, 2, 4, 6};
  t.push_back({kTk21HitPointsLevel,
               k,
               {cols({420, 450, 200, 400, 300}), cols({500, 600, 300, 500, 400}), cols({560, 640, 400, 600, 500}),
                cols({600, 680, 500, 700, 600})},
               {cols({800, 880, 300, 600, 450}), cols({1000, 1100, 400, 700, 600}), cols({1060, 1100, 500, 800, 750}),
                cols({1100, 1250, 600, 900})}});
  // The second player changes only column 2, which is 5 lower from difficulty 2 up (50 becomes
  // 45). Column 3 stays at 30 throughout.
  t.push_back(
      {kTk21ReloadLevel,
       k,
       {cols({65, 65, 80, 30, 80}), cols({50, 50, 50, 30, 60}), cols({45, 45, 45, 30, 40}), cols({40, 40, 40, 30})},
       {cols({65, 65, 80, 30, 80}), cols({50, 50, 45, 30, 60}), cols({45, 45, 40, 30, 40}), cols({40, 40, 35, 30})}});
  // Percentages again: 400 is expected as 1024. With two players only columns 2 and 3 differ, each
  // 50 points higher.
  t.push_back({kTk21ShellSpeedLevel,
               k,
               {cols({400, 400, 350, 250, 400}), cols({440, 440, 400, 300, 440}), cols({450, 450, 450, 350, 450}),
                cols({475, 475, 550, 400, 475})},
               {cols({400, 400, 400, 300, 400}), cols({440, 440, 450, 350, 440}), cols({450, 450, 500, 400, 450}),
                cols({475, 475, 600, 450, 475})},
               true});
  t.push_back({kTk21VolleyLevel, {0}, {cols({3, 3, 1, 2})}, {}});
  // Two players raise columns 2 and 3 from 4 to 5; difficulty 2 lowers columns 0 and 1 from 9 to
  // 8.
  t.push_back({kTk21ShotGapLevel,
               {0, 2},
               {cols({9, 9, 4, 4, 6}), cols({8, 8, 4, 4, 6})},
               {cols({9, 9, 5, 5, 6}), cols({8, 8, 5, 5, 6})}});
  t.push_back({kTk21RevCooldownLevel, {0}, {cols({12, 12, 2, 1, 2})}, {}});
  // The numbers in cols are indexes into the groups below. Column 2 names group 4 at difficulty 0,
  // whose eight picks average 1.5, and group 7 at difficulty 6, averaging 0.5. A group of one
  // number gives that number on each pick.
  t.push_back({kTk21RevSpeedLevel,
               k,
               {cols({0, 0, 4, 5}), cols({0, 0, 5, 6}), cols({0, 0, 6, 7}), cols({0, 0, 7})},
               {cols({0, 0, 5}), cols({0, 0, 6}), cols({0, 0, 7}), cols({0, 0, 7})},
               false,
               {{0},
                {1},
                {2},
                {3},
                {3, 3, 2, 2, 1, 1, 0, 0},
                {3, 2, 1, 1, 1, 0, 0, 0},
                {3, 2, 1, 1, 0, 0, 0, 0},
                {2, 1, 1, 0, 0, 0, 0, 0}}});
  // The gunner.
  t.push_back({kTk213HitPointsLevel,
               k,
               {cols({20, 40, 80, 40, 0, 0, 10}), cols({30, 50, 100, 50, 0, 0, 10}), cols({40, 60, 120, 50, 0, 0, 10}),
                cols({50, 70, 140, 50, 0, 0, 10})},
               {cols({30, 40, 100, 40, 0, 0, 10}), cols({40, 60, 120, 50, 0, 0, 10}), cols({50, 70, 140, 50, 0, 0, 10}),
                cols({60, 80, 160, 50, 0, 0, 10})}});
  // Columns 4 and 5 are zero wherever a gunner table lists them. The zeros have to stay, since
  // they keep column 6 in its place.
  t.push_back({kTk213WalkSpeedLevel,
               k,
               {cols({512, 800, 960, 480, 0, 0, 640}), cols({512, 832, 976, 512, 0, 0, 640}),
                cols({512, 864, 1008, 544, 0, 0, 640}), cols({512, 896, 1024, 576, 0, 0, 640})},
               {}});
  // Columns 6 and 7 hold 60 and 90 at each difficulty, while columns 0 to 3 shorten as it rises.
  t.push_back({kTk213FireCooldownLevel,
               k,
               {cols({90, 40, 45, 60, 0, 0, 60, 90}), cols({60, 30, 40, 40, 0, 0, 60, 90}),
                cols({50, 25, 35, 30, 0, 0, 60, 90}), cols({40, 20, 30, 20, 0, 0, 60, 90})},
               {}});
  // Only column 6 depends on the difficulty, going 2, 2, 3, 4.
  t.push_back({kTk213BurstLevel,
               k,
               {cols({3, 3, 3, 2, 0, 0, 2}), cols({3, 3, 3, 2, 0, 0, 2}), cols({3, 3, 3, 2, 0, 0, 3}),
                cols({3, 3, 3, 2, 0, 0, 4})},
               {}});
  t.push_back({kTk213ShotGapLevel, {0}, {cols({10, 5, 4, 2, 0, 0, 15, 30})}, {}});
  t.push_back({kTk213DescentSpeedLevel, {0}, {cols({512, 576, 1024, 384})}, {}});
  t.push_back({kTk213DescentFireLevel, {0}, {cols({45, 30, 60, 45})}, {}});
  // Column 0 names group 0 for one player and group 1 for two, but both hold the same picks, so
  // the player count changes nothing in the values expected.
  t.push_back({kTk213SightLevel,
               {0},
               {cols({0, 2, 0, 2})},
               {cols({1, 2, 0, 2})},
               false,
               {{1, 1, 0, 0, 0, 1, 2, 3}, {1, 1, 0, 0, 0, 1, 2, 3}, {3}}});
  // The gunner's shots.
  t.push_back({kT213ShotHitPointsLevel, {0}, {cols({10, 10, 40, 20, 0, 0, 10})}, {}});
  t.push_back({kT213ShotSpeedLevel,
               k,
               {cols({224, 368, 368, 1280, 0, 0, 384, 180}), cols({256, 384, 384, 1280, 0, 0, 384, 180}),
                cols({288, 400, 400, 1280, 0, 0, 384, 180}), cols({320, 416, 416, 1280, 0, 0, 384, 180})},
               {}});
  t.push_back({kT213StraightLevel, {0}, {cols({30, 30, 15, 60, 0, 0, 30})}, {}});
  // This table changes at difficulties 0, 3 and 6, not at the four steps in k, and only in columns
  // 0 and 1, by 64 each time.
  t.push_back({kT213HomingSpeedLevel,
               {0, 3, 6},
               {cols({320, 384, 1280, 1280, 0, 0, 384, 180}), cols({384, 448, 1280, 1280, 0, 0, 384, 180}),
                cols({448, 512, 1280, 1280, 0, 0, 384, 180})},
               {}});
  t.push_back({kT213HomingTimeLevel,
               k,
               {cols({80, 80, 60, 80, 0, 0, 90}), cols({90, 90, 60, 90, 0, 0, 90}), cols({94, 94, 60, 94, 0, 0, 90}),
                cols({98, 98, 60, 98, 0, 0, 90})},
               {}});
  t.push_back({kT213TurnLevel, {0}, {cols({1, 1, 3, 10, 0, 0, 20})}, {}});
  return t;
}

class LaterLevelTest : public EnemyTest {};

TEST_F(LaterLevelTest, EveryTableReadsTheDesignsValuesAtEveryDifficultyColumnAndPlayerCount) {
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "reader");
  const std::vector<LevelRows> tables = designTables();
  // The count relies on the table ids being consecutive from the first miner table to the last
  // shot table. It compares numbers only, so each table must be listed once; a new id in that
  // range needs an entry above.
  ASSERT_EQ(tables.size(), kT213TurnLevel + 1 - kSaikutuHitPointsLevel) << "every table of the three families";
  // A fixed seed before the reads makes the random picks repeat from run to run.
  seed(3);
  expectLevelRows(t, tables);
}

}  // namespace
}  // namespace enemy_test

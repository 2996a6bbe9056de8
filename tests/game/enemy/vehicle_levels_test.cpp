// The difficulty tables of the bikes, fan units and propeller gunship read
// through Level_value from the demo's program data: sample cells of each at
// difficulty keys 0 and 2 (and a difficulty between keys), one and two
// players, the percent tables scaled to 1/256 of a pixel.
#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

class VehicleLevelTest : public EnemyTest {};

TEST_F(VehicleLevelTest, EachTableReadsTheValuesOfItsDifficultyPlayersAndColumn) {
  const struct {
    uint32_t table;
    uint8_t difficulty;
    int players;
    uint8_t column;
    int value;
  } cases[] = {
      // The squad: a fifth of its hit points; its cruise speed in percent.
      {kTk271HitPointsLevel, 0, 1, 0, 30},
      {kTk271HitPointsLevel, 1, 1, 1, 200},  // key 0 holds up to key 2
      {kTk271HitPointsLevel, 2, 2, 1, 300},
      {kTk271HitPointsLevel, 2, 1, 6, 150},
      {kTk271SpeedLevel, 0, 1, 1, 500 * 256 / 100},
      {kTk271SpeedLevel, 2, 2, 2, 350 * 256 / 100},
      // The carrier and its missile.
      {kTk33HitPointsLevel, 0, 1, 2, 30},
      {kTk33HitPointsLevel, 2, 2, 2, 70},
      {kTk33MissileHitPointsLevel, 2, 1, 7, 20},
      {kTk33MissileSpeedLevel, 2, 1, 1, 1344},
      {kTk33MissileSpeedLevel, 0, 2, 4, 768},
      // The sidecar machine.
      {kTk255Model1HitPointsLevel, 0, 2, 0, 50},
      {kTk255Model1HitPointsLevel, 2, 1, 0, 60},
      {kTk255Model2HitPointsLevel, 2, 2, 5, 10},
      {kTk255DriveOffSpeedLevel, 2, 2, 2, 2304},
      {kTk255CruiseSpeedLevel, 2, 1, 1, 1280},
      {kTk255VolleyLevel, 0, 1, 0, 2},
      {kTk255VolleyPauseLevel, 0, 2, 3, 120},
      {kTk255ShotPauseLevel, 2, 1, 0, 12},
      // The motorcycles and the fireball: one row, both player counts.
      {kTk328SpeedLevel, 0, 1, 0, 32},
      {kTk328SpeedLevel, 2, 2, 4, 1072},
      {kTk329SpeedLevel, 0, 2, 7, 1072},
      {kTk330SpeedLevel, 2, 1, 3, 896},
      {kTk2530ApexLevel, 0, 2, 0, 220},
      // The gunship: hit points, salvos, missiles, the percent tables.
      {kTk75HitPointsLevel, 0, 1, 3, 600},
      {kTk75HitPointsLevel, 2, 2, 3, 1200},
      {kTk75SalvoGapLevel, 2, 2, 2, 8},
      {kTk75BombsLevel, 2, 2, 1, 4},
      {kTk75MissilesLevel, 2, 2, 1, 3},
      {kTk75MissileIntervalLevel, 2, 1, 0, 50},
      {kTk75MissileHitPointsLevel, 2, 2, 1, 150},
      {kTk75MissileSpeedLevel, 2, 2, 0, 600 * 256 / 100},
      {kTk75BombGravityLevel, 0, 1, 5, 30 * 256 / 100},
  };
  TASK* t = mover(0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE("table " + std::to_string(c.table) + " difficulty " + std::to_string(c.difficulty) + " players " +
                 std::to_string(c.players) + " column " + std::to_string(c.column));
    playerAt(0, 0, 0);
    if (c.players == 2)
      playerAt(1, 0, 0);
    else
      playerOut(1);
    difficulty(c.difficulty);
    t->levelColumn = c.column;
    EXPECT_EQ(Level_value(t, c.table), c.value);
  }
}

}  // namespace
}  // namespace enemy_test

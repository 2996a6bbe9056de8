// Level values by difficulty and level column.
#include "game/world/level.h"

#include "game/common/fatal.h"
#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/core/random.h"
#include "game/core/task.h"
#include "game/data/level_data.h"
#include "game/world/world_links.h"

namespace {

constexpr uint32_t kRowLength = 1 + kLevelColumns;
// Outside a joined game (the attract demonstration) the difficulty is 3.
constexpr uint8_t kDemoDifficulty = 3;
constexpr int kDifficultyByte = 10;

uint16_t percent(uint16_t v, uint16_t mode) { return mode == 1 ? static_cast<uint16_t>((v * 256) / 100) : v; }

}  // namespace

uint8_t Level_players_col() { return Task_alive(Player_task_get(0)) && Task_alive(Player_task_get(1)) ? 8 : 0; }

uint16_t Level_value(const TASK* task, uint32_t table) {
  const LevelTableView t = Level_table(table);
  if (!t.values) Game_fatal("Level_value - level table %u of %u", table, Level_tables());
  const uint16_t d = Play_phase == 2 ? Main_data[kDifficultyByte] : kDemoDifficulty;
  uint16_t c = static_cast<uint16_t>(Level_players_col() + task->levelColumn);
  if (c > 15) c = 15;
  // The loader made sure the first key is 0 and the end key follows the rows.
  uint32_t row = 1;
  for (uint32_t at = 1;; at += kRowLength) {
    const uint16_t key = t.at(at);
    if (key == d) {
      row = at;
      break;
    }
    if (key > d || key == kLevelEndKey) break;
    row = at;
  }
  uint16_t v = t.at(row + 1 + c);
  const uint16_t mode = t.at(0);
  if (mode != 2) return percent(v, mode);
  uint32_t end = row;
  while (t.at(end) != kLevelEndKey) end += kRowLength;
  const uint16_t groupMode = t.at(end + 1);
  v = t.at(end + 2 + 8u * v + (Rand_get() & 7));
  return percent(v, groupMode);
}

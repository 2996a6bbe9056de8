// The game-clear tally: after the last mission, on the text layer, a title is
// typed and slides up; then a column per player in the game counts up the
// continues used and the prisoners rescued over the game, shows the score and
// either lets the player enter a name for the ranking or registers the score
// at once. When both columns are done the music fades, the next stage number
// is set and the task ends. The mission all-over screen makes it.
#pragma once
#include <cstdint>

#include "game/core/task.h"

// Its first message byte takes the title tasks' reports, then counts the
// finished columns.
struct ALL_CLEAR_RESULT_WORK {
  int16_t timer;
  uint16_t place[2];  // from one Ranking_place_check at the start
  uint16_t state;
};

struct RESULT_COLUMN_WORK {
  uint16_t shown;  // BCD, three digits
  int16_t timer;
  uint16_t player;
  uint16_t place;
  uint16_t state;
};

struct NAME_TASK_WORK {
  uint16_t player;
  uint16_t place;
  uint16_t state;
  int16_t timer;
};

void ALL_CLEAR_RESULT_TASK(TASK* task);
void type_title_task(TASK* task);
void up_title_task(TASK* task);
void result_task(TASK* task);
void name_task(TASK* task);

// Whether player n gets a column: a player still playing or offered a
// continue at the end, or one whose name entry was cut off.
bool Tally_has_column(int n);

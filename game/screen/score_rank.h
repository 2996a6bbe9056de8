// The score rank screens (scene codes 6 and 13): the twenty places of one
// play mode scrolling up to place 1, the players' newest rows blinking, the
// sweep that reveals places 1-3, and the history graph with its average.
// Each showing ends by switching the play mode.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

constexpr int kRankVisibleRows = 7;
constexpr int kRankRowCells = 17;

struct TOP_THREE {
  int32_t delay, sweep, hold;
  int32_t row;  // first cell of the visible row showing the place, 255 none
  int32_t flash;
};

struct SCORE_RANK {
  int32_t state;
  int32_t frameCount;
  int32_t timer;
  int32_t nextPlace;
  int32_t wait, scroll;
  float speed;
  int32_t marker[2];
  TOP_THREE top[3];
  uint32_t historyMax, historyMin, historyAverage;
  int32_t glintDone;
};
extern SCORE_RANK Score_rank;

extern MENU_SPRITE Score_rank_list[kMenuDrawCap + 1];
// The visible rows' cells, row j's cell k at j x 17 + k.
extern MENU_SPRITE Score_rank_cells[kRankVisibleRows * kRankRowCells + 1];

int32_t Scene_score_rank(int32_t mode, int32_t flag);
void Score_rank_leave();

void Score_rank_state_reset();

#include "game/core/stage_select.h"

uint8_t Stage_to_play = 0;
uint16_t Area_to_enter = 0;

void Stage_set(int n) {
  Stage_to_play = static_cast<uint8_t>(n >= 0 && n < kStages ? n : 0);
  Area_to_enter = 0;
}

void Stage_next_set(int n) { Area_to_enter = static_cast<uint16_t>(n); }

// Filled by the stage-flow work, from the stage table.
int Stage_area_count(int) { return 0; }
const char* Stage_area_label(int, int) { return nullptr; }

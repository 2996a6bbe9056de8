// What the debug pages ask of the stage flow: the stage and area to enter,
// and each stage's areas and labels. The stage-flow work fills the area
// queries from the stage table; until then no stage has areas.
#pragma once
#include <cstdint>

constexpr int kStages = 14;

// The stage the next stage task plays and the area it enters.
extern uint8_t Stage_to_play;
extern uint16_t Area_to_enter;

// stage := n (0 when n is not a stage), area := 0.
void Stage_set(int n);
void Stage_next_set(int n);
// The number of areas in the stage's list.
int Stage_area_count(int stage);
// The area's label; null when the stage has none.
const char* Stage_area_label(int stage, int area);

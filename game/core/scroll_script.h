// The scroll script and the layer scripts. A stage area's scroll script sets
// up the camera and the three scroll layers when the area starts and then
// fires events as the stage progress grows (spawns, music, zoom, background
// animation sets, scroll locks); each scroll layer runs a layer script that
// places its map and gives it a drift.
#pragma once
#include <cstdint>

#include "game/core/scroll.h"

struct SCROLL_LAYER;

void Scroll_script_set(const uint8_t* script);
// Runs the scroll script as far as the stage progress allows; returns where
// it stands.
const uint8_t* Scroll_script_run();
// 255 when no lock holds (or it has just been released), 0 while it holds.
uint8_t Scroll_wait_step();
void Scroll_wait_clear();
void Layer_scroll_reset_all();
void Layer_scroll_step();
void Layer_script_run(SCROLL_LAYER* layer, LAYER_STATE* state);
// The layer state of scroll layer n (0-3, 3 is layer 2).
LAYER_STATE* Layer_state_get(int n);

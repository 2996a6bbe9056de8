// The two signs over a player vehicle: VIEW_IN_TASK while nobody rides it
// (bank 21, animation 25), VIEW_OUT_TASK while a player does (animation 27).
// Each stands at (x, y) from its parent, the vehicle, and ends with it.
#pragma once
#include <cstdint>

struct TASK;

// Non-zero ends the sign; called with the sign each frame.
using ViewSignCallback = uint8_t (*)(TASK* sign);

struct VIEW_SIGN_WORK {
  int16_t x, y;
  ViewSignCallback callback;
};

void VIEW_IN_TASK(TASK* task);
void VIEW_OUT_TASK(TASK* task);

// The sign made under the vehicle (reserve 16); DummyTask when none could be.
TASK* View_in_start_fn(TASK* vehicle, int16_t x, int16_t y, ViewSignCallback callback);
TASK* View_in_start(TASK* vehicle, int16_t x, int16_t y);
TASK* View_out_start_fn(TASK* vehicle, int16_t x, int16_t y, ViewSignCallback callback);
TASK* View_out_start(TASK* vehicle, int16_t x, int16_t y);

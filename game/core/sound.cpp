#include "game/core/sound.h"

#include "game/common/fatal.h"
#include "game/core/random.h"

AdxtHandle* Sound_streams[2] = {nullptr, nullptr};
uint8_t Demo_sound_flag = 0;

// Filled by the sound requests issue.
void Sound_reset() {}
void Se_req(int16_t, int16_t) {}
void Sound_vsync_step() {}
void Sound_stream_error(void*, const char*) {}
void Sound_debug_draw() {}

uint16_t Se_req_rand(uint16_t a, uint16_t b, uint8_t n, int16_t argument) {
  if (n == 0) Game_fatal("Se_req_rand - a chance of 1 in 0");
  const uint16_t number = Rand_get() % n == 0 ? a : b;
  Se_req(static_cast<int16_t>(number), argument);
  return number;
}

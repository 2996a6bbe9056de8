// The alien families' shared links, moves, off-screen end and polar speeds.
#include "game/alien/alien_common.h"

#include "game/core/geo_helpers.h"
#include "game/core/position.h"
#include "game/world/obj_move.h"

namespace alien {

// Helpers the families call from their per-frame steps; they keep nothing between calls beyond
// what the caller passes in. The two movers lend the position record a temporary velocity, run the
// engine's move and put the old one back.
TASK* Alien_linked(TaskRef ref) {
  TASK* t = Task_from(ref);
  return t && t != &DummyTask && Task_alive2(t) ? t : nullptr;
}

void Alien_move_by(TASK* t, int32_t dx, int32_t dy) {
  TASK_POS& p = *t->posLink;
  const int32_t vx = p.vx, vy = p.vy;
  p.vx = dx;
  p.vy = dy;
  Obj_move(t);
  p.vx = vx;
  p.vy = vy;
}

void Alien_shift_by(TASK* t, int32_t dx, int32_t dy) {
  TASK_POS& p = *t->posLink;
  const int32_t vx = p.vx, vy = p.vy;
  p.vx = dx;
  p.vy = dy;
  Pos_move(t);
  p.vx = vx;
  p.vy = vy;
}

const int16_t kPointBox[4] = {0, 0, 0, 0};

void Alien_off_screen_end(TASK* t, uint8_t& flags, uint8_t mark, const int16_t markBox[4], const int16_t exitBox[4],
                          const int16_t dirBox[4]) {
  // The bit is tested after it may have been set, so a task that first meets the mark box is
  // judged by the exit box in that same frame.
  if (!Screen_out(t, markBox)) flags |= mark;
  if (flags & mark) {
    if (Screen_out(t, exitBox)) Task_exit(t);
  } else if (Screen_out_dir(t, dirBox)) {
    Task_exit(t);
  }
}

Vel Alien_polar(int32_t speed, uint8_t angle) {
  Vel v{};
  Polar_vel(speed, angle, &v.x, &v.y);
  return v;
}

}  // namespace alien

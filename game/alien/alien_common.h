// What the alien families' files share: the flag bits they test, the terrain
// registers' answers under the names the families read them by, forward
// offsets by facing, the moves that keep a velocity, the view tests with a
// mark of their own in a work byte, and the exit stored for the next frame.
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/task.h"
#include "game/world/map_regs.h"

namespace alien {

// Draw flags.
constexpr uint8_t kFacesRight = 0x01;
constexpr uint8_t kFlipY = 0x02;
constexpr uint8_t kDig = 0x08;
constexpr uint8_t kBlocked = 0x20;
constexpr uint8_t kRenderer = 0x40;
constexpr uint8_t kOnGround = 0x80;
// Second draw flags.
constexpr uint8_t kWall = 0x01;
constexpr uint8_t kCeiling = 0x02;
constexpr uint8_t kBlink = 0x08;
constexpr uint8_t kKilled = 0x80;

inline bool facesRight(const TASK* t) { return (t->drawFlags & kFacesRight) != 0; }
inline void faceRight(TASK* t, bool right) {
  if (right)
    t->drawFlags |= kFacesRight;
  else
    t->drawFlags &= static_cast<uint8_t>(~kFacesRight);
}
inline bool killed(const TASK* t) { return (t->drawFlags2 & kKilled) != 0; }
// n pixels (or 16.16 units) in the facing direction.
inline int16_t fwd(const TASK* t, int n) { return static_cast<int16_t>(facesRight(t) ? n : -n); }
inline int32_t fwd32(const TASK* t, int32_t v) { return facesRight(t) ? v : Neg32(v); }
// A speed that points against the facing.
inline bool pointsBack(const TASK* t, int32_t v) { return facesRight(t) ? v < 0 : v > 0; }

// The terrain registers after a map move or probe.
inline uint16_t Map_result() { return Map_regs.flags; }
inline uint16_t Map_ground_angle() { return Map_regs.shape; }
inline uint16_t Map_wall_angle() { return Map_regs.contactAttr; }

inline int16_t whole(int32_t v) { return Int16of(v); }
inline int16_t xOf(const TASK* t) { return Int16of(t->posLink->absX); }
inline int16_t yOf(const TASK* t) { return Int16of(t->posLink->absY); }

// The linked task while that record lives and has not been killed; null
// otherwise (a reused record never answers for the one that was linked).
TASK* Alien_linked(TaskRef ref);
inline TaskRef Alien_ref(const TASK* t) { return t ? Task_ref(t) : kNoTask; }

// Moves of (dx, dy) 16.16 that leave the task's own velocity as it was:
// through the map (Obj_move) or straight (Pos_move).
void Alien_move_by(TASK* t, int32_t dx, int32_t dy);
void Alien_shift_by(TASK* t, int32_t dx, int32_t dy);

// The off-screen end with its mark in a work byte: the mark is set once
// Screen_out answers 0 for `markBox` (the point box: within 16 px of the
// view); with it, the task ends when the exit box is beyond any edge, without
// it when `dirBox` has left in its direction of motion.
extern const int16_t kPointBox[4];
void Alien_off_screen_end(TASK* t, uint8_t& flags, uint8_t mark, const int16_t markBox[4], const int16_t exitBox[4],
                          const int16_t dirBox[4]);

// The task ends at the start of its next frame.
inline void Alien_exit_next(TASK* t) { t->step = Task_exit; }

// The 16.16 components of Polar_vel.
struct Vel {
  int32_t x, y;
};
Vel Alien_polar(int32_t speed, uint8_t angle);

}  // namespace alien

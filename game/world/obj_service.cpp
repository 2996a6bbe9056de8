// The small object services: placing, copying attributes, priorities and player queries.
#include "game/world/obj_service.h"

#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/boot.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/hit_types.h"
#include "game/world/world_links.h"

namespace {

// Places objects, copies their facing and priority, and answers questions about the players. It
// keeps no state: results come from the tasks' position records, the map frame, the camera and the
// players-in-play mask. Geometry tests read whole pixels from absX and absY, and box and facing
// tests flip with the asking object's mirror bits. The routines that choose a player write a task
// pointer even when the mask is empty, so callers must read the return code as well.
bool mirroredX(const TASK* t) { return (t->drawFlags & 1) != 0; }
bool mirroredY(const TASK* t) { return (t->drawFlags & 2) != 0; }
int16_t intX(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t intY(const TASK* t) { return Int16of(t->posLink->absY); }
TASK* player(int n) { return Player_task_get(n); }
bool inPlay(int n) { return (Players_in_play() >> n) & 1; }
bool padSaysGround(int n) { return (Pad_player_held(n) & 2) != 0; }

// The other object's offset from self along one axis, mirrored with self.
int16_t offset(int16_t self, int16_t other, bool mirrored) {
  const int16_t d = static_cast<int16_t>(other - self);
  return mirrored ? static_cast<int16_t>(-d) : d;
}
bool within(int16_t d, int16_t from, int16_t size) {
  const int16_t rel = static_cast<int16_t>(d - from);
  return rel >= 0 && rel < size;
}

}  // namespace

TASK* Obj_set_pos(TASK* task, int16_t x, int16_t y) {
  Pos_init(task->posLink, &Map_frame, x, y);
  return task;
}

void Obj_at_parent(TASK* task, int16_t x, int16_t y) { Pos_init(task->posLink, task->parent->posLink, x, y); }

void Obj_link_pos(TASK* base, TASK* other, int16_t x, int16_t y) { Pos_init(other->posLink, base->posLink, x, y); }

TASK* Obj_copy_pos(TASK* source, TASK* target, int16_t dx, int16_t dy) {
  const TASK_POS& s = *source->posLink;
  TASK_POS& t = *target->posLink;
  t.parent = Pos_ref(&Map_frame);
  t.x = Sub32(Add32(s.absX, Px(dx)), Map_frame.absX);
  t.y = Sub32(Add32(s.absY, Px(dy)), Map_frame.absY);
  // Velocity is the source's last displacement less the frame's: a source that moved 5 pixels
  // while the frame moved 2 gives 3.
  t.vx = Sub32(Sub32(s.absX, s.prevX), Sub32(Map_frame.absX, Map_frame.prevX));
  t.vy = Sub32(Sub32(s.absY, s.prevY), Sub32(Map_frame.absY, Map_frame.prevY));
  Pos_calc(&t);
  return target;
}

TASK* Obj_set_child(TASK* source, TASK* target, int16_t dx, int16_t dy) {
  // Comes first because the offset is flipped by the target's bits, which this merges from the
  // source. A target already mirrored stays mirrored, even under an unmirrored source.
  Obj_copy_attr(source, target);
  if (mirroredX(target)) dx = static_cast<int16_t>(-dx);
  if (mirroredY(target)) dy = static_cast<int16_t>(-dy);
  return Obj_copy_pos(source, target, dx, dy);
}

void Obj_copy_attr(const TASK* source, TASK* target) {
  target->basePriority = source->basePriority;
  target->drawPriority = source->drawPriority;
  target->drawFlags |= source->drawFlags & 7;
  target->drawLayer = source->drawLayer;
}

void Obj_set_flip(const TASK* source, TASK* target) { target->drawFlags = source->drawFlags & 3; }

TASK* Obj_flip_parent(TASK* task) {
  TASK* parent = task->parent;
  task->drawFlags = static_cast<uint8_t>((task->drawFlags & ~3) | (parent->drawFlags & 3));
  return parent;
}

void Obj_to_map(TASK* task) {
  TASK_POS& p = *task->posLink;
  // Has to run before the link is replaced, since it converts from the old parent's frame to the
  // map frame.
  Pos_relative(Pos_from(p.parent), &Map_frame, &p.x, &p.y, &p.vx, &p.vy);
  p.parent = Pos_ref(&Map_frame);
  Pos_calc(&p);
}

void Pos_add_map_frame(int16_t* x, int16_t* y) {
  *x = static_cast<int16_t>(*x + Int16of(Map_frame.absX));
  *y = static_cast<int16_t>(*y + Int16of(Map_frame.absY));
}

uint16_t Obj_priority_y(const TASK* task) {
  const uint16_t base = task->basePriority;
  if ((base & 0xF000) != 0x8000) return base;
  // The integer y goes into the 16.16 sum unshifted: only a carry out of the
  // camera's fraction reaches the integer part.
  const int32_t term = Add32(Camera_y, intY(task)) >> 16;
  // Camera y 0x0010FFFF and an object y of 1 sum to 0x00110000, a term of 17, so base 0x8100 gives
  // 0x80EF.
  return static_cast<uint16_t>(base - term);
}

uint16_t Obj_set_priority(TASK* task) {
  const uint16_t priority = Obj_priority_y(task);
  task->drawPriority = static_cast<int16_t>(priority);
  return priority;
}

void Obj_stop(TASK* task) {
  task->posLink->vx = task->posLink->vy = 0;
  task->groundSpeed = 0;
}

uint8_t Player_mask_get(uint8_t* mask) {
  *mask = Players_in_play();
  return *mask == 0 ? 1 : 0;
}

uint8_t Player_in_play(int n, TASK** out) {
  *out = player(n);
  return inPlay(n & 1) ? 1 : 0;
}

// *index is 0 on failure too, so it means player 1 only together with a return of 1. A player's
// task that is not in play is not matched.
uint8_t Player_index_of(const TASK* task, uint8_t* index) {
  *index = 0;
  for (int n = 0; n < 2; ++n) {
    if (task == player(n) && inPlay(n)) {
      *index = static_cast<uint8_t>(n);
      return 1;
    }
  }
  return 0;
}

uint8_t Player_on_ground(int n) {
  const TASK* t = player(n);
  return padSaysGround(n & 1) && Task_alive(t) && Task_on_ground(t) ? 1 : 0;
}

uint8_t Player_self_on_ground(const TASK* task, uint8_t* port) {
  // On this exit *port is left unwritten; it gets a value only once the task is known to be a live
  // player.
  if ((task != player(0) && task != player(1)) || !Task_alive(task)) return 0;
  *port = task->work[1];
  return Task_on_ground(task) && padSaysGround(*port & 1) ? 1 : 0;
}

// 0 covers two cases, a player on the ground and a task that is no player in play, so it must not
// be read as grounded.
uint8_t Player_in_air(const TASK* task, uint8_t* index) {
  if (!Player_index_of(task, index)) return 0;
  return Task_on_ground(task) ? 0 : 1;
}

uint8_t Player_pick(const TASK* self, TASK** out, uint8_t mask) {
  switch (mask) {
    case 0: *out = player(0); return 1;
    case 1: *out = player(0); return 0;
    case 2: *out = player(1); return 0;
    default: {
      const int16_t x = intX(self);
      // Facing and height do not count. Self at 100 with players at 80 and 130 compares 20 with 30
      // and picks player 1, who also wins a tie.
      const int d0 = std::abs(int16_t(intX(player(0)) - x)), d1 = std::abs(int16_t(intX(player(1)) - x));
      *out = d1 < d0 ? player(1) : player(0);
      return 0;
    }
  }
}

uint8_t Player_target(const TASK* self, TASK** out) { return Player_pick(self, out, Players_in_play()); }

uint8_t Player_target_box(const TASK* self, TASK** out, const HIT_BOX* box) {
  uint8_t mask = Players_in_play();
  // Players outside the box lose their bit: mask 3 with player 2 alone inside becomes 2. If nobody
  // is left, Player_pick gets 0 and answers 1.
  for (int n = 0; n < 2; ++n)
    if (((mask >> n) & 1) && Obj_box_out(self, player(n), box)) mask = static_cast<uint8_t>(mask & ~(1 << n));
  return Player_pick(self, out, mask);
}

uint8_t Player_random(const TASK*, TASK** out) {
  const uint8_t mask = Players_in_play();
  // The random number is drawn only when both players are in play, so in the other cases this call
  // does not advance the generator.
  if (mask == 3)
    *out = (Rand_get() & 1) ? player(1) : player(0);
  else
    *out = mask == 2 ? player(1) : player(0);
  return mask == 0 ? 1 : 0;
}

uint8_t Player_nearest_x(const TASK* self, TASK** out, int16_t* distance) {
  int16_t s[2];
  for (int n = 0; n < 2; ++n) {
    if (!inPlay(n)) {
      // Read as unsigned this is 0x8000, more than any distance of zero or above, so an absent
      // player loses to those. With nobody in play the answer is 1.
      s[n] = -0x8000;
      continue;
    }
    const int16_t d = static_cast<int16_t>(intX(self) - intX(player(n)));
    s[n] = mirroredX(self) ? static_cast<int16_t>(-d) : d;
  }
  // Unsigned: a player behind (negative) loses to any player ahead.
  const int winner = uint16_t(s[1]) < uint16_t(s[0]) ? 1 : 0;
  *out = player(winner);
  *distance = s[winner];
  return s[winner] < 0 ? 1 : 0;
}

// 0 is the success answer here. Player 1 is tried first and wins when both are in front, however
// near player 2 is; on failure *out holds the last player in play, or player 1 if there is none.
uint8_t Player_in_front(const TASK* self, TASK** out) {
  *out = player(0);
  for (int n = 0; n < 2; ++n) {
    if (!inPlay(n)) continue;
    *out = player(n);
    if (Obj_in_front(self, player(n))) return 0;
  }
  return 1;
}

uint8_t Player_in_box(const TASK* self, const HIT_BOX* box) {
  for (int n = 0; n < 2; ++n)
    if (inPlay(n) && !Obj_box_out(self, player(n), box)) return 255;
  return 0;
}

uint8_t Obj_box_out(const TASK* self, const TASK* other, const HIT_BOX* box) {
  if (!within(offset(intY(self), intY(other), mirroredY(self)), box->y, box->h)) return 1;
  return Obj_box_out_x(self, other, box);
}

uint8_t Obj_box_out_x(const TASK* self, const TASK* other, const HIT_BOX* box) {
  // A box with x 10 and w 20 covers 10 to 29 pixels right of self, and the same span to the left
  // when self is mirrored.
  return within(offset(intX(self), intX(other), mirroredX(self)), box->x, box->w) ? 0 : 1;
}

uint8_t Obj_in_front(const TASK* self, const TASK* other) {
  const int16_t d = static_cast<int16_t>(intX(self) - intX(other));
  return (mirroredX(self) ? d > 0 : d < 0) ? 255 : 0;
}

uint8_t Obj_angle_to(const TASK* self, const TASK* other) {
  return Atan_get(static_cast<int16_t>(intX(other) - intX(self)), static_cast<int16_t>(intY(other) - intY(self)));
}

void Obj_target_point(TASK* task, int32_t* x, int32_t* y) {
  if (!task) {
    *x = Int16of(Camera_x) + 160;
    *y = Int16of(Camera_y) + 120;
    return;
  }
  *x = intX(task);
  *y = intY(task);
  if (const HIT_DEF* def = task->hitDef) {
    // The centre flips with the task: bounds x -10 and w 40 give 10, added normally and subtracted
    // when mirrored. A task without a hit definition keeps its bare position.
    const int32_t cx = def->bounds.x + (def->bounds.w >> 1), cy = def->bounds.y + (def->bounds.h >> 1);
    *x += mirroredX(task) ? -cx : cx;
    *y += mirroredY(task) ? -cy : cy;
  }
}

uint8_t Obj_angle_to_target(const TASK* self, TASK* other) {
  int32_t x, y;
  Obj_target_point(other, &x, &y);
  return Atan_get(static_cast<int16_t>(x - intX(self)), static_cast<int16_t>(y - intY(self)));
}

int16_t Dist_est(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int16_t e = static_cast<int16_t>(std::abs(int16_t(x1 - x2))),
                f = static_cast<int16_t>(std::abs(int16_t(y1 - y2)));
  // Longer side plus half the shorter, which needs no square root: offsets 30 and 40 give 55,
  // where the true distance is 50.
  return static_cast<int16_t>(e > f ? e + (f >> 1) : f + (e >> 1));
}

uint8_t Obj_point_in_view(const TASK* task, int16_t dx, int16_t dy) {
  const VIEW_STATE& v = View;
  const int32_t sx = (mirroredX(task) ? -dx : dx) + Int16of(Sub32(task->posLink->absX, Camera_x));
  const int32_t sy = dy + Int16of(Sub32(task->posLink->absY, Camera_y));
  // The limits are strict, so a point exactly on an edge is out. Of the two offsets, dx flips with
  // the task and dy does not.
  return v.visibleLeft < sx && sx < v.visibleRight && v.visibleBottom < sy && sy < v.visibleTop ? 255 : 0;
}

uint8_t Obj_point_in_view_m(const TASK* task, int16_t dx, int16_t dy, int16_t) {
  return Obj_point_in_view(task, dx, dy);
}

uint8_t Dmg_is_explosive(const TASK* task) {
  switch (task->hitStrength) {
    case 9:
    case 10:
    case 12:
    case 13:
    case 15: return 255;
    default: return 0;
  }
}

uint8_t Obj_ground_class3(const TASK* task) { return task->groundAttr == 3 ? 1 : 0; }
uint8_t Gore_hidden() { return Main_data[12] == 0 ? 255 : 0; }
void Obj_noop() {}
int32_t Obj_zero() { return 0; }

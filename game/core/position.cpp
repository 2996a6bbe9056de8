// TASK_POS: relative positions, their absolute values and the position tree's updates.
#include "game/core/position.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/task.h"

namespace {

// Keeps position records relative to a parent and derives their absolute values. Parents are held
// as references, to a task or to an entry of this table, and are resolved again at each Pos_calc.
// That call reads the parent's stored absolute position without updating it, so parents must be
// calculated before their children. Game_Work.frameStamp tells the first update in a frame from
// later ones.
TASK_POS* gStatic[kPosStaticRecords];
int gStaticCount = 0;

// Whether the low halves sum past one whole unit: 0x8000 + 0x8000 does.
bool fractionCarries(int32_t a, int32_t b) { return (uint32_t(a) & 0xFFFF) + (uint32_t(b) & 0xFFFF) > 0xFFFF; }

}  // namespace

// Registering a record again returns its first reference. Entries are never removed, so an index
// stays valid.
PosRef Pos_register_static(TASK_POS* pos) {
  for (int i = 0; i < gStaticCount; ++i)
    if (gStatic[i] == pos) return Pos_ref_static(static_cast<uint32_t>(i));
  if (gStaticCount == kPosStaticRecords) Game_fatal("Pos_register_static - more than %d records", kPosStaticRecords);
  gStatic[gStaticCount] = pos;
  return Pos_ref_static(static_cast<uint32_t>(gStaticCount++));
}

PosRef Pos_ref(const TASK_POS* pos) {
  if (!pos) return kNoPos;
  if (TASK* task = Task_of_pos(pos)) return Task_ref(task);
  for (int i = 0; i < gStaticCount; ++i)
    if (gStatic[i] == pos) return Pos_ref_static(static_cast<uint32_t>(i));
  Game_fatal("Pos_ref - %p is neither a task's position nor registered", static_cast<const void*>(pos));
}

TASK_POS* Pos_from(PosRef ref) {
  if (ref == kNoPos) return nullptr;
  if (Pos_ref_is_static(ref)) {
    const uint32_t i = Pos_ref_static_index(ref);
    return i < static_cast<uint32_t>(gStaticCount) ? gStatic[i] : nullptr;
  }
  TASK* task = Task_from(ref);
  // A parent that has gone gives null, and Pos_calc then takes the relative values as absolute.
  return task ? &task->pos : nullptr;
}

void Pos_clear(TASK_POS* pos) { std::memset(pos, 0, sizeof *pos); }

void Pos_init(TASK_POS* pos, const TASK_POS* parent, int16_t x, int16_t y) {
  Pos_init_fixed(pos, parent, Px(x), Px(y));
}

void Obj_pos_init(TASK* task, const TASK_POS* parent, int16_t x, int16_t y) { Pos_init(task->posLink, parent, x, y); }

void Pos_init_fixed(TASK_POS* pos, const TASK_POS* parent, int32_t x, int32_t y) {
  pos->x = x;
  pos->y = y;
  pos->parent = Pos_ref(parent);
  // Stamp 0 makes Pos_calc set the previous position equal to the new one, so placing a record
  // does not look like movement. The velocity is left as it was.
  pos->stamp = 0;
  pos->carry = 0;
  Pos_calc(pos);
}

void Pos_calc(TASK_POS* pos) {
  const int32_t oldX = pos->absX, oldY = pos->absY;
  if (const TASK_POS* parent = Pos_from(pos->parent)) {
    pos->absX = Add32(pos->x, parent->absX);
    pos->absY = Add32(pos->y, parent->absY);
    // The parent's bits are merged in, so a carry anywhere up the chain shows in the child.
    pos->carry = static_cast<uint8_t>((fractionCarries(pos->x, parent->absX) ? 1 : 0) |
                                      (fractionCarries(pos->y, parent->absY) ? 2 : 0) | parent->carry);
  } else {
    pos->absX = pos->x;
    pos->absY = pos->y;
    pos->carry = 0;
  }
  const uint8_t stamp = Game_Work.frameStamp;
  if (pos->stamp == 0) {
    pos->prevX = pos->absX;
    pos->prevY = pos->absY;
    pos->stamp = stamp;
  } else if (pos->stamp != stamp) {
    pos->prevX = oldX;
    pos->prevY = oldY;
    pos->stamp = stamp;
  }
}

void Pos_update(TASK* task) { Pos_calc(task->posLink); }

void Pos_move(TASK* task) { Pos_move_pos(task->posLink); }

void Pos_move_pos(TASK_POS* pos) {
  pos->x = Add32(pos->x, pos->vx);
  pos->y = Add32(pos->y, pos->vy);
  Pos_calc(pos);
}

// The start is converted with the previous positions and the end with the current ones, so the
// frames' own motion joins the displacement. With from moved from 100 to 110, to null, x 5 and dx
// 2, the start is 105, the end 117 and dx becomes 12.
void Pos_relative(const TASK_POS* from, const TASK_POS* to, int32_t* x, int32_t* y, int32_t* dx, int32_t* dy) {
  if (from == to) return;
  int32_t endX = Add32(*x, *dx), endY = Add32(*y, *dy);
  if (from) {
    *x = Add32(*x, from->prevX);
    *y = Add32(*y, from->prevY);
    endX = Add32(endX, from->absX);
    endY = Add32(endY, from->absY);
  }
  if (to) {
    *x = Sub32(*x, to->prevX);
    *y = Sub32(*y, to->prevY);
    endX = Sub32(endX, to->absX);
    endY = Sub32(endY, to->absY);
  }
  *dx = Sub32(endX, *x);
  *dy = Sub32(endY, *y);
}

// Never gives 0, which marks a record not yet updated.
void Pos_stamp_toggle() { Game_Work.frameStamp = Game_Work.frameStamp == 1 ? 2 : 1; }

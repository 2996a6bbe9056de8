// The ladders' lists and LADDER_CHILD_TASK.
#include "game/world/ladder.h"

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/task.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"

// Publishes ladder positions in one frame and answers searches from them in the next. Ladder tasks
// append themselves through Ladder_add as they step, while the tests and Ladder_attach search the
// other list. Ladder_frame must run before those steps, or the list would still hold entries from
// two frames ago. A ladder keeps its number for life, which lets a climber find it again after the
// lists swap.
LADDER_LIST Ladder_Lists[2];

namespace {

// Eight bits wide: numbers start at 1 and wrap to 0 after 255, so they repeat after 256 ladders.
uint8_t gLadderCounter = 0;

// The task's absolute position: its local position plus its parent's.
int32_t absoluteX(const TASK* t) {
  const TASK_POS* parent = Pos_from(t->posLink->parent);
  return parent ? Add32(t->posLink->x, parent->absX) : t->posLink->x;
}
int32_t absoluteY(const TASK* t) {
  const TASK_POS* parent = Pos_from(t->posLink->parent);
  return parent ? Add32(t->posLink->y, parent->absY) : t->posLink->y;
}

struct Nearest {
  const LADDER* entry = nullptr;
  int32_t lx = 0;
};

Nearest nearest(const LADDER_LIST* list, int32_t x, int32_t y) {
  Nearest best;
  uint32_t bestDistance = 0;
  for (int i = 0; i < list->count; ++i) {
    const LADDER& e = list->entries[i];
    const int32_t h = Sub32(y, e.y);
    // The unsigned compare rejects points below the base too, since a negative h becomes a huge
    // value.
    if (!(uint32_t(h) < uint32_t(Px(e.height)))) continue;
    // The ladder leans left by one pixel for every eight of height: 40 pixels above the base its
    // line lies 5 pixels left of e.x.
    const int32_t lx = Sub32(e.x, int32_t(uint32_t(h) >> 3));
    const uint32_t distance = uint32_t(Abs32(Sub32(x, lx)));
    if (!best.entry || distance < bestDistance) {
      best = Nearest{&e, lx};
      bestDistance = distance;
    }
  }
  return best;
}

uint8_t halfOf(const LADDER& e, int32_t y) {
  const int32_t above = Int16of(Sub32(y, e.y));
  return 2 * above < e.height ? 1 : 2;
}

void LADDER_CHILD_step(TASK* task) {
  Pos_update(task);
  if (!Task_parent_alive(task)) Task_exit(task);
  if (task->parent->drawFlags2 & 0x80) Task_exit(task);
  const LADDER_WORK* w = Task_work<LADDER_WORK>(task);
  // Needed on every step, because Ladder_frame empties the list; a skipped step would hide the
  // ladder from the next frame's readers.
  Ladder_add(task, Ladder_list_registering(), w->height, w->number);
}

void LADDER_CHILD_TASK(TASK* task) {
  LADDER_WORK* w = Task_work<LADDER_WORK>(task);
  w->tied = 255;
  w->number = ++gLadderCounter;
  task->step = LADDER_CHILD_step;
  LADDER_CHILD_step(task);
}

}  // namespace

LADDER_LIST* Ladder_list_registering() { return &Ladder_Lists[(Frame_counter & 1) ? 1 : 0]; }
const LADDER_LIST* Ladder_list_reading() { return &Ladder_Lists[(Frame_counter & 1) ? 0 : 1]; }

void Ladder_reset() { Ladder_Lists[0].count = Ladder_Lists[1].count = 0; }

void Ladder_frame() { Ladder_list_registering()->count = 0; }

TASK* Ladder_make(TASK* parent, int16_t ox, int16_t oy, uint16_t height) {
  TASK* t = Task_make(parent, LADDER_CHILD_TASK, 32, "LADDER_CHILD_TASK");
  Task_work<LADDER_WORK>(t)->height = height;
  Pos_init(t->posLink, parent->posLink, ox, oy);
  return t;
}

void Ladder_add(const TASK* task, LADDER_LIST* list, uint16_t height, uint8_t number) {
  if (list->count >= kLadderEntries) return;
  LADDER& e = list->entries[list->count++];
  // Stored relative to the map frame, so scrolling between this frame and the reading one does not
  // shift the ladder.
  e.x = Sub32(absoluteX(task), Map_frame.absX);
  e.y = Sub32(absoluteY(task), Map_frame.absY);
  e.height = static_cast<int8_t>(height);
  e.number = number;
}

int16_t Ladder_cross_test(const TASK* task, uint8_t* half) {
  const int32_t x = Sub32(absoluteX(task), Map_frame.absX), y = Sub32(absoluteY(task), Map_frame.absY);
  const Nearest n = nearest(Ladder_list_reading(), x, y);
  if (!n.entry) return -1;
  int32_t v = task->posLink->vx;
  // Motion is measured against the map: the task's own speed plus its parent's last move, less the
  // map's.
  if (const TASK_POS* parent = Pos_from(task->posLink->parent)) v = Add32(v, Sub32(parent->absX, parent->prevX));
  v = Sub32(v, Sub32(Map_frame.absX, Map_frame.prevX));
  const int32_t before = Sub32(x, n.lx), after = Sub32(Add32(x, v), n.lx);
  // Zero counts as the right side: moving from -2 to 0 pixels crosses the line, from 2 to 0 does
  // not. *half is left unwritten when nothing is crossed.
  if ((before < 0) == (after < 0)) return -1;
  *half = halfOf(*n.entry, y);
  return n.entry->number;
}

int16_t Ladder_near_test(const TASK* task, uint8_t* half) {
  const int32_t x = Sub32(absoluteX(task), Map_frame.absX), y = Sub32(absoluteY(task), Map_frame.absY);
  const Nearest n = nearest(Ladder_list_reading(), x, y);
  if (!n.entry) return -1;
  *half = halfOf(*n.entry, y);
  return n.entry->number;
}

uint16_t Ladder_attach(TASK* task, uint8_t number) {
  Obj_set_priority(task);
  const LADDER_LIST* list = Ladder_list_reading();
  const LADDER* entry = nullptr;
  for (int i = 0; i < list->count && !entry; ++i)
    if (list->entries[i].number == number) entry = &list->entries[i];
  if (!entry) {
    Obj_map_check(task);
    return 0xFFFF;
  }
  TASK_POS& p = *task->posLink;
  // Must come before the parent changes, as it converts position and speed from the old parent's
  // frame. The speed then becomes the whole distance to the base's x, so a single Obj_move covers
  // it.
  Pos_relative(Pos_from(p.parent), &Map_frame, &p.x, &p.y, &p.vx, &p.vy);
  p.parent = Pos_ref(&Map_frame);
  p.vx = Sub32(entry->x, p.x);
  Obj_move(task);
  int32_t r = Sub32(Add32(Add32(Px(entry->height), entry->y), Map_frame.absY), p.absY);
  // With height 48, a task 10 pixels above the base gets 38. Below the base r would exceed 48 and
  // becomes -1, giving 0xFFFF, the same answer as for a missing ladder.
  if (r > Px(entry->height)) r = -1;
  return static_cast<uint16_t>(uint32_t(r) >> 16);
}

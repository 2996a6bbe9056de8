// Blast pieces and effect bursts: their launch, flight and bounce.
#include "game/world/effect_bursts.h"

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/world/effects.h"
#include "game/world/hit_types.h"
#include "game/world/item_links.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

namespace {
// Throws blast pieces and runs effect bursts as tasks. Blast_burst makes pieces under a parent;
// each takes its look and speed from a Blast_Row_Table row, then a launch function turns speed and
// angle into a velocity and hands over to pieceStep. A burst from Efect_rush_start holds a handle
// instead of a row pointer and resolves it through Rush_row_get on each step, so it ends when the
// row can no longer be found. Both starters write the row into the new task's work area after
// Task_make, and the task reads it on its first run.
constexpr uint16_t kNoRow = 0xFFFF;
constexpr Blast_Row kMissing{kNoRow, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

// Rows 6, 7, 8, 10 and 11 are placeholders that keep the later rows at their index.
const Blast_Row Blast_Row_Table[kBlastRowCount] = {
    {0, 24, 1536, 256, 0xe0ed, 118, 631, 120, 632},
    {0, 24, 1536, 256, 0xe0ed, 118, 359, 120, 360},
    {0, 24, 1536, 256, 0xe0ed, 118, 648, 120, 2713},
    {0, 24, 1536, 256, 0x8820, 118, 648, 120, 2712},
    {0, 24, 1536, 256, 0xe0ed, 118, 631, 120, 360},
    {0, 24, 1536, 256, 0xe0ed, 118, 648, 120, 2549},
    kMissing,
    kMissing,
    kMissing,
    {0, 24, 1536, 256, 0x8820, 118, 648, 120, 2640},
    kMissing,
    kMissing,
    {2, 8, 0, 0, 0xe0ed, 118, 631, 120, 632},
};

namespace {

// Stays set after the first log line, so later bad rows return silently.
bool gBlastRowReported;
constexpr uint32_t kRushStatic = 0x80000000u;
constexpr int kRushRows = 64;
// Holds the callers' pointers, not copies, so a registered row must outlive its handles.
const Rush_Row* gRushRows[kRushRows];
int gRushRowCount;

BLAST_WORK* blast(TASK* t) { return Task_work<BLAST_WORK>(t); }
RUSH_WORK* rush(TASK* t) { return Task_work<RUSH_WORK>(t); }

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A fling: (a + 2) × the speed in 1/256 px, halved, taken as whole pixels.
int32_t fling(int32_t v) {
  // With v = 0x300, v >> 8 is 3; a = 3 gives 5 × 3 = 15, halved to 7, so the result is 0x70000, 7
  // px.
  const int32_t a = Rand_get() % 4;
  return Shl32(Mul32(a + 2, v >> 8) >> 1, 16);
}

void pieceStep(TASK* t) {
  BLAST_WORK* w = blast(t);
  TASK_POS* p = t->posLink;
  Obj_move(t);
  // This branch skips gravity and sets the upward speed to half the last bounceSpeed. launchStart
  // gives one bounce, so the first pass takes the count to 0 and makes Task_exit_tree the next
  // step.
  if (t->drawFlags & 0x20) {
    p->vx >>= 2;
    w->bounceSpeed >>= 1;
    p->vy = w->bounceSpeed;
    if (--w->bounces <= 0) t->step = Task_exit_tree;
  } else {
    p->vy = Add32(p->vy, w->gravity);
  }
  if (w->bounces != w->initialBounces) t->drawFlags2 |= 8;
  Anime_exec(t);
  if (Screen_out(t, Effect_Boxes[kBoxD])) t->step = Task_exit_tree;
}

void pieceLaunch(TASK* t) {
  BLAST_WORK* w = blast(t);
  TASK_POS* p = t->posLink;
  if (t->groundSpeed <= 0) t->groundSpeed = 0x2000000;
  int32_t x = 0, y = 0;
  // The shift turns 1/256 px in the integer part into 16.16 pixels: the default 0x2000000 holds
  // 512 and becomes 0x20000, 2 px per frame.
  Polar_vel(t->groundSpeed >> 8, w->angle, &x, &y);
  p->vx = x;
  // (y >> 4) × 32 is twice y without its low four bits; if bit 8 of the draw is clear, the piece
  // starts with no upward speed.
  p->vy = Rand_get() & 8 ? Mul32(y >> 4, 32) : 0;
  if (w->fling && Rand_get() == 0) {
    p->vx = fling(p->vx);
    p->vy = fling(p->vy);
  }
  p->vx = clamp(p->vx, -0x80000, 0x80000);
  p->vy = clamp(p->vy, 0, 0x100000);
  w->gravity = -0x5000;
  // Taken after the clamp, so the bounce is scaled from the speed the piece really starts with.
  w->bounceSpeed = p->vy;
  t->drawFlags |= 8;
  t->step = pieceStep;
  pieceStep(t);
}

void launchStart(TASK* t) {
  BLAST_WORK* w = blast(t);
  w->bounces = w->initialBounces = 1;
  w->fling = 255;
}

}  // namespace

void Blast_launch_up(TASK* task) {
  launchStart(task);
  // Gives even angles from 32 to 94.
  blast(task)->angle = static_cast<uint8_t>(32 + (Rand_get() & 0x3e));
  pieceLaunch(task);
}

void Blast_launch_side(TASK* task) {
  launchStart(task);
  // Gives even angles from -16 to 46; the cast wraps the negative ones, so -16 is stored as 240.
  blast(task)->angle = static_cast<uint8_t>((Rand_get() & 0x3e) - 16);
  pieceLaunch(task);
}

void BLAST_SOMETHING_TASK(TASK* task) {
  const Blast_Row& row = Blast_Row_Table[blast(task)->row % kBlastRowCount];
  Obj_set(task, 24);
  // One draw picks animation and palette together, so the two looks never mix.
  const bool second = (Rand_get() & 2) != 0;
  Anime_set(task, second ? row.animation2 : row.animation1, 256);
  Pal_set(task, second ? row.palette2 : row.palette1, 0);
  // Row 12 has range 0 and base 0, so its speed comes out as 0 and pieceLaunch puts in its default
  // of 512.
  const int32_t c = row.range ? Rand_range(static_cast<uint16_t>(row.range)) : 0;
  setPriority(task, row.priority);
  task->groundSpeed = Shl32(c + row.base, 16);
  task->posLink->y = Add32(task->posLink->y, Shl32(row.yOffset, 16));
  if (row.routine == 2)
    Blast_launch_side(task);
  else
    Blast_launch_up(task);
}

void Efect_fragment_start(TASK* task) {
  setPriority(task, 0xe0ed);
  Blast_launch_up(task);
}

void Blast_burst(TASK* parent, uint16_t row, uint16_t count) {
  // The bound is tested first so that the table is not read past its end.
  if (row >= kBlastRowCount || Blast_Row_Table[row].routine == kNoRow) {
    if (!gBlastRowReported) {
      gBlastRowReported = true;
      logPrintf("Blast_burst: row %u is not in the table\n", row);
    }
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    TASK* t = Task_make(parent, BLAST_SOMETHING_TASK, 48, "BLAST_SOMETHING_TASK");
    // DummyTask means no task was made: the burst stops short and the pieces already made stay.
    if (t == &DummyTask) return;
    Obj_set_child(parent, t, 0, 0);
    blast(t)->row = row;
  }
}

void Blast_burst0(TASK* parent) { Blast_burst(parent, 0, 16); }
void Blast_burst1(TASK* parent) { Blast_burst(parent, 1, 16); }
void Blast_burst2(TASK* parent) { Blast_burst(parent, 2, 16); }
void Blast_burst3(TASK* parent) { Blast_burst(parent, 3, 16); }
void Blast_burst4(TASK* parent) { Blast_burst(parent, 4, 16); }
void Blast_burst5(TASK* parent) { Blast_burst(parent, 5, 16); }
void Blast_burst9(TASK* parent) { Blast_burst(parent, 9, 16); }
void Blast_burst12(TASK* parent) { Blast_burst(parent, 12, 16); }

// ---- effect bursts ----

uint32_t Rush_row_register(const Rush_Row* row) {
  // Registering the same pointer again returns its earlier handle, even when the table is full.
  // The third distinct row gets 0x80000002.
  for (int i = 0; i < gRushRowCount; ++i)
    if (gRushRows[i] == row) return kRushStatic | static_cast<uint32_t>(i);
  if (gRushRowCount == kRushRows) Game_fatal("Rush_row_register - more than %d burst rows", kRushRows);
  gRushRows[gRushRowCount] = row;
  return kRushStatic | static_cast<uint32_t>(gRushRowCount++);
}

uint32_t Rush_row_of_task(const TASK* task) { return Task_ref(task); }

// Bit 31 tells the two kinds apart, so a task reference must leave it clear. Returns null for an
// index not yet given out or a task that Task_from does not find.
const Rush_Row* Rush_row_get(uint32_t handle) {
  if (handle & kRushStatic) {
    const uint32_t i = handle & ~kRushStatic;
    return i < static_cast<uint32_t>(gRushRowCount) ? gRushRows[i] : nullptr;
  }
  TASK* owner = Task_from(handle);
  return owner ? Task_work<Rush_Row>(owner) : nullptr;
}

namespace {

uint16_t below(int16_t n) { return n ? Rand_range(static_cast<uint16_t>(n)) : 0; }

void rushPiece(TASK* t, const Rush_Row& row) {
  int16_t dx = static_cast<int16_t>(row.x + below(row.width));
  int16_t dy = static_cast<int16_t>(row.y + below(row.height));
  // The mirror comes after the random pick: x = -16 plus 5 is -11, and 11 when flipped.
  if (t->drawFlags & 1) dx = static_cast<int16_t>(-dx);
  if (t->drawFlags & 2) dy = static_cast<int16_t>(-dy);
  TASK* p;
  if (row.pick == 0)
    p = Task_make(t, row.function.one, 48, "(vfunc)rushP->make_task");
  else
    p = Task_make(t, row.function.table[Rand_get() & 0xF], 48, "rushP->make_task[Rand_get() & 0xf]");
  if (p == &DummyTask) return;
  p->drawPriority = t->drawPriority;
  if (t->drawFlags & 4) {
    p->drawFlags |= 4;
    p->drawLayer = t->drawLayer;
  }
  Obj_set_pos(p, static_cast<int16_t>(Int16of(t->posLink->absX) + dx - Int16of(Map_frame.absX)),
              static_cast<int16_t>(Int16of(t->posLink->absY) + dy - Int16of(Map_frame.absY)));
  if (t->parent) {
    p->zoomX = t->parent->zoomX;
    p->zoomY = t->parent->zoomY;
  }
}

void rushStep(TASK* t) {
  RUSH_WORK* w = rush(t);
  const Rush_Row* row = Rush_row_get(w->row);
  // The lines below read row without another check, so they count on Task_exit not returning.
  if (!row) Task_exit(t);
  if (Debug_flags & 0x20) {
    const HIT_BOX box{row->x, row->y, row->width, row->height};
    Hit_box_draw(t, &box, 0xFFFFFFFF);
  }
  Pos_update(t);
  // With interval 4 and remaining 10, pieces come on steps 4 and 8 and the burst ends on step 10.
  // A piece due on the last step is still made, because the lifetime is tested afterwards.
  if (--w->counter == 0) {
    w->counter = row->interval;
    rushPiece(t, *row);
  }
  if (--w->remaining == 0) Task_exit(t);
}

}  // namespace

TASK* Efect_rush_start(TASK* parent, uint32_t row) {
  TASK* b = Task_make(parent, Efect_Rush_Task, 32, "Efect_Rush_Task");
  if (b == &DummyTask) return b;
  Obj_set_child(parent, b, 0, 0);
  if (parent->drawFlags & 4) {
    b->drawFlags |= 4;
    b->drawLayer = parent->drawLayer;
  }
  rush(b)->row = row;
  return b;
}

void Efect_Rush_Task(TASK* task) {
  RUSH_WORK* w = rush(task);
  const Rush_Row* row = Rush_row_get(w->row);
  if (!row) Task_exit(task);
  w->counter = row->interval;
  w->remaining = row->count;
  if (row->attach) Obj_at_parent(task, 0, 0);
  Pos_update(task);
  if (row->interval == 255) {
    for (uint16_t i = 0; i < row->count; ++i) rushPiece(task, *row);
    Task_exit(task);
  }
  // The first step runs at once, so an interval of 1 makes a piece on this same run.
  task->step = rushStep;
  rushStep(task);
}

// The ride table, the blast grid and the ballistic and division helpers.
#include "game/world/ride.h"

#include <cstring>

#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/map_regs.h"
#include "game/world/world_links.h"

// Holds boxes that correct other objects' moves, and a grid of fading blast marks. A table slot
// and its owner's rideSlot name each other, and a slot affects movement only while both agree.
// Ride_check rewrites the move in the shared collision registers, which must be loaded first, and
// leaves push bits in the owner's rideSlot; Ride_pushed reads those, and Ride_push_stop uses and
// clears them. Blast marks add to grid cells, which Ride_table_frame halves a few at a time.
RIDE_SLOT Ride_Table[kRideSlots];
uint16_t Blast_Grid[kBlastColumns * kBlastRows];

namespace {

// The low bits hold the slot number, 0x2000 and 0x4000 the push sides, and 0x8000 means no
// registration. kRideNone has all of them set, so registered must be checked before the push bits
// are read.
constexpr uint16_t kSlotMask = 0x1FFF;
constexpr uint16_t kUnregistered = 0x8000;
constexpr uint32_t kRideDebugFlag = 0x4000;
constexpr uint32_t kRideBoxColour = 0xFF00FF00;
constexpr int kBlastCells = kBlastColumns * kBlastRows;
constexpr int kDecayCells = 16;

int gDecayCursor = 0;

bool registered(const TASK* t) { return (t->rideSlot & kUnregistered) == 0; }

// The owner of a live slot, or null.
TASK* liveOwner(int i) {
  const RIDE_SLOT& s = Ride_Table[i];
  if (!s.box) return nullptr;
  TASK* o = Task_from(s.owner);
  if (!o || !registered(o) || (o->rideSlot & kSlotMask) != i) return nullptr;
  return o;
}

bool inGrid(int16_t sx, int16_t sy) { return uint16_t(sy) <= 255 && uint16_t(sx - 32) <= 511; }

void blastAdd(int c, int r, uint16_t amount) {
  // Without the row check, row -1 would land in the last row of the column before, as cells are
  // stored column by column.
  if (c < 0 || c >= kBlastColumns || r < 0 || r >= kBlastRows) return;
  uint16_t& cell = Blast_Grid[c * kBlastRows + r];
  cell = static_cast<uint16_t>(cell + amount);
}

}  // namespace

uint16_t Ride_regist(TASK* owner, const RIDE_BOX* box) {
  if (registered(owner)) {
    const uint16_t i = owner->rideSlot & kSlotMask;
    if (box) {
      if (i < kRideSlots) Ride_Table[i].box = box;
    } else {
      if (i < kRideSlots) Ride_Table[i] = RIDE_SLOT{kNoTask, nullptr};
      owner->rideSlot = kRideNone;
    }
    return owner->rideSlot;
  }
  if (!box) return owner->rideSlot;
  for (int i = 0; i < kRideSlots; ++i) {
    const RIDE_SLOT& s = Ride_Table[i];
    const TASK* o = Task_from(s.owner);
    const bool free = !o || !registered(o) || (o->rideSlot & kSlotMask) != i;
    if (!free) continue;
    Ride_Table[i] = RIDE_SLOT{Task_ref(owner), box};
    owner->rideSlot = static_cast<uint16_t>(i);
    break;
  }
  return owner->rideSlot;
}

uint8_t Ride_check(TASK* mover) {
  if (Play_time_stopped() || (mover->drawFlags2 & 0x80)) return 0;
  MAP_REGS& r = Map_regs;
  const TASK_POS* floor = r.frame;
  // x is relative to the floor, so the start uses the floor's previous place and the end its
  // current one. With x 10, dx 2 and a floor gone from 100 to 104, the mover goes from 110 to 116.
  int32_t fromX = r.x, fromY = r.y, toX = Add32(r.x, r.dx), toY = Add32(r.y, r.dy);
  if (floor) {
    fromX = Add32(fromX, floor->prevX);
    fromY = Add32(fromY, floor->prevY);
    toX = Add32(toX, floor->absX);
    toY = Add32(toY, floor->absY);
  }
  uint8_t result = 0;
  // Each slot sees toX and toY as earlier slots left them, so slot order can decide the outcome.
  for (int i = 0; i < kRideSlots; ++i) {
    TASK* o = liveOwner(i);
    if (!o) continue;
    const RIDE_BOX& b = *Ride_Table[i].box;
    const TASK_POS& op = *o->posLink;
    const int32_t bx = Px((o->drawFlags & 1) ? -(b.box.x + b.box.w) : b.box.x);
    const int32_t left = Add32(op.absX, bx), right = Add32(left, Px(b.box.w));
    if (!(left <= toX && toX < right)) continue;
    const int32_t bottom = Add32(op.absY, Px(b.box.y)), top = Add32(bottom, Px(b.box.h));
    const int32_t prevBottom = Add32(op.prevY, Px(b.box.y)), prevTop = Add32(prevBottom, Px(b.box.h));
    const int32_t prevLeft = Add32(op.prevX, bx), prevRight = Add32(prevLeft, Px(b.box.w));
    // A box is skipped when the mover is below it before and after, or above it both times; a fast
    // move through the whole height is still caught.
    if (toY < bottom && fromY < prevBottom) continue;
    if (toY >= top && fromY >= prevTop) continue;
    if (b.kind == 1 && fromY >= prevTop) {
      // split counts from the right edge: right 100 and split 30 put the border at 70. The move
      // itself stays as it was.
      result |= toX < Sub32(right, Px(b.split)) ? kRideBumpLeft : kRideBumpRight;
      continue;
    }
    if (b.kind == 2 && fromY >= prevTop) {
      toY = top;
      result |= kRideChanged;
      continue;
    }
    if (b.kind == 2 && fromY < prevBottom) {
      // One 16.16 unit under the box, because a y equal to bottom counts as inside.
      toY = Sub32(bottom, 1);
      result |= kRideChanged;
      continue;
    }
    // A side: the mover keeps its x on its own floor when it is held.
    const int32_t heldX = floor ? Add32(Sub32(fromX, floor->prevX), floor->absX) : fromX;
    if (fromX >= prevRight) {
      toX = right;
      o->rideSlot |= kRidePushedRight;
      result |= kRideChanged;
    } else if (fromX < prevLeft) {
      toX = Sub32(left, 1);
      o->rideSlot |= kRidePushedLeft;
      result |= kRideChanged;
    } else {
      const int32_t middle = Add32(prevLeft, Px(b.split));
      // Movement relative to the owner: mover 1 and owner 3 give -2, so a mover right of the
      // middle is being run into and is held.
      const int32_t rel = Sub32(Sub32(toX, fromX), Sub32(op.absX, op.prevX));
      if (fromX >= middle) {
        o->rideSlot |= kRidePushedRight;
        if (rel < 0) {
          toX = heldX;
          result |= kRideChanged;
        }
      } else {
        o->rideSlot |= kRidePushedLeft;
        if (rel > 0) {
          toX = heldX;
          result |= kRideChanged;
        }
      }
    }
  }
  if (floor) {
    toX = Sub32(toX, floor->absX);
    toY = Sub32(toY, floor->absY);
  }
  r.dx = Sub32(toX, r.x);
  r.dy = Sub32(toY, r.y);
  return result;
}

uint8_t Ride_pushed(const TASK* owner) {
  if (!registered(owner)) return 0;
  const int32_t vx = owner->posLink->vx;
  return (vx > 0 && (owner->rideSlot & kRidePushedRight)) || (vx < 0 && (owner->rideSlot & kRidePushedLeft)) ? 1 : 0;
}

void Ride_push_stop(TASK* owner) {
  if (!registered(owner)) return;
  MAP_REGS& r = Map_regs;
  if ((owner->rideSlot & kRidePushedLeft) && r.dx < 0) r.dx = 0;
  if ((owner->rideSlot & kRidePushedRight) && r.dx >= 0) r.dx = 0;
  owner->rideSlot &= static_cast<uint16_t>(~(kRidePushedLeft | kRidePushedRight));
}

void Blast_mark(const TASK* task) {
  const int16_t sx = static_cast<int16_t>(Int16of(task->posLink->absX) - Int16of(Camera_x));
  const int16_t sy = static_cast<int16_t>(Int16of(task->posLink->absY) - Int16of(Camera_y));
  Blast_mark_at(sx, sy);
}

void Blast_mark_at(int16_t sx, int16_t sy) {
  if (!inGrid(sx, sy)) return;
  const int c = (sx - 32) / 32, r = sy / 32;
  blastAdd(c, r, 256);
  for (int d = -1; d <= 1; d += 2) {
    blastAdd(c + d, r, 192);
    blastAdd(c, r + d, 192);
    blastAdd(c + d, r - 1, 128);
    blastAdd(c + d, r + 1, 128);
  }
}

uint8_t Blast_get(int16_t sx, int16_t sy) {
  if (!inGrid(sx, sy)) return 0;
  const uint16_t v = Blast_Grid[((sx - 32) / 32) * kBlastRows + sy / 32];
  return v > 255 ? 255 : static_cast<uint8_t>(v);
}

int32_t Ballistic_vel(int32_t* x, int32_t* y, int16_t g, int16_t n) {
  // The y line solves y = v * n + g * n * n / 2 for v. With x 60, y 0, g -4096 and n 30, x becomes
  // 0x20000 and y 0xF000. Fewer than 2 frames count as 2.
  const int32_t frames = n < 2 ? 2 : n;
  *x = Div_int(Px(*x), frames);
  *y = Div_int(Sub32(Px(*y), Mul32(Mul32(frames, frames), g) >> 1), frames);
  return *y;
}

int32_t Div_int(int32_t a, int32_t b) {
  if (b == 0) return a;
  if (b == -1) return Neg32(a);
  return a / b;
}

uint32_t Div_uint(uint32_t a, uint32_t b) { return b == 0 ? a : a / b; }

void Ride_table_reset() {
  std::memset(Ride_Table, 0, sizeof Ride_Table);
  std::memset(Blast_Grid, 0, sizeof Blast_Grid);
  gDecayCursor = 0;
}

void Ride_table_frame() {
  if (Debug_flags & kRideDebugFlag) {
    for (int i = 0; i < kRideSlots; ++i)
      if (TASK* o = liveOwner(i)) Hit_box_draw(o, &Ride_Table[i].box->box, kRideBoxColour);
  }
  // 16 of the 128 cells are halved per call, so a cell halves once in 8 calls: 256, 128, 64. The
  // cursor stays a multiple of 16, which keeps the index in range.
  for (int k = 0; k < kDecayCells; ++k) Blast_Grid[gDecayCursor + k] >>= 1;
  gDecayCursor = (gDecayCursor + kDecayCells) % kBlastCells;
}

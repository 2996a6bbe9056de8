// Item_Task: an item's start, appearance, service and pickup.
#include "game/world/item.h"

#include <cstdlib>
#include <cstring>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/overlay.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/score.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/world/item_forms.h"
#include "game/world/item_links.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

namespace {

// Runs a collectable item from its creation record to its pickup or expiry. Item_Task or
// KZ3_Item_Task picks a behaviour and calls Item_start, which turns the record into working state
// in the same memory and hands over to the form's start routine, at once or after an appearance
// animation. Item_run_routine moves the item, and Item_service grows it, tests it against the
// players' pickup boxes, grants or scores it and counts down its life. Item_frame refreshes those
// boxes and the chain timers, which items share.
constexpr uint32_t kNoScore = 0xFFFFFFFF;
constexpr uint32_t kDebugItemBoxes = 0x40;
constexpr uint32_t kPickupColour = 0xFF0000FF;

// Weapon w and bomb kind b grants, one routine per argument.
template <int W>
uint8_t giveWeapon(int n) {
  return player::Player_give_weapon(n, W);
}
template <int B>
uint8_t giveBombs(int n) {
  if (!player::Player_bomb_give(n, B)) return 0;
  Item_caption(n, B);
  return 1;
}

// Limits the log to one line until Items_reset_reports, however many bad records arrive.
bool gStartTypeReported;

// The record lies over the start of ITEM_WORK, so it must be read before the working state is
// cleared.
ITEM_CREATE* creation(TASK* task) {
  static_assert(sizeof(ITEM_CREATE) <= sizeof(ITEM_WORK));
  return reinterpret_cast<ITEM_CREATE*>(Item_work(task));
}

// Copies the contact out of the shared Map_regs right after the item's own move, before another
// object's map check can replace it.
void storeContact(TASK* task) { Item_work(task)->contact = Map_regs.contactAttr; }

// A zoom byte one step nearer full size: +8 × (z div 64 + 1), off past 255.
uint8_t zoomIn(uint8_t z) {
  if (z == 255) return z;
  // Growth speeds up with size: 0 goes to 8, 64 to 80, and 232 would pass 255 and stops there.
  const int s = z + 8 * (z / 64 + 1);
  return s > 255 ? 255 : static_cast<uint8_t>(s);
}

void appearStep(TASK* task) {
  Pos_update(task);
  if (Anime_exec(task)) Item_form_start(task);
}

// Indexed by the behaviour number, so the order must follow the kItem constants.
const TaskFn kBehaviours[kItemBehaviours] = {Item_static,    Item_float,     Item_fall,        Item_bounce,
                                             Item_fall_move, Item_roll_move, Item_launch_move, Item_roll_behaviour};

}  // namespace

// The kinds' grants and scores (names in the comments are the kinds').
const ITEM_KIND Item_Kind_Table[kItemKinds] = {
    {2, 0, 0, nullptr, 0},
    {2, 0, 1, giveWeapon<5>, 0x1000},  // HG
    {2, 0, 2, giveWeapon<2>, 0x1000},
    {2, 0, 3, giveWeapon<3>, 0x1000},
    {2, 0, 4, giveWeapon<4>, 0x1000},
    {2, 0, 5, giveWeapon<6>, 0x1000},
    {2, 0, 6, giveWeapon<13>, 0x1000},
    {2, 0, 7, giveWeapon<12>, 0x1000},
    {2, 0, 8, giveWeapon<15>, 0x1000},
    {2, 0, 9, giveWeapon<14>, 0x1000},
    {2, 0, 10, giveWeapon<18>, 0x1000},
    {2, 0, 11, giveWeapon<19>, 0x1000},
    {2, 0, 12, giveWeapon<10>, 0x1000},  // BHG
    {2, 0, 13, giveWeapon<7>, 0x1000},
    {2, 0, 14, giveWeapon<8>, 0x1000},
    {2, 0, 15, giveWeapon<9>, 0x1000},
    {2, 0, 16, giveWeapon<11>, 0x1000},
    {5, 0, 17, giveWeapon<7>, 0x1000},  // AREN_GUN
    {2, 0, 18, giveBombs<1>, 0x1000},   // SYURYUU
    {2, 0, 19, giveBombs<2>, 0x1000},
    {2, 0, 20, giveBombs<4>, 0x1000},
    {2, 0, 21, giveBombs<5>, 0x1000},
    {2, 0, 22, Item_give_ammo, 0x1000},     // SDAN
    {2, 0, 23, Item_give_bombs10, 0x1000},  // BDAN
    {2, 0, 24, Item_give_repair, 0x1000},   // GAS
    {2, 0, 27, nullptr, 0x1000},            // RAND
    {2, 0, 25, nullptr, 0x1000},            // KEY
    {1, 0, 28, Item_chain_score, 0x10},     // COIN
    {2, 0, 29, nullptr, 0},                 // KZ1_PRESIDENT
    {2, 0, 30, nullptr, 0x500},             // FISH
    {2, 0, 31, nullptr, 0x10},
    {1, 0, 32, nullptr, 0x500},  // MEDAL
    {2, 0, 33, nullptr, 0x10},
    {2, 0, 34, nullptr, 0x100},  // CAT
    {2, 0, 35, nullptr, 0x1000},
    {2, 0, 36, nullptr, 0x1000},
    {2, 0, 37, nullptr, 0x500},  // SNAKE
    {1, 0, 38, nullptr, 0x300},
    {2, 0, 39, nullptr, 0x1000},  // CHICKEN
    {2, 0, 40, nullptr, 0x1000},
    {2, 0, 41, nullptr, 0x1000},  // KAKKOU
    {2, 0, 42, nullptr, 0x5000},
    {2, 0, 43, nullptr, 0x5000},  // BEAR
    {2, 0, 44, nullptr, 0x1000},
    {2, 0, 45, nullptr, 0x1000},  // ROLL_PIG
    {2, 0, 46, nullptr, 0x1000},
    {2, 0, 47, nullptr, 0x300},  // SYANPAO
    {1, 0, 48, nullptr, 0x100},
    {1, 0, 49, nullptr, 0x100},
    {1, 0, 50, nullptr, 0x100},  // JEWEL_Y
    {2, 0, 51, nullptr, 0x1000},
    {2, 0, 52, nullptr, 0x500},  // SUITSCASE
    {1, 0, 53, nullptr, 0x100},  // APPLE
    {2, 0, 54, nullptr, 0x300},
    {2, 0, 55, nullptr, 0x300},
    {2, 0, 56, nullptr, 0x300},  // SUIKA
    {1, 0, 57, nullptr, 0x100},
    {1, 0, 58, nullptr, 0x100},
    {1, 0, 59, nullptr, 0x100},  // BANANA
    {1, 0, 60, nullptr, 0x10},
    {1, 0, 61, nullptr, 0x100},  // BONE
    {2, 0, 62, nullptr, 0x500},  // HEN
    {1, 0, 63, nullptr, 0x10},
    {1, 0, 64, nullptr, 0},         // BAD_EGG
    {1, 0, 65, nullptr, kNoScore},  // CHICK
    {2, 0, 66, nullptr, 0x1000},    // CAN
    {2, 0, 67, nullptr, 0x500},
    {2, 0, 68, nullptr, 0x100},
    {2, 0, 69, nullptr, 0x200},  // BREAD
    {2, 0, 70, nullptr, 0x1000},
    {2, 0, 42, nullptr, 0x50000},  // SP_DOLL
    {2, 0, 43, nullptr, 0x50000},
    {1, 0, 48, nullptr, 0x30000},
    {1, 0, 49, nullptr, 0x30000},
    {1, 0, 50, nullptr, 0x30000},
    {2, 0, 30, nullptr, 0x50000},  // SP_FISH
    {2, 0, 51, nullptr, 0x30000},
    {2, 0, 67, nullptr, 0x50000},
    {2, 0, 41, nullptr, 0x50000},
    {2, 0, 34, nullptr, 0x50000},  // SP_CAT
    {2, 0, 71, nullptr, 0x50000},
    {2, 0, 26, nullptr, 0x1000},
    {1, 0, 72, nullptr, 0x100},  // 82
    {2, 0, 73, nullptr, 0x300},
    {2, 0, 74, nullptr, 0x300},
    {3, 0, 75, nullptr, 0x300},
    {2, 0, 76, nullptr, 0x10},  // 86
    {2, 0, 77, nullptr, 0x10},
    {2, 0, 78, nullptr, 0x10},
    {2, 0, 79, nullptr, 0x10},
    {2, 0, 80, nullptr, 0x10},
    {1, 0, 81, nullptr, 0},  // 91
};

// Offsets and sizes in whole pixels by box class: class 0 reaches from -8 to 8 across and -4 to 20
// up. Its pickup test uses a point, but the box still serves the view and stage edges.
const HIT_BOX Item_Box_Table[6] = {{-8, -4, 16, 24},  {-8, -4, 16, 24},    {-16, -4, 32, 40},
                                   {-32, -4, 64, 72}, {-64, -4, 128, 136}, {-48, -4, 64, 24}};
// Added to vy on each falling step, in 16.16: -0x4000 is a quarter pixel downwards.
const int32_t Item_Gravity_Table[6] = {0, -0x4000, -0x6000, -0x8000, -0xA000, -0xC000};
// The hex digits read as decimal, hence 0x80 doubling to 0x160; the last index is 10.
const uint32_t Item_Chain_Table[11] = {0x10, 0x20, 0x40, 0x80, 0x160, 0x320, 0x640, 0x1280, 0x2560, 0x5120, 0x6400};
// The second four heights fall halfway between the first four, so eight popups in a row take
// different heights.
const int16_t Item_Popup_Offsets[8] = {0, 12, 24, 36, 6, 18, 30, 42};
const uint8_t Item_Ammo_Table[20] = {0,   10,  10, 10, 10, 100, 100, 10, 10,  10,
                                     100, 100, 10, 10, 10, 10,  100, 10, 100, 10};
const char* const Item_Caption_Table[18] = {nullptr,   "BOMB",     "FIRE",    "STONE",  "CANNON", "A.P.",
                                            "MISSILE", "AIR BOMB", "TORPEDO", "DRILL",  "CANNON", "TORPEDO",
                                            "FIRE",    "LASER",    "CANNON",  "CANNON", "BOMB",   "BOMB"};

// An x of -0x8000 marks a player with no pickup box, which Item_touch and Item_touch_player skip.
HIT_BOX Item_Pickup_Box[2] = {{-0x8000, 0, 0, 0}, {-0x8000, 0, 0, 0}};
ITEM_CHAIN Item_chain[2];

ITEM_WORK* Item_work(TASK* task) { return Task_work<ITEM_WORK>(task); }

// ---- start ----

void Item_Task(TASK* task) {
  ITEM_CREATE* c = creation(task);
  // In play mode 1 the weapon kinds 1 and 12 turn into kind 23, ten bombs, before Item_start
  // copies the record.
  if (hook::Play_mode() == 1 && (c->kind == 1 || c->kind == 12)) c->kind = 23;
  TASK_POS* pos = task->posLink;
  switch (c->startType) {
    case 0: return Item_start(task, kItemBounce);
    case 1: return Item_start(task, kItemStatic);
    case 2: return Item_start(task, kItemFallMove);
    case 3: return Item_start(task, kItemFloat);
    case 4:
      if (Scroll_flags() & 0x80C0) {
        pos->y = Add32(pos->y, Px(16));
        Pos_update(task);
        Obj_stop(task);
        return Item_start(task, kItemFloat);
      } else {
        int32_t dx = 0, dy = 0;
        Polar_vel(0xBC897, static_cast<uint8_t>(c->angle >> 8), &dx, &dy);
        pos->vx = Add32(pos->vx, dx);
        pos->vy = dy;
        task->drawFlags &= static_cast<uint8_t>(~1);
        return Item_start(task, kItemLaunchMove);
      }
    case 5: {
      task->drawFlags |= 8;
      // Clears the fraction and three whole bits, snapping down to 8 pixels: 37.5 becomes 32 and
      // -3 becomes -8.
      pos->x = static_cast<int32_t>(static_cast<uint32_t>(pos->x) & ~0x7FFFFu);
      pos->y = static_cast<int32_t>(static_cast<uint32_t>(pos->y) & ~0x7FFFFu);
      Pos_update(task);
      const int16_t ix = Int16of(pos->absX), iy = Int16of(pos->absY);
      for (int i = 0; i < 16; ++i) {
        TASK* d = Task_make(task, Item_dig_Task, 16, "Item_dig_Task");
        // A grid of four by four tasks, 8 pixels apart, from -12 to 12 across and 4 to 28 up:
        // number 6 starts at 4, 12.
        Obj_set_pos(d, static_cast<int16_t>(ix + (i % 4) * 8 - 12), static_cast<int16_t>(iy + (i / 4) * 8 + 4));
        d->posLink->vx = 0;
        d->posLink->vy = Px(-8);
      }
      return Item_start(task, kItemStatic);
    }
    default:
      // Creation records come from the disc too: an idle item would hold its
      // pool record until the area ends.
      if (!gStartTypeReported) {
        gStartTypeReported = true;
        logPrintf("Item_Task: unknown start type %d\n", c->startType);
      }
      Task_exit(task);
  }
}

void KZ3_Item_Task(TASK* task) {
  creation(task)->appear = 1;
  const uint16_t flags = Scroll_flags();
  Item_start(task, flags & 0x1000 ? kItemStatic : flags & 0x80C0 ? kItemFloat : kItemFallMove);
}

void Item_dig_Task(TASK* task) {
  task->drawFlags |= 8;
  Obj_move(task);
  Task_exit(task);
}

void Item_start(TASK* task, uint32_t behaviour) {
  // Copied by value, since the clear below wipes the memory the record shares with the working
  // state.
  ITEM_CREATE c = *creation(task);
  if (c.kind >= kItemKinds) c.kind = 0;
  task->basePriority = 0x8838;
  task->drawPriority = static_cast<int16_t>(0x8838);
  if (c.kind == 0) Task_exit(task);
  ITEM_WORK* w = Item_work(task);
  // Read before the clear: a restarted item can be taken at its first service, a new one only
  // after five have passed.
  const bool restarted = (w->itemFlags & kItemRestarted) != 0;
  std::memset(w, 0, kItemCommonSize);
  w->pickupDelay = restarted ? 0 : 5;
  // A record cannot ask for no lifetime, because 0 means 600; a running item's 0 means the
  // countdown has ended.
  w->lifetime = c.lifetime ? c.lifetime : 600;
  w->itemFlags = static_cast<uint8_t>(c.flags);
  task->drawFlags ^= static_cast<uint8_t>(c.flags & 3);
  w->kind = c.kind;
  const ITEM_KIND& k = Item_Kind_Table[c.kind];
  const ITEM_FORM& f = Item_Form_Table[k.form];
  w->boxClass = k.boxClass;
  w->bounceFactor = f.bounceFactor;
  w->bounceClass = f.bounceClass;
  w->gravity = Item_Gravity_Table[f.gravity];
  // baseBehaviour keeps the starting choice for Item_restart, whatever Item_set_routine changes
  // later.
  w->behaviour = w->baseBehaviour = behaviour < kItemBehaviours ? behaviour : kItemStatic;
  // Either 0 or 0x8000, so two items can sway half a cycle apart in water.
  w->phase = Rand_get() & 0x8000;
  w->creator = c.creator;
  if (c.appear == 0)
    f.start(task);
  else if (c.appear == 1)
    Item_appear(task);
  else
    Item_form_start(task);
}

void Item_appear(TASK* task) {
  Obj_set(task, 2);
  Anime_set(task, 36, 256);
  Pal_set(task, 896, 0);
  // Set before the direct call, because appearStep can already hand over to the form's start, and
  // a step chosen there must stand.
  task->step = appearStep;
  appearStep(task);
}

void Item_form_start(TASK* task) {
  Pal_release(task);
  Item_Form_Table[Item_Kind_Table[Item_work(task)->kind].form].start(task);
}

void Item_restart(TASK* task, uint16_t kind, uint16_t lifetime) {
  ITEM_WORK* w = Item_work(task);
  // Taken before the clear so that the item resumes its starting behaviour in the new kind.
  const uint32_t base = w->baseBehaviour;
  std::memset(w, 0, kItemCommonSize);
  ITEM_CREATE* c = creation(task);
  c->kind = kind;
  c->lifetime = lifetime;
  c->creator = -1;
  Pal_release(task);
  // Set after the clear, and read by Item_start to leave out the pickup delay.
  w->itemFlags |= kItemRestarted;
  // The saved camera-relative place went with the common state: a floating
  // item takes its present place again instead of jumping to the view's corner.
  task->message[1] = 0;
  Item_start(task, base);
}

TASK* Item_make(const ITEM_CREATE& create) {
  TASK* t = Task_make(&Object_Parent, Item_Task, 64, "Item_Task");
  if (t != &DummyTask) *creation(t) = create;
  return t;
}

TASK* Item_spray_make(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy) {
  ITEM_CREATE c{};
  // Kind 27 scores through the chain, so a spray collected quickly is worth more with each piece,
  // up to the table's end.
  c.kind = 27;
  c.startType = Scroll_flags() & 0x8040 ? 3 : 0;
  TASK* t = Item_make(c);
  if (t == &DummyTask) return t;
  Obj_copy_pos(victim, t, 0, 0);
  Obj_set_pos(t, Int16of(x), Int16of(y));
  t->posLink->vx = vx;
  t->posLink->vy = vy;
  return t;
}

// ---- services ----

void Item_set_routine(TASK* task, uint32_t behaviour) {
  Item_work(task)->behaviour = behaviour < kItemBehaviours ? behaviour : kItemStatic;
}

void Item_run_routine(TASK* task) { kBehaviours[Item_work(task)->behaviour % kItemBehaviours](task); }

uint8_t Item_moving(TASK* task) {
  const uint32_t b = Item_work(task)->behaviour;
  return b != kItemStatic && b != kItemFloat ? 1 : 0;
}

void Item_service(TASK* task) {
  ITEM_WORK* w = Item_work(task);
  if (!(w->itemFlags & kItemNoZoom)) {
    task->zoomByteX = zoomIn(task->zoomByteX);
    task->zoomByteY = zoomIn(task->zoomByteY);
  }
  // Until a restart, a taken item is not tested again, so it is granted once.
  if (!(w->touch & kItemTaken)) {
    if (w->pickupDelay) {
      --w->pickupDelay;
    } else if (const uint8_t t = Item_touch(task)) {
      w->touch |= static_cast<uint8_t>(t | kItemTaken);
      Item_grant(t - 1, w->kind);
      return;
    }
  }
  Item_life(task);
}

void Item_life(TASK* task) {
  ITEM_WORK* w = Item_work(task);
  // A life of 600 runs 600 services, then blinks for 36 more before the exit. With kItemNoExpire
  // it stops at 0 instead, and 0 is not counted down again.
  if (w->lifetime) {
    uint16_t left = static_cast<uint16_t>(w->lifetime - 1);
    const bool blinking = (task->drawFlags2 & 8) != 0;
    if (!w->stageEndLatch && Stage_end()) {
      w->stageEndLatch = 1;
      // The first service after the stage end cuts the life to 0, but lets a blink under way
      // finish.
      if (!blinking) left = 0;
    }
    if (left == 0 && !(w->itemFlags & kItemNoExpire)) {
      if (blinking) Task_exit(task);
      task->drawFlags2 |= 8;
      left = 36;
    }
    w->lifetime = left;
  }
  if (Item_off_stage(task)) Task_exit(task);
}

uint8_t Item_off_stage(TASK* task) {
  // An item with life left is tested only while moving down, so one thrown up past the top is
  // kept.
  if (Item_work(task)->lifetime != 0 && task->posLink->vy >= 0) return 0;
  return Stage_out_dir(task, Item_box_get(task));
}

HIT_BOX Item_box_get(TASK* task) {
  const uint16_t cls = Item_work(task)->boxClass;
  const HIT_BOX box = cls < 6 ? Item_Box_Table[cls] : HIT_BOX{0, 0, 0, 0};
  if (Debug_flags & kDebugItemBoxes) Hit_box_draw(task, &box, kPickupColour);
  return box;
}

// ---- pickup ----

uint8_t Item_touch(TASK* task) {
  const uint16_t cls = Item_work(task)->boxClass;
  if (cls >= 6) return 0;
  uint8_t r = 0;
  for (int n = 0; n < 2; ++n) {
    const HIT_BOX& p = Item_Pickup_Box[n];
    if (p.x == -0x8000) continue;
    bool touched;
    if (cls == 0) {
      touched = Item_point_touch(task, &p) != 0;
    } else {
      const HIT_BOX box = Item_box_get(task);
      touched = Item_box_touch(task, &p, &box) != 0;
    }
    if (touched) r |= static_cast<uint8_t>(1 << n);
  }
  if (r != 3) return r;
  const int16_t ix = Int16of(task->posLink->absX);
  // Distance runs from the item to each pickup box's left edge: edges at 100 and 140 with the item
  // at 110 give 10 and 30, so player 1 wins.
  const uint16_t e1 = static_cast<uint16_t>(std::abs(static_cast<int16_t>(Item_Pickup_Box[0].x - ix)));
  const uint16_t e2 = static_cast<uint16_t>(std::abs(static_cast<int16_t>(Item_Pickup_Box[1].x - ix)));
  if (e1 == e2) return static_cast<uint8_t>((Rand_get() & 1) + 1);
  return e2 < e1 ? 2 : 1;
}

uint8_t Item_point_touch(TASK* task, const HIT_BOX* p) {
  const int16_t px = Int16of(task->posLink->prevX), py = Int16of(task->posLink->prevY);
  const int16_t right = static_cast<int16_t>(p->x + p->w), top = static_cast<int16_t>(p->y + p->h);
  // The near edges are excluded and the far edges count: x 100 with width 16 is met from 101 to
  // 116.
  return p->x < px && px <= right && p->y < py && py <= top ? 1 : 0;
}

uint8_t Item_box_touch(TASK* task, const HIT_BOX* p, const HIT_BOX* b) {
  int16_t bx = b->x, by = b->y;
  if (task->drawFlags & 1) bx = static_cast<int16_t>(-bx - b->w);
  if (task->drawFlags & 2) by = static_cast<int16_t>(-by - b->h);
  const uint16_t l = static_cast<uint16_t>(Int16of(task->posLink->prevX) + bx);
  const uint16_t bottom = static_cast<uint16_t>(Int16of(task->posLink->prevY) + by);
  // Unsigned sums make one comparison do for both ends: an item from 90 to 106 against a box at
  // 100 of width 20 gives 6, under 36, while one ending at 96 wraps to 65532 and fails.
  const uint16_t rx = static_cast<uint16_t>(l + b->w - p->x), ry = static_cast<uint16_t>(bottom + b->h - p->y);
  const bool x = rx < static_cast<uint16_t>(b->w + p->w);
  const bool y = ry < static_cast<uint16_t>(b->h + p->h);
  return x && y ? 1 : 0;
}

// Unlike Item_touch, player 1 comes first when both touch.
uint8_t Item_touch_player(TASK* task, const HIT_BOX* box) {
  for (int n = 0; n < 2; ++n)
    if (Item_Pickup_Box[n].x != -0x8000 && Item_box_touch(task, &Item_Pickup_Box[n], box))
      return static_cast<uint8_t>(n + 1);
  return 0;
}

// ---- grants and scores ----

void Item_score_give(const uint32_t* score, uint8_t mask) {
  // Masks 1, 2 and 3 become indices 0, 1 and 2; Item_score_award adds 1 back, so index 2 credits
  // both players.
  if (mask & 3) Item_score_award(score, (mask & 3) - 1);
}

void Item_grant(int n, uint16_t kind) {
  const ITEM_KIND& k = Item_Kind_Table[kind < kItemKinds ? kind : 0];
  // A grant that is absent or refused, answering 0, pays the kind's score instead.
  if (!k.grant || !k.grant(n)) Item_score_award(&k.score, n);
}

void Item_score_award(const uint32_t* score, int n) {
  const uint32_t v = *score;
  // The top bit, as in kNoScore, means no score, popup or sound.
  if (v & 0x80000000u) return;
  Score_add(v, static_cast<uint8_t>(n + 1));
  int16_t index = 0;
  TASK* p = player::Popup_score(n, score, &index);
  if (p != &DummyTask) Item_popup_place(p, n, index);
  Se_req(36, 0);
}

void Item_popup_place(TASK* popup, int n, int16_t index) {
  // Both players' score (mask 3) shows above player 1.
  const TASK* pl = Player_task_get(n == 1 ? 1 : 0);
  const int32_t x = Int16of(pl->posLink->absX) - Int16of(Map_frame.prevX);
  // The index picks the height, and its low three bits wrap after eight popups.
  const int32_t y = Int16of(pl->posLink->absY) + Item_Popup_Offsets[index & 7] - Int16of(Map_frame.prevY);
  Obj_set_pos(popup, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void Item_caption(int n, int c) {
  if (c >= 1 && c <= 17) Item_caption_show(n, Item_Caption_Table[c]);
}

void Item_caption_show(int n, const char* text) {
  int16_t index = 0;
  TASK* p = hook::Popup_text(text, n, &index);
  if (p != &DummyTask) Item_popup_place(p, n, index);
}

uint8_t Item_chain_score(int n) {
  ITEM_CHAIN& ch = Item_chain[n & 1];
  if (ch.timer == 0) ch.count = 0;
  uint8_t a = ch.count;
  ch.timer = 15;
  ch.count = static_cast<uint8_t>(a + 1);
  // The first pickup pays entry 0, the eleventh entry 10, and later ones stay there. A gap of 15
  // frames without a pickup lets Item_frame run the timer out, and the chain restarts.
  if (a > 10) ch.count = a = 10;
  Item_score_award(&Item_Chain_Table[a], n);
  // The answer is 1 because the score is paid here and Item_grant must not add the kind's own.
  return 1;
}

uint8_t Item_give_ammo(int n) {
  const int weapon = player::Player_weapon_get(n);
  const int add = weapon >= 0 && weapon < 20 ? Item_Ammo_Table[weapon] : 0;
  if (!player::Player_ammo_add(n, add)) return 0;
  Item_caption_show(n, "BULLET");
  return 1;
}

uint8_t Item_give_bombs10(int n) {
  int kind = 0;
  if (!player::Player_bomb_add(n, 10, &kind)) return 0;
  Item_caption(n, kind);
  return 1;
}

uint8_t Item_give_repair(int n) {
  if (!player::Player_repair(n, 16)) return 0;
  Item_caption_show(n, "GAS");
  return 1;
}

// ---- the stage flow ----

void Item_reset() { player::Popup_counter_reset(); }

void Item_frame() {
  for (int n = 0; n < 2; ++n) {
    HIT_BOX& p = Item_Pickup_Box[n];
    // Withdrawn first each frame, so a player out of play or without a body cannot pick anything
    // up.
    p.x = -0x8000;
    TASK* pl = nullptr;
    TASK* body = nullptr;
    HIT_BOX box{};
    if (Player_in_play(n, &pl) && player::Player_body_get(n, &body, &box) && body) {
      p = HIT_BOX{static_cast<int16_t>(box.x + Int16of(body->posLink->absX)),
                  static_cast<int16_t>(box.y + Int16of(body->posLink->absY)), box.w, box.h};
    }
    if ((Debug_flags & kDebugItemBoxes) && p.x != -0x8000)
      Debug_box(p.x - Int16of(Camera_x), p.y - Int16of(Camera_y), p.w, p.h, kPickupColour);
  }
  for (ITEM_CHAIN& ch : Item_chain)
    if (ch.timer) --ch.timer;
}

// ---- behaviours ----

void Item_static(TASK* task) { Pos_update(task); }

void Item_float(TASK* task) {
  ITEM_WORK* w = Item_work(task);
  TASK_POS* p = task->posLink;
  w->itemFlags |= kItemNoExpire;
  for (int32_t* v : {&p->vx, &p->vy}) {
    // Each speed eases towards 4 pixels per step in its own direction, zero counting as positive.
    const int32_t target = *v < 0 ? -0x40000 : 0x40000;
    *v = Ease_floor(*v, target, 3);
  }
  // With its life run out the item no longer turns at the view's edges, so it can drift off and be
  // removed through Item_off_stage.
  if (w->lifetime && !Play_time_stopped()) {
    const HIT_BOX b = Item_box_get(task);
    const int32_t sx = Int16of(p->absX) - Int16of(Camera_x), sy = Int16of(p->absY) - Int16of(Camera_y);
    if (task->message[1]) {
      // Holds the item's place on the screen: saved at 100 and now at 95 after the camera moved 5,
      // it is shifted by 5.
      p->x = Add32(p->x, Sub32(w->savedX, Sub32(p->absX, Camera_x)));
      p->y = Add32(p->y, Sub32(w->savedY, Sub32(p->absY, Camera_y)));
    }
    // Turns only when heading outwards, so an item beyond the margin is not flipped back and
    // forth.
    if (p->vx >= 0 ? b.x + b.w + sx > View.visibleRight - 16 : b.x + sx < View.visibleLeft + 16) p->vx = Neg32(p->vx);
    if (p->vy >= 0 ? b.y + b.h + sy > View.visibleTop - 16 : b.y + sy < View.visibleBottom + 16) p->vy = Neg32(p->vy);
  }
  Pos_move(task);
  // In this behaviour the saved pair is a camera-relative position; Item_fall keeps velocities in
  // the same fields.
  w->savedX = Sub32(p->absX, Camera_x);
  w->savedY = Sub32(p->absY, Camera_y);
  task->message[1] = 1;
}

void Item_fall(TASK* task) {
  ITEM_WORK* w = Item_work(task);
  TASK_POS* p = task->posLink;
  // Undoes what Item_float sets, so that the countdown can remove the item again.
  w->itemFlags &= static_cast<uint8_t>(~kItemNoExpire);
  if (!Task_on_ground(task)) {
    const uint16_t flags = Scroll_flags();
    if (flags & 8) {
      // In water the fall is halved and the sideways speed sways with the phase.
      w->phase = static_cast<uint16_t>(w->phase + 0x800);
      p->vy = Add32(p->vy, w->gravity >> 1);
      // Widened to int before abs, which the phase 0x8000 needs; the index rises from 0 to 128 and
      // falls back over 32 steps.
      const int a = std::abs(int{static_cast<int16_t>(w->phase)}) >> 8;
      const int32_t s = Sine_Table[a], c = Sine_Table[a + 64];
      const int32_t t = Mul32(-(s + c), p->vx >> 9) >> 8;
      p->vx = Add32(p->vx, Add32(Mul32(c, t), Mul32(s, t)));
    } else if (flags & 0x80) {
      return Item_float(task);
    } else {
      p->vy = Add32(p->vy, w->gravity);
    }
  }
  // Kept from before the move, which can change them on contact; Item_bounce works from these.
  w->savedX = p->vx;
  w->savedY = p->vy;
  Obj_move(task);
  storeContact(task);
}

void Item_bounce(TASK* task) {
  Item_fall(task);
  ITEM_WORK* w = Item_work(task);
  TASK_POS* p = task->posLink;
  if (task->drawFlags & 0x20) {
    uint8_t angle = static_cast<uint8_t>(w->contact >> 8);
    // The classes tilt the surface angle at times: class 1 by -12 in one case of eight, class 2 in
    // one of four, class 3 by -12 to 16 in half of them.
    switch (w->bounceClass) {
      case 1:
        if ((Rand_get() & 7) == 0) angle = static_cast<uint8_t>(angle - 12);
        break;
      case 2:
        if ((Rand_get() & 3) == 0) angle = static_cast<uint8_t>(angle - 12);
        break;
      case 3: {
        const uint16_t r = Rand_get();
        if (r & 0x80) angle = static_cast<uint8_t>(angle + (r & 0x1C) - 12);
        break;
      }
      default: break;
    }
    if (w->bounceFactor == 0) {
      p->vx = p->vy = 0;
    } else {
      // A factor of 256 keeps the full speed: falling at -0x80000 with 128 gives -0x40000, turned
      // to 0x40000 on level ground.
      const int32_t x = Mul32(w->savedX >> 8, w->bounceFactor), y = Mul32(w->savedY >> 8, w->bounceFactor);
      if (angle == 64 || angle == 192) {
        p->vx = x;
        p->vy = Neg32(y);
      } else {
        // The velocity mirrored at the surface line.
        const int32_t s = Sine_Table[angle], c = Sine_Table[angle + 64];
        // d is the speed along the surface line; doubling that part and taking off the velocity
        // gives the reflection. At angle 0 vx turns round and vy is kept.
        const int32_t d = Sub32(Mul32(x >> 8, s), Mul32(y >> 8, c)) >> 8;
        p->vx = Sub32(Mul32(Mul32(2, d), s), x);
        p->vy = Sub32(Neg32(Mul32(Mul32(2, d), c)), y);
      }
      // Speeds under three quarters of a pixel drop to 0, or the item would go on with ever
      // smaller bounces.
      for (int32_t* v : {&p->vx, &p->vy})
        if (Abs32(*v) >= 0 && Abs32(*v) <= 0xBFFF) *v = 0;
    }
  }
  if (Task_on_ground(task)) p->vx = Decay_floor(p->vx, 3);
}

void Item_fall_move(TASK* task) {
  if (!Task_on_ground(task)) return Item_fall(task);
  Obj_map_check(task);
  storeContact(task);
}

void Item_roll_move(TASK* task) {
  if (!Task_on_ground(task)) return Item_fall(task);
  Obj_move_ground(task);
  storeContact(task);
}

void Item_launch_move(TASK* task) {
  if (Task_on_ground(task)) {
    Obj_map_check(task);
    Obj_stop(task);
  } else {
    Obj_move_ride(task);
    player::Obj_air_drag(task);
  }
}

// Lets the next unknown start type be logged again.
void Items_reset_reports() { gStartTypeReported = false; }

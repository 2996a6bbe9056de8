// Items: the things a player collects by touching them (weapons, bombs,
// ammunition, fuel, score objects). Every item is a task under the free-object
// parent whose first step (Item_Task, or KZ3_Item_Task for the re-entry drop)
// reads the creation record its creator wrote into the work area, looks the
// kind up in Item_Kind_Table and its form in Item_Form_Table, picks a
// behaviour (a movement routine) and hands over to the form's start
// (item_forms.cpp). Every form step then calls the behaviour, Item_service
// (zoom-in, pickup, grant) and Item_life (lifetime, blink, off-stage end).
//
// The item state is a fixed layout that other objects write by offset (the
// pickup delay, item flags and touch state of the carriers), so its fields
// and their offsets are pinned below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"
#include "game/world/hit_types.h"

constexpr int kItemKinds = 92;
constexpr int kItemForms = 82;
// The enemy id the event tables spawn items with.
constexpr uint16_t kItemEnemyId = 0xC8;

// The words a creator writes at the start of the work area (the rest is 0).
struct ITEM_CREATE {
  uint16_t kind;
  uint16_t lifetime;  // 0: 600
  uint16_t flags;     // low byte: item flags; bits 0-1 also toggle the mirror bits
  uint16_t appear;    // 0 form at once, 1 pop animation, else palettes released first
  uint16_t startType;
  uint16_t unused5;
  int16_t creator;
  uint16_t unused7[10];
  uint16_t angle;  // start type 4: the launch angle in the high byte
};
static_assert(offsetof(ITEM_CREATE, creator) == 12 && offsetof(ITEM_CREATE, angle) == 34);

// Item flags.
constexpr uint8_t kItemRestarted = 0x04;
constexpr uint8_t kItemNoZoom = 0x08;
constexpr uint8_t kItemNoExpire = 0x10;
// Touch state.
constexpr uint8_t kItemTaken = 0x04;

struct ITEM_WORK {
  // ---- the common state (Item_restart clears exactly these) ----
  uint32_t behaviour;      // Item_Behaviours index
  uint32_t baseBehaviour;  // kept across Item_restart
  int32_t gravity;
  int32_t savedX, savedY;
  uint16_t kind;
  uint16_t lifetime;
  uint16_t bounceFactor;
  uint16_t boxClass;
  uint16_t contact;  // the surface angle in the high byte
  uint8_t pickupDelay;
  uint8_t itemFlags;
  uint8_t touch;
  uint8_t bounceClass;
  uint16_t phase;  // creation word 17
  int16_t creator;
  uint16_t stageEndLatch;
  // ---- the form fields (Item_restart keeps them) ----
  uint32_t row;          // the form's row number in its table
  uint32_t settle;       // rolling forms: the settle entry (Item_Entries index); weapon boxes: the row
  int16_t takenCount;    // weapon boxes after being taken
  uint16_t roulette;     // roulette phase
  uint8_t rouletteFlag;  // non-zero while the box is a roulette
  uint8_t spare0;
  int16_t followOffset;
  TaskRef followed;  // the chick's player
  int16_t counter;
  uint16_t value0;       // script value 0
  uint16_t settleCount;  // rolling forms' settle counter; the chick's turn timer
  uint16_t rollPhase;
  int16_t spin;
  uint8_t value1;  // script value 1: the rolling frame
  uint8_t generation;
};
static_assert(offsetof(ITEM_WORK, gravity) == 8 && offsetof(ITEM_WORK, kind) == 20);
static_assert(offsetof(ITEM_WORK, pickupDelay) == 30 && offsetof(ITEM_WORK, itemFlags) == 31);
static_assert(offsetof(ITEM_WORK, touch) == 32 && offsetof(ITEM_WORK, phase) == 34);
static_assert(offsetof(ITEM_WORK, stageEndLatch) == 38 && offsetof(ITEM_WORK, row) == 40);
constexpr size_t kItemCommonSize = offsetof(ITEM_WORK, row);

ITEM_WORK* Item_work(TASK* task);

// ---- tables ----
using ItemGrant = uint8_t (*)(int n);
struct ITEM_KIND {
  uint8_t boxClass;
  uint8_t spare;
  uint16_t form;
  ItemGrant grant;  // null: nothing is given
  uint32_t score;   // BCD; 0xFFFFFFFF none
};
extern const ITEM_KIND Item_Kind_Table[kItemKinds];
extern const HIT_BOX Item_Box_Table[6];
extern const int32_t Item_Gravity_Table[6];
extern const uint32_t Item_Chain_Table[11];
extern const int16_t Item_Popup_Offsets[8];
extern const uint8_t Item_Ammo_Table[20];
extern const char* const Item_Caption_Table[18];

// The pickup boxes of the two players this frame (integer map coordinates);
// x 0x8000: none.
extern HIT_BOX Item_Pickup_Box[2];
struct ITEM_CHAIN {
  uint8_t timer;
  uint8_t count;
};
extern ITEM_CHAIN Item_chain[2];

// ---- task functions and start ----
void Item_Task(TASK* task);
void KZ3_Item_Task(TASK* task);
void Item_start(TASK* task, uint32_t behaviour);
void Item_restart(TASK* task, uint16_t kind, uint16_t lifetime);
void Item_appear(TASK* task);
void Item_form_start(TASK* task);
void Item_dig_Task(TASK* task);

// ---- behaviours (Item_Behaviours indexes) ----
enum ItemBehaviour : uint32_t {
  kItemStatic,
  kItemFloat,
  kItemFall,
  kItemBounce,
  kItemFallMove,
  kItemRollMove,
  kItemLaunchMove,
  kItemRollBehaviour,  // a rolling form's settling roll (item_forms.cpp)
  kItemBehaviours
};
void Item_static(TASK* task);
void Item_float(TASK* task);
void Item_fall(TASK* task);
void Item_bounce(TASK* task);
void Item_fall_move(TASK* task);
void Item_roll_move(TASK* task);
void Item_launch_move(TASK* task);

// ---- services for the form steps ----
void Item_set_routine(TASK* task, uint32_t behaviour);
void Item_run_routine(TASK* task);
void Item_service(TASK* task);
void Item_life(TASK* task);
HIT_BOX Item_box_get(TASK* task);
uint8_t Item_off_stage(TASK* task);
// 1 when the behaviour is neither Item_static nor Item_float.
uint8_t Item_moving(TASK* task);

// ---- pickup, grants and scores (n: 0 player 1, 1 player 2) ----
uint8_t Item_touch(TASK* task);
uint8_t Item_point_touch(TASK* task, const HIT_BOX* pickup);
uint8_t Item_box_touch(TASK* task, const HIT_BOX* pickup, const HIT_BOX* box);
uint8_t Item_touch_player(TASK* task, const HIT_BOX* box);
void Item_score_give(const uint32_t* score, uint8_t mask);
void Item_grant(int n, uint16_t kind);
void Item_score_award(const uint32_t* score, int n);
void Item_popup_place(TASK* popup, int n, int16_t index);
void Item_caption(int n, int c);
void Item_caption_show(int n, const char* text);
uint8_t Item_chain_score(int n);
uint8_t Item_give_ammo(int n);
uint8_t Item_give_bombs10(int n);
uint8_t Item_give_repair(int n);

// ---- the stage flow's hooks ----
void Item_reset();
void Item_frame();

// The score spray's item (Score_award's bonus): an Item_Task of the kind 27
// at (x, y) with the velocity.
TASK* Item_spray_make(TASK* victim, int32_t x, int32_t y, int32_t vx, int32_t vy);
// Makes an Item_Task under the free-object parent with the creation record;
// DummyTask when the pool is short.
TASK* Item_make(const ITEM_CREATE& create);

// Fills the item's slots (the spray, the animation-call rows 41-45); called
// by World_hooks_install.
void Items_install();
// The log-once reports forgotten (tests).
void Items_reset_reports();

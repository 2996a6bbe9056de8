// The item forms' start routines and steps (Item_Form_Table).
#include "game/world/item_forms.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/world/debug_spawn.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/item_links.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"
#include "game/world/spawn.h"
#include "game/world/world_links.h"

namespace {

// Runs the forms an item can take, from its first graphics to its end or its change into another
// kind. A start routine from Item_Form_Table sets up the look and enters a step, which moves the
// item through its behaviour, services the pickup and plays the animation. Forms change by
// restarting under another kind; this clears the common state but keeps the form fields, which is
// how the roulette and row numbers carry over. Steps and animation scripts share value0 and value1
// through Game_Work.animeVars, and the animation calls at the end write the same values from the
// script's side. Items_install connects all this to the core.
constexpr uint8_t kMirror = 1;
constexpr uint8_t kGround = 0x80;

bool mirrored(const TASK* t) { return (t->drawFlags & kMirror) != 0; }
// The form is looked up from the current kind on each call, so after a restart these helpers
// answer for the new kind, not the one the step was entered with.
uint16_t formOf(TASK* t) { return Item_Kind_Table[Item_work(t)->kind].form; }
const ITEM_FORM& rowOf(TASK* t) { return Item_Form_Table[formOf(t)]; }
void flip(TASK* t) { t->drawFlags ^= kMirror; }
// groundSpeed is signed by map direction and not by facing, so the flip and the negation must go
// together; one without the other makes the item move backwards.
void turnBack(TASK* t) {
  flip(t);
  t->groundSpeed = Neg32(t->groundSpeed);
}
// A form's graphics: bank, animation and palette.
void dress(TASK* t, uint16_t bank, uint32_t animation, uint16_t palette) {
  Obj_set(t, bank);
  Anime_set(t, animation, 256);
  Pal_set(t, palette, 0);
}
// Carries the present lifetime field over to the new kind. Steps that want another lifetime call
// Item_restart themselves, as eggHatchStep does with 0xFFFF.
void restartAs(TASK* t, uint16_t kind) { Item_restart(t, kind, Item_work(t)->lifetime); }
// The pickup and the animation that end almost every step.
uint8_t serviceAndAnimate(TASK* t) {
  Item_service(t);
  if (Item_work(t)->touch & kItemTaken) Task_exit(t);
  return Item_anim_exec(t);
}

void endForm(TASK* t) { Task_exit(t); }

// ---- weapon boxes and the roulette ----

void rouletteChange(TASK* t) {
  // Set before the restart because rouletteFlag lies in the form fields that Item_restart keeps:
  // the weapon form started next sees it and goes on as a roulette. The draw does not exclude the
  // present kind, so the same weapon can come up twice running.
  Item_work(t)->rouletteFlag = 255;
  restartAs(t, Item_Roulette_Kinds[Rand_range(10)]);
}

// Leaves out Item_service, so a taken box cannot be picked up again while it lingers. With
// takenCount at 2 the count goes 1, 0, -1 and the box exits on the third run.
void weaponTakenStep(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  if (--w->takenCount < 0) Task_exit(t);
  Item_run_routine(t);
  Anime_exec(t);
}

void weaponBody(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  Item_run_routine(t);
  Item_service(t);
  if (w->touch & kItemTaken) {
    TASK* puff = Task_make(&Object_Parent, Erase_Efct_Task, 48, "Erase_Efct_Task");
    Obj_set_child(t, puff, 0, 0);
    // weaponStart loaded two palettes; the box shows the first until it is taken and the second
    // from here on.
    t->palSlot = t->slotList[1];
    w->takenCount = 2;
    return Task_enter(t, weaponTakenStep);
  }
  Anime_exec(t);
}

// The roulette turns the box about its vertical axis and changes the weapon
// whenever the sine of its phase is 0.
void weaponStep(TASK* t) {
  // The phase advances 8 in a 128-entry cycle, so one turn takes 16 steps. Table values 0 and 1
  // both give zoom byte 0, and both trigger the change, so the weapon is swapped while the box is
  // at its narrowest.
  ITEM_WORK* w = Item_work(t);
  if (w->rouletteFlag) {
    w->roulette = static_cast<uint16_t>(w->roulette + 8);
    const int16_t b = Sine_Table[w->roulette & 0x7F];
    t->zoomByteX = static_cast<uint8_t>(b != 0 ? b - 1 : 0);
    if (b == 0 || b == 1) return rouletteChange(t);
  }
  weaponBody(t);
}

void weaponStart(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  const uint16_t form = formOf(t);
  // Weapon forms are numbered from 1 and the rows from 0: form 1 reads row 0 and form 24 reads row
  // 23, the last.
  const ITEM_WEAPON_ROW& r = Item_Weapon_Rows[form - 1];
  if (form != 17) t->objectId = 194;
  Obj_set(t, 2);
  w->settle = form - 1u;
  Anime_set(t, r.animation, 256);
  Pal_set(t, r.paletteA, 0);
  Pal_set(t, r.paletteB, 0);
  t->palSlot = t->slotList[0];
  t->step = weaponStep;
  // A box the roulette has just changed does not turn again in that frame,
  // so it changes every 16 frames.
  if (w->rouletteFlag) {
    // itemFlags belongs to the common state that the restart cleared, so the flag has to be set
    // again after each roulette change. Going to weaponBody directly skips the phase advance in
    // weaponStep.
    w->itemFlags |= kItemNoZoom;
    return weaponBody(t);
  }
  weaponStep(t);
}

void eraseStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- simple, plain and changing forms ----

void simpleStep(TASK* t) {
  // Unlike plainStep, this form also ends when its animation script returns non-zero, so a script
  // that finishes removes the item even if nobody took it.
  Item_run_routine(t);
  if (serviceAndAnimate(t)) Task_exit(t);
}

void simpleStart(TASK* t) {
  const uint16_t r = rowOf(t).param;
  Item_work(t)->row = r;
  dress(t, 3, Item_Simple_Rows[r].animation, Item_Simple_Rows[r].palette);
  Task_enter(t, simpleStep);
}

void plainStep(TASK* t) {
  Item_run_routine(t);
  serviceAndAnimate(t);
}

void plainStart(TASK* t) {
  dress(t, 3, 171, 2119);
  Item_plain_step(t);
}

// Reads the row saved by changeStart; row is a form field and is still valid here. Being a step of
// its own, it makes the change on the run after the second animation ends.
void changeRestart(TASK* t) { restartAs(t, static_cast<uint16_t>(Item_Change_Rows[Item_work(t)->row].next)); }

void changeSecondStep(TASK* t) {
  Item_run_routine(t);
  if (serviceAndAnimate(t)) t->step = changeRestart;
}

void changeSecond(TASK* t) {
  Anime_set(t, Item_Change_Rows[Item_work(t)->row].second, 256);
  Task_enter(t, changeSecondStep);
}

void changeFirstStep(TASK* t) {
  // Waits for two things: 120 steps and ground contact. The 120th step brings the counter to 0 and
  // moves on at once if the item is grounded; an item still in the air stays in this step until it
  // lands. The ground test comes before the routine, so it sees the contact left by the previous
  // movement.
  ITEM_WORK* w = Item_work(t);
  if (w->counter > 0) --w->counter;
  if (Task_on_ground(t) && w->counter == 0) t->step = changeSecond;
  Item_run_routine(t);
  serviceAndAnimate(t);
}

void changeStart(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  w->row = rowOf(t).param;
  const ITEM_CHANGE_ROW& r = Item_Change_Rows[w->row];
  dress(t, 3, r.first, static_cast<uint16_t>(r.palette));
  w->counter = 120;
  Task_enter(t, changeFirstStep);
}

// ---- rolling forms ----

enum Change : uint8_t { kNone, kStopRestart, kRestart, kSplit };
// How a roll finishes. The first three are triggered by the frames in endFrames, while kRandomRun
// uses a random step count and leaves endFrames at 0.
enum End : uint8_t { kRest, kKeyEnd, kEggEnd, kRandomRun };

// One rolling form. While it settles, reaching a frame in triggerFrames on the ground applies
// change; once it rolls, reaching a frame in endFrames applies end. Frames are numbered from 0 to
// frames - 1, so a mask bit at or above frames would never match.
struct RollRow {
  uint16_t form;
  uint32_t animation;
  uint16_t palette;
  uint8_t frames;
  // Start value of settleCount, halved on each grounded step until it is below 2: 7 goes 7, 3, 1
  // and rolls on the third grounded step, 15 on the fourth. Steps in the air do not count.
  uint8_t settle;
  bool randomMirror;
  uint32_t triggerFrames;  // bit f: frame f
  Change change;
  uint16_t changeKind;
  uint32_t endFrames;
  End end;
};

// Frames must be below 32 to fit the mask. For example, bits({0, 1, 15}) gives 0x8003.
constexpr uint32_t bits(std::initializer_list<int> frames) {
  uint32_t m = 0;
  for (int f : frames) m |= 1u << f;
  return m;
}

// Indexed by the param of the form's entry in Item_Form_Table, so the order here must match it:
// form 56 has param 3 and uses the fourth row. Inserting a row in the middle shifts the forms
// after it.
const RollRow kRollRows[] = {
    {25, 170, 2119, 16, 7, false, 0, kNone, 0, bits({0, 1, 15}), kKeyEnd},
    {53, 84, 292, 30, 15, true, bits({0, 1, 2, 3}), kStopRestart, 82, bits({0}), kRest},
    {55, 92, 292, 16, 7, true, bits({7, 8}), kStopRestart, 84, bits({0, 4, 12}), kRest},
    {56, 96, 292, 16, 7, true, bits({4, 12}), kRestart, 85, 0, kRandomRun},
    {57, 100, 279, 16, 15, true, 0, kNone, 0, bits({2, 15}), kRest},
    {58, 103, 292, 16, 15, true, 0, kNone, 0, bits({4, 12}), kRest},
    {59, 106, 292, 16, 15, true, bits({0, 2}), kSplit, 0, bits({0, 1, 2, 3}), kRest},
    {60, 107, 292, 8, 7, true, 0, kNone, 0, bits({0, 1}), kRest},
    {61, 110, 1021, 6, 15, false, 0, kNone, 0, bits({0, 1, 5}), kRest},
    {63, 121, 292, 16, 7, false, 0, kNone, 0, bits({0}), kEggEnd},
    {64, 123, 292, 16, 7, false, 0, kNone, 0, bits({0}), kEggEnd},
};

const RollRow& rollRow(TASK* t) { return kRollRows[rowOf(t).param]; }
// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool onFrame(uint32_t mask, uint8_t frame) { return frame < 32 && (mask >> frame & 1); }

void rollSettleEntry(TASK* t);

// A resting item that loses the ground goes back to settling, so it can tumble, roll and come to
// rest again.
void restStep(TASK* t) {
  Item_run_routine(t);
  if (!Task_on_ground(t)) t->step = rollSettleEntry;
  serviceAndAnimate(t);
}

void eggHatchStep(TASK* t) {
  Item_run_routine(t);
  if (!serviceAndAnimate(t)) return;
  Obj_stop(t);
  // Bit 8 is the blink bit that featherStep also uses; it is cleared so that the new kind does not
  // start out blinking.
  t->drawFlags2 &= static_cast<uint8_t>(~8);
  Item_restart(t, 64, 0xFFFF);
}

// Throws three items of kind 59 out of the bunch and ends it. Each base gets a random 0 to 511
// added before the shift: the first goes 1 to 512 sideways and 769 to 1280 up, the second 257 to
// 768 both ways, the third -767 to -256 sideways. A mirrored bunch reverses the sideways part.
void splitBunch(TASK* t) {
  static constexpr int32_t kBase[3][2] = {{1, 0x301}, {0x101, 0x101}, {-0x2FF, 0x101}};
  for (const auto& base : kBase) {
    ITEM_CREATE c{};
    c.kind = 59;
    TASK* b = Item_make(c);
    Obj_copy_pos(t, b, 0, 0);
    const int32_t rx = Rand_get() & 0x1FF, ry = Rand_get() & 0x1FF;
    const int32_t vx = Shl32(rx + base[0], 8);
    b->posLink->vx = mirrored(t) ? Neg32(vx) : vx;
    b->posLink->vy = Shl32(ry + base[1], 8);
  }
  Task_exit(t);
}

void rollEnd(TASK* t) {
  switch (rollRow(t).end) {
    case kKeyEnd: Obj_stop(t); return restartAs(t, 81);
    case kEggEnd:
      // Two kinds share this ending. Kind 63 turns into kind 91 at once; otherwise animation 122
      // plays first and eggHatchStep then restarts the item as kind 64.
      if (Item_work(t)->kind == 63) {
        Obj_stop(t);
        return restartAs(t, 91);
      }
      Item_set_routine(t, kItemFallMove);
      Anime_set(t, 122, 256);
      return Task_enter(t, eggHatchStep);
    default: Item_set_routine(t, kItemFallMove); return Task_enter(t, restStep);
  }
}

void rollStep(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  const RollRow& r = rollRow(t);
  Item_run_routine(t);
  // Without ground contact the roll is void, so the item returns to settling and its settle count
  // starts afresh.
  if (!Task_on_ground(t)) return rollSettleEntry(t);
  Item_roll_frame(t, t->groundSpeed, r.frames);
  // The frame tested is the one Item_roll_frame has just written to value1, so that call must stay
  // above this line. A random run starts with 8 to 23 in the counter and ends when it falls below
  // 0, after 9 to 24 grounded steps.
  const bool end = r.end == kRandomRun ? --w->counter < 0 : onFrame(r.endFrames, w->value1);
  if (end) return rollEnd(t);
  serviceAndAnimate(t);
}

void rollEntry(TASK* t) {
  // Settling works on the velocity in posLink, whereas Item_roll_behaviour eases groundSpeed, so
  // the speed is handed over before the routine is switched.
  t->groundSpeed = t->posLink->vx;
  Item_set_routine(t, kItemRollBehaviour);
  if (rollRow(t).end == kRandomRun) Item_work(t)->counter = static_cast<int16_t>(8 + (Rand_get() & 15));
  Task_enter(t, rollStep);
}

void settleStep(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  const RollRow& r = rollRow(t);
  Item_run_routine(t);
  if (Task_on_ground(t)) {
    // The first ground contact turns the spin into speed.
    t->posLink->vx = Add32(t->posLink->vx, Mul32(w->spin >> 3, 256));
    // Keeps just the remainder that the shift dropped, so the spin already turned into speed is
    // not added again. A spin of 0x800 adds 0x10000 to vx and leaves 0.
    w->spin &= 7;
    const uint16_t c = w->settleCount;
    w->settleCount = c >> 1;
    if (c < 2) return rollEntry(t);
  }
  Item_roll_frame(t, t->posLink->vx, r.frames);
  if (Task_on_ground(t) && onFrame(r.triggerFrames, w->value1)) {
    switch (r.change) {
      // Obj_stop makes the new kind begin at rest. The kRestart case leaves it out on purpose of
      // the row, so there the item's motion is not stopped here.
      case kStopRestart: Obj_stop(t); return restartAs(t, r.changeKind);
      case kRestart: return restartAs(t, r.changeKind);
      case kSplit: return splitBunch(t);
      default: break;
    }
  }
  serviceAndAnimate(t);
}

void rollSettleEntry(TASK* t) {
  Item_work(t)->settleCount = rollRow(t).settle;
  Task_enter(t, settleStep);
}

void rollStart(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  const RollRow& r = rollRow(t);
  dress(t, 3, r.animation, r.palette);
  // An item that stands still or floats never tumbles; it just plays its animation in plainStep.
  if (!Item_moving(t)) return Item_plain_step(t);
  const int16_t v = static_cast<int16_t>(Rand_get());
  // The shift is arithmetic on a signed value, so the sign of v affects size as well as direction:
  // 0x1234 gives a spin of 0x812, while 0x8000 gives 0x380 + 0x800 and, negated, -0xB80.
  int16_t spin = static_cast<int16_t>(((v >> 8) & 0x3FF) + 0x800);
  if (v < 0) spin = static_cast<int16_t>(-spin);
  if (r.end == kEggEnd) {
    const int16_t mag = spin < 0 ? static_cast<int16_t>(-spin) : spin;
    w->spin = mirrored(t) ? static_cast<int16_t>(-mag) : mag;
    // These forms keep their facing and spin to match it, with a fixed starting phase.
    // Item_roll_frame maps a mirrored phase to 0x8000 minus itself, so 0x7400 becomes 0x0C00 and
    // both facings start from the same point of the turn.
    w->rollPhase = mirrored(t) ? 0x7400 : 0x0C00;
  } else {
    w->rollPhase = static_cast<uint16_t>(v);
    w->spin = spin;
    if (r.randomMirror && (Rand_get() & 0x8000)) flip(t);
  }
  w->settle = 1;  // the one settle entry
  rollSettleEntry(t);
}

// ---- the pigs, the lander and the flying root ----

void rootStep(TASK* t) {
  Item_run_routine(t);
  if (Task_on_ground(t)) {
    Obj_stop(t);
    return restartAs(t, 83);
  }
  Item_service(t);
  ITEM_WORK* w = Item_work(t);
  if (w->touch & kItemTaken) Task_exit(t);
  const int16_t a = static_cast<int16_t>(t->posLink->vx >> 12);
  if (a != 0) w->value1 = static_cast<uint8_t>(((Atan_get(a, a) + 4) >> 2) & 0x3F);
  Item_anim_exec(t);
}

void rootStart(TASK* t) {
  dress(t, 3, 88, 292);
  Task_enter(t, rootStep);
}

void rollPigStep(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  Item_run_routine(t);
  if (Task_on_ground(t)) {
    // Counts grounded steps only. From 2, the first leaves 1 and the second finds 1 and restarts
    // the pig as kind 45. value0 is also script variable 0, so an animation that writes that
    // variable changes this count.
    const uint16_t was = w->value0--;
    if (was == 1) {
      Obj_stop(t);
      t->drawFlags &= static_cast<uint8_t>(~kGround);
      return restartAs(t, 45);
    }
  }
  serviceAndAnimate(t);
}

void rollPigStart(TASK* t) {
  Obj_set(t, 3);
  if (Rand_get() & 0x8000) flip(t);
  Anime_set(t, 155, 256);
  Pal_set(t, 966, 0);
  Item_work(t)->value0 = 2;
  Task_enter(t, rollPigStep);
}

void pigChoose(TASK* t, bool run);

void pigLandStep(TASK* t) {
  Item_run_routine(t);
  if (serviceAndAnimate(t)) pigChoose(t, false);
}

void pigWalkStep(TASK* t) {
  // Ground contact is read before and after the routine to catch the step in which the pig lands.
  // That step stops it and returns early, so the landing animation is first played by pigLandStep.
  const bool wasAir = !Task_on_ground(t);
  Item_run_routine(t);
  if (wasAir && Task_on_ground(t)) {
    Anime_set(t, 157, 256);
    t->groundSpeed = 0;
    t->step = pigLandStep;
    return;
  }
  if (serviceAndAnimate(t)) pigChoose(t, false);
}

// Picks walking or standing with equal chance. Pass run as true only from a start routine: callers
// that are steps have already moved and serviced the item this frame, and running pigWalkStep
// again would do it twice.
void pigChoose(TASK* t, bool run) {
  if (Rand_get() & 0x8000) {
    Anime_set(t, 158, 256);
    t->groundSpeed = mirrored(t) ? 0xC000 : -0xC000;
  } else {
    Anime_set(t, 159, 256);
    t->groundSpeed = 0;
  }
  t->step = pigWalkStep;
  if (run) pigWalkStep(t);
}

void hopPigStart(TASK* t) {
  Obj_set(t, 3);
  Pal_set(t, 966, 0);
  if (Item_moving(t)) Item_set_routine(t, kItemRollMove);
  pigChoose(t, true);
}

void landerStep(TASK* t) {
  Item_run_routine(t);
  if (Task_on_ground(t)) {
    Anime_set(t, 163, 256);
    Item_set_routine(t, kItemFallMove);
    // The rest of this step still runs, so the landing animation set above is serviced and played
    // in the same frame; plainStep takes over on the next run.
    t->step = plainStep;
  }
  serviceAndAnimate(t);
}

void landerStart(TASK* t) {
  dress(t, 3, 162, 292);
  Task_enter(t, landerStep);
}

// ---- the hen ----

void henWalkEntry(TASK* t);

void henTail(TASK* t) {
  // About one airborne step in four drops a feather.
  if (!Task_on_ground(t) && (Rand_get() & 3) == 0) {
    TASK* f = Task_make(&Object_Parent, Hen_Feather_Task, 48, "Hen_Feather_Task");
    Obj_set_child(t, f, 8, 8);
  }
  serviceAndAnimate(t);
}

void henAirStep(TASK* t) {
  const bool was = Task_on_ground(t);
  Item_run_routine(t);
  // Asks for ground both before and after the routine. A bounce that touches for a single step
  // does not count as a landing, so the hen keeps flapping until it stays down.
  if (was && Task_on_ground(t)) t->step = henWalkEntry;
  henTail(t);
}

void henAirEntry(TASK* t) {
  Anime_set(t, 118, 256);
  Item_set_routine(t, kItemBounce);
  Task_enter(t, henAirStep);
}

void henFleeStep(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  t->posLink->vx = mirrored(t) ? Px(4) : Px(-4);
  if (Task_on_ground(t)) t->posLink->vy = Mul32((Rand_get() & 0x1FF) + 0x200, 256);
  Item_run_routine(t);
  --w->counter;
  if (w->counter != 0 && Task_on_ground(t)) t->step = henWalkEntry;
  henTail(t);
}

void henFleeEntry(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  Anime_set(t, 118, 256);
  Item_set_routine(t, kItemFall);
  w->counter = static_cast<int16_t>(32 + (Rand_get() & 31));
  t->drawFlags |= kMirror;
  // Turns the attack bits into a player index: 4 gives 0 and 8 gives 1.
  const int n = ((t->attackFlags >> 2) - 1) & 1;
  TASK* pl = nullptr;
  Player_in_play(n, &pl);
  // The hen starts out mirrored, which henFleeStep turns into a positive speed. If the attacking
  // player is level with it or at a greater x, the mirror bit is cleared and it runs the other
  // way; with no player found it stays mirrored.
  if (pl && Int16of(pl->posLink->absX) >= Int16of(t->posLink->absX)) t->drawFlags &= static_cast<uint8_t>(~kMirror);
  Task_enter(t, henFleeStep);
}

void henWalkStep(TASK* t) {
  Item_run_routine(t);
  if (Hit_regist(t)) t->step = henFleeEntry;
  // Clears the strength of the hit after it has been noticed, so a blow only frightens the hen and
  // does not carry over to the next step.
  t->hitStrength = 0;
  // Comes after the hit test, so a hen that is hit while leaving the ground goes to henAirEntry
  // and not to henFleeEntry.
  if (!Task_on_ground(t)) t->step = henAirEntry;
  if (t->drawFlags2 & 1) turnBack(t);
  henTail(t);
}

void henWalkEntry(TASK* t) {
  Anime_set(t, 113, 256);
  if (!Item_moving(t)) return Item_plain_step(t);
  Item_set_routine(t, kItemRollMove);
  // Set only for a moving hen; a static or floating one has already gone to plainStep and is not
  // given this hit definition.
  t->hitDef = &Hen_Hit_Def;
  Task_enter(t, henWalkStep);
}

void henStart(TASK* t) {
  Obj_set(t, 3);
  Pal_set(t, 292, 0);
  henWalkEntry(t);
}

struct FEATHER_WORK {
  int16_t counter;
};

void featherStep(TASK* t) {
  FEATHER_WORK* w = Task_work<FEATHER_WORK>(t);
  // Falls gently: 16 frames steady, 16 blinking.
  t->posLink->vy = Sub32(t->posLink->vy, 0x800);
  Pos_move(t);
  Anime_exec(t);
  if (--w->counter < 0) {
    // The bit is tested before it is set: the counter's first run-out starts the blinking and the
    // second, 16 steps later, ends the feather.
    if (t->drawFlags2 & 8) Task_exit(t);
    t->drawFlags2 |= 8;
    w->counter = 15;
  }
}

// ---- the chick ----

void chickGrowStep(TASK* t) {
  Item_run_routine(t);
  Item_service(t);
  if (!Item_anim_exec(t)) return;
  Obj_stop(t);
  t->drawFlags2 &= static_cast<uint8_t>(~8);
  Item_restart(t, 61, 0);
}

void chickStep(TASK* t) {
  // Walks for 600 steps and then grows up, following a player who touched it on the way.
  // settleCount serves here as a turn timer: for 30 steps after a turn the chick does not turn
  // towards its player, which keeps it from jittering around the target.
  ITEM_WORK* w = Item_work(t);
  if (--w->counter < 0) {
    Anime_set(t, 127, 256);
    Item_set_routine(t, kItemFallMove);
    return Task_enter(t, chickGrowStep);
  }
  if (w->settleCount) --w->settleCount;
  if (t->drawFlags2 & 1) {
    turnBack(t);
    w->settleCount = 30;
  }
  if (w->followed) {
    TASK* f = Task_from(w->followed);
    uint8_t index = 0;
    if (!f || !Player_index_of(f, &index)) {
      // The reference may outlive the player's task, so it is resolved on each step. When it no
      // longer names a player, touch is cleared as well, otherwise the bits below would take up
      // following again without a new contact.
      w->followed = 0;
      w->touch = 0;
    } else if (w->settleCount == 0) {
      // Aims 16 to one side of the player by facing, plus this chick's own offset of -16 to 15, so
      // several chicks spread out. With an unmirrored player at x 200 and offset 5 the target is
      // 189; a chick at 150 moving towards smaller x has d = 39 and turns back.
      const int target = Int16of(f->posLink->absX) + (mirrored(f) ? 16 : -16) + w->followOffset;
      const int16_t d = static_cast<int16_t>(target - Int16of(t->posLink->absX));
      if ((d < 0) != (Int16of(t->groundSpeed) < 0)) {
        turnBack(t);
        w->settleCount = 30;
      }
    }
  }
  Item_run_routine(t);
  Item_service(t);
  // Bit 0 is tested first, so player 1 wins when both have touched the chick.
  if (w->touch & 1)
    w->followed = Task_ref(Player_task_get(0));
  else if (w->touch & 2)
    w->followed = Task_ref(Player_task_get(1));
  else
    w->touch = 0;
  Item_anim_exec(t);
}

void chickStart(TASK* t) {
  ITEM_WORK* w = Item_work(t);
  dress(t, 3, 125, 292);
  if (!Item_moving(t)) return Item_plain_step(t);
  Item_set_routine(t, kItemRollMove);
  if (Rand_get() & 0x8000) flip(t);
  w->counter = 600;
  w->followOffset = static_cast<int16_t>((Rand_get() & 31) - 16);
  Task_enter(t, chickStep);
}

// ---- animation-call rows 41-45 ----

// Two operand bytes as the rows read a signed 16-bit value: the second byte
// sign-extended, shifted up, ORed with the first sign-extended.
int32_t operandPair(AnimOperands& op) {
  // Because both bytes are sign-extended, a first byte of 0x80 or more fills the upper bits and
  // hides the second: 0x10, 0x02 gives 0x210, but 0x80, 0x01 gives -128.
  const int8_t first = op.s8(), second = op.s8();
  return static_cast<int32_t>(static_cast<uint32_t>(int32_t{second}) << 8) | int32_t{first};
}

// Row 41: a random speed between lo and hi, then (with n pieces) the loop
// starts at piece 0 and the script goes on in a random piece.
void callRandomBranch(TASK* t, AnimOperands& op) {
  const uint32_t lo = op.u8();
  const uint32_t hi = static_cast<uint32_t>(operandPair(op));
  const uint32_t v = lo + Rand_range(static_cast<uint16_t>(hi - lo));
  // A draw of 0 leaves the current animation speed as it is.
  if (v & 0xFFFF) t->animeLink->speed = static_cast<int16_t>(v);
  // The byte must be read even though its value is not used, so that the operand position moves
  // past it.
  op.u8();  // n: the layout has counted the pieces
  if (op.pieces() == 0) return;
  t->animeLink->loopStart = op.piece_at(0);
  op.go_on_in(Rand_range(static_cast<uint16_t>(op.pieces())));
}

void callScriptValue(TASK* t, AnimOperands& op) {
  const int lo = op.s8(), hi = op.s8();
  const uint16_t v = static_cast<uint16_t>(lo + Rand_range(static_cast<uint16_t>(hi - lo)));
  Item_work(t)->value0 = v;
  // Written to both places because this runs inside Anime_exec, and Item_anim_exec then copies
  // animeVars[0] back over value0. A value stored in the item alone would be lost.
  Game_Work.animeVars[0] = v;
}

void callLayEgg(TASK* t, AnimOperands&) {
  ITEM_WORK* w = Item_work(t);
  ITEM_CREATE c{};
  // From generation 2 on, the egg is kind 63; before that it is 63 or 62 with equal chance.
  c.kind = w->generation >= 2 || (Rand_get() & 0x8000) ? 63 : 62;
  TASK* egg = Item_make(c);
  // With the pool short nothing is laid, and value0 keeps its count because the decrement below is
  // skipped.
  if (egg == &DummyTask) return;
  Obj_copy_pos(t, egg, 0, 0);
  // The egg's work area still holds its creation record: the generation is
  // a form field, past it.
  Item_work(egg)->generation = static_cast<uint8_t>(w->generation + 1);
  Obj_set_flip(t, egg);
  Map_probe_move(t, egg, 0, static_cast<int16_t>(mirrored(egg) ? -17 : 17), 7);
  egg->posLink->vx = t->posLink->vx;
  egg->posLink->vy = t->posLink->vy;
  const int32_t d = static_cast<int16_t>(w->value0);
  // value0 counts the eggs left, and each later egg is pushed 0x8000 less: a count of 3 gives
  // 0x38000 and a count of 0 gives 0x20000.
  const int32_t kick = Mul32(Add32(Mul32(d, 128), 512), 256);
  egg->posLink->vx = Add32(egg->posLink->vx, mirrored(egg) ? Neg32(kick) : kick);
  w->value0 = static_cast<uint16_t>(d - 1);
  Game_Work.animeVars[0] = static_cast<uint16_t>(d - 1);
}

void callFollowFlag(TASK* t, AnimOperands&) {
  ITEM_WORK* w = Item_work(t);
  w->value0 = w->followed ? 0 : (Rand_get() & 0x8000 ? 255 : 0);
  Game_Work.animeVars[0] = w->value0;
}

void callGroundSpeed(TASK* t, AnimOperands& op) {
  const int32_t s = Mul32(static_cast<int16_t>(operandPair(op)), 256);
  // A positive operand means forward: bytes 0x40, 0x00 give 0x4000 for a mirrored task and -0x4000
  // otherwise.
  t->groundSpeed = mirrored(t) ? s : Neg32(s);
}

}  // namespace

// Forms by row (the start routines read their parameter from the row).
const ITEM_FORM Item_Form_Table[82] = {
    {0, 0, 0, 3, 0, endForm},       {0, 0, 0, 5, 0, weaponStart},    {0, 0, 0, 5, 1, weaponStart},
    {0, 0, 0, 5, 2, weaponStart},   {0, 0, 0, 5, 3, weaponStart},    {0, 0, 0, 5, 4, weaponStart},
    {0, 0, 0, 5, 5, weaponStart},   {0, 0, 0, 5, 6, weaponStart},    {0, 0, 0, 5, 7, weaponStart},
    {0, 0, 0, 5, 8, weaponStart},   {0, 0, 0, 5, 9, weaponStart},    {0, 0, 0, 5, 10, weaponStart},
    {0, 0, 0, 5, 11, weaponStart},  {0, 0, 0, 5, 12, weaponStart},   {0, 0, 0, 5, 13, weaponStart},
    {0, 0, 0, 5, 14, weaponStart},  {0, 0, 0, 5, 15, weaponStart},   {0, 0, 0, 5, 16, weaponStart},
    {0, 0, 0, 5, 17, weaponStart},  {0, 0, 0, 5, 18, weaponStart},   {0, 0, 0, 5, 19, weaponStart},
    {0, 0, 0, 5, 20, weaponStart},  {0, 0, 0, 5, 21, weaponStart},   {0, 0, 0, 5, 22, weaponStart},
    {0, 0, 0, 5, 23, weaponStart},  {1, 0, 96, 4, 0, rollStart},  // 25
    {0, 0, 0, 4, 0, plainStart},    {0, 0, 0, 5, 0, rouletteChange}, {3, 0, 192, 2, 0, simpleStart},
    {0, 0, 64, 5, 21, simpleStart}, {1, 0, 64, 4, 1, simpleStart},  // 30
    {0, 0, 0, 2, 2, simpleStart},   {1, 0, 64, 4, 3, simpleStart},   {0, 0, 0, 4, 4, simpleStart},
    {0, 0, 0, 3, 5, simpleStart},   {0, 0, 0, 3, 6, simpleStart},  // 35
    {0, 0, 0, 3, 7, simpleStart},   {0, 0, 0, 3, 8, simpleStart},    {0, 0, 0, 1, 9, simpleStart},
    {1, 0, 64, 3, 10, simpleStart}, {0, 0, 0, 2, 11, simpleStart},  // 40
    {0, 0, 0, 0, 12, simpleStart},  {1, 0, 96, 2, 13, simpleStart},  {1, 0, 96, 2, 14, simpleStart},
    {0, 0, 0, 3, 15, simpleStart},  {1, 0, 128, 3, 0, rollPigStart},  // 45
    {0, 0, 0, 3, 0, hopPigStart},   {0, 0, 0, 3, 0, landerStart},    {1, 0, 96, 4, 16, simpleStart},
    {1, 0, 96, 4, 17, simpleStart}, {1, 0, 96, 4, 18, simpleStart},  // 50
    {0, 0, 0, 5, 19, simpleStart},  {0, 0, 0, 3, 20, simpleStart},   {3, 0, 128, 2, 1, rollStart},
    {0, 0, 0, 3, 0, rootStart},     {3, 0, 96, 3, 2, rollStart},  // 55
    {1, 0, 96, 4, 3, rollStart},    {3, 0, 128, 2, 4, rollStart},    {3, 0, 128, 2, 5, rollStart},
    {3, 0, 128, 2, 6, rollStart},   {3, 0, 128, 2, 7, rollStart},  // 60
    {3, 0, 128, 2, 8, rollStart},   {0, 0, 96, 2, 0, henStart},      {0, 0, 96, 2, 9, rollStart},
    {0, 0, 96, 2, 10, rollStart},   {0, 0, 96, 2, 0, chickStart},  // 65
    {0, 0, 0, 4, 0, changeStart},   {0, 0, 0, 3, 1, changeStart},    {0, 0, 0, 1, 2, changeStart},
    {0, 0, 0, 3, 3, changeStart},   {0, 0, 0, 3, 4, changeStart},  // 70
    {0, 0, 0, 2, 12, simpleStart},  {0, 0, 0, 2, 22, simpleStart},   {0, 0, 0, 3, 23, simpleStart},
    {0, 0, 0, 3, 24, simpleStart},  {0, 0, 0, 4, 25, simpleStart},  // 75
    {0, 0, 0, 4, 26, simpleStart},  {0, 0, 0, 3, 27, simpleStart},   {0, 0, 0, 1, 28, simpleStart},
    {0, 0, 0, 3, 29, simpleStart},  {0, 0, 0, 3, 30, simpleStart},  // 80
    {0, 0, 0, 2, 31, simpleStart},
};

const ITEM_WEAPON_ROW Item_Weapon_Rows[24] = {
    {3, 893, 934},  {5, 893, 934},  {4, 893, 934},  {6, 893, 934},  {7, 893, 934},  {8, 893, 934},
    {9, 893, 934},  {10, 893, 934}, {11, 893, 934}, {12, 893, 934}, {33, 893, 934}, {14, 893, 934},
    {16, 893, 934}, {15, 893, 934}, {17, 893, 934}, {18, 893, 934}, {0, 893, 934},  {21, 896, 937},
    {22, 896, 937}, {0, 894, 935},  {27, 894, 935}, {28, 895, 936}, {29, 894, 935}, {30, 896, 937},
};

const ITEM_SIMPLE_ROW Item_Simple_Rows[32] = {
    {940, 2, 0},   {966, 6, 0},   {940, 10, 0},  {940, 14, 0},  {940, 18, 0}, {940, 22, 0},  {940, 26, 0},
    {966, 30, 0},  {966, 34, 0},  {940, 38, 0},  {966, 41, 0},  {940, 45, 0}, {966, 49, 0},  {940, 53, 0},
    {940, 57, 0},  {966, 61, 0},  {208, 65, 0},  {208, 69, 0},  {208, 73, 0}, {259, 77, 0},  {276, 81, 0},
    {966, 167, 0}, {292, 85, 0},  {292, 89, 0},  {292, 93, 0},  {292, 97, 0}, {966, 132, 0}, {966, 137, 0},
    {940, 142, 0}, {966, 147, 0}, {940, 152, 0}, {292, 124, 0},
};

const ITEM_CHANGE_ROW Item_Change_Rows[5] = {
    {966, 130, 131, 86}, {966, 135, 136, 87}, {940, 140, 141, 88}, {966, 145, 146, 89}, {940, 150, 151, 90},
};

// The size must match the range drawn in rouletteChange. Kinds listed here need a form started by
// weaponStart, since weaponStep is what reads rouletteFlag and keeps the roulette turning.
const uint16_t Item_Roulette_Kinds[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

namespace {
const HIT_BOX kNoBoxes[1] = {{kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd}};
}
const HIT_DEF Hen_Hit_Def = {0, 2, nullptr, 0, 0, {-16, 0, 32, 48}, kNoBoxes};

// animeVars is shared by all tasks, so the item's own values are loaded before the script runs and
// saved again after it. The script can therefore branch on them and change them; value1 keeps only
// the low 8 bits.
uint8_t Item_anim_exec(TASK* task) {
  ITEM_WORK* w = Item_work(task);
  Game_Work.animeVars[0] = w->value0;
  Game_Work.animeVars[1] = w->value1;
  const uint8_t r = Anime_exec(task);
  w->value1 = static_cast<uint8_t>(Game_Work.animeVars[1]);
  w->value0 = static_cast<uint16_t>(Game_Work.animeVars[0]);
  return r;
}

void Item_plain_step(TASK* task) { Task_enter(task, plainStep); }

// Turns speed into a rolling frame in value1. On the ground the spin closes half the gap to speed
// >> 5 per step: at speed 0x10000 the goal is 0x800, and a spin of 0 goes to 0x400, then 0x600. In
// the air it stays as it is. The phase is a full turn in 16 bits and wraps, so phase 0x8000 with
// 16 frames gives frame 8, and the result stays below n.
void Item_roll_frame(TASK* task, int32_t speed, int n) {
  ITEM_WORK* w = Item_work(task);
  if (Task_on_ground(task)) {
    const int16_t d = static_cast<int16_t>(static_cast<int16_t>(speed >> 5) - w->spin);
    w->spin = static_cast<int16_t>(w->spin + (d >> 1));
  }
  w->rollPhase = static_cast<uint16_t>(w->rollPhase + w->spin);
  const uint32_t c = mirrored(task) ? (0x8000u - w->rollPhase) & 0xFFFF : w->rollPhase;
  w->value1 = static_cast<uint8_t>((c * static_cast<uint32_t>(n)) >> 16);
}

void Item_roll_behaviour(TASK* task) {
  // A speed of exactly 0 counts as positive, so an item that lands without sideways speed still
  // starts to roll and can reach its end frames.
  const int32_t target = task->groundSpeed < 0 ? -0x10000 : 0x10000;
  task->groundSpeed = Ease_floor(task->groundSpeed, target, 1);
  Item_roll_move(task);
}

void Erase_Efct_Task(TASK* task) {
  dress(task, 2, 2, 896);
  Task_enter(task, eraseStep);
}

void Hen_Feather_Task(TASK* task) {
  dress(task, 3, 120, 292);
  Task_work<FEATHER_WORK>(task)->counter = 15;
  Obj_stop(task);
  Task_enter(task, featherStep);
}

namespace {
void registerAnimCalls() {
  // The operand counts must agree with what the callbacks read: two bytes for rows 42 and 45, none
  // for 43 and 44, while row 41 varies with its number of pieces.
  Anim_call_register(41, kOwnerWorld, "Item_random_branch", kAnimOperandsVariable, callRandomBranch);
  Anim_call_register(42, kOwnerWorld, "Item_random_value", 2, callScriptValue);
  Anim_call_register(43, kOwnerWorld, "Item_lay_egg", 0, callLayEgg);
  Anim_call_register(44, kOwnerWorld, "Item_follow_flag", 0, callFollowFlag);
  Anim_call_register(45, kOwnerWorld, "Item_ground_speed", 2, callGroundSpeed);
}
}  // namespace

void Items_install() {
  gCoreHooks.Item_spray_make = Item_spray_make;
  gCoreHooks.Item_reset = Item_reset;
  gCoreHooks.Item_frame = Item_frame;
  // Only stores the function; the animation rows exist once the core calls this hook.
  gCoreHooks.Anim_calls_register = registerAnimCalls;
  gCoreHooks.DigGeoEffect = DigGeoEffect;
  gCoreHooks.DigGeoEffect2 = DigGeoEffect2;
  gCoreHooks.AnimeTestTask = AnimeTestTask;
  Enemy_task_register(kItemEnemyId, Item_Task);
}

// What the rideable machines share: the animation exchange, the entries, the ridden frame, the arm and the wreck.
#include "game/vehicle/ride_kit.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/transition.h"
#include "game/player/player_grenade.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"

namespace vehicle::ride {

namespace {

constexpr uint32_t kDebugInfiniteBombs = 0x400;
constexpr uint16_t kExpBank = 23, kExpAnim = 22, kExpPriority = 0x1001;

// The frame each task's move was last made in (+ 1, so that 0 is never).
struct Stamp {
  TaskRef ref;
  uint32_t frame;
};
// One entry per task slot, never cleared: an old entry fails movedNow's test of the ref or of the
// frame.
Stamp gStamps[kTaskPoolSize + kStaticTasks];

// Null when the task has no ref or its slot lies past the table. moved then records nothing,
// movedNow says false and enter runs the step at once.
Stamp* stampOf(const TASK* task) {
  const TaskRef ref = Task_ref(task);
  if (Task_ref_is_none(ref) || Task_ref_slot(ref) >= sizeof gStamps / sizeof gStamps[0]) return nullptr;
  return &gStamps[Task_ref_slot(ref)];
}

uint32_t thisFrame() { return uint32_t{Frame_counter} + 1; }

}  // namespace

// The script variables are one shared set, so they are loaded right before Anime_exec and read
// back right after it. They are kept in 8 bits: a script value of 200 comes back as -56 the next
// time.
uint8_t anime(TASK* task, int8_t* vars, int count) {
  int32_t* v = Game_Work.animeVars;
  for (int i = 0; i < count; ++i) v[i] = vars[i];
  const uint8_t ended = Anime_exec(task);
  for (int i = 0; i < count; ++i) vars[i] = static_cast<int8_t>(v[i]);
  return ended;
}

void moved(TASK* task) {
  if (Stamp* s = stampOf(task)) *s = Stamp{Task_ref(task), thisFrame()};
}

bool movedNow(const TASK* task) {
  const Stamp* s = stampOf(task);
  return s && s->ref == Task_ref(task) && s->frame == thisFrame();
}

void enter(TASK* task, TaskFn step, const char* name) {
  Vehicle_note(task, name);
  if (movedNow(task)) {
    task->step = step;
    return;
  }
  Task_enter(task, step);
}

uint8_t thrownPose(uint16_t rider) { return Player_task_get(rider)->hitPoints > 0 ? 7 : 0; }

// The caller sets hitDef first. hitStrength and kKilled are cleared after Hit_regist, so what
// riddenRest finds in them on the next frame arrived since this call. An invuln of 30 gives 30
// protected calls, the last one taking it from 1 to 0.
void damageRegister(TASK* task, int16_t* invuln, uint16_t rider) {
  Hit_regist(task);
  task->hitStrength = 0;
  task->drawFlags2 &= static_cast<uint8_t>(~(kProtected | kKilled));
  if (*invuln > 0) {
    --*invuln;
    task->drawFlags2 |= kProtected;
  }
  if (Pchr_ride_rider_busy(rider)) task->drawFlags2 |= kProtected;
}

// A pending press lapses when its count reaches 0. kCoolingArm is frozen here and
// GRENADE_HAND_TASK clears it, so a timed cooldown has to start below 255.
void countDown(uint8_t* request, uint8_t* cooldown) {
  if (*request) --*request;
  if (*cooldown && *cooldown != kCoolingArm) --*cooldown;
}

// The step is left alone, so a caller that gets false has to choose the next one. The seat is
// renewed first because everything after it needs a rider.
bool riddenRest(TASK* task, RIDER_HEAD* head, uint8_t low, const RiddenKind& kind) {
  uint8_t character = 0;
  if (!Pchr_ride_seat(task, head->rider, 0, 16, &character)) return false;
  Pchr_ride_hp_sync(task, head->rider);
  const HIT_DEF* body = low ? kind.lowBody : kind.body;
  Pchr_ride_body_link(task, head->rider, &body->bounds);
  // Protection stops an ordinary hit, but kKilled throws the rider off even while protected.
  const bool hurt = task->hitStrength != 0 && !(task->drawFlags2 & kProtected);
  if ((task->drawFlags2 & kKilled) || hurt) {
    Pchr_ride_eject(task, head->rider, thrownPose(head->rider));
    task->hitDef = nullptr;
    task->hitStrength = 0;
    task->drawFlags2 &= static_cast<uint8_t>(~(kProtected | kKilled));
    return false;
  }
  RIDE_STATUS s{};
  Pchr_ride_status_get(head->rider, &s);
  // A record of another kind does not overwrite the machine's own bombs.
  if (s.kind == kind.rideKind) {
    head->bombs = static_cast<int8_t>(s.bombs);
    head->bombKind = s.bombKind;
  }
  task->hitDef = body;
  damageRegister(task, &head->invuln, head->rider);
  return true;
}

void setupLook(TASK* t, RIDER_HEAD* head, uint16_t bank, const uint16_t palettes[2], uint16_t priority,
               uint8_t rideKind) {
  Obj_set(t, bank);
  for (int i = 0; i < 2; ++i) Pal_set(t, palettes[i], kPalExclusive);
  t->palSlot = t->slotList[0];
  Vehicle_priority(t, priority);
  RIDE_STATUS s{};
  Pchr_ride_kind_status(rideKind, &s);
  t->hitPoints = s.hp;
  head->bombs = static_cast<int8_t>(s.bombs);
  head->bombKind = s.bombKind;
}

bool board(TASK* t, RIDER_HEAD* head, const HIT_BOX& entry, uint8_t rideKind, uint8_t* request, uint8_t* cooldown) {
  int n = 0;
  if (!Pchr_ride_pick(t, &entry, &n)) return false;
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, 0, 16, &character)) return false;
  head->rider = static_cast<uint16_t>(n);
  head->riderChar = character;
  RIDE_STATUS s{};
  s.kind = rideKind;
  s.bombs = head->bombs;
  s.bombKind = head->bombKind;
  s.hp = t->hitPoints;
  Pchr_ride_status_init(n, &s);
  // A hit taken while empty must not linger: riddenRest tests hitStrength before damageRegister
  // turns invuln into kProtected, so it could throw the new rider off on his first frame.
  t->hitStrength = 0;
  t->hitDef = nullptr;
  head->invuln = kBoardProtect;
  *request = *cooldown = 0;
  Pchr_ride_bomb_flag_set(head->rider, 0);
  return true;
}

void GRENADE_HAND_TASK(TASK* t) {
  HAND_WORK* w = Task_work<HAND_WORK>(t);
  TASK* machine = Task_parent_alive(t) ? t->parent : nullptr;
  int n = -1;
  // machine is used unchecked below, which relies on Task_exit not returning.
  if (!machine || !Pchr_ride_find_parent(t, &n)) Task_exit(t);
  const RIDER_HEAD* head = Task_work<RIDER_HEAD>(machine);
  // An arm that ends here leaves the cooldown at kCoolingArm; board clears it for the next rider.
  if (head->riderChar != w->character) Task_exit(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kHandBank);
    Pal_set(t, charPalette(w->character), 0);
    Anime_set(t, kHandAnims[w->character < 6 ? w->character : 0], w->speed);
  }
  Vehicle_note(t, "Grenade_hand");
  Obj_at_parent(t, head->grenadeX, head->grenadeY);
  t->basePriority = machine->basePriority;
  t->drawPriority = static_cast<int16_t>(machine->drawPriority - 2);
  Obj_set_flip(machine, t);
  Pos_update(t);
  if (Anime_exec(t)) {
    // Clearing the byte ends kCoolingArm and lets the next throw through. It is found by offset,
    // checked against the machine's work size.
    if (w->cooldownAt < machine->workSize) machine->work[w->cooldownAt] = 0;
    Task_exit(t);
  }
}

void grenadeThrow(TASK* t, RIDER_HEAD* head, uint8_t* request, uint8_t* cooldown, int16_t speed) {
  Pchr_ride_bomb_flag_set(head->rider, 0);
  // A press made during the cooldown stays pending and can still throw, as long as countDown has
  // not run it out. Past this line it is spent, whatever follows.
  if (*request == 0 || *cooldown) return;
  *request = 0;
  if (!player::Player_can_throw(head->rider)) return;
  TASK* hand = Task_make(t, GRENADE_HAND_TASK, 16, "GRENADE_HAND_TASK");
  // Without an arm nothing waits for it.
  if (hand != &DummyTask) {
    HAND_WORK* h = Task_work<HAND_WORK>(hand);
    h->character = static_cast<uint8_t>(head->riderChar);
    h->speed = speed;
    // cooldown has to point into t's own work area, since the arm keeps it as an offset.
    h->cooldownAt = static_cast<uint16_t>(cooldown - t->work);
    *cooldown = kCoolingArm;
  }
  uint8_t kind = 0, count = 0;
  player::Player_bomb_get(head->rider, &kind, &count);
  // The arm is already made, so a rider without grenades still makes the motion.
  if (count == 0 && !(Debug_flags & kDebugInfiniteBombs)) return;
  // Four pixels further the way the machine faces: a grenadeX of 10 gives 14, and a mirrored -10
  // gives -14.
  const bool left = (t->drawFlags & kMirrored) != 0;
  player::Player_grenade_throw(t, head->rider, static_cast<int16_t>(head->grenadeX + (left ? -4 : 4)),
                               static_cast<int16_t>(head->grenadeY + 4));
}

void viewCharacter(TASK* view, uint16_t first, uint16_t character, uint8_t* shown) {
  Obj_set(view, static_cast<uint16_t>(first + (character < 6 ? character : 0)));
  if (character == *shown) return;
  *shown = static_cast<uint8_t>(character);
  Pal_slot_change(view->palSlot, charPalette(character));
}

void riderlessMove(TASK* t) {
  moved(t);
  if (Task_on_ground(t)) return Obj_move_ground_pl(t);
  TASK_POS& p = *t->posLink;
  p.vx = t->groundSpeed;
  p.vy = Sub32(p.vy, kGravity);
  Obj_move_pl(t);
}

void riderView(TASK* t, const RiderView& from) {
  VIEW_WORK* v = Task_work<VIEW_WORK>(t);
  TASK* machine = t->parent;
  if (!v->started) {
    v->started = 255;
    Obj_at_parent(t, 0, 0);
    Pal_set(t, kCharPalettes[0], 0);
  }
  int n = -1;
  if (!Pchr_ride_find_parent(t, &n)) return;
  Vehicle_note(t, from.note);
  Obj_set_flip(machine, t);
  t->basePriority = machine->basePriority;
  t->drawPriority = machine->drawPriority;
  v->pose = from.pose;
  v->low = from.low;
  // The machine sets bit 0 when the pose changes and this view clears it, so the animation starts
  // once per change and is not restarted each frame.
  if (*from.flags & 1) {
    *from.flags &= static_cast<uint8_t>(~1);
    viewCharacter(t, from.bank, from.head->riderChar, &v->shown);
    Anime_set(t, from.anim, from.speed);
  }
  Pos_update(t);
  Anime_exec(t);
}

TASK* wreck(TASK* t, const Puff puffs[4], TaskFn explosion, const char* name, int16_t dy) {
  Screen_white_start(0, 1, 0);
  Obj_to_map(t);
  for (int i = 0; i < 4; ++i) Smoke_3x4_start(t, Px(puffs[i].vx), Px(puffs[i].vy), puffs[i].timer);
  TASK* e = Task_make(&Object_Parent, explosion, 48, name);
  if (e == &DummyTask) return nullptr;
  Obj_copy_pos(t, e, 0, dy);
  return e;
}

bool lookOnce(TASK* t, uint8_t* started, const Look& look) {
  if (*started) return false;
  *started = 255;
  Obj_set(t, look.bank);
  Pal_set(t, look.palette, 0);
  Vehicle_priority(t, look.priority);
  Anime_set(t, look.anim, 256);
  return true;
}

// started is local, so each call binds the look and restarts the animation; call it once per
// explosion.
void explosionLook(TASK* t, uint16_t palette) {
  uint8_t started = 0;
  lookOnce(t, &started, Look{kExpBank, palette, kExpPriority, kExpAnim});
}

}  // namespace vehicle::ride

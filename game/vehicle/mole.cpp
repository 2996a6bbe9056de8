// The drill vehicle's start forms, riding sequence, shaft ride, damage, alarm and explosion, its crane and parts.
#include "game/vehicle/mole.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/pad.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/viewsign.h"
#include "game/player/player_body.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/ride_kit.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace vehicle {

namespace {

using namespace ride;

constexpr uint16_t kPriority = 2048;
constexpr uint16_t kPalettes[3] = {4334, 4335, 4326};
constexpr uint16_t kPropellerPalettes[3] = {979, 925, 4326};
constexpr uint16_t kSparkPalette = 4330, kCranePalette = 4327, kLadderPalette = 4328, kHookPalette = 4329;
constexpr uint16_t kHolePalette = 4332, kWreckPalette = 867, kViewBank = 57;
constexpr uint16_t kClimbAnims[3] = {173, 174, 175};
constexpr uint8_t kFrontGun = 25, kRearGun = 26, kGunInterval = 2, kGunPause = 12, kGunLength = 3, kGunPad = 3;
constexpr int16_t kProtect = 90, kAlarm = 96, kSandFrames = 10;
constexpr int16_t kSoundDescent = 303, kSoundTouchdown = 119, kSoundClimbOut = 115, kSoundHit = 113;
constexpr int16_t kSoundAlarm = 38, kSoundBlast = 59;
// About -0.8 px and exactly -3 px a frame.
constexpr int32_t kDescent = -52428, kShaftFall = -(3 << 16);
constexpr int16_t kShaftBottom = 256;
// How far below the drill's origin the collision point lies during the drop and in the shaft; see
// moveFrom.
constexpr int16_t kDropPoint = 40, kShaftPoint = 28;
constexpr uint8_t kSequence = 0;  // message byte: the riding sequence's flag
constexpr uint32_t kDebugInvulnerable = 0x80;
constexpr uint8_t kCharacterTough = 1, kCharacterGun = 1;

const HIT_BOX kEntry{-18, 10, 36, 18};
const HIT_BOX kBodyBox{-24, -24, 48, 48};
const HIT_DEF kDamage{4, 1, nullptr, 16, 1, {-21, -22, 42, 37}, nullptr};
const ATTACK_DEF kExplosion{{-48, -8, 96, 64}, 5, 5, 6, 100, nullptr};
constexpr Puff kPuffs[4] = {{-14, 40, 10}, {10, 37, 7}, {-9, 1, 7}, {7, -4, 5}};

// Keeps the bad-form message to one line until Mole_reset_reports clears it.
bool gFormReported = false;

MOLE_WORK* mw(TASK* t) { return Mole_work(t); }
bool facesLeft(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }

using mole::play;

// The shown palette: 0 the blink's, 1 the alarm's, 2 its own.
void showPalette(TASK* t, int which) { t->palSlot = t->slotList[which]; }

// Moves with the collision point dy pixels below the drill.
void moveFrom(TASK* t, int16_t dy, void (*move)(TASK*)) {
  // Shifts the origin down, lets the move collide there, then shifts it back by the same amount.
  // With dy 40 the drill comes to rest with its origin 40 px above the floor. The final Pos_update
  // brings the absolute position back in line with the restored origin.
  t->posLink->y = Sub32(t->posLink->y, Px(dy));
  move(t);
  t->posLink->y = Add32(t->posLink->y, Px(dy));
  Pos_update(t);
}

// In the air the ground speed is carried over as vx, so a drill that leaves an edge keeps going
// sideways while gravity builds up vy.
void gravityMove(TASK* t) {
  if (Task_on_ground(t)) return Obj_move_ground_pl(t);
  TASK_POS& p = *t->posLink;
  p.vx = t->groundSpeed;
  p.vy = Sub32(p.vy, kGravity);
  Obj_move_pl(t);
}

// Every child shows when its drill shows.
void followLayer(TASK* child) { child->drawLayer = child->parent->drawLayer; }

// A part of the drill: its look once, then the drill's layer.
TASK* part(TASK* t, TaskFn fn, const char* name, uint16_t reserve = 16) { return Task_make(t, fn, reserve, name); }

// The flash spins the drill: the dig direction by the timer.
void spin(MOLE_WORK* w) {
  // Each value of k lasts two frames and the cycle takes 16. As the timer falls, k runs 7 to 0:
  // down, none, down, none, right, none, left, none. At 87, 87 / 2 = 43 and 43 & 7 = 3, so right.
  const uint8_t k = static_cast<uint8_t>((w->flash / 2) & 7);
  w->digDir = k == 1 ? kDirLeft : k == 3 ? kDirRight : (k == 5 || k == 7) ? kDirDown : kDirNone;
}

void alarm(TASK* t);

// Runs at the end of riddenFrame. A hit starts two timers, flash for the spin and invuln for the
// protection, and both are already counted down once in the same call. The protection flag is
// rebuilt here each time from invuln.
void damage(TASK* t) {
  MOLE_WORK* w = mw(t);
  if (!(t->drawFlags2 & kProtected)) {
    t->hitDef = &kDamage;
    if (Hit_regist(t) && t->hitStrength) {
      TASK* s = part(
          t,
          [](TASK* k) {
            if (lookOnce(k, &k->work[0], Look{kMoleBank, kSparkPalette, 0xE0ED, 48})) Obj_at_parent(k, 0, 0);
            Vehicle_note(k, "Mole_spark");
            Pos_update(k);
            if (Anime_exec(k)) Task_exit(k);
          },
          "PMOL_SPARK_TASK");
      (void)s;
      w->flash = kProtect;
      w->invuln = kProtect;
      Se_req(kSoundHit, 0);
      // At zero hit points the drill does not blow up yet: alarm takes over the step, and explode
      // follows when its timer runs out.
      if (t->hitPoints <= 0) return alarm(t);
    }
  }
  t->hitStrength = 0;
  if (w->flash) {
    --w->flash;
    // Overrides the direction that the current step set before it called riddenFrame, so the spin
    // shows in the digging states too.
    spin(w);
  }
  // Cleared first and set again below, so protection lapses by itself once invuln is 0. From a hit
  // at 90 the next 90 calls find the flag set and take no damage.
  t->drawFlags2 &= static_cast<uint8_t>(~(kProtected | kKilled));
  if (w->invuln > 0) {
    --w->invuln;
    const bool blink = (Frame_counter & 1) != 0;
    showPalette(t, blink ? 0 : 2);
    // Passes the blink on to both gun mounts, so they flash on the same frames as the body.
    if (blink) w->front.flash = w->rear.flash = 255;
    t->drawFlags2 |= kProtected;
  } else {
    showPalette(t, 2);
  }
  if (Debug_flags & kDebugInvulnerable) t->drawFlags2 |= kProtected;
}

// Hits are still registered, but without a damage definition and with the strength thrown away, so
// hits taken while parked do not add up for the moment a rider gets in.
void riderlessFrame(TASK* t) {
  t->hitDef = nullptr;
  Hit_regist(t);
  t->hitStrength = 0;
}

// ---- the pit and the sand ----

struct PART_WORK {
  uint8_t started;
  uint8_t state;
  uint8_t second;  // the follow-on animation started
  uint8_t spare;
};
PART_WORK* partOf(TASK* t) { return Task_work<PART_WORK>(t); }

// A look that plays `first`, then `then` for ever.
void twoAnims(TASK* t, uint16_t then) {
  PART_WORK* p = partOf(t);
  // second lets the switch happen once; a later end of the follow-on animation does not set it
  // again.
  if (Anime_exec(t) && !p->second) {
    p->second = 1;
    Anime_set(t, then, 256);
  }
}

void PMOL_HOLE_TASK(TASK* t) {
  if (lookOnce(t, &partOf(t)->started, Look{kMoleBank, kHolePalette, 256, 50})) t->drawLayer = 2;
  Vehicle_note(t, "Mole_hole");
  twoAnims(t, 52);
}
void PMOL_HOLE_COVER_TASK(TASK* t) {
  if (lookOnce(t, &partOf(t)->started, Look{kMoleBank, kHolePalette, 0xFFF1, 51})) t->drawLayer = 1;
  Vehicle_note(t, "Mole_hole_cover");
  twoAnims(t, 53);
}

// The pit and its cover in the map's frame, (dx, dy) from t.
void pit(TASK* t, int16_t dx, int16_t dy) {
  for (TaskFn fn : {PMOL_HOLE_TASK, PMOL_HOLE_COVER_TASK}) {
    TASK* h = Task_make(&Object_Parent, fn, 16, fn == PMOL_HOLE_TASK ? "PMOL_HOLE_TASK" : "PMOL_HOLE_COVER_TASK");
    // A pit part that could not be made is skipped and the other is still tried.
    if (h == &DummyTask) continue;
    Obj_copy_pos(t, h, dx, dy);
    Obj_to_map(h);
  }
}

// Falls in state 0, where the end of the animation is ignored, then plays the landing animation
// once on the ground and ends.
void PMOL_SAND_TASK(TASK* t) {
  PART_WORK* p = partOf(t);
  lookOnce(t, &p->started, Look{kMoleBank, kHolePalette, 0xE0ED, 54});
  Vehicle_note(t, "Mole_sand");
  if (p->state == 0) {
    Obj_move_gravity(t);
    if (Task_on_ground(t)) {
      p->state = 1;
      Obj_stop(t);
      Anime_set(t, 55, 256);
    }
    Anime_exec(t);
    return;
  }
  if (Anime_exec(t)) Task_exit(t);
}

void sand(TASK* t, int16_t dx, bool mirrored) {
  TASK* s = Task_make(t, PMOL_SAND_TASK, 16, "PMOL_SAND_TASK");
  if (s == &DummyTask) return;
  Obj_copy_pos(t, s, dx, -32);
  Obj_to_map(s);
  if (mirrored) s->drawFlags |= kMirrored;
  // The pair made by descentStep flies apart, the mirrored one to the right, and both start upward
  // at 8 px.
  s->posLink->vx = Px(mirrored ? 4 : -4);
  s->posLink->vy = Px(8);
}

// ---- the states ----

void parked(TASK* t);
void sequenceWait(TASK* t);
void closing(TASK* t);
void drop(TASK* t);
void intoTheGround(TASK* t);
void shaftDown(TASK* t);

// Waits for a rider, then fills in the rider's ride status from the drill and branches by form: 2
// starts digging, 3 falls down the shaft, 0 and 1 go through the boarding sequence.
void parkedStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  const bool crane = w->form == 0 || w->form == 1;
  if (crane) player::Player_entry_point_x_set(w->form, t->posLink->absX);
  moved(t);
  Obj_move_pl(t);
  Anime_exec(t);
  riderlessFrame(t);
  int n = 0;
  if (!Pchr_ride_pick(t, &kEntry, &n)) return;
  if (w->form == 3) player::Pad_override_idle(n);
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, 0, 14, &character)) return;
  w->rider = static_cast<uint16_t>(n);
  w->riderChar = character;
  RIDE_STATUS s{};
  s.kind = kMoleRideKind;
  s.bombs = w->bombs;
  s.bombKind = w->bombKind;
  s.hp = t->hitPoints;
  Pchr_ride_status_init(n, &s);
  t->damageCut = character == kCharacterTough ? 50 : 0;
  // Writes the crane's param, the first member of CRANE_WORK. Zero tells craneStep to open the pit
  // and lower the hook.
  if (TASK* c = Vehicle_linked(w->crane)) *Task_work<int16_t>(c) = 0;
  if (w->form == 2) {
    t->hitStrength = 0;
    // The first 90 ridden frames are protected, and no request or cooldown is left over from
    // before.
    w->invuln = kProtect;
    w->request = w->cooldown = 0;
    return mole::diggingStart(t);
  }
  if (w->form == 3) {
    w->drill = kDrillDown;
    w->propeller = 2;
    Se_req(kSoundDescent, 0);
    return shaftDown(t);
  }
  // The 0x70 bits are taken out of the pad as it stands now, then the override keeps the rider's
  // input idle during the sequence.
  PLAYER_PAD* pad = player::Pad_player_get(n);
  pad->pressed &= static_cast<uint16_t>(~0x70);
  pad->held &= static_cast<uint16_t>(~0x70);
  player::Pad_override_idle(n);
  if (character == kCharacterGun) w->rear.popup = 1;
  sequenceWait(t);
}

struct CLIMB_WORK {
  uint8_t started;
};

// The rider climbing in, 14 px above the drill; done, it lets the sequence on.
void pmol_ride_pchr_Task(TASK* t) {
  TASK* mole = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  CLIMB_WORK* c = Task_work<CLIMB_WORK>(t);
  if (!c->started) {
    c->started = 255;
    const MOLE_WORK* w = mw(mole);
    const uint8_t condition = player::Player_condition_get(w->rider);
    // kClimbAnims has entries for conditions 0 to 2. With another condition the climb is skipped,
    // but the sequence flag must still be raised or sequenceWaitStep would wait for ever.
    if (condition > 2) {
      mole->message[kSequence] = 255;
      Task_exit(t);
    }
    const uint8_t ch = static_cast<uint8_t>(w->riderChar);
    player::Player_objset_select(t, ch);
    Pal_set(t, charPalette(ch), 0);
    Anime_set(t, kClimbAnims[condition], 256);
  }
  Vehicle_note(t, "Mole_rider_climbing");
  Obj_set_flip(mole, t);
  followLayer(t);
  t->basePriority = mole->basePriority;
  t->drawPriority = static_cast<int16_t>(mole->drawPriority + 1);
  Obj_at_parent(t, 0, 14);
  Pos_update(t);
  if (Anime_exec(t)) {
    mole->message[kSequence] = 255;
    Task_exit(t);
  }
}

void sequenceWaitStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  Obj_stop(t);
  moved(t);
  Obj_move_pl(t);
  Anime_exec(t);
  // Refilled each frame, so the countdown in damage cannot run out while the rider is still
  // climbing in.
  w->invuln = kProtect;
  if (t->message[kSequence]) {
    Pit_line_off = 255;
    closing(t);
  }
  mole::riddenFrame(t);
}

void closingStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  moved(t);
  gravityMove(t);
  // The end of the closing animation is the cue to extend the drill, start the propeller and let
  // go.
  if (Anime_exec(t)) {
    w->drill = kDrillExtendDown;
    w->propeller = 1;
    play(t, 1);
    Se_req(kSoundDescent, 0);
    drop(t);
  }
  // Comes after the change of state, so if damage starts the alarm in this frame, the alarm's step
  // replaces the one just entered.
  mole::riddenFrame(t);
}

void dropStep(TASK* t) {
  mw(t)->propeller = 2;
  moved(t);
  // The point 40 px below the origin is what meets the ground, so the extended drill touches down
  // and not the body.
  moveFrom(t, kDropPoint, gravityMove);
  if (Task_on_ground(t)) {
    intoTheGround(t);
  } else if (Anime_exec(t)) {
    // Restarts animation 1 whenever it ends, so it goes on for as long as the fall lasts.
    play(t, 1);
  }
  mole::riddenFrame(t);
}

void descentStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  Obj_stop(t);
  moved(t);
  // Changes y directly with no map check, which is what lets the drill sink through the ground. 50
  // frames take it about 40 px down.
  t->posLink->y = Add32(t->posLink->y, kDescent);
  Pos_update(t);
  w->drill = kDrillDownDig;
  w->digDir = kDirDown;
  w->propeller = 3;
  // intoTheGround sets the timer to 0, so the first frame already throws sand; after that a pair
  // comes every 10 frames.
  if (--w->sandTimer <= 0) {
    w->sandTimer = kSandFrames;
    sand(t, -4, false);
    sand(t, 4, true);
  }
  // Animation 8 leads into 9 once. When 9 ends nothing is started here, as anim is then no longer
  // 8.
  if (Anime_exec(t) && w->anim == 8) play(t, 9);
  mole::riddenFrame(t);
}

void shaftDownStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  Obj_stop(t);
  t->posLink->vy = kShaftFall;
  w->digDir = kDirDown;
  w->propeller = 3;
  // Height in the shaft decides this, not time. From 300 at 3 px a frame, 15 moves bring the drill
  // to 255, and the next step draws the drill in and starts animations 10 and 20.
  if (Int16of(t->posLink->absY) < kShaftBottom) {
    w->drill = kDrillNeutral;
    if (w->anim == 9) play(t, 10);
  } else {
    w->drill = kDrillDownDig;
  }
  moved(t);
  moveFrom(t, kShaftPoint, Obj_move_pl);
  // Kept right after the move because riddenFrame comes before it is used. The touchdown below
  // needs both the floor reached and the seat still held.
  const bool landed = Task_on_ground(t);
  if (Anime_exec(t) && w->anim == 10) play(t, 20);
  if (!mole::riddenFrame(t)) return;
  if (!landed) return;
  // It stands where its bottom met the floor.
  Obj_stop(t);
  Se_req(kSoundTouchdown, 0);
  // Asks the propeller to stop. PMOL_PROPELLER_TASK plays its stopping animation and then writes 0
  // back, which the step below waits for.
  w->propeller = 4;
  play(t, 21);
  w->digDir = kDirTouchdown;
  if (TASK* s = part(
          t,
          [](TASK* k) {
            if (lookOnce(k, &k->work[0], Look{kMoleBank, kHolePalette, 0, 56})) Obj_at_parent(k, 0, -kShaftPoint);
            Vehicle_note(k, "Mole_touchdown_smoke");
            followLayer(k);
            Pos_update(k);
            if (Anime_exec(k)) Task_exit(k);
          },
          "TOUCHDOWN_SMOKE_TASK", 48);
      s != &DummyTask)
    Vehicle_priority(s, 0);
  Vehicle_note(t, "Mole_touchdown");
  t->step = [](TASK* k) {
    MOLE_WORK* m = mw(k);
    moved(k);
    Obj_move_ride(k);
    const bool ended = Anime_exec(k) != 0;
    // Variable 0 comes from the drill's animation and is read straight after it ran. The guns sit
    // at -12 when it is 0, as in setup, and move with the body otherwise.
    m->front.y = m->rear.y = static_cast<int16_t>(Game_Work.animeVars[0] - 12);
    if (ended && m->anim == 21) play(k, 22);
    if (!mole::riddenFrame(k)) return;
    // Still nonzero while the propeller winds down.
    if (m->propeller != 0) return;
    // Out: the seat is not renewed again and the rider steps out.
    Se_req(kSoundClimbOut, 0);
    play(k, 23);
    player::Pad_override_clear(m->rider);
    Vehicle_note(k, "Mole_climb_out");
    // Last step: the climb-out plays 23, then 65, then 22, and stays there. It no longer calls
    // riddenFrame, so there is no damage and no seat from here on.
    k->step = [](TASK* e) {
      MOLE_WORK* q = mw(e);
      if (Anime_exec(e) && q->anim != 22) play(e, q->anim == 23 ? 65 : 22);
    };
  };
}

// Runs in place of the ridden states, without riddenFrame, so hits no longer count while the rider
// can still sit in the drill. The spin and the change between the alarm's and the drill's own
// palette mark the countdown.
void alarmStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  spin(w);
  moved(t);
  Obj_move_ride(t);
  if (Anime_exec(t)) play(t, 1);
  uint8_t character = 0;
  // Losing the seat during the alarm ends the drill and its parts at once, without the explosion.
  if (!Pchr_ride_seat(t, w->rider, 0, 14, &character)) Task_exit_tree(t);
  showPalette(t, (Frame_counter & 1) ? 1 : 2);
  // From 96 the timer reaches 0 in the 96th step. The test for 0 comes first so that a spent timer
  // is not counted below it.
  if (w->flash == 0 || --w->flash == 0) mole::explode(t);
}

// ---- the entries ----

void parked(TASK* t) {
  MOLE_WORK* w = mw(t);
  // Form 2 keeps its position and speed as they are; the other forms that get here are stopped and
  // given the parked animation.
  if (w->form != 2) {
    play(t, 11);
    Obj_stop(t);
    t->groundSpeed = 0;
    if (w->form != 3) View_in_start(t, 0, 32);
  }
  if (w->form == 3) Shadow_source_set(t, 0x7FFF);
  enter(t, parkedStep, "Mole_parked");
}

void sequenceWait(TASK* t) {
  MOLE_WORK* w = mw(t);
  t->hitStrength = 0;
  w->invuln = kProtect;
  w->request = w->cooldown = 0;
  // Cleared before the climbing rider is made, since that task raises it. If the task cannot be
  // made, the flag goes up here so the sequence still moves on.
  t->message[kSequence] = 0;
  if (part(t, pmol_ride_pchr_Task, "pmol_ride_pchr_Task", 0) == &DummyTask) t->message[kSequence] = 255;
  play(t, 13);
  Obj_stop(t);
  enter(t, sequenceWaitStep, "Mole_boarded");
}

void closing(TASK* t) { enter(t, closingStep, "Mole_closing"); }
void drop(TASK* t) { enter(t, dropStep, "Mole_drop"); }

void intoTheGround(TASK* t) {
  MOLE_WORK* w = mw(t);
  // The collision point is 40 px below the origin, so the pit opens 1 px above where the drill met
  // the ground.
  pit(t, 0, -39);
  play(t, 8);
  Se_req(kSoundDescent, 0);
  Obj_stop(t);
  w->sandTimer = 0;
  enter(t, descentStep, "Mole_descent");
}

void shaftDown(TASK* t) {
  play(t, 9);
  enter(t, shaftDownStep, "Mole_shaft");
}

// Reuses flash as the countdown to the explosion, which also keeps spin going through the alarm.
void alarm(TASK* t) {
  MOLE_WORK* w = mw(t);
  Se_req(kSoundAlarm, 0);
  w->flash = kAlarm;
  w->propeller = 2;
  w->drill = kDrillNeutral;
  Obj_stop(t);
  Vehicle_note(t, "Mole_alarm");
  t->step = alarmStep;
}

void setup(TASK* t) {
  MOLE_WORK* w = mw(t);
  Obj_set(t, kMoleBank);
  // The order matters: showPalette and the drill's parts pick by position in slotList, 0 for the
  // blink, 1 for the alarm and 2 for the normal look. The parts load three palettes in the same
  // order.
  for (uint16_t p : kPalettes) Pal_set(t, p, kPalExclusive);
  showPalette(t, 2);
  Vehicle_priority(t, kPriority);
  RIDE_STATUS s{};
  Pchr_ride_kind_status(kMoleRideKind, &s);
  t->hitPoints = s.hp;
  w->bombs = static_cast<int8_t>(s.bombs);
  w->bombKind = s.bombKind;
  w->rideKind = kMoleRideKind;
  w->front = GUN_MOUNT{-10, -12, 0, -1, kGunNormal, 0};
  w->rear = GUN_MOUNT{9, -12, 0, -1, kGunNormal, 0};
  for (int k = 0; k < 2; ++k) {
    // The gun is given the offset of its mount inside MOLE_WORK, so moving front or rear within
    // the struct is fine while the mount stays in that struct.
    const uint16_t at = static_cast<uint16_t>(k ? offsetof(MOLE_WORK, rear) : offsetof(MOLE_WORK, front));
    TASK* gun = Valcan_make(t, at, k ? kRearGun : kFrontGun, kGunPad, kMoleRideKind);
    // The drill goes on without a gun that could not be made, but the parts below are required,
    // and a failure there ends the whole vehicle.
    if (gun == &DummyTask) continue;
    VALCAN_WORK* g = Task_work<VALCAN_WORK>(gun);
    g->interval = kGunInterval;
    g->pause = kGunPause;
    g->length = kGunLength;
    g->against = static_cast<uint8_t>(k);  // the rear gun looks back
  }
  struct Part {
    TaskFn fn;
    const char* name;
  };
  static constexpr Part kParts[4] = {{PMOL_DRILL_TASK, "PMOL_DRILL_TASK"},
                                     {PMOL_PLAYER_VIEW_TASK, "PMOL_PLAYER_VIEW_TASK"},
                                     {PMOL_PROPELLER_TASK, "PMOL_PROPELLER_TASK"},
                                     {PMOL_BACK_VIEW_TASK, "PMOL_BACK_VIEW_TASK"}};
  for (const Part& p : kParts)
    if (part(t, p.fn, p.name) == &DummyTask) Task_exit_tree(t);
}

}  // namespace

// ---- shared with the digging ----

namespace mole {

// Notes the number in anim as well, because the steps and the back view compare it to decide what
// follows. Starting the drill's animation with Anime_set alone would leave anim stale.
void play(TASK* t, uint32_t anim) {
  mw(t)->anim = anim;
  Anime_set(t, static_cast<uint16_t>(anim), 256);
}

// The common part of a ridden frame: counts the request timers, renews the seat, links the rider's
// hit points and body to the drill, moves the rider's entry point along and takes damage. False
// means the seat was refused and the drill has exploded, so the caller must stop using it.
bool riddenFrame(TASK* t) {
  MOLE_WORK* w = mw(t);
  countDown(&w->request, &w->cooldown);
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, w->rider, 0, 14, &character)) {
    explode(t);
    return false;
  }
  Pchr_ride_hp_sync(t, w->rider);
  Pchr_ride_body_link(t, w->rider, &kBodyBox);
  player::Player_entry_point_set(w->rider, t->posLink->absX, t->posLink->absY);
  damage(t);
  return true;
}

// The blast attack, the wreck and the ejected rider all need the drill, so Task_exit_tree, which
// ends it and its parts, has to come last.
void explode(TASK* t) {
  MOLE_WORK* w = mw(t);
  Vehicle_note(t, "Mole_explosion");
  w->drill = kDrillNeutral;
  w->propeller = 0;
  Se_req(kSoundBlast, 0);
  Hit_attack(t, &kExplosion);
  if (TASK* e = wreck(t, kPuffs, PMOL_EXP_TASK, "PMOL_EXP_TASK", 16)) (void)e;
  Pchr_ride_eject(t, w->rider, 6);
  Task_exit_tree(t);
}

}  // namespace mole

MOLE_WORK* Mole_work(TASK* mole) { return Task_work<MOLE_WORK>(mole); }

void Mole_reset_reports() { gFormReported = false; }

void Mole_Task(TASK* t) {
  MOLE_WORK* w = mw(t);
  Vehicle_trace_as(t, "Mole_Task");
  // A form past the table would keep this first step, making its parts
  // every frame until the pool is gone.
  if (w->form < 0 || w->form > 4) {
    if (!gFormReported) {
      gFormReported = true;
      logPrintf("enemy 0x9: word 0 = %d out of range\n", w->form);
    }
    Task_exit_tree(t);
  }
  setup(t);
  // Forms 0 and 1 wait on a crane above the ground, 2 and 3 are parked with no crane, and 4 is an
  // empty drill that just plays an animation.
  if (w->form <= 1) {
    Obj_drop_ground(t);
    // Hangs the drill 56 px above the ground it was dropped to.
    t->posLink->y = Add32(t->posLink->y, Px(56));
    Pos_update(t);
    t->drawLayer = 2;
    t->message[kSequence] = 0;
    TASK* crane = Task_make(&Object_Parent, Mole_Crane_Task, 0, "Mole_Crane_Task");
    if (crane != &DummyTask) {
      // -56 undoes the lift, so the crane stands at ground level. The crane later opens the pit at
      // x +32, which undoes the -32 and puts it under the drill.
      Obj_copy_pos(t, crane, -32, -56);
      *Task_work<int16_t>(crane) = 1;
      w->crane = Task_ref(crane);
    }
  } else {
    t->drawLayer = 1;
    // No climbing in for these forms, so the flag is up from the start and the rider's view may
    // show as soon as there is a rider.
    t->message[kSequence] = 255;
  }
  if (w->form == 4) {
    Obj_drop_ground(t);
    play(t, 22);
    Vehicle_note(t, "Mole_empty");
    // No ride check and no hits: this form cannot be boarded.
    t->step = [](TASK* k) { Anime_exec(k); };
    return;
  }
  parked(t);
}

// ---- the ridden start forms ----

namespace {

// Seated at once at (21, 21), protected, the sequence done; false (the
// task ended) when the seat is refused.
void rideSetup(TASK* t, bool saved) {
  // The rider's number arrives in the first work byte, which is also the start of MOLE_WORK, so it
  // must be read before the fields are written.
  const uint8_t n = t->work[0];
  Vehicle_trace_as(t, "Mole_Task");
  t->objectId = kMoleId;
  MOLE_WORK* w = mw(t);
  w->form = 2;
  setup(t);
  t->drawLayer = 1;
  w->rider = n;
  uint8_t character = 0;
  // The seat is 21 px to the side the drill faces, hence the sign for a mirrored one.
  if (!Pchr_ride_seat(t, n, static_cast<int16_t>(facesLeft(t) ? -21 : 21), 21, &character)) Task_exit_tree(t);
  w->riderChar = character;
  RIDE_STATUS s{};
  // The shaft form takes over the rider's current status with the bombs still left; the other
  // start takes the kind's full status.
  if (saved)
    Pchr_ride_status_get(n, &s);
  else
    Pchr_ride_kind_status(kMoleRideKind, &s);
  w->bombs = static_cast<int8_t>(s.bombs);
  w->bombKind = s.bombKind;
  s.kind = kMoleRideKind;
  Pchr_ride_status_init(n, &s);
  w->invuln = kProtect;
  t->message[kSequence] = 255;
  // The seat is offered for this frame: the first ridden step comes next.
  moved(t);
}

}  // namespace

void Mole_ride_Task(TASK* t) {
  rideSetup(t, false);
  MOLE_WORK* w = mw(t);
  t->damageCut = w->riderChar == kCharacterTough ? 50 : 0;
  // Drills of different riders are kept 4 steps apart. The back view draws at -2 and the climbing
  // rider at +1 from their drill, so those parts do not mix with the next rider's.
  t->basePriority = static_cast<uint16_t>(t->basePriority + 4 * w->rider);
  t->drawPriority = static_cast<int16_t>(t->drawPriority + 4 * w->rider);
  mole::diggingStart(t);
}

void Mole_shaft_ride_Task(TASK* t) {
  rideSetup(t, true);
  MOLE_WORK* w = mw(t);
  w->form = 3;
  Se_req(kSoundDescent, 0);
  // Stays in force for the whole fall; the touchdown step clears it when the rider climbs out.
  player::Pad_override_idle(w->rider);
  w->drill = kDrillDown;
  w->propeller = 2;
  shaftDown(t);
}

// ---- the crane ----

namespace {

uint8_t gLadderCells[6] = {0x59, 0x59, 0x59, 0x59, 0x59, 0x59};
GEO_MAP gLadder{-3, 5, 6, 1, 0x8000, gLadderCells};

void PMOL_STEPLADDER_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  if (lookOnce(t, &partOf(t)->started, Look{kMoleBank, kLadderPalette, 0, 42})) Obj_at_parent(t, 0, 0);
  Vehicle_note(t, "Crane_stepladder");
  followLayer(t);
  // Comes before GeoObj_set so that the ladder's geometry is set at this frame's position.
  Pos_update(t);
  GeoObj_set(t, &gLadder);
  Anime_exec(t);
}

void PMOL_HOOK_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  PART_WORK* p = partOf(t);
  if (lookOnce(t, &p->started, Look{kMoleBank, kHookPalette, 0, 43})) Obj_at_parent(t, 0, 0);
  Vehicle_note(t, p->state ? "Crane_hook_lowering" : "Crane_hook");
  followLayer(t);
  Pos_update(t);
  // craneStep raises the message again in every frame, so state makes the lowering start once: 43
  // waits, 44 lowers, 45 follows when that ends.
  if (t->message[1] && p->state == 0) {
    p->state = 1;
    Anime_set(t, 44, 256);
  }
  if (Anime_exec(t) && p->state == 1) {
    p->state = 2;
    Anime_set(t, 45, 256);
  }
}

struct CRANE_WORK {
  // Must stay first, since the drill writes it through a plain int16_t pointer to the work area: 1
  // while it waits, 0 once a rider is aboard.
  int16_t param;
  uint8_t started;
  uint8_t pit;
  TaskRef hook;
};

void craneStep(TASK* t) {
  CRANE_WORK* c = Task_work<CRANE_WORK>(t);
  // param stays 0 from then on, so the pit flag keeps this to one pit.
  if (c->param == 0 && !c->pit) {
    c->pit = 1;
    pit(t, 32, 1);
  }
  Anime_exec(t);
  if (c->param == 0)
    if (TASK* hook = Vehicle_linked(c->hook)) hook->message[1] = 1;
}

}  // namespace

void Mole_Crane_Task(TASK* t) {
  CRANE_WORK* c = Task_work<CRANE_WORK>(t);
  Vehicle_trace_as(t, "Mole_Crane_Task");
  Obj_set(t, kMoleBank);
  Pal_set(t, kCranePalette, 0);
  t->drawLayer = 2;
  Obj_drop_ground(t);
  Vehicle_priority(t, 0);
  Anime_set(t, 41, 256);
  Task_make(t, PMOL_STEPLADDER_TASK, 16, "PMOL_STEPLADDER_TASK");
  TASK* hook = Task_make(t, PMOL_HOOK_TASK, 16, "PMOL_HOOK_TASK");
  // Without a hook the reference stays unset, and craneStep tests the link before it uses it.
  if (hook != &DummyTask) c->hook = Task_ref(hook);
  Vehicle_note(t, "Crane");
  Task_enter(t, craneStep);
}

// ---- the drill's parts ----

void PMOL_PROPELLER_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* mole = t->parent;
  MOLE_WORK* w = mw(mole);
  PART_WORK* p = partOf(t);
  if (!p->started) {
    p->started = 255;
    Obj_set(t, kMoleBank);
    for (uint16_t pal : kPropellerPalettes) Pal_set(t, pal, kPalExclusive);
    Obj_at_parent(t, 0, 0);
  }
  followLayer(t);
  t->basePriority = mole->basePriority;
  t->drawPriority = mole->drawPriority;
  // Shows the slot with the same position as the drill's, so the propeller blinks and flashes in
  // step with it but in its own colours.
  t->palSlot = mole->palSlot == mole->slotList[0]   ? t->slotList[0]
               : mole->palSlot == mole->slotList[1] ? t->slotList[1]
                                                    : t->slotList[2];
  Obj_set_flip(mole, t);
  auto to = [&](uint8_t state, uint16_t anim) {
    p->state = state;
    Anime_set(t, anim, 256);
  };
  // Moves from the drill's request to a matching animation. The starting state 1 and the stopping
  // state 4 are not listed, so they play to their end before a new request counts. A request of 3
  // or 4 from rest passes through state 2 for a frame.
  switch (p->state) {
    case 0:
      if (w->propeller == 1) to(1, 35);
      if (w->propeller >= 2 && w->propeller <= 4) to(2, 37);
      break;
    case 2:
      if (w->propeller == 3) to(3, 38);
      if (w->propeller == 4) to(4, 36);
      break;
    case 3:
      if (w->propeller == 2) to(2, 37);
      if (w->propeller == 4) to(4, 36);
      break;
    default: break;
  }
  Vehicle_note(t, "Mole_propeller");
  Pos_update(t);
  if (!Anime_exec(t)) return;
  if (p->state == 1) to(2, 37);
  if (p->state == 4) {
    p->state = 0;
    // Written back into the drill: the touchdown step waits for this 0 before it lets the rider
    // out.
    w->propeller = 0;
  }
}

void PMOL_BACK_VIEW_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* mole = t->parent;
  PART_WORK* p = partOf(t);
  if (!p->started) {
    p->started = 255;
    Obj_set(t, kMoleBank);
    for (uint16_t pal : kPalettes) Pal_set(t, pal, kPalExclusive);
    Vehicle_priority(t, 0);
    Anime_set(t, 63, 256);
    Obj_at_parent(t, 0, 0);
  }
  Vehicle_note(t, "Mole_back_view");
  followLayer(t);
  // When the drill reaches animation 22 the back view plays 64 once; second keeps it from starting
  // again after it has gone back to 63.
  if (mw(mole)->anim == 22 && !p->second) {
    p->second = 1;
    Anime_set(t, 64, 256);
  }
  t->basePriority = mole->basePriority;
  t->drawPriority = static_cast<int16_t>(mole->drawPriority - 2);
  t->palSlot = mole->palSlot == mole->slotList[0]   ? t->slotList[0]
               : mole->palSlot == mole->slotList[1] ? t->slotList[1]
                                                    : t->slotList[2];
  Obj_set_flip(mole, t);
  Pos_update(t);
  Shadow_off();
  if (Anime_exec(t)) Anime_set(t, 63, 256);
}

void PMOL_PLAYER_VIEW_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* mole = t->parent;
  MOLE_WORK* w = mw(mole);
  VIEW_WORK* v = Task_work<VIEW_WORK>(t);
  if (!v->started) {
    v->started = 255;
    // Matches no direction, so the first frame that gets past the checks below picks a character
    // and an animation.
    v->pose = 0xFF;
    Pal_set(t, kCharPalettes[0], kPalExclusive);
    Obj_at_parent(t, 0, 0);
  }
  followLayer(t);
  int n = -1;
  // Until the climb is done the climbing task shows the rider, so this view stays out; it also
  // waits while no rider is found.
  if (!mole->message[kSequence] || !Pchr_ride_find_parent(t, &n)) return;
  static constexpr uint16_t kDirAnims[6] = {2, 5, 4, 1, 3, 7};
  Vehicle_note(t, "Mole_rider_view");
  Obj_set_flip(mole, t);
  t->basePriority = mole->basePriority;
  t->drawPriority = mole->drawPriority;
  // The look changes with digDir alone, so when spin turns the direction, the rider's pose turns
  // with it.
  if (v->pose != w->digDir) {
    v->pose = w->digDir;
    viewCharacter(t, kViewBank, w->riderChar, &v->shown);
    Anime_set(t, kDirAnims[w->digDir < 6 ? w->digDir : 0], 256);
  }
  Pos_update(t);
  Anime_exec(t);
}

void PMOL_EXP_TASK(TASK* t) {
  if (!t->work[0]) {
    t->work[0] = 255;
    explosionLook(t, kWreckPalette);
    Se_req(kSoundBlast, 0);
  }
  Vehicle_note(t, "Mole_exp");
  // Keeps moving at the speed it was given, with no map check, until the animation ends.
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

}  // namespace vehicle

// The propeller gunship 0x45, 0x55-0x57 with its rotor, pod, missiles, flashes, bombs and smokes.
#include "game/enemy_vehicle/tk75.h"

#include <algorithm>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/vehicle_parts.h"
#include "game/player/player_water.h"
#include "game/world/effect_bursts.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

constexpr uint16_t kBodyPriority = 0x8780, kMissilePriority = 0xE0EF, kBlastPriority = 0x1001;
constexpr uint16_t kShotBank = 22, kEffectBank = 24;
constexpr uint16_t kPalettes[2][2] = {{903, 904}, {2200, 2201}};
// Marks a salvo or volley whose level values are still to be read, which keeps it apart from a
// count of 0, meaning all dropped or fired.
constexpr uint8_t kNotStarted = 255;

// Sounds.
constexpr int16_t kSeBomb = 44;     // "SE_BOMBS1"
constexpr int16_t kSeBurst = 62;    // "SE_B4_EXP2"
constexpr int16_t kSeBlast = 70;    // "SE_B4_EXPK3"
constexpr int16_t kSeMissile = 76;  // "SE_B4_MISSL"

const HIT_DEF kBody{2, 2, nullptr, 0, 0, {-32, -28, 64, 44}, nullptr};
const HIT_DEF kMissileBody{2, 2, nullptr, 0, 0, {-16, -4, 20, 8}, nullptr};
const HIT_DEF kBombBody{2, 2, nullptr, 0, 0, {-6, 0, 12, 16}, nullptr};
const ATTACK_DEF kMissileAttack{{-24, -4, 32, 8}, 9, 28, 1, 16, nullptr};
const ATTACK_DEF kBombAttack{{-4, 0, 8, 8}, 9, 28, 1, 16, nullptr};
const int16_t kBodyBox[4] = {-64, -80, 128, 160};
const int16_t kMissileBox[4] = {-32, -32, 64, 64};
const int16_t kSmallBox[4] = {-16, -16, 32, 32};

// By tilt 0-7 (7 is never reached).
struct Offset {
  int16_t x, y;
};
constexpr Offset kLaunchAt[8] = {{-12, -28}, {-12, -26}, {-12, -25}, {-12, -24},
                                 {-12, -24}, {-12, -23}, {-12, -22}, {-12, -22}};
constexpr uint32_t kMissileAnimation[8] = {36, 37, 38, 39, 35, 34, 33, 33};
constexpr uint8_t kLaunchAngle[8] = {8, 6, 4, 2, 0, 0, 252, 252};
// Heights of the front and back flash against the pod. From tilt 0 to 7 the front rises from -28
// to -22 while the back sinks from -22 to -25, so the pair seesaws with the body.
constexpr int16_t kFrontY[8] = {-28, -27, -26, -25, -24, -23, -22, -22};
constexpr int16_t kBackY[8] = {-22, -22, -23, -23, -24, -24, -25, -25};

// The pod's command acceptance, by state and command.
constexpr bool kPodTakes[4][4] = {
    {false, true, true, false}, {true, false, true, true}, {true, true, true, true}, {true, true, true, false}};

// The dying climb's trail (its pieces all come at once, placed where the
// gunship's tail was, so it does not follow) and the burst's plates.
Rush_table gTrail{{0, 255, 1, 0, 80, 0, 16, 0, 1, {nullptr}}, {}, 0};
constexpr const char* kTrailNames[16] = {"EFECT_BOMB2X3", "EFECT_BOMB2X3", "EFECT_BOMB2X3", "EFECT_BOMB2X3",
                                         "EFECT_BOMB2X3", "EFECT_BOMB2X3", "EFECT_BOMB2X3", "EFECT_BOMB2X3",
                                         "EFECT_BOMB3X4", "EFECT_BOMB3X4", "EFECT_BOMB3X4", "EFECT_BOMB3X4",
                                         "EFECT_BOMB3X4", "EFECT_BOMB3X4", "EFECT_BOMB3X4", "EFECT_BOMB3X4"};
Rush_table gBurst{{1, 255, 4, -40, 80, -8, 16, 0, 1, {nullptr}}, {}, 0};
constexpr const char* kBurstNames[16] = {
    "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5",
    "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5", "FX_TEPPAN1_1F2_5",
    "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5",
    "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5", "FX_TEPPAN2_1F2_5"};

const EnemyFamily kGunshipFamily{true, nullptr};

// These four view a task's work area as different structs, so the caller must know what the task
// is: the parts pass their parent, not themselves, to ship().
TK75_WORK* ship(TASK* t) { return Task_work<TK75_WORK>(t); }
TK75_POD_WORK* pod(TASK* t) { return Task_work<TK75_POD_WORK>(t); }
TK75_MISSILE_WORK* rocket(TASK* t) { return Task_work<TK75_MISSILE_WORK>(t); }
TK75_BOMB_WORK* bomb(TASK* t) { return Task_work<TK75_BOMB_WORK>(t); }

uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }

// A drifting smoke's goal velocity.
struct SMOKE_WORK {
  int32_t goalVx, goalVy;
};

// ---- the gunship's shared steps ----

void steer(TASK* t, int shift) {
  // Sets velocity only; the caller must still move the object. The wanted speed is the distance to
  // the goal shifted down: 64 pixels away gives 2 pixels a frame with shift 5 and 4 with shift 4,
  // so the gunship slows as it closes in.
  TK75_WORK* w = ship(t);
  TASK_POS& p = *t->posLink;
  const int16_t sx = Screen_x(t), sy = Screen_y(t);
  const int16_t dx = static_cast<int16_t>(w->goalX - sx), dy = static_cast<int16_t>(w->goalY - sy);
  // Bends the course off the straight line by up to 31 of 256 steps to the turn, mirrored by the
  // facing. The angle is kept in the work area, and bob() carries on from it.
  const uint8_t bias = static_cast<uint8_t>(w->bias & 31);
  w->angle = static_cast<uint8_t>(Atan_get(static_cast<int16_t>(dx / 2), static_cast<int16_t>(dy / 2)) +
                                  (Faces_right(t) ? -bias : bias));
  const int32_t speed = Shl32(Dist_est(sx, sy, w->goalX, w->goalY), 16) >> shift;
  int32_t vx = 0, vy = 0;
  Polar_vel(speed, w->angle, &vx, &vy);
  p.vx = Ease_floor(p.vx, vx, w->smoothing);
  p.vy = Ease_floor(p.vy, vy, 4);
}

void goal(TASK* t) {
  TK75_WORK* w = ship(t);
  TASK* p = nullptr;
  // Player_target answers 0 when it has found someone, and p is read only then. Otherwise the goal
  // is x 160. The height is the hover height in both cases.
  w->goalX = Player_target(t, &p) == 0 ? Screen_x(p) : 160;
  w->goalY = w->hover;
}

bool near(TASK* t, int n) {
  const TK75_WORK* w = ship(t);
  return Dist_est(Screen_x(t), Screen_y(t), w->goalX, w->goalY) < n;
}

void tiltStep(TASK* t) {
  // Moves one step a frame towards the tilt for the present speed, so a jump in speed shows as a
  // gradual lean: from 0 to 6 takes six frames.
  TK75_WORK* w = ship(t);
  const int8_t target = Tk75_tilt_target(t->posLink->vx, Faces_right(t));
  if (w->tilt < target) ++w->tilt;
  if (w->tilt > target) --w->tilt;
}

// The body's and the pod's: two palettes in turn, the tilt as variable 0.
uint8_t animationStep(TASK* t, int8_t* tilt) {
  Obj_set_priority(t);
  // Needs both palettes loaded, as start() and the pod's task do; the low bit of the frame counter
  // then picks one or the other.
  if (t->slotsHeld >= 2) t->palSlot = t->slotList[Frame_counter & 1];
  // The animation variables are shared by all objects, so the tilt is put in right before
  // Anime_exec and read back right after it, as the animation may change it.
  Game_Work.animeVars[0] = *tilt;
  const uint8_t ended = Anime_exec(t);
  *tilt = static_cast<int8_t>(Game_Work.animeVars[0]);
  return ended;
}
uint8_t bodyAnimation(TASK* t) { return animationStep(t, &ship(t)->tilt); }

void bob(TASK* t) {
  // The angle steps back by 4, so one swing takes 256 / 4 = 64 frames. Only the vertical part of
  // the quarter-pixel velocity is used, which makes the gunship rise and sink on the spot.
  TK75_WORK* w = ship(t);
  w->angle = static_cast<uint8_t>(w->angle - 4);
  int32_t vx = 0, vy = 0;
  Polar_vel(0x4000, w->angle, &vx, &vy);
  t->posLink->vy = vy;
  t->posLink->vx = 0;
}

// Whether a player at or below the bomb line starts the missile phase.
bool missilePhase(TASK* t) {
  // A bomb line of 0 turns the missile phase off, and salvos still owed hold it back. After the
  // last salvo, phaseDelay lets 15 more calls pass before players are looked at.
  TK75_WORK* w = ship(t);
  if (w->bombLine == 0 || w->salvos) return false;
  if (w->phaseDelay) {
    --w->phaseDelay;
    return false;
  }
  w->target = kNoTask;
  TASK* chosen = nullptr;
  // Of the players who qualify, the higher one is taken, as screen y grows upwards here. At equal
  // heights a random bit decides whether player 0 replaces player 1.
  for (int n : {1, 0}) {
    TASK* p = nullptr;
    if (!Player_in_play(n, &p) || Screen_y(p) > w->bombLine) continue;
    const bool higher = chosen && Screen_y(p) > Screen_y(chosen);
    const bool tie = chosen && Screen_y(p) == Screen_y(chosen) && (Rand_get() & 0x80);
    if (!chosen || higher || tie) chosen = p;
  }
  if (!chosen) return false;
  w->target = Task_ref(chosen);
  // Side 0 sends the gunship to x 64 and 255 to x 256, so it fires from across the screen: a
  // player right of the split is met from the left.
  w->side = Screen_x(chosen) > w->sideSplit ? 0 : 255;
  return true;
}

bool bombCheck(TASK* t) {
  // Called once a frame by hover and hold. True means only that the missile phase should start;
  // the bombs are dropped in here as a side effect.
  TK75_WORK* w = ship(t);
  if (missilePhase(t)) return true;
  // The gap runs down to -1, so a gap of 10 holds the bombs for 11 calls.
  if (w->salvoGap >= 0) {
    --w->salvoGap;
    return false;
  }
  if (w->count == kNotStarted) {
    w->interval = static_cast<int8_t>(level(t, kTk75BombIntervalLevel));
    w->count = static_cast<uint8_t>(level(t, kTk75BombsLevel));
  }
  // An interval of 3 lets three calls pass and drops on the fourth. The interval is loaded again
  // after the last bomb too, so the salvo ends one full interval after it.
  if (w->interval > 0) {
    --w->interval;
  } else if (w->count != 0) {
    Part_make(t, Tk75_Bomb_Task, 48, "Tk75_Bomb_Task", t, 0, 0);
    Part_make(t, Tk75_Bomb_Smoke_Task, 48, "Tk75_Bomb_Smoke_Task", t, 0, 0);
    w->interval = static_cast<int8_t>(level(t, kTk75BombIntervalLevel));
    --w->count;
  } else {
    w->count = kNotStarted;
    w->salvoGap = static_cast<int16_t>(level(t, kTk75SalvoGapLevel));
    // Stops at 0, which is what lets missilePhase() go on; entering hover loads it again.
    if (w->salvos) --w->salvos;
    w->phaseDelay = 15;
  }
  return false;
}

// True when the volley is done.
bool volleyCheck(TASK* t) {
  // Unlike bombCheck(), a gap of 0 means no wait here, and Tk75_fire_volley sets it so. The first
  // missile has its own delay from the level tables.
  TK75_WORK* w = ship(t);
  if (w->salvoGap > 0) {
    --w->salvoGap;
    return false;
  }
  if (w->count == kNotStarted) {
    w->interval = static_cast<int8_t>(level(t, kTk75FirstMissileLevel));
    w->count = static_cast<uint8_t>(level(t, kTk75MissilesLevel));
  }
  if (w->interval > 0) {
    --w->interval;
    return false;
  }
  // Reached only when the interval after the last missile has run out, so the gunship stays in
  // place a little longer before it brakes.
  if (w->count == 0) return true;
  w->podCommand = 2;
  w->interval = static_cast<int8_t>(level(t, kTk75MissileIntervalLevel));
  --w->count;
  // The kick is added to the present speed; the steering in volleyStep then pulls the gunship back
  // to its firing point.
  t->posLink->vx = Add32(t->posLink->vx, Tk75_recoil(Screen_x(t), Faces_right(t)));
  return false;
}

void Tk75_dying(TASK* t);
void Tk75_exit(TASK* t);

void tail(TASK* t) {
  // Closes a frame in the flying states: limits, hits, death and leaving the screen. A limit of 0
  // means none. The limits only raise the leave flag, which hover and hold alone look at, so a
  // missile phase under way is finished first.
  TK75_WORK* w = ship(t);
  if (w->lifetime != 0 && --w->lifetime == 0) w->leave = 255;
  if (w->progressLimit != 0 && Stage_progress() - w->progressAtStart > w->progressLimit) w->leave = 255;
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Is_killed(t)) Enemy_next(t, Tk75_dying);
  if (Screen_out_dir(t, kBodyBox)) Enemy_next(t, Tk75_exit);
}

// ---- the gunship's states ----

void Tk75_hover(TASK* t);
void Tk75_hold(TASK* t);
void Tk75_leave(TASK* t);
void Tk75_dive(TASK* t);
void Tk75_lower_pod(TASK* t);
void Tk75_position(TASK* t);
void Tk75_fire_volley(TASK* t);
void Tk75_brake(TASK* t);
void Tk75_raise_pod(TASK* t);
void Tk75_return(TASK* t);

void Tk75_exit(TASK* t) {
  TK75_WORK* w = ship(t);
  // The rotor, pod, bombs and bomb smokes poll this flag in their parent's work area and end
  // themselves, so it must be set before the task exits.
  w->down = 255;
  Spawn_group_leave(t);
  if (w->rotorSound) {
    w->rotorSound = 0;
    Enemy_se_stop(kSeRotor);
  }
  Task_exit(t);
}

void hoverStep(TASK* t) {
  goal(t);
  steer(t, 5);
  // Hold begins within 8 pixels of the goal but ends only at 16 or more, so a small shift of the
  // player does not flip the state back and forth.
  if (near(t, 8)) return Enemy_enter(t, Tk75_hold);
  if (bombCheck(t)) return Enemy_enter(t, Tk75_dive);
  if (ship(t)->leave) return Enemy_enter(t, Tk75_leave);
  Pos_move(t);
  tiltStep(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_hover(TASK* t) {
  TK75_WORK* w = ship(t);
  // Every entry starts the bombing afresh: full gap, full number of salvos. Hold resets nothing,
  // so a salvo goes on from hover into hold, but a player who draws the gunship out of hold
  // restarts the count.
  w->salvoGap = static_cast<int16_t>(level(t, kTk75SalvoGapLevel));
  w->count = kNotStarted;
  w->salvos = w->salvosStart;
  w->phaseDelay = 0;
  Anime_set(t, 3, 256);
  Enemy_then(t, hoverStep);
}

void holdStep(TASK* t) {
  goal(t);
  bob(t);
  if (!near(t, 16)) return Enemy_enter(t, Tk75_hover);
  if (bombCheck(t)) return Enemy_enter(t, Tk75_dive);
  if (ship(t)->leave) return Enemy_enter(t, Tk75_leave);
  Pos_move(t);
  tiltStep(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_hold(TASK* t) { Enemy_then(t, holdStep); }

void leaveStep(TASK* t) {
  // No goal() here, so x stays as last set while the gunship climbs. The state ends in tail(),
  // when the gunship is off the screen or killed.
  steer(t, 5);
  Pos_move(t);
  tiltStep(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_leave(TASK* t) {
  ship(t)->goalY = 767;
  Enemy_then(t, leaveStep);
}

// The dive's and the brake's slowing; true once the tilt is level.
bool slowDown(TASK* t) {
  // Tilt 3 is the level one for either facing and belongs to speeds below a quarter pixel a frame,
  // so the tilt coming back to 3 tells that the sideways drift has died down. The callers then
  // stop the rest.
  TASK_POS& p = *t->posLink;
  p.vx = Decay_floor(p.vx, 3);
  p.vy = Decay_floor(p.vy, 3);
  Pos_move(t);
  tiltStep(t);
  return ship(t)->tilt == 3;
}

void turnStep(TASK* t) {
  // Stands still until the turn animation ends, then goes on to lower the pod.
  if (bodyAnimation(t)) Enemy_next(t, Tk75_lower_pod);
  tail(t);
}
// Its frame is drawn and takes hits, as the other states' do.
void diveStep(TASK* t) {
  TK75_WORK* w = ship(t);
  if (slowDown(t)) {
    Obj_stop(t);
    // Side 0 is the left firing point and needs the gunship to face right, side 255 the reverse.
    // If it already does, the turn is skipped.
    const bool facing = Faces_right(t) ? w->side == 0 : w->side == 255;
    if (facing) return Enemy_enter(t, Tk75_lower_pod);
    Anime_set(t, 4, 256);
    t->step = turnStep;
  }
  bodyAnimation(t);
  tail(t);
}
void Tk75_dive(TASK* t) { Enemy_then(t, diveStep); }

void lowerStep(TASK* t) {
  // The pod writes this message when its lowering animation ends; nothing else ends the wait but
  // death or leaving the screen.
  if (t->message[0]) return Enemy_enter(t, Tk75_position);
  Pos_update(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_lower_pod(TASK* t) {
  TK75_WORK* w = ship(t);
  Anime_set(t, 3, 256);
  w->podCommand = 1;
  w->salvos = 0;
  // Cleared together with giving the command, or an answer left from an earlier command would end
  // the wait at once.
  t->message[0] = 0;
  Enemy_then(t, lowerStep);
}

void positionStep(TASK* t) {
  steer(t, 4);
  if (near(t, 10)) return Enemy_enter(t, Tk75_fire_volley);
  Pos_move(t);
  tiltStep(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_position(TASK* t) {
  TK75_WORK* w = ship(t);
  w->goalY = w->phaseHeight;
  w->goalX = w->side == 255 ? 256 : 64;
  Enemy_then(t, positionStep);
}

void volleyStep(TASK* t) {
  // Keeps pulling towards the firing point through the volley, which makes up for the recoil of
  // each missile.
  steer(t, 4);
  Pos_move(t);
  if (volleyCheck(t)) Enemy_next(t, Tk75_brake);
  tiltStep(t);
  if (bodyAnimation(t)) Anime_set(t, 3, 256);
  tail(t);
}
void Tk75_fire_volley(TASK* t) {
  TK75_WORK* w = ship(t);
  w->count = kNotStarted;
  w->salvoGap = 0;
  Enemy_then(t, volleyStep);
}

void brakeStep(TASK* t) {
  TK75_WORK* w = ship(t);
  // The pod is told to rise only once the gunship is level and stopped. The message is cleared
  // here because the pod may have written it again since it was lowered.
  if (slowDown(t)) {
    Obj_stop(t);
    w->podCommand = 3;
    t->message[0] = 0;
    Enemy_next(t, Tk75_raise_pod);
  }
  bodyAnimation(t);
  tail(t);
}
void Tk75_brake(TASK* t) { Enemy_then(t, brakeStep); }

void raiseStep(TASK* t) {
  if (t->message[0]) return Enemy_enter(t, Tk75_return);
  Pos_update(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_raise_pod(TASK* t) { Enemy_then(t, raiseStep); }

void returnStep(TASK* t) {
  TK75_WORK* w = ship(t);
  steer(t, 4);
  // Only the height counts, as the x goal is just where the gunship was when it set out. Hover
  // takes up the chase of the player again.
  if (std::abs(w->goalY - Screen_y(t)) < 4) return Enemy_enter(t, Tk75_hover);
  Pos_move(t);
  bodyAnimation(t);
  tail(t);
}
void Tk75_return(TASK* t) {
  TK75_WORK* w = ship(t);
  // Called for the hover height; the x it sets is replaced on the next line by the present one,
  // kept 16 pixels inside the view.
  goal(t);
  w->goalX = static_cast<int16_t>(std::clamp<int32_t>(Screen_x(t), View_left() + 16, View_right() - 16));
  Enemy_then(t, returnStep);
}

void itemDrop(TASK* t) {
  TK75_WORK* w = ship(t);
  const uint16_t words[7] = {static_cast<uint16_t>(w->itemKind), 0, 0, 0, 0, 0, 0xFFFF};
  Enemy_drop_item(t, words, static_cast<int16_t>(Faces_right(t) ? -16 : 16), 0);
  w->itemKind = 0;
}

void dyingStep(TASK* t) {
  // Does without tail(), so a dying gunship takes no more hits and its lifetime no longer counts.
  TK75_WORK* w = ship(t);
  steer(t, 5);
  if ((Frame_counter & 3) == 0) {
    TASK* r = Efect_rush_start(t, gTrail.handle);
    // DummyTask is what comes back when no task could be made, so its position is left alone. A
    // real one is moved 40 pixels behind the gunship and 24 down.
    if (r != &DummyTask) {
      TASK_POS& p = *r->posLink;
      p.x = Add32(p.x, Px(Faces_right(t) ? -40 : 40));
      p.y = Sub32(p.y, Px(24));
      Pos_update(r);
    }
  }
  Pos_move(t);
  // The big burst and the item come once the climb is within 64 pixels of the view's top. Leaving
  // the screen sideways first ends it without either.
  if (Screen_y(t) >= View_top() - 64) {
    Effect_make(t, "EFECT_BOMB5X7", 48, 0, -16);
    Efect_rush_start(t, gBurst.handle);
    Enemy_se(kSeBlast);
    itemDrop(t);
    return Enemy_enter(t, Tk75_exit);
  }
  // Burnt out before it reached the top: gone without its item.
  if (--w->deathTimer == 0) return Enemy_enter(t, Tk75_exit);
  bodyAnimation(t);
  if (Screen_out_dir(t, kBodyBox)) Enemy_next(t, Tk75_exit);
}
void Tk75_dying(TASK* t) {
  TK75_WORK* w = ship(t);
  w->goalY = 255;
  w->deathTimer = 100;
  Anime_set(t, 15, 256);
  Enemy_then(t, dyingStep);
}

void start(TASK* t, uint16_t id) {
  // The spawn words are already in the work area here. For 0x45 the bomb line is forced to 0, so
  // it only ever bombs; for the others a 0 in the line or the firing height means the default, 256
  // or 128.
  TK75_WORK* w = ship(t);
  if (id == 0x45) w->bombLine = 0;
  if (id != 0x45) {
    if (w->bombLine == 0) w->bombLine = 256;
    if (w->phaseHeight == 0) w->phaseHeight = 128;
    // 0x55 chooses its side by where the player is. The other two splits lie far outside the
    // screen, so 0x56 ends up on the left and 0x57 on the right.
    w->sideSplit = id == 0x55 ? 80 : id == 0x56 ? -512 : 512;
  }
  const int v = w->variant & 1;
  Obj_set(t, kGunshipBank);
  w->tilt = 3;
  Pal_set(t, kPalettes[v][0], 0);
  Pal_set(t, kPalettes[v][1], 0);
  Pal_flash(t, 906);
  Enemy_priority(t, kBodyPriority);
  Face_right(t, w->facing == 0);
  Part_make(t, Tk75_Fan_Task, 32, "Tk75_Fan_Task", t, 0, 0);
  TASK* p = Task_make(t, Tk75_Missile_Pod_Task, 16, "Tk75_Missile_Pod_Task");
  // Must be written before the pod's task first runs, as that picks its palettes from it.
  pod(p)->variant = w->variant;
  t->hitPoints = static_cast<int16_t>(level(t, kTk75HitPointsLevel));
  w->smoothing = static_cast<uint8_t>(level(t, kTk75SmoothingLevel));
  t->hitDef = &kBody;
  w->podCommand = 0;
  w->salvosStart = static_cast<uint8_t>(level(t, kTk75SalvosLevel));
  w->down = 0;
  w->leave = 0;
  w->progressAtStart = Stage_progress();
  // The spawn value counts in units of 32 frames: 10 becomes 320. The mask keeps 15 bits, so 1024
  // wraps to 0, which tail() takes as no limit.
  w->lifetime = static_cast<uint16_t>((w->lifetime * 32) & 0x7FFF);
  Enemy_se(kSeRotor);
  w->rotorSound = 255;
  Enemy_family_set(t, &kGunshipFamily);
  Enemy_enter(t, Tk75_hover);
}

// ---- the parts ----

TASK* gunshipOf(TASK* part) { return part->parent; }

void rotorStep(TASK* t) {
  TASK* g = gunshipOf(t);
  TK75_ROTOR_WORK* r = Task_work<TK75_ROTOR_WORK>(t);
  if (ship(g)->down) Task_exit(t);
  Pos_update(t);
  ++r->counter;
  // The rotor is drawn on odd counts only, so it flickers. While the palette flash reports true
  // the count is held at 1 and the rotor is drawn each frame.
  if (Pal_flash_step(t)) r->counter = 1;
  if (!(r->counter & 1)) return;
  r->tilt = ship(g)->tilt;
  Obj_flip_parent(t);
  t->drawPriority = g->drawPriority;
  Shadow_source_set(g, 0);
  Game_Work.animeVars[0] = r->tilt;
  Anime_exec(t);
}

void podSetup(TASK* t, uint8_t command);

void podStep(TASK* t) {
  // Gunship and pod talk through two bytes: podCommand carries the order down, message[0] carries
  // the answer back. Tilt, facing and priority are copied anew each frame, so the pod never drifts
  // from the body.
  TASK* g = gunshipOf(t);
  TK75_WORK* w = ship(g);
  TK75_POD_WORK* q = pod(t);
  if (w->down) Task_exit(t);
  q->tilt = w->tilt;
  Obj_flip_parent(t);
  t->basePriority = static_cast<uint16_t>(g->drawPriority);
  t->drawPriority = g->drawPriority;
  Pal_flash_step(t);
  Pos_update(t);
  // An order the present state refuses stays in place and is tried again next frame. A taken one
  // is replaced by 255, which is out of the valid range, so it runs once.
  if (w->podCommand < 0x80 && Tk75_pod_takes(q->state, w->podCommand)) {
    const uint8_t c = w->podCommand;
    w->podCommand = 255;
    q->state = c;
    return podSetup(t, c);
  }
  // State 0 is the stowed pod: it follows the gunship but is not animated.
  if (q->state == 0) return;
  if (q->state != 3) Shadow_source_set(g, 0);
  if (!animationStep(t, &q->tilt)) return;
  // Lowered, the pod answers and goes on with animation 6 in the same state. Raised, it answers
  // and is stowed again. Firing, state 2, sends no answer.
  if (q->state == 1) {
    g->message[0] = 255;
    Anime_set(t, 6, 256);
  } else if (q->state == 3) {
    q->state = 0;
    g->message[0] = 255;
  }
}

void podSetup(TASK* t, uint8_t command) {
  static constexpr uint32_t kAnimation[4] = {0, 5, 6, 7};
  if (command != 0) Anime_set(t, kAnimation[command], 256);
  if (command == 2) {
    TASK* g = gunshipOf(t);
    const int8_t tilt = pod(t)->tilt;
    const Offset& at = kLaunchAt[tilt & 7];
    // Made under Object_Parent rather than the pod, so a missile in flight does not depend on the
    // gunship. Tilt and target are filled in before its first run, which chooses the launch angle
    // and animation by the tilt.
    TASK* m = Task_make_child(&Object_Parent, Tk75_Missile_Task, 16, "Tk75_Missile_Task");
    if (m != &DummyTask) {
      m->objectId = t->objectId;
      m->levelColumn = t->levelColumn;
      rocket(m)->tilt = tilt;
      rocket(m)->target = ship(g)->target;
      Obj_set_child(t, m, at.x, at.y);
    }
    Part_make(t, Tk75_Front_Effect_Task, 48, "Tk75_Front_Effect_Task", t, 0, 0);
    Part_make(t, Tk75_Back_Effect_Task, 48, "Tk75_Back_Effect_Task", t, 0, 0);
  }
  // Runs the step in the same frame, so the new animation shows without delay. The order is
  // already 255 by now, so the two do not call each other again.
  podStep(t);
}

void missileTail(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
  if (Is_killed(t) || Enemy_attack(t, &kMissileAttack)) {
    Enemy_se(kSeBurst);
    Effect_make(t, "EFECT_BOMB3X4", 48, 0, 0);
    Task_exit(t);
  }
  if (Screen_out_dir(t, kMissileBox)) Task_exit(t);
}

void smokeStep(TASK* t) {
  SMOKE_WORK* s = Task_work<SMOKE_WORK>(t);
  TASK_POS& p = *t->posLink;
  p.vx = Ease_floor(p.vx, s->goalVx, 4);
  p.vy = Ease_floor(p.vy, s->goalVy, 4);
  Pos_move(t);
  // The exit is left to the next step, so this frame of the smoke is still finished.
  if (Anime_exec(t) || Screen_out(t, kSmallBox)) t->step = [](TASK* done) { Task_exit(done); };
}

void cruiseStep(TASK* t) {
  TK75_MISSILE_WORK* m = rocket(t);
  TASK_POS& p = *t->posLink;
  // Speeds up to the cruising speed while the climb or fall left from homing is eased out, so the
  // missile levels off.
  p.vx = Ease_floor(p.vx, m->goalVx, 3);
  p.vy = Ease_floor(p.vy, 0, 2);
  Pos_move(t);
  Game_Work.animeVars[0] = m->tilt;
  Anime_exec(t);
  // A one-byte phase that wraps: eight steps of 96 make 3 x 256, so the pattern of frames with and
  // without a puff repeats every eight frames.
  m->smoke = static_cast<int8_t>(m->smoke - 96);
  if (m->smoke < 96) {
    TASK* s = Part_make(t, Tk75_Missle_Smoke_Task, 48, "Tk75_Missle_Smoke_Task", t, 8, 2);
    s->posLink->vx = p.vy / 2;
    Task_work<SMOKE_WORK>(s)->goalVx = Px(Faces_right(t) ? -12 : 12);
    Task_work<SMOKE_WORK>(s)->goalVy = 0;
  }
  missileTail(t);
}
void cruise(TASK* t) {
  TK75_MISSILE_WORK* m = rocket(t);
  // The level value counts 256ths of a pixel a frame: 0x300 becomes 0x30000, or 3 pixels.
  m->goalVx = Towards_facing(t, Shl32(Level_value(t, kTk75MissileSpeedLevel), 8));
  m->goalVy = 0;
  Anime_set(t, 40, 256);
  Task_enter(t, cruiseStep);
}

void homingStep(TASK* t) {
  // Corrects the height only, keeping the launch's vx, and hands over to cruise() for good once
  // the height is about right or the target is no longer a player.
  TK75_MISSILE_WORK* m = rocket(t);
  TASK_POS& p = *t->posLink;
  TASK* target = Enemy_linked(m->target);
  uint8_t index = 0;
  if (!target || !Player_index_of(target, &index)) return cruise(t);
  int32_t tx = 0, ty = 0;
  Obj_target_point(target, &tx, &ty);
  const int32_t dy = ty - Int16of(p.absY);
  // vy >> 14 is the way covered in four frames. With the target 20 pixels up and vy at 2 pixels, 8
  // - 20 is negative while dy is positive, so it goes on speeding up; at 5 pixels, 20 - 20 is 0,
  // the signs agree and it levels off.
  const int32_t ahead = (p.vy >> 14) - dy;
  if (p.vy != 0 && (dy < 0) == (ahead < 0)) return cruise(t);
  p.vy = Add32(p.vy, dy < 0 ? -0x5000 : 0x5000);
  Pos_move(t);
  Game_Work.animeVars[0] = m->tilt;
  Anime_exec(t);
  missileTail(t);
}

void effectStep(TASK* t) {
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

void bombBurst(TASK* t) {
  Enemy_priority(t, kBlastPriority);
  Enemy_se(kSeBurst);
  Effect_make(t, "EFECT_BOMB3X4", 48, 0, 0);
  Task_exit(t);
}

void bombStep(TASK* t) {
  TK75_BOMB_WORK* b = bomb(t);
  TASK_POS& p = *t->posLink;
  // For its first 30 frames the bomb keeps the draw priority it was made with, then changes to the
  // missiles' one.
  if (b->priorityTimer && --b->priorityTimer == 0) Enemy_priority(t, kMissilePriority);
  // A hit on a player, being shot, the ground, a touch or the gunship's end all burst it alike,
  // and before it moves this frame.
  if (Enemy_attack(t, &kBombAttack) || Is_killed(t) || Task_on_ground(t) || (t->drawFlags & kTouched) ||
      ship(t->parent)->down)
    bombBurst(t);
  p.vy = Add32(p.vy, b->gravity);
  Obj_move(t);
  Anime_exec(t);
  if (Screen_out_dir(t, kSmallBox)) Task_exit(t);
  // Shot, it falls on to the next frame and bursts there.
  if (Hit_regist(t)) t->hitStrength = 0;
}

void bombSmokeStep(TASK* t) {
  if (ship(t->parent)->down) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

constexpr EnemyKind kKinds[] = {
    {0x45, 45, Tk75_Task}, {0x55, -1, Tk75b_Task}, {0x56, -1, Tk75c_Task}, {0x57, -1, Tk75d_Task}};

}  // namespace

int8_t Tk75_tilt_target(int32_t vx, bool facingRight) {
  // Steps of a quarter pixel a frame, with 3 for the half-pixel band around rest. Facing left
  // mirrors the result about 3: vx 0x9000 gives 1 facing right and 6 - 1 = 5 facing left. The
  // result stays within 0-6.
  int8_t target = 0;
  if (vx < -0xC000)
    target = 6;
  else if (vx < -0x8000)
    target = 5;
  else if (vx < -0x4000)
    target = 4;
  else if (vx < 0x4000)
    target = 3;
  else if (vx < 0x8000)
    target = 2;
  else if (vx < 0xC000)
    target = 1;
  return facingRight ? target : static_cast<int8_t>(6 - target);
}

// Both indexes are checked before the table is read, so any odd state or order is simply refused.
bool Tk75_pod_takes(uint8_t state, uint8_t command) { return state < 4 && command < 4 && kPodTakes[state][command]; }

int32_t Tk75_recoil(int16_t screenX, bool facingRight) {
  // Backwards, and stronger the more room lies ahead: 2048 is 1/32 of a pixel, so 256 pixels to
  // the edge it faces give a kick of 8 pixels a frame.
  const int32_t e = std::max<int32_t>(facingRight ? View_right() - screenX : screenX, View_left());
  return facingRight ? -e * 2048 : e * 2048;
}

void Tk75_Task(TASK* t) { start(t, 0x45); }
void Tk75b_Task(TASK* t) { start(t, 0x55); }
void Tk75c_Task(TASK* t) { start(t, 0x56); }
void Tk75d_Task(TASK* t) { start(t, 0x57); }

void Tk75_Fan_Task(TASK* t) {
  t->objectId = 0x45;
  Obj_set(t, kGunshipBank);
  Pal_set(t, 5316, 0);
  Obj_at_parent(t, 0, 0);
  Anime_set(t, 11, 256);
  Pal_flash(t, 907);
  Task_enter(t, rotorStep);
}

void Tk75_Missile_Pod_Task(TASK* t) {
  t->objectId = 0x45;
  Obj_set(t, kGunshipBank);
  Obj_at_parent(t, 0, 0);
  const int v = pod(t)->variant & 1;
  Pal_set(t, kPalettes[v][0], 0);
  Pal_set(t, kPalettes[v][1], 0);
  Pal_flash(t, 906);
  pod(t)->state = 0;
  Task_enter(t, podStep);
}

void Tk75_Missile_Task(TASK* t) {
  TK75_MISSILE_WORK* m = rocket(t);
  TASK_POS& p = *t->posLink;
  t->objectId = 0x45;
  Obj_set(t, kShotBank);
  Pal_set(t, 5206, 0);
  Hit_no_score(t);
  t->basePriority = kMissilePriority;
  t->drawPriority = static_cast<int16_t>(kMissilePriority + 1);
  // Facing left adds half a turn to the angle; the uint8_t makes it wrap at 256.
  const uint8_t a = kLaunchAngle[m->tilt & 7];
  Polar_vel(Px(4), Faces_right(t) ? a : static_cast<uint8_t>(a - 128), &p.vx, &p.vy);
  Anime_set(t, kMissileAnimation[m->tilt & 7], 256);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk75MissileHitPointsLevel));
  t->hitDef = &kMissileBody;
  Enemy_se(kSeMissile);
  t->drawFlags |= kDigBit;
  Pos_update(t);
  Game_Work.animeVars[0] = m->tilt;
  Anime_exec(t);
  // The first frame has been placed and animated above, so homing is only set as the next step and
  // not entered now.
  t->step = homingStep;
}

void Tk75_Missle_Smoke_Task(TASK* t) {
  Obj_set(t, kEffectBank);
  Enemy_priority(t, kBlastPriority);
  Pal_set(t, 5172, 0);
  Anime_set(t, 43, 256);
  Task_enter(t, smokeStep);
}

void Tk75_Front_Effect_Task(TASK* t) {
  TASK* q = t->parent;
  // The tilt is read through the parent, so this task, like the back one, must be made by the pod.
  const int8_t tilt = pod(q)->tilt;
  Obj_set(t, kEffectBank);
  Pal_set(t, 5171, 0);
  Anime_set(t, 40, 256);
  t->basePriority = 0xE0F0;
  t->drawPriority = q->drawPriority;
  Obj_flip_parent(t);
  Obj_at_parent(t, static_cast<int16_t>(Faces_right(q) ? 16 : -16), kFrontY[tilt & 7]);
  Task_enter(t, effectStep);
}

void Tk75_Back_Effect_Task(TASK* t) {
  TASK* q = t->parent;
  const int8_t tilt = pod(q)->tilt;
  const uint8_t a = kLaunchAngle[tilt & 7];
  Obj_set(t, kEffectBank);
  Pal_set(t, 5171, 0);
  Anime_set(t, 41, 256);
  t->basePriority = kBlastPriority;
  t->drawPriority = q->drawPriority;
  Obj_flip_parent(t);
  Obj_at_parent(t, static_cast<int16_t>(Faces_right(q) ? -11 : 11), kBackY[tilt & 7]);
  // 1.25 pixels a frame away from the nose. For a launch angle of 8 it is 128 - 8 = 120 facing
  // right and 8 facing left, the same slope mirrored.
  Polar_vel(0x14000, Faces_right(q) ? static_cast<uint8_t>(128 - a) : a, &t->posLink->vx, &t->posLink->vy);
  Task_enter(t, effectStep);
}

void Tk75_Bomb_Task(TASK* t) {
  TK75_BOMB_WORK* b = bomb(t);
  Enemy_se(kSeBomb);
  Pal_set(t, 5207, 0);
  Obj_set(t, kShotBank);
  Anime_set(t, 41, 256);
  t->basePriority = 0x1110;
  t->drawPriority = 0x110F;
  Obj_stop(t);
  // Negative because y grows upwards. The level value counts 256ths of a pixel: 0x20 becomes
  // 0x2000, an eighth of a pixel more fall speed each frame.
  b->gravity = Neg32(Shl32(Level_value(t, kTk75BombGravityLevel), 8));
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk75BombHitPointsLevel));
  t->hitDef = &kBombBody;
  Hit_no_score(t);
  t->drawFlags |= kDigBit;
  b->priorityTimer = 30;
  player::Water_wade_0(t);
  Task_enter(t, bombStep);
}

void Tk75_Bomb_Smoke_Task(TASK* t) {
  Pal_set(t, 5171, 0);
  Obj_set(t, kEffectBank);
  Anime_set(t, 42, 256);
  t->basePriority = 0x1000;
  t->drawPriority = 0x1001;
  Task_enter(t, bombSmokeStep);
}

void Tk75_install() {
  // Has to run before a gunship dies, as dyingStep starts both bursts by the tables' handles,
  // which are 0 until then.
  Rush_table_install(gTrail, kTrailNames);
  Rush_table_install(gBurst, kBurstNames);
  Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], nullptr);
}

}  // namespace enemy_vehicle

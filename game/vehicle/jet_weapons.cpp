// The jet's weapons, its pilot's view and its effects.
#include "game/vehicle/jet_weapons.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/player/player_body.h"
#include "game/player/player_grenade.h"
#include "game/player/player_work.h"
#include "game/vehicle/hary.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"

namespace vehicle {

namespace {

constexpr uint16_t kFxBank = 24, kMissileBank = 22, kWreckBank = 23, kHandBank = 1, kViewBank = 39;
constexpr uint16_t kEffectPriority = 0xE0ED, kStormPriority = 0x1001;
constexpr uint16_t kPilotPalettes[6] = {4096, 4104, 4112, 4120, 4141, 4147};
constexpr uint16_t kHandAnims[6] = {13, 14, 15, 16, 39, 40};
constexpr int16_t kSoundMissile = 103, kSoundMissileEnd = 64;
constexpr uint32_t kDebugInfiniteBombs = 0x400;

// The box reaches 320 px along x. missileStep runs this attack to find a target, which it then
// reads from Hit_victim_max_hp.
const ATTACK_DEF kSensor{{0, -24, 320, 64}, 13, 0, 6, 0, nullptr};
// The front edge stays at 12 px in each entry (-16 + 28, -64 + 76) while the back edge moves 16 px
// further out per entry. missileStep picks the entry by speed, so a fast missile's box also covers
// the stretch it crossed during the frame.
const ATTACK_DEF kMissileBySpeed[4] = {
    {{-16, 4, 28, 7}, 13, 28, 6, 200, nullptr},
    {{-32, 4, 44, 7}, 13, 28, 6, 200, nullptr},
    {{-48, 4, 60, 7}, 13, 28, 6, 200, nullptr},
    {{-64, 4, 76, 7}, 13, 28, 6, 200, nullptr},
};
const int16_t kMissileOutBox[4] = {-48, -32, 96, 64};
const int16_t kHatchOutBox[4] = {-16, 0, 32, 32};

// One layout serves the effect tasks here, so a field can mean different things in different
// tasks. They take started == 0 as their first frame, which needs a zeroed work area when a task
// is made.
struct FX_WORK {
  uint8_t started;
  // In the missile it holds animation variable 5; nonzero turns the steering on.
  uint8_t state;      // the view's jet state; the afterburner's code
  uint8_t character;  // the view's and the hand's
  uint8_t counted;    // the downwash: counted on its jet
  int16_t height;     // the missile smoke's
  uint16_t spare;
  TASK_ANIME second;  // the afterburner's second flame
};

FX_WORK* fx(TASK* t) { return Task_work<FX_WORK>(t); }
uint16_t pc(uint8_t character) { return kPilotPalettes[character < 6 ? character : 0]; }

// The jet a child stands on, while it lives.
TASK* jetOf(TASK* t) { return Task_parent_alive(t) && t->parent ? t->parent : nullptr; }

void look(TASK* t, uint16_t bank, uint16_t anim, uint16_t palette, uint16_t priority) {
  Obj_set(t, bank);
  Pal_set(t, palette, 0);
  Vehicle_priority(t, priority);
  Anime_set(t, anim, 256);
}

// Reads the anchor anew at each call, so an effect that calls it every frame follows the jet as
// the anchor shifts. The offset is applied to the task's parent, so jet must be that parent.
void atAnchor(TASK* t, TASK* jet, int16_t dx = 0, int16_t dy = 0) {
  const HARY_WORK* w = Hary_work(jet);
  Obj_at_parent(t, static_cast<int16_t>(w->anchorX + dx), static_cast<int16_t>(w->anchorY + dy));
}

// A one-shot at its place (or its jet's anchor), ending with its animation.
void oneShot(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Turns the missile's own task into the explosion instead of making a new one: its palettes are
// released, then the effect found by name takes over the step. Without that effect the task just
// ends.
void missileEnd(TASK* t) {
  Se_req(kSoundMissileEnd, 0);
  Pal_release(t);
  Vehicle_priority(t, kEffectPriority);
  Vehicle_note(t, "Missile_burst");
  if (TaskFn boom = Vehicle_effect("EFECT_BOMB3X4")) {
    // Set before the call, so a further step that the effect installs for itself is not
    // overwritten.
    t->step = boom;
    boom(t);
    return;
  }
  Task_exit(t);
}

// The big form, for a hit or a wall, makes two offset smokes and a separate large one. The small
// form, for the ground, makes one smoke. Both end in missileEnd.
void missileBurst(TASK* t, bool big) {
  if (big) {
    Smoke_3x4_start(t, Px(32), Px(24), 7);
    Smoke_3x4_start(t, Px(26), Px(3), 6);
    TASK* s = Task_make(&Object_Parent, Smoke_5x7_task, 48, "Smoke_5x7_task");
    if (s != &DummyTask) Obj_copy_pos(t, s, 0, 0);
  } else {
    Smoke_3x4_start(t, 0, 0, 0);
  }
  missileEnd(t);
}

// Steers, moves, then tests for a hit at the new position. The animation runs after that and may
// change the speed used in the next frame, and a puff of smoke is left behind in each frame that
// gets this far.
void missileStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  FX_WORK* w = fx(t);
  Vehicle_note(t, "Missile");
  if (w->state) {
    Hit_attack(t, &kSensor);
    if (TASK* target = Hit_victim_max_hp) {
      int32_t cx = 0, cy = 0;
      Obj_target_point(target, &cx, &cy);
      const int16_t dy = static_cast<int16_t>(cy - Int16of(p.absY) - 8);
      // The missile levels out when the target point is 8 px above its origin, close to the middle
      // of its attack box. With the point 40 px above, dy is 32 and vy grows by 2 px. The shift
      // rounds down, so dy from 0 to 15 adds nothing while -1 already subtracts 1 px.
      p.vy = Add32(p.vy, Px(dy >> 4));
    }
  }
  Obj_move(t);
  const int speed = Int16of(Abs32(p.vx)) >> 4;
  // At 20 px a frame the index is 1 and at 40 it is 2; from 48 px up the last entry is used.
  const uint16_t key = Hit_attack(t, &kMissileBySpeed[speed > 3 ? 3 : speed]);
  // Tested before the ground, so a missile that meets an enemy or wall and the ground in the same
  // frame makes the big burst.
  if (key || (t->drawFlags2 & kWallHit)) return missileBurst(t, true);
  if (t->drawFlags & kOnGround) return missileBurst(t, false);
  // animeVars is shared by the tasks, so the missile's values go in just before Anime_exec and are
  // copied back right after it. This is how the animation script sets the speed, the smoke height
  // and the switch for steering.
  int32_t* v = Game_Work.animeVars;
  v[2] = w->height;
  v[3] = p.vx;
  v[4] = p.vy;
  v[5] = w->state;
  Anime_exec(t);
  w->height = static_cast<int16_t>(v[2]);
  p.vx = v[3];
  p.vy = v[4];
  w->state = static_cast<uint8_t>(v[5]);
  TASK* smoke = Task_make(t, MSL_SMOKE_TASK, 48, "MSL_SMOKE_TASK");
  if (smoke != &DummyTask) {
    Obj_copy_pos(t, smoke, static_cast<int16_t>((t->drawFlags & kMirrored) ? 16 : -16), w->height);
    Obj_set_flip(t, smoke);
    smoke->posLink->vy = p.vy;
    // Starts at minus twice the missile's speed; MSL_SMOKE_TASK then pulls it toward its settling
    // speed.
    smoke->posLink->vx = Neg32(Mul32(p.vx, 2));
  }
  if (Screen_out_dir(t, kMissileOutBox)) Task_exit(t);
}

// Takes its count off the jet when the animation ends, which lets Jet_downwash make the next one.
// The counted flag and the zero test keep the count from being lowered by an effect that did not
// raise it, or from wrapping.
void stormStep(TASK* t) {
  FX_WORK* w = fx(t);
  TASK* jet = jetOf(t);
  Pos_update(t);
  if (!Anime_exec(t)) return;
  if (jet && w->counted && Hary_work(jet)->storms) --Hary_work(jet)->storms;
  Task_exit(t);
}

// One task runs two flames: its own animation, then the copy in second, placed 6 px further along
// x. Tilt moves them in opposite directions: in row 0 the first is 2 px up and the second 2 px
// down.
void afterburnerDraw(TASK* t, TASK* jet) {
  FX_WORK* w = fx(t);
  const HARY_WORK* j = Hary_work(jet);
  static constexpr int8_t kLift[5] = {2, 1, 0, -1, -2};
  const int8_t a = kLift[j->tiltRow < 5 ? j->tiltRow : 2];
  t->basePriority = jet->basePriority;
  t->drawPriority = static_cast<int16_t>(jet->drawPriority - 1);
  Game_Work.animeVars[0] = j->tiltCol;
  atAnchor(t, jet, 0, a);
  const uint8_t ended = Anime_exec(t);
  atAnchor(t, jet, 6, static_cast<int16_t>(-a));
  // Loaded again because the first flame's animation has run on the shared variables in between.
  Game_Work.animeVars[0] = j->tiltCol;
  Anime_run(t, &w->second);
  if (ended && w->state == 1) w->state = 2;
}

}  // namespace

void MISSILE_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kMissileBank);
    Anime_set(t, 88, 256);
    Pal_set(t, 14, 0);
    Pal_set(t, 15, 0);
    t->palSlot = t->slotList[0];
    t->basePriority = static_cast<uint16_t>(t->basePriority - 1);
    t->drawPriority = static_cast<int16_t>(t->drawPriority - 1);
    t->drawFlags |= 0x08;
    Obj_stop(t);
    w->state = 0;
    Se_req(kSoundMissile, 0);
    t->step = missileStep;
  }
  // The new missile also moves in its first frame; from then on missileStep is the step, so the
  // set-up is not reached again.
  missileStep(t);
}

void MSL_SMOKE_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    look(t, kFxBank, 194, 892, t->basePriority);
  }
  TASK_POS& p = *t->posLink;
  // jetOf just returns the living parent, which here is the missile.
  if (TASK* missile = jetOf(t)) {
    const int16_t dy = static_cast<int16_t>((Int16of(missile->posLink->absY) - Int16of(p.absY) + 8) >> 3);
    p.vy = Px(dy);
    // Halves the gap to the missile's reversed speed less 7 px. For a missile at 16 px the goal is
    // -23, and the smoke goes from -32 to -27.5 to -25.25.
    p.vx = Add32(p.vx, Sub32(Sub32(Neg32(missile->posLink->vx), p.vx), Px(7)) >> 1);
  } else {
    p.vy >>= 1;
    // With the missile gone the speed swings and dies down toward -16/3 px: from -24 it becomes 4,
    // then -10.
    p.vx = Sub32(Neg32(p.vx), Px(16)) >> 1;
  }
  Pos_move(t);
  const bool leftOfView = Int16of(p.absX) - Int16of(Camera_x) < View.visibleLeft - 16;
  if (Anime_exec(t) || leftOfView) Task_exit(t);
}

void MISSILE_EFCT_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  TASK* jet = t->parent;
  if (!w->started) {
    w->started = 255;
    look(t, kFxBank, 193, 15, jet->basePriority);
    t->drawPriority = jet->drawPriority;
    Obj_at_parent(t, 0, static_cast<int16_t>((Rand_get() & 3) - 1));
  }
  if (!jetOf(t)) Task_exit(t);
  oneShot(t);
}

void GRENADE_HAND_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  TASK* jet = jetOf(t);
  int n = -1;
  // The lines below use jet without a test, so they rely on Task_exit not returning. The hand also
  // ends when the seat is empty or another character sits there.
  if (!jet || !Pchr_ride_find_parent(t, &n) || Hary_work(jet)->riderChar != w->character) Task_exit(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kHandBank);
    Pal_set(t, pc(w->character), 0);
    Anime_set(t, kHandAnims[w->character < 6 ? w->character : 0], 256);
  }
  Obj_set_flip(jet, t);
  t->basePriority = jet->basePriority;
  t->drawPriority = static_cast<int16_t>(jet->drawPriority - 2);
  Obj_at_parent(t, 10, 27);
  if (Anime_exec(t)) {
    // Ends the 255 that Jet_grenade_throw set for as long as the hand plays.
    Hary_work(jet)->cooldown = 0;
    Task_exit(t);
  }
}

void PHAR_PLAYER_VIEW_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    // 255 matches no jet state and no character, so the first frame takes the full set-up below.
    w->state = w->character = 255;
  }
  TASK* jet = jetOf(t);
  if (!jet) Task_exit(t);
  const HARY_WORK* j = Hary_work(jet);
  // The rider's character and weapon are read only on a change of state, so the jet must have its
  // rider filled in by the time stateCode changes.
  if (j->stateCode != w->state) {
    w->state = j->stateCode;
    if (w->state == kJetParked) {
      Disp_off(t);
      return;
    }
    const uint8_t ch = j->riderChar;
    Obj_set(t, static_cast<uint16_t>(kViewBank + (ch < 6 ? ch : 0)));
    if (ch != w->character) {
      Pal_release(t);
      Pal_set(t, pc(ch), 0);
      w->character = ch;
    }
    uint16_t anim = 4;
    if (w->state == kJetBoarding) anim = player::Player_weapon_of(j->rider) != 0 ? 3 : 2;
    if (w->state == kJetFlying) anim = 5;
    if (w->state == kJetHovering) anim = 6;
    Anime_set(t, anim, 256);
    Disp_on(t);
  }
  if (w->state == kJetParked) return;
  t->basePriority = jet->basePriority;
  t->drawPriority = jet->drawPriority;
  atAnchor(t, jet);
  const bool hatch = w->state == kJetBoarding || w->state == kJetLanded;
  // While boarding or landed the pilot's animation follows the hatch through variable 1; in the
  // air it follows the jet's sprite through variable 0.
  Game_Work.animeVars[hatch ? 1 : 0] = hatch ? j->hatch : j->sprite;
  Anime_exec(t);
}

void AFTERBURNER_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    w->state = 2;
    Obj_set(t, kFxBank);
    Pal_set(t, 15, 0);
  }
  TASK* jet = jetOf(t);
  if (!jet) Task_exit(t);
  const uint8_t asked = Hary_work(jet)->afterburner;
  const uint8_t was = w->state;
  // Off only turns on; on goes out or off; going out turns on or off.
  if (asked != was && !(was == 2 && asked == 1)) {
    // Being off and asked for 1 does not get here. That keeps a parked jet dark after the set-up,
    // and keeps the dying flame from starting over once afterburnerDraw has moved it from 1 to 2
    // while the jet still asks for 1.
    w->state = asked;
    if (asked == 0) {
      Anime_set(t, 197, 256);
      // Copies the animation just started, so both flames begin on the same frame.
      w->second = t->anime;
    }
    if (asked == 1) {
      Anime_set(t, 199, 256);
      w->second = t->anime;
    }
  }
  if (w->state == 2) return;
  afterburnerDraw(t, jet);
}

void STORM_EFCT_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    look(t, kFxBank, 195, 45, kStormPriority);
    if (TASK* jet = jetOf(t)) {
      ++Hary_work(jet)->storms;
      w->counted = 255;
    }
  }
  stormStep(t);
}

void TAKEOFF_EFCT_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    look(t, kFxBank, 93, 516, kEffectPriority);
  }
  oneShot(t);
}

void BREAK_HATCH_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  TASK_POS& p = *t->posLink;
  if (!w->started) {
    w->started = 255;
    look(t, kJetBank, 24, 15, kEffectPriority);
    p.vx = Px(-10);
    p.vy = Px(6);
  }
  // Drag takes 1/64 of the sideways speed per frame and gravity 0x5000, or 0.3125 px. Starting at
  // 6 px up, the cover begins to fall in its 20th frame.
  p.vx = Sub32(p.vx, p.vx / 64);
  p.vy = Sub32(p.vy, 0x5000);
  Pos_move(t);
  Anime_exec(t);
  if (Screen_out(t, kHatchOutBox)) Task_exit(t);
}

void EXIT_EFCT_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  TASK* jet = jetOf(t);
  if (!jet) Task_exit(t);
  if (!w->started) {
    w->started = 255;
    look(t, kFxBank, 196, 15, jet->basePriority);
  }
  t->drawPriority = static_cast<int16_t>(jet->drawPriority - 1);
  atAnchor(t, jet);
  oneShot(t);
}

void HATCH_EFCT_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  TASK* jet = jetOf(t);
  if (!jet) Task_exit(t);
  if (!w->started) {
    w->started = 255;
    look(t, kJetBank, 23, 15, jet->basePriority);
  }
  t->drawPriority = jet->drawPriority;
  atAnchor(t, jet);
  oneShot(t);
}

void EXP_TASK(TASK* t) {
  FX_WORK* w = fx(t);
  if (!w->started) {
    w->started = 255;
    look(t, kWreckBank, 22, 867, kEffectPriority);
  }
  Vehicle_note(t, "Jet_exp");
  Obj_map_check(t);
  if (Anime_exec(t)) Task_exit(t);
}

void Jet_missile_fire(TASK* jet) {
  HARY_WORK* w = Hary_work(jet);
  if (!Pchr_ride_bomb_use(w->rider)) return;
  // The missile hangs under Object_Parent and so outlives the jet, while the effect made below is
  // the jet's child and ends with it.
  TASK* m = Task_make(&Object_Parent, MISSILE_TASK, 16, "MISSILE_TASK");
  if (m == &DummyTask) return;
  m->attackFlags = static_cast<uint8_t>(jet->attackFlags & 3);
  Obj_set_child(jet, m, 0, 0);
  Task_make(jet, MISSILE_EFCT_TASK, 48, "MISSILE_EFCT_TASK");
  w->cooldown = 32;
  w->fireTimer = 0;
}

void Jet_grenade_throw(TASK* jet) {
  HARY_WORK* w = Hary_work(jet);
  if (!player::Player_can_throw(w->rider)) return;
  // Made before the bomb count is looked at, so the throwing motion plays even when there is no
  // grenade left to throw.
  TASK* hand = Task_make(jet, GRENADE_HAND_TASK, 16, "GRENADE_HAND_TASK");
  w->fireTimer = 0;
  if (hand == &DummyTask) {
    // Without a hand nothing would clear a cooldown of 255, so it is set to 0 here.
    w->cooldown = 0;
  } else {
    // Must be filled in before the hand's first step, which ends the hand if this differs from the
    // rider's character.
    fx(hand)->character = w->riderChar;
    w->cooldown = 255;
  }
  uint8_t kind = 0, count = 0;
  player::Player_bomb_get(w->rider, &kind, &count);
  if (count == 0 && !(Debug_flags & kDebugInfiniteBombs)) return;
  TASK* g = player::Player_grenade_throw(jet, w->rider, 14, 31);
  if (g != &DummyTask) Obj_set_flip(jet, g);
}

void Jet_downwash(TASK* jet) {
  HARY_WORK* w = Hary_work(jet);
  if ((jet->drawFlags & kOnGround) || w->storms != 0) return;
  if (!Map_ground_below_pl(jet, -32) || Map_regs.cls == 1) return;
  // Uses the distance that the ground search above left in Map_regs. Ground 40 px down puts the
  // effect at y -40 from the jet.
  const int16_t below = static_cast<int16_t>(std::abs(Map_regs.distance));
  TASK* s = Task_make(jet, STORM_EFCT_TASK, 48, "STORM_EFCT_TASK");
  if (s != &DummyTask) Obj_copy_pos(jet, s, -8, static_cast<int16_t>(-below));
}

void Jet_takeoff_effect(TASK* jet) {
  TASK* e = Task_make(&Object_Parent, TAKEOFF_EFCT_TASK, 48, "TAKEOFF_EFCT_TASK");
  if (e != &DummyTask) Obj_copy_pos(jet, e, -8, 0);
}

void Jet_hatch_thrown(TASK* jet) {
  const HARY_WORK* w = Hary_work(jet);
  TASK* cover = Task_make(&Object_Parent, BREAK_HATCH_TASK, 48, "BREAK_HATCH_TASK");
  if (cover != &DummyTask) Obj_copy_pos(jet, cover, w->anchorX, w->anchorY);
  Task_make(jet, EXIT_EFCT_TASK, 48, "EXIT_EFCT_TASK");
}

void Jet_wreck(TASK* jet) {
  TASK* e = Task_make(&Object_Parent, EXP_TASK, 48, "EXP_TASK");
  if (e != &DummyTask) Obj_copy_pos(jet, e, 0, 16);
}

}  // namespace vehicle

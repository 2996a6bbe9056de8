// The bats (ids 0x2f-0x32): flocks, swarms, waypoint flyers and the large bat.
#include "game/soldier/tk205.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

constexpr uint16_t kBatPriority = 0xe0ed;
constexpr uint16_t kPotPriority = 0x8820;
constexpr int kFlockSlots = 5;
constexpr uint8_t kExplosiveKind = 7;  // the damage kind that takes each pair's second animation

const HIT_DEF kFlockBody{6, 2, nullptr, 0, 0, {-4, -2, 8, 12}, nullptr};
const HIT_DEF kBatBody{6, 2, nullptr, 0, 0, {-8, -2, 16, 12}, nullptr};
const HIT_DEF kCarrierBody{6, 2, nullptr, 0, 0, {-8, -10, 16, 20}, nullptr};
const HIT_DEF kSensorBox{0, 2, nullptr, 0, 0, {-32, -32, 64, 64}, nullptr};
const HIT_BOX kGoldTouch{-8, -2, 16, 12};
const int16_t kOutBox[4] = {-32, -16, 64, 32};

// A golden bat's score, 30000 (the packed digits of the record's halves 0, 3).
const uint32_t kGoldScore = 0x00030000;

// The two pot kinds: palettes carried (gore hidden), of the pot, broken; the
// falling and breaking attacks.
struct PotKind {
  uint16_t carried, carriedHidden, pot, broken;
  ATTACK_DEF falling, breaking;
};
const PotKind kPots[2] = {
    {322, 5344, 323, 2619, {{-3, 4, 6, 8}, 19, 28, 1, 16, nullptr}, {{-4, 0, 9, 59}, 19, 28, 1, 16, nullptr}},
    {2617, 5344, 2616, 2618, {{-3, 4, 6, 8}, 18, 28, 1, 16, nullptr}, {{-4, 0, 9, 59}, 18, 28, 1, 16, nullptr}},
};

bool gFlockNoted = false;
bool gPotNoted = false;

TK205_WORK* work(TASK* t) { return Task_work<TK205_WORK>(t); }

// For a small positive count this equals whole pixels in 16.16: 3 becomes 0x30000. -3 becomes
// 0xFFFDFFFF, about -2 px, and -1 stays practically 0.
uint32_t rotate16(uint32_t v) { return v << 16 | v >> 16; }

int16_t ix(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t iy(const TASK* t) { return Int16of(t->posLink->absY); }

void face(TASK* t, bool towardLargerX) {
  if (towardLargerX)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
}

bool explosive(const TK205_WORK* w) { return w->lastDamage == kExplosiveKind; }

// Velocity toward (x, y) at the 16.16 speed.
void velocityToward(TASK* t, int16_t x, int16_t y, int32_t speed) {
  const uint8_t a = Atan_get(static_cast<int16_t>(x - ix(t)), static_cast<int16_t>(y - iy(t)));
  Polar_vel(speed, a, &t->posLink->vx, &t->posLink->vy);
}

// The random pick of a flapping phase (animations 2-4).
void flap(TASK* t) { Anime_set(t, 2 + Rand_range(3), 256); }

// The frame routine of every state: a golden bat touched by a player gives
// its score and goes; then the animation steps. 1 when it has ended.
uint8_t frameRoutine(TASK* t) {
  TK205_WORK* w = work(t);
  if (w->flags & kBatGolden) {
    if (const uint8_t n = Item_touch_player(t, &kGoldTouch)) {
      Item_score_give(&kGoldScore, n);
      Task_exit_tree(t);
    }
  }
  // animeVars is shared with other tasks; the rifle soldier keeps his ground speed in slot 1. The
  // bat's own value is therefore put back before each Anime_exec.
  Game_Work.animeVars[1] = w->animVar1;
  return Anime_exec(t);
}

// 1 when the bat has been killed; a hit's damage kind is kept.
bool hitTest(TASK* t) {
  if (Hit_regist(t)) {
    work(t)->lastDamage = t->hitStrength;
    t->hitStrength = 0;
  }
  return t->drawFlags2 & kKilled;
}

void outTest(TASK* t) {
  if (Screen_out_dir(t, kOutBox)) Task_exit_tree(t);
}

void commonSetup(TASK* t, uint8_t kind) {
  TK205_WORK* w = work(t);
  w->kind = kind;
  if (w->words[0]) {
    Pal_set(t, 183, 0);
    w->flags |= kBatGolden;
  } else {
    Pal_set(t, 148, 0);
  }
  t->basePriority = kBatPriority;
  t->drawPriority = static_cast<int16_t>(kBatPriority);
  t->hitDef = kind == 0 ? &kFlockBody : &kBatBody;
  t->hitPoints = static_cast<int16_t>(Level_value(t, kTk205HitPointsLevel));
}

// ---- death ----

void lyingStep(TASK* t) {
  TK205_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (t->drawFlags & kOnGround) {
    p.vx = p.vy = 0;
    // twitchX wanders between 0 and 16 in steps of up to 3, and the jerking stops for good at 0. A
    // still bat starts at 255, where any step lands above 16 and is replaced by 0, so it does not
    // slide sideways.
    if (w->twitchX) {
      int s = Rand_range(7) - 3;
      if (w->twitchX + s < 0 || w->twitchX + s > 16) s = 0;
      w->twitchX = static_cast<uint8_t>(w->twitchX + s);
      // The step's 32 bits rotated by 16: a negative step comes out just
      // under a pixel weaker.
      p.vx = static_cast<int32_t>(rotate16(static_cast<uint32_t>(s)));
      // c is a hop of 0 or 1 px: -1 wraps to 65535 and is cut to 0, as is 2 or more. twitchY adds
      // up the hops, and at 3 every draw gives 2 or more, so a body hops at most three times.
      uint16_t c = static_cast<uint16_t>(w->twitchY + static_cast<uint16_t>(Rand_range(3) - 1));
      if (c >= 2) c = 0;
      w->twitchY = static_cast<uint8_t>(w->twitchY + c);
      p.vy = static_cast<int32_t>(rotate16(c));
    }
    Obj_move(t);
  } else {
    // A hop lasts one frame: once off the ground, its upward and sideways speeds are dropped and
    // gravity brings the body back.
    if (p.vy > 0) p.vy = 0;
    p.vx = 0;
    Obj_move_gravity(t);
  }
  frameRoutine(t);
  ++w->lying;
  if (w->lying == 40) t->drawFlags2 |= 0x08;  // drawn on even frames only
  if (w->lying > 80) Task_exit_tree(t);
}

void fallStep(TASK* t) {
  TK205_WORK* w = work(t);
  Obj_move_gravity(t);
  if (t->drawFlags & kOnGround) {
    Soldier_state_note(t, "Tk205_lying");
    Anime_set(t, explosive(w) ? 10 : 7, 512);
    const bool twitches = Rand_range(3) == 0;
    w->twitchX = twitches ? 8 : 255;
    w->twitchY = 0;
    w->lying = 0;
    t->step = lyingStep;
  }
  frameRoutine(t);
}

void hitStep(TASK* t) {
  TK205_WORK* w = work(t);
  if (frameRoutine(t)) {
    Soldier_state_note(t, "Tk205_falling");
    Anime_set(t, explosive(w) ? 9 : 6, 256);
    t->posLink->vx = t->posLink->vy = 0;
    t->step = fallStep;
  }
}

// Three stages follow, hit, fall and lying, with animations 5, 6, 7, or 8, 9, 10 after an
// explosive hit. Clearing hitDef takes the bat out of further hits. hitStep runs at once, so
// callers return directly after die().
void die(TASK* t) {
  Soldier_state_note(t, "Tk205_die");
  Spawn_group_leave(t);
  Se_req(162, 0);
  t->hitDef = nullptr;
  Anime_set(t, explosive(work(t)) ? 8 : 5, 256);
  t->step = hitStep;
  hitStep(t);
}

// ---- the flock ----

void flockStep(TASK* t) {
  // The vertical speed lives in the work area and gains 0x1400 a frame, which turns the dive into
  // a climb. Slot 0 starts at -0x8000 and dives for 7 frames; slot 4 starts at -0x20000 and dives
  // for 26, so the bats fan out.
  TK205_WORK* w = work(t);
  t->posLink->vy = w->vy;
  w->vy = Add32(w->vy, 0x1400);
  if (hitTest(t)) return die(t);
  Pos_move(t);
  outTest(t);
  frameRoutine(t);
}

// ---- swarm members and waypoint bats ----

void fly(TASK* t);
void scatter(TASK* t);

void roostStep(TASK* t) {
  TK205_WORK* w = work(t);
  Obj_map_check(t);
  if (frameRoutine(t)) Anime_set(t, 11, 256);
  if (--w->idle < 0) {
    w->idle = static_cast<int16_t>(80 + Rand_range(220));
    Anime_set(t, Rand_range(2) ? 13 : 12, 256);
  }
  outTest(t);
  if (hitTest(t)) return die(t);
  // Kind 2 without pauses leaves on its first roosting frame. With pauses it counts out the timer,
  // set to 120 at set-up and afterwards by fly().
  if (w->kind == 2) {
    if (!(w->flags & kBatPauses)) return fly(t);
    if (--w->timer < 0) return fly(t);
  }
  // Stage progress passing the mark wakes the bat once: no 32-bit value exceeds 0xFFFFFFFF, so the
  // mark cannot fire again.
  if (static_cast<uint32_t>(Game_Work.stageProgress) > w->wakeMark) {
    w->wakeMark = 0xFFFFFFFFu;
    fly(t);
  }
}

void roost(TASK* t) {
  Soldier_state_note(t, __func__);
  TK205_WORK* w = work(t);
  t->groundSpeed = 0;
  t->posLink->vx = t->posLink->vy = 0;
  face(t, false);
  Anime_set(t, 11, 256);
  w->idle = static_cast<int16_t>(80 + Rand_range(220));
  t->step = roostStep;
}

// The parent's work is used only while the parent runs and its work area is large enough to be a
// TK205_WORK. On nullptr flyStep leaves the velocity alone and the member flies straight on.
TK205_WORK* controller(TASK* t) {
  TASK* c = t->parent;
  return c && c->step != Task_idle && c->workSize >= sizeof(TK205_WORK) ? work(c) : nullptr;
}

void flyStep(TASK* t) {
  TK205_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (w->kind == 1) {
    TK205_WORK* c = controller(t);
    if (const TASK* target = c ? Task_from(c->target) : nullptr) {
      velocityToward(t, ix(target), static_cast<int16_t>(iy(target) + 32), Shl32(w->chaseSpeed, 8));
      if (p.vx) face(t, p.vx > 0);
      const int dx = std::abs(ix(t) - ix(target)), above = iy(t) - iy(target);
      // Within 9 px sideways and up to 49 px above the player, a random 4 px kick makes the bat
      // flutter about him, and the controller is told of a bite.
      if (dx < 10 && above >= 0 && above < 50) {
        int32_t jx = 0, jy = 0;
        Polar_vel(Px(4), static_cast<uint8_t>(Rand_get()), &jx, &jy);
        p.vx = Add32(p.vx, jx);
        p.vy = Add32(p.vy, jy);
        c->bite = 1;
      }
    }
  } else {
    const int16_t wx = w->words[2 * w->slot], wy = w->words[2 * w->slot + 1];
    if (std::abs(ix(t) - wx) <= 2 && std::abs(iy(t) - wy) <= 2) return roost(t);
    uint8_t a = Atan_get(static_cast<int16_t>(wx - ix(t)), static_cast<int16_t>(wy - iy(t)));
    const bool towardLargerX = a < 64 || a > 192;
    // The course is bent by 24 of 256 steps, about 34 degrees, to the same vertical side both
    // ways: 0 becomes 232 and 128 becomes 152. Recomputed each frame, this makes a curved
    // approach.
    a = static_cast<uint8_t>(towardLargerX ? a - 24 : a + 24);
    Polar_vel(Px(1), a, &p.vx, &p.vy);
  }
  Pos_move(t);
  frameRoutine(t);
  outTest(t);
  if (hitTest(t)) return die(t);
  // Set by the bat's sensor child when its box is hit; a bat killed in the same frame has already
  // returned.
  if (t->message[0]) return scatter(t);
}

void fly(TASK* t) {
  Soldier_state_note(t, __func__);
  TK205_WORK* w = work(t);
  flap(t);
  // A message left from before would send the bat scattering on its first flying frame.
  t->message[0] = 0;
  if (w->kind == 2) {
    // Adds 1 or 2 modulo 3, so the next waypoint differs from the current one: from 2 it is 0 or
    // 1. The timer set below is for the rest after arrival.
    w->slot = static_cast<uint8_t>((w->slot + 1 + Rand_range(2)) % 3);
    face(t, w->words[2 * w->slot] > ix(t));
    w->timer = static_cast<int16_t>(60 + Rand_range(61));
  }
  t->step = flyStep;
}

void scatterStep(TASK* t) {
  TK205_WORK* w = work(t);
  t->posLink->vx = w->vx;
  t->posLink->vy = w->vy;
  Pos_move(t);
  frameRoutine(t);
  if (hitTest(t)) return die(t);
  outTest(t);
  // Counting from 7 to below 0 gives 8 frames; at 0x38000, 3.5 px a frame, the bat darts 28 px
  // before it flies again.
  if (--w->scatter < 0) fly(t);
}

void scatter(TASK* t) {
  Soldier_state_note(t, __func__);
  TK205_WORK* w = work(t);
  Polar_vel(0x38000, static_cast<uint8_t>(Rand_range(128)), &w->vx, &w->vy);
  // Any sideways speed turns it toward larger x, either way.
  if (w->vx != 0) face(t, true);
  w->scatter = 7;
  t->step = scatterStep;
}

// ---- the swarm's controller ----

void controllerStep(TASK* t) {
  TK205_WORK* w = work(t);
  if (!Task_has_child(t)) Task_exit(t);
  TASK_POS& p = *t->posLink;
  p.vx = p.vy = 0;
  TASK* target = nullptr;
  if (Player_target(t, &target) == 0 && target) {
    w->target = Task_ref(target);
    velocityToward(t, ix(target), static_cast<int16_t>(iy(target) + 32), Px(2));
  }
  Pos_move(t);
  if (w->timer > 0) --w->timer;
  // At most one splash per 40 to 119 frames, however many members bite. bite is cleared below each
  // frame, so a bite made while the timer runs is not saved up.
  if (w->timer == 0 && w->bite) {
    TASK* b = Task_make_child(t, Tk205_blood_task, 32, "Tk205_blood_task");
    if (b != &DummyTask) work(b)->target = w->target;
    w->timer = static_cast<int16_t>(40 + Rand_range(80));
  }
  w->bite = 0;
}

// ---- the pot carrier ----

void shotDown(TASK* t);

void potMake(TASK* t) {
  TK205_WORK* w = work(t);
  // droppedStep can still lead to shotDown(), which calls this again; the flag keeps it to one pot
  // per carrier. It is set before Task_make, so a failed make is not retried.
  if (w->flags & kBatPotMade) return;
  w->flags |= kBatPotMade;
  TASK* pot = Task_make(&Object_Parent, Tk205_tsubo_task, 32, "Tk205_tsubo_task");
  if (pot == &DummyTask) return;
  Obj_copy_pos(t, pot, 0, -20);
  pot->objectId = t->objectId;
  work(pot)->potKind = w->potKind;
}

// The carried palette gives way to the first one held.
void carriedPaletteOff(TASK* t) {
  if (t->slotsHeld) t->palSlot = t->slotList[0];
}

void droppedStep(TASK* t) {
  if (hitTest(t)) return shotDown(t);
  Pos_move(t);
  frameRoutine(t);
  if (Screen_out_dir(t, kOutBox)) Task_exit(t);
}

void shotDownStep(TASK* t) {
  Pos_move(t);
  if (frameRoutine(t) || Screen_out_dir(t, kOutBox)) Task_exit(t);
}

void shotDown(TASK* t) {
  Soldier_state_note(t, __func__);
  carriedPaletteOff(t);
  potMake(t);
  t->hitDef = nullptr;
  Anime_set(t, 18, 256);
  Spawn_group_leave(t);
  Se_req(162, 0);
  t->step = shotDownStep;
}

// hitDef stays set, unlike in shotDown(): the bat flies on at its last velocity and can still be
// shot.
void drop(TASK* t) {
  Soldier_state_note(t, __func__);
  carriedPaletteOff(t);
  Anime_set(t, 17, 256);
  Spawn_group_leave(t);
  potMake(t);
  t->step = droppedStep;
}

void carrierStep(TASK* t) {
  TK205_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  const int16_t sx = Tk01_screen_x(t);
  // Holds once sx lies more than 120 px inside the left edge and more than 40 px inside the right
  // one; the flag then stays set.
  if (sx - 40 > View_left() + 80 && sx - 40 < View_right() - 80) w->flags |= kBatInView;
  if (w->dropTimer > 0) --w->dropTimer;
  if (hitTest(t)) return shotDown(t);
  TASK* target = nullptr;
  if (Player_target(t, &target) == 0 && target) {
    const int dx = ix(t) - ix(target);
    if (p.vx > 0 && dx >= 48) {
      p.vx = -w->carrierSpeed;
      face(t, false);
    } else if (p.vx < 0 && dx <= -48) {
      p.vx = w->carrierSpeed;
      face(t, true);
    }
    // The first pass within 4 px of the player only arms the timer, for half the level's delay. A
    // later pass with the timer at 0 drops the pot if the bat has been in view; otherwise it
    // starts the delay again.
    if (w->dropTimer == 0 && std::abs(dx) < 5) {
      if ((w->flags & kBatInView) && (w->flags & kBatDropArmed)) return drop(t);
      w->dropTimer = static_cast<int16_t>(Level_value(t, kTk205DropDelayLevel) / 2);
      w->flags |= kBatDropArmed;
    }
  }
  const int16_t y = iy(t);
  // Steers for y 0 at 1.5 px a frame. The 9 px band where it stops is wider than one step, so the
  // bat cannot jump over it and swing back and forth.
  p.vy = y >= -4 && y <= 4 ? 0 : y > 0 ? -0x18000 : 0x18000;
  Pos_move(t);
  frameRoutine(t);
  outTest(t);
}

// ---- the pot ----

void potBreakStep(TASK* t) {
  const PotKind& k = kPots[work(t)->potKind];
  if (Anime_exec(t)) Task_exit(t);
  Hit_attack(t, &k.breaking);
}

void potStep(TASK* t) {
  TK205_WORK* w = work(t);
  const PotKind& k = kPots[w->potKind];
  Obj_move_gravity(t);
  bool broken = t->drawFlags & kOnGround;
  if (!broken) {
    if (Hit_attack(t, &k.falling)) {
      broken = true;
    } else {
      Anime_exec(t);
      if (Screen_out_dir(t, kOutBox)) Task_exit(t);
    }
  }
  if (!broken) return;
  Soldier_state_note(t, "Tk205_pot_break");
  Pal_release(t);
  Pal_set(t, k.broken, 0);
  Anime_set(t, 21, 256);
  t->step = potBreakStep;
  // Run at once so that the taller breaking attack already counts in the frame of impact.
  potBreakStep(t);
}

// A spawn word used as an index, checked: out of range gives `fallback`,
// noted once.
uint16_t checkedWord(const TASK* t, int word, int16_t value, int16_t last, uint16_t fallback, bool* noted) {
  if (value >= 0 && value <= last) return static_cast<uint16_t>(value);
  if (!*noted) {
    *noted = true;
    logPrintf("enemy 0x%x: word %d = %d out of range\n", static_cast<unsigned>(static_cast<uint16_t>(t->objectId)),
              word, value);
  }
  return fallback;
}

}  // namespace

void Tk205_reset_notes() { gFlockNoted = gPotNoted = false; }

void Tk205_A_Task(TASK* task) {
  TK205_WORK* w = work(task);
  int n = w->words[1];
  // A sixth bat would find no free slot.
  if (n > kFlockSlots) {
    if (!gFlockNoted) {
      gFlockNoted = true;
      logPrintf("Tk205: flock of %d, %d made\n", n, kFlockSlots);
    }
    n = kFlockSlots;
  }
  bool taken[kFlockSlots] = {};
  for (int i = 0; i < n; ++i) {
    TASK* b = Task_make_child(task, Tk205a_go, 32, "Tk205a_go");
    if (b == &DummyTask) break;
    Obj_copy_pos(task, b, 0, 0);
    Spawn_group_copy(task, b);
    TK205_WORK* bw = work(b);
    for (int k = 0; k < 6; ++k) bw->words[k] = w->words[k];
    // A random slot, then the next free one, wrapping round: with 3 and 4 taken, a draw of 3 ends
    // at 0. The loop ends because n is at most kFlockSlots.
    int slot = Rand_range(kFlockSlots);
    while (taken[slot]) slot = (slot + 1) % kFlockSlots;
    taken[slot] = true;
    bw->slot = static_cast<uint8_t>(slot);
  }
  Task_exit(task);
}

void Tk205a_go(TASK* task) {
  Soldier_state_note(task, __func__);
  TK205_WORK* w = work(task);
  task->objectId = 0x2f;
  Obj_set(task, kBatBank);
  commonSetup(task, 0);
  w->vy = -0x8000 - 0x6000 * w->slot;
  // In 1/256 px: words[2] plus -240 to 240. A word of 512 gives 272 to 752, or about 1.1 to 2.9 px
  // a frame.
  const int32_t speed = Rand_range(481) + w->words[2] - 240;
  task->posLink->vx = Shl32(speed, 8);
  face(task, speed > 0);
  flap(task);
  task->step = flockStep;
  flockStep(task);
}

void Tk205_B_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  TK205_WORK* w = work(task);
  const int n = w->words[1] > 0 ? w->words[1] : 1;
  for (int i = 0; i < n; ++i) {
    TASK* m = Task_make_child(task, Tk205b_go, 32, "Tk205b_go");
    if (m == &DummyTask) break;
    Obj_copy_pos(task, m, static_cast<int16_t>(Rand_range(17) - 8), static_cast<int16_t>(Rand_range(17) - 8));
    Spawn_group_copy(task, m);
    TK205_WORK* mw = work(m);
    for (int k = 0; k < 6; ++k) mw->words[k] = w->words[k];
    mw->chaseSpeed = static_cast<uint16_t>(256 + Rand_range(257));
  }
  w->bite = 0;
  w->timer = static_cast<int16_t>(40 + Rand_range(80));
  task->step = controllerStep;
  controllerStep(task);
}

void Tk205b_go(TASK* task) {
  TK205_WORK* w = work(task);
  task->objectId = 0x30;
  Obj_set(task, kBatBank);
  Pal_set(task, 5343, 0);
  commonSetup(task, 1);
  // words[3] is in whole pixels of stage progress counted from now, shifted by 16 to match the
  // 16.16 progress.
  w->wakeMark = static_cast<uint32_t>(Game_Work.stageProgress) + (static_cast<uint32_t>(w->words[3]) << 16);
  w->roostOrFly = static_cast<uint16_t>(w->words[2]);
  TASK* s = Task_make_child(task, Tk205_atari_task, 32, "Tk205_atari_task");
  Obj_at_parent(s, 0, 0);
  if (w->roostOrFly == 0)
    roost(task);
  else
    fly(task);
  // roost() and fly() only set the step, so the first frame is run here.
  task->step(task);
}

void Tk205_C_Task(TASK* task) {
  TK205_WORK* w = work(task);
  Obj_set(task, kBatBank);
  // Has to come before the words are rewritten below: words[0] is still the golden mark here, and
  // words[1] still the wake distance.
  commonSetup(task, 2);
  w->timer = 120;
  w->slot = 0;
  w->lastDamage = 0;
  if (w->words[6]) w->flags |= kBatPauses;
  w->wakeMark = static_cast<uint32_t>(Game_Work.stageProgress) + (static_cast<uint32_t>(w->words[1]) << 16);
  const int16_t x = ix(task), y = iy(task);
  const int16_t d[4] = {w->words[2], w->words[3], w->words[4], w->words[5]};
  w->words[0] = x;
  w->words[1] = y;
  // The spawn position is waypoint 0 and the other two are offsets from it: spawned at (100, 50),
  // offsets 40 and -20 give (140, 30).
  w->words[2] = static_cast<int16_t>(x + d[0]);
  w->words[3] = static_cast<int16_t>(y + d[1]);
  w->words[4] = static_cast<int16_t>(x + d[2]);
  w->words[5] = static_cast<int16_t>(y + d[3]);
  roost(task);
  task->step(task);
}

void Tk205_D_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  TK205_WORK* w = work(task);
  task->objectId = 0x32;
  Obj_set(task, kBatBank);
  w->kind = 3;
  w->flags &= static_cast<uint8_t>(~(kBatInView | kBatPotMade | kBatDropArmed));
  w->potKind = checkedWord(task, 1, w->words[1], 1, 0, &gPotNoted);
  w->dropTimer = 0;
  const PotKind& k = kPots[w->potKind];
  Pal_set(task, Gore_hidden() ? k.carriedHidden : k.carried, 0);
  Pal_set(task, k.pot, 0);
  Anime_set(task, 16, 256);
  task->basePriority = kBatPriority;
  task->drawPriority = static_cast<int16_t>(kBatPriority);
  task->hitPoints = static_cast<int16_t>(Level_value(task, kTk205HitPointsLevel));
  task->hitDef = &kCarrierBody;
  Obj_stop(task);
  w->carrierSpeed = Shl32(Level_value(task, kTk205CarrierSpeedLevel), 8);
  const bool right = Tk01_screen_x(task) <= 160;
  task->posLink->vx = right ? w->carrierSpeed : -w->carrierSpeed;
  face(task, right);
  task->step = carrierStep;
  carrierStep(task);
}

void Tk205_atari_task(TASK* task) {
  task->hitPoints = 28672;
  task->hitDef = &kSensorBox;
  // A hit in the 64 px box round the bat is passed on as a message, which flyStep answers with a
  // scatter.
  task->step = [](TASK* t) {
    Pos_update(t);
    Hit_regist(t);
    if (t->hitStrength) {
      t->hitStrength = 0;
      if (t->parent) t->parent->message[0] = 1;
    }
  };
  task->step(task);
}

void Tk205_blood_task(TASK* task) {
  Obj_set(task, 24);
  Pal_set(task, Gore_hidden() ? 954 : 890, 0);
  face(task, Rand_get() & 1);
  if (const TASK* target = Task_from(work(task)->target))
    Obj_copy_pos(const_cast<TASK*>(target), task, static_cast<int16_t>(Rand_get() & 1 ? 12 : -12), 16);
  Anime_set(task, 88, 256);
  task->step = [](TASK* t) {
    if (Anime_exec(t)) Task_exit(t);
  };
}

void Tk205_tsubo_task(TASK* task) {
  Soldier_state_note(task, __func__);
  TK205_WORK* w = work(task);
  if (w->potKind > 1) w->potKind = 0;
  Obj_set(task, kBatBank);
  Obj_stop(task);
  Anime_set(task, 19, 256);
  Pal_set(task, kPots[w->potKind].pot, 0);
  task->basePriority = kPotPriority;
  task->drawPriority = static_cast<int16_t>(kPotPriority);
  task->step = potStep;
  potStep(task);
}

}  // namespace soldier

// The common soldier's per-frame routines: the watched player, the sense bits,
// the preferred screen spot, the attack choice and the frame ends.
#include <bit>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/ladder.h"
#include "game/world/level.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace soldier {

// Supplies the routines a soldier's steps call each frame, all working on the shared TK01_WORK. A
// frame normally ends in Tk01_frame_end, which registers hits, moves the preferred spot, then
// picks a target and refreshes the sense bits. The tests for jumping, ladders, danger and attacks
// only read those bits, so a step that calls them before its frame end acts on what the previous
// frame saw. Tk01_setup must run first, as it scales the timers and places the spot.
const ATTACK_DEF Tk01_Knife_Probe{{-32, 4, 16, 32}, 2, 0, 1, 0, nullptr};
// It has the same box as the probe, so the reach tested beforehand is the reach of the stab.
const ATTACK_DEF Tk01_Knife{{-32, 4, 16, 32}, 2, 28, 1, 16, nullptr};

namespace {

constexpr HIT_BOX kActionBox{-56, 0, 112, 80};
constexpr int16_t kFarOutBox[4] = {-32, -16, 64, 80};

int16_t playerX(int n) { return Int16of(Player_task_get(n)->posLink->absX); }

}  // namespace

int16_t Tk01_screen_x(const TASK* task) {
  return static_cast<int16_t>(Int16of(task->posLink->absX) - Int16of(Camera_x));
}
int16_t Tk01_screen_y(const TASK* task) {
  return static_cast<int16_t>(Int16of(task->posLink->absY) - Int16of(Camera_y));
}
int32_t View_left() { return View.visibleLeft; }
int32_t View_right() { return View.visibleRight; }
int32_t View_bottom() { return View.visibleBottom; }
int32_t View_top() { return View.visibleTop; }
int32_t Tk01_ahead(const TASK* task, int32_t v) { return task->drawFlags & kMirrored ? v : Neg32(v); }

// act_wait and act_reload come in as multipliers in 256ths of the level values and are replaced by
// the scaled results, so a second call would scale them again. Zero selects a default: for
// act_reload it equals a multiplier of 30, as 0x1e00 / 65536 is 30 / 256. The reload then gains 0
// to 7 random frames.
void Tk01_setup(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  task->kindClass = 1;
  Water_wade_2(task);
  const uint32_t delay = Level_value(task, kHeiDelayLevel);
  w->act_wait = w->act_wait ? static_cast<uint8_t>((delay * w->act_wait) >> 8) : static_cast<uint16_t>(delay >> 8);
  const uint32_t reload = Level_value(task, kHeiReloadLevel);
  w->act_reload = static_cast<uint16_t>(w->act_reload ? (reload * w->act_reload) >> 8 : (reload * 0x1e00) >> 16);
  w->act_reload = static_cast<uint16_t>(w->act_reload + (Rand_get() & 7));
  if (w->patience == 0) w->patience = 90;
  Pal_release(task);
  Pal_set(task, kSoldierPalette, 0);
  task->basePriority = kSoldierPriority;
  task->drawPriority = static_cast<int16_t>(kSoldierPriority);
  const int16_t b = w->behaviour;
  // These behaviours keep their placed height and only record whether ground lies below; the
  // others are dropped onto it. Map_regs.cls has to be read straight after the probe that fills
  // it.
  if (b == 0 || b == 7 || b == 8 || b == 9) {
    if (Map_ground_below(task, -1)) task->drawFlags |= kOnGround;
    task->groundAttr = static_cast<uint8_t>(Map_regs.cls);
  } else {
    Obj_drop_ground(task);
  }
  Pos_calc(task->posLink);
  const int16_t sx = Tk01_screen_x(task);
  if (sx < 160) task->drawFlags |= kMirrored;
  // The spot starts a quarter as far from the screen centre as the soldier: at x 0 it is -40 + 160
  // = 120, at x 320 it is 200.
  w->spot_x = static_cast<int32_t>(static_cast<uint32_t>(Px(((sx - 160) >> 2) + 160)) | Rand_get());
  Tk01_spot_step(task, Tk01_spot_follow(task));
  Tk01_target_pick(task);
}

uint8_t Tk01_anime_exec(TASK* task) {
  // animeVars is shared by all tasks, so the values are loaded just before the animation runs and
  // copied back just after. An animation that clears slot 9 takes away the soldier's hit
  // definition.
  int32_t* v = Game_Work.animeVars;
  v[6] = task->message[1];
  v[7] = task->message[0];
  v[8] = task->posLink->vy;
  v[9] = 1;
  const uint8_t end = Anime_exec(task);
  task->message[1] = static_cast<uint8_t>(v[6]);
  task->message[0] = static_cast<uint8_t>(v[7]);
  task->posLink->vy = v[8];
  if (v[9] == 0) task->hitDef = nullptr;
  return end;
}

void Tk01_target_pick(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  const uint8_t mask = Players_in_play();
  if (mask == 0) {
    w->target = -1;
  } else {
    if (mask == 1) {
      w->target = 0;
    } else if (mask == 2) {
      w->target = 1;
    } else {
      const int16_t x = Int16of(task->posLink->absX);
      const int32_t d1 = std::abs(playerX(0) - x), d2 = std::abs(playerX(1) - x);
      int32_t a, b;
      // The current target's distance is divided by 4 and the other's multiplied by 16, which
      // makes switching rare. With target 0 and both players 64 pixels away, a is 16 and b is
      // 1024, so player 1 is chosen only when the draw out of 1040 exceeds 1024. A target of -1 is
      // weighed as if it were player 1.
      if (w->target == 0) {
        a = d1 >> 2;
        b = static_cast<int16_t>(d2 << 4);
      } else {
        a = static_cast<int16_t>(d1 << 4);
        b = d2 >> 2;
      }
      const int32_t r = Rand_range(static_cast<uint16_t>(a + b));
      w->target = b < r ? 1 : 0;
    }
    const int16_t px = playerX(w->target), x = Int16of(task->posLink->absX);
    // The bits are cleared here before Tk01_look_ahead and Tk01_sense add theirs, so neither may
    // run earlier. With no player in play this is skipped, and bits from earlier frames stay set.
    w->sense = 0;
    if (task->drawFlags & kMirrored ? px >= x : px < x) w->sense |= kSenseFacing;
  }
  Tk01_look_ahead(task);
  if (w->ladder_mode == 1) {
    task->drawFlags2 |= kClimbDown | kClimbUp;
  } else if (w->ladder_mode != 0) {
    // One direction is drawn anew each frame, so Tk01_ladder_test and the climbing case of
    // Tk01_jump_test get their chance on about half the frames.
    task->drawFlags2 = static_cast<uint8_t>(task->drawFlags2 & ~(kClimbDown | kClimbUp));
    task->drawFlags2 |= (Rand_get() & 0x8000) ? kClimbDown : kClimbUp;
  }
  Tk01_sense(task);
}

void Tk01_look_ahead(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  if (w->act_wait) --w->act_wait;
  const uint16_t v = Level_value(task, kHeiLookLevel);
  const uint16_t r = Rand_get();
  // Both random bytes must fall below the level value, so the chance is its square: 128 gives one
  // look in four frames, and 256 or more gives one every frame.
  if ((r & 0xff) < v && ((r >> 8) & 0xff) < v) {
    w->sense |= kSenseLooked;
    const int16_t x = static_cast<int16_t>(Tk01_screen_x(task) + Tk01_ahead(task, 48));
    const int16_t y = Tk01_screen_y(task);
    Tk01_danger_note(task, Blast_get(x, y), x, y);
  }
}

void Tk01_sense(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  if (w->patience) --w->patience;
  w->coin = (Rand_get() & 0x8000) ? 0xff : 0;
  const int16_t sx = Tk01_screen_x(task);
  w->sense &= static_cast<uint8_t>(~kSenseOnScreen);
  if (View_left() + 32 < sx && sx < View_right() - 32) w->sense |= kSenseOnScreen;
  if (w->danger) {
    // Danger fades faster while strong and still reaches exactly 0: 200 loses 3 a frame, and
    // anything below 64 loses 1.
    const int16_t d = static_cast<int16_t>(w->danger >> 6);
    w->danger = static_cast<int16_t>(w->danger - (d ? d : 1));
  }
  Map_try_line(task, 0, 32, static_cast<int16_t>(Tk01_ahead(task, 16)), 36);
  // Both map probes report through Map_regs, so these flags must be used before Map_can_walk
  // overwrites them. A ceiling hides the other two high bits.
  uint16_t f = Map_regs.flags;
  if (f & kMapCeiling)
    w->sense |= kSenseHighCeiling;
  else {
    if (f & kMapPassed) w->sense |= kSenseHighPassed;
    if (f & kMapWall) w->sense |= kSenseHighWall;
  }
  Map_can_walk(task, static_cast<int16_t>(Tk01_ahead(task, 8)));
  f = Map_regs.flags;
  if (f & kMapWall) w->sense |= kSenseWallAhead;
  if (!(f & kMapGround)) w->sense |= kSenseLedge;
}

void Tk01_danger_note(TASK* task, uint16_t strength, int16_t x, int16_t y) {
  TK01_WORK* w = Tk01_work(task);
  // Only a stronger danger replaces the noted one, so an equal one keeps the older position. As
  // the stored value fades each frame in Tk01_sense, weaker blasts can be noted later.
  if (strength > static_cast<uint16_t>(w->danger)) {
    w->danger = static_cast<int16_t>(strength);
    w->danger_x = static_cast<int16_t>(x - Int16of(Camera_x));
    w->danger_y = static_cast<int16_t>(y - Int16of(Camera_y));
  }
}

int32_t Tk01_spot_follow(TASK* task) {
  const TK01_WORK* w = Tk01_work(task);
  const int16_t s = Tk01_screen_x(task);
  if (s > View_right() + 32 || s < View_left() - 32) return 0;
  int16_t x[2], y[2];
  uint16_t mask;
  Player_screen_pos(&x[0], &y[0], &x[1], &y[1], &mask);
  if (mask == 0) return Px(x[1]);
  const int16_t sy = Tk01_screen_y(task);
  int32_t r[2];
  for (int p = 0; p < 2; ++p) {
    const int32_t dy = y[p] - sy;
    // The spot aims to stop short of a player by a gap that shrinks when he is above and grows
    // when he is below. At equal height it is 96; 64 pixels above gives 96 - 32 = 64, and 64 below
    // gives 96 + 16 = 112.
    const int32_t q = dy >= 0 ? dy >> 1 : (dy >> 1) >> 1;
    const int32_t gap = std::max<int32_t>(96 - q, 0);
    const int32_t dx = x[p] - (w->spot_x >> 16);
    r[p] = dx >= 0 ? dx - gap : dx + gap;
    // The other player's offset loses a quarter before the larger one wins, which favours the
    // target without ignoring the second player: 54 becomes 41.
    if (p != w->target) r[p] -= r[p] >> 2;
  }
  int32_t v = std::abs(r[0]) >= std::abs(r[1]) ? r[0] : r[1];
  // Inside this small band the offset is halved and reversed, so 20 becomes -10 and the spot sways
  // instead of settling.
  if (v >= -23 && v <= 23) v = (-v) >> 1;
  return Px(v);
}

void Tk01_spot_step(TASK* task, int32_t offset) {
  TK01_WORK* w = Tk01_work(task);
  int32_t pull = 0;
  if (w->spot_x < Px(64))
    pull = Sub32(Px(64), w->spot_x);
  else if (w->spot_x > Px(256))
    pull = Sub32(Px(256), w->spot_x);
  // The phase wraps in 16 bits about every 205 frames. Besides the loss of v / 32, the damping
  // holds a term of about n / 4 that speeds the spot along its present direction while n is
  // positive and brakes it while negative.
  const int32_t n = w->spot_phase + 319;
  w->spot_phase = static_cast<int16_t>(n);
  const int32_t v = w->spot_v;
  const int32_t damp = v < 0 ? Add32(v, Mul32(8, n)) : Sub32(v, Mul32(8, n));
  const int32_t next = Sub32(Ease_floor(v, Add32(offset, pull), 7), damp >> 5);
  w->spot_v = next;
  w->spot_x = Add32(w->spot_x, next);
}

// Returns the number of a randomly chosen set bit in actions. Choosing bit 0 gives 0, the same as
// no action, so that bit only adds a chance of doing nothing.
uint8_t Tk01_action_pick(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  if (w->act_wait != 0 || !(w->sense & kSenseOnScreen) || w->target < 0) return 0;
  TASK* near = nullptr;
  if (Player_target_box(task, &near, &kActionBox) == 0) return 0;
  uint8_t m = w->actions;
  // In the air only bit 1 is left, and a high ceiling removes that one, so both together always
  // give 0.
  if (!(task->drawFlags & kOnGround)) m &= 0x02;
  if (w->sense & kSenseHighCeiling) {
    m &= static_cast<uint8_t>(~0x02);
    if (m == 0) return 0;
    if (w->sense & kSenseLooked) Tk01_danger_note(task, 255, Tk01_screen_x(task), Tk01_screen_y(task));
  }
  if (m == 0) return 0;
  uint16_t n = Rand_range(static_cast<uint16_t>(std::popcount(m)));
  // n counts down over the set bits alone: with m at 0x0a, a draw of 0 returns 1 and a draw of 1
  // returns 3.
  for (uint8_t bit = 0; bit < 8; ++bit) {
    if (!(m & (1u << bit))) continue;
    if (n-- == 0) return bit;
  }
  return 0;
}

uint8_t Tk01_knife_reach(TASK* task) {
  const int16_t sx = Tk01_screen_x(task);
  if (!(View_left() + 48 < sx && sx < View_right() - 48)) return 0;
  return Hit_attack(task, &Tk01_Knife_Probe) ? 1 : 0;
}
uint8_t Tk01_knife_reach_ext(TASK* task) { return Tk01_knife_reach(task); }

uint8_t Tk01_jump_test(TASK* task) {
  const uint8_t s = Tk01_work(task)->sense;
  if ((task->drawFlags2 & kClimbUp) && (s & kSenseHighPassed) && task->groundAngle == 64) return 1;
  // A wall ahead is worth jumping only if the higher probe met neither wall nor ceiling.
  return (s & kSenseWallAhead) && !(s & (kSenseHighWall | kSenseHighCeiling)) ? 1 : 0;
}

uint8_t Tk01_back_test(TASK* task) {
  const TK01_WORK* w = Tk01_work(task);
  if (!(w->options & 1) || !(w->sense & kSenseHighWall)) return 0;
  const bool mirrored = task->drawFlags & kMirrored;
  // True when he moves the way he faces; a speed of 0 counts as moving in the mirrored direction.
  return (task->groundSpeed < 0) != mirrored ? 1 : 0;
}

uint8_t Tk01_danger_test(TASK* task) {
  if (!(Tk01_work(task)->sense & kSenseLooked)) return 0;
  return Blast_get(Tk01_screen_x(task), static_cast<int16_t>(Tk01_screen_y(task) + 32)) >= 64 ? 1 : 0;
}

uint8_t Tk01_idle_test(TASK* task) {
  const int16_t sx = Tk01_screen_x(task);
  return View_left() + 24 <= sx && sx <= View_right() - 24 && Tk01_work(task)->target == -1 ? 1 : 0;
}

uint8_t Tk01_ladder_test(TASK* task) {
  uint8_t half = 0;
  const int16_t id = Ladder_cross_test(task, &half);
  if (id < 0) return 0;
  // The ladder is stored even when no climb follows, so the field alone doesn't mean he is on one.
  Tk01_work(task)->ladder = static_cast<uint8_t>(id);
  if ((task->drawFlags2 & kClimbUp) && (half & 1)) {
    task->step = Tk01_climb_up_start;
    return 1;
  }
  if ((task->drawFlags2 & kClimbDown) && (half & 2)) {
    task->step = Tk01_climb_down_start;
    return 1;
  }
  return 0;
}

// groundSpeed serves as the wanted horizontal speed in the air, so callers must set it before
// leaving the ground.
void Tk01_air_drift(TASK* task) {
  TASK_POS* p = task->posLink;
  p->vy = Ease_floor(p->vy, Px(-16), 5);
  p->vx = Ease_floor(p->vx, task->groundSpeed, 5);
  Obj_move(task);
}

void Tk01_frame_common(TASK* task) {
  // The spot is moved before the new target is picked, so it follows the target chosen on the
  // previous frame.
  Tk01_spot_step(task, Tk01_spot_follow(task));
  if (Screen_out_dir(task, kFarOutBox)) Task_exit(task);
  Tk01_target_pick(task);
}

void Tk01_frame_end(TASK* task) {
  Hit_regist(task);
  if (task->drawFlags2 & kKilled) {
    Hei_death_check(task);
    return;
  }
  Tk01_frame_common(task);
}

void Tk01_frame_end_plain(TASK* task) {
  Hit_regist(task);
  if (task->drawFlags2 & kKilled) {
    Hei_death_plain(task);
    return;
  }
  Tk01_frame_common(task);
}

// ---- animation routines 54-57 ----
void Tk01_face_left(TASK* task, AnimOperands&) { task->drawFlags &= static_cast<uint8_t>(~kMirrored); }
void Tk01_rise_36(TASK* task, AnimOperands&) {
  task->posLink->y = Add32(task->posLink->y, Px(36));
  Pos_calc(task->posLink);
}
void Tk01_sink_36(TASK* task, AnimOperands&) {
  task->posLink->y = Sub32(task->posLink->y, Px(36));
  Pos_calc(task->posLink);
}
void Tk01_knife_hit(TASK* task, AnimOperands&) {
  if (Hit_attack(task, &Tk01_Knife)) Se_req(130, 0);
}

}  // namespace soldier

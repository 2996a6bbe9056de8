// The giant robot: its body and stage sequence, its hands on two-link arms, the shock ring, the face and the rider
// views.
#include "game/vehicle/roots.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/pad.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/ride_kit.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

namespace {

using namespace ride;

constexpr uint16_t kBodyPalette = 4351, kHandPalettes[2] = {4351, 4352}, kBombPalette = 4355;
constexpr uint16_t kEyePalette = 4354, kDomePalette = 4352, kMouthPalette = 4353;
constexpr uint16_t kBodyPriority = 2048, kHandPriority = 0x8810, kBombPriority = 0xE0EF;
constexpr int16_t kSoundTakeOff = 33, kSoundAway = 32, kSoundBomb = 260, kSoundRing = 261;
constexpr int16_t kProtect = 30;
constexpr uint8_t kCooldown = 24;
constexpr int32_t kHandSpeed = 8 << 16;
constexpr int32_t kUpper = 65 << 16, kFore = 57 << 16;
constexpr int kRingPairs = 32;

const HIT_BOX kEntry{24, -67, 32, 96};
const HIT_BOX kBodyBox{16, -35, 48, 64};
const HIT_DEF kHandBox{4, 1, nullptr, 0, 1, {32, -21, 16, 16}, nullptr};
const ATTACK_DEF kBombAttack{{-8, -4, 16, 8}, 8, 8, 6, 30, nullptr};
struct Seat {
  int16_t x, y;
};
constexpr Seat kHandAt[2] = {{80, 32}, {80, 16}};
constexpr Seat kShoulder[2] = {{53, -32}, {-19, -63}};
constexpr Seat kGunAt[2] = {{82, 40}, {5, 0}};
// Used for the seat offered in PROT_HAND_TASK; riddenFrame then renews it at kSeat.
constexpr Seat kFirstSeat[2] = {{21, 21}, {19, 23}};
constexpr Seat kSeat{40, -27};
constexpr uint8_t kHandGuns[2] = {28, 27};

ROOTS_WORK* bw(TASK* t) { return Roots_work(t); }
PROT_HAND_WORK* hw(TASK* t) { return Roots_hand_work(t); }

// Absolute positions, 16.16, into a task on the map's frame.
void placeAt(TASK* t, int32_t x, int32_t y) {
  // The task is put on the map frame at each call, so it may come from any other frame. With the
  // map at -100, an x of 50 is stored as 150. Pos_update makes absX and absY current for the reads
  // that follow.
  TASK_POS& p = *t->posLink;
  p.parent = Pos_ref(&Map_frame);
  p.x = Sub32(x, Map_frame.absX);
  p.y = Sub32(y, Map_frame.absY);
  Pos_update(t);
}

bool anyPlaying() { return hook::Player_playing_mask() != 0; }

// A living player marked killed: the sequence waits for him to come back.
bool aPlayerDown() {
  for (int n = 0; n < 2; ++n) {
    TASK* p = Player_task_get(n);
    if (Task_alive(p) && (p->drawFlags2 & kKilled)) return true;
  }
  return false;
}

// The stage form's walk: each player toward his hand's place.
uint16_t guidance(TASK* player) {
  const int n = player == Player_task_get(1) ? 1 : 0;
  const int16_t x = Int16of(player->posLink->absX);
  // The result is pad bits, 0x8 right and 0x4 left. The first player is sent right below 1880 and
  // left above 1896, and stands still in between; the second does the same around 1912 to 1928.
  const int16_t low = n ? 1912 : 1880, high = n ? 1928 : 1896;
  if (x < low) return 0x8;
  if (x > high) return 0x4;
  return 0;
}

void bodyStep(TASK* t) {
  ROOTS_WORK* w = bw(t);
  TASK_POS& p = *t->posLink;
  if (w->form == 1) {
    // The angles are bytes and wrap at 256. They advance by 3 and 5, about 85 and 51 frames a
    // round, and only cx and sy are used: up to 6 pixels sideways and 4 up or down, out of step.
    w->sway[0] = static_cast<uint8_t>(w->sway[0] + 3);
    w->sway[1] = static_cast<uint8_t>(w->sway[1] + 5);
    int32_t cx = 0, cy = 0, sx = 0, sy = 0;
    Polar_vel(6 << 16, w->sway[0], &cx, &cy);
    Polar_vel(4 << 16, w->sway[1], &sx, &sy);
    // Held in view: its place is the camera's.
    placeAt(t, Add32(Camera_x, Add32(96 << 16, cx)), Add32(Camera_y, Add32(360 << 16, sy)));
  } else if (w->form == 0) {
    switch (w->sequence) {
      case 0:
        Obj_erase_req();
        if (aPlayerDown() || !anyPlaying()) break;
        Play_stop();
        player::Pad_override(0, guidance);
        player::Pad_override(1, guidance);
        Vehicle_note(t, "Roots_walking_in");
        w->sequence = 1;
        break;
      case 1:
        if (Stage_progress() > 1807 && anyPlaying()) {
          // Sequence 2 adds to vy, so the climb must start from 0.
          p.vy = 0;
          Se_req(kSoundTakeOff, 0);
          Vehicle_note(t, "Roots_take_off");
          w->sequence = 2;
        }
        break;
      case 2:
        p.x = Add32(p.x, 8 << 16);
        // absX and absY date from the last Pos_update, so these tests lag the new p.x by a frame.
        // Up to 1903 the body closes on a height of 240 by a sixteenth of the gap each frame, 13
        // pixels from 448; past it vy grows by half a pixel a frame.
        if (Int16of(p.absX) > 1903) {
          p.vy = Add32(p.vy, 0x8000);
          p.y = Add32(p.y, p.vy);
        } else if (Int16of(p.absY) > 239) {
          p.y = Sub32(p.y, Sub32(p.absY, 240 << 16) / 16);
        }
        if (Int16of(p.absX) > 2304) {
          Se_req(kSoundAway, 0);
          w->sequence = 3;
        }
        break;
      case 3:
        Stage_next_set(1);
        Vehicle_note(t, "Roots_away");
        w->sequence = 4;
        break;
      default: break;
    }
    Pos_update(t);
  } else {
    Pos_update(t);
  }
  Anime_exec(t);
}

// ---- the hands ----

void riddenFrame(TASK* t);

// The hand's place and the arm that reaches it, its priority after the body's.
void positionRule(TASK* t) {
  // The hand is moved or placed first, then the arm is solved toward the target and the hand put
  // at the arm's real end. Callers run this before pointsAndGun, which reads the hand's new
  // position.
  PROT_HAND_WORK* w = hw(t);
  TASK* body = t->parent;
  const TASK_POS& b = *body->posLink;
  if (!w->riddenForm) {
    const Seat& at = kHandAt[w->index & 1];
    placeAt(t, Add32(b.absX, at.x << 16), Add32(b.absY, at.y << 16));
    w->targetX = t->posLink->absX;
    w->targetY = t->posLink->absY;
  } else {
    moved(t);
    if (Pchr_ride_active(w->rider))
      Obj_move_ride(t);
    else
      Obj_move_pl(t);
  }
  // In the ridden form the target follows the hand only while the rider steers. Otherwise the last
  // absolute target is kept, and the arm reaches for it again while the body sways.
  if (w->dirBits) {
    w->targetX = t->posLink->absX;
    w->targetY = t->posLink->absY;
  }
  const Seat& s = kShoulder[w->index & 1];
  RootsArm arm{Add32(b.absX, s.x << 16),
               Add32(b.absY, s.y << 16),
               w->elbowX,
               w->elbowY,
               w->targetX,
               w->targetY,
               w->upper,
               w->fore,
               0,
               0};
  Roots_arm_reach(&arm);
  w->shoulderX = arm.sx;
  w->shoulderY = arm.sy;
  w->elbowX = arm.ex;
  w->elbowY = arm.ey;
  w->upper = arm.upper;
  w->fore = arm.fore;
  // This overrides the move above, so the hand can't leave its arm when the target is out of reach
  // or past a joint limit.
  placeAt(t, arm.hx, arm.hy);
  t->basePriority = body->basePriority;
  // With the body at 100, hand 0 gets 67 and hand 1 gets 107, so the two lie on opposite sides of
  // the body in the draw order.
  t->drawPriority = static_cast<int16_t>(body->drawPriority + (w->index ? 7 : -33));
}

// The seat point into the hand's player's set-piece entry point; the gun at
// the body.
void pointsAndGun(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  const TASK_POS& h = *t->posLink;
  player::Player_entry_point_set(w->index, Add32(h.absX, kSeat.x << 16), Add32(h.absY, kSeat.y << 16));
  const TASK_POS& b = *t->parent->posLink;
  const Seat& g = kGunAt[w->index & 1];
  // The mount is measured from the hand but has to stay on the body. With the body at 100, the
  // hand at 150 and g.x at 82 it becomes 32, which is 182 in absolute terms.
  w->gun.x = static_cast<int16_t>(Int16of(b.absX) - Int16of(h.absX) + g.x);
  w->gun.y = static_cast<int16_t>(Int16of(b.absY) - Int16of(h.absY) + g.y);
}

void statusInit(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  RIDE_STATUS s{};
  s.kind = kRootsRideKind;
  s.bombs = w->bombs;
  s.bombKind = w->bombKind;
  s.hp = t->hitPoints;
  Pchr_ride_status_init(w->rider, &s);
}

void bombs(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  Pchr_ride_bomb_flag_set(w->rider, 1);
  // A press stays pending through the cooldown. It is spent before Pchr_ride_bomb_use, so a
  // refused bomb costs the press but starts no cooldown.
  if (w->request == 0 || w->cooldown) return;
  w->request = 0;
  if (!Pchr_ride_bomb_use(w->rider)) return;
  // riddenFrame counts this down in the same frame, so the next bomb can come 24 frames after this
  // one at the earliest.
  w->cooldown = kCooldown;
  TASK* b = Task_make(t, PROT_BOMB_TASK, 16, "PROT_BOMB_TASK");
  if (b != &DummyTask) Obj_copy_pos(t->parent, b, 0, 0);
}

void riddenStep(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  // Velocity and direction bits are rebuilt from the pad each frame, so the hand stops when the
  // direction is released. Both have to be set before positionRule, which uses them.
  w->dirBits = 0;
  Obj_stop(t);
  if (Pchr_ride_active(w->rider)) {
    const PLAYER_PAD* pad = player::Pad_player_get(w->rider);
    // Set before bombs runs and counted down after it, so a press gets 15 chances to drop a bomb,
    // this frame's included.
    if (pad->pressed & kBomb) w->request = kRequestFrames;
    const uint16_t held = pad->held;
    TASK_POS& p = *t->posLink;
    // Holding jump locks the height but not the sideways move. Up wins over down, and left over
    // right.
    if (!(held & kJump)) {
      if (held & kUp) {
        p.vy = kHandSpeed;
        w->dirBits |= kUp;
      } else if (held & kDown) {
        p.vy = -kHandSpeed;
        w->dirBits |= kDown;
      }
    }
    if (held & kLeft) {
      p.vx = -kHandSpeed;
      w->dirBits |= kLeft;
    } else if (held & kRight) {
      p.vx = kHandSpeed;
      w->dirBits |= kRight;
    }
  }
  positionRule(t);
  Anime_exec(t);
  bombs(t);
  riddenFrame(t);
}

void ridden(TASK* t) {
  Vehicle_note(t, "Roots_hand_ridden");
  t->step = riddenStep;
}

void riddenFrame(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  countDown(&w->request, &w->cooldown);
  uint8_t character = 0;
  if (Pchr_ride_seat(t, w->rider, kSeat.x, kSeat.y, &character)) {
    RIDE_STATUS s{};
    Pchr_ride_status_get(w->rider, &s);
    // Kind 0 is taken as a record this hand has not filled. statusInit comes before
    // Pchr_ride_hp_sync so that the hand's hit points are in the record by then.
    if (s.kind == 0) {
      statusInit(t);
      w->invuln = kProtect;
      w->request = w->cooldown = w->dirBits = 0;
    }
    Pchr_ride_hp_sync(t, w->rider);
    Pchr_ride_body_link(t, w->rider, &kBodyBox);
    const bool hurt = t->hitStrength != 0 && !(t->drawFlags2 & kProtected);
    if ((t->drawFlags2 & kKilled) || hurt) {
      // The hand holds its rider out in the open: a hit kills him.
      Pchr_ride_eject(t, w->rider, 0);
      ridden(t);
    }
    t->hitDef = &kHandBox;
    Hit_regist(t);
  } else {
    // The hand doesn't return to waitingStep: it stays ridden with the same rider number and tries
    // the seat again next frame.
    ridden(t);
  }
  // Cleared after the hurt test and Hit_regist, so the next frame sees only what arrived since.
  // invuln becomes kProtected below, which covers that next test.
  t->hitStrength = 0;
  t->drawFlags2 &= static_cast<uint8_t>(~(kProtected | kKilled));
  if (w->invuln > 0) {
    --w->invuln;
    t->drawFlags2 |= kProtected;
  }
  if (Pchr_ride_rider_busy(w->rider)) t->drawFlags2 |= kProtected;
  pointsAndGun(t);
}

void waitingStep(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  Obj_stop(t);
  positionRule(t);
  Anime_exec(t);
  if (w->form == 0) {
    // A player standing in the box is lifted off his feet for the seat.
    for (int n = 0; n < 2; ++n)
      if (Hit_player_touch(t, &kEntry, static_cast<uint16_t>(n)))
        Player_task_get(n)->drawFlags &= static_cast<uint8_t>(~kOnGround);
  }
  pointsAndGun(t);
  int n = 0;
  if (!Pchr_ride_pick(t, &kEntry, &n)) return;
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, kSeat.x, kSeat.y, &character)) return;
  w->rider = static_cast<uint16_t>(n);
  w->riderChar = character;
  statusInit(t);
  // An old hit could pass the hurt test on the boarding frame, before invuln has set kProtected,
  // and kill the rider at once.
  t->hitStrength = 0;
  t->hitDef = nullptr;
  w->invuln = kProtect;
  w->request = w->cooldown = 0;
  Pchr_ride_bomb_flag_set(w->rider, 1);
  Vehicle_note(t, "Roots_hand_boarding");
  // A single frame that renews the seat without reading the pad or dropping bombs; ridden then
  // makes riddenStep the step for the frame after.
  t->step = [](TASK* k) {
    positionRule(k);
    riddenFrame(k);
    ridden(k);
  };
}

// ---- the parts ----

struct PART_WORK {
  uint8_t started;
  uint8_t blinking;
  uint8_t aim;
  uint8_t shown;
  int16_t timer;
};
PART_WORK* part(TASK* t) { return Task_work<PART_WORK>(t); }

void DOME(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* body = t->parent;
  if (lookOnce(t, &part(t)->started, Look{kRootsBank, kDomePalette, kBodyPriority, 2})) Obj_at_parent(t, 0, 0);
  Vehicle_note(t, "Roots_dome");
  t->basePriority = body->basePriority;
  t->drawPriority = static_cast<int16_t>(body->drawPriority + 1);
  Pos_update(t);
  if (Anime_exec(t)) Anime_set(t, 2, 256);
}

void MOUTH(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* body = t->parent;
  PART_WORK* p = part(t);
  if (lookOnce(t, &p->started, Look{kRootsBank, kMouthPalette, kBodyPriority, 6})) {
    Obj_at_parent(t, 0, 0);
    p->timer = (Rand_get() & 1) ? 120 : 0;
  }
  Vehicle_note(t, "Roots_mouth");
  t->basePriority = body->basePriority;
  t->drawPriority = static_cast<int16_t>(body->drawPriority - 2);
  Pos_update(t);
  if (p->timer > 0 && --p->timer == 0) Anime_set(t, 7, 256);
  if (Anime_exec(t)) {
    // Gives 30, 60, 90 or 120 frames. If animation 6 ends first it draws a new wait, so animation
    // 7 starts only when the timer runs out before that.
    p->timer = static_cast<int16_t>(30 * (Rand_get() & 3) + 30);
    Anime_set(t, 6, 256);
  }
}

// An eye: its aim settles on its player's entry point, and it blinks.
void eye(TASK* t, int player, Seat offset, uint16_t look, uint16_t blink, int var) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* body = t->parent;
  PART_WORK* p = part(t);
  if (lookOnce(t, &p->started, Look{kRootsBank, kEyePalette, kBodyPriority, look})) {
    Obj_at_parent(t, offset.x, offset.y);
    p->timer = 90;
  }
  Vehicle_note(t, player ? "Roots_right_eye" : "Roots_left_eye");
  t->basePriority = body->basePriority;
  t->drawPriority = static_cast<int16_t>(body->drawPriority + 2);
  Pos_update(t);
  if (!p->blinking) {
    int32_t ex = 0, ey = 0;
    player::Player_entry_point_get(player, &ex, &ey);
    const int16_t dx = static_cast<int16_t>(offset.x + Int16of(t->posLink->absX) - Int16of(ex));
    const int16_t dy = static_cast<int16_t>(offset.y + Int16of(t->posLink->absY) - Int16of(ey));
    const uint8_t a = Atan_get(dx, dy);
    const uint8_t d = static_cast<uint8_t>(p->aim - a);
    // a runs from the entry point to the eye, and the steps drive the aim to the opposite
    // direction, 128 away, back toward the point. With a at 200 and the aim at 0, d is 56; the aim
    // climbs by 4 to 72, then shifts between 68 and 72. A d of 0 to 16 leaves it still.
    if (d > 16) p->aim = static_cast<uint8_t>(p->aim + (static_cast<int8_t>(d) >= 0 ? 4 : -4));
    if (--p->timer <= 0) {
      p->blinking = 1;
      p->aim = 0;
      Anime_set(t, blink, 256);
    }
  }
  // The script variables are shared, so this is written right before Anime_exec. Dividing by 8
  // turns the angle into 0 to 31, and each eye has its own variable.
  Game_Work.animeVars[var] = p->aim / 8;
  if (Anime_exec(t) && p->blinking) {
    p->blinking = 0;
    p->timer = 150;
    Anime_set(t, look, 256);
  }
}

void REYE(TASK* t) { eye(t, 1, Seat{-32, -56}, 11, 12, 1); }
void LEYE(TASK* t) { eye(t, 0, Seat{96, 8}, 8, 9, 0); }

// The arm's two parts at their joints, turned by the arm's angles.
void FOREARM(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* hand = t->parent->parent;
  if (!Task_alive(hand)) Task_exit(t);
  lookOnce(t, &part(t)->started, Look{kRootsBank, kBodyPalette, kBodyPriority, 4});
  const PROT_HAND_WORK* w = hw(hand);
  Vehicle_note(t, "Roots_forearm");
  placeAt(t, w->elbowX, w->elbowY);
  t->anime.rotation = w->fore;
  t->basePriority = hand->basePriority;
  t->drawPriority = static_cast<int16_t>(hand->drawPriority + 1);
  Anime_exec(t);
}

void UPPER_ARM(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* hand = t->parent;
  if (lookOnce(t, &part(t)->started, Look{kRootsBank, kBodyPalette, kBodyPriority, 3}))
    Task_make(t, FOREARM, 16, "PROT_DARM_VIEW_TASK");
  const PROT_HAND_WORK* w = hw(hand);
  Vehicle_note(t, "Roots_upper_arm");
  placeAt(t, w->shoulderX, w->shoulderY);
  t->anime.rotation = w->upper;
  t->basePriority = hand->basePriority;
  // Hand 1 is drawn at the body's priority + 7 but its upper arm at - 1, so the body comes between
  // them; hand 0's upper arm stays next to its hand.
  t->drawPriority = static_cast<int16_t>(w->index ? hand->parent->drawPriority - 1 : hand->drawPriority + 1);
  Anime_exec(t);
}

// The rider in his hand: his bank and animation by the robot's form.
void RIDER_VIEW(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* hand = t->parent;
  const PROT_HAND_WORK* w = hw(hand);
  VIEW_WORK* v = Task_work<VIEW_WORK>(t);
  int n = -1;
  if (!Pchr_ride_find_parent(t, &n)) return;
  static constexpr uint16_t kStageAnims[6] = {289, 289, 319, 309, 289, 289};
  const uint16_t ch = w->riderChar < 6 ? w->riderChar : 0;
  const bool stage = w->form == 0;
  if (!v->started || v->shown != ch) {
    v->started = 255;
    Obj_set(t, static_cast<uint16_t>((stage ? 27 : 63) + ch));
    Pal_set(t, charPalette(ch), kPalExclusive);
    v->shown = static_cast<uint8_t>(ch);
    Anime_set(t, stage ? kStageAnims[ch] : 1, 256);
    if (stage) t->drawFlags |= kMirrored;
  }
  Vehicle_note(t, "Roots_rider_view");
  if (stage)
    Obj_at_parent(t, 48, -32);
  else
    Obj_at_parent(t, 0, 0);
  t->basePriority = hand->basePriority;
  t->drawPriority = static_cast<int16_t>(hand->drawPriority + 1);
  Pos_update(t);
  if (Anime_exec(t)) Anime_set(t, stage ? kStageAnims[ch] : 1, 256);
}

// The demo's rider in his end pose, while his player is in play.
void END_VIEW(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* hand = t->parent;
  const PROT_HAND_WORK* w = hw(hand);
  // The hand's index serves as the player number here, and the player is checked to be in play
  // before his task is read.
  if (!(hook::Player_playing_mask() & (1u << (w->index & 1)))) Task_exit(t);
  const uint8_t ch = static_cast<uint8_t>(player::Player_work(Player_task_get(w->index))->character);
  if (lookOnce(t, &Task_work<VIEW_WORK>(t)->started,
               Look{131, charPalette(ch), 0x8834, static_cast<uint16_t>(39 + (ch < 6 ? ch : 0))}))
    Obj_at_parent(t, 0, 0);
  Vehicle_note(t, "Roots_end_view");
  Pos_update(t);
  Anime_exec(t);
}

// ---- the ring ----

struct RingAt {
  TASK* bomb;
  int32_t x, y;
};

void ringAttack(int32_t px, int32_t py, void* context) {
  RingAt& at = *static_cast<RingAt*>(context);
  TASK_POS& p = *at.bomb->posLink;
  // Hit_attack is given only the task and the attack, so the task's absolute position is moved to
  // each ring point in turn; ring puts the centre back afterwards.
  p.absX = Add32(at.x, Add32(px, -(48 << 16)));
  p.absY = Add32(at.y, Add32(py, 64 << 16));
  Hit_attack(at.bomb, &kBombAttack);
}

void ring(TASK* t) {
  PROT_BOMB_WORK* b = Task_work<PROT_BOMB_WORK>(t);
  TASK_POS& p = *t->posLink;
  RingAt at{t, p.absX, p.absY};
  Roots_ring_sweep(b->r, ringAttack, &at);
  p.absX = at.x;
  p.absY = at.y;
  // This frame's sweep used the old radius. Growth is an eighth a frame: 24, 27, then 30.375
  // pixels.
  b->r = Add32(b->r, b->r >> 3);
}

// The ring's sprites are added to what lies below them.
uint8_t additiveAnime(TASK* t) {
  const uint16_t saved = Draw_mode;
  // The low byte of Draw_mode is kept, and the whole is restored below so that other sprites
  // aren't drawn additively.
  Draw_mode = static_cast<uint16_t>((Draw_mode & 0xFF) | kDrawAdditive);
  const uint8_t ended = Anime_exec(t);
  Draw_mode = saved;
  return ended;
}

}  // namespace

// One step of two-bone aiming per call. The old elbow gives the forearm's direction, a point 57
// pixels back from the target is the wanted elbow, the upper arm turns toward that, and the
// forearm then turns from the real elbow to the target. The elbow is carried over, so repeated
// calls refine the pose.
void Roots_arm_reach(RootsArm* a) {
  int32_t cx = 0, cy = 0;
  uint8_t angle =
      Atan_get(static_cast<int16_t>(Int16of(Sub32(a->ex, a->tx))), static_cast<int16_t>(Int16of(Sub32(a->ey, a->ty))));
  Polar_vel(kFore, angle, &cx, &cy);
  const int32_t px = Add32(a->tx, cx), py = Add32(a->ty, cy);
  uint8_t u =
      Atan_get(static_cast<int16_t>(Int16of(Sub32(px, a->sx))), static_cast<int16_t>(Int16of(Sub32(py, a->sy))));
  // The upper arm is held to 136-231. Outside that it takes the limit on the side of its last
  // angle, not the nearer one: last 200 and new 100 gives 231, which keeps the arm from flipping
  // over.
  if (u < 136 || u > 231) u = a->upper < 192 ? 136 : 231;
  a->upper = u;
  Polar_vel(kUpper, u, &cx, &cy);
  a->ex = Add32(a->sx, cx);
  a->ey = Add32(a->sy, cy);
  uint8_t f =
      Atan_get(static_cast<int16_t>(Int16of(Sub32(a->tx, a->ex))), static_cast<int16_t>(Int16of(Sub32(a->ty, a->ey))));
  const uint8_t d = static_cast<uint8_t>(f - u);
  // The forearm stays 16 to 95 units ahead of the upper arm, in byte arithmetic. With u at 200 and
  // f at 50, d is 106 and f becomes 39. Both tests use the same d and their ranges don't meet, so
  // at most one applies.
  if (d >= 96 && d <= 191) f = static_cast<uint8_t>(u + 95);
  if (d < 16 || d > 191) f = static_cast<uint8_t>(u + 16);
  a->fore = f;
  Polar_vel(kFore, f, &cx, &cy);
  a->hx = Add32(a->ex, cx);
  a->hy = Add32(a->ey, cy);
}

// Walks half a flattened ring outward from its middle, 16 pixels of x a step, giving two points
// each time, tilted by x0/8. A radius of 24 pixels yields x of 8, 24 and 40 with y0 near -24,
// -22.1 and -15.8; then -0.4 ends it after 3 pairs.
int Roots_ring_sweep(int32_t r, RingPoint at, void* context) {
  int32_t y0 = -r, x0 = 8 << 16;
  int pairs = 0;
  // The slope's quotient divides by -y0 in whole pixels: the sweep stops
  // before a point less than a pixel from the ring's middle line, and an
  // unsigned 16-bit quotient keeps the steps going up.
  while (pairs < kRingPairs && y0 < -0x5000 && -y0 >= (1 << 16)) {
    at(x0, Add32(y0, x0 / 8), context);
    at(-x0, Sub32(y0, x0 / 8), context);
    ++pairs;
    // The slope is 9/25 of x over -y, which makes the ring 5/3 as wide as it is high.
    const int64_t num = static_cast<int64_t>(Int16of(x0)) * 9 * 65536 / 25;
    const uint16_t q = static_cast<uint16_t>(num / Int16of(-y0));
    y0 = Add32(y0, 16 * static_cast<int32_t>(q));
    x0 = Add32(x0, 16 << 16);
  }
  return pairs;
}

ROOTS_WORK* Roots_work(TASK* body) { return Task_work<ROOTS_WORK>(body); }
PROT_HAND_WORK* Roots_hand_work(TASK* hand) { return Task_work<PROT_HAND_WORK>(hand); }

namespace {

void setup(TASK* t) {
  ROOTS_WORK* w = bw(t);
  Obj_set(t, kRootsBank);
  Pal_set(t, kBodyPalette, 0);
  Vehicle_priority(t, kBodyPriority);
  Anime_set(t, 1, 256);
  for (int16_t k = 0; k < 2; ++k) {
    TASK* h = Task_make(t, PROT_HAND_TASK, 16, "PROT_HAND_TASK");
    if (h == &DummyTask) Task_exit_tree(t);
    // The hand reads these fields on its first run, so they are filled in right after it is made.
    PROT_HAND_WORK* hwk = hw(h);
    hwk->form = w->form;
    hwk->index = k;
    hwk->riddenForm = w->ridden;
  }
  struct Part {
    TaskFn fn;
    const char* name;
  };
  static constexpr Part kParts[4] = {{DOME, "PROT_DOME_VIEW_TASK"},
                                     {MOUTH, "PROT_MOUTH_VIEW_TASK"},
                                     {REYE, "PROT_REYE_VIEW_TASK"},
                                     {LEYE, "PROT_LEYE_VIEW_TASK"}};
  for (const Part& p : kParts)
    if (Task_make(t, p.fn, 16, p.name) == &DummyTask) Task_exit_tree(t);
  Vehicle_note(t, w->form == 0 ? "Roots_waiting" : w->form == 1 ? "Roots_hovering" : "Roots_demo");
  t->step = bodyStep;
}

}  // namespace

void Roots_Task(TASK* t) {
  Vehicle_trace_as(t, "Roots_Task");
  if (bw(t)->form == 0) {
    Pos_init(t->posLink, &Map_frame, 1280, 448);
    Pos_update(t);
  }
  setup(t);
  bodyStep(t);
}

void Roots_ride_Task(TASK* t) {
  Vehicle_trace_as(t, "Roots_Task");
  t->objectId = kRootsId;
  ROOTS_WORK* w = bw(t);
  // Fixed to the hovering form with both hands ridden from the start, hand 0 by player 0 and hand
  // 1 by player 1.
  w->form = 1;
  w->ridden = 1;
  setup(t);
  bodyStep(t);
}

void PROT_HAND_TASK(TASK* t) {
  PROT_HAND_WORK* w = hw(t);
  Vehicle_trace_as(t, "PROT_HAND_TASK");
  Obj_set(t, kRootsBank);
  for (uint16_t p : kHandPalettes) Pal_set(t, p, kPalExclusive);
  t->palSlot = t->slotList[0];
  Vehicle_priority(t, kHandPriority);
  Anime_set(t, 5, 256);
  RIDE_STATUS s{};
  Pchr_ride_kind_status(kRootsRideKind, &s);
  t->hitPoints = s.hp;
  w->bombs = static_cast<int8_t>(s.bombs);
  w->bombKind = s.bombKind;
  // 32 lies outside the allowed 136 to 231 and below 192, so a first solve that is out of range
  // falls on 136.
  w->upper = 32;
  w->rideKind = kRootsRideKind;
  const TASK_POS& b = *t->parent->posLink;
  const Seat& at = kHandAt[w->index & 1];
  placeAt(t, Add32(b.absX, at.x << 16), Add32(b.absY, at.y << 16));
  w->targetX = t->posLink->absX;
  w->targetY = t->posLink->absY;
  w->elbowX = t->posLink->absX;
  w->elbowY = t->posLink->absY;
  if (w->riddenForm) {
    w->rider = static_cast<uint16_t>(w->index);
    const Seat& first = kFirstSeat[w->index & 1];
    uint8_t character = 0;
    // The offset has to be mirrored by the caller. If the seat is refused, the hand still goes to
    // riddenStep and offers it to this player again there.
    if (Pchr_ride_seat(t, w->rider, static_cast<int16_t>((t->drawFlags & kMirrored) ? -first.x : first.x), first.y,
                       &character)) {
      w->riderChar = character;
      statusInit(t);
      // Protected as after boarding.
      w->invuln = kProtect;
    }
  }
  // The gun gets its mount as an offset into the hand's work area, the same field that
  // pointsAndGun refreshes.
  TASK* gun = Valcan_make(t, static_cast<uint16_t>(offsetof(PROT_HAND_WORK, gun)), kHandGuns[w->index & 1],
                          w->form == 0 ? kPadNoControl : 0, kRootsRideKind);
  if (gun != &DummyTask && w->index == 0) Task_work<VALCAN_WORK>(gun)->against = 1;
  pointsAndGun(t);
  Task_make(t, UPPER_ARM, 16, "PROT_UARM_VIEW_TASK");
  if (w->form == 2)
    Task_make(t, END_VIEW, 16, "PROT_PLAYER_END_VIEW_TASK");
  else
    Task_make(t, RIDER_VIEW, 16, "PROT_PLAYER_VIEW_TASK");
  moved(t);
  if (w->riddenForm) return ridden(t);
  Vehicle_note(t, "Roots_hand_waiting");
  t->step = waitingStep;
}

void PROT_BOMB_TASK(TASK* t) {
  PROT_BOMB_WORK* b = Task_work<PROT_BOMB_WORK>(t);
  TASK* hand = t->parent;
  if (!Task_alive(hand)) Task_exit(t);
  TASK* body = hand->parent;
  if (!b->started) {
    b->started = 255;
    Obj_set(t, kRootsBank);
    Pal_set(t, kBombPalette, 0);
    Vehicle_priority(t, kBombPriority);
    Anime_set(t, 16, 256);
    Se_req(kSoundBomb, 0);
    // The radius keeps growing through both stages; the delay holds back the first attacks for 6
    // frames.
    b->r = 24 << 16;
    b->delay = 6;
  }
  Vehicle_note(t, b->second ? "Roots_ring" : "Roots_bomb");
  Obj_erase_req();
  if (!b->second) {
    Obj_copy_pos(body, t, 0, 0);
    Pos_update(t);
    if (b->delay > 0)
      --b->delay;
    else
      ring(t);
    if (additiveAnime(t)) {
      b->second = 1;
      Anime_set(t, 17, 256);
      Se_req(kSoundRing, 0);
      // Up to here the bomb followed the body; the second stage is placed once and then stays.
      Obj_copy_pos(body, t, -16, 40);
      Pos_update(t);
    }
    return;
  }
  ring(t);
  t->zoomX = t->zoomY = static_cast<int16_t>(t->zoomX + 24);
  additiveAnime(t);
  // The end is by size: the task goes once the zoom passes 768, whatever the animation reports.
  if (t->zoomX > 768) Task_exit(t);
}

}  // namespace vehicle

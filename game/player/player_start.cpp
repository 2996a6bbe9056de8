#include "game/player/player_start.h"

#include "game/core/hooks.h"
#include "game/core/position.h"
#include "game/core/route_point.h"
#include "game/core/stage.h"
#include "game/player/player_anim.h"
#include "game/player/player_body.h"
#include "game/player/player_effects.h"
#include "game/player/player_pad.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_water.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

namespace player {

namespace {

constexpr uint16_t kSkyStretch = 0x40, kWaterStretch = 0x08, kNoDropStretches = 0xC8;
constexpr uint16_t kEntryPriority = 0xE0EC;
constexpr uint32_t kRowEntry = 0;
constexpr uint16_t kKinds = 64;
bool gKindLogged[kKinds];

PLAYER_WORK* w(TASK* task) { return Player_work(task); }

void priorities(TASK* task, uint16_t p) {
  task->basePriority = p;
  task->drawPriority = static_cast<int16_t>(p);
}

bool sky() { return (Scroll_flags() & kSkyStretch) != 0; }

void dropUnlessHeld(TASK* task) {
  if (!(Scroll_flags() & kNoDropStretches)) Obj_drop_ground_pl(task);
}

// Wait-for-start: the pad blanked each frame while the stage has not
// started, then the position recomputed and `next` runs.
template <TaskFn next>
void waitForStart(TASK* task) {
  Player_step_note(task, "Player_entry_wait");
  if (Stage_not_started()) {
    Pad_clear(w(task)->port);
    Water_wade_hold();
    return;
  }
  Pos_update(task);
  next(task);
}

// Row 0 of kind 3's entry, moving along the ground; at its end the crouch
// idle after firing.
void entryRowPlay(TASK* task) {
  Player_step_note(task, "Player_entry_row");
  Obj_move_ground_ride(task);
  if (Player_anim_step(task)) {
    Player_marker_start(task);
    w(task)->flags_a |= kBlink;
    priorities(task, kDrawPriority);
    if (sky())
      Player_stand(task);  // flight lands later
    else
      task->step = Player_crouch_idle7;
  }
  Player_update(task);
}

// Kind 3 once the stage has started: row 0 when the character has it, else
// in a sky stretch the fly-in, else kind 4.
void kind3(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kEntryPriority);
  if (Player_anim_has(task, kRowEntry)) {
    Player_anim_by_cond(task, kRowEntry);
    task->step = entryRowPlay;
    return entryRowPlay(task);
  }
  // The fly-in lands with flight; the sky stretch stands meanwhile.
  if (sky()) return Player_entry_ready(task);
  Player_entry_ground_held_ready(task);
}

void defaultAfterStart(TASK* task) {
  dropUnlessHeld(task);
  kind3(task);
}

void entryDefault(TASK* task) {
  task->step = waitForStart<defaultAfterStart>;
  task->step(task);
}
void entry3(TASK* task) {
  task->step = waitForStart<kind3>;
  task->step(task);
}
// The kinds whose routines are built here; the others run the default entry.
bool kindBuilt(uint16_t kind) {
  return kind <= 6 ? kind != 1 : (kind >= 20 && kind <= 24) || (kind >= 26 && kind <= 28) || kind >= 40;
}

}  // namespace

void Player_idle_step(TASK*) {}

void Player_hide(TASK* task) {
  w(task)->flags_b |= kAbsent;
  task->step = Player_idle_step;
}

void Player_start(TASK* task) {
  Player_start_reset(task);
  Player_start_enter(task, Route_point_move(task, w(task)->port));
}

void Player_start_reset(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_objset_select(task, pw->character);
  task->drawFlags2 &= static_cast<uint8_t>(~kKilled);
  task->drawFlags |= 0x40;
  priorities(task, kDrawPriority);
  task->hitDef = nullptr;
  pw->turn_mode = 1;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  pw->upper_routine = UpperRoutine::Player_substate;
  task->posLink->vx = task->posLink->vy = 0;
  task->groundSpeed = 0;
  pw->state_timer2 = 0;
  pw->posture = 0;
  pw->upper_state = 0;
  pw->flash_timer = pw->state_b4 = pw->state_b5 = 0;
  pw->no_grenade_timer = pw->pad_off_timer = 0;
  pw->pad_now = 0;
  pw->flags_a = pw->flags_b = 0;
  pw->flags_c = 0;
  pw->pad_seen = pw->pad_seen_mask = 0;
  task->attackFlags |= static_cast<uint8_t>(1u << (pw->port & 1));
  const uint16_t flags = Scroll_flags();
  Player_condition_next(task, (flags & kSkyStretch) ? 4 : (flags & kWaterStretch) ? 3 : 5);
  Player_condition_commit(task);
  Player_pal_set(task);
}

void Player_start_enter(TASK* task, uint16_t kind) {
  if (kind == 0) return Player_hide(task);
  Water_wade_2(task);
  w(task)->invuln_timer = hook::Play_mode() == 1 ? 180 : 120;
  if (!kindBuilt(kind) && kind < kKinds && !gKindLogged[kind]) {
    gKindLogged[kind] = true;
    logPrintf("Player_start - route kind %u: the default entry\n", kind);
  }
  Player_entry_routine(kind)(task);
}

TaskFn Player_entry_routine(uint16_t kind) {
  switch (kind) {
    case 0: return Player_hide;
    case 3: return entry3;
    case 4: return Player_entry_ground_held_ready;
    case 5: return Player_entry_held_ready;
    case 6: return Player_entry_ground_ready;
    case 2:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28: return entryDefault;
    default:
      // Kinds 1, 7-19, 25 and 29-39 have routines of their own that land
      // later; the default entry stands in.
      return entryDefault;
  }
}

void Player_entry_ready(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_marker_start(task);
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kDrawPriority);
  Player_stand(task);  // in a sky stretch too, until flight lands
}

void Player_entry_ground_ready(TASK* task) {
  dropUnlessHeld(task);
  Player_entry_ready(task);
}

void Player_entry_held_ready(TASK* task) {
  Player_hold_until_start(task);
  w(task)->flags_a |= kBlink;
  Player_entry_ready(task);
}

void Player_entry_ground_held_ready(TASK* task) {
  dropUnlessHeld(task);
  Player_entry_held_ready(task);
}

uint16_t Pad_hold_until_start(TASK* player) {
  if (!Stage_not_started()) Pad_override_clear(Player_work(player)->port);
  return 0;
}

void Player_hold_until_start(TASK* task) {
  Pos_update(task);
  const uint8_t port = w(task)->port;
  if (Stage_not_started() && !Pad_override_active(port)) Pad_override(port, Pad_hold_until_start);
}

}  // namespace player

// Player_start and the plain entry routines.
#include "game/player/player_start.h"

#include "game/core/hooks.h"
#include "game/core/position.h"
#include "game/core/route_point.h"
#include "game/core/stage.h"
#include "game/player/player_anim.h"
#include "game/player/player_body.h"
#include "game/player/player_effects.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_flight.h"
#include "game/player/player_pad.h"
#include "game/player/player_seat.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_water.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/world_links.h"

namespace player {

namespace {

// Starts a player's life by resetting its task, placing it at a route point and handing it to the
// entry routine for that point's kind. Player_start runs the reset, then passes the kind from
// Route_point_move to Player_start_enter, which hides the player on kind 0 and otherwise calls the
// chosen routine at once. Waiting entries sit in waitForStart until the stage begins; the ready
// entries end in Player_stand or Player_sky_fly. The scroll flags steer the condition, the ground
// drop and the final state, and must be readable before the reset.
constexpr uint16_t kSkyStretch = 0x40, kWaterStretch = 0x08, kNoDropStretches = 0xC8;
constexpr uint16_t kEntryPriority = 0xE0EC;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }

// The cast makes large values negative for drawing: kEntryPriority 0xE0EC becomes -7956 in
// drawPriority.
void priorities(TASK* task, uint16_t p) {
  task->basePriority = p;
  task->drawPriority = static_cast<int16_t>(p);
}

bool sky() { return (Scroll_flags() & kSkyStretch) != 0; }

// The mask 0xC8 covers the sky bit 0x40, the water bit 0x08 and 0x80, so a player in one of those
// stretches keeps its height.
void dropUnlessHeld(TASK* task) {
  if (!(Scroll_flags() & kNoDropStretches)) Obj_drop_ground_pl(task);
}

template <TaskFn next>
void waitForStart(TASK* task) {
  // The step stays installed until `next` installs another, and `next` runs in the same frame the
  // wait ends.
  if (Player_entry_waiting(task)) return;
  next(task);
}

// At the end of row 0 the crouch idle after firing, or flight in the sky.
void entryRowPlay(TASK* task) {
  if (!Player_entry_row_step(task)) return Player_update(task);
  Player_marker_start(task);
  w(task)->flags_a |= kBlink;
  // Undoes the kEntryPriority that kind3 set for the length of the row.
  priorities(task, kDrawPriority);
  // Only installed here, so the new state begins next frame and this frame still gets its
  // Player_update.
  task->step = sky() ? Player_sky_fly : Player_crouch_idle7;
  Player_update(task);
}

// Kind 3 once the stage has started: row 0 when the character has it.
void kind3(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kEntryPriority);
  // Tested before the row is selected; without the row, control leaves through the entries that
  // need none.
  if (!Player_anim_has(task, kRowEntryPop)) return Player_entry_no_row(task);
  Player_anim_by_cond(task, kRowEntryPop);
  task->step = entryRowPlay;
  entryRowPlay(task);
}

void defaultAfterStart(TASK* task) {
  dropUnlessHeld(task);
  kind3(task);
}

void entryDefault(TASK* task) {
  // Unlike kind 3, the default entry drops to the ground first, and only once the wait is over.
  task->step = waitForStart<defaultAfterStart>;
  task->step(task);
}
void entry3(TASK* task) {
  task->step = waitForStart<kind3>;
  task->step(task);
}

}  // namespace

void Player_idle_step(TASK*) {}

void Player_hide(TASK* task) {
  // The empty step keeps the player hidden until another step is installed; Player_start_reset
  // clears this flag again with the rest of flags_b.
  w(task)->flags_b |= kAbsent;
  task->step = Player_idle_step;
}

void Player_start(TASK* task) {
  Player_start_reset(task);
  Player_start_enter(task, Route_point_move(task, w(task)->port));
}

void Player_start_reset(TASK* task) {
  // Port and character are read here, not reset, so they must be set before the start.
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
  // Port 0 sets bit 0 and port 1 sets bit 1; other bits of attackFlags stay as they were.
  task->attackFlags |= static_cast<uint8_t>(1u << (pw->port & 1));
  const uint16_t flags = Scroll_flags();
  // Sky is tested before water, so a stretch with both bits (0x48) gets condition 4, not 3.
  Player_condition_next(task, (flags & kSkyStretch) ? 4 : (flags & kWaterStretch) ? 3 : 5);
  Player_condition_commit(task);
  Player_pal_set(task);
}

void Player_start_enter(TASK* task, uint16_t kind) {
  // Returns before the wading and the protection, so a hidden player gets no invuln_timer.
  if (kind == 0) return Player_hide(task);
  Water_wade_2(task);
  w(task)->invuln_timer = hook::Play_mode() == 1 ? 180 : 120;
  Player_entry_routine(kind)(task);
}

// Never gives null: a kind for which Player_entry_kind has no routine falls back to entryDefault,
// so the caller can call the result directly.
TaskFn Player_entry_routine(uint16_t kind) {
  switch (kind) {
    case 0: return Player_hide;
    case 3:
    case 11: return entry3;
    case 4: return Player_entry_ground_held_ready;
    case 5: return Player_entry_held_ready;
    case 6: return Player_entry_ground_ready;
    default: {
      // 2, 20-24, 26-28 and above 39 enter by default.
      const TaskFn own = Player_entry_kind(kind);
      return own ? own : entryDefault;
    }
  }
}

bool Player_entry_waiting(TASK* task) {
  Player_step_note(task, "Player_entry_wait");
  if (Stage_not_started()) {
    Pad_clear(w(task)->port);
    Water_wade_hold();
    return true;
  }
  // Runs before the caller's next routine, so that one drops or moves from a recomputed position.
  Pos_update(task);
  return false;
}

uint8_t Player_entry_row_step(TASK* task) {
  // Leaves Player_update to the caller, which has to run it whether or not the row has ended.
  Player_step_note(task, "Player_entry_row");
  Player_release_seat_grab(task);
  Obj_move_ground_ride(task);
  return Player_anim_step(task);
}

void Player_entry_no_row(TASK* task) {
  if (sky()) return Player_fly_in(task);
  // Reached from kind3 the stage already runs, so the hold adds no pad override;
  // Player_entry_ready then puts the draw priority back.
  Player_entry_ground_held_ready(task);
}

void Player_entry_ready(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_marker_start(task);
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kDrawPriority);
  if (sky()) return Player_sky_fly(task);
  Player_stand(task);
}

void Player_entry_ground_ready(TASK* task) {
  // The drop comes first because Player_stand runs its step at once, and that step turns into a
  // fall when Task_on_ground is false.
  dropUnlessHeld(task);
  Player_entry_ready(task);
}

void Player_entry_held_ready(TASK* task) {
  // Set up before Player_entry_ready, whose state may read the input in this same frame.
  Player_hold_until_start(task);
  w(task)->flags_a |= kBlink;
  Player_entry_ready(task);
}

void Player_entry_ground_held_ready(TASK* task) {
  dropUnlessHeld(task);
  Player_entry_held_ready(task);
}

uint16_t Pad_hold_until_start(TASK* player) {
  // Removes itself on the first call after the stage starts; that call still returns 0, so no
  // button gets through on it.
  if (!Stage_not_started()) Pad_override_clear(Player_work(player)->port);
  return 0;
}

void Player_hold_until_start(TASK* task) {
  Pos_update(task);
  const uint8_t port = w(task)->port;
  // An override already active on the port is left in place rather than replaced.
  if (Stage_not_started() && !Pad_override_active(port)) Pad_override(port, Pad_hold_until_start);
}

}  // namespace player

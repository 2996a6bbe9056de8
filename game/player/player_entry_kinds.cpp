// The walking, dropping, flying and seated entry routines, the walk-in overrides and the entry points.
#include "game/player/player_entry_kinds.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/position.h"
#include "game/core/render.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_anim.h"
#include "game/player/player_effects.h"
#include "game/player/player_flight.h"
#include "game/player/player_pad.h"
#include "game/player/player_start.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

// Links to player states that may be left empty. The code here tests a link before using it, and
// takes a fall-back or leaves the call out.
EntryLinks gEntryLinks;

namespace {

constexpr uint16_t kSkyStretch = 0x40, kWaterStretch = 0x08;
constexpr uint16_t kEntryPriority = 0xE0EC;
constexpr uint8_t kNoEntryKinds = 26;  // Player_entry refuses these and above
constexpr uint8_t kSecondWaits = 15;
constexpr int32_t kLaunchSpeed = 0xE2000;
constexpr uint8_t kPadOffFrames = 20;

// The first index is the table, kEntryFirst or kEntryAlt, and the second the vehicle's kind.
// Vehicle kinds are numbered apart from the entry kinds: entry kind 33 asks for vehicle 24. A null
// entry means that no such vehicle can be made.
TaskFn gVehicles[2][kNoEntryKinds];

struct EntryPoint {
  int32_t x, y;
};
// Positions relative to Map_frame, handed to Pos_init_fixed as they are. Both values at 0 mean
// that the point is unset, so the frame's own origin cannot serve as an entry point.
EntryPoint gEntryPoints[2];

bool gSeatReported, gSeizeReported, gHopReported;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
int side(const TASK* task) { return Player_work(task)->port & 1; }

// The draw priority holds the same bits as a signed number: kEntryPriority, 0xE0EC, becomes -7956
// there.
void priorities(TASK* task, uint16_t p) {
  task->basePriority = p;
  task->drawPriority = static_cast<int16_t>(p);
}
bool sky() { return (Scroll_flags() & kSkyStretch) != 0; }

// Puts the player at an absolute pixel x (or y) on the map frame. A
// placement, not a move: the previous position is the new one too, so that
// the walk-in does not see its target passed.
void placeAt(TASK* task, int32_t absX, int32_t absY) {
  // Takes absolute positions and stores them relative to the map frame.
  Pos_init_fixed(task->posLink, &Map_frame, Sub32(absX, Map_frame.absX), Sub32(absY, Map_frame.absY));
}
void placeX(TASK* task, int32_t px) { placeAt(task, Px(px), task->posLink->absY); }
void placeY(TASK* task, int32_t px) { placeAt(task, task->posLink->absX, Px(px)); }
// These four give absolute pixels, as placeX and placeY expect. Positions grow upwards in y: the
// walk-in presses up while y is less than its target, so a point over the top edge has a larger y.
int32_t screenLeft() { return Int16of(Camera_x) + View.visibleLeft; }
int32_t screenRight() { return Int16of(Camera_x) + View.visibleRight; }
int32_t screenTop() { return Int16of(Camera_y) + View.visibleTop; }
int32_t screenBottom() { return Int16of(Camera_y) + View.visibleBottom; }

// The set piece's entry point of the side; false when unset.
bool atEntryPoint(TASK* task, int n) {
  const EntryPoint& e = gEntryPoints[n & 1];
  if (e.x == 0 && e.y == 0) return false;
  Pos_init_fixed(task->posLink, &Map_frame, e.x, e.y);
  Pos_update(task);
  return true;
}

// ---- the seat ----

// Seats the player on the vehicle just made, or takes the fall-back while
// the seated state is not in.
void seatOr(TASK* task, TaskFn fallback) {
  if (Hook_missing(gEntryLinks.Player_ride != nullptr, &gSeatReported, "Player_ride")) return fallback(task);
  Player_entry_seat(task);
}

// Vehicle kinds made where the player already is; for the others vehicleCheck first drops the
// player to the ground.
bool inPlace(uint8_t kind) { return kind == 4 || kind == 5 || kind == 8 || kind == 9 || kind == 24 || kind == 25; }

// The kept vehicle when it can be made, else ground-ready held.
void vehicleCheck(TASK* task) {
  const uint8_t kind = Ride_saved_kind(side(task));
  if (kind) {
    // The drop has to come before the vehicle is made, because Player_entry copies the player's
    // position to it.
    if (!inPlace(kind)) Obj_drop_ground_pl(task);
    if (Player_entry_vehicle(task, kind)) return seatOr(task, Player_entry_ground_held_ready);
  }
  Player_entry_ground_held_ready(task);
}

// ---- waits and walk-ins ----

// Player 2 waits its frames (pad blanked, wading held), then `next`.
template <TaskFn next>
void secondWaitStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, "Player_entry_delay");
  // A count of 15 gives 15 blanked frames, and the entry goes on in the 16th call; a count of 0
  // goes on at once.
  if (pw->state_h1 > 0) {
    --pw->state_h1;
    Pad_clear(pw->port);
    Water_wade_hold();
    return;
  }
  // The routine called here has to set task->step itself. Otherwise this step stays in place with
  // its count at 0 and starts the entry again in the next frame.
  next(task);
}
template <TaskFn next>
void afterDelay(TASK* task, int16_t first, int16_t second) {
  w(task)->state_h1 = Player_work(task)->port & 1 ? second : first;
  task->step = secondWaitStep<next>;
  // The first step runs in the same frame, so a player without a wait loses no frame.
  task->step(task);
}

template <TaskFn next>
void waitForStart(TASK* task) {
  if (Player_entry_waiting(task)) return;
  next(task);
}
template <TaskFn next>
void entryAfterStart(TASK* task) {
  // Here too the routine that follows must replace the step, or waitForStart would call it again.
  task->step = waitForStart<next>;
  task->step(task);
}

// The order matters: Player_walk_in_x stores the present position as the target, and then the
// player is moved to the screen edge. The other way round, the edge itself would be the target and
// the walk would end at once. With the target at 100 and the edge at 0, the gap is -100 and right
// is held.
void walkLeft(TASK* task) {
  Player_walk_in_x(task);
  placeX(task, screenLeft());
}
void walkRight(TASK* task) {
  Player_walk_in_x(task);
  placeX(task, screenRight());
}
// The offset points out of the screen: 16 puts the player 16 pixels above the top edge, from where
// the override brings it to the stored height.
void walkFromTop(TASK* task, int16_t above) {
  Player_walk_in_y(task);
  placeY(task, screenTop() + above);
}
// Subtracting the offset puts the player below the bottom edge.
void walkFromBottom(TASK* task, int16_t below) {
  Player_walk_in_y(task);
  placeY(task, screenBottom() - below);
}

// ---- the kinds ----

void kind1Go(TASK* task) {
  // Runs once the wait for the start is over. It clears any motion left from before, then flies in
  // a sky stretch and opens the parachute elsewhere.
  w(task)->state_b1 = 255;
  priorities(task, kEntryPriority);
  task->posLink->vx = task->posLink->vy = 0;
  if (sky()) return Player_sky_fly(task);
  Player_parachute(task);
}

void kind7Go(TASK* task) {
  walkLeft(task);
  Player_entry_ground_ready(task);
}
void kind8Go(TASK* task) {
  walkRight(task);
  Player_entry_ground_ready(task);
}
// Unlike kinds 7 and 8, both players enter without a delay between them.
void kind9(TASK* task) {
  walkFromTop(task, 16);
  Player_entry_ground_ready(task);
}
void kind10(TASK* task) {
  walkFromBottom(task, 32);
  Player_entry_ground_ready(task);
}

// Differs from kind 13 in that the player is not dropped to the ground before the vehicle is made,
// and the fall-back is the held ready without the ground.
void kind12(TASK* task) {
  Player_hold_until_start(task);
  const uint8_t kind = Ride_saved_kind(side(task));
  if (kind && Player_entry_vehicle(task, kind)) return seatOr(task, Player_entry_held_ready);
  Player_entry_held_ready(task);
}
void kind13(TASK* task) {
  Player_hold_until_start(task);
  vehicleCheck(task);
}
void kind14Go(TASK* task) {
  walkLeft(task);
  vehicleCheck(task);
}
// No edge is used here: the target is the place where the player already is. If x has not changed
// when the pad is next read, the gap is 0 and the override is released at once.
void kind15Go(TASK* task) {
  Player_walk_in_x(task);
  vehicleCheck(task);
}
// The placement comes first, so that the vehicle, which copies the player's position, appears
// there too.
void kind16(TASK* task) {
  walkFromTop(task, 16);
  vehicleCheck(task);
}
void kind17(TASK* task) {
  walkFromBottom(task, 32);
  vehicleCheck(task);
}

void kind18Go(TASK* task) {
  const uint8_t kind = Ride_saved_kind(side(task));
  // For vehicle kind 9 this override is set first, and Player_drop_in_hold then leaves it alone
  // because one is active. In the other order the plain hold would win.
  if (kind == 9) Player_jump_in_right(task);
  Player_drop_in_hold(task);
  // The alternative table accepts just kinds 4 and 24, so no kept vehicle (0) and kind 9 both go
  // on to the launch below.
  if (Player_entry_alt(task, kind)) return seatOr(task, Player_fall);
  PLAYER_WORK* pw = w(task);
  TASK_POS& p = *task->posLink;
  p.vy = kLaunchSpeed;
  p.vx = 0;
  pw->flags_a |= kBlink;
  Player_marker_start(task);
  priorities(task, kDrawPriority);
  Player_fall(task);
}
// With kept vehicle 9 player 1 starts after 6 frames and player 2 after 10; otherwise both start
// at once.
void kind18(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->state_b1 = pw->state_b2 = 255;
  if (Ride_saved_kind(side(task)) == 9) return afterDelay<kind18Go>(task, 6, 10);
  kind18Go(task);
}

// Resets the weapon and the form first, then restores the ride status, since vehicleCheck reads
// the saved kind right afterwards.
void kind19(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_give_weapon(pw->port, 0);
  pw->form = pw->base_form;
  Ride_status_restore(side(task));
  vehicleCheck(task);
}

// Two things keep the pad quiet: the override until the landing, and the timer of kPadOffFrames.
void kind25(TASK* task) {
  Player_drop_in_hold(task);
  w(task)->pad_off_timer = kPadOffFrames;
  Player_entry_held_ready(task);
}

void kind29(TASK* task) {
  Play_stop();
  Route_hook_call(task);
  Player_entry_ground_ready(task);
}

void kind30Go(TASK* task) {
  w(task)->state_b1 = 255;
  priorities(task, kDrawPriority);
  task->posLink->vx = task->posLink->vy = 0;
  Player_drop_in(task);
}

// With the entry point unset the player stays in place, and the routine of kind 3 runs all the
// same.
void kind31(TASK* task) {
  atEntryPoint(task, side(task));
  Player_entry_routine(3)(task);
}

// What kind 32 chooses once the ready has run its first step.
void kind32(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // The ready comes first because it runs a step of its own; the flags and priorities set after it
  // are the ones that last.
  Player_entry_held_ready(task);
  Player_marker_start(task);
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kDrawPriority);
  if (Ride_saved_kind(side(task)) == 4 && Player_entry_alt(task, 4)) return seatOr(task, Player_stand);
  // In the sky the ready's step has already entered flight, gun flame and all.
  if (sky()) return;
  // With the link empty the player simply stays in the held ready entered above.
  if (Hook_missing(gEntryLinks.Player_hop_high != nullptr, &gHopReported, "Player_hop_high")) return;
  task->step = gEntryLinks.Player_hop_high;
  task->step(task);
}

// Kinds 33-35: the vehicle of the set piece, or ground-ready held when none
// can be made.
void setPieceVehicle(TASK* task, uint8_t kind) {
  // Shared by two vehicles, 24 and 25. For 25, player 2 can be seated without a new vehicle when
  // player 1 has one saved.
  if (Player_entry_vehicle(task, kind)) return seatOr(task, Player_entry_ground_held_ready);
  Player_entry_ground_held_ready(task);
}
void kind33(TASK* task) {
  walkFromTop(task, 24);
  setPieceVehicle(task, 24);
}
void kind34(TASK* task) {
  // Falls back on the other side's point when the own one is unset; with neither set the player
  // stays in place.
  if (!atEntryPoint(task, side(task))) atEntryPoint(task, side(task) ^ 1);
  setPieceVehicle(task, 24);
}
void kind35(TASK* task) {
  atEntryPoint(task, side(task));
  setPieceVehicle(task, 25);
}

// The row plays until Player_entry_row_step reports its end. Then the player blinks, leaves the
// entry priority for the usual one and is seated or held ready. No vehicle is made here.
void kind36RowStep(TASK* task) {
  if (!Player_entry_row_step(task)) return Player_update(task);
  w(task)->flags_a |= kBlink;
  priorities(task, kDrawPriority);
  seatOr(task, Player_entry_ground_held_ready);
}
void kind36(TASK* task) {
  PLAYER_WORK* pw = w(task);
  atEntryPoint(task, side(task));
  pw->state_b1 = pw->state_b2 = 255;
  priorities(task, kEntryPriority);
  // A character without this animation row takes another routine, as the row's end is what
  // kind36RowStep waits for.
  if (!Player_anim_has(task, kRowEntryPop)) return Player_entry_no_row(task);
  Player_anim_by_cond(task, kRowEntryPop);
  task->step = kind36RowStep;
  kind36RowStep(task);
}

// Kinds 37-39 without their vehicle: seized, the shot counter at 255 so that
// the first aim rests the arm; standing while the seized state is not in.
void seized(TASK* task) {
  w(task)->shot_count = 255;
  const bool missing = Hook_missing(gEntryLinks.Player_seized != nullptr, &gSeizeReported, "Player_seized");
  // The step is set before Player_update.
  task->step = missing ? Player_stand : gEntryLinks.Player_seized;
  Player_update(task);
}

// ---- the pad overrides ----

// The axis' distance to walk_target now and at the previous frame, in
// map-frame pixels.
struct Gap {
  int32_t now, before;
};
// Subtracting the map frame keeps scrolling out of the distance. The earlier position is paired
// with the frame's earlier position for the same reason.
Gap walkGap(const TASK* player, bool onY) {
  const TASK_POS& p = *player->posLink;
  const int32_t t = Player_work(player)->walk_target;
  const int32_t now = onY ? Sub32(p.absY, Map_frame.absY) : Sub32(p.absX, Map_frame.absX);
  const int32_t before = onY ? Sub32(p.prevY, Map_frame.prevY) : Sub32(p.prevX, Map_frame.prevX);
  return {Int16of(now) - t, Int16of(before) - t};
}

uint16_t walkIn(TASK* player, bool onY, uint16_t below, uint16_t above) {
  const Gap g = walkGap(player, onY);
  // Ends the walk at the target or once it was passed, as a step of several pixels may jump over
  // it. With target 100, 98 before and 101 now, the gaps are -2 and 1; the signs differ, so the
  // pad is released.
  if (g.now == 0 || (g.now < 0) != (g.before < 0)) return Pad_override_release(player);
  return g.now < 0 ? below : above;
}

// Gives the same whole pixels on the map frame that walkGap compares with the target.
int16_t mapPixels(int32_t abs, int32_t frame) { return Int16of(Sub32(abs, frame)); }

}  // namespace

// Gives the routine for an entry kind, or null for a kind not listed. Kinds 7, 8, 14 and 15 let
// player 2 start kSecondWaits frames after player 1. Most routines then end in a ready, a seat on
// a vehicle, or the fall-back given to seatOr.
TaskFn Player_entry_kind(uint16_t kind) {
  switch (kind) {
    case 1: return entryAfterStart<kind1Go>;
    case 7: return [](TASK* t) { afterDelay<kind7Go>(t, 0, kSecondWaits); };
    case 8: return [](TASK* t) { afterDelay<kind8Go>(t, 0, kSecondWaits); };
    case 9: return kind9;
    case 10: return kind10;
    case 12: return kind12;
    case 13: return kind13;
    case 14: return [](TASK* t) { afterDelay<kind14Go>(t, 0, kSecondWaits); };
    case 15: return [](TASK* t) { afterDelay<kind15Go>(t, 0, kSecondWaits); };
    case 16: return kind16;
    case 17: return kind17;
    case 18: return kind18;
    case 19: return kind19;
    case 25: return kind25;
    case 29: return kind29;
    case 30: return entryAfterStart<kind30Go>;
    case 31: return kind31;
    case 32: return kind32;
    case 33: return kind33;
    case 34: return kind34;
    case 35: return kind35;
    case 36: return kind36;
    case 37:
    case 38:
    case 39: return Player_entry_saved;
    default: return nullptr;
  }
}

// ---- vehicles ----

bool Player_entry_register(uint8_t table, uint8_t kind, TaskFn fn) {
  // A kind outside these lists is refused and the table stays as it was. Player_entry therefore
  // finds null for it and returns 0. Registering null for a listed kind empties its entry.
  const bool first = kind == 1 || kind == 4 || kind == 21 || kind == 24 || kind == 25;
  const bool alt = kind == 4 || kind == 24;
  if (table > kEntryAlt || !(table == kEntryFirst ? first : alt)) return false;
  gVehicles[table][kind] = fn;
  return true;
}

void Player_entry_unregister_all() {
  for (auto& t : gVehicles)
    for (TaskFn& f : t) f = nullptr;
}

// Returns 255 when the player has a vehicle to sit on and 0 when the caller has to take its
// fall-back. The ranges are tested first because both numbers index gVehicles.
uint8_t Player_entry(TASK* task, uint8_t kind, uint8_t table) {
  if (kind >= kNoEntryKinds || table > kEntryAlt) return 0;
  const int n = side(task);
  // Done even if the vehicle is refused further down, since the status is restored before the
  // tests on stretch and table.
  Ride_status_restore(n);
  // In a water stretch kinds other than 9 are refused.
  if ((Scroll_flags() & kWaterStretch) && kind != 9) return 0;
  const TaskFn fn = gVehicles[table][kind];
  if (!fn) return 0;
  // Player 1's robot carries both players.
  if (kind == 25 && n == 1 && Ride_saved_kind(0)) return 255;
  TASK* v = Task_make(&Object_Parent, fn, 0, "entry");
  // A short pool makes no vehicle: the entry takes its fall-back.
  if (v == &DummyTask) return 0;
  // The new task takes over the player's position, gets the player's number in its first work byte
  // and is stopped.
  hook::Obj_copy_pos(task, v, 0, 0);
  v->work[0] = static_cast<uint8_t>(n);
  Obj_stop(v);
  return 255;
}

uint8_t Player_entry_vehicle(TASK* task, uint8_t kind) { return Player_entry(task, kind, kEntryFirst); }
uint8_t Player_entry_alt(TASK* task, uint8_t kind) { return Player_entry(task, kind, kEntryAlt); }

// Entry kinds 37 to 39: the saved vehicle if it can be made, otherwise the seized state. The same
// state is the fall-back when the seat is not available.
void Player_entry_saved(TASK* task) {
  const uint8_t kind = Ride_saved_kind(side(task));
  if (kind && Player_entry_vehicle(task, kind)) return seatOr(task, seized);
  seized(task);
}

// Does nothing at all without the ride link, so the step the player had stays. Otherwise the
// unlink comes before the seated flag, and the ride state starts when the new step is next run.
void Player_entry_seat(TASK* task) {
  if (!gEntryLinks.Player_ride) return;
  PLAYER_WORK* pw = w(task);
  if (gEntryLinks.Pchr_ride_unlink_one) gEntryLinks.Pchr_ride_unlink_one(side(task));
  Player_marker_start(task);
  pw->flags_a |= kSeated;
  task->step = gEntryLinks.Player_ride;
}

// ---- entry points ----

void Player_entry_point_set(int n, int32_t x, int32_t y) { gEntryPoints[n & 1] = EntryPoint{x, y}; }
// Leaves y as it is. The point counts as set as soon as one of the two values is not 0.
void Player_entry_point_x_set(int n, int32_t x) { gEntryPoints[n & 1].x = x; }
void Player_entry_point_get(int n, int32_t* x, int32_t* y) {
  *x = gEntryPoints[n & 1].x;
  *y = gEntryPoints[n & 1].y;
}
// Afterwards atEntryPoint reports both points as unset.
void Player_entry_points_clear() { gEntryPoints[0] = gEntryPoints[1] = EntryPoint{0, 0}; }

// ---- walk-ins ----

void Player_walk_in_x(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // An override already running keeps the pad, and walk_target is left alone with it, since a
  // walk-in may still be steering by that value.
  if (Pad_override_active(pw->port)) return;
  // Stored relative to the map frame, so the target stays on its spot in the map while the screen
  // scrolls.
  pw->walk_target = mapPixels(task->posLink->absX, Map_frame.absX);
  Pad_override(pw->port, Pad_walk_in_x);
}

void Player_walk_in_y(TASK* task) {
  PLAYER_WORK* pw = w(task);
  if (Pad_override_active(pw->port)) return;
  // Uses the same walk_target field as the walk along x, so a player can follow one axis at a
  // time.
  pw->walk_target = mapPixels(task->posLink->absY, Map_frame.absY);
  Pad_override(pw->port, Pad_walk_in_y);
}

void Player_jump_in_right(TASK* task) {
  if (!Pad_override_active(w(task)->port)) Pad_override(w(task)->port, Pad_jump_in_right);
}

// As with the other overrides here, the first one set wins until it is released.
void Player_drop_in_hold(TASK* task) {
  if (!Pad_override_active(w(task)->port)) Pad_override(w(task)->port, Pad_hold_until_landed);
}

// Right is held while x is less than the target and left while it is greater.
uint16_t Pad_walk_in_x(TASK* player) { return walkIn(player, false, kRight, kLeft); }
uint16_t Pad_walk_in_y(TASK* player) { return walkIn(player, true, kUp, kDown); }

uint16_t Pad_jump_in_right(TASK* player) {
  // The landing is tested first, so the override ends even if right would still be held.
  if (Task_on_ground(player)) return Pad_override_release(player);
  // Right is held while vy is 0 or more, and nothing once it is negative.
  return player->posLink->vy < 0 ? 0 : kRight;
}

// Answers 0, an empty pad, until the player is on the ground, then hands the pad back.
uint16_t Pad_hold_until_landed(TASK* player) { return Task_on_ground(player) ? Pad_override_release(player) : 0; }

}  // namespace player

// The pad overrides, the direction angles and Player_input's filter.
#include "game/player/player_pad.h"

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/player/player_services.h"
#include "game/player/player_work.h"
#include "game/world/world_links.h"

namespace player {

// Makes the players' input: small override routines that walk, turn or hold a player, and the
// once-a-frame filter that the states read. The installers put a routine in Pad_override_routine
// and its target or side in Pad_override_slots, one entry for each player. When a walk arrives,
// its routine removes itself or hands over to another by changing that entry. Player_input keeps
// its result in pad_now behind kPadRead, so the limits, flags and turn request are worked out once
// until that flag is cleared.
PadOverrideSlot Pad_override_slots[2];

namespace {

constexpr uint16_t kDefaultMap[kPadButtons] = {0x10, 0x20, 0x40, 0x80, 0x100};
constexpr uint8_t kGroundForcedCrouch = 7;

int side(int n) { return n & 1; }

// The player's distance to its walking target now and at the previous frame:
// map-frame pixels on the axis, minus the target.
struct WalkGap {
  int32_t now, before;
};
// Each position is taken against the map frame of its own frame, so a moving map does not count as
// walking. With target 100 and the player going from 98 to 103, the gaps are now 3 and before -2,
// which means the target was crossed.
WalkGap walkGap(const TASK* player, bool onY) {
  const TASK_POS& p = *player->posLink;
  const int32_t t = Pad_override_slots[side(Player_work(player)->port)].target;
  const int32_t now = onY ? Sub32(p.absY, Map_frame.absY) : Sub32(p.absX, Map_frame.absX);
  const int32_t before = onY ? Sub32(p.prevY, Map_frame.prevY) : Sub32(p.prevX, Map_frame.prevX);
  return {Int16of(now) - t, Int16of(before) - t};
}
// Zero counts as positive: -2 to 0 is a crossing, 2 to 0 is not. Callers that must stop on the
// exact pixel test for 0 as well.
bool signsDiffer(int32_t a, int32_t b) { return (a < 0) != (b < 0); }

uint16_t towards(int32_t s, uint16_t below, uint16_t above) { return s < 0 ? below : s > 0 ? above : 0; }

// Walks until the gap is 0 or changes sign, then installs Pad_idle, so the player stands without
// input until that override is replaced or cleared.
uint16_t walkHold(TASK* player, bool onY) {
  const WalkGap g = walkGap(player, onY);
  if (g.now != 0 && !signsDiffer(g.now, g.before))
    return onY ? towards(g.now, kUp, kDown) : towards(g.now, kRight, kLeft);
  Pad_override_idle(Player_work(player)->port);
  return 0;
}

void installWalk(int n, int16_t target, PadOverride routine) {
  Pad_override_slots[side(n)].target = target;
  Pad_override(n, routine);
}

}  // namespace

// Unlike side(), this tests the whole low byte: 2 gives the second pad here but slot 0 there.
PLAYER_PAD* Pad_player_get(int n) { return &Player_pad[(n & 0xFF) != 0 ? 1 : 0]; }

PLAYER_PAD* Pad_clear(int n) {
  PLAYER_PAD* pad = Pad_player_get(n);
  // Only the enable mask is cleared; the held and pressed words stay as they were.
  pad->enable = 0;
  return pad;
}

void Pad_override(int n, PadOverride routine) { Pad_override_routine[side(n)] = routine; }
void Pad_override_clear(int n) { Pad_override(n, nullptr); }
uint8_t Pad_override_active(int n) { return Pad_override_routine[side(n)] ? 255 : 0; }
PadOverride Pad_override_get(int n) { return Pad_override_routine[side(n)]; }
void Pad_override_idle(int n) { Pad_override(n, Pad_idle); }
void Pad_override_walk(int n, int16_t x) { installWalk(n, x, Pad_walk); }
void Pad_override_walk_x(int n, int16_t x) { installWalk(n, x, Pad_walk_x); }
void Pad_override_walk_y(int n, int16_t y) { installWalk(n, y, Pad_walk_y); }
void Pad_override_walk_face(int n, int16_t x, int8_t faceLeft) {
  Pad_override_slots[side(n)].faceLeft = faceLeft;
  installWalk(n, x, Pad_walk_face);
}

void Pad_override_slots_clear() {
  // Only the slots' values are reset; an installed routine stays installed.
  for (PadOverrideSlot& slot : Pad_override_slots) slot = PadOverrideSlot{0, 0};
}

uint16_t Pad_player_raw(const TASK* player) {
  const PORT_INPUT& in = Port_input[Player_work(player)->port & 1];
  uint16_t held = 0, pressed = 0;
  Pad_convert(kDefaultMap, in.held, in.pressed, &held, &pressed);
  return pressed;
}

uint16_t Pad_override_release(TASK* player) {
  Pad_override_clear(Player_work(player)->port);
  return Pad_player_raw(player);
}

// Angles run 256 to a turn, from 0 at right through 64 at up. Bits above the four directions are
// ignored; no direction, or opposite ones together, gives -1.
int16_t Pad_direction_angle(uint16_t bits) {
  switch (bits & 15) {
    case kUp: return 64;
    case kDown: return 192;
    case kLeft: return 128;
    case kRight: return 0;
    case kUp | kLeft: return 96;
    case kDown | kLeft: return 160;
    case kUp | kRight: return 32;
    case kDown | kRight: return 224;
    default: return -1;
  }
}

uint16_t Pad_idle(TASK*) { return 0; }

uint16_t Pad_walk(TASK* player) {
  WalkGap g = walkGap(player, false);
  // Past the target in one step: control goes back while still walking on.
  if (signsDiffer(g.now, g.before)) {
    Pad_override_clear(Player_work(player)->port);
    // The sign is turned so that the last input keeps its direction: coming from the left to a gap
    // of 3, -3 still gives right.
    g.now = -g.now;
  }
  return towards(g.now, kRight, kLeft);
}

uint16_t Pad_walk_x(TASK* player) { return walkHold(player, false); }
uint16_t Pad_walk_y(TASK* player) { return walkHold(player, true); }

uint16_t Pad_walk_face(TASK* player) {
  const WalkGap g = walkGap(player, false);
  // The turn waits for the ground: a player who crosses the target in the air is steered back
  // towards it.
  if ((g.now == 0 || signsDiffer(g.now, g.before)) && (player->drawFlags & kGrounded)) {
    Pad_override(Player_work(player)->port, Pad_face);
    // Called directly as well, so the turn's input is already given this frame.
    return Pad_face(player);
  }
  return towards(g.now, kRight, kLeft);
}

// Presses towards the wanted side until the mirror flag agrees, then gives 0 while staying
// installed.
uint16_t Pad_face(TASK* player) {
  const bool wantLeft = Pad_override_slots[side(Player_work(player)->port)].faceLeft != 0;
  const bool facesLeft = (player->drawFlags & kMirrored) != 0;
  if (wantLeft == facesLeft) return 0;
  return wantLeft ? kLeft : kRight;
}

void Player_exit_walk() {
  for (int n = 0; n < 2; ++n) Pad_override(n, Player_exit_pad);
}

uint16_t Player_exit_pad(TASK* player) {
  // Only stage 17's exit steers: a player still in the air past its edge
  // is drawn back left; everywhere else the players stand with no input.
  if (Game_Work.area != 17) return 0;
  if (Int16of(player->posLink->absX) <= 672 || (player->drawFlags & kGrounded)) return 0;
  return kLeft;
}

uint16_t Player_input(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (w->flags_b & kPadRead) return w->pad_now;
  w->flags_b |= kPadRead;
  const PLAYER_PAD* pad = Pad_player_get(w->port);
  uint16_t v = pad->pressed;
  // Comes before the shot limit below, because melee lifts that limit.
  if (pad->held & kModifier) {
    w->flags_a |= kMelee;
    w->flags_c |= kModifierHeld;
  }
  Player_special_ask(task, v);
  // Taken from the unfiltered word, so a forced crouch does not set kDownHeld and kIgnoreDown does
  // not hide a real press.
  task->drawFlags2 = static_cast<uint8_t>((task->drawFlags2 & ~(kUpHeld | kDownHeld)) | ((v & kUp) ? kUpHeld : 0) |
                                          ((v & kDown) ? kDownHeld : 0));
  if (w->live_grenades >= 2) v &= ~kGrenade;
  // Unsigned: a limit of -1 never blocks.
  if (!(w->flags_a & kMelee) && w->live_shots >= static_cast<uint8_t>(w->shot_limit)) v &= ~kFire;
  // Forced crouch wins over kIgnoreDown: down is added and jump removed whatever is pressed.
  if (task->groundAttr == kGroundForcedCrouch) {
    v = static_cast<uint16_t>((v | kDown) & ~kJump);
  } else if (w->flags_b & kIgnoreDown) {
    v &= ~kDown;
  }
  // The request to ignore down lasts for one read, even when the forced crouch overruled it.
  w->flags_b &= static_cast<uint8_t>(~kIgnoreDown);
  if (w->no_grenade_timer) v &= ~kGrenade;
  w->pad_now = v;
  // Player_input_note
  w->pad_seen |= v & w->pad_seen_mask;
  // Worked out anew at each read, so a request ends once the direction against the facing is let
  // go. With left and right together one of them is against the facing, so the request is set.
  const bool facesLeft = (task->drawFlags & kMirrored) != 0;
  if (((v & kLeft) && !facesLeft) || ((v & kRight) && facesLeft))
    w->flags_a |= kTurnRequest;
  else
    w->flags_a &= static_cast<uint8_t>(~kTurnRequest);
  return v;
}

void Player_pad_consume(TASK* task, uint16_t bit) {
  PLAYER_WORK* w = Player_work(task);
  w->pad_seen &= static_cast<uint16_t>(~bit);
  // With the mask bit gone too, the button is not noted in pad_seen again until the mask is set
  // anew.
  w->pad_seen_mask &= static_cast<uint16_t>(~bit);
}

}  // namespace player

// The grab record's operations: grab, poll, release, touch and the holder's identity.
#include "game/player/player_grab.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/player/player_work.h"
#include "game/world/hit_types.h"
#include "game/world/hits.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"

namespace player {

namespace {

constexpr uint32_t kDebugTouchBoxes = 0x20;
constexpr uint32_t kDebugGeometry = 0x200;
constexpr uint32_t kTouchColour = static_cast<uint32_t>(-0x10000);
constexpr uint32_t kTestColour = 0xFFFF00FFu;

PLAYER_GRAB gGrab[2] = {{0, 0, 0, 0, kNoHolder}, {0, 0, 0, 0, kNoHolder}};

TASK* playerOf(int n) { return Player_task_get(n & 1); }

}  // namespace

uint16_t Task_identity(const TASK* task) {
  // Record field 5 with generation 3 gives 3 * 1024 + 5 = 3077. Six bits of generation are kept,
  // so generation 67 of that record would give the same value.
  const TaskRef ref = Task_ref(task);
  return static_cast<uint16_t>((ref & 0x3FF) | ((Task_ref_generation(ref) & 0x3F) << 10));
}

PLAYER_GRAB* Player_grab_record(int n) { return &gGrab[n & 1]; }

void Player_grab_reset() {
  // If no holder calls, the next poll counts this state down to 0 and the record is free.
  for (PLAYER_GRAB& g : gGrab) g = PLAYER_GRAB{1, 0, 0, 0, kNoHolder};
}

uint8_t Player_grab(TASK* holder, int n, int16_t dx, int16_t dy, uint8_t mirror, uint8_t holdKind, uint8_t holdParam,
                    uint8_t priority) {
  TASK* player = playerOf(n);
  if (!Task_alive(player)) return 0;
  PLAYER_GRAB& g = gGrab[n & 1];
  const uint16_t me = Task_identity(holder);
  // The present holder may renew at any priority. Against a hold the poll has seen, another task
  // needs a strictly higher one: 5 against 5 is refused, 6 takes over.
  if (g.state == 2 && g.holder != me && g.priority >= priority) return 0;
  // A call on a free record just enters the claim. The player is turned and moved from the next
  // accepted call on, while the state is still non-zero.
  if (g.state != 0) {
    player->drawFlags = static_cast<uint8_t>((player->drawFlags & ~kMirrored) | (mirror ? kMirrored : 0));
    // The probe links the player to the holder's floor; the point it reached
    // is the player's place.
    Map_probe_move_pl(holder, player, dx, dy);
    TASK_POS& p = *player->posLink;
    // Map_regs is shared by the map probes, so the point must be read before another probe runs.
    // The speeds are cleared so that the player's own motion does not carry on from the held
    // place.
    p.x = Map_regs.x;
    p.y = Map_regs.y;
    p.vx = p.vy = 0;
    Pos_update(player);
  }
  g.priority = priority;
  g.holdParam = holdParam;
  g.holdKind = holdKind;
  g.holder = me;
  g.state = 1;
  return 255;
}

uint8_t Player_grab_poll(int n) {
  PLAYER_GRAB& g = gGrab[n & 1];
  // Without a holder the state counts down by one a poll, so a release, which leaves 2, is free
  // after two polls.
  if (g.holder == kNoHolder) {
    if (g.state) --g.state;
    return 0;
  }
  if (g.state == 1) {
    g.state = 2;
    return 255;
  }
  // The state is still 2, so the holder has not called since the last poll: the hold ends here,
  // without any call to let go.
  g.holder = kNoHolder;
  g.state = 0;
  return 0;
}

void Player_grab_release(int n) {
  PLAYER_GRAB& g = gGrab[n & 1];
  g.state = 2;
  // No priority exceeds 255, so Player_grab_free refuses everyone until the polls have brought the
  // state to 0.
  g.priority = 255;
  g.holder = kNoHolder;
}

uint8_t Player_grab_get(int n, uint8_t* holdKind) {
  const PLAYER_GRAB& g = gGrab[n & 1];
  if (g.holder == kNoHolder || (g.state != 1 && g.state != 2)) return 0;
  *holdKind = g.holdKind;
  return 255;
}

uint8_t Player_grab_kind_take(TASK* player, int n) {
  // The record is not checked for a holder, and a release leaves the kind in place, so this is
  // meaningful just after a poll has answered 255.
  const PLAYER_GRAB& g = gGrab[n & 1];
  if (g.holdKind == 3) player->hitStrength = g.holdParam;
  return g.holdKind;
}

uint8_t Player_grab_free(int n, uint8_t priority) {
  const PLAYER_GRAB& g = gGrab[n & 1];
  if (g.state != 0 && g.priority >= priority) return 0;
  const TASK* player = playerOf(n);
  if (!Task_alive(player)) return 0;
  // A player without a hit definition cannot be seized, even when the record is free.
  return player->hitDef ? 255 : 0;
}

int Player_grab_touch(TASK* holder, const HIT_BOX* box, uint8_t priority) {
  if (Debug_flags & kDebugTouchBoxes) Hit_box_draw(holder, box, kTouchColour);
  bool counts[2];
  int32_t distance[2];
  const TASK_POS& h = *holder->posLink;
  for (int n = 0; n < 2; ++n) {
    const TASK* player = playerOf(n);
    counts[n] = Player_grab_free(n, priority) && !(player->drawFlags2 & (kKilled | kProtected)) &&
                Hit_player_touch(holder, box, static_cast<uint16_t>(n));
    const TASK_POS& p = *player->posLink;
    distance[n] = std::abs(Int16of(p.absX) - Int16of(h.absX)) + std::abs(Int16of(p.absY) - Int16of(h.absY));
  }
  // The distance is the sum of the x and y gaps in whole pixels, and it matters when both players
  // count. A tie goes to player 0.
  if (counts[0] && counts[1]) return distance[1] < distance[0] ? 1 : 0;
  if (counts[0]) return 0;
  if (counts[1]) return 1;
  return -1;
}

int Player_box_grab_test(TASK* holder, int n, const HIT_BOX* box, uint8_t priority) {
  if (Debug_flags & kDebugGeometry) {
    // Not mirrored: the test below compares unturned offsets.
    const TASK_POS& h = *holder->posLink;
    Debug_box(Int16of(h.absX) - Int16of(Camera_x) + box->x, Int16of(h.absY) - Int16of(Camera_y) + box->y, box->w,
              box->h, kTestColour);
  }
  const TASK* player = playerOf(n);
  if (!Task_alive(player)) return -1;
  const TASK_POS& p = *player->posLink;
  const TASK_POS& h = *holder->posLink;
  const auto inside = [](int32_t a, int32_t b, int16_t at, int16_t size) {
    // The unsigned cast tests both ends at once. With at = -8 and size = 16, offsets -8 to 7
    // become 0 to 15 and are inside; 8 becomes 16 and -9 becomes 65535, both outside.
    return static_cast<uint16_t>(Int16of(a) - Int16of(b) - at) < static_cast<uint16_t>(size);
  };
  if (!inside(p.absX, h.absX, box->x, box->w) || !inside(p.absY, h.absY, box->y, box->h)) return -1;
  const PLAYER_GRAB& g = gGrab[n & 1];
  if (g.state == 0 || g.priority < priority) return 1;
  // Cleared first, so a hook that fills nothing in reads as not riding and the answer is -1.
  RIDE_STATUS ride{};
  hook::Pchr_ride_status_get(n & 1, &ride);
  return ride.kind != 0 ? 0 : -1;
}

}  // namespace player

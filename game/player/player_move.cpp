// The lower-body states' movement aids: speeds, jumps, air steering and the turn check.
#include "game/player/player_move.h"

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"

namespace player {

namespace {

// Turns a player's input bits into movement, taking the figures from one of two speed records. The
// ground states write groundSpeed directly, while the air states ease vx and vy in the linked
// position and leave the actual move to Player_move_air. Player_air_control and Player_turn_check
// both act on the kTurnRequest flag that Player_input sets, and whichever flips the player also
// clears it.
constexpr PLAYER_SPEED kSpeed = {0x30000, 0x30000, 0x12000, 0xA9800, 0x40000, -0x160000};
constexpr PLAYER_SPEED kSpeedSlow = {0x28000, 0x28000, 0x12000, 0xA9800, 0x40000, -0x160000};
constexpr uint8_t kGroundNoJumpReset = 8;
constexpr uint8_t kWallBit = 0x01;
constexpr uint8_t kCeilingBit = 0x02;

// Left and right together cancel to 0, and with neither held 0 is written too, so the player stops
// at once.
void groundSpeed(TASK* task, uint16_t input, int32_t speed) {
  int32_t v = 0;
  if (input & kLeft) v = Sub32(v, speed);
  if (input & kRight) v = Add32(v, speed);
  task->groundSpeed = v;
}

}  // namespace

const PLAYER_SPEED& Player_speed_get(const TASK* task) {
  const PLAYER_WORK* w = Player_work(task);
  // The slow record differs only in ground1 and ground2: 0x28000 is 2.5 pixels a frame against 3.
  if (w->form == 1 || (w->character == 4 && w->form == 0 && task->hitPoints <= 0)) return kSpeedSlow;
  return kSpeed;
}

void Player_jump_start(TASK* task) {
  TASK_POS& pos = *task->posLink;
  // Elsewhere the jump starts from rest; on this ground the vy already there is added to it.
  if (task->groundAttr != kGroundNoJumpReset) pos.vy = 0;
  pos.vy = Add32(pos.vy, Player_speed_get(task).jump);
}

void Player_face_flip(TASK* task) { task->drawFlags ^= kMirrored; }

void Player_air_control(TASK* task, uint16_t input) {
  const PLAYER_SPEED& s = Player_speed_get(task);
  TASK_POS& pos = *task->posLink;
  pos.vy = Ease_floor(pos.vy, s.fallLimit, 5);
  int32_t target = 0;
  if (input & kLeft) target = Sub32(target, s.airSteer);
  if (input & kRight) target = Add32(target, s.airSteer);
  // Against a wall the sideways speed eases towards 0 instead of being cut.
  if (task->drawFlags2 & kWallBit) target = 0;
  const int shift = (input & (kLeft | kRight)) ? 2 : 5;
  pos.vx = Ease_floor(pos.vx, target, shift);
  PLAYER_WORK* w = Player_work(task);
  // In the air a turn waits for fire, grenade or the modifier, so a player can steer backwards
  // while still facing forwards.
  if ((w->flags_a & kTurnRequest) && (input & (kFire | kGrenade | kModifier))) {
    Player_face_flip(task);
    w->flags_a &= static_cast<uint8_t>(~kTurnRequest);
  }
}

void Player_move_air(TASK* task) {
  const int32_t vy = task->posLink->vy;
  Obj_move_ride(task);
  // A rising player gets back the vy from before the move, unless the ceiling bit is set once the
  // move is done.
  if (vy > 0 && !(task->drawFlags2 & kCeilingBit)) task->posLink->vy = vy;
}

void Player_ground_speed_walk(TASK* task, uint16_t input) { groundSpeed(task, input, Player_speed_get(task).ground1); }
void Player_ground_speed_mid(TASK* task, uint16_t input) { groundSpeed(task, input, Player_speed_get(task).ground2); }
void Player_ground_speed_slow(TASK* task, uint16_t input) { groundSpeed(task, input, Player_speed_get(task).ground3); }

uint8_t Player_turn_check(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  if (!w->turn_mode || !(w->flags_a & kTurnRequest)) return 0;
  // Mode 1 leaves the flip and the request to the turning state; the other modes do both here.
  if (w->turn_mode == 1) return 1;
  Player_face_flip(task);
  w->flags_a &= static_cast<uint8_t>(~kTurnRequest);
  return 2;
}

}  // namespace player

// The ways down and through the air that an entry or an ejection leaves a
// player in: the parachute descent and its cut, the drop-in with its steered
// descent, the fly-in and free flight of the sky stretches with their
// sub-states, the gun flame that flies along (SKY_FIRE_TASK), and the way
// back into flight after a hop or an ejection.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Rows and motions of the descents and of flight.
constexpr uint32_t kRowDropIn = 27, kRowParachute = 46, kRowFlightReenter = 102;
constexpr uint16_t kMotionFlyLevel = 207, kMotionFlySink = 208, kMotionFlyLow = 209, kMotionFlyRise = 210,
                   kMotionFlyTouch = 211;
// posture of flight and of the steered descent.
constexpr uint8_t kPostureFlyIn = 0, kPostureFlyHigh = 3, kPostureFlyLow = 4, kPostureSteer = 5;
// The flight aim (anim_vars' first two bytes as one word).
constexpr uint16_t kAimDown = 128, kAimLevel = 384, kAimUp = 640;
// Screen heights of the descents.
constexpr int16_t kCutBelow = 192, kDropOpenBelow = 180, kDropSteerBelow = 30;

// The player's height over the bottom of the screen, in pixels.
int16_t Player_screen_height(const TASK* task);
uint16_t Player_flight_aim(const TASK* task);
void Player_flight_aim_set(TASK* task, uint16_t aim);

// The parachute descent (entry kind 1): a plain fall when no parachute can be
// made.
void Player_parachute(TASK* task);
// The parachute cut loose: a short hop up, then the fall.
void Player_parachute_cut(TASK* task);
// The drop-in (entry kind 30) and its steered descent.
void Player_drop_in(TASK* task);
void Player_drop_steer(TASK* task);
// An ejected player's way down: a parachute already open and the steered
// descent, or the plain fall when none can be made.
void Player_eject_descent(TASK* task);

// Flight.
void Player_fly_in(TASK* task);
void Player_sky_fly(TASK* task);
void Player_fly_level(TASK* task);
void Player_fly_sink(TASK* task);
void Player_fly_low(TASK* task);
void Player_fly_rise(TASK* task);
void Player_fly_touch(TASK* task);
void Player_fly_reenter(TASK* task);
// A hit the player survives in flight: thrown back, then flight again.
void Player_hit_survive_sky(TASK* task);

struct SKY_FIRE_WORK {
  uint8_t right;  // 1 while the parent's pad holds right
};
void SKY_FIRE_TASK(TASK* task);

}  // namespace player

// What the player tank's set-up and frame work (ptank.cpp) share with its
// states (ptank_states.cpp).
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/vehicle/ptank.h"

namespace vehicle::tank {

// The rider's buttons (the pressed word of the pad: directions held, the
// buttons newly pressed).
constexpr uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
constexpr uint16_t kJump = 0x20, kBomb = 0x40, kAttack = 0x80;

PTANK_WORK* tw(TASK* t);
const TANK_MOVE& moves(TASK* t);
bool facesLeft(const TASK* t);
bool onGround(const TASK* t);
bool crouched(TASK* t);

// The rider's pad, read once a frame by the ridden states.
uint16_t pad(TASK* t);

// The ridden body step: on the ground along it, in the air after the air
// speeds; the other for the tank without its rider (default options).
void bodyStep(TASK* t);
void bodyStepEmpty(TASK* t);
// One step of the tank work by the entry given; the pose follows.
void workStep(TASK* t, uint16_t (*step)(TASK* vehicle, TASK* work));
bool movedThisFrame(TASK* t);
// The animation frame with the tank's variables around it.
uint8_t animate(TASK* t);
void animSet(TASK* t, uint32_t number);
// The end of every ridden state; false when it left the state.
bool commonStep(TASK* t);
// A state's frame: body step, animation, common step.
enum class Frame : uint8_t { kGoing, kEnded, kLeft };
Frame frame(TASK* t);

// The cannon (when it can fire) and the grenade.
bool cannonFires(TASK* t);
void grenadeThrow(TASK* t);
void dashSmoke(TASK* t);
void paletteScriptStep(TASK* t);
// The seat point as drawn (x mirrored with the tank).
void seatPoint(TASK* t, int16_t* x, int16_t* y);
// Renews the seat: false when refused.
bool seatRenew(TASK* t);

// A state's step name for the trace.
void note(TASK* t, const char* step);

// ---- the states ----
void empty(TASK* t);
void boarding(TASK* t);
void idle(TASK* t);
void hit(TASK* t);
void burning(TASK* t);
void destruction(TASK* t);

}  // namespace vehicle::tank

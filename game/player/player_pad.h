// What the players add to the core's pad records: the overrides that hold,
// walk and turn a player, the direction angles, and Player_input, the pad as
// a player's states read it once per frame with the player's own limits.
#pragma once
#include <cstdint>

#include "game/core/pad.h"
#include "game/core/task.h"

namespace player {

// Input bits.
constexpr uint16_t kUp = 0x1;
constexpr uint16_t kDown = 0x2;
constexpr uint16_t kLeft = 0x4;
constexpr uint16_t kRight = 0x8;
constexpr uint16_t kFire = 0x10;
constexpr uint16_t kJump = 0x20;
constexpr uint16_t kGrenade = 0x40;
constexpr uint16_t kModifier = 0x80;
constexpr uint16_t kWeaponSwitch = 0x100;

// The override slots beside the core's routines: the walking target (map
// frame pixels) and the side the walk-and-face override turns to.
struct PadOverrideSlot {
  int16_t target;
  int8_t faceLeft;  // -1 face left, 0 face right
};
extern PadOverrideSlot Pad_override_slots[2];

// Any non-zero low byte selects player 2 here; the low bit in the others.
PLAYER_PAD* Pad_player_get(int n);
PLAYER_PAD* Pad_clear(int n);
void Pad_override(int n, PadOverride routine);
void Pad_override_clear(int n);
uint8_t Pad_override_active(int n);
PadOverride Pad_override_get(int n);
void Pad_override_idle(int n);
void Pad_override_walk(int n, int16_t x);
void Pad_override_walk_x(int n, int16_t x);
void Pad_override_walk_y(int n, int16_t y);
void Pad_override_walk_face(int n, int16_t x, int8_t faceLeft);
// This frame's input of the player's own buttons with the default button
// table, overrides and the enable mask aside (the pressed word).
uint16_t Pad_player_raw(const TASK* player);
// The override's release: removes it and gives the player's own pad.
uint16_t Pad_override_release(TASK* player);
int16_t Pad_direction_angle(uint16_t bits);

// The overrides themselves.
uint16_t Pad_idle(TASK* player);
uint16_t Pad_walk(TASK* player);
uint16_t Pad_walk_x(TASK* player);
uint16_t Pad_walk_y(TASK* player);
uint16_t Pad_walk_face(TASK* player);
uint16_t Pad_face(TASK* player);
// After a stage clear: the exit's override on both players.
void Player_exit_walk();
uint16_t Player_exit_pad(TASK* player);

uint16_t Player_input(TASK* task);
// An action takes its button out of the buffered presses of the frame.
void Player_pad_consume(TASK* task, uint16_t bit);
// Both slots' targets and faces cleared with the core's records (stage start).
void Pad_override_slots_clear();

}  // namespace player

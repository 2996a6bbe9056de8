// The player jet (vehicle kind 4, enemy id 0x05, bank 72): a hovering jet
// that always faces +x. It stands parked or comes back around its pilot at a
// stage start, takes off, flies in eight directions, hovers, lands, fires
// missiles while flying and lets its pilot throw grenades while landed, and
// dives at the enemy as its rider's last attack. Its pilot is drawn by a
// child view; its weapons and effects are in jet_weapons.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/anim_call.h"
#include "game/core/task.h"
#include "game/vehicle/ptank.h"

namespace vehicle {

constexpr uint16_t kJetBank = 72;
constexpr uint8_t kJetRideKind = 4;
constexpr uint16_t kJetEnemyId = 0x05;

enum JetState : uint8_t { kJetParked, kJetBoarding, kJetFlying, kJetHovering, kJetLanded };
enum JetWeapon : uint8_t { kJetGrenades, kJetMissiles, kJetNoWeapon };
enum JetPalScript : uint8_t { kJetNoScript, kJetBurning, kJetAttack };

struct HARY_WORK {
  uint16_t palAt;  // spawn word 0 until the set-up, then the script's position
  uint8_t palKind;
  uint8_t spare0;
  uint8_t rider;
  uint8_t riderChar;
  int16_t hitFlash;
  int16_t xTilt, yTilt;  // -640 to 639
  uint8_t tiltCol, tiltRow;
  int16_t hover;  // frames to hovering, or the bob phase
  int8_t anchorX, anchorY;
  uint16_t spare1;
  GUN_MOUNT gun;
  uint8_t hatch;   // animation variable 1
  uint8_t sprite;  // animation variable 0: 12 level
  uint8_t fireTimer;
  uint8_t cooldown;  // 255 while a grenade hand plays
  uint8_t burnCount;
  uint8_t bombs;
  uint8_t bombKind;
  uint8_t weaponMode;
  uint8_t prevWeaponMode;
  uint8_t missileArm;  // animation variable 5
  uint8_t storms;
  uint8_t afterburner;  // 2 set-up, 1 parked, 0 boarded
  uint8_t stateCode;
  uint8_t rideKind;
  // Ours: the landing entry's override, the hatch thrown while burning, the
  // frame whose move has run.
  uint8_t landingEntry;
  uint8_t hatchThrown;
  uint32_t movedStamp;
};
static_assert(offsetof(HARY_WORK, rider) == 4 && offsetof(HARY_WORK, hitFlash) == 6);
static_assert(offsetof(HARY_WORK, anchorX) == 16 && offsetof(HARY_WORK, gun) == 20);
static_assert(offsetof(HARY_WORK, hatch) == 28 && offsetof(HARY_WORK, rideKind) == 41);

HARY_WORK* Hary_work(TASK* jet);

void Hary_Task(TASK* task);
// The stage-start entries: seated and flying; the second also holds the
// rider's pad on down until the jet stands on the ground.
void Hary_ride_Task(TASK* task);
void Hary_land_Task(TASK* task);

// The jet's animation step with its variables around it.
uint8_t Hary_anime_exec(TASK* jet);

// The anchor routines (rows 30, 31) and the hatch effect's (32).
void Hary_anchor_set(TASK* task, AnimOperands& operands);
void Hary_anchor_by_sprite(TASK* task, AnimOperands& operands);
void Hary_hatch_effect(TASK* task, AnimOperands& operands);

}  // namespace vehicle

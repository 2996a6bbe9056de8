// What the rideable machines (the donkey and its cart, the walker, the drill
// and the robot's hands) share: the head of the donkey's and the walker's
// work areas, the animation exchange, state entries that wait for the next
// frame once its move is made, the ridden frame, the rider's grenade arm and
// the wreck.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/data/hit_def.h"
#include "game/vehicle/ptank.h"

namespace vehicle::ride {

// The rider's buttons: the pad's pressed word (held directions, new presses).
constexpr uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
constexpr uint16_t kFire = 0x10, kJump = 0x20, kBomb = 0x40, kAttack = 0x80;
constexpr uint8_t kRequestFrames = 15;
constexpr int16_t kBoardProtect = 30;
constexpr uint16_t kCharPalettes[6] = {886, 887, 4, 5, 4141, 4147};
constexpr uint16_t kHandBank = 1;
constexpr uint16_t kHandAnims[6] = {13, 14, 15, 16, 39, 40};
constexpr uint8_t kCoolingArm = 255;  // the grenade arm still moves

// The palette of a character (0-5; any other takes 0's).
inline uint16_t charPalette(uint16_t character) { return kCharPalettes[character < 6 ? character : 0]; }

// The head of the donkey's and the walker's work areas.
struct RIDER_HEAD {
  uint16_t rider;
  uint16_t riderChar;
  int16_t invuln;
  GUN_MOUNT gun;
  int8_t bombs;
  uint8_t bombKind;
  int8_t grenadeX;  // pixels, mirrored
  int8_t grenadeY;
};
static_assert(offsetof(RIDER_HEAD, gun) == 6 && offsetof(RIDER_HEAD, bombs) == 14 && sizeof(RIDER_HEAD) == 18);

// The animation step with `count` of the task's saved variables loaded into
// the script variables and saved back; 255 when the animation ended.
uint8_t anime(TASK* task, int8_t* vars, int count);

// ---- state entries ----
// Marks this frame's move as made.
void moved(TASK* task);
bool movedNow(const TASK* task);
// Notes the state for the trace and makes step the task's step: run at once
// (Task_enter) while this frame's move is not made, else from the next frame
// on, so that no frame moves or renews a seat twice.
void enter(TASK* task, TaskFn step, const char* name);

// ---- the ridden frame ----
// The body box through which hits reach a machine without a damage box of its
// own: class key 4, side 0, fixed damage 0, once a frame.
constexpr HIT_DEF riderBodyDef(HIT_BOX box) { return HIT_DEF{4, 1, nullptr, 0, 1, box, nullptr}; }
// The exit pose of a rider thrown off: knock-back while his task has hit
// points, else he dies.
uint8_t thrownPose(uint16_t rider);
// The damage registration that ends a ridden frame: the definition
// registered, the damage kind, the killed and protected bits cleared; the
// protection set again while the timer runs (it counts down) or the rider is
// busy.
void damageRegister(TASK* task, int16_t* invuln, uint16_t rider);
// The request and the cooldown count down (a moving arm's cooldown waits for
// the arm).
void countDown(uint8_t* request, uint8_t* cooldown);

// The rest of the donkey's and the walker's ridden frame: the seat renewed
// at (0, 16), the hit points and the body box, the throw-off, the vehicle's
// bombs from the seat record, the damage registration with the body box by
// stance. False (and the riderless step chosen) when the rider is gone or
// thrown off.
struct RiddenKind {
  uint8_t rideKind;
  const HIT_DEF* body;     // normal stance
  const HIT_DEF* lowBody;  // low stance
};
bool riddenRest(TASK* task, RIDER_HEAD* head, uint8_t low, const RiddenKind& kind);

// ---- set-up ----
// The machine's bank, its two exclusive palettes (the first one's slot its
// own), both priorities; hit points, bombs and bomb kind from its kind's row.
void setupLook(TASK* task, RIDER_HEAD* head, uint16_t bank, const uint16_t palettes[2], uint16_t priority,
               uint8_t rideKind);

// ---- boarding ----
// A player picked by the entry box and seated: the head takes him, the seat
// record the machine's kind, bombs and hit points; the new rider protected,
// the grenade request and cooldown cleared, own bombs off. False while none
// boards.
bool board(TASK* task, RIDER_HEAD* head, const HIT_BOX& entry, uint8_t rideKind, uint8_t* request, uint8_t* cooldown);

// ---- the rider's grenade ----
struct HAND_WORK {
  uint8_t started;
  uint8_t character;
  int16_t speed;
  uint16_t cooldownAt;  // the machine's cooldown byte, from its work area's start
};
// The arm of the rider who throws (bank 1), a child of the machine.
void GRENADE_HAND_TASK(TASK* task);
// The throw of the crouched or standing machine: nothing while no press is
// pending or the cooldown runs or two grenades fly; the arm (at `speed`),
// and the grenade when the rider has one.
void grenadeThrow(TASK* task, RIDER_HEAD* head, uint8_t* request, uint8_t* cooldown, int16_t speed);

// ---- riderless ----
// On the ground along it, else falling at the gravity's pull, with the
// players' options.
void riderlessMove(TASK* task);

// ---- the rider's view ----
// Binds the rider's bank of the family (bank `first` + character, `first`
// past 5) and, when the character changed since *shown, the character's
// palette into the view's slot.
void viewCharacter(TASK* view, uint16_t first, uint16_t character, uint8_t* shown);
struct VIEW_WORK {
  uint8_t started;
  uint8_t shown;  // the character whose palette the slot holds
  uint8_t pose;
  uint8_t low;
  uint8_t turnLow;
};
// What a rider view copies from its machine, which lives.
struct RiderView {
  const RIDER_HEAD* head;
  uint8_t* flags;  // bit 0: the pose changed
  uint8_t pose, low;
  uint16_t bank;  // character 0's
  uint16_t anim;  // the pose's
  int16_t speed;
  const char* note;
};
// A step of the rider view: waiting while no rider is found; with one, the
// machine's facing, priority and pose, the rider's bank and palette and the
// pose's animation when the pose changed.
void riderView(TASK* view, const RiderView& from);

// ---- the parts' looks ----
struct Look {
  uint16_t bank, palette, priority, anim;
};
// The look bound and its animation started once, at the first call (true
// then), *started marking it.
bool lookOnce(TASK* task, uint8_t* started, const Look& look);

// ---- the wreck ----
struct Puff {
  int16_t vx, vy, timer;
};
// One white frame, the machine into the map's frame, four smoke puffs and
// the explosion task (under the free-object parent, reserve 48) dy pixels
// above it; the explosion, or null.
TASK* wreck(TASK* task, const Puff puffs[4], TaskFn explosion, const char* name, int16_t dy);
// The explosion's look: bank 23, animation 22, priorities 4097.
void explosionLook(TASK* task, uint16_t palette);

}  // namespace vehicle::ride

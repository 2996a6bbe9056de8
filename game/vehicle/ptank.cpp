// The player tank: boarding, driving, firing, burning, bailing out and the charge.
#include "game/vehicle/ptank.h"

#include <array>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/viewsign.h"
#include "game/player/player_body.h"
#include "game/player/player_grenade.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/vehicle/ptank_states.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/tank_shell.h"
#include "game/vehicle/tank_work.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace vehicle {

// Runs a rideable tank as a task: its start, its per-frame body, animation, firing and damage
// steps, and the short-lived tasks for the climbing rider, smoke and explosion. The start entries
// call setup, then hand over to tank::empty or, with a rider seated, to tank::idle. In
// tank::frame, bodyStep moves the tank and derives its pose, animate passes the pose through the
// global Game_Work.animeVars and takes it back, and commonStep uses the result for the seat, hit
// box and gun place. PTANK_WORK carries the state between these steps, so their order matters.
const TANK_MOVE Tank_Move_Blocks[2] = {
    {0x2A000, 0x2C000, -0x238E00, 0x74AA0, 6, 3},
    {0x40000, 0x40000, -0x5C28C0, 0xF865E, 6, 2},
};

namespace {

constexpr uint16_t kTankPriority = 0x8810;
constexpr uint16_t kLookPalettes[2][3] = {{979, 925, 515}, {2173, 925, 2170}};
constexpr uint8_t kGunKinds[2] = {0, 6};
constexpr uint16_t kHeavyStretch = 0x200;
constexpr uint8_t kCharacterTough = 1;
constexpr uint16_t kClimbPalettes[6] = {4096, 4104, 4112, 4120, 4141, 4147};
constexpr uint16_t kClimbAnims[3] = {173, 174, 175};
constexpr uint16_t kSmokeBank = 24, kSmokeAnim = 34, kSmokePalette = 516;
constexpr uint16_t kExpBank = 23, kExpAnim = 22, kExpPalette = 867, kExpPriority = 0x1001;
constexpr uint8_t kZoomByPose[17] = {255, 210, 171, 136, 106, 77, 50, 25, 0, 25, 50, 77, 106, 136, 171, 210, 255};

struct Seat {
  int8_t x, y;
};
constexpr Seat kSeats[17] = {{21, 21},  {19, 23},  {17, 25},  {14, 26},  {11, 28}, {9, 29},
                             {6, 29},   {3, 30},   {0, 30},   {-3, 30},  {-6, 29}, {-9, 29},
                             {-11, 28}, {-14, 26}, {-17, 25}, {-19, 23}, {-21, 21}};
constexpr HIT_BOX kStanding[17] = {
    {-6, 5, 37, 26},  {-8, 6, 35, 28},  {-9, 6, 33, 30},  {-11, 6, 31, 31}, {-12, 7, 29, 33}, {-13, 7, 30, 34},
    {-15, 7, 32, 36}, {-16, 7, 32, 35}, {-16, 8, 32, 36}, {-17, 7, 32, 35}, {-18, 7, 32, 36}, {-18, 7, 30, 34},
    {-18, 7, 29, 33}, {-21, 6, 31, 31}, {-25, 6, 33, 30}, {-28, 6, 35, 28}, {-32, 5, 37, 26}};
constexpr HIT_BOX kCrouched[17] = {
    {-13, 1, 32, 16}, {-15, 2, 36, 15}, {-17, 2, 39, 14}, {-18, 2, 41, 14}, {-19, 3, 42, 15}, {-20, 3, 44, 16},
    {-21, 3, 45, 15}, {-22, 3, 46, 15}, {-22, 4, 46, 16}, {-23, 3, 46, 15}, {-23, 3, 45, 15}, {-23, 3, 44, 15},
    {-22, 3, 42, 14}, {-22, 3, 41, 13}, {-21, 3, 38, 12}, {-20, 3, 36, 14}, {-19, 3, 33, 16}};
constexpr HIT_BOX kInAir[17] = {
    {5, 13, 37, 28},   {3, 15, 35, 31},   {1, 16, 32, 33},   {-2, 17, 30, 35},  {-4, 18, 26, 37},  {-6, 18, 23, 38},
    {-8, 19, 23, 39},  {-10, 19, 23, 39}, {-12, 20, 24, 40}, {-14, 19, 23, 39}, {-16, 19, 23, 39}, {-18, 18, 23, 38},
    {-23, 18, 26, 37}, {-29, 17, 30, 35}, {-34, 16, 32, 33}, {-39, 15, 35, 31}, {-43, 13, 37, 28}};
constexpr Seat kDashPoints[17] = {{-12, 11}, {-13, 10}, {-14, 8},  {-15, 7},   {-15, 6},  {-16, 4},
                                  {-16, 3},  {-16, 1},  {-16, 0},  {-16, -2},  {-16, -4}, {-16, -5},
                                  {-15, -7}, {-15, -8}, {-14, -9}, {-13, -11}, {-12, -12}};

// Class 2, side 1, no factors, 16 per hit whatever the attack, once a frame.
constexpr HIT_DEF bodyDef(const HIT_BOX& box) { return HIT_DEF{2, 1, nullptr, 16, 1, box, nullptr}; }
// Tank_body_def hands out pointers into this array and commonStep keeps one in hitDef, so it must
// live as long as the program.
const std::array<std::array<HIT_DEF, 17>, 3> kBodyDefs = [] {
  std::array<std::array<HIT_DEF, 17>, 3> d{};
  for (int p = 0; p < 17; ++p) {
    d[kTankStanding][p] = bodyDef(kStanding[p]);
    d[kTankCrouched][p] = bodyDef(kCrouched[p]);
    d[kTankInAir][p] = bodyDef(kInAir[p]);
  }
  return d;
}();

// Shared by every tank and every index: once one missing record is logged, later ones go unlogged.
bool gMountReported = false;

uint8_t clampPose(uint8_t pose) { return pose > 16 ? 16 : pose; }

// The look, its palettes in slots 0-2 (flash, burning, normal), the gun.
void setup(TASK* t, bool heavy, bool left) {
  PTANK_WORK* w = tank::tw(t);
  Vehicle_trace_as(t, "Ptank_Task");
  Obj_set(t, kTankBank);
  if (left) t->drawFlags |= kMirrored;
  w->heavy = heavy ? 1 : 0;
  // The row order is the slot order. Swapping entries in kLookPalettes would show the wrong look,
  // because paletteAndFlash picks the slots by number.
  for (uint16_t p : kLookPalettes[w->heavy]) Pal_set(t, p, 0);
  t->palSlot = t->slotList[2];
  w->palScript = kNoPalScript;
  // Hidden until commonStep has worked out gun.x and gun.y and sets the normal mode.
  w->gun.mode = kGunHidden;
  w->gun.angle = -1;
  w->rideKind = kTankRideKind;
  w->exact = -1;
  w->exactCopy = -1;
  w->pose = 8;
  w->slope = 2;
  Valcan_make(t, static_cast<uint16_t>(offsetof(PTANK_WORK, gun)), kGunKinds[w->heavy], left ? 1 : 0, w->rideKind);
  Vehicle_priority(t, kTankPriority);
  w->work = Vehicle_link(Tank_work_start(t));
}

void emptyStart(TASK* t, bool heavy, bool left) {
  PTANK_WORK* w = tank::tw(t);
  if (w->param == 0) Obj_drop_ground(t);
  setup(t, heavy, left);
  RIDE_STATUS s{};
  // With no rider yet, shells and hit points come from the record of the vehicle kind;
  // Ptank_ride_Task takes them from the player's record instead.
  Pchr_ride_kind_status(kTankRideKind, &s);
  w->bombs = static_cast<uint8_t>(s.bombs);
  w->bombKind = s.bombKind;
  t->hitPoints = s.hp;
  tank::empty(t);
}

bool heavyStretch() { return (Scroll_flags() & kHeavyStretch) != 0; }

// The climbing rider: the rider's own bank and palette at the seat.
struct CLIMB_WORK {
  uint8_t started;
};

// Facing and seat point are copied from the tank anew each frame, so the rider stays on the seat
// when the tank turns or tilts.
void climbStep(TASK* t) {
  TASK* tank = t->parent;
  // Tested first because the lines below read the parent's fields.
  if (!Task_parent_alive(t)) Task_exit(t);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | (tank->drawFlags & kMirrored));
  int16_t x = 0, y = 0;
  tank::seatPoint(tank, &x, &y);
  Obj_at_parent(t, x, y);
  if (Anime_exec(t)) {
    tank->message[1] = 255;
    Task_exit(t);
  }
}

}  // namespace

// An unknown set falls back to standing and a pose above 16 to 16, so the result is never null.
const HIT_DEF* Tank_body_def(uint8_t set, uint8_t pose) { return &kBodyDefs[set > 2 ? 0 : set][clampPose(pose)]; }

void Tank_seat_point(uint8_t pose, int16_t* x, int16_t* y) {
  *x = kSeats[clampPose(pose)].x;
  *y = kSeats[clampPose(pose)].y;
}

void Tank_mount_record(uint32_t n, MOUNT_RECORD* out) {
  if (!Mount_record_get(n, out) && !gMountReported) {
    gMountReported = true;
    logPrintf("Mount_Record_Table: no record %u\n", n);
  }
}

// The plain and L forms take the look from the scroll flag at the start, the HP forms are heavy
// regardless, and the L forms start mirrored.
void Ptank_Task(TASK* t) { emptyStart(t, heavyStretch(), false); }
void Ptank_HP_Task(TASK* t) { emptyStart(t, true, false); }
void Ptank_L_Task(TASK* t) { emptyStart(t, heavyStretch(), true); }
void Ptank_L_HP_Task(TASK* t) { emptyStart(t, true, true); }

void Ptank_ride_Task(TASK* t) {
  PTANK_WORK* w = tank::tw(t);
  const uint8_t n = t->work[0];
  // Must run before seatPoint, which needs the pose: setup's level pose 8 offers the seat at 0,
  // 30.
  setup(t, heavyStretch(), false);
  w->rider = n;
  int16_t x = 0, y = 0;
  tank::seatPoint(t, &x, &y);
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, x, y, &character)) Task_exit_tree(t);
  w->riderChar = character;
  RIDE_STATUS s{};
  Pchr_ride_status_get(n, &s);
  t->hitPoints = s.hp;
  w->bombs = static_cast<uint8_t>(s.bombs);
  w->bombKind = s.bombKind;
  // Written back with the tank's kind because seatRenew accepts shells only from a record of that
  // kind.
  s.kind = kTankRideKind;
  Pchr_ride_status_init(n, &s);
  t->damageCut = character == kCharacterTough ? 50 : 0;
  // The seat is offered for this frame: the first ridden step comes next.
  w->movedStamp = Frame_counter | 0x10000u;
  tank::idle(t);
}

void Ptnk_ride_pchr_Task(TASK* t) {
  CLIMB_WORK* c = Task_work<CLIMB_WORK>(t);
  if (!c->started) {
    c->started = 255;
    TASK* tank = t->parent;
    const PTANK_WORK* w = tank::tw(tank);
    const uint8_t condition = player::Player_condition_get(w->rider);
    // Conditions without a climbing picture show nothing: the rider is in.
    if (condition > 2) {
      // The same signal climbStep gives when the animation ends, so both ways of finishing look
      // alike to the tank.
      tank->message[1] = 255;
      Task_exit(t);
    }
    const uint8_t ch = static_cast<uint8_t>(w->riderChar);
    player::Player_objset_select(t, ch);
    // A character number above 5 takes the first palette instead of reading past the six entries.
    Pal_set(t, kClimbPalettes[ch < 6 ? ch : 0], 0);
    Anime_set(t, kClimbAnims[condition], 256);
    t->basePriority = tank->basePriority;
    t->drawPriority = static_cast<int16_t>(tank->drawPriority + 1);
  }
  climbStep(t);
}

void DASH_SMOKE_TASK(TASK* t) {
  CLIMB_WORK* c = Task_work<CLIMB_WORK>(t);
  TASK* tank = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  if (!c->started) {
    c->started = 255;
    Obj_set(t, kSmokeBank);
    Pal_set(t, kSmokePalette, 0);
    const PTANK_WORK* w = tank::tw(tank);
    // The side follows the direction of travel, not the facing. Moving left mirrors the picture,
    // the x offset and the slope class: class 1 becomes 3, level 2 stays 2.
    const bool minus = tank->posLink->vx < 0;
    if (minus) t->drawFlags |= kMirrored;
    // Pose and slope are kept from birth, so the smoke holds its shape while the tank drives on
    // and tilts.
    t->work[1] = w->pose;
    t->work[2] = minus ? static_cast<uint8_t>(4 - w->slope) : w->slope;
    const Seat& d = kDashPoints[clampPose(w->pose)];
    Obj_copy_pos(tank, t, static_cast<int16_t>(minus ? -d.x : d.x), d.y);
    t->posLink->vx = t->posLink->vy = 0;
    Vehicle_priority(t, tank->basePriority);
    t->drawPriority = tank->drawPriority;
    Anime_set(t, kSmokeAnim, static_cast<int16_t>(256 + w->smokePhase));
  }
  Pos_update(t);
  // animeVars is global and the tank's animate overwrites it, so the stored values go in again
  // each frame just before Anime_exec.
  Game_Work.animeVars[2] = t->work[1];
  Game_Work.animeVars[3] = t->work[2];
  if (Anime_exec(t)) Task_exit(t);
}

// Unlike the smoke, this does not check its parent and plays to the end of its animation.
void TANK_EXP_TASK(TASK* t) {
  CLIMB_WORK* c = Task_work<CLIMB_WORK>(t);
  if (!c->started) {
    c->started = 255;
    Obj_set(t, kExpBank);
    Pal_set(t, kExpPalette, 0);
    Vehicle_priority(t, kExpPriority);
    Anime_set(t, kExpAnim, 256);
    Obj_stop(t);
  }
  Vehicle_note(t, "Tank_exp");
  Obj_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- the animation's routines ----

void Ptank_jump_speed(TASK* t, AnimOperands&) {
  // moves reads the heavy field of PTANK_WORK, so the bank is tested before the work area is used
  // as one. Jump speeds are positive and fall speeds negative.
  if (t->bankNumber == kTankBank) t->posLink->vy = tank::moves(t).jump;
}
void Ptank_ground_off(TASK* t, AnimOperands&) { t->drawFlags &= static_cast<uint8_t>(~kOnGround); }

void Ptank_mount_set(TASK* t, AnimOperands& operands) {
  // Read before the bank test, so the operand is taken from the call whichever task runs it.
  const uint16_t n = operands.u16();
  if (t->bankNumber == kTankBank) tank::tw(t)->mount = n;
}

// Only a record that holds something replaces the mount.
void Ptank_mount_set_filled(TASK* t, AnimOperands& operands) {
  const uint16_t n = operands.u16();
  MOUNT_RECORD m;
  Tank_mount_record(n, &m);
  // An all-zero record leaves the old mount in force, and with it the gun, grenade and muzzle
  // points.
  const bool filled = m.gunX || m.gunY || m.grenadeX || m.grenadeY || m.muzzleX || m.muzzleY;
  if (filled && t->bankNumber == kTankBank) tank::tw(t)->mount = n;
}

// The pose is the animation's variable 2 for the tank and for its flash.
void Ptank_zoom_by_pose(TASK* t, AnimOperands&) {
  const int32_t pose = Game_Work.animeVars[2];
  t->zoomByteY = kZoomByPose[pose < 0 ? 0 : pose > 16 ? 16 : pose];
}

// ---- what the states share ----

namespace tank {

PTANK_WORK* tw(TASK* t) { return Task_work<PTANK_WORK>(t); }
const TANK_MOVE& moves(TASK* t) { return Tank_Move_Blocks[tw(t)->heavy ? 1 : 0]; }
bool facesLeft(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
bool onGround(const TASK* t) { return (t->drawFlags & kOnGround) != 0; }
// The animation's crouch value has several thresholds: non-zero selects the crouched hit boxes on
// the ground, above 4 counts as crouched here, and from 7 commonStep passes 0 as the bomb flag.
bool crouched(TASK* t) { return tw(t)->crouch > 4; }

void note(TASK* t, const char* step) { Vehicle_note(t, step); }

uint16_t pad(TASK* t) { return player::Pad_player_get(tw(t)->rider)->pressed; }

void seatPoint(TASK* t, int16_t* x, int16_t* y) {
  Tank_seat_point(tw(t)->pose, x, y);
  if (facesLeft(t)) *x = static_cast<int16_t>(-*x);
}

// Offers the seat again at the current pose, so the rider follows the tilt. On false, commonStep
// ejects the rider and empties the tank.
bool seatRenew(TASK* t) {
  PTANK_WORK* w = tw(t);
  int16_t x = 0, y = 0;
  seatPoint(t, &x, &y);
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, w->rider, x, y, &character)) return false;
  RIDE_STATUS s{};
  Pchr_ride_status_get(w->rider, &s);
  if (s.kind == kTankRideKind) {
    w->bombs = static_cast<uint8_t>(s.bombs);
    w->bombKind = s.bombKind;
  }
  return true;
}

// Pose, slope class and exact angle from the body angle.
void poseFrom(TASK* t, uint16_t angle) {
  PTANK_WORK* w = tw(t);
  w->bodyAngle = static_cast<int16_t>(angle);
  // Negated for a mirrored tank, so the pose and slope below are those of a tank facing right.
  const int16_t b = facesLeft(t) ? static_cast<int16_t>(-w->bodyAngle) : w->bodyAngle;
  const int whole = b >> 8;
  // Rounds down in steps of 4 units for both signs: 20 gives pose 13, -1 and -4 give 7, -5 gives
  // 6. Plain division would turn -1 to -3 into the level pose 8.
  int pose = 8 + (whole >= 0 ? whole / 4 : -((-whole + 3) / 4));
  w->pose = static_cast<uint8_t>(pose < 0 ? 0 : pose > 16 ? 16 : pose);
  // The classes split at 5 and 21 units, and a limit itself belongs to the flatter class: 0x1500
  // is class 3, 0x1501 is class 4.
  w->slope = b < -0x1500 ? 0 : b < -0x500 ? 1 : b <= 0x500 ? 2 : b <= 0x1500 ? 3 : 4;
  // Division truncates toward zero, so exact is -1 when the size of b is below 0x200, from 0xA00
  // to 0xBFF, or from 0x2000 to 0x21FF.
  const int eighth = b / 512;
  w->exact = (eighth == 0 || eighth == 5 || eighth == -5 || eighth == 16 || eighth == -16) ? -1 : 0;
  w->moving = t->posLink->vx != 0 ? -1 : 0;
  t->anime.rotation = static_cast<uint8_t>(facesLeft(t) ? -whole : whole);
}

void workStep(TASK* t, uint16_t (*step)(TASK* vehicle, TASK* work)) {
  PTANK_WORK* w = tw(t);
  // Bit 16 keeps the stamp from being 0, so a zeroed work area cannot pass movedThisFrame. The
  // stamp is set even if the linked task is gone; the pose then stays as it was.
  w->movedStamp = Frame_counter | 0x10000u;
  TASK* work = Vehicle_linked(w->work);
  if (work) poseFrom(t, step(t, work));
}

bool movedThisFrame(TASK* t) { return tw(t)->movedStamp == (Frame_counter | 0x10000u); }

void bodyStepWith(TASK* t, bool player) {
  if (onGround(t)) return workStep(t, player ? Tank_work_step_pl_tilt : Tank_work_step_def_ride_tilt);
  const TANK_MOVE& m = moves(t);
  TASK_POS& p = *t->posLink;
  // Set before workStep, where poseFrom reads vx to decide the moving flag.
  p.vx = t->groundSpeed;
  // Closes 1/64 of the gap to the fall speed each frame, so vy nears it without overshooting. For
  // the normal look at vy 0, the first frame adds -0x238E00 >> 6, which is -0x8E38.
  p.vy = Add32(p.vy, Sub32(m.fall, p.vy) >> m.fallShift);
  workStep(t, player ? Tank_work_step_pl : Tank_work_step_def_ride);
}

void bodyStep(TASK* t) { bodyStepWith(t, true); }
void bodyStepEmpty(TASK* t) { bodyStepWith(t, false); }

uint8_t animate(TASK* t) {
  PTANK_WORK* w = tw(t);
  int32_t* v = Game_Work.animeVars;
  v[0] = w->recoil;
  v[1] = w->crouch;
  v[2] = w->pose;
  v[3] = w->slope;
  v[4] = w->exact;
  v[5] = w->moving;
  const uint8_t ended = Anime_exec(t);
  // The animation may change the variables while it runs, so all six are read back; a variable
  // added above needs its line here too.
  w->recoil = static_cast<uint8_t>(v[0]);
  w->crouch = static_cast<uint8_t>(v[1]);
  w->pose = static_cast<uint8_t>(v[2]);
  w->slope = static_cast<uint8_t>(v[3]);
  w->exact = static_cast<int8_t>(v[4]);
  w->moving = static_cast<int8_t>(v[5]);
  return ended;
}

void animSet(TASK* t, uint32_t number) { Anime_set(t, number, 256); }

// A mount point mirrored with the tank and turned by the body angle.
void mountPoint(TASK* t, int8_t x, int8_t y, int16_t* outX, int16_t* outY) {
  // Mirrored first, then turned: bodyAngle is not mirrored, so turning before the flip would tilt
  // the point the wrong way on a tank facing left.
  const int16_t mx = facesLeft(t) ? static_cast<int16_t>(-x) : x;
  const uint8_t a = static_cast<uint8_t>(Atan_get(mx, y) + (tw(t)->bodyAngle >> 8));
  Polar_vel_s(Dist_get(mx, y), a, outX, outY);
}

bool cannonFires(TASK* t) {
  PTANK_WORK* w = tw(t);
  // The cooldown is tested first, so no shell is used up while it runs. A refused shot leaves the
  // cooldown untouched.
  if (w->cooldown > 0 || !Pchr_ride_bomb_use(w->rider)) return false;
  w->cooldown = 24;
  MOUNT_RECORD m;
  Tank_mount_record(w->mount, &m);
  int16_t x = 0, y = 0;
  mountPoint(t, m.muzzleX, m.muzzleY, &x, &y);
  Tank_cannon_fire(t, w->bombKind, x, y, static_cast<uint16_t>(w->bodyAngle), w->pose, w->exact);
  return true;
}

void grenadeThrow(TASK* t) {
  PTANK_WORK* w = tw(t);
  if (w->cooldown > 0) return;
  // The cannon uses the same counter: a throw holds back both for 6 frames, a shot for 24.
  w->cooldown = 6;
  MOUNT_RECORD m;
  Tank_mount_record(w->mount, &m);
  // This point is mirrored but, unlike the muzzle, not turned by the body angle.
  player::Player_grenade_throw(t, w->rider, facesLeft(t) ? static_cast<int16_t>(-m.grenadeX) : m.grenadeX, m.grenadeY);
}

void dashSmoke(TASK* t) {
  PTANK_WORK* w = tw(t);
  if (w->smokeCount == 0) return;
  const uint8_t before = w->smokePhase;
  // A puff is made when the byte wraps below 0, so puffs thin out as the count falls. With count
  // 4, phase 0 wraps to 192 and makes one; count 3 then steps by 48, reaching 0 after four silent
  // calls, and the fifth makes the next.
  w->smokePhase = static_cast<uint8_t>(w->smokePhase - 16 * w->smokeCount);
  if (w->smokePhase < before) return;
  Task_make(t, DASH_SMOKE_TASK, 48, "DASH_SMOKE_TASK");
  --w->smokeCount;
}

// The burning script: one palette number a frame into the second slot,
// its last six then again.
constexpr uint16_t kBurnScript[] = {924, 924, 918, 924, 924, 919, 924, 924, 920, 924, 924, 921, 925, 925,
                                    918, 925, 925, 919, 925, 925, 920, 925, 925, 921, 926, 926, 918, 926,
                                    926, 919, 926, 926, 920, 926, 926, 921, 926, 926, 922, 926, 926, 922};
constexpr uint16_t kBurnRepeat = 6;

void paletteScriptStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  if (w->palScript == kNoPalScript) return;
  const uint16_t number = Vehicle_pal_script_next(kBurnScript, sizeof kBurnScript / 2, kBurnRepeat, &w->palScript);
  Pal_slot_change(t->slotList[1], number);
  t->palSlot = t->slotList[1];
}

// Step 4 of the common step: the script, or the hit flash on even counts.
void paletteAndFlash(TASK* t) {
  PTANK_WORK* w = tw(t);
  // Cleared each frame, so the gun flashes only on frames that set it again below.
  w->gun.flash = 0;
  // Burning takes precedence: hitFlash neither shows nor counts down while the script runs.
  if (w->palScript != kNoPalScript) {
    paletteScriptStep(t);
    t->drawFlags2 |= kProtected;
    return;
  }
  t->palSlot = t->slotList[2];
  if (w->hitFlash) {
    // The test uses the value before the decrement. A count of 4 flashes on 4 and 2, shows the
    // normal palette on 3 and 1, and protects the tank for all four frames.
    const uint8_t old = w->hitFlash--;
    if (!(old & 1)) {
      t->palSlot = t->slotList[0];
      w->gun.flash = 255;
    }
    t->drawFlags2 |= kProtected;
  }
}

const ATTACK_DEF kTracks{{-22, -8, 44, 16}, 4, 28, 6, 50, nullptr};

bool commonStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  const uint8_t rider = w->rider;
  Pchr_ride_bomb_flag_set(rider, w->crouch < 7 ? 1 : 0);
  if (w->cooldown > 0) --w->cooldown;
  // The mark was left by an earlier step, so a hit taken under it is dropped along with the killed
  // flag. A pit hit is kept. The mark must then be earned again below, or protection ends.
  if (t->drawFlags2 & kProtected) {
    t->drawFlags2 &= static_cast<uint8_t>(~kProtected);
    if (t->hitStrength != kDamagePit) {
      t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
      t->hitStrength = 0;
    }
  }
  paletteAndFlash(t);
  if (Pchr_ride_rider_busy(rider)) t->drawFlags2 |= kProtected;
  bool stay = true;
  if (!seatRenew(t)) {
    // The rider is gone, so the hit test is skipped and the empty state takes over.
    Pchr_ride_eject(t, rider, 1);
    empty(t);
    stay = false;
  } else {
    Pchr_ride_hp_sync(t, rider);
    const uint8_t set = !onGround(t) ? kTankInAir : w->crouch ? kTankCrouched : kTankStanding;
    t->hitDef = Tank_body_def(set, w->pose);
    Hit_regist(t);
    if (t->hitStrength) {
      t->drawFlags2 |= kProtected;
      // Zeroed before hit is called, so that hit sees a tank with no hit points left.
      if (t->hitStrength == kDamageKillAll) t->hitPoints = 0;
      stay = false;
      if (t->hitStrength == kDamagePit)
        destruction(t);
      else
        hit(t);
    } else if (t->posLink->vy <= 0 && Int16of(t->posLink->absY) < Pit_line_get(Int16of(t->posLink->absX))) {
      // Reached without a hit, when the tank is below the pit line and not rising; a positive vy
      // spares it.
      stay = false;
      destruction(t);
    }
  }
  // Once another state has taken over, this frame must not attack, place the rider's body or move
  // the gun.
  if (stay) {
    // The tracks strike only while the tank rolls on the ground, not when it stands or flies.
    if (onGround(t) && t->groundSpeed != 0) Hit_attack(t, &kTracks);
    if (t->hitDef) Pchr_ride_body_set(t, rider, &t->hitDef->bounds);
    // A detached gun keeps its mode and last place; otherwise the place is renewed from this
    // frame's pose and the gun is shown.
    if (w->gun.mode != kGunDetach) {
      MOUNT_RECORD m;
      Tank_mount_record(w->mount, &m);
      mountPoint(t, m.gunX, m.gunY, &w->gun.x, &w->gun.y);
      w->gun.mode = kGunNormal;
    }
  }
  return stay;
}

Frame frame(TASK* t) {
  bodyStep(t);
  const uint8_t ended = animate(t);
  // A state change outranks the end of the animation: on kLeft the caller must not go on with its
  // old state.
  if (!commonStep(t)) return Frame::kLeft;
  return ended ? Frame::kEnded : Frame::kGoing;
}

}  // namespace tank

}  // namespace vehicle

// The seat record's operations: offers, choice, boarding, status and release.
#include "game/vehicle/ride.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_grab.h"
#include "game/player/player_work.h"
#include "game/world/hit_types.h"
#include "game/world/obj_move.h"

namespace vehicle {

namespace {

// The debug switches: the geometry view draws the boxes, invincibility makes
// every rider busy, unlimited grenades every vehicle's bombs.
constexpr uint32_t kDebugBoxes = 0x200;
constexpr uint32_t kDebugRiderBusy = 0x80;
constexpr uint32_t kDebugInfiniteBombs = 0x400;
constexpr uint32_t kEntryBoxColour = static_cast<uint32_t>(-256);
constexpr uint32_t kBodyBoxColour = 0xFFFFFFFFu;
// Bit of drawFlags2 that marks a task as killed.
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kOwnerBits = 0x03;
constexpr int16_t kBombsMax = 99;
constexpr int16_t kShellsMax = 999;
constexpr int kBombKindBits = 16;
constexpr int kShellKindBits = 32;
// The tank's rider leaves it this much lower.
constexpr int16_t kTankExitDrop = 18;

// Stands in for a kind outside the table. Its zeros mean no hit points, no repair and no bomb or
// shell kinds, so refills are refused.
constexpr PCHR_RIDE_KIND kEmptyRow{0, 0, 0, 0, 0, 0, 0, 0, 0};

// One record per player, shared by vehicle and rider. The holder is the vehicle's identity, 0 when
// free. State -1 is an offer awaiting the rider, 0 with a holder is an accepted one, and 2 then 1
// count down after a release. The vehicle must offer again every frame and the rider's check takes
// the offer; a missed renewal frees the seat.
PCHR_RIDE gRide[2];

// Any nonzero number means the second player here, whereas Pchr_ride_touch looks at the lowest
// bit.
PCHR_RIDE& rec(int n) { return gRide[n ? 1 : 0]; }
TASK* riderOf(int n) { return player::Player_by_nonzero(n); }
bool killed(const TASK* task) { return (task->drawFlags2 & kKilled) != 0; }

// The x or y test of the entry box: inside, or its far edge crossed since
// the last frame.
bool axisTouch(int16_t now, int16_t before, int16_t at, int16_t size) {
  const int16_t c = static_cast<int16_t>(now - at);
  const int16_t cp = static_cast<int16_t>(before - at);
  if (c >= 0 && c < size) return true;
  const int16_t far = static_cast<int16_t>(c - size);
  const int16_t farBefore = static_cast<int16_t>(cp - size);
  // With a size of 32, a move from 20 to 40 gives -12 and 8 past the far edge: the signs differ,
  // so it counts. A fast move across the whole box is caught too.
  return (far < 0) != (farBefore < 0);
}

// Frees the seat at once, without the countdown, and leaves bombs, shells and hit points as they
// were.
void unlink(PCHR_RIDE& r) {
  r.holder = 0;
  r.state = 0;
  r.body = kNoTask;
  r.bodyBox = nullptr;
}

void reset(PCHR_RIDE& r) {
  r.bombKind = 4;
  // A negative count marks shells that are not counted; refills leave it negative.
  r.shells = -1;
  r.shellKind = 0;
  r.bombs = 0;
  r.kind = 0;
  r.hp = 0;
  r.pendingHp = 0;
  unlink(r);
}

}  // namespace

const PCHR_RIDE_KIND Pchr_Ride_Kinds[kRideKinds] = {
    {0, 0, 0, 0, 0, 0x0031, 0, 0, -1},            // 0 none
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 1 the player tank
    {0, 0, 0, 0, 0, 0x0001, 0, 0, -1},            // 2
    {255, 4, 0, 0, 0, 0x0011, 48, 10, -1},        // 3
    {255, 6, 0, 0, 0, 0x0041, 48, 10, -1},        // 4 the player jet
    {255, 11, 0, 0, 0x107D, 0x0001, 48, 10, -1},  // 5
    {0, 0, 0, 0, 0, 0x0001, 0, 0, -1},            // 6
    {0, 0, 0, 0, 0, 0x3001, 0, 0, -1},            // 7
    {255, 7, 0, 0, 0, 0x0081, 48, 10, -1},        // 8
    {255, 8, 0, 0, 0, 0x0101, 48, 10, -1},        // 9
    {255, 9, 0, 0, 0, 0x0201, 48, 10, -1},        // 10
    {255, 10, 0, 0, 0x007D, 0x0401, 48, 10, -1},  // 11
    {0, 0, 0, 0, 0, 0x0001, 0, 0, -1},            // 12
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 13
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 14
    {0, 0, 0, 0, 0, 0x0001, 0, 0, -1},            // 15
    {0, 4, 0, 0, 0, 0x0031, 0, 10, -1},           // 16
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 17
    {255, 14, 0, 0, 0, 0x4001, 48, 10, -1},       // 18
    {255, 6, 0, 0, 0, 0x0041, 48, 10, -1},        // 19
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 20
    {255, 4, 0, 0, 0, 0x0031, 0, 10, -1},         // 21 the walker
    {255, 4, 0, 0, 0, 0x0031, 48, 10, -1},        // 22
    {255, 4, 0, 0, 0, 0x0031, 0, 10, -1},         // 23 the donkey, the cannon cart
    {255, 16, 0, 0, 0, 0x0001, 48, 5, -1},        // 24 the drill
    {255, 17, 0, 0, 0, 0x0001, 0, 5, -1},         // 25 the robot
};

// Lookups go through this bounds check, so an unknown kind reads zeros instead of memory past the
// table.
const PCHR_RIDE_KIND& Pchr_ride_kind_row(uint8_t kind) { return kind < kRideKinds ? Pchr_Ride_Kinds[kind] : kEmptyRow; }

PCHR_RIDE* Pchr_ride_record(int n) { return &rec(n); }

// ---- vehicle side ----

uint8_t Pchr_ride_touch(TASK* vehicle, int n, const HIT_BOX* box) {
  if (player::Player_enter_check(n & 1) != 0) return 0;
  const PCHR_RIDE& r = gRide[n & 1];
  // The state must be 0 as well as the holder, so a seat just released cannot be entered until its
  // countdown is over.
  if (r.holder != 0 || r.state != 0) return 0;
  const TASK_POS& p = *player::Player_by_bit(n)->posLink;
  const TASK_POS& v = *vehicle->posLink;
  // Both present and previous distances are taken from the vehicle, so its own movement counts
  // toward crossing the box.
  int16_t dx = static_cast<int16_t>(Int16of(p.absX) - Int16of(v.absX));
  int16_t px = static_cast<int16_t>(Int16of(p.prevX) - Int16of(v.prevX));
  // Negating both distances mirrors the box for a vehicle facing the other way.
  if (vehicle->drawFlags & 1) {
    dx = static_cast<int16_t>(-dx);
    px = static_cast<int16_t>(-px);
  }
  const int16_t dy = static_cast<int16_t>(Int16of(p.absY) - Int16of(v.absY));
  const int16_t py = static_cast<int16_t>(Int16of(p.prevY) - Int16of(v.prevY));
  return axisTouch(dx, px, box->x, box->w) && axisTouch(dy, py, box->y, box->h) ? 255 : 0;
}

uint8_t Pchr_ride_pick(TASK* vehicle, const HIT_BOX* box, int* n) {
  if (Debug_flags & kDebugBoxes) Hit_box_draw(vehicle, box, kEntryBoxColour);
  // Both players are tested before either is chosen, so neither is favoured by order.
  const bool one = Pchr_ride_touch(vehicle, 0, box) != 0;
  const bool two = Pchr_ride_touch(vehicle, 1, box) != 0;
  *n = 0;
  if (!one && !two) return 0;
  if (one && two) {
    // Absolute whole pixels: the players and the vehicle may stand in
    // different position frames.
    const int32_t vx = Int16of(vehicle->posLink->absX);
    // The nearer player by horizontal distance gets the seat: with the vehicle at 100 and players
    // at 90 and 115, 10 beats 15. Equal distances are settled at random.
    const int32_t d1 = std::abs(Int16of(Player_task_get(0)->posLink->absX) - vx);
    const int32_t d2 = std::abs(Int16of(Player_task_get(1)->posLink->absX) - vx);
    *n = d1 == d2 ? (Rand_get() & 1) : (d2 < d1 ? 1 : 0);
  } else {
    *n = two ? 1 : 0;
  }
  return 255;
}

// Makes or renews the offer of a seat. It fails for a dead or killed rider, a seat held by another
// vehicle, or a state that is not back to 0.
uint8_t Pchr_ride_seat(TASK* vehicle, int n, int16_t seatX, int16_t seatY, uint8_t* character) {
  *character = 0;
  PCHR_RIDE& r = rec(n);
  TASK* rider = riderOf(n);
  const uint16_t me = player::Task_identity(vehicle);
  if (!Task_alive(rider) || killed(rider) || (r.holder != 0 && r.holder != me)) return 0;
  r.seatX = seatX;
  r.seatY = seatY;
  // The position is stored before the state test below, so it is brought up to date even when the
  // offer is refused there.
  r.link = vehicle->posLink->parent;
  r.x = vehicle->posLink->x;
  r.y = vehicle->posLink->y;
  if (r.state != 0) return 0;
  r.state = -1;
  r.holder = me;
  // Pchr_ride_check accepts the offer just within the frame of this stamp.
  r.offerStamp = Frame_counter;
  // A strength of 0 leaves the earlier exit parameter standing.
  if (vehicle->hitStrength) r.exitParam = vehicle->hitStrength;
  // The vehicle's attacks count for its rider.
  vehicle->attackFlags = static_cast<uint8_t>((vehicle->attackFlags & ~kOwnerBits) | (rider->attackFlags & kOwnerBits));
  r.exitPose = 1;
  // Pchr_ride_follow takes the rider's facing from these flags.
  r.vehicleFlags = vehicle->drawFlags;
  *character = player::Player_work(rider)->character;
  return 255;
}

void Pchr_ride_status_set(int n, RIDE_STATUS* status) {
  PCHR_RIDE& r = rec(n);
  // Repairs still waiting for an earlier vehicle must not reach the new one.
  r.pendingHp = 0;
  r.refill = 0;
  r.body = kNoTask;
  // The cap is written back into the caller's status too.
  if (status->bombs > kBombsMax) status->bombs = kBombsMax;
  r.kind = status->kind;
  r.bombs = status->bombs;
  r.bombKind = status->bombKind;
  r.hp = status->hp;
  r.shells = status->shells;
  r.shellKind = status->shellKind;
}

// Overrides the caller's shell fields: the vehicle starts with uncounted shells of kind 0.
void Pchr_ride_status_init(int n, RIDE_STATUS* status) {
  status->shells = -1;
  status->shellKind = 0;
  Pchr_ride_status_set(n, status);
}

uint8_t Pchr_ride_kind_status(uint8_t kind, RIDE_STATUS* status) {
  const PCHR_RIDE_KIND& k = Pchr_ride_kind_row(kind);
  status->bombs = k.bombs;
  status->bombKind = k.bombKind;
  status->hp = k.maxHp;
  status->maxHp = k.maxHp;
  status->shells = k.shells;
  status->shellKind = k.shellKind;
  // The kind is returned as given even when it lies outside the table and the other fields came
  // out as zeros.
  status->kind = kind;
  return kind;
}

// The vehicle owns its hit points. Repairs gathered in pendingHp are added here, then the record
// takes a copy for the queries.
void Pchr_ride_hp_sync(TASK* vehicle, int n) {
  PCHR_RIDE& r = rec(n);
  // A killed vehicle is not repaired, so pending points cannot bring it back.
  if (!killed(vehicle)) {
    vehicle->hitPoints = static_cast<int16_t>(vehicle->hitPoints + r.pendingHp);
    r.pendingHp = 0;
  }
  r.hp = vehicle->hitPoints;
}

void Pchr_ride_eject_as(TASK* vehicle, int n, uint8_t pose, uint8_t flags) {
  PCHR_RIDE& r = rec(n);
  // A vehicle can release just the seat it holds; a late or repeated call changes nothing.
  if (r.holder == 0 || r.holder != player::Task_identity(vehicle)) return;
  // Two player-side checks with no holder bring this to 1 and then 0, which keeps the seat closed
  // for a moment.
  r.state = 2;
  r.exitPose = pose;
  r.vehicleFlags = flags;
  r.holder = 0;
  if (vehicle->hitStrength) r.exitParam = vehicle->hitStrength;
}

void Pchr_ride_eject(TASK* vehicle, int n, uint8_t pose) { Pchr_ride_eject_as(vehicle, n, pose, vehicle->drawFlags); }

void Pchr_ride_body_set(TASK* vehicle, int n, const HIT_BOX* box) {
  PCHR_RIDE& r = rec(n);
  // Kept as a reference instead of a pointer, so Pchr_ride_body_get can tell when the body has
  // gone. The box is a plain pointer and must stay valid as long as the record uses it.
  r.body = Task_ref(vehicle);
  r.bodyBox = box;
}

void Pchr_ride_body_link(TASK* vehicle, int n, const HIT_BOX* box) { Pchr_ride_body_set(vehicle, n, box); }

uint8_t Pchr_ride_bomb_use(int n) {
  // Answers yes without taking a bomb from the stock.
  if (Debug_flags & kDebugInfiniteBombs) return 255;
  PCHR_RIDE& r = rec(n);
  if (r.bombs <= 0) return 0;
  --r.bombs;
  return 255;
}

uint8_t Pchr_ride_rider_busy(int n) {
  if (Debug_flags & kDebugRiderBusy) return 255;
  uint8_t blinking = 0, phase = 0;
  return player::Player_busy_get(n ? 1 : 0, &blinking, &phase);
}

void Pchr_ride_bomb_flag_set(int n, uint8_t value) { rec(n).ownBombs = value; }
uint8_t Pchr_ride_bomb_flag_get(int n) { return rec(n).ownBombs; }
void Pchr_ride_gun_angle_set(int n, uint16_t angle) { rec(n).gunAngle = angle; }
uint16_t Pchr_ride_gun_angle_get(int n) { return rec(n).gunAngle; }

uint8_t Pchr_ride_find_parent(const TASK* task, int* n) {
  *n = -1;
  if (!task || !task->parent) return 0;
  const uint16_t parent = player::Task_identity(task->parent);
  for (int i = 0; i < 2; ++i) {
    // Requires a nonzero state, so the parent is found while its offer waits, not after the rider
    // has taken it.
    if (gRide[i].holder != 0 && gRide[i].state != 0 && gRide[i].holder == parent) {
      *n = i;
      return 255;
    }
  }
  return 0;
}

// Answers 0 when found and -1 when not, unlike the neighbouring calls, which give 255 and 0.
int Pchr_ride_kind_of(const TASK* task, uint8_t* kind) {
  *kind = 0;
  const uint16_t me = player::Task_identity(task);
  for (const PCHR_RIDE& r : gRide) {
    if (r.holder != 0 && r.holder == me) {
      *kind = r.kind;
      return 0;
    }
  }
  return -1;
}

// ---- player side ----

uint8_t Pchr_ride_check(int n) {
  PCHR_RIDE& r = rec(n);
  if (r.holder == 0) {
    // Halving runs the countdown: 2, 1, 0.
    r.state = static_cast<int8_t>(r.state >> 1);
    return 0;
  }
  if (r.state != 0 && r.offerStamp == Frame_counter && Play_active()) {
    r.state = 0;
    return 255;
  }
  // No fresh offer this frame, or play not active: the seat is freed, and one further check clears
  // the state.
  r.holder = 0;
  r.state = 1;
  return 0;
}

void Pchr_ride_follow(TASK* rider, int n) {
  const PCHR_RIDE& r = rec(n);
  if (r.holder == 0) return;
  // Bits 0 and 7 come from the vehicle, the other six stay the rider's own.
  rider->drawFlags = static_cast<uint8_t>((rider->drawFlags & 0x7E) | (r.vehicleFlags & 0x81));
  TASK_POS& p = *rider->posLink;
  p.parent = r.link;
  // The seat offset is added unmirrored, so the vehicle must hand it over already turned to its
  // facing.
  p.x = Add32(r.x, Px(r.seatX));
  p.y = Add32(r.y, Px(r.seatY));
  p.vx = p.vy = 0;
  Pos_update(rider);
}

uint8_t Pchr_ride_place(TASK* rider, int n, uint8_t* param) {
  const PCHR_RIDE& r = rec(n);
  TASK_POS& p = *rider->posLink;
  p.parent = r.link;
  p.x = r.x;
  p.y = r.y;
  int16_t up = r.seatY;
  // The tank's rider starts 18 lower but not below the vehicle's origin: a seat at 40 gives 22,
  // one at 10 gives 0.
  if (r.kind == 1) up = static_cast<int16_t>(up - kTankExitDrop < 0 ? 0 : up - kTankExitDrop);
  // The seat offset is given as a speed for a single move from the vehicle's origin, so the rider
  // reaches the exit by moving instead of being put there.
  p.vx = Px(r.seatX);
  p.vy = Px(up);
  Obj_move_ride(rider);
  // Without this the rider would keep flying on by the seat offset.
  p.vx = p.vy = 0;
  *param = r.exitParam;
  return r.exitPose;
}

void Pchr_ride_leave(int n) {
  PCHR_RIDE& r = rec(n);
  r.state = 2;
  r.holder = 0;
}

void Pchr_ride_unlink_one(int n) { unlink(rec(n)); }

// ---- queries and refills ----

void Pchr_ride_status_get(int n, RIDE_STATUS* status) {
  const PCHR_RIDE& r = rec(n);
  *status = RIDE_STATUS{};
  // Callers see -1 shells, not 0, when there is no living rider or no vehicle.
  status->shells = -1;
  if (!Task_alive(riderOf(n)) || r.holder == 0) return;
  status->kind = r.kind;
  status->bombs = r.bombs;
  status->bombKind = r.bombKind;
  status->hp = r.hp;
  status->shells = r.shells;
  status->shellKind = r.shellKind;
  status->maxHp = Pchr_ride_kind_row(r.kind).maxHp;
}

TASK* Pchr_ride_body_get(int n, HIT_BOX* box) {
  const PCHR_RIDE& r = rec(n);
  if (r.holder == 0) return nullptr;
  // A body that has gone answers none; its box went with it.
  TASK* body = Task_from(r.body);
  if (!body) return nullptr;
  // A body without a box is still returned, and the caller's box is then left untouched.
  if (r.bodyBox) {
    *box = *r.bodyBox;
    if (Debug_flags & kDebugBoxes) Hit_box_draw(body, r.bodyBox, kBodyBoxColour);
  }
  return body;
}

uint8_t Pchr_ride_shell_get(int n, int16_t* shells) {
  const PCHR_RIDE& r = rec(n);
  *shells = r.holder ? r.shells : 0;
  return r.holder ? 255 : 0;
}

uint8_t Pchr_ride_bomb_add(int n, uint8_t* kind, int16_t count, int16_t* added) {
  PCHR_RIDE& r = rec(n);
  *added = 0;
  const uint8_t k = *kind;
  // The size test keeps the shift in range. A mask of 0x31, for example, lets in kinds 0, 4 and 5.
  if (r.holder == 0 || k >= kBombKindBits || !(Pchr_ride_kind_row(r.kind).bombKinds & (1u << k))) return 0;
  // Kind 0 adds to whatever the vehicle carries, and is taken just when the ownBombs flag is set.
  if (k == 0 && r.ownBombs == 0) return 0;
  // Marked before the test for a full stock, so the refill is noted even when nothing fits.
  r.refill |= 2;
  if (k != 0) {
    if (k == r.bombKind && r.bombs >= kBombsMax) return 0;
    // A new kind relabels the bombs already aboard and keeps their number; shells start from 0
    // instead.
    r.bombKind = k;
  }
  const int32_t sum = int32_t{r.bombs} + count;
  const int16_t before = r.bombs;
  // With 95 aboard and 10 more, the stock stops at 99 and 4 are reported as added.
  r.bombs = static_cast<int16_t>(sum > kBombsMax ? kBombsMax : sum);
  *added = static_cast<int16_t>(r.bombs - before);
  *kind = r.bombKind;
  return 255;
}

uint8_t Pchr_ride_shell_add(int n, uint8_t* kind, int16_t count, int16_t* added) {
  PCHR_RIDE& r = rec(n);
  // Read first, because the same variable is cleared below and carries the answer back.
  const uint8_t k = *kind;
  *kind = 0;
  *added = 0;
  if (r.holder == 0 || k >= kShellKindBits || !(Pchr_ride_kind_row(r.kind).shellKinds & (1u << k))) return 0;
  r.refill |= 4;
  if (k != 0) {
    // Shells of another kind are thrown away. This also turns an uncounted -1 into a counted
    // stock.
    if (k != r.shellKind) r.shells = 0;
    r.shellKind = k;
  }
  // Uncounted shells stay as they are, and the negative value is reported in place of an amount.
  if (r.shells < 0) {
    *added = r.shells;
  } else {
    const int32_t sum = int32_t{r.shells} + count;
    const int16_t before = r.shells;
    r.shells = static_cast<int16_t>(sum > kShellsMax ? kShellsMax : sum);
    *added = static_cast<int16_t>(r.shells - before);
  }
  *kind = r.shellKind;
  return 255;
}

uint8_t Pchr_ride_hp_add(int n, int16_t amount, int16_t* hp, int16_t* maxHp) {
  PCHR_RIDE& r = rec(n);
  const PCHR_RIDE_KIND& k = Pchr_ride_kind_row(r.kind);
  *hp = r.hp;
  *maxHp = k.maxHp;
  if (r.holder == 0 || k.repairable == 0) return 0;
  r.refill |= 1;
  // An amount of 0 asks whether the vehicle takes repairs at all, and succeeds even at full hit
  // points.
  if (amount == 0) return 255;
  if (r.hp >= k.maxHp) return 0;
  const int16_t room = static_cast<int16_t>(k.maxHp - r.hp);
  // The vehicle receives this at its next Pchr_ride_hp_sync. With 40 of 48 points, an offer of 20
  // is cut to 8.
  r.pendingHp = static_cast<int16_t>(r.pendingHp + (amount < room ? amount : room));
  return 255;
}

uint8_t Pchr_ride_kind_none(uint8_t kind) { return Pchr_ride_kind_row(kind).maxHp == 0 ? 255 : 0; }

void Pchr_ride_reset_all() {
  for (PCHR_RIDE& r : gRide) reset(r);
}

// Frees both seats but keeps their stocks, where Pchr_ride_reset_all also returns those to their
// starting values.
void Pchr_ride_unlink_all() {
  for (PCHR_RIDE& r : gRide) unlink(r);
}

}  // namespace vehicle

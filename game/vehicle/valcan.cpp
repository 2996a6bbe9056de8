// The rideable vehicles' turning machine gun and its pieces.
#include "game/vehicle/valcan.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/player/player_bullet.h"
#include "game/player/player_pad.h"
#include "game/player/player_popup.h"
#include "game/player/player_rocket.h"
#include "game/player/player_work.h"
#include "game/vehicle/ptank.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/item.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

namespace {

constexpr uint16_t kGunBank = 4;
constexpr uint16_t kGunAnim = 2, kPieceAnim = 6, kPieceDownAnim = 7, kSparkAnim = 8;
constexpr uint16_t kSparkPalette = 982;
constexpr uint8_t kNoBankKind = 21;
constexpr uint16_t kFire = 0x10;
// Held frames a lock waits for. A press sets holdTimer to 8, the next eight held frames bring it
// to 0, and the ninth goes below 0 and locks the aim.
constexpr uint8_t kHoldFrames = 8;
constexpr uint8_t kFixCooldown = 90;
constexpr int16_t kMuzzle = 28;
// 16.16 per frame, y upward. The rise of about 3.56 pixels loses about 0.08 a frame, so it is used
// up after some 45 frames. A life of 50 therefore ends a piece that meets no ground just past the
// top of its arc.
constexpr int32_t kPieceDrift = 0x71C7, kPieceRise = 0x38E38, kPieceGravity = 0x143A;
constexpr int16_t kPieceLife = 50;

enum Piece : uint8_t { kDriftRight, kDriftLeft, kStraightDown };
enum Offsets : uint8_t { kNone, kLow, kHigh, kAllTwo };

// What sets one gun kind apart: the angle it starts at (8.8), the palette it is drawn with, the
// palette it flashes with, the piece it leaves behind and its priority table. Where both palettes
// are equal, as in kind 7, a flash changes no colour.
struct Kind {
  uint16_t angle;
  uint16_t first, second;
  uint8_t piece;
  uint8_t offsets;
};
constexpr Kind kKinds[kGunKinds] = {
    {0x6000, 982, 2194, kDriftRight, kNone},   {0, 982, 2194, kDriftRight, kNone},
    {0xA000, 209, 2193, kDriftRight, kLow},    {0xE000, 209, 2193, kDriftRight, kHigh},
    {0xA000, 2683, 2692, kDriftRight, kLow},   {0xE000, 2683, 2692, kDriftRight, kHigh},
    {0x6000, 2171, 2174, kDriftRight, kNone},  {0x6000, 982, 982, kDriftRight, kNone},
    {0, 982, 982, kDriftRight, kNone},         {0, 982, 982, kDriftRight, kNone},
    {0x6000, 982, 982, kDriftRight, kNone},    {0x6000, 982, 982, kDriftRight, kNone},
    {0x6000, 982, 982, kDriftRight, kNone},    {0x4800, 982, 982, kStraightDown, kLow},
    {0x3800, 982, 982, kStraightDown, kHigh},  {0, 982, 2194, kDriftRight, kNone},
    {0, 982, 2194, kDriftRight, kNone},        {0, 982, 2194, kDriftRight, kNone},
    {0xA000, 209, 2194, kDriftLeft, kLow},     {0xE000, 209, 2194, kDriftRight, kHigh},
    {0x6000, 982, 2194, kDriftRight, kNone},   {0x6000, 0, 0, kDriftRight, kNone},
    {0x6000, 982, 2194, kDriftRight, kNone},   {0x6000, 982, 2194, kDriftRight, kNone},
    {0x6000, 982, 2194, kDriftRight, kAllTwo}, {0x4000, 982, 2194, kStraightDown, kLow},
    {0x4000, 982, 2194, kStraightDown, kHigh}, {0, 982, 2194, kStraightDown, kLow},
    {0, 982, 2194, kStraightDown, kHigh},
};

// The priority added by the angle's sector (16 of them, sector 0 centred on
// angle 0).
int offsetFor(uint8_t table, uint8_t angle) {
  // The sum is an int, so angles near a full turn wrap through the modulo and not in 8 bits: 250
  // gives 258 / 16 = 16, sector 0. kLow thus covers angles 232 to 23 across 0, kHigh 104 to 151.
  const int sector = ((angle + 8) / 16) % 16;
  switch (table) {
    case kLow: return sector == 0 || sector == 1 || sector == 15 ? 1 : 0;
    case kHigh: return sector >= 7 && sector <= 9 ? 1 : 0;
    case kAllTwo: return 2;
    default: return 0;
  }
}

// The held directions by code (1 up, 2 down, 4 left, 8 right and their
// pairs); 0xFFFF keeps the angle.
constexpr uint16_t kKeep = 0xFFFF;
// Kind 1 keeps to the front, from 0x2000 to 0xE000 through 0: straight up gives the upper diagonal
// and left gives level. Code 0 and codes holding opposite directions have no case and keep the
// angle.
uint16_t angleOfCode(uint8_t kind, uint8_t code) {
  const bool forward = kind == 1;
  switch (code) {
    case 1: return forward ? 0x2000 : 0x4000;
    case 2: return forward ? 0xE000 : 0xC000;
    case 4: return forward ? 0 : 0x8000;
    case 5: return forward ? 0x2000 : 0x6000;
    case 6: return forward ? 0xE000 : 0xA000;
    case 8: return 0;
    case 9: return 0x2000;
    case 10: return 0xE000;
    default: return kKeep;
  }
}

VALCAN_WORK* vw(TASK* t) { return Task_work<VALCAN_WORK>(t); }

// The vehicle's block while the vehicle lives and the block lies in its
// work area.
GUN_MOUNT* mountOf(TASK* t) {
  // The mount is a byte offset into the vehicle's work area. It is looked up afresh on each call,
  // because the vehicle can end between frames; a null sends the gun's task to detach.
  VALCAN_WORK* w = vw(t);
  TASK* v = Vehicle_linked(w->vehicle);
  if (!v || w->mount + sizeof(GUN_MOUNT) > v->workSize) return nullptr;
  return reinterpret_cast<GUN_MOUNT*>(v->work + w->mount);
}

// Runs in place of the gun's first frame, so whatever the maker writes into the work after
// Valcan_make is in place by now. An interval or length left at zero becomes 2 frames or 5 shots.
void start(TASK* t) {
  VALCAN_WORK* w = vw(t);
  w->started = 255;
  // Written back and not just used here: fire indexes the bullet table with w->kind unchecked.
  if (w->kind >= kGunKinds) w->kind = 0;
  const Kind& k = kKinds[w->kind];
  if (w->kind != kNoBankKind) {
    Obj_set(t, kGunBank);
    Anime_set(t, kGunAnim, 256);
  }
  Pos_init(t->posLink, t->parent->posLink, 0, 0);
  if (GUN_MOUNT* m = mountOf(t)) {
    m->flash = 0;
    // No angle is being forced. An old value of 0 or more here would override the kind's starting
    // angle in the next frame.
    m->angle = -1;
  }
  w->angle = w->target = k.angle;
  // The order counts: draw takes slotList[0] as the normal palette and slotList[1] as the flash.
  Pal_set(t, k.first, 0);
  Pal_set(t, k.second, 0);
  t->palSlot = t->slotList[0];
  w->offsets = k.offsets;
  if (w->interval == 0) w->interval = 2;
  if (w->length == 0) w->length = 5;
  // A second priority given before the first run overrides the vehicle's;
  // -1 is none as well.
  w->priorityOverride = t->drawPriority == -1 ? 0 : t->drawPriority;
}

// Ends the gun and leaves a falling piece in its place. The piece hangs under Object_Parent, not
// under the gun or vehicle, as both may be going away. When no task is free the gun still ends,
// just without a piece.
void detach(TASK* t) {
  VALCAN_WORK* w = vw(t);
  int n = -1;
  // 0xFFFF lies outside the 8-bit angles the gun reports while ridden, so it can't be taken for an
  // aim.
  if (Pchr_ride_find_parent(t, &n)) Pchr_ride_gun_angle_set(n, 0xFFFF);
  TASK* piece =
      Task_make(&Object_Parent, VALCAN_SEPARATE_TBL[w->kind < kGunKinds ? w->kind : 0], 16, "VALCAN_SEPARATE_TBL");
  if (piece != &DummyTask) {
    Task_work<VALCAN_PIECE_WORK>(piece)->kind = w->kind;
    Obj_set_child(t, piece, 0, 0);
    piece->basePriority = static_cast<uint16_t>(piece->basePriority + 1);
    piece->drawPriority = static_cast<int16_t>(piece->drawPriority + 1);
  }
  Task_exit(t);
}

// Whether the player riding the gun's vehicle may lock its aim.
bool canFix(TASK* t, TASK* vehicle) {
  // Two ride kinds let either player lock. For the others the first player whose body box names
  // this vehicle decides, by character; with no such player the answer is no.
  const VALCAN_WORK* w = vw(t);
  if (w->rideKind == 21 || w->rideKind == 25) return true;
  for (int n = 0; n < 2; ++n) {
    HIT_BOX box{};
    if (Pchr_ride_body_get(n, &box) == vehicle) return player::Player_work(Player_task_get(n))->character == 1;
  }
  return false;
}

void captions(TASK* t, int rider) {
  const VALCAN_WORK* w = vw(t);
  // Kind 26 moves both words 48 pixels to the left, which keeps their distance of 56: -48 and 8 in
  // place of 0 and 56.
  const bool wide = w->kind == 26;
  const struct {
    const char* text;
    int16_t dx;
  } pair[2] = {{"VULCAN", static_cast<int16_t>(wide ? -48 : 0)}, {"FIX", static_cast<int16_t>(wide ? 8 : 56)}};
  for (const auto& c : pair) {
    TASK* p = player::Popup_text2(c.text, rider, nullptr);
    if (p != &DummyTask) Obj_copy_pos(t, p, c.dx, 0);
  }
}

void turn(VALCAN_WORK* w, uint16_t candidate) {
  // A new target restarts the turning speed. With no direction held the candidate is the current
  // angle, so the target drops back to it and the turn stops at once.
  if (candidate != w->target) {
    w->turnA = 0x800;
    w->turnB = 0;
  }
  w->target = candidate;
  if (w->target == w->angle) return;
  const uint16_t d = static_cast<uint16_t>(w->target - w->angle);
  // Exactly half a turn has no shorter side, so the direction flips from the last one used.
  // Otherwise the shorter way is taken.
  if (d == 0x8000)
    w->turnDir = static_cast<uint8_t>(~w->turnDir);
  else
    w->turnDir = d > 0x8000 ? 255 : 0;
  int16_t step = static_cast<int16_t>(w->turnA + w->turnB);
  if (w->turnDir) step = static_cast<int16_t>(-step);
  const int16_t before = static_cast<int16_t>(w->target - w->angle);
  const int16_t after = static_cast<int16_t>(before - step);
  // A step past the target lands on it.
  if (d != 0x8000 && ((after < 0) != (step < 0) || after == 0))
    w->angle = w->target;
  else
    w->angle = static_cast<uint16_t>(w->angle + step);
  // turnA falls quickly toward -0x600 while turnB climbs slowly toward 0x3000. Their sum gives
  // steps of 2048, 1920, 1968, 2139 and then larger ones: a short tap moves the aim finely, and a
  // quarter turn of 0x4000 lands in the eighth step.
  w->turnA = static_cast<int16_t>(w->turnA + ((static_cast<int16_t>(0xFA00) - w->turnA) >> 2));
  w->turnB = static_cast<int16_t>(w->turnB + ((0x3000 - w->turnB) >> 4));
}

// Works off the burst in shotsLeft, with countdown spacing the shots. At interval 2 a shot leaves
// countdown at -1 + 2 = 1, the next frame makes it 0 and the one after -1, which fires again: five
// shots take nine frames.
void fire(TASK* t, int rider) {
  VALCAN_WORK* w = vw(t);
  w->fired = 0;
  if (w->shotsLeft <= 0) {
    // After the burst the countdown still runs out, and until then the task counts the gun as
    // running.
    if (w->countdown > 0) --w->countdown;
    return;
  }
  if (--w->countdown >= 0) return;
  // The last shot adds the pause to the interval. Their sum has to fit a signed byte.
  if (w->shotsLeft == 1) w->countdown = static_cast<int8_t>(w->pause);
  --w->shotsLeft;
  w->fired = 255;
  w->countdown = static_cast<int8_t>(w->countdown + w->interval);
  const uint8_t a = static_cast<uint8_t>(w->angle >> 8);
  uint8_t direction = a;
  if (a == w->lastShot) {
    // Repeated shots at one angle fan out: spread 0, 1 and 2 give a - 2, a and a + 2 in turn. The
    // first shot at a new angle goes straight and leaves the spread where it was.
    direction = static_cast<uint8_t>(a + 2 * (w->spread - 1));
    w->spread = static_cast<uint8_t>(w->spread >= 2 ? 0 : w->spread + 1);
  }
  w->lastShot = a;
  TASK* bullet = Task_make(&Object_Parent, player::VAL_BULLET_TASK_TBL[w->kind], 16, "VAL_BULLET_TASK_TBL");
  if (bullet == &DummyTask) return;
  bullet->attackFlags = t->attackFlags;
  // A mirrored gun's angles are its vehicle's mirror image.
  const bool mirrored = (t->drawFlags & kMirrored) != 0;
  player::Pshot_set_vehicle(bullet, mirrored ? static_cast<uint8_t>(128 - direction) : direction,
                            static_cast<uint8_t>(rider), w->rideKind);
  int16_t dx = 0, dy = 0;
  // The muzzle follows the aim without the spread, so the bullets of a fan leave from one point.
  Polar_vel_s(kMuzzle, mirrored ? static_cast<uint8_t>(128 - a) : a, &dx, &dy);
  if (Map_probe_move(t, bullet, 255, dx, dy) && w->sparkLock == 0) {
    // The task halves the lock once a frame before firing, so 255 takes eight frames to reach 0
    // and sparks come at most once in eight frames. It is set even when no spark task is free.
    w->sparkLock = 255;
    TASK* spark = Task_make(t, GEO_REF_FIRE_TASK, 48, "GEO_REF_FIRE_TASK");
    if (spark != &DummyTask) {
      // Brings the bullet's absolute place up to date after the probe moved it; the spark's offset
      // from the gun is worked out from it.
      Pos_update(bullet);
      Obj_at_parent(spark, static_cast<int16_t>(Int16of(bullet->posLink->absX) - Int16of(t->posLink->absX)),
                    static_cast<int16_t>(Int16of(bullet->posLink->absY) - Int16of(t->posLink->absY)));
    }
  }
  Pos_update(bullet);
}

void draw(TASK* t, TASK* vehicle, const GUN_MOUNT& m) {
  VALCAN_WORK* w = vw(t);
  const uint8_t a = static_cast<uint8_t>(w->angle >> 8);
  const bool mirrored = (t->drawFlags & kMirrored) != 0;
  const uint8_t d = mirrored ? static_cast<uint8_t>(128 - a) : a;
  // Rounds up to the next of 32 directions: 1 to 8 give frame 1, and 249 to 255 wrap to 0. The
  // mirrored angle picks the picture, while the priority below goes by the unmirrored one.
  w->dirFrame = static_cast<uint8_t>(((d + 7) / 8) % 32);
  t->basePriority = vehicle->basePriority;
  const int16_t second = w->priorityOverride ? w->priorityOverride : vehicle->drawPriority;
  t->drawPriority = static_cast<int16_t>(second + offsetFor(w->offsets, a));
  t->posLink->x = Px(m.x);
  t->posLink->y = Px(m.y);
  Pos_update(t);
  if (Pal_flash_step(t) || w->flashNext) {
    // The flash palette holds for this one draw; the slot is put back after the animation has run.
    t->palSlot = t->slotList[1];
    t->flashCount = -1;
  }
  w->flashNext = 0;
  if (w->kind != kNoBankKind) Anime_exec_local(t);
  t->palSlot = t->slotList[0];
}

void pieceStep(TASK* t) {
  VALCAN_PIECE_WORK* w = Task_work<VALCAN_PIECE_WORK>(t);
  TASK_POS& p = *t->posLink;
  p.vy = Sub32(p.vy, kPieceGravity);
  --w->life;
  Obj_move(t);
  if ((t->drawFlags & kOnGround) || w->life <= 0) {
    // The effect is looked up by name and may be absent; the piece then ends without a burst.
    if (TaskFn boom = Vehicle_effect("EFECT_BOMB3X4")) {
      TASK* e = Task_make(&Object_Parent, boom, 48, "EFECT_BOMB3X4");
      if (e != &DummyTask) Obj_copy_pos(t, e, 0, 0);
    }
    Task_exit(t);
  }
  Anime_exec(t);
  if (Vehicle_off_view(t, 0)) Task_exit(t);
}

// One task function per way of falling. The first run sets the piece up and goes straight on to
// its first step, so it moves in the frame it starts.
template <uint8_t kPiece>
void piece(TASK* t) {
  VALCAN_PIECE_WORK* w = Task_work<VALCAN_PIECE_WORK>(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kGunBank);
    Anime_set(t, kPiece == kStraightDown ? kPieceDownAnim : kPieceAnim, 256);
    if (kPiece == kDriftLeft) t->drawFlags |= kMirrored;
    TASK_POS& p = *t->posLink;
    p.vx = kPiece == kDriftRight ? kPieceDrift : kPiece == kDriftLeft ? -kPieceDrift : 0;
    p.vy = kPieceRise;
    Pal_set(t, kKinds[w->kind < kGunKinds ? w->kind : 0].first, 0);
    w->life = kPieceLife;
  }
  pieceStep(t);
}

TaskFn pieceOf(uint8_t p) {
  return p == kDriftLeft ? piece<kDriftLeft> : p == kStraightDown ? piece<kStraightDown> : piece<kDriftRight>;
}

}  // namespace

// Filled by hand from kKinds. A kind added there needs its entry here too, or its pointer stays
// null and detach would make a task from it.
const TaskFn VALCAN_SEPARATE_TBL[kGunKinds] = {
    pieceOf(kKinds[0].piece),  pieceOf(kKinds[1].piece),  pieceOf(kKinds[2].piece),  pieceOf(kKinds[3].piece),
    pieceOf(kKinds[4].piece),  pieceOf(kKinds[5].piece),  pieceOf(kKinds[6].piece),  pieceOf(kKinds[7].piece),
    pieceOf(kKinds[8].piece),  pieceOf(kKinds[9].piece),  pieceOf(kKinds[10].piece), pieceOf(kKinds[11].piece),
    pieceOf(kKinds[12].piece), pieceOf(kKinds[13].piece), pieceOf(kKinds[14].piece), pieceOf(kKinds[15].piece),
    pieceOf(kKinds[16].piece), pieceOf(kKinds[17].piece), pieceOf(kKinds[18].piece), pieceOf(kKinds[19].piece),
    pieceOf(kKinds[20].piece), pieceOf(kKinds[21].piece), pieceOf(kKinds[22].piece), pieceOf(kKinds[23].piece),
    pieceOf(kKinds[24].piece), pieceOf(kKinds[25].piece), pieceOf(kKinds[26].piece), pieceOf(kKinds[27].piece),
    pieceOf(kKinds[28].piece),
};

bool Valcan_target(uint8_t kind, uint8_t padMode, uint16_t held, uint16_t* target) {
  uint16_t h = held & 0xF;
  // Modes 1 and 3 swap left and right, 2 and 3 up and down. In mode 3, up-left (5) becomes
  // down-right (10) and gives 0xE000. Opposites held together cancel out, and with no direction
  // left *target stays untouched, which the gun's task relies on.
  if (padMode == 1 || padMode == 3) h = static_cast<uint16_t>((h & 0x3) | ((h & 4) << 1) | ((h & 8) >> 1));
  if (padMode == 2 || padMode == 3) h = static_cast<uint16_t>((h & 0xC) | ((h & 1) << 1) | ((h & 2) >> 1));
  if ((h & 3) == 3) h &= static_cast<uint16_t>(~3);
  if ((h & 0xC) == 0xC) h &= static_cast<uint16_t>(~0xC);
  const uint16_t a = angleOfCode(kind, static_cast<uint8_t>(h));
  if (a == kKeep) return false;
  *target = a;
  return true;
}

void VEHICLE_VALCAN_TASK(TASK* t) {
  VALCAN_WORK* w = vw(t);
  if (!w->started) return start(t);
  Vehicle_note(t, "Valcan");
  TASK* vehicle = Vehicle_linked(w->vehicle);
  GUN_MOUNT* m = mountOf(t);
  // Checked before anything uses the vehicle or its block: a lost vehicle, a killed one, an
  // unusable block or the vehicle's own request all end the gun the same way.
  if (!vehicle || !m || (vehicle->drawFlags2 & kKilled) || m->mode == kGunDetach) return detach(t);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | ((vehicle->drawFlags ^ w->against) & kMirrored));
  // Hiding also freezes the gun: its timers, burst and any forced angle wait until the mode
  // changes.
  if (m->mode == kGunHidden) return;
  if (m->angle >= 0) {
    // The vehicle forces the aim in sixteenths of a turn, so 4 gives 0x4000. Angle and target move
    // together so no turn follows, and -1 marks the request as used.
    w->angle = w->target = static_cast<uint16_t>(m->angle * 4096);
    m->angle = -1;
  }
  w->sparkLock >>= 1;
  int rider = -1;
  if (!Pchr_ride_find_parent(t, &rider) || w->padMode == kPadNoControl) {
    // Without a rider or control the burst is dropped, so the next rider doesn't inherit its
    // remaining shots.
    w->holdTimer = 0;
    w->fired = 0;
    w->countdown = 0;
    w->shotsLeft = 0;
    return draw(t, vehicle, *m);
  }
  w->rider = static_cast<uint8_t>(rider);
  t->attackFlags = static_cast<uint8_t>(1 << rider);
  const uint8_t seen = static_cast<uint8_t>(w->angle >> 8);
  // The rider is told the angle as seen on screen, from before this frame's turn.
  Pchr_ride_gun_angle_set(rider, (t->drawFlags & kMirrored) ? static_cast<uint8_t>(128 - seen) : seen);
  const PLAYER_PAD& pad = *player::Pad_player_get(rider);
  const bool fixer = canFix(t, vehicle);
  if (w->fixCooldown) --w->fixCooldown;
  bool locked = false;
  const bool running = w->countdown != 0 || w->shotsLeft != 0;
  if (pad.pressed & kFire) {
    // A second press during a burst or hold asks for the captions, unless they came up within the
    // last 90 frames.
    if (fixer && w->fixCooldown == 0 && (running || w->holdTimer != 0)) m->popup = 1;
    if (!(w->rideKind == 24 && running)) {
      w->holdTimer = kHoldFrames;
      // A press refills the burst but leaves countdown alone, so quick tapping can't beat the
      // interval. Ride kind 24 ignores presses until its burst and pause are over.
      w->shotsLeft = static_cast<int8_t>(w->length);
    }
  } else if ((pad.held & kFire) && fixer) {
    if (--w->holdTimer < 0) {
      w->holdTimer = 0;
      // Refilled in each locked frame, so a burst longer than one shot doesn't reach its last shot
      // and the pause. With the target set to the angle, a turn after release begins at the slow
      // first step.
      w->shotsLeft = static_cast<int8_t>(w->length);
      w->target = w->angle;
      locked = true;
    }
  }
  if (m->popup) {
    m->popup = 0;
    if (w->kind != 25) {
      w->fixCooldown = kFixCooldown;
      captions(t, rider);
    }
  }
  if (!locked) {
    uint16_t candidate = w->angle;
    Valcan_target(w->kind, w->padMode, pad.held, &candidate);
    turn(w, candidate);
  }
  fire(t, rider);
  if (m->flash) {
    m->flash = 0;
    w->flashNext = 255;
  }
  draw(t, vehicle, *m);
}

// The first work byte marks the set-up as done. As the gun's child the spark moves along with it,
// and it ends when its animation reports its end.
void GEO_REF_FIRE_TASK(TASK* t) {
  if (!t->work[0]) {
    t->work[0] = 255;
    Obj_set(t, kGunBank);
    Pal_set(t, kSparkPalette, 0);
    Anime_set(t, kSparkAnim, 256);
  }
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Makes the gun as the vehicle's child, or returns the shared dummy when no task is free. mount is
// the byte offset of a GUN_MOUNT in the vehicle's work area. The vehicle is kept as a reference,
// not a pointer, so the gun can tell when it is gone.
TASK* Valcan_make(TASK* vehicle, uint16_t mount, uint8_t kind, uint8_t padMode, uint8_t rideKind) {
  TASK* gun = Task_make(vehicle, VEHICLE_VALCAN_TASK, 16, "VEHICLE_VALCAN_TASK");
  if (gun == &DummyTask) return gun;
  VALCAN_WORK* w = vw(gun);
  w->mount = mount;
  w->kind = kind;
  w->padMode = padMode;
  w->rideKind = rideKind;
  w->vehicle = Task_ref(vehicle);
  return gun;
}

}  // namespace vehicle

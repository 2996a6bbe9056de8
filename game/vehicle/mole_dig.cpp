// The drill vehicle under the ground: the four ways and their test moves, the drill and its dig probes, the mines.
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/player/player_pad.h"
#include "game/vehicle/mole.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/ride_kit.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

namespace {

using namespace ride;

constexpr uint16_t kDrillPalettes[3] = {979, 925, 4326};
constexpr uint16_t kMinePalette = 4333, kMineExpPalette = 516;
constexpr int16_t kSoundTurn = 304, kSoundBlocked = 305, kSoundMine = 99, kSoundBlast = 59;
constexpr int16_t kBlockedFrames = 4;
constexpr uint8_t kMineCooldown = 24;
constexpr int16_t kFuse = 240, kFuseFast = 31;
constexpr int32_t kMove = 0x18000, kSlowMove = 0xC000, kProbeSpeed = 8 << 16, kMineSpeed = 6 << 16;
constexpr uint8_t kDigBit = 0x08, kTouched = 0x20;

// The box is 8 px square about the probe, the same as the spacing in probeRows, so neighbours
// leave no gap: six probes from -20 to +20 cover -24 to +24.
const ATTACK_DEF kProbeAttack{{-4, -4, 8, 8}, 6, 0, 6, 0, nullptr};
const HIT_DEF kMineBody{2, 2, nullptr, 0, 0, {-16, -16, 32, 32}, nullptr};
const ATTACK_DEF kMineBlast{{-32, -32, 64, 64}, 9, 9, 6, 300, nullptr};
const int16_t kMineScreenBox[4] = {-24, -24, 48, 48};

MOLE_WORK* mw(TASK* t) { return Mole_work(t); }

// ---- the dig probes ----

struct PROBE_WORK {
  // Held as a reference because the vehicle may end before the probe runs; mol_move_dig_task looks
  // it up and skips the count when nothing comes back.
  TaskRef mole;
};

// The parent gives the starting point, while mole is the task whose slow counter a stopped probe
// raises. For the drill's rows the two differ; in diggingStart they are the same task.
void probe(TASK* parent, TASK* mole, int16_t x, int16_t y, int32_t vx, int32_t vy) {
  TASK* p = Task_make(parent, mol_move_dig_task, 16, "mol_move_dig_task");
  if (p == &DummyTask) return;
  Task_work<PROBE_WORK>(p)->mole = Task_ref(mole);
  Obj_copy_pos(parent, p, x, y);
  p->posLink->vx = vx;
  p->posLink->vy = vy;
}

// The drill's row of one digging frame: 6, 4 and 2 probes ever further out.
void probeRows(TASK* drill, TASK* mole, uint8_t dir) {
  struct Row {
    int16_t out, from;
    int count;
  };
  static constexpr Row kRows[3] = {{16, -20, 6}, {24, -12, 4}, {32, -4, 2}};
  for (const Row& r : kRows)
    for (int k = 0; k < r.count; ++k) {
      // The near row gives -20, -12, -4, 4, 12 and 20, the next -12 to 12, the last -4 and 4: a
      // wedge of twelve probes a frame, narrowing along the way.
      const int16_t across = static_cast<int16_t>(r.from + 8 * k);
      if (dir == kDirDown)
        probe(drill, mole, across, static_cast<int16_t>(-r.out), 0, -kProbeSpeed);
      else if (dir == kDirLeft)
        probe(drill, mole, static_cast<int16_t>(-r.out), across, -kProbeSpeed, 0);
      else
        probe(drill, mole, r.out, across, kProbeSpeed, 0);
    }
}

// ---- the underground ways ----

struct Way {
  uint8_t stopped, moving;  // drill commands
  uint16_t loop;            // animation
  int8_t dx, dy;
};
// Indexed by MoleDir, so the rows must keep that enum's order. Y grows upward, hence +1 for up.
constexpr Way kWays[5] = {
    {kDrillNeutral, kDrillNeutral, 1, 0, 0},  // idle: the drill's command kept
    {kDrillNeutral, kDrillNeutral, 1, 0, 1},  // up
    {kDrillDown, kDrillDownDig, 9, 0, -1},    // down
    {kDrillLeft, kDrillLeftDig, 6, -1, 0},    // left
    {kDrillRight, kDrillRightDig, 3, 1, 0},   // right
};
// The turn animation from one way (row) to another (column); 0 none.
constexpr uint16_t kTurns[5][5] = {
    {0, 0, 8, 5, 2}, {0, 0, 8, 5, 2}, {0, 10, 0, 18, 16}, {0, 7, 19, 0, 15}, {0, 4, 17, 14, 0},
};
// Also in MoleDir order. The zero for kDirNone keeps idle from ever counting as held.
constexpr uint16_t kHeldBits[5] = {0, 0x1, 0x2, 0x4, 0x8};

void underStep(TASK* t);

void goWay(TASK* t, uint8_t to) {
  MOLE_WORK* w = mw(t);
  // The turn depends on the old way, so it is looked up before under is overwritten. Left to right
  // reads kTurns[3][4], animation 15, and underStep starts the loop when it ends. Where there is
  // no turn, as from idle to up, a loop already playing is not restarted.
  const uint16_t turn = kTurns[w->under][to];
  w->under = to;
  w->turning = turn != 0;
  if (turn)
    mole::play(t, turn);
  else if (w->anim != kWays[to].loop)
    mole::play(t, kWays[to].loop);
}

// The next way by the held directions: its own while held, else up, down,
// left, right in that order.
uint8_t nextWay(uint8_t way, uint16_t held) {
  // A second direction pressed on the move does not turn the vehicle: going left with up added
  // stays left, and goes up once left is released.
  if (way != kDirNone && (held & kHeldBits[way])) return way;
  for (uint8_t d = kDirUp; d <= kDirRight; ++d)
    if (d != way && (held & kHeldBits[d])) return d;
  return kDirNone;
}

// Eleven points 20 px ahead, across the way from -20 to +20: the move is
// made only when all of them are free.
bool testMoves(TASK* t, const Way& way) {
  TASK_POS& p = *t->posLink;
  const int32_t x0 = p.x, y0 = p.y, vx = p.vx, vy = p.vy;
  bool free = true, blocked = false;
  // Each trial starts from the saved position and velocity, because the trial move may change
  // both. Going left, the points lie at x - 20 with y from -20 to +20. The first point that
  // touches something, or comes out with no velocity at all, ends the loop.
  for (int across = -20; across <= 20 && free; across += 4) {
    p.x = Add32(x0, Px(way.dx * 20 + (way.dy ? across : 0)));
    p.y = Add32(y0, Px(way.dy * 20 + (way.dx ? across : 0)));
    p.vx = vx;
    p.vy = vy;
    Obj_move_ride(t);
    blocked = (t->drawFlags & kTouched) != 0;
    free = !blocked && (p.vx != 0 || p.vy != 0);
  }
  p.x = x0;
  p.y = y0;
  if (!free) {
    Obj_stop(t);
    Pos_update(t);
    MOLE_WORK* w = mw(t);
    // The sound needs a real touch, not just a lost velocity, and then waits for blockedTimer: set
    // to 4 here and counted down in underStep, it lets a steady push sound once every four frames.
    if (blocked && w->blockedTimer <= 0) {
      Se_req(kSoundBlocked, 0);
      w->blockedTimer = kBlockedFrames;
    }
    return false;
  }
  // The trials may have left another velocity behind, so the real move from the centre gets the
  // wanted one back.
  p.vx = vx;
  p.vy = vy;
  Obj_move_ride(t);
  return true;
}

void mines(TASK* t, uint16_t held);

void underStep(TASK* t) {
  MOLE_WORK* w = mw(t);
  PLAYER_PAD* pad = player::Pad_player_get(w->rider);
  // The press is stored as a request that outlives this frame, so mines can still act on it a
  // little later.
  if (pad->pressed & kBomb) w->request = kRequestFrames;
  const uint16_t held = pad->held;
  const uint8_t next = nextWay(w->under, held);
  if (next != w->under) goWay(t, next);
  const Way& way = kWays[w->under];
  const bool going = w->under != kDirNone && (held & kHeldBits[w->under]);
  if (w->blockedTimer > 0) --w->blockedTimer;
  Obj_stop(t);
  // Each stopped probe adds 2 and each slowed frame takes 1 off, so four stopped probes cost eight
  // frames at 0.75 px. Going up or standing idle clears the count.
  uint8_t& slow = t->message[kSlowCounter];
  if (going) {
    int32_t speed = kMove;
    if (w->under == kDirUp) {
      slow = 0;
    } else if (slow) {
      speed = kSlowMove;
      --slow;
    }
    t->posLink->vx = way.dx * speed;
    t->posLink->vy = way.dy * speed;
    w->digDir = w->under;
  } else {
    slow = 0;
  }
  if (w->under != kDirNone) {
    w->drill = going ? way.moving : way.stopped;
    w->propeller = going ? 3 : 2;
    if (!going) w->digDir = kDirNone;
  }
  moved(t);
  if (going)
    testMoves(t, way);
  else
    Obj_move_ride(t);
  // A finished turn animation gives way to the loop of the current way; turning makes that happen
  // once per turn.
  if (Anime_exec(t) && w->turning) {
    w->turning = 0;
    mole::play(t, way.loop);
  }
  mines(t, held);
  // This comes last because it may blow up or end the vehicle when the rider is gone; nothing
  // after it may touch the task.
  mole::riddenFrame(t);
}

void mines(TASK* t, uint16_t held) {
  MOLE_WORK* w = mw(t);
  Pchr_ride_bomb_flag_set(w->rider, 1);
  // A request made during the cooldown is left standing rather than dropped. Past this point it is
  // spent, even if the rider has no bomb left.
  if (w->request == 0 || w->cooldown) return;
  w->request = 0;
  if (!Pchr_ride_bomb_use(w->rider)) return;
  w->cooldown = kMineCooldown;
  TASK* m = Task_make(t, PMOL_MINE_TASK, 16, "PMOL_MINE_TASK");
  if (m == &DummyTask) return;
  Obj_copy_pos(t, m, 0, 0);
  Obj_to_map(m);
  // The mine leaves against the held direction: up throws it down, left throws it right, up and
  // left together throw it down and right. With nothing held it goes up. Of two opposite buttons
  // the later test wins, so down beats up and right beats left.
  int32_t vx = 0, vy = kMineSpeed;
  if (held & kUp) vy = -kMineSpeed;
  if (held & kDown) vy = kMineSpeed;
  if (held & kLeft) vx = kMineSpeed, vy = (held & (kUp | kDown)) ? vy : 0;
  if (held & kRight) vx = -kMineSpeed, vy = (held & (kUp | kDown)) ? vy : 0;
  m->posLink->vx = vx;
  m->posLink->vy = vy;
}

// ---- the drill ----

struct DRILL_WORK {
  uint8_t started;
  // 0 is neutral; otherwise group g uses 5g+1 extending, 5g+2 out, 5g+3 digging and 5g+5 drawing
  // back. Left therefore runs through 6, 7, 8 and 10. The out and digging numbers equal the
  // matching MoleDrill commands, which drillStep relies on.
  uint8_t state;
  uint8_t counter;
  uint8_t spare;
  int32_t x, y;  // local, 16.16
};

// A drill command's group: 0 down, 1 left, 2 right; 3 none.
int groupOf(uint8_t command) {
  if (command >= 1 && command <= 4) return 0;
  if (command >= 6 && command <= 9) return 1;
  if (command >= 11 && command <= 14) return 2;
  return 3;
}

struct Group {
  int32_t restX, restY, stepX, stepY;  // the rest point, the extension a frame
  bool left;
  uint16_t anim, digAnim;
  uint8_t dir;
};
// Four steps bring each rest point to local zero: down 16 - 4 * 4, sideways 13 - 4 * 3.25. The
// counter of 4 in drillStep and these numbers must change together.
constexpr Group kGroups[3] = {
    {0, 16 << 16, 0, -(4 << 16), false, 27, 28, kDirDown},
    {13 << 16, 0, -0x34000, 0, true, 30, 31, kDirLeft},
    {-(13 << 16), 0, 0x34000, 0, false, 30, 31, kDirRight},
};

// Follows the vehicle's drill command one phase at a time. A change from left to right draws back
// for four frames, reaches neutral, and only then starts out on the other side.
void drillStep(TASK* t) {
  TASK* mole = t->parent;
  MOLE_WORK* w = mw(mole);
  DRILL_WORK* d = Task_work<DRILL_WORK>(t);
  const uint8_t cmd = w->drill;
  const int cg = groupOf(cmd);
  if (d->state == 0) {
    if (cg < 3) {
      // Out of neutral only: a new way waits until the drill is back.
      const Group& N = kGroups[cg];
      d->x = N.restX;
      d->y = N.restY;
      d->counter = 4;
      Se_req(kSoundTurn, 0);
      if (N.left)
        t->drawFlags |= kMirrored;
      else
        t->drawFlags &= static_cast<uint8_t>(~kMirrored);
      d->state = static_cast<uint8_t>(cg * 5 + 1);
      Anime_set(t, N.anim, 256);
    }
  } else {
    const int g = (d->state - 1) / 5;
    const int phase = d->state - 5 * g;
    const Group& G = kGroups[g];
    const uint8_t ready = static_cast<uint8_t>(5 * g + 2), dig = static_cast<uint8_t>(5 * g + 3);
    if (phase == 1) {
      d->x = Add32(d->x, G.stepX);
      d->y = Add32(d->y, G.stepY);
      if (--d->counter == 0) d->state = ready;
    } else if (phase == 2 || phase == 3) {
      // Probes go out before the command is read, so the frame that leaves digging still digs.
      if (phase == 3) probeRows(t, mole, G.dir);
      if (cg != g) {
        d->counter = 4;
        d->state = static_cast<uint8_t>(5 * g + 5);
        Anime_set(t, G.anim, 256);
      } else if (phase == 2 && cmd == dig) {
        d->state = dig;
        Anime_set(t, G.digAnim, 256);
      } else if (phase == 3 && cmd == ready) {
        d->state = ready;
        Anime_set(t, G.anim, 256);
      }
    } else {
      d->x = Sub32(d->x, G.stepX);
      d->y = Sub32(d->y, G.stepY);
      if (--d->counter == 0) {
        // Set exactly, so no remainder of the steps is carried into the next extension.
        d->x = G.restX;
        d->y = G.restY;
        d->state = 0;
      }
    }
  }
  Pos_init_fixed(t->posLink, mole->posLink, d->x, d->y);
}

}  // namespace

// ---- the tasks ----

namespace mole {

// Sends a six by six grid of probes, 8 px apart from -20 to +20 both ways, each moving downward,
// so the cells around the vehicle are dug before the first underground step.
void diggingStart(TASK* t) {
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      probe(t, t, static_cast<int16_t>(-20 + 8 * c), static_cast<int16_t>(-20 + 8 * r), 0, -kProbeSpeed);
  MOLE_WORK* w = mw(t);
  w->under = kDirNone;
  w->turning = 0;
  mole::play(t, kWays[kDirNone].loop);
  enter(t, underStep, "Mole_underground");
}

}  // namespace mole

void mol_move_dig_task(TASK* t) {
  Vehicle_note(t, "Mole_dig_probe");
  // The dig bit has to be set before the move, since the probe moves once, strikes where it ended
  // up, and exits in the same frame.
  t->drawFlags |= kDigBit;
  Obj_move(t);
  if (t->drawFlags & kTouched)
    if (TASK* mole = Vehicle_linked(Task_work<PROBE_WORK>(t)->mole)) {
      uint8_t& slow = mole->message[kSlowCounter];
      // Saturates instead of wrapping: 253 becomes 255, and 254 stays at the top rather than
      // falling to 0.
      slow = static_cast<uint8_t>(slow > 253 ? 255 : slow + 2);
    }
  Hit_attack(t, &kProbeAttack);
  Task_exit(t);
}

void PMOL_DRILL_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* mole = t->parent;
  DRILL_WORK* d = Task_work<DRILL_WORK>(t);
  if (!d->started) {
    d->started = 255;
    Obj_set(t, kMoleBank);
    for (uint16_t pal : kDrillPalettes) Pal_set(t, pal, kPalExclusive);
    t->palSlot = t->slotList[2];
    d->y = 16 << 16;
    Anime_set(t, 27, 256);
  }
  Vehicle_note(t, "Mole_drill");
  t->drawLayer = mole->drawLayer;
  t->basePriority = mole->basePriority;
  t->drawPriority = static_cast<int16_t>(mole->drawPriority - 1);
  drillStep(t);
  Pos_update(t);
  Anime_exec(t);
}

struct MINE_WORK {
  uint8_t started;
  uint8_t armed;
  int16_t fuse;
};

// The mine glides until slow, then arms: only then does it get a body that can be hit and a fuse.
// Leaving the screen box ends it without a blast in either phase.
void PMOL_MINE_TASK(TASK* t) {
  MINE_WORK* m = Task_work<MINE_WORK>(t);
  if (!m->started) {
    m->started = 255;
    Obj_set(t, kMoleBank);
    Pal_set(t, kMinePalette, 0);
    Vehicle_priority(t, 8);
    Anime_set(t, 58, 256);
    Se_req(kSoundMine, 0);
    Hit_no_score(t);
  }
  Vehicle_note(t, m->armed ? "Mole_mine_armed" : "Mole_mine");
  if (Screen_out(t, kMineScreenBox)) Task_exit(t);
  TASK_POS& p = *t->posLink;
  if (!m->armed) {
    Pos_move(t);
    // Each frame takes an eighth off the speed, so a throw at 6 px drops below 1 px on the
    // fourteenth frame. Both axes must be under 1 px before it arms.
    p.vx = Sub32(p.vx, p.vx >> 3);
    p.vy = Sub32(p.vy, p.vy >> 3);
    if (p.vx > -(1 << 16) && p.vx < (1 << 16) && p.vy > -(1 << 16) && p.vy < (1 << 16)) {
      m->armed = 1;
      m->fuse = kFuse;
      t->hitDef = &kMineBody;
      Anime_set(t, 59, 256);
    }
    Anime_exec(t);
    return;
  }
  Pos_update(t);
  const bool hit = Hit_regist(t) && t->hitStrength;
  // For the last 31 frames of the 240 the animation runs at double speed, 512 against 256.
  if (m->fuse == kFuseFast) t->anime.speed = 512;
  if (hit || --m->fuse <= 0) {
    Hit_attack(t, &kMineBlast);
    // Made under Object_Parent, not under the mine, which exits just below.
    TASK* e = Task_make(&Object_Parent, PMOL_MINE_EXP_TASK, 48, "PMOL_MINE_EXP_TASK");
    if (e != &DummyTask) Obj_copy_pos(t, e, 0, -16);
    Task_exit(t);
  }
  Anime_exec(t);
}

void PMOL_MINE_EXP_TASK(TASK* t) {
  if (!t->work[0]) {
    t->work[0] = 255;
    explosionLook(t, kMineExpPalette);
    Se_req(kSoundBlast, 0);
  }
  Vehicle_note(t, "Mole_mine_exp");
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

}  // namespace vehicle

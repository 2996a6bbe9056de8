// The ground following of a tracked vehicle body over slopes and gaps.
#include "game/vehicle/tank_work.h"

#include "game/common/wrap.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/scroll.h"
#include "game/world/map_move.h"
#include "game/world/obj_move.h"
#include "game/world/ride.h"

namespace vehicle {

namespace {

MAP_REGS& R = Map_regs;

constexpr int32_t kReach = 24;  // pixels from the centre to a contact point
constexpr uint16_t kLevelWord = 0x4000;
constexpr int16_t kTippingStep = 160;
constexpr uint16_t kFullDown = static_cast<uint16_t>(-kTankTiltMax << 8);
constexpr uint16_t kFullUp = static_cast<uint16_t>(kTankTiltMax << 8);
constexpr uint16_t kMarks = kTankProbeOut | kTankProbeBack;
// A cell read sideways from a marker was ignored, and the ground was found.
constexpr uint16_t kMarkerGround = kMapMarkerIgnored | kMapGround;

struct Options {
  bool player, ride, tilt;
};

struct Vec {
  int32_t x, y;
};

int whole(uint16_t angle) { return static_cast<int8_t>(angle >> 8); }
int32_t sine(uint8_t a) { return Sine_Table[a]; }
int32_t cosine(uint8_t a) { return Sine_Table[a + 64]; }

// 24 pixels along the angle, 16.16.
Vec reachAt(uint16_t angle) {
  const uint8_t a = static_cast<uint8_t>(angle >> 8);
  return {Mul32(kReach * 256, cosine(a)), Mul32(kReach * 256, sine(a))};
}

// A point of the frame (null: the world) in the map frame, as the frames
// stand now.
Vec inMap(const TASK_POS* frame, int32_t x, int32_t y) {
  if (frame == &Map_frame) return {x, y};
  const int32_t fx = frame ? frame->absX : 0, fy = frame ? frame->absY : 0;
  return {Add32(x, Sub32(fx, Map_frame.absX)), Add32(y, Sub32(fy, Map_frame.absY))};
}

void setOptions(TASK* vehicle, const Options& o) {
  if (o.player)
    Map_opt_player(vehicle);
  else
    Map_opt_default(vehicle);
}

// How a contact point stands against the body: 2 free, else by its floor
// and its probes' contact beside the body's own landing.
int pointClass(uint16_t point, uint16_t body) {
  const int b = body & kMapGround;
  if (!(point & (kMapGround | kMapWall | kMarks))) return 2;
  if (point & kMapGround) return 1 + b;
  return ((point & kMarks) != 0) != (b != 0) ? 1 + b : b;
}

void clampTurn(TANK_WORK& w) {
  const int a = whole(w.angle), v = whole(w.angVel);
  if (a + v > kTankTiltMax) w.angVel = static_cast<uint16_t>(((kTankTiltMax - a) << 8) + kTankAtRest);
  if (a + v < -kTankTiltMax) w.angVel = static_cast<uint16_t>(((-kTankTiltMax - a) << 8) + kTankAtRest);
}

void keepLarger(int32_t& kept, int32_t e) {
  if (Abs32(e) > Abs32(kept)) kept = e;
}

// The angle of the line from the -x point to the +x point.
uint16_t lineAngle(const TANK_WORK& w) {
  const int16_t dx = static_cast<int16_t>(Shl32(Sub32(w.px, w.mx), 2) >> 16);
  const int16_t dy = static_cast<int16_t>(Shl32(Sub32(w.py, w.my), 2) >> 16);
  const int a = static_cast<int8_t>(Atan_get(dx, dy));
  return static_cast<uint16_t>((a > kTankTiltMax ? kTankTiltMax : a < -kTankTiltMax ? -kTankTiltMax : a) << 8);
}

// The ground driving: a slope to drive along and an angle to turn to, from
// the leading point's ground.
void tiltStep(TASK* vehicle, TANK_WORK& w, int32_t cx, int32_t cy) {
  const int32_t gs = vehicle->groundSpeed;
  uint16_t slope = w.angle, target = w.angle;
  w.lead = 0;
  if (gs != 0) {
    // The side driven toward leads: its own flags first, the other point's
    // floor second.
    const bool minus = gs < 0;
    const int8_t mine = minus ? -1 : 1;
    const uint16_t own = minus ? w.flagsM : w.flagsP, other = minus ? w.flagsP : w.flagsM;
    if ((own & kMapGround) && !(own & (kMapWall | kTankProbeBack))) {
      slope = minus ? w.landM : w.landP;
      w.lead = mine;
    } else if (!(own & kTankProbeBack) && (other & kMapGround)) {
      slope = minus ? w.landP : w.landM;
      w.lead = static_cast<int8_t>(-mine);
    }
    // The body turns to the line its two points rest on; with one of them
    // free, to the ground of the leading point, else of the body itself,
    // else of the other point (over a crest the nose goes down).
    if ((w.flagsM & kMapGround) && (w.flagsP & kMapGround))
      target = lineAngle(w);
    else if ((own & kMapGround) || (own & kTankProbeOut))
      target = minus ? w.landM : w.landP;
    else if (w.flagsB & kMapGround)
      target = w.landB;
    else if (other & kMapGround)
      target = minus ? w.landP : w.landM;
    if ((own & kMapWall) || (w.flagsB & kMapWall)) {
      target = minus ? kFullDown : kFullUp;
      w.lead = static_cast<int8_t>(-mine);
    }
    if ((w.flagsB & kMarkerGround) == kMarkerGround && (minus ? w.savedA : w.savedB)) {
      slope = target = w.landB;
      w.lead = 0;
      (minus ? w.mx : w.px) = cx;
      (minus ? w.my : w.py) = cy;
    }
  }
  TASK_POS& p = *vehicle->posLink;
  const int32_t s = gs >> 8;
  p.vx = Mul32(cosine(static_cast<uint8_t>(slope >> 8)), s);
  p.vy = Mul32(sine(static_cast<uint8_t>(slope >> 8)), s);
  // Toward the target, faster the faster it drives, never past it.
  const int d = static_cast<int8_t>((target >> 8) - (w.angle >> 8));
  if (d == 0) {
    w.angVel = kTankAtRest;
    return;
  }
  const int v = gs >> 16;
  int shift = v >= 0 ? 8 - v : 9 + v;
  if (shift < 0) shift = 0;
  int32_t add = (d * 256) >> shift;
  if (add >= 0) ++add;
  int32_t vel = static_cast<int16_t>(w.angVel) + add;
  const int32_t most = d * 256 + kTankAtRest;
  if (d > 0) vel = vel > most ? most : vel < kTankAtRest ? kTankAtRest : vel;
  if (d < 0) vel = vel < most ? most : vel > kTankAtRest ? kTankAtRest : vel;
  w.angVel = static_cast<uint16_t>(vel);
}

struct Step {
  TASK* vehicle;
  TANK_WORK& w;
  Options o;
  int32_t cx, cy;
  Vec reach, term;  // the body angle's reach, and what the tilt adds to it
  uint8_t optA, optB;
  const TASK_POS* carrier = nullptr;
  Vec correction{0, 0};
  bool markerSeen = false;

  // Moves the -x (side -1) or +x (side 1) point after the body.
  void point(int side) {
    const bool minus = side < 0;
    int32_t& sx = minus ? w.mx : w.px;
    int32_t& sy = minus ? w.my : w.py;
    uint16_t& flags = minus ? w.flagsM : w.flagsP;
    const uint16_t other = minus ? w.flagsP : w.flagsM;
    const int32_t gs = vehicle->groundSpeed;
    const bool toward = o.tilt && (minus ? gs < 0 : gs > 0);
    // The +x point's floor counts while none is known or the body is not
    // nose down.
    const bool mayCarry = minus || carrier == nullptr || whole(w.angle) >= 0;
    flags = 0;
    Map_move(vehicle, &Map_frame, cx, cy, Sub32(sx, cx), Sub32(sy, cy));
    if (R.flags & kMapTouched) {
      flags |= kTankProbeOut;
      if (mayCarry) carrier = R.frame;
    }
    if (R.flags & kMapMarkerRead) markerSeen = true;
    Map_move(vehicle, &Map_frame, sx, sy, Sub32(cx, sx), Sub32(cy, sy));
    const bool back = (R.flags & kMapTouched) != 0;
    if (back) {
      flags |= kTankProbeBack;
      if (mayCarry) carrier = R.frame;
    }
    Vec t;
    if (back && w.angle == (minus ? kFullDown : kFullUp) && !(w.flagsB & kMapGround) && !(other & kMapGround) &&
        !toward) {
      t = {Add32(cx, Sub32(sx, cx) / 2), Add32(cy, Sub32(sy, cy) / 2)};
      w.between = 255;
    } else {
      // The trailing point swings with the tilt about the leading one.
      const int k = w.lead == 0 ? 1 : (minus ? (w.lead > 0 ? 2 : 0) : (w.lead < 0 ? 2 : 0));
      const TASK_POS& p = *vehicle->posLink;
      t.x = Add32(Add32(cx, side * Add32(reach.x, k * term.x)), p.vx);
      t.y = Add32(Add32(cy, side * Add32(reach.y, k * term.y)), p.vy);
    }
    if (toward) {
      R.markerA = w.savedA;
      R.markerB = w.savedB;
    }
    // Driving on the ground, the point keeps to it as a walker does.
    R.snap = o.tilt ? kOn : 0;
    Map_move(vehicle, &Map_frame, sx, sy, Sub32(t.x, sx), Sub32(t.y, sy));
    R.snap = 0;
    R.markerA = optA;
    R.markerB = optB;
    const Vec r = inMap(R.frame, R.x, R.y);
    flags |= static_cast<uint16_t>(R.flags & ~kMarks);
    (minus ? w.landM : w.landP) = static_cast<uint16_t>(R.shape - kLevelWord);
    if ((R.flags & kMapGround) && mayCarry) carrier = R.frame ? R.frame : &Map_frame;
    sx = r.x;
    sy = r.y;
    // In the air a point held off by the terrain holds the body; on the
    // ground the body's own move follows the ground and its points only
    // bear it over what lies under its centre.
    if (!o.tilt) {
      keepLarger(correction.x, Sub32(r.x, t.x));
      keepLarger(correction.y, Sub32(r.y, t.y));
    }
  }

  // The body after its points; its flags as the vehicle's move result.
  void body() {
    TASK_POS& p = *vehicle->posLink;
    R.x = cx;
    R.y = cy;
    R.frame = &Map_frame;
    R.dx = Add32(p.vx, correction.x);
    R.dy = Sub32(Add32(p.vy, correction.y), Px(w.grace));
    if (o.ride) {
      Ride_check(vehicle);
    } else {
      Ride_push_stop(vehicle);
    }
    R.snap = o.tilt ? kOn : 0;
    Map_move(vehicle, R.frame, R.x, R.y, R.dx, R.dy);
    R.snap = 0;
    uint16_t flags = R.flags;
    const bool found = (flags & kMapGround) != 0;
    // Both points standing bear the body over what lies under its centre.
    const bool borne = (w.flagsM & kMapGround) && (w.flagsP & kMapGround);
    if (!found && borne) {
      flags |= kMapGround;
    } else if (o.tilt && !found && !w.between && w.grace < kTankGraceMax) {
      ++w.grace;
      flags |= kMapGround;
    } else if (found || !o.tilt) {
      w.grace = 0;
    }
    const int32_t gs = vehicle->groundSpeed;
    if (o.tilt && gs != 0 && (flags & kMapWall) && w.angle != (gs > 0 ? kFullUp : kFullDown))
      flags = static_cast<uint16_t>(flags & ~kMapWall);
    w.flagsB = flags;
    w.landB = static_cast<uint16_t>(R.shape - kLevelWord);
    p.x = R.x;
    p.y = R.y;
    p.parent = Pos_ref(R.frame);
    // The corrections placed the body; they are no speed of its own.
    p.vx = Sub32(R.dx, correction.x);
    p.vy = Sub32(R.dy, correction.y);
    // Resting on a moving floor with its points only, the body rides along.
    if (!found && carrier && carrier != R.frame) {
      const Vec m = inMap(R.frame, R.x, R.y);
      const Vec c = inMap(carrier, 0, 0);
      p.x = Sub32(m.x, c.x);
      p.y = Sub32(m.y, c.y);
      p.parent = Pos_ref(carrier);
    }
    R.flags = flags;
    Obj_move_result(vehicle);
  }
};

uint16_t tankWork(TASK* vehicle, TASK* work, Options o) {
  TANK_WORK& w = *Tank_work_of(work);
  const TASK_POS& p = *vehicle->posLink;
  const Vec c = inMap(Pos_from(p.parent), p.x, p.y);
  setOptions(vehicle, o);
  const uint8_t optA = R.markerA, optB = R.markerB;
  if (!w.valid) {
    w.savedA = optA;
    w.savedB = optB;
  }
  const int pm = pointClass(w.flagsM, w.flagsB), pp = pointClass(w.flagsP, w.flagsB);
  // In the air the body tips toward the side that has lost its hold.
  if (pm != pp) w.angVel = static_cast<uint16_t>(w.angVel + (pp < pm ? kTippingStep : -kTippingStep));
  if ((w.flagsB & kMapGround) && !o.tilt) {
    const int16_t d = static_cast<int16_t>(w.landB - w.angle);
    const int16_t v = static_cast<int16_t>(w.angVel);
    if (d == 0)
      w.angVel = kTankAtRest;
    else if (d > 0 ? v > d : v < d)
      w.angVel = static_cast<uint16_t>(d);
  }
  if (o.tilt)
    tiltStep(vehicle, w, c.x, c.y);
  else
    w.lead = static_cast<int8_t>(whole(w.angVel));
  clampTurn(w);
  const uint16_t tilted = static_cast<uint16_t>(w.angle + (whole(w.angVel) << 8));
  const Vec reach = reachAt(w.angle), reachTilted = reachAt(tilted);
  Step s{vehicle, w, o, c.x, c.y, reach, {Sub32(reachTilted.x, reach.x), Sub32(reachTilted.y, reach.y)}, optA, optB};
  w.between = 0;
  s.point(-1);
  s.point(1);
  s.body();
  clampTurn(w);
  w.angle = static_cast<uint16_t>(w.angle + (whole(w.angVel) << 8));
  w.valid = s.markerSeen ? 0 : 255;
  w.savedA = optA;
  w.savedB = optB;
  return w.angle;
}

}  // namespace

void TANK_WORK_TASK(TASK* task) {
  if (!Task_parent_alive(task)) Task_exit(task);
}

TANK_WORK* Tank_work_of(TASK* work) { return Task_work<TANK_WORK>(work); }

TASK* Tank_work_start(TASK* vehicle) {
  TASK* work = Task_make(vehicle, TANK_WORK_TASK, 0, "TANK_WORK_TASK");
  if (work == &DummyTask) return work;
  Pos_init(work->posLink, &Map_frame, 0, 0);
  const TASK_POS& p = *vehicle->posLink;
  const TASK_POS* parent = Pos_from(p.parent);
  int32_t x = p.x, y = p.y;
  if (parent) {
    x = Add32(x, parent->absX);
    y = Add32(y, parent->absY);
  }
  TANK_WORK& w = *Tank_work_of(work);
  w = TANK_WORK{};
  w.angVel = kTankAtRest;
  w.px = w.mx = Sub32(x, Map_frame.absX);
  w.py = w.my = Sub32(y, Map_frame.absY);
  return work;
}

void Tank_work_rest(TASK* work) { Tank_work_of(work)->angVel = kTankAtRest; }

uint16_t Tank_work_step_pl(TASK* v, TASK* w) { return tankWork(v, w, {true, false, false}); }
uint16_t Tank_work_step_def_ride(TASK* v, TASK* w) { return tankWork(v, w, {false, true, false}); }
uint16_t Tank_work_step(TASK* v, TASK* w) { return tankWork(v, w, {false, false, false}); }
uint16_t Tank_work_step_pl_tilt(TASK* v, TASK* w) { return tankWork(v, w, {true, false, true}); }
uint16_t Tank_work_step_def_ride_tilt(TASK* v, TASK* w) { return tankWork(v, w, {false, true, true}); }
uint16_t Tank_work_step_tilt(TASK* v, TASK* w) { return tankWork(v, w, {false, false, true}); }

}  // namespace vehicle

// The camera: its pull towards the players, its progress along the route and its clamps.
#include "game/core/scroll.h"

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/overlay.h"
#include "game/core/render.h"
#include "game/core/route.h"
#include "game/core/route_point.h"
#include "game/core/scroll_layer.h"
#include "game/core/scroll_script.h"
#include "game/core/shared.h"

// Moves the camera once a frame and keeps the furthest stage progress it has reached. Scroll_frame
// runs the script when its wait allows, composes the limits, and lets Camera_step turn the follow
// extents or the automatic speed into route progress, hold it at the stops and place the camera.
// The extents, stage progress, shake and layers are then worked out from the new position. The
// state is shared with the route functions, whose current segment can change during these steps.
// Camera_follow_add must come before Camera_step, which empties the follow extents as it ends.
SCROLL_STATE Scroll_state;
TASK_POS Map_frame;

namespace {

SCROLL_STATE& S = Scroll_state;

// Moving-map stage objects make the map frame a parent of what stands on it.
const bool kRegistered = [] {
  // Runs during static initialisation; Map_frame is defined above in the same file, so it is
  // initialised first.
  Pos_register_static(&Map_frame);
  return true;
}();

// The distance from the edges of the view that following keeps for the followed points.
constexpr int16_t kMarginX = 44, kMarginY = 40;

template <class T>
T smaller(T a, T b) {
  return a < b ? a : b;
}
template <class T>
T larger(T a, T b) {
  return a < b ? b : a;
}
// Makes stops compare as unsigned values: -1 becomes 65535 and so loses to any smaller stop.
uint16_t u16(int16_t v) { return static_cast<uint16_t>(v); }
uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

void emptyFollow() {
  // The extremes are swapped, so the first point added becomes both low and high.
  S.followLowX = S.followLowY = 0x7FFF;
  S.followHighX = S.followHighY = -0x8000;
}

void extend(int16_t& low, int16_t& high, int16_t v) {
  low = smaller(low, v);
  high = larger(high, v);
}

// One axis of the follow: the desired move in 16.16 before easing.
int32_t followMove(int16_t low, int16_t high, int16_t centre, int16_t deadZone, int32_t viewLow, int32_t viewHigh,
                   int16_t margin, int32_t maxSpeed) {
  // Aims at the middle of the followed points. One point at 200 with centre 160 and dead zone 10
  // gives e = 40 and an excess of 30, the part outside the dead zone.
  const int16_t e = Wrap16(((low + high) >> 1) - centre);
  const int16_t excess = Wrap16(larger<int16_t>(Wrap16(e - deadZone), 0) + smaller<int16_t>(Wrap16(e + deadZone), 0));
  // Limits on the move: hi is how far forward it may go before the lowest point meets the near
  // margin, lo how far back before the highest meets the far one. With empty extents and a full
  // view, e is negative, so hi does not matter, and lo wraps to a positive value and becomes 0;
  // the result is no move.
  const int16_t hi = larger<int16_t>(Wrap16(low - viewLow - margin), 0);
  const int16_t lo = smaller<int16_t>(Wrap16(high + viewLow - viewHigh + margin), 0);
  const int32_t d = larger<int32_t>(smaller<int32_t>(excess, hi), lo);
  // An eighth of the distance a frame: 30 pixels give 3.75, before the speed limit in both
  // directions.
  int32_t v = Px(d) / 8;
  v = smaller(v, maxSpeed);
  if (Wrap32(int64_t{maxSpeed} + v) < 0) v = Wrap32(-int64_t{maxSpeed});
  return v;
}

// The move the follow extents allow on one axis: false refuses it.
bool moveAllowed(int32_t from, int32_t to, int16_t low, int16_t high, int32_t viewLow, int32_t viewHigh,
                 int16_t margin) {
  // Whole pixels are compared, so a move that stays within the same pixel passes.
  const int16_t m = Wrap16(Int16of(to) - Int16of(from));
  if (m > 0) return Wrap16(low - viewLow - margin) >= 0;
  if (m < 0) return Wrap16(high + viewLow - viewHigh + margin + m) < 0;
  return true;
}

void extentsExtend(int16_t p) {
  int32_t x, y, bandX, bandY;
  // This makes the segment at p current, which need not be the camera's; the next
  // Route_progress_of walks it back from there.
  Route_point_at(Px(p), &x, &y, &bandX, &bandY);
  const int16_t ax = Int16of(x), bx = Int16of(Wrap32(int64_t{x} + bandX));
  const int16_t ay = Int16of(y), by = Int16of(Wrap32(int64_t{y} + bandY));
  const int16_t x0 = Wrap16(smaller(ax, bx) + View.visibleLeft);
  const int16_t x1 = Wrap16(larger(ax, bx) + View.visibleRight - View.visibleLeft - 320);
  const int16_t y0 = Wrap16(smaller(ay, by) + View.visibleBottom);
  const int16_t y1 = Wrap16(larger(ay, by) + View.visibleTop - View.visibleBottom - 240);
  S.extentLowX = smaller(S.extentLowX, x0);
  S.extentLowY = smaller(S.extentLowY, y0);
  S.extentHighX = larger(S.extentHighX, x1);
  S.extentHighY = larger(S.extentHighY, y1);
}

// A high extent moved by w, held at 0x7fff when the sum runs past 16 bits.
int16_t extentShift(int16_t high, int32_t w) {
  const int32_t sum = high + w;
  if ((w >= 0 && sum < 0) || (w < 0 && sum >= 0)) return kNoStop;
  return Wrap16(sum);
}

}  // namespace

int16_t Camera_ix() { return Int16of(Camera_x); }
int16_t Camera_iy() { return Int16of(Camera_y); }
int16_t Stage_progress() { return Int16of(Game_Work.stageProgress); }

void Camera_reset() {
  S.deadZoneX = S.deadZoneY = 0;
  S.centreX = 160;
  S.centreY = 120;
  S.maxSpeedX = S.maxSpeedY = kCameraMaxSpeed;
  S.follow = 0;
  S.velocityX = S.velocityY = 0;
  S.fixedVelocityX = S.fixedVelocityY = 0;
  // Zero stops hold just until Scroll_limits_compose, which Scroll_frame calls before each
  // Camera_step.
  S.forwardStop = S.backStop = 0;
  emptyFollow();
}

// The camera keeps its position; the follow points of this frame are dropped with the speed.
void Camera_halt() {
  S.velocityX = S.velocityY = 0;
  emptyFollow();
}

// The low byte of axes selects y and the high byte x. Points are stored relative to the camera, so
// it must not move between these calls and Camera_step.
void Camera_follow_add(int16_t x, int16_t y, uint16_t axes) {
  if (axes & 0xFF) extend(S.followLowY, S.followHighY, Wrap16(y - Camera_iy()));
  if (axes & 0xFF00) extend(S.followLowX, S.followHighX, Wrap16(x - Camera_ix()));
}

// The rounding lets the speed reach its goal instead of stopping one unit short: a difference of 1
// gives (1 + 1) >> 1 = 1, and -1 gives -1 >> 1 = -1.
int32_t Camera_follow_x() {
  const int32_t v = followMove(S.followLowX, S.followHighX, S.centreX, S.deadZoneX, View.visibleLeft, View.visibleRight,
                               kMarginX, S.maxSpeedX);
  // Half the remaining difference a frame, an odd difference halved away
  // from zero.
  S.velocityX = Wrap32(int64_t{S.velocityX} + ((int64_t{v} - S.velocityX + (v >= S.velocityX ? 1 : 0)) >> 1));
  return S.velocityX;
}

// Unlike x, the vertical speed takes the wanted move at once, with no easing from the last frame.
int32_t Camera_follow_y() {
  S.velocityY = followMove(S.followLowY, S.followHighY, S.centreY, S.deadZoneY, View.visibleBottom, View.visibleTop,
                           kMarginY, S.maxSpeedY);
  return S.velocityY;
}

void Scroll_limits_compose() {
  // The nearer of the script's stop and the one set from outside wins, compared unsigned.
  S.forwardStop = static_cast<int16_t>(smaller(u16(S.scriptStop), u16(S.externalForwardStop)));
  S.backStop = static_cast<int16_t>(smaller(u16(S.backLimit), u16(S.externalBackStop)));
  // An override is taken per axis, and brings its own dead zone with it.
  const bool ownX = S.overrideCentreX != kNoCentre, ownY = S.overrideCentreY != kNoCentre;
  S.centreX = ownX ? S.overrideCentreX : S.scriptCentreX;
  S.deadZoneX = ownX ? S.overrideDeadZoneX : S.scriptDeadZoneX;
  S.centreY = ownY ? S.overrideCentreY : S.scriptCentreY;
  S.deadZoneY = ownY ? S.overrideDeadZoneY : S.scriptDeadZoneY;
  S.autoSpeed = static_cast<int16_t>(larger(u16(S.waitSpeed), u16(S.autoFloor)));
}

void Camera_step() {
  const bool autoScroll = S.autoSpeed != 0;
  int32_t progress;
  if (autoScroll) {
    const int32_t p = Route_progress_of(Camera_x, Camera_y);
    // autoSpeed counts 256ths of a pixel: 512 * 256 = 0x20000, two pixels a frame.
    progress = Wrap32(int64_t{p} + int64_t{S.autoSpeed} * 256);
    // Held at the stop, but a camera already beyond it stays at p and is not pulled back.
    if (progress >= Px(S.forwardStop)) progress = larger(p, Px(S.forwardStop));
  } else {
    const int32_t moveX = (S.follow & 1) ? Camera_follow_x() : (S.velocityX = S.fixedVelocityX);
    S.targetX = Wrap32(int64_t{Camera_x} + moveX);
    const int32_t moveY = (S.follow & 2) ? Camera_follow_y() : (S.velocityY = S.fixedVelocityY);
    S.targetY = Wrap32(int64_t{Camera_y} + moveY);
    int32_t c, t;
    // Turns the free move into progress on the route and makes the segment it reaches current.
    Route_progress_pair(&c, &t);
    const uint32_t back = u32(Px(S.backStop)), forward = u32(Px(S.forwardStop));
    if (t < c) {
      // A camera already below the back stop stays where it is; otherwise the move ends at the
      // stop. With a stop at 100 and t = 90, c = 120 gives 100 and c = 95 gives 95. The forward
      // stop below works the same way.
      if (u32(t) < back) t = u32(c) < back ? c : Px(S.backStop);
    } else if (u32(t) >= forward) {
      t = u32(c) < forward ? Px(S.forwardStop) : c;
    }
    progress = t;
  }
  // Rewrites the target to lie on the route, so the check below judges the move that would really
  // be made.
  Camera_target_place(progress);
  if (!autoScroll) {
    // An axis that is not followed is not checked, and automatic scrolling skips the test
    // altogether. One refused axis cancels the move on both.
    const bool allowed = (!(S.follow & 1) || moveAllowed(Camera_x, S.targetX, S.followLowX, S.followHighX,
                                                         View.visibleLeft, View.visibleRight, kMarginX)) &&
                         (!(S.follow & 2) || moveAllowed(Camera_y, S.targetY, S.followLowY, S.followHighY,
                                                         View.visibleBottom, View.visibleTop, kMarginY));
    if (!allowed) {
      Camera_halt();
      return;
    }
  }
  Camera_x = S.targetX;
  Camera_y = S.targetY;
  emptyFollow();
}

// Takes in two places on the route, the furthest one forward and the furthest one back, each with
// its band; the stretch between them is not sampled.
void Scroll_extents_update() {
  S.extentLowX = S.extentLowY = kNoStop;
  S.extentHighX = S.extentHighY = -0x8000;
  const uint16_t c = u16(Int16of(Route_progress_of(Camera_x, Camera_y)));
  // Progress already reached counts even when the camera has gone back, but no further than the
  // forward stop.
  const uint16_t ahead = smaller(u16(Stage_progress()), u16(S.forwardStop));
  extentsExtend(static_cast<int16_t>(larger(c, ahead)));
  extentsExtend(static_cast<int16_t>(smaller(c, u16(S.backStop))));
  S.extentLowX = Wrap16(S.extentLowX + Int16of(Map_frame.absX));
  S.extentLowY = Wrap16(S.extentLowY + Int16of(Map_frame.absY));
  S.extentHighX = extentShift(S.extentHighX, Int16of(Map_frame.absX) + View.visibleRight - View.visibleLeft);
  S.extentHighY = extentShift(S.extentHighY, Int16of(Map_frame.absY) + 240 + View.visibleTop - View.visibleBottom);
}

// Takes effect at the next Scroll_limits_compose; kNoStop is the value Scroll_init uses for no
// outside stop.
void Scroll_stop_set(int16_t back, int16_t forward) {
  S.externalBackStop = back;
  S.externalForwardStop = forward;
}

void Scroll_center_set(int16_t x, int16_t y) { Scroll_center_set_ex(x, y, 0, 0); }

// kNoCentre for an axis gives it back to the script's centre and dead zone.
void Scroll_center_set_ex(int16_t x, int16_t y, int16_t deadZoneX, int16_t deadZoneY) {
  S.overrideCentreX = x;
  S.overrideCentreY = y;
  S.overrideDeadZoneX = deadZoneX;
  S.overrideDeadZoneY = deadZoneY;
}

// Tests the low byte alone. The floor of 512 is two pixels a frame, and a faster wait speed still
// wins in Scroll_limits_compose.
void Scroll_min_set(uint16_t flag) { S.autoFloor = (flag & 0xFF) ? 512 : 0; }

uint8_t Scroll_follow_set(uint8_t flags) {
  // Bit 0 follows on x, bit 1 on y; an axis without its bit moves at its fixed velocity.
  S.follow = flags & 3;
  return S.follow;
}

void Scroll_speed_set(int32_t maxX, int32_t maxY) {
  // A negative speed restores the default limit.
  S.maxSpeedX = maxX < 0 ? kCameraMaxSpeed : maxX;
  S.maxSpeedY = maxY < 0 ? kCameraMaxSpeed : maxY;
}

void Quake_big() { Quake_start(8); }
void Quake_small() { Quake_start(4); }

void Quake_start(int16_t amplitude) {
  const int32_t a = smaller<int32_t>(amplitude, 8);
  // The new shake keeps the sign of the one still running, so a restart does not break its
  // alternation.
  S.shakeAmplitude = Px(S.shakeAmplitude < 0 ? -a : a);
}

void Quake_step() {
  S.shakePrevious = Shake_offset;
  // Flips the sign and takes off a sixteenth: 8 pixels become -7.5, then about 7.03. The shift
  // rounds down, so small values keep shrinking as well, and -1 ends at exactly 0.
  S.shakeAmplitude = Wrap32(int64_t{S.shakeAmplitude >> 4} - S.shakeAmplitude);
  // Adding half a pixel before the shift rounds to the nearest whole one, with halves going up:
  // -7.5 gives -7.
  const int32_t offset = Wrap32(int64_t{S.shakeAmplitude} + 0x8000) >> 16;
  Shake_offset = static_cast<int16_t>(larger(-8, smaller(8, offset)));
}

void Quake_reset() {
  Shake_offset = S.shakePrevious = 0;
  S.shakeAmplitude = 0;
}

// The line is in map coordinates; the debug drawing takes the camera off again to get a screen
// height. With the debug bit set, each call draws a line.
int16_t Pit_line_get(int16_t) {
  const int16_t line = Wrap16(Camera_iy() + S.pitOffset + Int16of(Map_frame.absY));
  if (Debug_flags & 0x200) {
    const int32_t h = line - Camera_iy();
    Debug_line(0, h, 320, h, 0xFFFF00FF);
  }
  return line;
}

void Scroll_nop() {}

void Scroll_init(int16_t, int16_t start, const uint8_t* script) {
  S.startProgress = start;
  Scroll_script_set(script);
  S.scriptCentreX = 160;
  S.scriptCentreY = 120;
  S.scriptDeadZoneX = S.scriptDeadZoneY = 0;
  S.externalForwardStop = S.externalBackStop = kNoStop;
  S.overrideCentreX = S.overrideCentreY = kNoCentre;
  S.overrideDeadZoneX = S.overrideDeadZoneY = 0;
  S.autoFloor = 0;
  S.waterSplash = S.waterColumn = 0xFFFF;
  S.scrollFlags = 0;
  S.layerLocks = 0;
  S.pitOffset = 0;
  Game_Work.stageProgress = 0;
  // The old route goes before the script runs, so without a new one Route_at_last is set and the
  // loop below ends after one pass at progress 0.
  Route_clear();
  Scroll_wait_clear();
  Camera_reset();
  Layer_scroll_reset_all();
  Quake_reset();
  Layer_cells_clear(Layer_get(0));
  Layer_cells_clear(Layer_get(1));
  // The script's events up to the start run in order while the camera comes
  // there segment by segment; a start past the route's end is cut to it. The
  // set-up runs at least once, so that the area's first pages can be loaded
  // for where its layers are placed.
  do {
    Scroll_script_run();
    // One segment a pass: with a start of 300 and a segment ending at 200, the first pass places
    // the camera at 200. That already belongs to the next segment, so the second pass sees a later
    // end and can reach 300.
    int16_t b = smaller<int16_t>(S.startProgress, Route_seg_end_get());
    // On the last segment the start is cut to what can be reached; without this the loop could not
    // end.
    if (Route_at_last()) S.startProgress = b;
    Game_Work.stageProgress = Px(b);
    Route_place_camera(Px(b));
    Layer_scroll_step();
  } while (Stage_progress() < S.startProgress);
  Pos_init_fixed(&Map_frame, Pos_from(Map_frame.parent), Map_frame.x, Map_frame.y);
  for (int n = 0; n < kScrollLayers; ++n) {
    SCROLL_LAYER* layer = Layer_get(n);
    Layer_pos_init(layer, Pos_from(layer->pos.parent), layer->pos.x, layer->pos.y);
  }
  // A script stop behind the start would put the forward stop behind the camera, and Camera_step
  // would then refuse to go forward, so the wait is dropped.
  if (S.scriptStop < S.startProgress) Scroll_wait_clear();
}

void Scroll_frame() {
  // The script runs before the limits are composed, so what it changes counts in this frame's
  // camera step.
  if (Scroll_wait_step()) Scroll_script_run();
  Scroll_limits_compose();
  Camera_step();
  Scroll_extents_update();
  // Measured again from the final camera, which also brings the current segment back after the
  // extents moved it.
  const int32_t p = Route_progress_of(Camera_x, Camera_y);
  if (Stage_progress() < Int16of(p)) {
    S.advanced = 1;
    // The fraction is cut off, and the comparison above uses whole pixels: 0x1238000 is stored as
    // 0x1230000. Going back leaves the stored progress alone, and advanced is 1 just in the frames
    // that raise it.
    Game_Work.stageProgress = Wrap32(int64_t{p} & ~int64_t{0xFFFF});
  } else {
    S.advanced = 0;
  }
  Quake_step();
  Layer_scroll_step();
}

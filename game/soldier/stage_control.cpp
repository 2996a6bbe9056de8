// The stage control objects: the GO sign, signs, exits and the one-shot settings.
#include "game/soldier/stage_control.h"

#include <cstring>

#include "game/common/le.h"
#include "game/common/wrap.h"
#include "game/core/background.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_grab.h"
#include "game/player/player_pad.h"
#include "game/soldier/tk01_work.h"
#include "game/world/debug_spawn.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

namespace soldier {

// Go_mark_set_Task writes this and the sign copies it when a show starts. The sign's steps run the
// countdown, which a set object can zero to bring the sign on early.
GO_MARK_PARAM Go_mark_param;
SCROLL_STOP_RELEASE Scroll_stop_release;
// Nine 16-bit words and then 0xFFFF, which Stage_control_reset writes and P_Arrive_Task leaves in
// place.
uint8_t Arrival_list[2 * 18];

namespace {

constexpr uint16_t kSignBank = 21;
constexpr uint16_t kSignPalette = 293;
constexpr int16_t kSignX = 264, kSignY = 160;
constexpr int16_t kWatchFrames = 150, kShowAgainFrames = 75;
constexpr int16_t kSignSound = 37;
constexpr int kSignKinds = 13;
constexpr uint32_t kSignAnims[kSignKinds] = {0, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 12, 14};

constexpr int16_t kArrivalStart[9] = {0, 0, 0, 96, 256, 3, 8, 0, 11};

int16_t* words(TASK* t) { return reinterpret_cast<int16_t*>(t->work); }

int16_t screenX(const TASK* t) { return Tk01_screen_x(t); }
int16_t screenY(const TASK* t) { return Tk01_screen_y(t); }

// ---- the GO sign ----

GO_MARK_WORK* mark(TASK* t) { return Task_work<GO_MARK_WORK>(t); }

uint32_t signAnim(int16_t kind) { return kind >= 0 && kind < kSignKinds ? kSignAnims[kind] : 0; }

void markIdle(TASK* t);
void markWatch(TASK* t);
void markWait(TASK* t);
void markShowStep(TASK* t);

// Part A uses the task's own animation state and part B the one in its work, both from the same
// table. With both kinds 0 no sound is asked for.
void markAnims(TASK* t) {
  GO_MARK_WORK* w = mark(t);
  Anime_set(t, signAnim(w->kindA), 256);
  const uint32_t b = signAnim(w->kindB);
  Anime_state_init(&w->partB, Obj_anime_script(static_cast<const OBJ_ANIME_TABLE*>(t->animTable), b), 256, b);
  if (w->kindA || w->kindB) Se_req(kSignSound, 0);
}

// Tied afresh to the camera's present position, so the sign keeps its place on the screen while
// the view scrolls.
void markPlace(TASK* t, int16_t x, int16_t y) {
  Pos_init(t->posLink, &Map_frame, static_cast<int16_t>(Camera_ix() + x), static_cast<int16_t>(Camera_iy() + y));
  Pos_calc(t->posLink);
}

// Works from a copy of the parameters, so a set object arriving during a show affects the next
// show, not this one.
void markShow(TASK* t) {
  GO_MARK_WORK* w = mark(t);
  GO_MARK_PARAM& p = Go_mark_param;
  p.countdown = kShowAgainFrames;
  w->passes = 2;
  w->kindA = p.kindA, w->xA = p.xA, w->yA = p.yA;
  w->kindB = p.kindB, w->xB = p.xB, w->yB = p.yB;
  logPrintf("GO_MARK_TASK : shows kinds %d at (%d, %d) and %d at (%d, %d)\n", w->kindA, w->xA, w->yA, w->kindB, w->xB,
            w->yB);
  markAnims(t);
  t->step = markShowStep;
  markShowStep(t);
}

// One task serves both parts, so each place must be set just before its part runs. A pass is over
// on a frame where both parts report their end; after the second the watch begins.
void markShowStep(TASK* t) {
  GO_MARK_WORK* w = mark(t);
  Disp_off(t);
  markPlace(t, w->xA, w->yA);
  const uint8_t endA = Anime_exec(t);
  markPlace(t, w->xB, w->yB);
  const uint8_t endB = Anime_run(t, &w->partB);
  if (!(endA && endB)) return;
  markAnims(t);
  if (--w->passes == 0) {
    w->seenProgress = Stage_progress();
    t->step = markWatch;
  }
}

// Does not count down itself: it waits until the view can advance or the countdown has been zeroed
// elsewhere.
void markIdle(TASK* t) {
  if (Scroll_can_advance()) {
    mark(t)->seenProgress = Stage_progress();
    t->step = markWatch;
  } else if (Go_mark_param.countdown == 0) {
    markShow(t);
  }
}

// Counts down while the view can advance and nothing happens. Progress or a remaining spawn puts
// the count back to 150, so the sign comes after 150 quiet frames, or 75 after a show. If the view
// is held, markWait takes over and shows the sign on release, whatever the count.
void markWatch(TASK* t) {
  GO_MARK_WORK* w = mark(t);
  GO_MARK_PARAM& p = Go_mark_param;
  if (!Scroll_can_advance()) {
    p.countdown = 1;
    t->step = markWait;
    return;
  }
  if (p.countdown == 0) {
    markShow(t);
    return;
  }
  --p.countdown;
  const int16_t progress = Stage_progress();
  if (progress != w->seenProgress || Spawn_count_total()) p.countdown = kWatchFrames;
  w->seenProgress = progress;
}

void markWait(TASK* t) {
  if (Scroll_can_advance()) markShow(t);
}

// ---- the signs ----

constexpr uint16_t kSignsBank = 128;
constexpr int kWoodKinds = 9;
constexpr uint32_t kWoodIdle[kWoodKinds] = {12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr uint32_t kWoodNod[kWoodKinds] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr HIT_BOX kNodBox = {-32, -8, 64, 32};
constexpr int16_t kSignLimits[4] = {-32, -8, 64, 64};

struct SIGN_WORK {
  int16_t kind;   // spawn word 0
  int16_t wood;   // spawn word 1
  int16_t until;  // spawn word 2: the progress past which it goes
  int16_t plain;  // 255 for the plain sign, whose animations are all 0
};

SIGN_WORK* signWork(TASK* t) { return Task_work<SIGN_WORK>(t); }

void signIdleStep(TASK* t);
void signNodStep(TASK* t);

// An until of 0 sets no limit. Otherwise the sign stays while progress equals it and goes once
// progress is greater.
void signEnd(TASK* t) {
  const SIGN_WORK* w = signWork(t);
  if ((w->until && w->until < Stage_progress()) || Stage_out(t, kSignLimits)) Task_exit_tree(t);
}

void signFrame(TASK* t) {
  Pos_calc(t->posLink);
  Obj_set_priority(t);
}

void signIdle(TASK* t) {
  const SIGN_WORK* w = signWork(t);
  Anime_set(t, w->plain ? 0 : kWoodIdle[w->kind], 256);
  t->step = signIdleStep;
  signIdleStep(t);
}

void signIdleStep(TASK* t) {
  signFrame(t);
  Anime_exec(t);
  TASK* player = nullptr;
  if (Player_target_box(t, &player, &kNodBox) == 0) {
    const SIGN_WORK* w = signWork(t);
    Anime_set(t, w->plain ? 0 : kWoodNod[w->kind], 256);
    t->step = signNodStep;
  }
  signEnd(t);
}

void signNodStep(TASK* t) {
  signFrame(t);
  if (Anime_exec(t)) {
    // signIdle runs the idle step, which calls signEnd itself; hence the return.
    signIdle(t);
    return;
  }
  signEnd(t);
}

void signStart(TASK* t, uint16_t palette, bool plain) {
  SIGN_WORK* w = signWork(t);
  // Keeps the kind inside the nine-entry tables: 18 becomes 2, and 12 becomes 0.
  w->kind = static_cast<int16_t>(w->kind & 15);
  if (w->kind >= kWoodKinds) w->kind = 0;
  w->plain = plain ? 255 : 0;
  Obj_set(t, kSignsBank);
  Pal_set(t, palette, 0);
  t->basePriority = t->drawPriority = 0;
  signIdle(t);
}

// ---- the background colour fade ----

struct FADE_WORK {
  int16_t duration;
  int16_t target;
  int16_t mode;  // 1 fades in
  int16_t done;  // updates so far
};

// Splits the target into a layer and a colour factor. Target 6 is layer 2 with 6 / 4 = 1, so
// factor[2]; target 9 is layer 1, factor[1]. On null the callers skip the write, and the fade
// still runs its time.
uint8_t* fadeByte(const FADE_WORK* w) {
  const int layer = w->target & 3;
  // Three layers draw; a fourth has no colour to scale.
  if (layer >= kBgLayers) return nullptr;
  // Bytes 0-2 of a layer's scale are its colour factors; the alpha's stays.
  return &Bg_layers[layer].factor[1 + (2 - w->target / 4)];
}

// With a duration of 4 a fade-in writes 0, 63, 127 and 191, and the fifth update writes exactly
// 255 and ends.
void fadeStep(TASK* t) {
  FADE_WORK* w = Task_work<FADE_WORK>(t);
  uint8_t* b = fadeByte(w);
  // Tested before the division, so a duration of 0 ends on the first frame.
  if (w->done + 1 > w->duration) {
    if (b) *b = w->mode == 1 ? 255 : 0;
    Task_exit(t);
  }
  const int v = static_cast<int>(static_cast<float>(w->done) * 255.0f / static_cast<float>(w->duration));
  if (b) *b = static_cast<uint8_t>(w->mode == 1 ? v : 255 - v);
  ++w->done;
}

// ---- the exits ----

constexpr uint8_t kExitPriority = 1;
constexpr int16_t kWalkFrames = 60;
constexpr uint8_t kBothPlayers = 3;

bool gNextReported = false;

EXIT_WORK* exitWork(TASK* t) { return Task_work<EXIT_WORK>(t); }

HIT_BOX exitBox(const EXIT_WORK* w) { return HIT_BOX{w->box[0], w->box[1], w->box[2], w->box[3]}; }

// The players inside the box, as bits.
uint8_t exitTouching(TASK* t) {
  const HIT_BOX box = exitBox(exitWork(t));
  uint8_t bits = 0;
  for (int n = 0; n < 2; ++n)
    if (player::Player_box_grab_test(t, n, &box, kExitPriority) >= 0) bits |= static_cast<uint8_t>(1 << n);
  return bits;
}

// Stops play, centres the wipe on the exit and asks for the next area. The word counts from 1, so
// 5 asks for area 4. Callers repeat this every frame once the exit has fired.
void exitFire(TASK* t) {
  const EXIT_WORK* w = exitWork(t);
  Play_stop();
  Wipe_center_set(screenX(t), screenY(t));
  if (w->next != 0) {
    Stage_next_set(w->next - 1);
    return;
  }
  // Word 0 of 0 would ask for area 255, "none pending", and hold play for ever.
  if (!gNextReported) {
    gNextReported = true;
    logPrintf("exit: next area 0 goes on to the following area\n");
  }
  Stage_next_advance();
}

// Touched players are held on the exit without input, and the exit fires.
void exitZone(TASK* t) {
  EXIT_WORK* w = exitWork(t);
  // Bits are only added, so a player once caught stays held even if the test later fails, and the
  // other can still join.
  w->touched |= exitTouching(t);
  if (!w->touched) return;
  exitFire(t);
  for (int n = 0; n < 2; ++n) {
    if (!(w->touched & (1 << n))) continue;
    player::Player_grab(t, n, 0, 0, 0, 0, 0, kExitPriority);
    player::Pad_override_idle(n);
  }
}

void exitZoneStep(TASK* t) {
  Pos_calc(t->posLink);
  exitZone(t);
}

void exitWalkStep(TASK* t);
void exitClimbStep(TASK* t);

// Sends off the players marked in walking. Only the clamp of the axis they walk on is set;
// clampsClear puts it back through the hook. The first walk frame runs at once.
void exitWalkOut(TASK* t, bool climb) {
  EXIT_WORK* w = exitWork(t);
  Play_stop();
  if (w->activeOff) Play_active_off();
  WorldLinks& links = World_links();
  (climb ? links.yClamp : links.xClamp) = 255;
  w->countdown = kWalkFrames;
  t->step = climb ? exitClimbStep : exitWalkStep;
  t->step(t);
}

// Steers the walking players to the exit by pad override and keeps the others idle. The exit fires
// by touch or by time, whichever comes first, so a player who cannot reach it does not hold up the
// stage.
void exitWalkFrame(TASK* t, bool climb) {
  Pos_calc(t->posLink);
  EXIT_WORK* w = exitWork(t);
  for (int n = 0; n < 2; ++n) {
    if (!(w->walking & (1 << n)))
      player::Pad_override_idle(n);
    else if (climb)
      player::Pad_override_walk_y(n, Int16of(t->posLink->y));
    else
      player::Pad_override_walk_x(n, Int16of(t->posLink->x));
  }
  // Held at -1 once spent: the exit fires every frame from then on.
  if (w->countdown >= 0) --w->countdown;
  // From 60 the count is 0 after 60 frames, and the 61st fires.
  if (w->countdown < 0) exitFire(t);
  exitZone(t);
}

void exitWalkStep(TASK* t) { exitWalkFrame(t, false); }
void exitClimbStep(TASK* t) { exitWalkFrame(t, true); }

// Waits for a touch, then starts the walk. With allWalk at 0 one touch sends both players;
// otherwise just those who touched on that frame walk.
void exitWalkTouchStep(TASK* t) {
  Pos_calc(t->posLink);
  EXIT_WORK* w = exitWork(t);
  w->walking |= exitTouching(t);
  if (!w->walking) return;
  if (w->allWalk == 0) w->walking = kBothPlayers;
  // From here the box is 32 pixels wide about the exit's position, so walkers are caught there,
  // whatever width the spawned box had.
  w->box[0] = -16;
  w->box[2] = 32;
  exitWalkOut(t, false);
}

// Clears the running fields and leaves the spawned ones, which share the same work area.
void exitClear(TASK* t) {
  EXIT_WORK* w = exitWork(t);
  w->touched = w->walking = 0;
  w->countdown = 0;
}

void clampsClear() {
  WorldLinks& links = World_links();
  links.xClamp = links.yClamp = 0;
}

}  // namespace

// ---- the sign ----

void Go_mark_start(TASK* parent) {
  // Filled in before the task is made: kind 1 for part A, 0 for part B, both at the default place.
  Go_mark_param = GO_MARK_PARAM{1, kSignX, kSignY, 0, kSignX, kSignY, kWatchFrames};
  Task_make(parent, GO_MARK_TASK, 0, "GO_MARK_TASK");
}

void GO_MARK_TASK(TASK* task) {
  Obj_set(task, kSignBank);
  Pal_set(task, kSignPalette, 0);
  task->basePriority = task->drawPriority = static_cast<int16_t>(0xFFFF);
  Disp_off(task);
  task->step = markIdle;
  markIdle(task);
}

void Go_mark_set_Task(TASK* task) {
  const int16_t* s = words(task);
  GO_MARK_PARAM& p = Go_mark_param;
  if (s[2]) p.countdown = 0;
  // One pointer reaches kind, x and y, so those three fields must stay next to each other, in this
  // order, for both parts.
  int16_t* kind = s[0] ? &p.kindB : &p.kindA;
  kind[0] = s[1] >= 0 && s[1] < kSignKinds ? s[1] : 0;
  Pos_calc(task->posLink);
  const int16_t x = screenX(task), y = screenY(task);
  // Each axis is checked by itself: the object's own place if strictly inside the view, the
  // default if not.
  kind[1] = x > View_left() && x < View_right() ? x : kSignX;
  kind[2] = y > View_bottom() && y < View_top() ? y : kSignY;
  Task_exit(task);
}

// ---- the exits ----

void Exit_zone_Task(TASK* task) {
  exitClear(task);
  task->step = exitZoneStep;
  exitZoneStep(task);
}

// Needs no touch to begin: both players walk from the exit's first frame.
void Exit_walk_Task(TASK* task) {
  exitClear(task);
  exitWork(task)->walking = kBothPlayers;
  exitWalkOut(task, false);
}

void Exit_walk_touch_Task(TASK* task) {
  exitClear(task);
  task->step = exitWalkTouchStep;
  exitWalkTouchStep(task);
}

void Exit_climb_Task(TASK* task) {
  exitClear(task);
  exitWork(task)->walking = kBothPlayers;
  exitWalkOut(task, true);
}

// ---- the setting objects ----

void P_Arrive_Task(TASK* task) {
  for (int i = 0; i < 9; ++i) Le_put16(Arrival_list + 2 * i, static_cast<uint16_t>(words(task)[i]));
  Route_points_set(Arrival_list, 2);
  Task_exit(task);
}

void Spawn_count_clear_Task(TASK* task) {
  Spawn_counts_clear();
  Task_exit(task);
}

void Follow_centre_Task(TASK* task) {
  const int16_t* s = words(task);
  Scroll_state.scriptCentreX = s[0];
  Scroll_state.scriptCentreY = s[1];
  Scroll_state.scriptDeadZoneX = s[2];
  Scroll_state.scriptDeadZoneY = s[3];
  Task_exit(task);
}

void Route_offset_Task(TASK* task) {
  Scroll_state.band = words(task)[0];
  Task_exit(task);
}

void E_Count_Stop_Task(TASK* task) {
  const int16_t* s = words(task);
  // A negative word means no stop. Words 500 and 100 give a stop of 500 and a second limit of 400.
  const int16_t stop = s[0] < 0 ? kNoStop : s[0];
  Scroll_stop_release.stop = Scroll_stop_release.chainThreshold = stop;
  Scroll_stop_release.secondLimit = static_cast<int16_t>(stop - s[1]);
  std::memcpy(Scroll_stop_release.record, s + 2, sizeof Scroll_stop_release.record);
  Scroll_stop_set(Scroll_stop_release.secondLimit, stop);
  Task_exit(task);
}

void Camera_speed_Task(TASK* task) {
  const int16_t* s = words(task);
  // Turns 256ths into 65536ths: a word of 256 becomes 65536.
  Scroll_speed_set(int32_t{s[0]} * 256, int32_t{s[1]} * 256);
  Task_exit(task);
}

void Pit_line_Task(TASK* task) {
  Scroll_state.pitOffset = words(task)[0];
  Task_exit(task);
}

// Sets no step, so it runs each frame until progress reaches word 2, held there in the upper 16
// bits. A negative band applies while the players' midpoint is left of word 1, any other while it
// is right of it; otherwise the band stays as it was.
void Route_offset_pos_Task(TASK* task) {
  const int16_t* s = words(task);
  if (static_cast<uint32_t>(Game_Work.stageProgress) >= uint32_t{static_cast<uint16_t>(s[2])} << 16) Task_exit(task);
  int16_t x1, y1, x2, y2;
  uint16_t mask;
  Player_screen_pos(&x1, &y1, &x2, &y2, &mask);
  if (!mask) return;
  const int32_t m = (x1 + x2) / 2 + Camera_ix();
  if ((s[0] < 0 && m < s[1]) || (s[0] >= 0 && m > s[1])) Scroll_state.band = s[0];
}

// ---- the signs and the fade ----

void Wood_Yajirusi_Task(TASK* task) { signStart(task, signWork(task)->wood ? 1219 : 1463, false); }

void Kanban_Task(TASK* task) { signStart(task, 285, true); }

void Bg_fade_Task(TASK* task) {
  FADE_WORK* w = Task_work<FADE_WORK>(task);
  // Beyond 0-11 fadeByte would index outside the colour factors, so the lines below count on
  // Task_exit not returning.
  if (w->target < 0 || w->target > 11) Task_exit(task);
  w->done = 0;
  if (uint8_t* b = fadeByte(w)) *b = w->mode == 1 ? 0 : 255;
  task->step = fadeStep;
  fadeStep(task);
}

// ---- registration ----

void Stage_control_reset() {
  Go_mark_param = GO_MARK_PARAM{};
  Scroll_stop_release = SCROLL_STOP_RELEASE{};
  std::memset(Arrival_list, 0, sizeof Arrival_list);
  for (int i = 0; i < 9; ++i) Le_put16(Arrival_list + 2 * i, static_cast<uint16_t>(kArrivalStart[i]));
  // Registration runs this reset too, so the end mark is in place before an arrival object fills
  // the nine words.
  Le_put16(Arrival_list + 18, 0xFFFF);
  gNextReported = false;
}

void Stage_control_register() {
  struct Entry {
    uint16_t id;
    TaskFn task;
  };
  static constexpr Entry kEntries[] = {
      {0xd1, Go_mark_set_Task},  {0xd2, P_Arrive_Task},     {0xd3, Spawn_count_clear_Task}, {0xd4, Follow_centre_Task},
      {0xd5, Route_offset_Task}, {0xd6, E_Count_Stop_Task}, {0xd7, Camera_speed_Task},      {0xcb, Wood_Yajirusi_Task},
      {0xcc, Kanban_Task},       {0xe0, Bg_fade_Task},      {0xe1, Route_offset_pos_Task},  {0xe3, Pit_line_Task},
      {0xcd, Exit_zone_Task},    {0xce, Exit_walk_Task},    {0xcf, Exit_walk_touch_Task},   {0xe5, Exit_climb_Task},
  };
  for (const Entry& e : kEntries) Enemy_task_register(e.id, e.task);
  Debug_enemy_register(39, Wood_Yajirusi_Task);
  // The GO sign has no enemy id in the table above; it is made through this hook.
  gCoreHooks.Go_mark_make = Go_mark_start;
  gCoreHooks.Stage_clamps_clear = clampsClear;
  Stage_control_reset();
}

}  // namespace soldier

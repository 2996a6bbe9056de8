// The system task: the attract and game sequences around the stages.
#include "game/core/system.h"

#include <algorithm>

#include "game/common/task_steps.h"
#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/objload.h"
#include "game/core/objstream.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/core/text_links.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/shell_state.h"

// Drives everything around the stages as a chain of steps on the system task. In attract mode it
// goes from title to demo stage to scenes and back; in game mode from the opening scene through
// selection and play to the closing scenes, ending in Game_mode. Sys_frame advances blinking,
// entry timers and countdown for the steps that call it. Load_done links the chain to
// StartLoadTask: -1 while loading, 1 when finished, and 0 once a step has used the result or no
// load was started.
int32_t Load_done = 0;

namespace {

// 20 seconds in the high byte, as a plain number, above a full sub-count. At 8 a frame a second
// lasts 32 frames, and the whole timer 672.
constexpr int16_t kEntryTimerStart = 0x14FF;
// The phase is a byte that wraps at 256, so captions show for about two thirds of each cycle.
constexpr uint8_t kBlinkShown = 170;
constexpr uint16_t kLevelCaptionAt = 573;
constexpr uint16_t kSingleCaptionAt = 0x157;
constexpr uint16_t kSideCaptionStride = 640;
constexpr uint16_t kSideCaptionAt = 2;

// "\p" with colour 3, then 20 characters.
constexpr const char* kCaptionBlank = "\\p\3                    ";
constexpr const char* kCaptionStart = "\\p\3 PRESS START BUTTON ";
constexpr const char* kCaptionCoinError = "\\p\3     COIN ERROR     ";
constexpr const char* kCaptionWait = "\\p\3    PLEASE WAIT     ";

// -1 means no request. Sys_test_stage puts it back, so a request serves for one start only.
int gTestStage = -1;
int gTestArea = 0;
int gTestPlayMode = 0;

SYS_WORK* work() { return Sys_work(); }

// While the screens have no owner the system task keeps the scene code they
// would: a playing scene while the stage task lives, else the game-over run.
void sceneCodeStandIn() {
  if (!hook::Scene_exec_filled()) Scene_kind = Task_alive(&Stage_Task) ? 99 : 5;
}

// The scene code is refreshed first, so the query and the code that follows work from the current
// one.
bool sceneRuns(uint8_t query) {
  sceneCodeStandIn();
  return hook::Scene_exec(query) != 0;
}

void startLoad(TASK* task) {
  // Set before the task exists, so that Sys_select_load and Sys_over_scene see a load under way
  // and do not start a second.
  Load_done = -1;
  Task_make(task, StartLoadTask, 0, "StartLoadTask");
}

void printCaption(const char* text, uint16_t index) { Fix_print_fn(text, Fix_put_sjis, index, 0); }

// The per-player caption of a credit state.
const char* sideCaption(uint8_t state) {
  if (state == 0 || state == 4) return kCaptionBlank;
  if (state == 5 || state == 6) return kCaptionStart;
  return kCaptionCoinError;
}

// One packed-decimal second off: false when the seconds were 00.
bool bcdSecondDown(uint8_t* seconds) {
  // A low digit of 0 borrows from the tens: 0x30 becomes 0x30 - 0x10 + 9 = 0x29, while 0x29 simply
  // becomes 0x28.
  if (*seconds == 0) return false;
  *seconds = (*seconds & 0x0F) == 0 ? static_cast<uint8_t>(*seconds - 0x10 + 9) : static_cast<uint8_t>(*seconds - 1);
  return true;
}

void entryTimersStep(SYS_WORK* w) {
  if (!hook::Hud_word()) return;
  const bool held = w->countdownHold != 0;
  // With side 255 only timer 0 counts, provided some player is allowed. Otherwise both running
  // timers fall, each only while its own player is allowed; entrySide just tells which of them
  // Entry_timer_get(255) reports.
  if (w->entrySide == 255) {
    if (!held && Players_allowed) w->entryTimer[0] = static_cast<int16_t>(std::max(w->entryTimer[0] - 8, 0));
  } else if (!held) {
    for (int n = 0; n < 2; ++n)
      if ((Players_allowed & (1 << n)) && w->entryTimer[n])
        w->entryTimer[n] = static_cast<int16_t>(std::max(w->entryTimer[n] - 8, 0));
  }
  if (w->entrySide == 255) return;
  // When the reported timer runs out, the other side takes over if it still runs; with both at 0
  // the side goes back to 255. This happens even while the timers are held.
  if (!w->entryTimer[0] && !w->entryTimer[1])
    w->entrySide = 255;
  else if (w->entrySide == 1 && !w->entryTimer[1])
    w->entrySide = 0;
  else if (w->entrySide == 0 && !w->entryTimer[0])
    w->entrySide = 1;
}

void countdownStep(SYS_WORK* w) {
  if (w->countdownHold || !w->countdown) return;
  // From 0x30FF the low byte reaches 0x07 after 31 frames. The next step gives -1, which borrows a
  // second and leaves 0x29FF, so a second lasts exactly 32 frames. When no second is left to
  // borrow, the countdown ends at 0.
  const int sub = (w->countdown & 0xFF) - 8;
  uint8_t seconds = static_cast<uint8_t>(w->countdown >> 8);
  if (sub < 0 && !bcdSecondDown(&seconds)) {
    w->countdown = 0;
    return;
  }
  w->countdown = static_cast<uint16_t>(seconds << 8 | (sub & 0xFF));
}

}  // namespace

// At 00 wrapped is set and the seconds come back unchanged; choosing the value to wrap to is left
// to the caller.
uint8_t Bcd_second_down(uint8_t seconds, bool* wrapped) {
  *wrapped = !bcdSecondDown(&seconds);
  return seconds;
}

void Sys_test_stage_request(int stage, int area, int playMode) {
  gTestStage = stage;
  gTestArea = area;
  gTestPlayMode = playMode;
}

// ---- the sequence ----

void Sys_start(TASK* task) {
  Debug_pause_allow();
  SYS_WORK* w = work();
  *w = SYS_WORK{};
  // The cleared work would leave 0 here, which means player 1's timer.
  w->entrySide = 255;
  Screen_white_set(0);
  Rand_init(0);
  Players_allowed = 3;
  if (Current_game_mode == kModeAttract) {
    Task_enter(task, Sys_attract_start);
  } else if (Current_game_mode == kModeGame) {
    Task_enter(task, gTestStage >= 0 ? Sys_test_stage : Sys_game_start);
  } else {
    Game_mode();
  }
}

void Sys_test_stage(TASK* task) {
  const int stage = gTestStage, area = gTestArea;
  gTestStage = -1;
  logPrintf("Sys_test_stage : stage %d area %d\n", stage, area);
  // The mode change before this frame has switched the play mode over.
  if (gTestPlayMode == 1 || gTestPlayMode == 2) hook::Play_mode_set(static_cast<uint32_t>(gTestPlayMode));
  Rand_init(0);
  World_clear(task);
  Fix_fill_black();
  Stage_flow_reset();
  Stage_set(stage);
  // Has to follow Stage_set, which puts the area back to 0.
  Stage_next_set(area);
  Play_phase = 2;
  // The skipped title is where the game's input would have begun and where
  // player 1 would have pressed START: without both the stage takes no input
  // and, with nobody in, ends in a game over at once.
  inputSyncBypass = 0;
  Granted_mask |= 1;
  hook::Scene_init_list();
  Scene_step = 0;
  Scene_kind = 99;
  Task_enter(task, Sys_play_start);
}

void Sys_attract_start(TASK* task) {
  // A recording skips the title and goes straight to the demo stage.
  if (Demo_recording) {
    hook::Scene_init_list();
    Scene_step = 14;
    Task_enter(task, Sys_demo_start);
    return;
  }
  Credit_caption_off();
  Credit_caption_on();
  work()->attractTimer = 600;
  Fix_clear();
  Scene_step = 9;
  Task_enter(task, Sys_attract_title);
}

void Sys_attract_title(TASK* task) {
  if (sceneRuns(0)) {
    Sys_frame_captions(task);
    return;
  }
  Bg_area_set(255);
  Task_enter(task, Sys_demo_start);
}

void Sys_demo_start(TASK* task) {
  Rand_init(0);
  World_clear(task);
  Fix_fill_black();
  Stage_flow_reset();
  // Play mode 1 runs demo 0 on stage 6; other modes run demo 1 on stage 7. The random numbers are
  // set up the same way before each demo, so its run does not depend on what came before.
  const uint16_t demo = hook::Play_mode() == 1 ? 0 : 1;
  Stage_set(6 + demo);
  Demo_start(demo);
  Task_enter(task, Sys_demo_stage);
}

void Sys_demo_stage(TASK* task) {
  Task_restart(&Stage_Task, Stage_task_start);
  Task_enter(task, Sys_demo_run);
}

void Sys_demo_run(TASK* task) {
  // Either end stops the demo: the stage task finishing, or the demo's own run being over.
  if (Task_alive(&Stage_Task) && Demo_running()) {
    Sys_frame_captions(task);
    return;
  }
  Task_enter(task, Sys_demo_end);
}

void Sys_demo_end(TASK* task) {
  // After a recording the same demo is started once more with the flag cleared, before the attract
  // scenes go on.
  if (Demo_recording) {
    Demo_recording = 0;
    Task_enter(task, Sys_demo_start);
    return;
  }
  Demo_start(0xFFFF);
  Task_enter(task, Sys_attract_next);
}

void Sys_attract_next(TASK* task) {
  World_clear(task);
  Fix_clear();
  Credit_caption_on();
  Bg_area_set(255);
  ++Scene_step;
  Task_enter(task, Sys_attract_scene);
}

void Sys_attract_scene(TASK* task) {
  if (sceneRuns(1)) {
    Credit_captions_side();
    Sys_frame(task);
    return;
  }
  // The title again from the next frame: screens and a demo that all end at
  // once would otherwise turn the attract road round within one frame.
  task->step = Sys_attract_start;
}

void Sys_game_start(TASK* task) {
  Demo_start(0xFFFF);
  Credit_caption_on();
  Fix_clear();
  Scene_step = 2;
  // The load begins behind the opening scene, so it may be finished by the time selection ends.
  startLoad(task);
  Task_enter(task, Sys_game_scene);
}

void Sys_game_scene(TASK* task) {
  if (sceneRuns(2)) {
    if (Play_phase == 2) {
      Screen_white_set(0);
      Task_enter(task, Sys_select_start);
    } else {
      Sys_frame_captions(task);
    }
    return;
  }
  // The scene can end before the load does; the mode changes only after the load has finished.
  if (Load_done == 1) {
    Load_done = 0;
    Game_mode();
  }
}

void Sys_select_start(TASK* task) {
  Demo_start(0xFFFF);
  Rand_init(0xFFFF);
  Scene_step = 3;
  Fix_clear();
  Credit_caption_on();
  Task_enter(task, Sys_select_load);
}

void Sys_select_load(TASK* task) {
  const uint32_t* switches = sxaGetSystemSwitches();
  if (switches && (*switches & (1u << 13)) && (Port_input[0].held & 0x70)) Pal_warning_enable = 255;
  Rand_init(0);
  Fix_clear();
  // The load from Sys_game_start may be under way (-1) or finished (1). Only 0 calls for a new
  // one.
  if (Load_done == 0) startLoad(task);
  Task_enter(task, Sys_select_scene);
}

void Sys_select_scene(TASK* task) {
  if (sceneRuns(3)) {
    if (work()->captionFlag) Credit_captions_side();
    Sys_frame(task);
    return;
  }
  Credit_caption_off();
  Fix_fill_black();
  Task_enter(task, Sys_select_wait);
}

void Sys_select_wait(TASK* task) {
  // StartLoadTask is a child of this task and World_clear kills the children, so the load must be
  // finished before the world is cleared.
  if (Load_done != 1) return;
  Load_done = 0;
  World_clear(task);
  Stage_flow_reset();
  hook::Ranking_load();
  Task_enter(task, Sys_play_start);
}

void Sys_play_start(TASK* task) {
  Debug_pause_forbid();
  World_clear(task);
  SYS_WORK* w = work();
  // Countdown_restart copies whichever preset is set at the time: 30 seconds during the player
  // entry here, 9 for restarts after it.
  w->countdownPreset = 0x30FF;
  hook::Player_entry_start();
  for (int n = 0; n < 2; ++n) {
    const uint8_t choice = hook::Pick_choice(n);
    // Choices count from 1 and characters from 0, so choice 3 frees character 2. A choice outside
    // 1 to 6 is passed over.
    if (choice >= 1 && choice <= 6) hook::Character_pick_free(n, static_cast<uint8_t>(choice - 1));
  }
  Countdown_hold();
  w->countdownPreset = 0x09FF;
  Task_restart(&Stage_Task, Stage_task_start);
  Task_make(task, hook::AnimeTestTask(), 0, "AnimeTestTask");
  Task_enter(task, Sys_play);
}

void Sys_play(TASK* task) {
  // The game lasts as long as the stage task lives; its exit after a game over or an end area is
  // the only signal used here.
  if (Task_alive(&Stage_Task)) {
    Sys_frame(task);
    return;
  }
  World_clear(task);
  Fix_clear();
  sxaGameEndHook();
  Bg_area_set(255);
  // Lets Sys_over_scene start the after-play load when the scene code becomes 5. startLoad then
  // sets -1, so it starts just once.
  Load_done = 0;
  // missionStory sets the flag after stage 4, which leads to scene step 18 instead of the usual 5.
  Scene_step = Final_demo_flag ? 18 : 5;
  Final_demo_flag = 0;
  Task_enter(task, Sys_over_scene);
}

void Sys_over_scene(TASK* task) {
  sceneCodeStandIn();
  if (Load_done == 0 && Scene_kind == 5) {
    logPrintf("Sys_over_scene : scene code 5, the after-play load starts\n");
    startLoad(task);
  }
  if (sceneRuns(4)) {
    Credit_captions_side();
    Sys_frame(task);
    return;
  }
  Current_game_mode = kModeAttract;
  Play_phase = 1;
  Task_enter(task, Sys_over_next);
}

void Sys_over_next(TASK* task) {
  if (sceneRuns(5)) return;
  Task_enter(task, Sys_over_wait);
}

void Sys_over_wait(TASK*) {
  if (Load_done != 1) return;
  Load_done = 0;
  Game_mode();
}

void Sys_reset(TASK* task) {
  Debug_pause_allow();
  World_clear(task);
  Game_mode();
}

// ---- every frame ----

void Sys_frame(TASK*) {
  SYS_WORK* w = work();
  sceneCodeStandIn();
  if (w->captionFlag) {
    if (Credit_show_enabled()) Credit_show(61, 797, 477, 3);
    // The level is printed only on the frame in which the captions come on, as captionShown still
    // holds the previous frame's flag.
    if (!w->captionShown && Credit_caption_enabled()) Level_caption();
  }
  w->captionShown = static_cast<int8_t>(w->captionFlag);
  const uint16_t credit = Credit_bytes_get();
  // A change in credits restarts the blink at its visible part, so the new caption shows at once.
  if (credit != w->creditValue) {
    w->creditValue = credit;
    w->blinkPhase = 0;
  }
  static constexpr int32_t kFastKinds[] = {5, 7, 13, 14, 15, 99};
  const bool fast = std::find(std::begin(kFastKinds), std::end(kFastKinds), Scene_kind) != std::end(kFastKinds);
  // Adding 3 takes about 85 frames for a blink cycle, adding 6 about 43.
  w->blinkPhase = static_cast<uint8_t>(w->blinkPhase + (fast ? 6 : 3));
  entryTimersStep(w);
  countdownStep(w);
}

void Sys_frame_captions(TASK* task) {
  if (work()->captionFlag) Credit_captions();
  Sys_frame(task);
}

void Credit_captions() {
  const bool shown = Blink_visible();
  const uint8_t state = Credit_state();
  // In these states the two players can differ, so each gets a caption. In the others one shared
  // caption is printed, and in the hidden part of the blink a blank of the same width wipes it
  // out.
  if ((state >= 1 && state <= 3) || state == 8) {
    for (int n = 0; n < 2; ++n)
      printCaption(shown ? sideCaption(Credit_state_get(n)) : kCaptionBlank,
                   static_cast<uint16_t>(kSideCaptionStride * n + kSideCaptionAt));
    return;
  }
  const char* text = kCaptionBlank;
  if (shown && ((state >= 1 && state <= 3) || state == 5 || state == 6)) text = kCaptionStart;
  if (shown && state == 7) text = kCaptionCoinError;
  printCaption(text, kSingleCaptionAt);
}

void Credit_captions_side() {
  if (Scene_kind == 6 || Scene_kind == 17) return;
  const bool shown = Blink_visible();
  for (int n = 0; n < 2; ++n) {
    const char* text = kCaptionBlank;
    // A player with mode 1 gets the blank text; one not allowed in at present is told to wait.
    if (Player_mode[n] != 1 && shown)
      text = (Players_allowed & (1 << n)) ? sideCaption(Credit_state_get(n)) : kCaptionWait;
    printCaption(text, static_cast<uint16_t>(kSideCaptionStride * n + kSideCaptionAt));
  }
}

void Level_caption() {
  const uint16_t next = Fix_put_block(kLevelCaptionAt, 0xB5A, 5, 1);
  // Stored from 0 and shown from 1, so a stored 3 prints as 4, right after the block put down
  // before it.
  const uint8_t level = static_cast<uint8_t>(Main_data[10] + 1);
  Fix_print_hex(&level, next, 3, 1);
}

// ---- accessors ----

uint8_t Blink_visible() { return work()->blinkPhase <= kBlinkShown ? 255 : 0; }
void Countdown_restart() { work()->countdown = work()->countdownPreset; }
uint16_t Countdown_get() { return work()->countdown; }
void Countdown_hold() { work()->countdownHold = -1; }
void Countdown_release() { work()->countdownHold = 0; }
uint8_t Countdown_held() { return work()->countdownHold ? 255 : 0; }

void Entry_timer_start(uint8_t n) {
  SYS_WORK* w = work();
  if (n == 255) {
    w->entrySide = 255;
    w->entryTimer[0] = kEntryTimerStart;
    return;
  }
  n &= 1;
  // The reported side moves to this player only when the timer was not running; a mere refill
  // leaves it where it is.
  if (!w->entryTimer[n]) w->entrySide = n;
  w->entryTimer[n] = kEntryTimerStart;
}

void Entry_timer_clear() {
  SYS_WORK* w = work();
  w->entrySide = 255;
  w->entryTimer[0] = w->entryTimer[1] = 0;
}

void Entry_timer_skip(uint8_t n) {
  SYS_WORK* w = work();
  const int i = w->entrySide == 255 ? 0 : (n == 255 ? w->entrySide : n & 1);
  // Drops the rest of the current second: 0x14FF becomes 0x1400, and the next step gives 0x13F8,
  // so the count shows 19. In the last second, with a high byte of 0, the timer ends at once.
  w->entryTimer[i] = static_cast<int16_t>(w->entryTimer[i] & 0xFF00);
}

int16_t Entry_timer_get(uint8_t n) {
  const SYS_WORK* w = work();
  if (w->entrySide == 255) return w->entryTimer[0];
  return w->entryTimer[n == 255 ? w->entrySide & 1 : n & 1];
}

void World_clear(TASK* task) {
  Task_kill_children(task);
  // Walks the ring from the next task until Head, so tasks placed before this one are not touched.
  // The link is read after the kill, which relies on static tasks keeping their place in the ring.
  for (TASK* t = task->next; t != &Head; t = t->next) Task_static_kill_tree(t);
}

// ---- the first stage's data ----

TASK* Load_task_make(TASK* parent, TaskFn function, const char* name) {
  TASK* load = Task_make(parent, function, 0, name);
  if (load == &DummyTask) {
    logPrintf("%s not made: counted as done\n", name);
    // Signals in the load's place so that the parent's wait still ends. Callers must therefore
    // clear message[0] before this call, not after it.
    parent->message[0] = 1;
  }
  return load;
}

namespace {

void startLoadDone(TASK* task) {
  Load_done = 1;
  Task_exit(task);
}

void startLoadWaitOverwrites(TASK* task) {
  if (task->message[0]) startLoadDone(task);
}

void startLoadOverwrites(TASK* task) {
  if (Bg_stream_state != kStreamIdle) return;
  if (!Bg_write_area_set(0)) startLoadDone(task);
  task->message[0] = 0;
  task->step = startLoadWaitOverwrites;
  Load_task_make(task, BGWriLoadTask, "BGWriLoadTask");
}

void startLoadWaitAnims(TASK* task) {
  if (!task->message[0]) return;
  task->message[0] = 0;
  Task_enter(task, startLoadOverwrites);
}

void startLoadAnims(TASK* task) {
  // Waits for the background stream to go idle before choosing the animation area.
  if (Bg_stream_state != kStreamIdle) return;
  Bg_anim_area_set(0);
  task->step = startLoadWaitAnims;
  Load_task_make(task, BGAnmLoadTask, "BGAnmLoadTask");
}

void startLoadWaitBanks(TASK* task) {
  if (!task->message[0]) return;
  task->message[0] = 0;
  Task_enter(task, startLoadAnims);
}

}  // namespace

// Loads the data for area 0 in a fixed order: object banks, background animations, then background
// overwrites. Each wait clears message[0] before the next load is made, and the bank load is
// skipped when Stage_banks_reset says it is not needed.
void StartLoadTask(TASK* task) {
  Stream_amount = 2048;
  Bg_anim_set(0);
  task->message[0] = 0;
  if (Stage_banks_reset(0)) {
    Task_enter(task, startLoadAnims);
    return;
  }
  task->step = startLoadWaitBanks;
  Task_work<STAGE_OBJ_LOAD_WORK>(Load_task_make(task, StageObjLoadTask, "StageObjLoadTask"))->stage = 0;
}

void System_reset_state() {
  Load_done = 0;
  gTestStage = -1;
  gTestArea = 0;
  gTestPlayMode = 0;
}

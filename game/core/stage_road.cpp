// The stage task's road: entering an area, its close and set-up, the load
// steps, the start and reveal, the play loop, stage clear, time over and game
// over. Each step stores the next; most run it at once.
#include <algorithm>
#include <cstring>

#include "game/common/result_frames.h"
#include "game/common/task_steps.h"
#include "game/core/anime.h"
#include "game/core/background.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/objload.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/core/system.h"
#include "game/core/text_links.h"
#include "game/data/route_point_data.h"
#include "game/data/script_data.h"
#include "glue/kit_draw.h"
#include "glue/kit_files.h"
#include "glue/kit_misc.h"

namespace {

// Runs one stage area after another as a chain of steps on a single task, keeping the current
// area, a countdown and its follow-up step in the stage work. Stage_enter picks the area and
// closes the old screen, Stage_setup resets the world, the load steps bring in data in turn, and
// Stage_start, the reveal and Stage_play_begin open play. Stage_play then repeats until an area
// change, stage clear, time over or game over. Task_enter goes on at once, while a plain store to
// task->step waits for the next frame; message[0] is how wipes, loads and the bonus report back.
constexpr uint8_t kKilled = 0x80;

STAGE_WORK* work() { return Stage_work(); }
const STAGE_AREA& area() { return work()->area; }

// Decrements before testing, so a count of 16 gives 15 world frames and the follow-up runs on the
// 16th call. The count has to start at 1 or more: from 0 it would go to -1 and miss the test.
void countStep(TASK* task) {
  if (--work()->countdown != 0) {
    Stage_frame();
    return;
  }
  Task_enter(task, work()->afterCount);
}

// From the next frame the countdown drops by one each frame, the world
// running while it is not 0; at 0 the next step.
void countThen(TASK* task, int16_t frames, TaskFn next) {
  // There is one countdown and one follow-up in the stage work, so two timed waits cannot overlap;
  // timeOverStep counts in the same field.
  work()->countdown = frames;
  work()->afterCount = next;
  task->step = countStep;
}

// A wipe under the stage task; DummyTask when it cannot be made.
TASK* wipeMake(TASK* task, TaskFn wipe, const char* name) {
  TASK* made = Task_make_at(task, task, wipe, 0, name);
  if (made == &DummyTask) logPrintf("%s not made: the transition completes at once\n", name);
  return made;
}

// ---- closing the previous screen ----

void closeToSetup(TASK* task) {
  Fix_fill_black();
  Task_enter(task, Stage_setup);
}

// The wipe sets message[0] when it has finished. The palette then goes dark in one go, and the
// set-up starts a frame later.
void closeWipeWait(TASK* task) {
  if (!task->message[0]) {
    Stage_frame();
    return;
  }
  Pal_fade(-31, -31, -31, 0);
  task->step = Stage_setup;
}

void closeKind0(TASK* task) {
  Pal_fade(-31, -31, -31, 0);
  task->step = closeToSetup;
}

// Falls back to the instant close when the wipe task could not be made, as nothing would then ever
// set message[0]. The flag is cleared after the make, so a wipe may only signal from a later run
// of its own.
void closeWipe(TASK* task, TaskFn wipe, const char* name, bool centred) {
  TASK* made = wipeMake(task, wipe, name);
  if (made == &DummyTask) {
    closeKind0(task);
    return;
  }
  if (centred) {
    int16_t* centre = Task_work<int16_t>(made);
    centre[0] = Wipe_center_x;
    centre[1] = Wipe_center_y;
  }
  task->message[0] = 0;
  task->step = closeWipeWait;
}

// The kind comes from the entry of the area being entered, not the one being left. A kind without
// a case of its own, 0 included, closes at once.
void closeRun(TASK* task) {
  switch (area().closeKind) {
    case 1:
      Pal_fade(-31, -31, -31, 16);
      countThen(task, 16, closeToSetup);
      break;
    case 2:
      // Used by no area: the text layer cleared and a fade to white over its
      // 60 frames, then the set-up as after the other fades.
      Fix_clear();
      Pal_fade(31, 31, 31, 30);
      countThen(task, 60, closeToSetup);
      break;
    case 3: closeWipe(task, WIPE_L_SET_TASK, "WIPE_L_SET_TASK", false); break;
    case 4: closeWipe(task, WIPE_R_SET_TASK, "WIPE_R_SET_TASK", false); break;
    case 5: closeWipe(task, ROUND_WIPE_OUT_TASK, "ROUND_WIPE_OUT_TASK", true); break;
    default: closeKind0(task); break;
  }
}

// ---- the demo players ----

void playerPlace(int n, uint16_t value) {
  // Bit 15 removes the player. Otherwise a dead player task is started and reset first, and only
  // then gets its character, so a living one just changes character. A value of 4 is taken as it
  // is; 6 or more draws from Rand_range(6).
  TASK* player = &Player_Tasks[n];
  if (value & 0x8000) {
    Task_static_kill(player);
    return;
  }
  if (!Task_alive(player)) {
    // Without the players' control state the record stays dead.
    const TaskFn control = hook::Player_control_Task();
    if (!control) return;
    Task_restart(player, control);
    player->work[1] = static_cast<uint8_t>(n);
    hook::Player_reset(player);
  }
  // playerLoad later passes this byte on as the bank offset, so the players have to be placed
  // before the load steps run.
  player->work[0] = static_cast<uint8_t>(value < 6 ? value : Rand_range(6));
}

void demoPlayersPlace() {
  uint16_t pair[2];
  // A player whose entry task is alive is left alone; the table only fills the other places.
  Demo_player_pair(work()->stage, work()->areaNumber, pair);
  for (int n = 0; n < 2; ++n)
    if (!Task_alive(&Entry_Tasks[n])) playerPlace(n, pair[n]);
}

// ---- the load steps ----

void loadStep2(TASK* task);
void loadStep3(TASK* task);
void loadStep4(TASK* task);
void loadStep5(TASK* task);
void loadStep6(TASK* task);
void loadStep7(TASK* task);

// Kind bit 0 makes both the stage banks and the player banks load as for area 0, whatever
// background the area uses.
uint16_t bankArea() { return (Stage_kind_flags & 1) ? 0 : area().backgroundArea; }

// Waits for the load task's signal, then the step.
template <TaskFn Next>
void loadWait(TASK* task) {
  // Clearing the flag before moving on keeps this load's signal from being taken for the next
  // one's.
  if (!task->message[0]) return;
  task->message[0] = 0;
  Task_enter(task, Next);
}

// Copies the background number to Game_Work.area, which the later background steps read instead of
// the area entry.
void loadStep1(TASK* task) {
  Game_Work.area = area().backgroundArea;
  Bg_area_set(255);
  // The flag is cleared before the load task is made because Load_task_make sets it itself when
  // the make fails. Cleared afterwards, that signal would be lost and loadWait would never end.
  // The other load steps keep the same order.
  task->message[0] = 0;
  Bg_anim_area_set(Game_Work.area);
  task->step = loadWait<loadStep2>;
  Load_task_make(task, BGAnmLoadTask, "BGAnmLoadTask");
}

void loadStep2(TASK* task) {
  task->step = loadStep2;
  // The animation load may have left streaming behind it, so the step repeats each frame until the
  // background stream is idle.
  if (Bg_stream_state != kStreamIdle) return;
  if (!Bg_write_area_set(Game_Work.area)) {
    Task_enter(task, loadStep3);
    return;
  }
  task->message[0] = 0;
  task->step = loadWait<loadStep3>;
  Load_task_make(task, BGWriLoadTask, "BGWriLoadTask");
}

void loadStep3(TASK* task) {
  const uint16_t b = bankArea();
  // A result of 255 means no load task is needed for this bank number, and the chain goes straight
  // on to the players.
  if (Stage_banks_reset(b) == 255) {
    Task_enter(task, loadStep4);
    return;
  }
  task->message[0] = 0;
  task->step = loadWait<loadStep4>;
  Task_work<STAGE_OBJ_LOAD_WORK>(Load_task_make(task, StageObjLoadTask, "StageObjLoadTask"))->stage = b;
}

// A player's banks, when the player's task lives.
void playerLoad(TASK* task, int n, TaskFn next) {
  if (!Task_alive(&Player_Tasks[n])) {
    Task_enter(task, next);
    return;
  }
  task->message[0] = 0;
  // A template argument must be known at compile time, so the wait is chosen by comparison. Only
  // loadStep5 and loadStep6 work as next; another step would silently end up waiting for
  // loadStep6.
  task->step = next == loadStep5 ? loadWait<loadStep5> : loadWait<loadStep6>;
  TASK* load = Load_task_make(task, PlayerObjLoadTask, "PlayerObjLoadTask");
  PLAYER_OBJ_LOAD_WORK* w = Task_work<PLAYER_OBJ_LOAD_WORK>(load);
  w->slot = static_cast<uint8_t>(n);
  w->bankOffset = Player_Tasks[n].work[0];
  w->stage = static_cast<uint8_t>(bankArea());
  w->row = 0;
}

void loadStep4(TASK* task) { playerLoad(task, 0, loadStep5); }
void loadStep5(TASK* task) { playerLoad(task, 1, loadStep6); }

// Without the area's page file the flow has no way on: it waits here.
void loadBackground(TASK* task) {
  task->step = loadBackground;
  if (!Bg_area_set(static_cast<uint8_t>(Game_Work.area))) return;
  Bg_scroll_update();
  Bg_prepare();
  Bg_stage_load();
  Task_enter(task, loadStep7);
}

// Scroll and route point are set up from the area entry before loadBackground, which calls
// Bg_scroll_update as soon as the page file is there.
void loadStep6(TASK* task) {
  Scroll_init(static_cast<int16_t>(Game_Work.area), static_cast<int16_t>(area().startPosition),
              Scroll_script(area().scrollScript).bytes);
  Route_point_init(Route_point_record(area().routePoint));
  hook::Pchr_ride_reset_all();
  Task_enter(task, loadBackground);
}

void loadStep7(TASK* task) {
  task->step = loadStep7;
  if (Bg_area7_preset()) Task_enter(task, Stage_start);
}

// ---- the area's event table ----

void esetLoad() {
  const uint16_t number = area().eventTable;
  // Number 0 keeps the table loaded earlier, and Stage_start goes on handing that buffer to the
  // spawn script. A table already in the buffer is not read again, so areas that share one cost a
  // single load.
  if (number == 0 || number == Loaded_eset) return;
  Loaded_eset = number;
  const char* name = Eset_name(number);
  const uint32_t size = GdLoad(name);
  if (size > kEsetBytes) Error_halt(15, 16, "ETBL BUFFER OVER", nullptr);
  // The file's own size: freeing the load forgets it.
  const uint32_t loaded = Load_size;
  // Rounds up to 32-byte blocks: 100 bytes give (100 + 31) / 32 = 4 blocks. The limit of 8192
  // bytes gives 256 blocks, which fill Eset_buffer exactly. The buffer is zeroed first so that a
  // shorter table leaves no entries of a longer one behind its last block.
  const uint32_t blocks = (std::min(loaded, size) + 31) / 32;
  std::memset(Eset_buffer, 0, sizeof Eset_buffer);
  syBlockCopyA(Eset_buffer, Load_buffer, static_cast<int32_t>(blocks));
  GdFree();
  hook::Spawn_table_check(Eset_buffer, loaded, name);
}

// ---- revealing the area ----

void revealPlay(TASK* task) { Task_enter(task, Stage_play_begin); }

void revealWipeWait(TASK* task) {
  if (!task->message[0]) {
    Stage_frame();
    return;
  }
  Task_enter(task, Stage_play_begin);
}

void revealKind0(TASK* task) {
  Fix_clear();
  Pal_fade(0, 0, 0, 0);
  Task_enter(task, Stage_play_begin);
}

// The fade and the wait use the same frame count, so play begins as the palette reaches its normal
// level.
void revealFade(TASK* task, int16_t frames) {
  Pal_fade(0, 0, 0, frames);
  Fix_clear();
  countThen(task, frames, revealPlay);
}

void revealWipe(TASK* task, TaskFn wipe, const char* name, bool centred) {
  int16_t x = 0, y = 0;
  if (centred) {
    // The round wipe opens on the route point, moved by the whole-pixel part of the map frame's
    // position. The result is also stored as the wipe centre, where a later round close starts
    // unless the centre is set again.
    Route_point_pos(Route_point_record(area().routePoint), &x, &y);
    x = static_cast<int16_t>(x + static_cast<int16_t>(Map_frame.absX >> 16));
    y = static_cast<int16_t>(y + static_cast<int16_t>(Map_frame.absY >> 16));
    Wipe_center_set(x, y);
  }
  TASK* made = wipeMake(task, wipe, name);
  if (made == &DummyTask) {
    revealKind0(task);
    return;
  }
  if (centred) {
    int16_t* centre = Task_work<int16_t>(made);
    centre[0] = x;
    centre[1] = y;
  }
  task->message[0] = 0;
  // The palette returns to normal at once, since the wipe and not a fade uncovers the picture.
  Pal_fade(0, 0, 0, 0);
  task->step = revealWipeWait;
}

void revealEnd(TASK* task) {
  Snd_reset();
  Stream_reset();
  Task_exit(task);
}

void revealRun(TASK* task) {
  // Kinds 6 and 7 end the stage task instead of showing an area. Stage_setup calls this directly
  // for them, before loading anything.
  switch (area().revealKind) {
    case 1: revealFade(task, 20); break;
    case 2: revealFade(task, 32); break;
    case 3: revealWipe(task, WIPE_L_CLR_TASK, "WIPE_L_CLR_TASK", false); break;
    case 4: revealWipe(task, WIPE_R_CLR_TASK, "WIPE_R_CLR_TASK", false); break;
    case 5: revealWipe(task, ROUND_WIPE_IN_TASK, "ROUND_WIPE_IN_TASK", true); break;
    case 6: revealEnd(task); break;
    case 7:
      Fix_clear();
      revealEnd(task);
      break;
    default: revealKind0(task); break;
  }
}

// ---- play ----

void positionAtCentre(TASK* task, int32_t dy) {
  // Positions keep whole pixels in the upper 16 bits, hence the shifts. The camera is added anew
  // on each call, so the object stays put on the screen while the world scrolls.
  Pos_init_fixed(task->posLink, nullptr, Camera_x + (160 << 16), Camera_y + (dy << 16));
}

void continueDigitPulse(TASK* task) {
  const uint16_t c = static_cast<uint16_t>(Entry_timer_get(255));
  const uint8_t s = static_cast<uint8_t>(c >> 8);
  STAGE_WORK* w = work();
  // The sound restarts once per second, when the high byte changes. The stored 255 matches no
  // second of a running timer, so the first frame of a countdown sounds too.
  if (s != w->continueSeconds) {
    Se_stop(39);
    Se_req(39, 0);
  }
  w->continueSeconds = s;
  const uint8_t b = static_cast<uint8_t>(c & 0xFF);
  // As the low byte falls from 255 to 0, the table index runs from 127 down to 64, rests there
  // while the byte is between 191 and 64, then falls to 0. For example, 200 gives 72, 100 gives 64
  // and 30 gives 30.
  const int i = b < 64 ? b : b < 192 ? 64 : b - 128;
  const int v = std::max(Sine_Table[i] - 1, 0);
  task->zoomByteX = static_cast<uint8_t>(v);
  task->zoomX = static_cast<int16_t>(v + 1);
}

void continueCountdown(TASK* task) {
  positionAtCentre(task, 112);
  task->drawPriority = -1;
  Disp_off(task);
  continueDigitPulse(task);
  task->palSlot = task->slotList[0];
  Layer_depth_off();
  CONTINUE_DIGIT digits[2];
  const int n = Continue_digits(work()->continueSeconds, digits);
  for (int i = 0; i < n; ++i) {
    TASK_POS* p = task->posLink;
    p->x = Camera_x + ((160 + digits[i].x) << 16);
    Pos_calc(p);
    Sprite_put(task, digits[i].cell, 0, 0);
  }
  // Drawing the digits moved the position and changed the zoom, so both are put back before the
  // animation that goes with them is drawn.
  positionAtCentre(task, 112);
  task->zoomByteX = task->zoomByteY = 255;
  task->zoomX = task->zoomY = 256;
  task->palSlot = task->slotList[1];
  Anime_set(task, 18, 256);
  Layer_depth_off();
  Anime_exec(task);
}

void timeOverStep(TASK* task) {
  positionAtCentre(task, 128);
  Anime_exec(task);
  STAGE_WORK* w = work();
  if (w->countdown > 0) {
    --w->countdown;
    Stage_frame();
    return;
  }
  // Once the 90 frames are over, the step still holds while either player has the kKilled bit,
  // with the world running so that this can end.
  const bool struck = (Player_Tasks[0].drawFlags2 & kKilled) || (Player_Tasks[1].drawFlags2 & kKilled);
  if (!struck) {
    // The time must be refilled before play resumes; Stage_play would see 0 again and come
    // straight back to Time_over.
    Time_reset();
    Task_enter(task, Continue_init);
    return;
  }
  Stage_frame();
}

void gameOverEnd(TASK* task) {
  Snd_reset();
  Stream_reset();
  Stage_objects_clear(task);
  Fix_clear();
  Snd_reset();
  Stream_reset();
  Task_exit(task);
}

void gameOverDark(TASK* task) {
  Pal_fade(-31, -31, -31, 32);
  hook::Hud_hide();
  Credit_caption_off();
  Fix_clear();
  countThen(task, 32, gameOverEnd);
}

// ---- stage clear ----

void missionNext(TASK* task) {
  // Stage_to_play moves on only here, so the banner, the bonus and the story demos before it still
  // see the stage just cleared.
  STAGE_WORK* w = work();
  w->stage = static_cast<uint8_t>(w->stage + 1);
  Stage_to_play = w->stage;
  Area_to_enter = 0;
  // In play mode 1, stage 4 is entered at area 6. Stage_setup picks the clone character and resets
  // the world only for area 0, so both are done here.
  if (hook::Play_mode() == 1 && w->stage == 4) {
    hook::Clone_character_pick();
    Stage_next_set(6);
    Stage_world_reset();
  }
  Task_enter(task, Stage_enter);
}

void missionFade(TASK* task) {
  Pal_fade(-31, -31, -31, 48);
  countThen(task, 48, missionNext);
}

void storyDemoWait(TASK* task) {
  if (work()->storyDemo) {
    Stage_frame();
    return;
  }
  Task_enter(task, missionFade);
}

// A story demo under the free-object parent; one that cannot be made counts
// as run.
void storyDemoMake(TaskFn demo, const char* name) {
  TASK* made = Task_make_child(&Object_Parent, demo, 16, name);
  if (made == &DummyTask) {
    logPrintf("%s not made: the story demo counts as run\n", name);
    return;
  }
  work()->storyDemo = 1;
}

void missionStory(TASK* task) {
  STAGE_WORK* w = work();
  // Cleared before the demos are made, because storyDemoMake sets it. It stays 0 when no demo
  // runs, and storyDemoWait then passes at once.
  w->storyDemo = 0;
  if (Stage_to_play == 1) storyDemoMake(hook::Demo01_Task(), "Demo01_Task");
  if (Stage_to_play == 4) {
    // Sys_play reads this flag when the stage task has ended, to choose the scene that follows.
    Final_demo_flag = 1;
    storyDemoMake(hook::Demo03_Task(), "Demo03_Task");
  }
  Task_enter(task, storyDemoWait);
}

void bonusWait(TASK* task) {
  if (!task->message[0]) {
    Stage_frame();
    return;
  }
  Debug_pause_forbid();
  Task_enter(task, Mission_complete);
}

void clearCounted(TASK* task) {
  // With nobody in play there is no bonus to count, and the banner follows directly.
  if (!Players_in_play()) {
    Task_enter(task, Mission_complete);
    return;
  }
  Debug_pause_allow();
  TASK* bonus = Task_make(task, hook::STAGE_BONUS_TASK(), 0, "STAGE_BONUS_TASK");
  bonus->work[0] = work()->stage;
  Child_wait_start(bonus, &DummyTask, &task->message[0]);
  Task_enter(task, bonusWait);
}

}  // namespace

int Continue_digits(uint8_t seconds, CONTINUE_DIGIT out[2]) {
  auto cell = [](int d) { return static_cast<uint16_t>(d == 0 ? 207 : 197 + d); };
  // The entry timer's high byte is a plain count of seconds, not packed
  // decimal as the stage time is.
  const int tens = seconds / 10, units = seconds % 10;
  // Twenty is wider and has its tens at -24. For 14, cell 198 goes to -16 and cell 201 to 24; for
  // 20, cell 199 goes to -24 and cell 207, the zero, to 24.
  if (seconds < 10) {
    out[0] = {cell(units), 0};
    return 1;
  }
  const int16_t left = seconds == 20 ? -24 : -16;
  out[0] = {cell(tens), left};
  out[1] = {cell(units), 24};
  return 2;
}

void Stage_task_start(TASK* task) {
  Scroll_init(0, 0, nullptr);
  Task_enter(task, Stage_enter);
}

void Stage_enter(TASK* task) {
  adxfSyncReads = 1;
  STAGE_WORK* w = work();
  Area_started = 0;
  w->stage = Stage_to_play;
  w->areaNumber = static_cast<uint8_t>(Area_to_enter);
  const uint8_t record = Stage_record_get(w->stage);
  Stage_kind_flags = Stage_record_flags(record);
  if (!Stage_area_get(record, w->areaNumber, &w->area)) {
    // Every stage the program data names has an area; without the data the
    // stage has nothing to play.
    logPrintf("Stage_enter : stage %u has no areas\n", w->stage);
    Task_exit(task);
  }
  // The countdown and entry timers stay held until Stage_play_begin releases them, so closing and
  // loading cost the players no continue time.
  Countdown_hold();
  hook::Player_lock_both();
  Credit_caption_off();
  hook::Hud_hide();
  Debug_pause_allow();
  Players_allowed = 0;
  // Keeps only the active flag; entry, running, time and end are earned again by the new area.
  Stage_flags &= kStageActive;
  // Only fades here. Stage_start makes the same comparison after loading and starts the new track,
  // so music shared by two areas plays on unbroken.
  if (Current_music != w->area.music) Bgm_fade(-4);
  closeRun(task);
}

void Stage_setup(TASK* task) {
  Stage_objects_clear(task);
  // The request has been taken. Left in place, it would make Stage_loop enter the same area again
  // as soon as the stage is ready.
  Area_to_enter = 255;
  if (area().revealKind == 6 || area().revealKind == 7) {
    Bgm_stop();
    revealRun(task);
    return;
  }
  if (Stage_kind_flags & 3) demoPlayersPlace();
  // Within a stage the vehicles are saved before the lighter area reset; area 0 gets the full
  // world reset instead.
  if (work()->areaNumber != 0) {
    Ride_status_save(0);
    Ride_status_save(1);
    Stage_area_reset();
  } else {
    if (work()->stage == 4) hook::Clone_character_pick();
    Stage_world_reset();
  }
  hook::Pad_override_clear(0);
  hook::Pad_override_clear(1);
  View.requestedZoomX = View.requestedZoomY = 1.0f;
  View.requestedRotation = 0;
  View_zoom_apply();
  // Streams in large portions while the screen is closed; Stage_start goes back to 96 for play.
  Stream_amount = 2048;
  Task_enter(task, loadStep1);
}

void Stage_start(TASK* task) {
  task->step = Stage_start;
  // Nothing starts until both streams have run dry, so the area is never revealed with graphics
  // still arriving.
  if (Bg_stream_state != kStreamIdle || Obj_stream_state != kStreamIdle) return;
  Stream_amount = 96;
  adxfSyncReads = 0;
  const uint16_t music = area().music;
  if (Current_music != music) {
    Current_music = music;
    if (music == 0)
      Bgm_stop();
    else
      Bgm_play(static_cast<int16_t>(music));
  }
  if (Stage_kind_flags == 0) hook::Go_mark_make(task);
  Players_allowed = 3;
  Stage_flags |= kStageEntry | kStageActive | kStageEntryWithPlayers;
  Time_reset();
  esetLoad();
  hook::Spawn_script_set(Loaded_eset ? Eset_buffer : nullptr, area().startPosition);
  Area_started = 1;
  // The reveal waits one frame, letting the world run once so that there is a picture to uncover.
  task->step = Stage_reveal;
  Stage_frame();
}

void Stage_reveal(TASK* task) {
  glueLoopHook();
  revealRun(task);
}

void Stage_play_begin(TASK* task) {
  // Only a stage with no kind flags at all gets the HUD and a running time. Bit 0 shows the stage
  // panel, and bit 2 keeps the credit caption off.
  if (Stage_kind_flags == 0) {
    Debug_pause_forbid();
    hook::Hud_show();
    Stage_flags |= kStageTime;
  }
  if (Stage_kind_flags & 1) Stage_panel_on();
  if (!(Stage_kind_flags & 4)) Credit_caption_on();
  Countdown_release();
  Stage_flags |= kStageRunning;
  Task_enter(task, Continue_init);
}

// Also the way back from Time_over, which has put its own animation on this task.
void Continue_init(TASK* task) {
  Obj_set(task, 21);
  work()->continueSeconds = 255;
  Anime_set(task, 18, 256);
  Pal_release(task);
  Pal_set(task, 607, 2);
  Pal_set(task, 99, 2);
  Task_enter(task, Stage_play);
}

void Stage_play(TASK* task) {
  if (Stage_kind_flags == 0) {
    if (Stage_flags & kStageTime) {
      hook::Hud_time_draw(Stage_time);
      // Tested before Time_tick, so the 0 is drawn before time over begins.
      if (Stage_time == 0) {
        Task_enter(task, Time_over);
        return;
      }
    }
    Time_tick();
    // The continue count shows only while an entry timer runs and neither player has mode 1.
    // Without it, the game ends once entry is idle and no player is active.
    if (Entry_timer_get(255) && Player_mode[0] != 1 && Player_mode[1] != 1) {
      continueCountdown(task);
    } else {
      work()->continueSeconds = 255;
      if (hook::Player_entry_idle() && !Players_active_check()) {
        Task_enter(task, Game_over);
        return;
      }
    }
  }
  Stage_loop(task);
}

void Stage_loop(TASK* task) {
  if (Stage_ready()) {
    // An area change is tested first and wins over a stage end raised in the same frame.
    if (Area_to_enter != 255) {
      if (Stage_kind_flags & 1) Stage_panel_off();
      Task_enter(task, Stage_enter);
      return;
    }
    if (Players_in_play() && (Stage_flags & kStageEnd)) {
      Task_enter(task, Stage_clear);
      return;
    }
  }
  if (Pending_music) {
    // A delay of 2 is counted down over two frames and the track is requested on the third. The
    // request is cleared before Bgm_req so that it is made once.
    if (Pending_delay) {
      --Pending_delay;
    } else if (Pending_music != Current_music) {
      const uint16_t track = Pending_music;
      Pending_music = 0;
      Bgm_req(track);
    }
  }
  task->step = Stage_play;
  Stage_frame();
}

void Stage_clear(TASK* task) {
  hook::Hit_kill_all();
  hook::Obj_erase_req();
  // Kills the free objects before the banner; missionStory later makes its demos under this same
  // parent.
  Task_static_kill(&Object_Parent);
  hook::Player_lock_both();
  hook::Player_exit_walk();
  Players_allowed = 0;
  Stage_flags &= static_cast<uint8_t>(~(kStageEntry | kStageEntryWithPlayers));
  Countdown_hold();
  countThen(task, 30, clearCounted);
}

void Mission_complete(TASK* task) {
  TASK* banner = Task_make(task, hook::Mission_Complete_Task(), 48, "Mission_Complete_Task");
  if (banner != &DummyTask) {
    Pos_init(banner->posLink, task->posLink, 0, 0);
    *Task_work<uint16_t>(banner) = static_cast<uint16_t>(Stage_to_play + 1);
  }
  if (Stage_to_play != 4) Bgm_play(17);
  countThen(task, 160, missionStory);
}

void Time_over(TASK* task) {
  Obj_set(task, 21);
  task->drawPriority = -1;
  Disp_off(task);
  task->palSlot = task->slotList[1];
  task->zoomX = 256;
  task->zoomByteX = 255;
  Anime_set(task, 17, 256);
  positionAtCentre(task, 128);
  // Counted by timeOverStep itself rather than countThen, because the animation has to be placed
  // and run on each frame.
  work()->countdown = 90;
  hook::Player_time_up_both();
  task->step = timeOverStep;
}

void Game_over(TASK* task) {
  // First fades two of the three colour parts over 32 frames; gameOverDark then takes the rest to
  // black over 32 more before the task ends.
  adxfSyncReads = 1;
  Pal_fade(0, -31, -31, 32);
  countThen(task, 32, gameOverDark);
}

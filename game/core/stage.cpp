// The stage flow's state, resets, accessors, music requests, saved vehicles
// and the spawn script's three tasks; the task's road is in stage_road.cpp.
#include "game/core/stage.h"

#include <algorithm>

#include "game/core/background.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/route_point.h"
#include "game/core/score.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/system.h"
#include "game/core/text_links.h"
#include "game/data/demo_player.h"

// Holds the state shared by the stage flow and the operations on it: resets, the frame step, the
// timer, flag switches and queries, and music requests. The resets nest: Stage_flow_reset runs
// Stage_world_reset, which runs Stage_area_reset, so a wider one includes the narrower.
// Play_start, Play_stop and their neighbours change Stage_flags, and the accessors answer 255 or 0
// from it. Area_to_enter names the next area, set by the selection calls or by DEMO_NEXT_TASK when
// its delay runs out.
uint8_t Stage_to_play = 0;
uint16_t Area_to_enter = 0;
uint8_t Stage_kind_flags = 0;
uint8_t Stage_flags = 0;
uint8_t Pit_line_off = 0;
uint8_t Players_in_play_mask = 0;
// The track last requested, so that a repeated request does not restart it. It is 0xFFFF after a
// fade-out is asked for, which lets the same track be requested again.
uint16_t Current_music = 0;
uint16_t Pending_music = 0;
uint16_t Pending_delay = 0;
RIDE_STATUS Saved_ride[2];
uint8_t Clear_value = 0;
int16_t Wipe_center_x = 160;
int16_t Wipe_center_y = 120;
uint8_t Eset_buffer[kEsetBytes];
uint16_t Loaded_eset = 0;
uint8_t Final_demo_flag = 0;
uint8_t Route_branch = 0;
uint8_t Name_index_a[77];
uint8_t Name_index_b[20];
uint8_t Name_read_a = 0;
uint8_t Name_read_b = 0;

namespace {

constexpr uint8_t kKilled = 0x80;
constexpr uint32_t kDebugTimeZero = 1u << 21;
constexpr uint32_t kDebugTimeUnlimited = 1u << 20;

bool playerPlaying() { return Player_mode[0] == 1 || Player_mode[1] == 1; }

// Starts from the identity and then just swaps, so each index stays in the table exactly once. The
// draw indexes the table directly and must lie below N.
template <size_t N>
void shuffle(uint8_t (&table)[N], uint8_t* readPosition) {
  for (size_t i = 0; i < N; ++i) table[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < N; ++i) std::swap(table[i], table[Rand_range(static_cast<uint16_t>(N))]);
  *readPosition = 0;
}

// Whole tens of the packed seconds plus tens, saturated at 99.
uint8_t bcdAddTens(uint8_t seconds, unsigned tens) {
  unsigned units = seconds & 0x0F, high = seconds >> 4;
  // A units digit above 9 is carried into the tens first: 0x1C counts as 22.
  if (units > 9) {
    units -= 10;
    ++high;
  }
  // 0x45 plus 2 tens gives 65, packed as 0x65; 0x95 plus 1 ten gives 105 and is held at 0x99.
  const unsigned value = std::min(99u, high * 10 + units + tens * 10);
  return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

}  // namespace

STAGE_WORK* Stage_work() { return Task_work<STAGE_WORK>(&Stage_Task); }

// ---- resets ----

void Stage_flow_reset() {
  Stage_flags = 0;
  Saved_ride[0].kind = Saved_ride[1].kind = 0;
  Frame_count_reset();
  Score_reset_all();
  // Also puts Area_to_enter back to 0.
  Stage_set(0);
  Route_point_init(nullptr);
  Stage_world_reset();
}

void Stage_world_reset() {
  Pit_line_off = 0;
  Snd_reset();
  // Forgetting the track lets the new stage request the same one again. Stage_area_reset leaves it
  // alone, so music carries on from area to area.
  Current_music = 0;
  hook::Horyo_count_clear_all();
  // Dug cells are the stage's own: its first area has them whole again.
  hook::Geo_maps_restore();
  hook::Pchr_ride_reset_all();
  hook::Player_reset_both();
  // Replaces both saved vehicles with the status of kind 0. Stage_area_reset does not touch them,
  // so a saved vehicle outlasts a change of area but not this reset.
  Ride_status_save_kind(0, 0);
  Ride_status_save_kind(1, 0);
  Stage_area_reset();
}

void Stage_area_reset() {
  Clear_value = 0;
  hook::Player_restart_both();
  Route_points_set(0);
  Snd_reset();
  Player_pad_clear();
  hook::Hit_reset();
  hook::Item_reset();
  hook::Laser_reset();
  hook::Ladder_reset();
  hook::GeoObj_reset();
  hook::Pchr_ride_unlink_all();
  hook::Player_grab_reset();
  Wipe_center_x = 160;
  Wipe_center_y = 120;
  hook::Stage_clamps_clear();
  // Empty until the next Stage_frame counts the players again.
  Players_in_play_mask = 0;
  // A music change still waiting is dropped with its delay.
  Pending_music = 0;
  Pending_delay = 0;
}

void Score_reset_all() {
  Score_clear(0);
  Score_clear(1);
  Name_shuffle();
}

void Name_shuffle() {
  shuffle(Name_index_a, &Name_read_a);
  shuffle(Name_index_b, &Name_read_b);
}

void Stage_objects_clear(TASK* task) {
  Task_kill_children(task);
  Task_static_kill_tree(&Object_Parent);
  Screen_white_set(0);
}

// ---- per frame ----

void Stage_frame() {
  // Comes first so that Scroll_can_advance and Player_screen_pos answer for this frame's players
  // in the steps below.
  Players_in_play_update();
  Scroll_frame();
  Player_pad_update();
  hook::Hit_frame();
  hook::Item_frame();
  hook::Ladder_frame();
  hook::GeoObj_frame();
  Route_point_frame();
  hook::Laser_sound_step();
  Bg_scroll_update();
}

void Players_in_play_update() {
  // Rebuilt from nothing: bit 0 for the first player, bit 1 for the second. A player marked killed
  // drops out even while the task is still alive.
  Players_in_play_mask = 0;
  for (int n = 0; n < 2; ++n)
    if (Task_alive(&Player_Tasks[n]) && !(Player_Tasks[n].drawFlags2 & kKilled))
      Players_in_play_mask = static_cast<uint8_t>(Players_in_play_mask | 1 << n);
}

uint8_t Players_in_play() { return Players_in_play_mask; }

void Time_tick() {
  // Tested before the unlimited-time flag, so zero time wins when both are set.
  if ((Debug_flags & kDebugTimeZero) && playerPlaying()) {
    Stage_time = 0;
    return;
  }
  if (Debug_flags & kDebugTimeUnlimited) return;
  if (!(Stage_flags & kStageTime) || !playerPlaying()) return;
  static constexpr uint16_t kLastAreas[] = {3, 7, 13, 17, 23};
  // The low byte of Stage_time is a fraction of a second that loses k per tick. The listed areas
  // take 1 instead of 2, so time runs there at half the speed.
  const int k = std::find(std::begin(kLastAreas), std::end(kLastAreas), Game_Work.area) != std::end(kLastAreas) ? 1 : 2;
  const int sub = (Stage_time & 0xFF) - k;
  const uint8_t seconds = static_cast<uint8_t>(Stage_time >> 8);
  if (sub >= 0) {
    Stage_time = static_cast<uint16_t>(seconds << 8 | sub);
    return;
  }
  bool wrapped = false;
  const uint8_t next = Bcd_second_down(seconds, &wrapped);
  // On a borrow the remainder is kept: 0x3001 less 2 leaves -1, which gives 0x29FF. When the
  // seconds themselves wrap the time is set to 0, so it rests there instead of starting over from
  // the top.
  Stage_time = wrapped ? 0 : static_cast<uint16_t>(next << 8 | (sub & 0xFF));
}

// ---- stage selection ----

void Stage_set(int n) {
  // A stage number out of range falls back to stage 0.
  Stage_to_play = static_cast<uint8_t>(n >= 0 && n < kStages ? n : 0);
  Area_to_enter = 0;
}

void Stage_next_set(int n) { Area_to_enter = static_cast<uint16_t>(n & 0xFF); }
// Kept to a byte, so area 255 is followed by 0.
void Stage_next_advance() { Area_to_enter = static_cast<uint16_t>((Stage_work()->areaNumber + 1) & 0xFF); }

int Stage_area_count(int stage) {
  return stage >= 0 && stage < kStages
             ? static_cast<int>(Stage_record_areas(Stage_record_get(static_cast<uint8_t>(stage))))
             : 0;
}

const char* Stage_area_label(int stage, int area) {
  // The returned label points into this one buffer, so the next successful lookup overwrites it;
  // copy it to keep it.
  static STAGE_AREA entry;
  if (stage < 0 || stage >= kStages || area < 0) return nullptr;
  if (!Stage_area_get(Stage_record_get(static_cast<uint8_t>(stage)), static_cast<uint8_t>(area), &entry))
    return nullptr;
  // Ends the string even when the label fills its whole field.
  entry.label[kStageLabelBytes - 1] = 0;
  return entry.label;
}

bool Stage_area_is_end(int stage, int area) {
  STAGE_AREA entry;
  if (stage < 0 || stage >= kStages || area < 0) return false;
  if (!Stage_area_get(Stage_record_get(static_cast<uint8_t>(stage)), static_cast<uint8_t>(area), &entry)) return false;
  return entry.revealKind == 6 || entry.revealKind == 7;
}

// ---- state accessors ----

void Play_start() {
  Players_allowed = 3;
  Stage_flags |= kStageEntry | kStageActive | kStageTime | kStageEntryWithPlayers;
  Countdown_release();
  Time_reset();
  hook::Player_unlock_both();
}

void Play_stop() {
  // kStageEntry and kStageActive stay set. With kStageEntryWithPlayers gone, Entry_allowed answers
  // 255 just while nobody is in play.
  Stage_flags &= static_cast<uint8_t>(~(kStageTime | kStageEntryWithPlayers));
  hook::Player_lock_both();
  Players_allowed = 0;
}

void Play_active_off() { Stage_flags &= static_cast<uint8_t>(~kStageActive); }

void Join_stop() {
  Players_allowed = 0;
  // Closes entry for everyone, also on an empty stage; the timer flag is left alone, so time keeps
  // running.
  Stage_flags &= static_cast<uint8_t>(~kStageEntry);
  Countdown_hold();
}

void Stage_clear_set(TASK* task) {
  Play_active_off();
  // The vehicles are saved before the kills and the erase request below, which could take them
  // away.
  Ride_status_save(0);
  Ride_status_save(1);
  // The two lowest bits are dropped: attack flags of 0x0C give a clear value of 3.
  Clear_value = static_cast<uint8_t>(task->attackFlags >> 2);
  hook::Hit_kill_all();
  hook::Obj_erase_req();
  Task_static_kill(&Object_Parent);
  hook::Player_lock_both();
  hook::Player_exit_walk();
}

void Stage_end_set() { Stage_flags |= kStageEnd; }
void Stage_flag_clear() { Stage_work()->storyDemo = 0; }
uint8_t Clear_flags_get() { return Clear_value; }
void Clear_flags_clear() { Clear_value = 0; }

// kStageEntry is needed in every case. If someone is already in play, kStageEntryWithPlayers is
// needed too.
uint8_t Entry_allowed() {
  return (Stage_flags & kStageEntry) && ((Stage_flags & kStageEntryWithPlayers) || !Players_in_play_mask) ? 255 : 0;
}
uint8_t Stage_not_started() { return Stage_flags & kStageRunning ? 0 : 255; }
uint8_t Stage_no_time() { return Stage_kind_flags ? 255 : 0; }
uint8_t Play_active() { return Stage_flags & kStageActive ? 255 : 0; }
uint8_t Stage_end() { return Stage_flags & kStageEnd ? 255 : 0; }
uint8_t Play_time_stopped() { return Stage_flags & kStageTime ? 0 : 255; }

uint8_t Scroll_can_advance() {
  const bool flags = (Stage_flags & kStageRunning) && (Stage_flags & kStageEntry) && !(Stage_flags & kStageEnd);
  // Someone must be in play, the stage running, open to entry and not at its end, the object
  // parent alive and the scroll stop not reached. Stage_clear_set kills the object parent, so a
  // cleared stage no longer advances.
  return Players_in_play_mask && flags && Task_alive(&Object_Parent) && !Scroll_stop_reached() ? 255 : 0;
}

uint8_t Stage_ready() {
  const bool ready = hook::Player_ready_check(0) && hook::Player_ready_check(1);
  // With any kind flag set, readiness is enough; otherwise at least one player must also be
  // playing.
  if (Stage_kind_flags) return ready ? 255 : 0;
  return ready && hook::Player_playing_mask() ? 255 : 0;
}

// The low byte starts full, so the first second lasts its whole length.
void Time_reset() { Stage_time = static_cast<uint16_t>(Time_preset_get() << 8 | 0xFF); }

// Just whole tens count: 25 adds 20 and anything below 10 adds nothing. The sum is capped at the
// preset, and packed digits compare in the same order as their values. From 0x45 with a preset of
// 0x60, adding 25 gives 0x65, capped to 0x60, and the fraction is refilled.
void Time_add(uint16_t n) {
  const unsigned tens = n / 10;
  if (!tens) return;
  uint8_t seconds = bcdAddTens(static_cast<uint8_t>(Stage_time >> 8), tens);
  const uint8_t preset = Time_preset_get();
  if (preset < seconds) seconds = preset;
  Stage_time = static_cast<uint16_t>(seconds << 8 | 0xFF);
}

void Wipe_center_set(int16_t x, int16_t y) {
  Wipe_center_x = x;
  Wipe_center_y = y;
}

// Gives both players' places relative to the camera. The mask's high byte stands for the first
// player and the low byte for the second. A player not in play gets the other's place, so callers
// can use either pair; with nobody in play both are (160, 128) and the mask is 0.
void Player_screen_pos(int16_t* x1, int16_t* y1, int16_t* x2, int16_t* y2, uint16_t* mask) {
  *x1 = *x2 = 160;
  *y1 = *y2 = 128;
  *mask = 0;
  const int16_t cx = Camera_ix(), cy = Camera_iy();
  auto screen = [&](int n, int16_t* x, int16_t* y) {
    // A task without a position link is read from its own position.
    const TASK_POS* p = Player_Tasks[n].posLink ? Player_Tasks[n].posLink : &Player_Tasks[n].pos;
    *x = static_cast<int16_t>(static_cast<int16_t>(p->absX >> 16) - cx);
    *y = static_cast<int16_t>(static_cast<int16_t>(p->absY >> 16) - cy);
  };
  if (Players_in_play_mask & 1) {
    *mask = 0xFF00;
    screen(0, x1, y1);
  }
  if (Players_in_play_mask & 2) {
    *mask |= 0x00FF;
    screen(1, x2, y2);
  }
  if (!(*mask & 0x00FF)) {
    *x2 = *x1;
    *y2 = *y1;
  }
  if (!(*mask & 0xFF00)) {
    *x1 = *x2;
    *y1 = *y2;
  }
}

// ---- music ----

void Bgm_req(uint16_t track) {
  if (track == Current_music) return;
  Current_music = track;
  Bgm_play(static_cast<int16_t>(track));
}

void Bgm_change(uint16_t track, uint16_t step, uint16_t parameter) {
  if (track == Current_music) return;
  Pending_music = track;
  // Matches no ordinary track, so whichever track is requested next passes the comparison in
  // Bgm_req.
  Current_music = 0xFFFF;
  Pending_delay = parameter;
  // Negated because Bgm_fade lowers the level with a negative step: 8 here takes 0.8 dB off per
  // blank. A step of 0 starts no fade.
  Bgm_fade(-static_cast<int32_t>(step));
}

void Bgm_fade_out(uint16_t step) {
  Current_music = 0xFFFF;
  Bgm_fade(-static_cast<int32_t>(step));
}

// ---- saved vehicle status ----

void Ride_status_save(int n) { hook::Pchr_ride_status_get(n & 1, &Saved_ride[n & 1]); }
// The mask keeps the index at 0 or 1, so 2 refers to the first player again.
void Ride_status_restore(int n) { hook::Pchr_ride_status_set(n & 1, &Saved_ride[n & 1]); }
void Ride_status_save_kind(int n, uint8_t kind) { hook::Pchr_ride_kind_status(kind, &Saved_ride[n & 1]); }
uint8_t Ride_saved_kind(int n) { return Saved_ride[n & 1].kind; }
uint8_t Ride_saved_kind2(int n) { return Ride_saved_kind(n); }

// ---- stage panel ----

void Stage_panel_on() { Stage_panel_flag = 1; }
void Stage_panel_off() {
  Fix_fill(354, 255, 18, 10);
  Stage_panel_flag = 0;
}

// ---- the spawn script's tasks ----

namespace {

// One layout read by three tasks. The first word is a delay for DEMO_NEXT_TASK, the time to add
// for Time_add_task and the fade step for Bgm_fade_task.
struct DEMO_NEXT_WORK {
  int16_t delay;
  int16_t areaStep;
};

int16_t firstParameter(TASK* task) { return Task_work<DEMO_NEXT_WORK>(task)->delay; }

}  // namespace

const STAGE_ENEMY_TASK Stage_enemy_tasks[3] = {{0xDB, Time_add_task}, {0xDC, Bgm_fade_task}, {0xDD, DEMO_NEXT_TASK}};

void Time_add_task(TASK* task) {
  Time_add(static_cast<uint16_t>(firstParameter(task)));
  Task_exit(task);
}

void Bgm_fade_task(TASK* task) {
  Bgm_fade_out(static_cast<uint16_t>(firstParameter(task)));
  Task_exit(task);
}

void DEMO_NEXT_TASK(TASK* task) {
  DEMO_NEXT_WORK* w = Task_work<DEMO_NEXT_WORK>(task);
  // The old value is tested, so a delay of 0 lets one call pass and acts on the second; a delay of
  // 3 acts on the fifth.
  const int16_t old = w->delay--;
  if (old >= 0) return;
  Play_stop();
  int16_t x1, y1, x2, y2;
  uint16_t mask;
  Player_screen_pos(&x1, &y1, &x2, &y2, &mask);
  // The wipe centres on the first player, or on the second when that one is alone in play.
  Wipe_center_set(x1, y1);
  // A step of zero or less counts as 1, so the task never stays in the area. From area 4 a step of
  // 2 leads to area 6.
  const int16_t step = w->areaStep <= 0 ? 1 : w->areaStep;
  Area_to_enter = static_cast<uint16_t>((Stage_work()->areaNumber + (step & 0xFF)) & 0xFF);
  // The branch is recorded on leaving area 15 or 16; other areas leave it as it was.
  if (Game_Work.area == 15) Route_branch = 0;
  if (Game_Work.area == 16) Route_branch = 1;
  Task_exit(task);
}

// Resets variables alone: no hook is called and no task is killed. Pit_line_off and the shuffled
// name tables keep their values.
void Stage_state_reset() {
  Stage_to_play = 0;
  Area_to_enter = 0;
  Stage_kind_flags = Stage_flags = 0;
  Current_music = Pending_music = Pending_delay = 0;
  Saved_ride[0] = Saved_ride[1] = RIDE_STATUS{};
  Clear_value = 0;
  Wipe_center_x = 160;
  Wipe_center_y = 120;
  std::fill(std::begin(Eset_buffer), std::end(Eset_buffer), uint8_t{0});
  Loaded_eset = 0;
  Final_demo_flag = Route_branch = 0;
  Players_in_play_mask = 0;
}

// ---- tables ----

const char* Eset_name(uint16_t n) {
  static constexpr const char* kNames[] = {
      "",
      "eset_0101.bin",
      "eset_0102.bin",
      "eset_0103.bin",
      "eset_0104.bin",
      "eset_0105.bin",
      "eset_0201.bin",
      "eset_0202.bin",
      "eset_0203.bin",
      "eset_0204.bin",
      "eset_0301.bin",
      "eset_0302.bin",
      "eset_0303.bin",
      "eset_0304.bin",
      "eset_0305.bin",
      "eset_0306.bin",
      "eset_0401.bin",
      "eset_0402.bin",
      "eset_0403.bin",
      "eset_0404.bin",
      "eset_0501.bin",
      "eset_0502.bin",
      "eset_0503.bin",
      "eset_0504.bin",
      "eset_0505.bin",
      "eset_0506.bin",
  };
  // A number past the list gives the same empty name as 0, so callers get a valid string for any
  // number.
  return n < std::size(kNames) ? kNames[n] : "";
}

void Demo_player_pair(uint8_t stage, uint8_t area, uint16_t pair[2]) {
  // Stages 6, 7 and 8 use demos 0, 1 and 2; any other stage falls back to demo 0.
  const uint32_t demo = stage >= 6 && stage - 6 <= 2 ? stage - 6u : 0u;
  Demo_Player_Table(demo, area, pair);
}

// The root task Head and its frame, the vertical-blank routine and the long waits.
#include "game/core/frame.h"

#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/debugpage.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/core/task.h"
#include "game/core/textlayer.h"
#include "glue/frameshell.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"

// Runs the game's main loop one frame at a time and keeps time and credits for it. Head's step
// closes the lists the other tasks filled, draws them through Frame_draw, reads input, then clears
// the lists for the next pass round the task ring. Vertical blanks go through Game_vsync, which
// counts them, refreshes the credits and serves start requests and sound; Frame_draw waits on that
// count to hold the frame rate. A coin error found during a blank is only recorded there, and
// Frame_task halts on it before its next draw. Frame_task_init must run first, because Frame_draw
// expects a frame already begun.
uint16_t Frame_counter = 0;
uint8_t Vsync_counter = 0;
uint8_t Vsync_guard = 0;
uint32_t Coin_error = 0;
uint32_t Credit_words[2] = {0, 0};
SxaCoinInfo Coin_info{};

namespace {

bool playingScene() { return Scene_kind == 15 || Scene_kind == 99; }

// A fade to full black hides the world.
bool layersOffScreen() { return Pal_fade_offset[0] < -247 && Pal_fade_offset[1] < -247 && Pal_fade_offset[2] < -247; }

void coinErrorScreen() {
  if (njIsDrawSuspended()) return;
  njBeginFrame();
  njSetBackgroundColor(0, 0, 0);
  njSetTextSize(8);
  njSetTextColor(0xFFC0C0C0);
  njDrawMenuText(15, 16, "COIN ERROR");
  endFrame();
}

// Keeps the last two decimal digits: 37 gives 0x37, and 123 gives 0x23.
uint32_t bcd(uint8_t count) { return static_cast<uint32_t>((count / 10 % 10) << 4 | count % 10); }

// A player's credits: the count in BCD and, when a fraction is pending, the
// fraction (numerator, denominator) 16 bits higher.
uint32_t playerCredits(int player) {
  // Record layout: whole credits, numerator, denominator. Three credits and 1/2 give 0x00210003; a
  // zero numerator leaves the upper half 0.
  uint8_t record[3];
  sxaGetPlayerCredits(player, record);
  uint32_t value = bcd(record[0]);
  if (record[1]) value |= static_cast<uint32_t>(record[1] | record[2] << 4) << 16;
  return value;
}

void creditWordsShared() {
  const uint32_t value = Coin_info.freePlay ? 0x99 : playerCredits(0);
  Credit_words[0] = Credit_words[1] = value;
}

void creditWordsSplit() {
  uint32_t value = 0x9999;
  if (!Coin_info.freePlay) {
    const uint32_t p1 = playerCredits(0), p2 = playerCredits(1);
    // From the low byte up: credits of player 1, credits of player 2, fraction of player 1,
    // fraction of player 2. Player 1 with 3 and 1/2 and player 2 with 12 give 0x00211203.
    value = (p1 & 0xFF) | (p2 & 0xFF) << 8 | (p1 >> 16 & 0xFF) << 16 | (p2 >> 16 & 0xFF) << 24;
  }
  Credit_words[0] = Credit_words[1] = value;
}

void statisticsText() {
  const TASK_POS& p1 = Player_Tasks[0].pos;
  const uint8_t* g = Spawn_group_counts;
  Fix_printf(1, 2, 3, "PROCESS:%3x FREE:%2x ZOMBIE:%2x", Vsync_counter, Task_free_count, Task_idle_count);
  Fix_printf(1, 3, 3, "EC(%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x)", g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
  // The masks cut each value to its field's width, so a negative position cannot push the rest of
  // the line along.
  Fix_printf(1, 4, 3, "EB(%02x,%02x,%02x,%02x) P1(%03x,%03x)", g[8], g[9], g[10], g[11], (p1.absX >> 16) & 0xFFF,
             (p1.absY >> 16) & 0xFFF);
  Fix_printf(1, 5, 3, "VIEW(%04x,%04x) SCROLL: %04x", (Camera_x >> 16) & 0xFFFF, (Camera_y >> 16) & 0xFFFF,
             (Game_Work.stageProgress >> 16) & 0xFFFF);
}

}  // namespace

void Frame_task_init(TASK* task) {
  task->name = "Head";
  Frame_counter = 0;
  Task_work<HEAD_WORK>(task)->frameCounter = 0;
  Debug_state_reset();
  // Frame_draw ends one frame and begins the next, so the first one has to be opened here.
  njBeginFrame();
  task->step = Frame_task;
  Frame_task(task);
}

void Frame_task(TASK* task) {
  if (gCoreHooks.Ring_pass_done) gCoreHooks.Ring_pass_done();
  Pal_step();
  Sprite_list_close();
  if (playingScene()) Bg_frame_steps();
  Draw_layer_frame_clear();
  Pal_upload();
  if (Coin_error == 255) Error_halt(15, 16, "COIN ERROR", nullptr);
  Frame_draw();
  // Zeroed only after the draw, so blanks that pass while the other tasks run count towards the
  // next frame's wait, and the statistics line can still show the old count.
  Vsync_counter = 0;
  Task_idle_count = 0;
  Pad_read();
  // With the debug switch, a debug key holds the ring here while it lasts.
  Debug_pause_serve();
  Start_poll();
  Start_requests_close();
  // Counted after the pause has let go, so a held frame adds one however long it was held.
  ++Frame_counter;
  ++Task_work<HEAD_WORK>(task)->frameCounter;
  Pos_stamp_toggle();
  // The lists stay filled until here because the pause keeps drawing the held frame.
  Sprite_list_reset();
  Debug_queues_clear();
}

void Frame_draw() {
  const bool playing = playingScene();
  // Blanks per frame: 2 in a playing scene, 1 elsewhere or with debug bit 17. The closing loop
  // only tops up, so a pass that already took 2 blanks waits for no more.
  const int needed = playing && !(Debug_flags & (1u << 17)) ? 2 : 1;
  emulatedVBlank();

  Debug_stats_draw();
  if (Screen_white) {
    njSetBackgroundColor(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    Overlay_final_passes();
  } else if (playing) {
    if (Task_alive(&Head) && (Debug_flags & 1)) statisticsText();
    njSetBackgroundColor(
        static_cast<uint32_t>(Bg_colors[0]) << 24 | Bg_colors[1] << 16 | Bg_colors[2] << 8 | Bg_colors[3], 0, 0);
    // A full fade skips the world layers only; the overlay passes and the text layer are still
    // drawn.
    if (!layersOffScreen()) {
      if (!(Debug_flags & (1u << 29))) Bg_draw_back();
      Sprite_list_draw();
      Bg_draw_front();
      Debug_lines_draw();
      Debug_boxes_draw();
      Color_quads_draw();
    }
    Overlay_first_pass();
    Overlay_final_passes();
  } else {
    if (Menu_sprite_switch == 1 && !layersOffScreen()) hook::MenuSprite_draw_frame();
    Overlay_first_pass();
  }
  if (!(Debug_flags & (1u << 30)) || Fix_force) Fix_draw();
  endFrame();
  sxaCoinFrameUpdate();
  njSetFrameLevel((Debug_flags & (1u << 27)) ? 0 : 255);
  // The next frame is opened at once, so it is already begun when the tasks of the next pass run.
  njBeginFrame();
  sxaInputFrameUpdate();
  if (playing) Bg_tex_updates();
  Bg_frame_stream();
  Stream_step();

  while (Vsync_counter < needed) emulatedVBlank();
}

void Game_vsync() {
  // A nested call returns before counting or serving anything, so a blank arriving inside this
  // routine is dropped.
  if (Vsync_guard & 0x80) return;
  Vsync_guard |= 0x80;
  // The byte wraps from 255 to 0 and is put back to 255; without this a very long pass would look
  // like a short one to Frame_draw's wait.
  if (++Vsync_counter == 0) Vsync_counter = 255;
  if (Cabinet_flag != 255) Credit_update();
  Start_requests_serve();
  Snd_vsync();
  sndVSyncService();
  Vsync_guard = 0;
}

// Clears the guard too, so the next Game_vsync is accepted even if bit 7 was still set.
void Vsync_reset() {
  Vsync_counter = 0;
  Vsync_guard = 0;
}

void Frame_count_reset() {
  Frame_counter = 0;
  Task_work<HEAD_WORK>(&Head)->frameCounter = 0;
}

// Only an exit request of -1 gives 0. With a coin error the error screen is redrawn instead and
// the wait goes on.
uint8_t Frame_service() {
  if (Coin_error == 255) {
    coinErrorScreen();
    return 255;
  }
  if (sxaGetExitRequest() == -1) return 0;
  sxaCoinFrameUpdate();
  njAfterFrame();
  sxaInputFrameUpdate();
  return 255;
}

uint8_t Credit_update() {
  sxaReadCoinInputs();
  sxaGetCoinInfo(&Coin_info);
  // On an error the credit words keep their last values, and no coin is reported.
  if (sxaCheckCoinError()) {
    Coin_error = 255;
    coinErrorScreen();
    return 0;
  }
  const int coins = sxaGetInsertedCoins();
  if (coins == 1 || coins == 2) {
    Game_start_request();
    Se_req(48, 0);
  }
  if (Coin_info.perSide)
    creditWordsSplit();
  else
    creditWordsShared();
  return 255;
}

// Tested in order of priority: free play hides the credit fields, and creditsByte wins over
// credits.
uint8_t Coin_info_state() {
  if (Coin_info.freePlay) return 6;
  if (Coin_info.creditsByte) return 5;
  return Coin_info.credits ? 4 : 0;
}

// Bits 0 and 1 mark the players whose flag is set; 8 marks a counter running without a flag. 8 is
// returned when just one player has a counter and neither has a flag. Otherwise the final mask
// drops it: a counter on player 1 and a flag on player 2 make 10, returned as 2, and counters on
// both give 0.
uint8_t Coin_player_state() {
  if (Coin_info.freePlay) return 6;
  uint8_t a = 0;
  for (int i = 0; i < 2; ++i) {
    const SxaCoinPlayer& p = Coin_info.players[i];
    if (p.flag) {
      a |= static_cast<uint8_t>(1u << i);
    } else if (p.counter) {
      if (i == 1 && a == 0) return 8;
      a |= 8;
    } else if (a == 8) {
      return 8;
    }
  }
  return a & 3;
}

uint8_t Pchr_ride_active(int n) {
  // Starts zeroed, so the answer is 0 if the hook writes nothing.
  RIDE_STATUS status{};
  hook::Pchr_ride_status_get(n, &status);
  return status.kind ? 255 : 0;
}

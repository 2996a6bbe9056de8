// Screen_hooks_install: the core's slots and enemy ids that the screens own.
#include "game/screen/screen_hooks.h"

#include <cstring>

#include "game/core/hooks.h"
#include "game/core/shared.h"
#include "game/screen/allover.h"
#include "game/screen/banner.h"
#include "game/screen/charsel.h"
#include "game/screen/clear_tally.h"
#include "game/screen/logos.h"
#include "game/screen/menutex.h"
#include "game/screen/middleware_logo.h"
#include "game/screen/name_entry.h"
#include "game/screen/ranking.h"
#include "game/screen/scene.h"
#include "game/screen/score_rank.h"
#include "game/screen/select.h"
#include "game/screen/staff_roll.h"
#include "game/screen/stage_bonus.h"
#include "game/world/spawn.h"

namespace {

// The table is filled again at every start of the call table; the rows of
// the subsystems installed before the screens come first.
void (*gEarlierAnimCalls)() = nullptr;

// Chains instead of replacing: the rows of whatever held the slot before go in first, then the
// bonus rows are added. With no earlier function saved, the bonus rows are the whole result.
void registerAnimCalls() {
  if (gEarlierAnimCalls) gEarlierAnimCalls();
  Bonus_anim_calls_register();
}

}  // namespace

void Screen_hooks_install() {
  // Makes a second install harmless. Without the test, the slot's own registerAnimCalls would be
  // saved as the earlier function, and the next registration would call itself without end.
  if (gCoreHooks.Anim_calls_register != registerAnimCalls) {
    gEarlierAnimCalls = gCoreHooks.Anim_calls_register;
    gCoreHooks.Anim_calls_register = registerAnimCalls;
  }
  gCoreHooks.Scene_exec = Scene_exec;
  gCoreHooks.Scene_init_list = Scene_init_list;
  gCoreHooks.Scene_reset_all = Scene_reset_all;
  gCoreHooks.MenuSprite_draw_frame = MenuSprite_draw_frame;
  gCoreHooks.Ranking_load = Ranking_load;
  gCoreHooks.Name_entry_clear = Name_entry_clear;
  gCoreHooks.Rank_name_entry_make = Name_entry_make;
  // Stores the player's score and character first, because Ranking_place_check takes no arguments
  // and is called on the results as they then stand. Its 16-bit answer holds player 0's place in
  // the high byte and player 1's in the low byte: 0x0305 gives 3 for n = 0 and 5 for n = 1. The
  // mask keeps n inside the two-player array.
  gCoreHooks.Ranking_player_place = [](int n, const uint8_t* score, uint8_t character) -> uint8_t {
    PLAYER_RESULT& r = Player_results[n & 1];
    std::memcpy(r.score, score, sizeof r.score);
    r.character = character;
    const uint16_t places = Ranking_place_check();
    return static_cast<uint8_t>((n & 1) ? places & 0xFF : places >> 8);
  };
  gCoreHooks.Ranking_player_register = [](int n) { Ranking_register(&Player_results[n & 1]); };
  // An n other than 0 or 1 answers 0 instead of reading outside the array.
  gCoreHooks.Pick_choice = [](int n) -> uint8_t { return n == 0 || n == 1 ? Pick_choice[n] : 0; };
  gCoreHooks.Play_mode = [] { return static_cast<uint32_t>(Play_mode); };
  gCoreHooks.Play_mode_set = [](uint32_t mode) { Play_mode = static_cast<int32_t>(mode); };
  gCoreHooks.Mission_Complete_Task = Mission_Complete_Task;
  gCoreHooks.STAGE_BONUS_TASK = STAGE_BONUS_TASK;
  Allover_result_task = ALL_CLEAR_RESULT_TASK;
  Enemy_task_register(kBannerStartEnemyId, Mission_Start_Task);
  // No part of the game turns the front-end sprites off.
  Menu_sprite_switch = 1;
}

// A screen that gains state which lasts between frames needs its own reset called here, or one
// test's leftovers reach the next.
void Screen_state_reset() {
  Scene_state_reset();
  Select_state_reset();
  Char_select_state_reset();
  Logos_state_reset();
  Score_rank_state_reset();
  Ranking_state_reset();
  All_over_state_reset();
  Staff_roll_state_reset();
  Sound_logo_state_reset();
  MenuTex_reset();
}

// Player_hooks_install: the core's player slots and the players' animation-call rows.
#include "game/player/player_hooks.h"

#include "game/core/hooks.h"
#include "game/player/player_beam.h"
#include "game/player/player_bullet.h"
#include "game/player/player_death.h"
#include "game/player/player_effects.h"
#include "game/player/player_entry.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_flight.h"
#include "game/player/player_grab.h"
#include "game/player/player_grenade.h"
#include "game/player/player_hud.h"
#include "game/player/player_pad.h"
#include "game/player/player_popup.h"
#include "game/player/player_rocket.h"
#include "game/player/player_seat.h"
#include "game/player/player_services.h"
#include "game/player/player_shot.h"
#include "game/player/player_special.h"
#include "game/player/player_trace.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/item_links.h"
#include "game/world/map_regs.h"

namespace player {

namespace {

void (*gEarlierAnimCalls)() = nullptr;

// The players' rows of the animation-call table, one line per file that
// supplies some, after the rows of the subsystems installed before.
void registerAnimCalls() {
  if (gEarlierAnimCalls) gEarlierAnimCalls();
  Player_effect_anim_calls();
  Player_shot_anim_calls();
  Player_beam_anim_calls();
  Player_special_anim_calls();
}

}  // namespace

void Player_hooks_install() {
  if (gCoreHooks.Anim_calls_register != registerAnimCalls) {
    gEarlierAnimCalls = gCoreHooks.Anim_calls_register;
    gCoreHooks.Anim_calls_register = registerAnimCalls;
  }
  gCoreHooks.Player_gauge = Player_gauge;
  gCoreHooks.Player_gauge_timer = Player_gauge_timer;
  gCoreHooks.Player_gauge_add = Player_gauge_add;
  gCoreHooks.Player_ready_check = Player_ready_check;
  gCoreHooks.Player_control_Task = Player_control_Task;
  // The set pieces' entry points are the stage's own.
  gCoreHooks.Player_reset_both = [] {
    Player_reset_both();
    Player_entry_points_clear();
  };
  gCoreHooks.Player_restart_both = Player_restart_both;
  gCoreHooks.Player_reset = Player_reset;
  gCoreHooks.Player_lock_both = Player_lock_both;
  gCoreHooks.Player_exit_walk = Player_exit_walk;
  gCoreHooks.Player_unlock_both = Player_unlock_both;
  gCoreHooks.Player_time_up_both = Player_time_up_both;
  gCoreHooks.Pad_override_clear = Pad_override_clear;
  gCoreHooks.Player_grab_reset = Player_grab_reset;
  // The entries seat, seize and hop through the seat states; the ejection and
  // the hops hand over to the descents and flight.
  gEntryLinks.Player_ride = Player_ride;
  gEntryLinks.Player_seized = Player_seized;
  gEntryLinks.Player_hop_high = Player_hop_high;
  gSeatLinks.Player_eject_descent = Player_eject_descent;
  gSeatLinks.Player_fly_reenter = Player_fly_reenter;
  gCoreHooks.Ring_pass_done = Player_trace_pass;
  gCoreHooks.Player_entry_start = Player_entry_start;
  gCoreHooks.Player_entry_idle = Player_entry_idle;
  gCoreHooks.Player_playing_mask = Player_playing_mask;
  gCoreHooks.Character_pick_free = Character_pick_choice;
  gCoreHooks.Clone_character_pick = Clone_character_pick;
  gCoreHooks.Hud_show = Hud_show;
  gCoreHooks.Hud_hide = Hud_hide;
  gCoreHooks.Hud_word = Hud_word;
  gCoreHooks.Hud_time_draw = Hud_time_draw;
  gCoreHooks.Popup_text = Popup_text;
  gCoreHooks.Laser_reset = Laser_reset;
  // The likeness banks' variant byte, which the characters leave at 0: bank 93 streams for 93-96.
  gCoreHooks.Player_variant = [] { return uint8_t{0}; };
  gCoreHooks.Laser_sound_step = Laser_sound_step;
  Player_shot_task_set(0, Pshot_default);
  Player_shot_task_set(2, Pshot_blast);
  Player_shot_task_set(3, Pshot_rocket);
  Player_shot_task_set(4, Pshot_flame);
  Player_shot_task_set(5, Pshot_rapid);
  Player_shot_task_set(7, Pshot_blast_large);
  Player_shot_task_set(8, Pshot_rocket_strong);
  Player_shot_task_set(9, Pshot_flame_alt);
  Player_shot_task_set(10, Pshot_rapid_strong);
  Player_shot_task_set(12, Pshot_homing);
  Player_shot_task_set(13, Pshot_runner);
  Player_shot_task_set(14, Pshot_bounder);
  Player_shot_task_set(15, Pshot_shell);
  Player_shot_task_set(16, Pshot_default);
  Player_shot_task_set(17, Pshot_default);
  Player_shot_task_set(18, Pshot_rapid);
  Player_shot_task_set(19, Pshot_burst);
  gPlayerDeathLinks.P_PIRANHA_GEN_TASK = P_PIRANHA_GEN_TASK;
  gPlayerDeathLinks.P_GOLD_DEATH_COIN_TASK = P_GOLD_DEATH_COIN_TASK;
  // The sprite renderer asks in the middle of a step: the mover's collision
  // registers stay as they were.
  gCoreHooks.Water_surface_below = [](TASK* task, int32_t* x, int32_t* y) {
    const MAP_REGS saved = Map_regs;
    const uint8_t r = Water_surface_below(task, x, y);
    Map_regs = saved;
    return r;
  };

  // The items' grants, repair, pop-ups and air drag; the body lands later.
  gPlayerServices.Player_give_weapon = [](int n, int kind) {
    return Player_give_weapon(n, static_cast<uint8_t>(kind));
  };
  gPlayerServices.Player_bomb_give = [](int n, int kind) { return Player_bomb_give(n, static_cast<uint8_t>(kind)); };
  gPlayerServices.Player_bomb_add = [](int n, int count, int* kind) {
    uint8_t k = 0;
    const uint8_t r = Player_bomb_add(n, static_cast<uint8_t>(count), &k);
    *kind = k;
    return r;
  };
  gPlayerServices.Player_ammo_add = [](int n, int count) { return Player_ammo_add(n, static_cast<int16_t>(count)); };
  gPlayerServices.Player_repair = [](int n, int amount) { return Player_repair(n, static_cast<int16_t>(amount)); };
  gPlayerServices.Player_weapon_get = [](int n) -> int { return Player_weapon_of(n); };
  gPlayerServices.Player_body_get = Player_body_of;
  gPlayerServices.Popup_score = Popup_score_task;
  gPlayerServices.Popup_counter_reset = Popup_counter_clear;
  gPlayerServices.Obj_air_drag = Air_drag;
}

}  // namespace player

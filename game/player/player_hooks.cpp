#include "game/player/player_hooks.h"

#include "game/core/hooks.h"
#include "game/player/player_pad.h"
#include "game/player/player_services.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"

namespace player {

void Player_hooks_install() {
  gCoreHooks.Player_gauge = Player_gauge;
  gCoreHooks.Player_gauge_timer = Player_gauge_timer;
  gCoreHooks.Player_gauge_add = Player_gauge_add;
  gCoreHooks.Player_ready_check = Player_ready_check;
  gCoreHooks.Player_control_Task = Player_control_Task;
  gCoreHooks.Player_reset_both = Player_reset_both;
  gCoreHooks.Player_restart_both = Player_restart_both;
  gCoreHooks.Player_reset = Player_reset;
  gCoreHooks.Player_lock_both = Player_lock_both;
  gCoreHooks.Player_unlock_both = Player_unlock_both;
  gCoreHooks.Player_time_up_both = Player_time_up_both;
  gCoreHooks.Pad_override_clear = Pad_override_clear;
}

}  // namespace player

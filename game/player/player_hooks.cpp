#include "game/player/player_hooks.h"

#include "game/core/hooks.h"
#include "game/player/player_work.h"

namespace player {

void Player_hooks_install() {
  gCoreHooks.Player_gauge = Player_gauge;
  gCoreHooks.Player_gauge_timer = Player_gauge_timer;
  gCoreHooks.Player_gauge_add = Player_gauge_add;
}

}  // namespace player

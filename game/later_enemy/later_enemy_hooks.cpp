// The later enemies' registrations through the enemy layer.
#include "game/later_enemy/later_enemy_hooks.h"

#include "game/enemy/enemy_state.h"
#include "game/later_enemy/tk252.h"

namespace later_enemy {

void Later_enemy_hooks_install() {
  enemy::Enemy_folder_install(nullptr, 0, nullptr);
  Tk252_install();
}

}  // namespace later_enemy

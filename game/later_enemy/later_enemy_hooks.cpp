// The later enemies' registrations through the enemy layer.
#include "game/later_enemy/later_enemy_hooks.h"

#include "game/enemy/enemy_state.h"
#include "game/later_enemy/ouen_baz.h"
#include "game/later_enemy/ouen_hei.h"
#include "game/later_enemy/ouen_shi.h"
#include "game/world/debug_spawn.h"

namespace later_enemy {

namespace {

void registerCalls() {
  OuenShi_calls_register();
  Ouen_hei_calls_register();
}

constexpr enemy::EnemyKind kKinds[] = {{0x84, 96, Ouen_Hei_Task}};

}  // namespace

void Later_enemy_hooks_install() {
  // The allies the last boss's reinforcement makes: debug rows only.
  Debug_enemy_register(82, OuenShi_Up_Task);
  Debug_enemy_register(83, OuenBaz_Up_Task);
  Debug_enemy_register(97, Ouen_Korosu_Tama_Task);
  enemy::Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
}

}  // namespace later_enemy

// The bosses' registrations: their ids over the stand-in, debug rows and animation-call rows.
#include "game/boss/boss_hooks.h"

#include "game/boss/boss01.h"
#include "game/boss/boss_kit.h"
#include "game/enemy/enemy_state.h"

namespace boss {

namespace {

void registerCalls() { Boss01_calls_register(); }

constexpr enemy::EnemyKind kKinds[] = {
    {kBoss01Id, 18, Boss01_task},
};

}  // namespace

void Boss_hooks_install() {
  Boss_kit_install();
  Boss01_install();
  enemy::Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
}

}  // namespace boss

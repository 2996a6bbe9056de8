#include "game/soldier/soldier_hooks.h"

#include "game/core/hooks.h"
#include "game/player/player_death.h"
#include "game/soldier/soldier_death.h"

namespace soldier {

namespace {

// The table is filled again at every start of the call table; the rows of
// the subsystems installed before the soldiers come first.
void (*gEarlierAnimCalls)() = nullptr;

void registerAnimCalls() {
  if (gEarlierAnimCalls) gEarlierAnimCalls();
  Hei_anim_calls_register();
}

}  // namespace

// Each soldier file adds its registrations here as it lands; until then the
// event tables' soldier ids keep logging that they are not built.
void Soldier_hooks_install() {
  if (gCoreHooks.Anim_calls_register != registerAnimCalls) gEarlierAnimCalls = gCoreHooks.Anim_calls_register;
  gCoreHooks.Anim_calls_register = registerAnimCalls;
  player::gPlayerDeathLinks.P_Chisibuki_make = P_Chisibuki_make;
}

}  // namespace soldier

#include "game/soldier/soldier_hooks.h"

namespace soldier {

// Each soldier file adds its registrations here as it lands; until then the
// event tables' soldier ids keep logging that they are not built.
void Soldier_hooks_install() {}

}  // namespace soldier

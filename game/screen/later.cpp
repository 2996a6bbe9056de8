/*
 * Three screen entry points share one helper, which logs on the first call for each and hands
 * Scene_next state 0 with an empty list; the per-screen flags hold until the reset clears them.
 */
#include "game/screen/later.h"

#include "game/screen/scene.h"
#include "glue/kit_misc.h"

namespace {

enum Later { kStaffRoll, kAllOver, kAdxLogo, kLater };
bool gLogged[kLater];
MENU_SPRITE gEmpty[1];

int32_t endAtOnce(Later which, const char* name) {
  if (!gLogged[which]) {
    gLogged[which] = true;
    logPrintf("%s not built\n", name);
  }
  return Scene_next(0, gEmpty);
}

}  // namespace

int32_t Scene_staff_roll() { return endAtOnce(kStaffRoll, "Scene_staff_roll"); }
int32_t Scene_all_over() { return endAtOnce(kAllOver, "Scene_all_over"); }
int32_t Scene_adx_logo() { return endAtOnce(kAdxLogo, "Scene_adx_logo"); }
void Adx_logo_leave() {}

void Later_state_reset() {
  for (bool& l : gLogged) l = false;
}

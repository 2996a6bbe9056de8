#include "game/screen/middleware_logo.h"

#include "game/data/menu_data.h"
#include "game/screen/logos.h"
#include "game/screen/scene.h"

MENU_SPRITE Adx_logo_list[kMenuHideCap + 1];

namespace {

LOGO gAdx;

}  // namespace

// The same fade and counters as the publisher's logo; the input is not read.
int32_t Scene_adx_logo() { return Logo_screen(gAdx, Adx_logo_list, kListAdxLogo); }

void Adx_logo_leave() { gAdx.state = Scene_next(gAdx.state, Adx_logo_list); }

void Adx_logo_state_reset() {
  gAdx = LOGO{};
  Adx_logo_list[0] = MENU_SPRITE{};
}

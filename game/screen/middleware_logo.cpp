// The sound middleware's logo screen (scene code 18) and its leave step.
#include "game/screen/middleware_logo.h"

#include "game/data/menu_data.h"
#include "game/screen/logos.h"
#include "game/screen/scene.h"

MENU_SPRITE Sound_logo_list[kMenuHideCap + 1];

namespace {

LOGO gSoundLogo;

}  // namespace

// The same fade and counters as the publisher's logo; the input is not read.
int32_t Scene_adx_logo() { return Logo_screen(gSoundLogo, Sound_logo_list, kListSoundLogo); }

void Adx_logo_leave() { gSoundLogo.state = Scene_next(gSoundLogo.state, Sound_logo_list); }

void Sound_logo_state_reset() {
  gSoundLogo = LOGO{};
  Sound_logo_list[0] = MENU_SPRITE{};
}

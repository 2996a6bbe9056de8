// The alien families' ids, debug rows and animation-call rows.
#include "game/alien/alien_hooks.h"

#include "game/alien/ally_stand_in.h"
#include "game/alien/mars.h"
#include "game/alien/ogro.h"
#include "game/alien/ogroa.h"
#include "game/alien/ogrob.h"
#include "game/enemy/enemy_state.h"

namespace alien {

namespace {

// Hands the enemy layer one table of ids, debug rows and task entries, together with a callback
// that registers four families' animation calls.
void registerCalls() {
  Ogroa_calls_register();
  Ogrob_calls_register();
  Ogro_calls_register();
  Mars_calls_register();
}

constexpr enemy::EnemyKind kKinds[] = {
    {0x79, 127, Ogro_Task},
    {0xaf, 128, Ogro_Ouen_Task},
    {0x7a, 119, Ogroa_Task},
    {0x7b, 120, Ogroa_Gold_Task},
    {0x7c, 125, Ogrob_Task},
    {0x93, 137, Mars_Task},
    {kAllyStandInId, -1, Ally_stand_in_Task},
};

}  // namespace

void Alien_hooks_install() {
  Ogrob_rows_install();
  // The count comes from the table itself, so a row added to kKinds needs no second edit here.
  enemy::Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls);
}

}  // namespace alien

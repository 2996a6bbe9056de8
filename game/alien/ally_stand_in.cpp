// The players' allies' stand-in: a players'-side body for the hunter to hunt.
#include "game/alien/ally_stand_in.h"

#include "game/alien/alien_common.h"
#include "game/core/geo_helpers.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"

namespace alien {

namespace {

// Places a body with 30 hit points on the ground and runs one step on it each frame: map check,
// hits, then the two ways it can end. The hit data and family are set before the standing state is
// entered, because that step relies on them.
const HIT_DEF kAllyBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
const int16_t kExitBox[4] = {-16, 0, 32, 32};
const enemy::EnemyFamily kAllyFamily{true, nullptr};

void standStep(TASK* t) {
  Obj_map_check(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (killed(t)) Task_exit(t);
  enemy::Enemy_off_screen_end(t, kExitBox);
}
void Ally_stand(TASK* t) { enemy::Enemy_then(t, standStep); }

}  // namespace

void Ally_stand_in_Task(TASK* t) {
  t->hitDef = &kAllyBody;
  t->hitPoints = 30;
  Obj_drop_ground(t);
  enemy::Enemy_family_set(t, &kAllyFamily);
  Enemy_enter(t, Ally_stand);
}

}  // namespace alien

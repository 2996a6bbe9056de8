// The players' allies' stand-in (id 0xea, which no enemy uses): a body of
// the players' side that stands where the spawn script puts it until it is
// killed or left behind, so that the Ogro hunter (0xaf) has something to hunt
// before the support soldiers are built. It draws nothing.
#pragma once

#include "game/core/task.h"

namespace alien {

constexpr uint16_t kAllyStandInId = 0xea;

void Ally_stand_in_Task(TASK* task);

}  // namespace alien

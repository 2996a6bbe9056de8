// What the debug pages ask of the stage flow: the stage and area to enter,
// and each stage's areas and labels (the stage flow's own, game/core/stage.h).
#pragma once

#include "game/core/stage.h"

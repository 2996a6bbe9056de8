// What the system task and the stage flow call of the text layer, the screen
// transitions and credit display, the debug pause, the pads and the sound
// requests.
#pragma once

#include "game/core/credit.h"
#include "game/core/debugpage.h"
#include "game/core/pad.h"
#include "game/core/sound.h"
#include "game/core/sys_work.h"
#include "game/core/textlayer.h"
#include "game/core/transition.h"

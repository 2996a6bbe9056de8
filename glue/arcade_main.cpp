#include "glue/arcade_main.h"

#include "engine/base/core/debug.h"

void arcadeMain() { debugPrintf("arcadeMain - the game's data did not load\n"); }

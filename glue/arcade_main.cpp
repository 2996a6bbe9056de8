// Handing the arcade game's main to the shell, and calling it.
#include "glue/arcade_main.h"

#include "engine/platform/debug.h"

namespace {
ArcadeMainFunction gArcadeMain = nullptr;
}  // namespace

void setArcadeMain(ArcadeMainFunction main) { gArcadeMain = main; }

void arcadeMain() {
  if (gArcadeMain) {
    gArcadeMain();
    return;
  }
  debugPrintf("arcadeMain - the game's data did not load\n");
}

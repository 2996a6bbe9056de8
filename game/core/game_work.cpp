// Game_Work, the work block the runtime core shares, and its settings-derived bytes.
#include "game/core/game_work.h"

// The frame stamp is never 0: a position record's stamp 0 means "never
// updated since set".
GAME_WORK Game_Work = [] {
  GAME_WORK work{};
  work.frameStamp = 1;
  return work;
}();

// The stand-ins behind world_links.h. Each answers from World_links() until
// its owner lands: the stage's clamp switches and Se_stop with the stage-flow
// work, Pad_player_held with the pads.
#include "game/world/world_links.h"

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/shared.h"
#include "game/core/task.h"

namespace {

WorldLinks& links() {
  static WorldLinks state;
  return state;
}

}  // namespace

WorldLinks& World_links() { return links(); }

void World_links_reset() {
  links() = WorldLinks{};
  Pos_clear(&Map_frame);
  for (int layer = 0; layer < 2; ++layer) Layer_reset(Layer_get(layer));
  // The camera as a stage starts it, for what the world asks of it.
  Camera_halt();
  Scroll_state.scrollFlags = 0;
  Scroll_stop_set(kNoStop, kNoStop);
  Scroll_min_set(0);
  Scroll_center_set(kNoCentre, kNoCentre);
  Game_Work.stageProgress = 0;
  // What the world reads of the stage flow: nobody in play, the time running.
  Players_in_play_mask = 0;
  Stage_flags = kStageTime;
}

uint8_t Stage_x_clamp() { return links().xClamp; }
uint8_t Stage_y_clamp() { return links().yClamp; }

uint8_t Se_stop(uint16_t number) {
  links().soundStops.push_back(number);
  return 0;
}

uint16_t Pad_player_held(int n) { return links().padHeld[n & 1]; }

// The enemy families' animation exchange around Anime_exec, and grouped drawing.
#include "game/enemy/enemy_anim.h"

#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/sprite.h"
#include "game/core/task.h"

namespace enemy {

// Lends a task's work bytes to the shared animation variables for one Anime_exec call, then takes
// the low bytes back. At most four bindings are used, and variable numbers wrap at kAnimeVars in
// both directions. The damage variable is set to 1 after the copy in, so it overrides a binding to
// the same variable. Enemy_draw_grouped runs this exchange between a sprite flush and the return
// of the task's own priority.
uint8_t Enemy_anime_exec(TASK* task, const AnimBinding& binding) {
  int32_t* vars = Game_Work.animeVars;
  const uint8_t count = binding.count < 4 ? binding.count : 4;
  for (uint8_t i = 0; i < count; ++i) {
    const AnimVar& v = binding.vars[i];
    const uint8_t byte = task->work[v.offset];
    // A byte of 0xFF goes in as -1 when signed and as 255 otherwise; if the script leaves it
    // alone, both come back as 0xFF.
    vars[v.var % kAnimeVars] = v.signedByte ? int32_t{static_cast<int8_t>(byte)} : int32_t{byte};
  }
  const bool drops = binding.damageVar >= 0 && binding.damageVar < kAnimeVars;
  if (drops) vars[binding.damageVar] = 1;
  const uint8_t ended = Anime_exec(task);
  for (uint8_t i = 0; i < count; ++i)
    task->work[binding.vars[i].offset] = static_cast<uint8_t>(vars[binding.vars[i].var % kAnimeVars]);
  if (drops && vars[binding.damageVar] == 0) task->hitDef = nullptr;
  return ended;
}

uint8_t Enemy_draw_grouped(TASK* task, uint16_t priority, const AnimBinding& binding) {
  const int16_t own = task->drawPriority;
  Sprite_list_flush(static_cast<uint16_t>(own));
  task->drawPriority = static_cast<int16_t>(priority);
  const uint8_t ended = Enemy_anime_exec(task, binding);
  task->drawPriority = own;
  return ended;
}

}  // namespace enemy

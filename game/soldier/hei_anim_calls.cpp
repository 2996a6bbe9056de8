// The animation calls of the soldier scripts: palettes, and the steering of
// a dying body.
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/soldier/hei_body.h"
#include "game/soldier/soldier_death.h"

namespace soldier {

namespace {

// The old palette is released before the new one is set, so a script that calls this repeatedly
// doesn't gather slots.
template <uint16_t kPalette>
void palette(TASK* task, AnimOperands&) {
  Pal_release(task);
  Pal_set(task, kPalette, 0);
}

// The result goes to the body's work, cut to 8 bits, and to animation variable 1, where the script
// can read it. The operand is signed: a negative one would become a very large range, -1 giving
// 65535.
void pick(TASK* task, AnimOperands& ops) {
  const int8_t n = ops.s8();
  const uint16_t value = Rand_range(static_cast<uint16_t>(n));
  Hei_work(task)->pick = static_cast<uint8_t>(value);
  Game_Work.animeVars[1] = value;
}

void passThrough(TASK* task, AnimOperands&) { task->drawFlags |= kPassThrough; }

void push(TASK* task, AnimOperands& ops) {
  const int32_t speed = Px(ops.s8());
  // The operand is in pixels and relative to the facing: 3 gives +3 when flipped and -3 when not.
  // Both speeds are set so that they agree.
  task->posLink->vx = task->groundSpeed = (task->drawFlags & kFlipX) ? speed : Neg32(speed);
}

}  // namespace

void Hei_anim_calls_register() {
  Anim_call_register(58, kOwnerSoldiers, "Hei_pal_901", 0, palette<901>);
  Anim_call_register(59, kOwnerSoldiers, "Hei_pal_532", 0, palette<532>);
  Anim_call_register(60, kOwnerSoldiers, "Hei_pal_532b", 0, palette<532>);  // row 78 runs it too
  Anim_call_register(61, kOwnerSoldiers, "Hei_pal_526", 0, palette<526>);
  Anim_call_register(62, kOwnerSoldiers, "Hei_pal_526b", 0, palette<526>);
  Anim_call_register(63, kOwnerSoldiers, "Hei_pal_545", 0, palette<545>);
  Anim_call_register(64, kOwnerSoldiers, "Hei_pal_538", 0, palette<538>);
  Anim_call_register(65, kOwnerSoldiers, "Hei_pal_2548", 0, palette<2548>);
  // The 1 is the operand count and must match what the function reads: pick and push each take one
  // signed byte, the others none.
  Anim_call_register(66, kOwnerSoldiers, "Hei_pick_rand", 1, pick);
  Anim_call_register(67, kOwnerSoldiers, "Hei_pass_through", 0, passThrough);
  Anim_call_register(68, kOwnerSoldiers, "Hei_push", 1, push);
}

}  // namespace soldier

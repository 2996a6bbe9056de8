// A player's sprite bank, its palettes and the melee probe.
#include "game/player/player_body.h"

#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/player/player_work.h"
#include "game/world/hits.h"
#include "game/world/world_links.h"

namespace player {

const uint16_t kConditionPalettes[6] = {886, 887, 4, 5, 4141, 4147};
const uint16_t kFlashPalettes[6] = {913, 914, 160, 161, 4146, 4152};

namespace {

constexpr uint16_t kSkyStretch = 0x40;
constexpr uint16_t kFirstBank = 27, kSkyFirstBank = 33;
constexpr uint8_t kNoProbeWeapon = 19;

}  // namespace

const ATTACK_DEF Player_probe_def{{-4, 0, 34, 36}, 2, 0, 6, 0, nullptr};

void Player_objset_select(TASK* task, uint8_t character) {
  const uint16_t first = (Scroll_flags() & kSkyStretch) ? kSkyFirstBank : kFirstBank;
  Obj_set(task, static_cast<uint16_t>(first + character % 6));
}

void Player_pal_load(TASK* task, const uint16_t table[6]) {
  const uint16_t number = table[Player_work(task)->character % 6];
  Pal_release(task);
  Pal_set(task, number, 0);
  // The second slot blends, so it is the task's own.
  Pal_set(task, number, 1);
  Pal_slot_fade(task->slotList[1], 0, 8);
  task->palSlot = task->slotList[0];
}

// Every condition's table gives the same palettes; the sky stretches' second
// set does too.
void Player_pal_set(TASK* task) { Player_pal_load(task, kConditionPalettes); }

void Player_melee_probe(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  w->flags_a &= static_cast<uint8_t>(~kMelee);
  w->flags_c &= static_cast<uint16_t>(~kModifierHeld);
  if (w->weapon == kNoProbeWeapon) return;
  if (w->posture != 1 && w->posture != 2 && w->posture != 5) return;
  if (Hit_attack(task, &Player_probe_def)) w->flags_a |= kMelee;
}

}  // namespace player

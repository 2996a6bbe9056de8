// Playing a player's motions through the motion map and rows, and the body and upper-body frame steps.
#include "game/player/player_anim.h"

#include "game/core/game_work.h"
#include "game/core/render.h"
#include "game/core/sprite.h"
#include "game/data/objdata.h"
#include "game/data/player_motion.h"
#include "game/player/player_work.h"

namespace player {

namespace {

// Speeds are relative to 256, so 512 plays a script at twice the normal rate.
constexpr int16_t kNormalSpeed = 256;
constexpr int16_t kFastSpeed = 512;

// Character 4's quick motions when chosen by condition.
bool fastMotion(uint8_t character, uint16_t m) {
  // The ranges are inclusive: motion 35 is quick for character 4, 36 is not. Other characters
  // leave here at the normal speed.
  if (character != 4) return false;
  return (m >= 32 && m <= 35) || (m >= 113 && m <= 124) || (m >= 163 && m <= 164) || (m >= 185 && m <= 190);
}

// Starts a motion on the given state, so one path serves both the body and the upper body. A
// motion without an animation still initialises the state, with kNoScript, so the previous script
// does not run on. The state is given the motion number, not the animation number.
void play(TASK* task, TASK_ANIME* state, uint16_t motion, int16_t speed) {
  const uint16_t a = Player_motion_of(task, motion);
  const auto* table = static_cast<const OBJ_ANIME_TABLE*>(task->animTable);
  Anime_state_init(state, a == kNoMotionAnim ? kNoScript : Obj_anime_script(table, a), speed, motion);
}

void byCond(TASK* task, TASK_ANIME* state, uint32_t row) {
  // The row is resolved first because the speed depends on the motion it yields, not on the row.
  const uint16_t m = Player_row_motion(task, row);
  play(task, state, m, fastMotion(Player_work(task)->character, m) ? kFastSpeed : kNormalSpeed);
}

// The saved script variables 1, 0, 2 and 5 at anim_vars 1-4; 0 and 5 signed.
void varsLoad(const PLAYER_WORK* w) {
  // The script variables are shared by all tasks, so a player's own are loaded before a script
  // runs and stored after it. The order is crossed: anim_vars[2] goes to variable 0. A byte of
  // 0xFF there loads as -1 and is stored back as 0xFF.
  int32_t* v = Game_Work.animeVars;
  v[1] = w->anim_vars[1];
  v[0] = static_cast<int8_t>(w->anim_vars[2]);
  v[2] = w->anim_vars[3];
  v[5] = static_cast<int8_t>(w->anim_vars[4]);
}
void varsStore(PLAYER_WORK* w) {
  const int32_t* v = Game_Work.animeVars;
  w->anim_vars[1] = static_cast<uint8_t>(v[1]);
  w->anim_vars[2] = static_cast<uint8_t>(v[0]);
  w->anim_vars[3] = static_cast<uint8_t>(v[2]);
  w->anim_vars[4] = static_cast<uint8_t>(v[5]);
}

}  // namespace

// Two lookups can fail, the character's map and then the task's bank, and both give kNoMotionAnim,
// so callers test one value.
uint16_t Player_motion_of(const TASK* task, uint16_t motion) {
  const uint16_t a = Player_motion_anim(Player_work(task)->character, motion);
  if (a == kNoMotionAnim) return a;
  const auto* table = static_cast<const OBJ_ANIME_TABLE*>(task->animTable);
  return Obj_anime_script(table, a) ? a : kNoMotionAnim;
}

uint16_t Player_row_motion(const TASK* task, uint32_t row) {
  const uint16_t m = Motion_row_entry(row, Player_work(task)->condition);
  return m ? m : Motion_row_entry(row, 0);
}

void Player_anim_set(TASK* task, uint16_t motion) { play(task, task->animeLink, motion, kNormalSpeed); }
void Player_upper_anim_set(TASK* task, uint16_t motion) {
  play(task, &Player_work(task)->upper_anim, motion, kNormalSpeed);
}
void Player_anim_by_cond(TASK* task, uint32_t row) { byCond(task, task->animeLink, row); }
void Player_upper_anim_by_cond(TASK* task, uint32_t row) { byCond(task, &Player_work(task)->upper_anim, row); }
// The table has three entries, so Weapon_class must give 0 to 2.
void Player_anim_by_wclass(TASK* task, const uint16_t table[3]) {
  Player_anim_set(task, table[Weapon_class(Player_work(task)->weapon)]);
}
void Player_upper_anim_by_wclass(TASK* task, const uint16_t table[3]) {
  Player_upper_anim_set(task, table[Weapon_class(Player_work(task)->weapon)]);
}

// Unlike Player_row_motion this does not fall back to condition 0, so it can answer 0 for a row
// that Player_anim_by_cond would still play.
uint8_t Player_anim_has(const TASK* task, uint32_t row) {
  const uint16_t m = Motion_row_entry(row, Player_work(task)->condition);
  return m && Player_motion_of(task, m) != kNoMotionAnim ? 255 : 0;
}

uint8_t Player_anim_step(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  Sprite_list_flush(static_cast<uint16_t>(task->drawPriority));
  varsLoad(w);
  const uint8_t end = Anime_exec(task);
  varsStore(w);
  return end;
}

// Draws the upper body by lending its script the task's own position and priority, shifted, and
// putting them back afterwards.
uint8_t Player_upper_anim(TASK* task) {
  PLAYER_WORK* w = Player_work(task);
  Sprite_list_flush(static_cast<uint16_t>(task->drawPriority));
  Shadow_source_set(task, 0);
  TASK_POS& p = *task->posLink;
  const int32_t x = p.absX, y = p.absY;
  const int16_t priority = task->drawPriority;
  // The offset is stored unflipped: an upper_dx of 5 becomes -5 while the task is mirrored.
  const int32_t dx = (task->drawFlags & 1) ? -w->upper_dx : w->upper_dx;
  const int32_t dy = (task->drawFlags & 2) ? -w->upper_dy : w->upper_dy;
  // The sum is done unsigned because a negative offset is shifted into 16.16 and the result may
  // wrap, which signed arithmetic does not allow.
  p.absX = static_cast<int32_t>(static_cast<uint32_t>(x) + (static_cast<uint32_t>(dx) << 16));
  p.absY = static_cast<int32_t>(static_cast<uint32_t>(y) + (static_cast<uint32_t>(dy) << 16));
  task->drawPriority = static_cast<int16_t>(priority + 1);
  varsLoad(w);
  const uint8_t end = Anime_run(task, &w->upper_anim);
  varsStore(w);
  // Without this the shift would add up frame after frame and carry the body along.
  p.absX = x;
  p.absY = y;
  task->drawPriority = priority;
  Shadow_source_clear();
  return end;
}

}  // namespace player

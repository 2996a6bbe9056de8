// The nine-digit BCD scores, the kill score with its bonus spray and the name entry's helpers.
#include "game/core/score.h"

#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/task.h"

namespace {

constexpr int32_t kVelocities[5][2] = {
    {0, 0x48000}, {0x10000, 0x50000}, {-0x10000, 0x50000}, {0x20000, 0x60000}, {-0x20000, 0x60000}};

// One decimal digit plus the carry; the digit that results and the new carry.
uint8_t digitSum(uint32_t a, uint32_t b, uint32_t& carry) {
  uint32_t sum = a + b + carry;
  carry = sum >= 10 ? 1 : 0;
  return static_cast<uint8_t>(carry ? sum - 10 : sum);
}

void bonusSpray(int n, TASK* victim) {
  int k = 4 - hook::Player_gauge_timer(n) / 37;
  int items = k + 1;
  if (items > 4) items = 4;
  int32_t x = 0, y = 0;
  hook::Obj_target_point(victim, &x, &y);
  y += 16;
  // One and three items start from the middle pair, two and four beside it.
  int pair = items == 1 || items == 3 ? 0 : 1;
  for (int i = 0; i < items; ++i, ++pair)
    hook::Item_spray_make(victim, x * 65536, y * 65536, kVelocities[pair][0], kVelocities[pair][1]);
  hook::Popup_text("x16", n, nullptr);
}

}  // namespace

void Score_add_bcd(uint32_t value, uint8_t* score) {
  uint32_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = value >> (8 * i) & 0xFF;
    const uint8_t low = digitSum(score[i] & 15, v & 15, carry);
    const uint8_t high = digitSum(score[i] >> 4, v >> 4, carry);
    const uint8_t byte = static_cast<uint8_t>(high << 4 | low);
    if (score[i] != byte) score[i] = byte;
  }
  score[4] = digitSum(score[4] & 15, 0, carry);
  // Past nine nines the score stays at nine nines.
  if (carry)
    for (int i = 0; i < 4; ++i) score[i] = 0x99;
  if (carry) score[4] = 9;
}

void Score_add_bcd2(uint32_t value, uint8_t* score) { Score_add_bcd(value, score); }

void Score_add(uint32_t value, uint8_t mask) {
  if (mask & 1) Score_add_bcd(value, Game_Work.score[0]);
  if (mask & 2) Score_add_bcd(value, Game_Work.score[1]);
}

void Score_clear(int n) {
  uint8_t* score = Game_Work.score[n == 0 ? 0 : 1];
  for (int i = 0; i < kScoreBytes; ++i) score[i] = 0;
}

void Score_award(uint32_t value, uint8_t mask, uint32_t, TASK* victim) {
  for (int n = 0; n < 2; ++n) {
    if (!(mask & (1u << n))) continue;
    int times = 1;
    if (victim->hitPoints == 0 && (hook::Player_gauge(n) >> 12) == 4) {
      times = 16;
      bonusSpray(n, victim);
    }
    for (int i = 0; i < times; ++i) Score_add_bcd2(value, Game_Work.score[n]);
  }
}

void Rank_name_fix(uint8_t* name) {
  for (int i = 0; i < 3; ++i)
    if (name[i] == 127) name[i] = ' ';
}

void Rank_name_default(TASK* task, uint8_t* name) {
  if (task->work[23] != 0) return;
  name[0] = 'Q';
  name[1] = 'R';
  name[2] = 'B';
}

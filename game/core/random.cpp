// The game's lagged subtractive random numbers over Game_Work's table.
#include "game/core/random.h"

#include "game/core/game_work.h"

// Fills a table by a squaring recurrence, then hands out its entries in turn, starting with the
// last.
void Rand_init(uint16_t n) {
  uint16_t seed = 0;
  if (n != 0) seed = ++Game_Work.randSeed;
  uint32_t a = seed, b = seed;
  for (int i = 0; i < kRandEntries; ++i) {
    const uint32_t t = (a + b + 31013) & 0xFFFF;
    Game_Work.randTable[i] = static_cast<uint16_t>((t * t) >> 8);
    a = b;
    b = Game_Work.randTable[i];
  }
  Game_Work.randIndex = kRandEntries - 1;
}

uint16_t Rand_get() {
  const int p = Game_Work.randIndex;
  const uint16_t result = Game_Work.randTable[p];
  const int q = (p + 1) % kRandEntries;
  Game_Work.randIndex = static_cast<uint8_t>(q);
  // The entry 24 places after the one returned loses that value modulo 65536, which renews the
  // table as it is read.
  uint16_t& lagged = Game_Work.randTable[(q + 23) % kRandEntries];
  lagged = static_cast<uint16_t>(lagged - Game_Work.randTable[p]);
  return result;
}

// The largest draw, 65535, gives n - 1.
uint16_t Rand_range(uint16_t n) { return static_cast<uint16_t>((uint32_t{Rand_get()} * n) >> 16); }

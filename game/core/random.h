// The game's single source of random numbers: a lagged subtractive generator
// over the 55 entries of Game_Work's random table.
#pragma once
#include <cstdint>

// n non-zero: the seed counter advances and seeds the table, so every such
// call gives another table; n 0: the same table every time.
void Rand_init(uint16_t n);
uint16_t Rand_get();
// 0 to n - 1 for n from 1 to 65535.
uint16_t Rand_range(uint16_t n);

// The event table check of the game: a bad table stops the game.
#pragma once
#include <cstdint>

#include "game/data/eset_check.h"

// A bad table logs "ETBL DATA ERROR: NAME offset N: RULE" and stops the game
// on the "ETBL DATA ERROR" screen naming the file.
void Spawn_table_check(const uint8_t* bytes, uint32_t size, const char* name);

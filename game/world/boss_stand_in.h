// The five stage bosses until they are built: each clears its stage the
// moment the event table makes it, so every stage's road goes on to its
// result, the next stage and, after the last, the game's end.
#pragma once
#include <cstdint>

#include "game/core/task.h"

constexpr uint16_t kBossFirstEnemyId = 0xB3, kBossLastEnemyId = 0xB7;

void Boss_stand_in_Task(TASK* task);

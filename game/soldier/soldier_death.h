// The common death of every soldier-like enemy: a killed task hands itself to
// one of these and becomes a dying body in place (its step function changes;
// the caller returns from its own step right after the call).
#pragma once

#include "game/core/task.h"

namespace soldier {

void Hei_death_check(TASK* task);
void Hei_death_force(TASK* task);
void Hei_death_plain(TASK* task);
void Hei_chg_hongkong(TASK* task);
void Hei_pal_set(TASK* task);

}  // namespace soldier

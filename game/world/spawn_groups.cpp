// The spawn groups and the 22 variables the expressions read.
#include "game/core/hooks.h"
#include "game/core/shared.h"
#include "game/world/obj_service.h"
#include "game/world/spawn_work.h"
#include "game/world/world_links.h"

namespace {

// Variables 12-21; 0-11 are the core's group counters.
uint8_t gVars[kSpawnVars];
// Screen coordinates below which a player counts as being on the near side; opcode 15 changes them
// through Spawn_margins_set.
uint16_t gMarginX = 160, gMarginY = 128;

enum Var { kTotal = 12, kAnyone = 13, kNoone = 14, kRiders = 15, kBelowX = 16, kBelowY = 19 };

// Sums groups 0-7; groups 8-11 have counters but stay out of the total.
void totalUpdate() {
  uint8_t sum = 0;
  for (int n = 0; n < 8; ++n) sum = static_cast<uint8_t>(sum + Spawn_group_counts[n]);
  gVars[kTotal] = sum;
}

// Below the margin for both players, for neither, for exactly one.
void screenVars(int first, int16_t a, int16_t b, int16_t margin, bool present) {
  // The comparison is strict, so a player exactly on the margin is not below it. With margin 160,
  // a = 100 and b = 200 set just the third variable to 255.
  const bool ba = a < margin, bb = b < margin;
  gVars[first] = present && ba && bb ? 255 : 0;
  gVars[first + 1] = present && !ba && !bb ? 255 : 0;
  gVars[first + 2] = present && ba != bb ? 255 : 0;
}

// With a mask of 0 the six variables become 0, "neither below" included.
void positionVars() {
  int16_t x1, y1, x2, y2;
  uint16_t mask;
  Player_screen_pos(&x1, &y1, &x2, &y2, &mask);
  screenVars(kBelowX, x1, x2, static_cast<int16_t>(gMarginX), mask != 0);
  screenVars(kBelowY, y1, y2, static_cast<int16_t>(gMarginY), mask != 0);
}

}  // namespace

uint8_t Spawn_var(int index) {
  if (index < 0 || index >= kSpawnVars) return 0;
  return index < kSpawnGroups ? Spawn_group_counts[index] : gVars[index];
}

uint8_t Spawn_group_count(uint16_t n) {
  const uint8_t g = static_cast<uint8_t>(n);
  return g < kSpawnGroups ? Spawn_group_counts[g] : 0;
}

// Leaves the old group before entering the new one, so setting the same group again changes no
// count. An n of 12 or more means no group, stored as 255.
void Spawn_group_set(TASK* task, uint16_t n) {
  if (task->spawnGroup < kSpawnGroups) --Spawn_group_counts[task->spawnGroup];
  if (n < kSpawnGroups) {
    task->spawnGroup = static_cast<uint8_t>(n);
    ++Spawn_group_counts[n];
  } else {
    task->spawnGroup = 255;
  }
  totalUpdate();
}

// Ignores whatever group number the task held, so no other count goes down. The total is not
// refreshed here and lags until the next recount or Spawn_group_set.
void Spawn_group_join(TASK* task, uint16_t n) {
  task->spawnGroup = 255;
  if (n < kSpawnGroups) {
    task->spawnGroup = static_cast<uint8_t>(n);
    ++Spawn_group_counts[n];
  }
}

void Spawn_group_leave(TASK* task) { Spawn_group_set(task, 255); }

void Spawn_group_copy(const TASK* self, TASK* other) {
  if (other != &DummyTask) Spawn_group_set(other, self->spawnGroup);
}

uint8_t Spawn_count_total() { return gVars[kTotal]; }

void Spawn_counts_clear() {
  for (uint8_t& count : Spawn_group_counts) count = 0;
  gVars[kTotal] = 0;
}

void Spawn_recount(TASK* controller) {
  for (uint8_t& count : Spawn_group_counts) count = 0;
  // Walks the task list after the controller up to the first task of depth 0, rebuilding the
  // counts from the tasks' own group numbers.
  for (TASK* t = controller->next; t->depth > 0; t = t->next)
    if (t->spawnGroup < kSpawnGroups) ++Spawn_group_counts[t->spawnGroup];
  totalUpdate();
  positionVars();
  TASK* player = nullptr;
  const bool anyone = Player_in_play(0, &player) || Player_in_play(1, &player);
  gVars[kAnyone] = anyone ? 255 : 0;
  gVars[kNoone] = anyone ? 0 : 255;
  uint8_t riders = 0;
  for (int n = 0; n < 2; ++n) {
    RIDE_STATUS status{};
    hook::Pchr_ride_status_get(n, &status);
    if (status.kind != 0) ++riders;
  }
  gVars[kRiders] = riders;
}

// Recomputes at once, so an expression later in the same run already tests against the new
// margins.
void Spawn_margins_set(uint16_t x, uint16_t y) {
  gMarginX = x;
  gMarginY = y;
  positionVars();
}

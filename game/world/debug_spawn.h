// The debug spawners: AnimeTestTask spawns any row of Debug_Enemy_List in
// front of player 1 while debug flag bit 0x40000 is set (player 2's pad:
// 0x10 back, 0x20 forward, 0x40 spawn); ItemTest_Task is a target that drops
// the selected item when shot, RushTestTask one that plays a burst of the
// selected named effect (0x80 previous, 0x100 next). The debug text shows
// nothing on this platform, so each tool also logs its selection when it
// changes.
#pragma once
#include <cstdint>

#include "game/core/task.h"

constexpr int kDebugEnemyRows = 150;
constexpr int16_t kDebugParamEnd = 0x7fff;
struct DEBUG_ENEMY_ROW {
  const char* name;
  TaskFn task;  // null: not built yet (the spawn makes a stand-in)
  int16_t params[16];
};
// 150 rows and the end row (null name and task).
extern const DEBUG_ENEMY_ROW Debug_Enemy_List[kDebugEnemyRows + 1];
// A row's task as its owner registers it at start-up (the list's own entry
// until then); the spawner makes the registered one.
void Debug_enemy_register(int row, TaskFn task);
TaskFn Debug_enemy_task(int row);

constexpr int kItemTestRows = 79;
struct ITEM_TEST_ROW {
  const char* name;
  uint16_t kind;
};
extern const ITEM_TEST_ROW Item_Test_List[kItemTestRows];

void AnimeTestTask(TASK* task);
void Debug_enemy_step(TASK* task);
void ItemTest_Task(TASK* task);
void RushTestTask(TASK* task);

// The spawner's state (one for the game).
struct DEBUG_SPAWNER {
  int16_t row;
  uint16_t backHeld, forwardHeld;
};
extern DEBUG_SPAWNER Debug_spawner;

// Spawning by enemy id: Enemy_Task_Table and the spawn record.
#include <algorithm>
#include <bitset>
#include <cstring>

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/data/enemy_kind.h"
#include "game/world/spawn_work.h"
#include "game/world/world_links.h"
#include "glue/kit_misc.h"

namespace {

// The ids this unit fills itself: objects that make nothing.
constexpr uint16_t kNopIds[] = {0x02, 0xD0, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA};

TaskFn gTable[kEnemyIds + 1];  // the last entry stays null
std::bitset<kEnemyIds> gReported;

void fillOwn() {
  std::fill(std::begin(gTable), std::end(gTable), nullptr);
  for (uint16_t id : kNopIds) gTable[id] = Spawn_nop_Task;
}

[[maybe_unused]] const bool kFilled = (fillOwn(), true);

// An id whose owner has not registered its object yet.
void standInTask(TASK* task) {
  const uint16_t id = static_cast<uint16_t>(task->objectId);
  if (id < kEnemyIds && !gReported[id]) {
    gReported[id] = true;
    logPrintf("Enemy_Task_Table 0x%x not built\n", id);
  }
  Task_exit(task);
}

}  // namespace

void Enemy_task_register(uint16_t id, TaskFn function) {
  if (id >= kEnemyIds) Game_fatal("Enemy_task_register - enemy id 0x%x, the table holds %u", id, kEnemyIds);
  gTable[id] = function;
}

TaskFn Enemy_task_of(uint16_t id) {
  if (id >= kEnemyIds) return nullptr;
  return gTable[id] ? gTable[id] : standInTask;
}

uint16_t Enemy_id_of(TaskFn function) {
  for (uint16_t id = 0; id < kEnemyIds; ++id)
    if (gTable[id] == function) return id;
  return kEnemyIds;
}

void Enemy_set_kind(TASK* task) { task->kindClass = Enemy_kind_of(static_cast<uint16_t>(task->objectId)); }

void Spawn_nop_Task(TASK* task) { Task_exit(task); }

void Enemy_task_table_reset() {
  fillOwn();
  gReported.reset();
}

void Spawn_by_eid(TASK* spawner, const uint8_t* record) {
  const uint16_t id = Spawn_u16(record + 8);
  logPrintf("Spawning enemy: 0x%x\n", id);
  // An id past the table names the null entry: nothing is made.
  TASK* task = Task_make_at(spawner, &Object_Parent, Enemy_task_of(id), 0, "*(eidP + eid)");
  task->objectId = static_cast<int16_t>(id);
  Enemy_set_kind(task);
  logPrintf("(commonly known as %s\n", spawner->name);
  Spawn_counter_up(Spawn_work(spawner));
  const uint8_t flags = record[3];
  Spawn_group_join(task, record[2]);
  int32_t x = Px(Spawn_s16(record + 4)), y = Px(Spawn_s16(record + 6));
  // Camera-relative: the spawner stands at the camera, relative to the map frame.
  const TASK_POS* at = spawner->posLink;
  if (flags & 1) y = Add32(y, Sub32(at->absY, Map_frame.absY));
  if (flags & 2) x = Add32(x, Sub32(at->absX, Map_frame.absX));
  Pos_init_fixed(task->posLink, &Map_frame, x, y);
  task->levelColumn = spawner->levelColumn = static_cast<uint8_t>(flags >> 2);
  const size_t params = std::min<size_t>(record[1] > 10 ? (record[1] - 10) / 2 : 0, task->workSize / 2);
  for (size_t i = 0; i < params; ++i) {
    const int16_t v = Spawn_s16(record + 10 + 2 * i);
    std::memcpy(task->work + 2 * i, &v, 2);
  }
}

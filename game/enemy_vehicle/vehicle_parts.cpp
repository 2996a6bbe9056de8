// Making the vehicles' parts and effects on their makers, and their debris rows.
#include "game/enemy_vehicle/vehicle_parts.h"

#include "game/enemy/enemy_helpers.h"
#include "game/world/obj_service.h"

namespace enemy_vehicle {

// Creates tasks and places them relative to another task, passing a refused creation back as the
// shared dummy, which is left unplaced. Effect_make looks its function up by name and goes through
// Free_make, while Rush_table_install uses the same lookup sixteen times.
TASK* Part_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name, TASK* at, int16_t dx, int16_t dy) {
  TASK* t = Task_make(parent, function, reserve, name);
  if (t != &DummyTask) Obj_set_child(at, t, dx, dy);
  return t;
}

TASK* Free_make(TASK* maker, TaskFn function, uint16_t reserve, const char* name, int16_t dx, int16_t dy) {
  TASK* t = enemy::Enemy_make_free(maker, function, reserve, name);
  if (t != &DummyTask) Obj_set_child(maker, t, dx, dy);
  return t;
}

TASK* Effect_make(TASK* maker, const char* effect, uint16_t reserve, int16_t dx, int16_t dy) {
  return Free_make(maker, enemy::Enemy_effect(effect), reserve, effect, dx, dy);
}

void Rush_table_install(Rush_table& table, const char* const (&names)[16]) {
  for (int i = 0; i < 16; ++i) table.functions[i] = enemy::Enemy_effect(names[i]);
  table.row.pick = 1;
  // The row points into its own table, so the Rush_table must stay at this address while the row
  // is in use.
  table.row.function.table = table.functions;
  table.handle = Rush_row_register(&table.row);
}

}  // namespace enemy_vehicle

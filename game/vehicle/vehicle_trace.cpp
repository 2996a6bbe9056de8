// The vehicles' lines of the player trace.
#include "game/vehicle/vehicle_trace.h"

#include <cstdio>

#include "game/core/frame.h"
#include "game/player/player_grab.h"
#include "game/vehicle/ride.h"

namespace vehicle {

namespace {

// Keeps one note per task slot and prints the noted tasks as trace lines. Vehicle tasks write
// their state and name into the note, and Vehicle_trace_lines later walks the task list and joins
// each note with the task's position, speed and flags. A note counts only while its stored ref
// equals the task's current one, so what an earlier task left in the slot is ignored.
struct Note {
  TaskRef ref;
  const char* step;
  const char* name;
};
Note gNotes[kTaskPoolSize + kStaticTasks];

Note* slotOf(const TASK* task) {
  const TaskRef ref = Task_ref(task);
  if (Task_ref_is_none(ref)) return nullptr;
  const uint32_t slot = Task_ref_slot(ref);
  return slot < sizeof gNotes / sizeof gNotes[0] ? &gNotes[slot] : nullptr;
}

// 1 or 2 for the player whose seat the task holds, else 0.
int riderOf(const TASK* task) {
  const uint16_t me = player::Task_identity(task);
  // The test against 0 keeps an identity of 0 from matching a seat whose holder is 0.
  for (int n = 0; n < 2; ++n)
    if (Pchr_ride_record(n)->holder == me && me != 0) return n + 1;
  return 0;
}

}  // namespace

void Vehicle_note(TASK* task, const char* step) {
  Note* n = slotOf(task);
  if (!n) return;
  // A note left by another task is wiped whole, so its name does not pass to the new one.
  if (n->ref != Task_ref(task)) *n = Note{Task_ref(task), nullptr, nullptr};
  n->step = step;
}

void Vehicle_trace_as(TASK* task, const char* name) {
  Note* n = slotOf(task);
  if (!n) return;
  if (n->ref != Task_ref(task)) *n = Note{Task_ref(task), nullptr, nullptr};
  n->name = name;
}

const char* Vehicle_step_of(const TASK* task) {
  const Note* n = slotOf(task);
  return n && n->ref == Task_ref(task) ? n->step : nullptr;
}

void Vehicle_trace_reset() {
  for (Note& n : gNotes) n = Note{};
}

std::string Vehicle_trace_lines() {
  std::string out;
  char line[256];
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next) {
    if (t->step == Task_idle) continue;
    const Note* n = slotOf(t);
    // A task that set a name but has noted no step gets no line.
    if (!n || n->ref != Task_ref(t) || !n->step) continue;
    const TASK_POS& p = *t->posLink;
    std::string name = n->name ? n->name : t->name ? t->name : "-";
    // Blanks separate the line's fields, so the name must hold none.
    for (char& c : name)
      if (c == ' ') c = '_';
    std::snprintf(line, sizeof line, "%u V %s %s %08X %08X %08X %08X %02X %02X %u %d %d\n", unsigned{Frame_counter},
                  name.c_str(), n->step, static_cast<unsigned>(p.absX), static_cast<unsigned>(p.absY),
                  static_cast<unsigned>(p.vx), static_cast<unsigned>(p.vy), t->drawFlags, t->drawFlags2,
                  t->animeLink ? t->animeLink->number : 0u, t->hitPoints, riderOf(t));
    out += line;
  }
  return out;
}

}  // namespace vehicle

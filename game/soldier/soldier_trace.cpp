// Writing the soldiers' lines of --player-trace and noting each one's state.
#include "game/soldier/soldier_trace.h"

#include <cstdio>
#include <cstring>

#include "game/core/frame.h"
#include "game/soldier/tk01_work.h"
#include "game/soldier/tk22a.h"

namespace soldier {

namespace {

// Turns the live soldiers and their projectiles into text lines for the player trace. Tasks report
// the function they enter through Soldier_state_note, which files the name under the task's slot
// together with its reference. Soldier_trace_lines later walks the task list up to the first
// player task and prints those whose stored reference still matches, so a note left by an earlier
// user of a slot is passed over.
struct Note {
  TaskRef ref;
  const char* function;
};
Note gNotes[kTaskPoolSize + kStaticTasks];
void (*gMoreFields)(TASK* task, std::string& out) = nullptr;

// "void soldier::{anonymous}::stand(TASK*)" -> "stand".
std::string shortName(const char* f) {
  // The name ends at the first bracket, or at the end of the string if there is none, so a plain
  // __func__ such as HEI_MINE_Task comes back whole.
  const char* open = std::strchr(f, '(');
  const char* end = open ? open : f + std::strlen(f);
  const char* start = f;
  for (const char* c = f; c < end; ++c)
    if (*c == ':' || *c == ' ') start = c + 1;
  return std::string(start, end);
}

bool onTk01Work(const TASK* t, const std::string& state) {
  // rfind from position 0 is a prefix test: it also admits tasks with other ids while they are in
  // a Tk01_ state.
  return (t->objectId >= 0x0c && t->objectId <= 0x13) || state.rfind("Tk01_", 0) == 0;
}

}  // namespace

void Soldier_state_note(TASK* task, const char* function) {
  const TaskRef ref = Task_ref(task);
  if (Task_ref_is_none(ref)) return;
  const uint32_t slot = Task_ref_slot(ref);
  // Only the pointer is kept, so the name must outlive the note, as __func__ does.
  if (slot < sizeof gNotes / sizeof gNotes[0]) gNotes[slot] = Note{ref, function};
}

void Soldier_trace_fields(void (*fields)(TASK* task, std::string& out)) { gMoreFields = fields; }

void Soldier_trace_reset() {
  for (Note& n : gNotes) n = Note{};
}

std::string Soldier_trace_lines() {
  std::string out;
  char line[256];
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next) {
    if (t->step == Task_idle) continue;
    const TaskRef ref = Task_ref(t);
    if (Task_ref_is_none(ref)) continue;
    const uint32_t slot = Task_ref_slot(ref);
    if (slot >= sizeof gNotes / sizeof gNotes[0] || gNotes[slot].ref != ref) continue;
    const std::string state = shortName(gNotes[slot].function);
    const TASK_POS& p = *t->posLink;
    std::snprintf(line, sizeof line, "%u E %X %s %08X %08X %08X %08X %02X %02X %u", unsigned{Frame_counter},
                  static_cast<unsigned>(static_cast<uint16_t>(t->objectId)), state.c_str(),
                  static_cast<unsigned>(p.absX), static_cast<unsigned>(p.absY), static_cast<unsigned>(p.vx),
                  static_cast<unsigned>(p.vy), t->drawFlags, t->drawFlags2, t->anime.number);
    out += line;
    if (onTk01Work(t, state)) {
      const TK01_WORK* w = Task_work<TK01_WORK>(t);
      std::snprintf(line, sizeof line, " %02X %d", w->sense, w->target);
      out += line;
    }
    const bool shield = t->name && std::strcmp(t->name, "Shield_Task") == 0;
    if ((t->objectId >= 0x4b && t->objectId <= 0x50 && t->bankNumber == kCartBank) || shield) {
      std::snprintf(line, sizeof line, " hp %d", t->hitPoints);
      out += line;
    }
    if (gMoreFields) gMoreFields(t, out);
    out += '\n';
  }
  return out;
}

}  // namespace soldier

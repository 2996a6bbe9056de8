// Writing the players' lines of --player-trace after each pass of the ring.
#include "game/player/player_trace.h"

#include <cstdio>

#include "game/core/frame.h"
#include "game/core/task.h"
#include "game/player/player_entry.h"
#include "game/player/player_grab.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"

namespace player {

namespace {

// Collects one pass of the ring as text and writes it to the trace file when one is open.
// Player_trace_lines gathers the two players' lines, then those of the registered sources, then
// the sounds, and changes none of the state it reads. Player_trace_pass writes that text and
// afterwards clears the step names and sounds, so it must come after the players' steps.
std::FILE* gTrace = nullptr;
// The other subsystems' lines, in the order they were added.
constexpr int kMoreSources = 8;
// Filled from the front without gaps. Once all eight slots are taken, a further source is not
// added.
std::string (*gMore[kMoreSources])() = {};
void (*gSeat)(int n, int* state, int* pose) = nullptr;

std::string format(const char* f, auto... args) {
  // snprintf cuts a longer line at 255 characters and still terminates it.
  char line[256];
  std::snprintf(line, sizeof line, f, args...);
  return line;
}

}  // namespace

bool Player_trace_open(const std::string& path, std::string& error) {
  // Closing first lets a second open replace the running trace without leaking its handle.
  Player_trace_close();
  gTrace = std::fopen(path.c_str(), "w");
  if (!gTrace) error = "cannot write the player trace " + path;
  return gTrace != nullptr;
}

void Player_trace_close() {
  if (gTrace) std::fclose(gTrace);
  // The null makes a repeated close harmless and tells Player_trace_pass that there is nothing to
  // write to.
  gTrace = nullptr;
}

std::string Player_trace_lines() {
  std::string out;
  const unsigned frame = Frame_counter;
  for (int n = 0; n < 2; ++n) {
    const TASK* t = &Player_Tasks[n];
    const TASK_POS& p = *t->posLink;
    const PLAYER_WORK* w = Player_work(t);
    const ENTRY_CTRL_WORK* c = Entry_ctrl(n);
    const PLAYER_GRAB& g = *Player_grab_record(n);
    int seat = 0, pose = 1;
    if (gSeat) gSeat(n, &seat, &pose);
    out += format("%u P %d %s %08X %08X %08X %08X %02X %02X %d %u %u %u %d %d %u %04X %d %d\n", frame, n + 1,
                  Player_step_ran(n), static_cast<unsigned>(p.absX), static_cast<unsigned>(p.absY),
                  static_cast<unsigned>(p.vx), static_cast<unsigned>(p.vy), t->drawFlags, t->drawFlags2, t->hitPoints,
                  t->hitStrength, t->animeLink ? t->animeLink->number : 0u, w->condition, c->state, c->lives, g.state,
                  g.holder, seat, pose);
  }
  for (auto* more : gMore)
    if (more) out += more();
  out += format("%u S", frame);
  for (int16_t s : Player_sounds_heard()) out += format(" %d", s);
  return out + "\n";
}

void Player_trace_more(std::string (*lines)()) {
  for (auto*& more : gMore) {
    // Since the slots fill in order, a source added earlier is met before the first empty slot,
    // and adding it again changes nothing.
    if (more == lines) return;
    if (!more) {
      more = lines;
      return;
    }
  }
}
void Player_trace_seat(void (*seat)(int n, int* state, int* pose)) { gSeat = seat; }

void Player_trace_pass() {
  if (gTrace) {
    const std::string lines = Player_trace_lines();
    std::fwrite(lines.data(), 1, lines.size(), gTrace);
  }
  // Done with the trace closed as well; otherwise sounds would pile up and an old step name would
  // show in a later pass.
  Player_steps_forget();
  Player_sounds_heard().clear();
}

}  // namespace player

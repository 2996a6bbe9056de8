// --player-trace FILE: after each pass of the ring one line per player,
//   F P n step x y vx vy df sf hp dmg anim cond ctl lives grab holder seat pose
// (F the root task's frame count, n 1 or 2, positions and speeds 16.16 in
// hex, step the state whose step ran or "-", df and sf the draw flags, dmg
// the damage type, anim the animation number, cond the condition, ctl and
// lives the entry controller's state and lives, grab and holder the grab
// record's state and holder in hex, seat and pose the seat record's state and
// exit pose), the lines of Player_trace_more
// (the soldiers', the vehicles'), then "F S" and the players' sound requests of the pass.
#pragma once
#include <string>

namespace player {

// Opens the file (replacing it); false with a message when it cannot.
bool Player_trace_open(const std::string& path, std::string& error);
void Player_trace_close();
// The ring-pass slot: writes the lines when the trace is open, and forgets
// the pass's steps and sounds either way.
void Player_trace_pass();
// The lines of one pass as the trace writes them.
std::string Player_trace_lines();
// Adds a source of lines after the players' (the soldiers', the vehicles',
// ... in the order added; one source once); each line ends in a newline.
void Player_trace_more(std::string (*lines)());
// Player n's seat state and exit pose for the lines (null: 0 and 1, no seat).
void Player_trace_seat(void (*seat)(int n, int* state, int* pose));

}  // namespace player

// Player_control_Task, each frame's step of a player in play, and Player_wait_start.
#include "game/core/stage.h"
#include "game/player/player_pad.h"
#include "game/player/player_services.h"
#include "game/player/player_start.h"
#include "game/player/player_update.h"
#include "game/player/player_work.h"

namespace player {

// Kills the player's child tasks, zeroes both pad words, then installs Player_wait_start and runs
// it in the same frame; that step keeps the pad cleared and calls Player_start once Entry_allowed
// agrees.
void Player_control_Task(TASK* task) {
  Task_kill_children(task);
  PLAYER_PAD* pad = Pad_player_get(Player_work(task)->port);
  pad->pressed = pad->held = 0;
  task->step = Player_wait_start;
  Player_wait_start(task);
}

void Player_wait_start(TASK* task) {
  Player_step_note(task, "Player_wait_start");
  Pad_clear(Player_work(task)->port);
  if (Entry_allowed()) Player_start(task);
}

}  // namespace player

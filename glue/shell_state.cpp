// The words the shells and the kit share, and their reset.
#include "glue/shell_state.h"

#include "frontend/gamemodeblock.h"

uint8_t inputSyncBypass = 0;
uint8_t* player1Buttons = nullptr;
uint8_t* player2Buttons = nullptr;
int32_t shortLoopRepeats = 0;
int32_t shortLoopHandle = 0;

bool isNetworkPlay() { return netGameActive(); }
bool isNetworkHost() { return netGameLink().isHost && netGameLink().isHost(); }

void resetShellState() {
  inputSyncBypass = 0;
  player1Buttons = nullptr;
  player2Buttons = nullptr;
  shortLoopRepeats = 0;
  shortLoopHandle = 0;
}

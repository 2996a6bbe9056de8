// The words that the game shell, the frame shell, the network frame step and
// the kit's calls share. (The pause request and the step buttons live with the
// game-mode block, frontend/gamemodeblock.h.)
#pragma once
#include <cstdint>

// Set while the game boots: the kit's input call hands back each port's
// previous record and the frame step touches no input. Cleared once, for good,
// by the game's first synchronised point.
extern uint8_t inputSyncBypass;
// The twelve logical buttons (0 or 1) each player plays this step; null until
// the frame step has pointed them.
extern uint8_t* player1Buttons;
extern uint8_t* player2Buttons;

// The short-loop repeat that the end of frame serves: replays still owed and
// the effect handle of the replay last started.
extern int32_t shortLoopRepeats;
extern int32_t shortLoopHandle;

// An ad-hoc game runs; this side hosted it.
bool isNetworkPlay();
bool isNetworkHost();

// Back to the state at program start (tests).
void resetShellState();

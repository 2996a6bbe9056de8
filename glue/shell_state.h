// The words the game shell, the frame shell, the network frame step and the
// kit's calls share, and the narrow hooks through which the kit reaches the
// player profile and the network game object. The shell installs the hooks;
// until it does, the kit sees single play and a default profile.
#pragma once
#include <cstdint>

// Set while the game boots: the kit's input call hands back each port's
// previous record and the frame step touches no input. Cleared once, for good,
// by the game's first synchronised point.
extern uint8_t inputSyncBypass;
// 1 when the local player asked for the pause menu; served by the end of frame.
extern int32_t pauseRequest;
// The twelve logical buttons (0 or 1) each player plays this step; null until
// the frame step has pointed them.
extern uint8_t* player1Buttons;
extern uint8_t* player2Buttons;

// The short-loop repeat that the end of frame serves: replays still owed and
// the effect handle of the replay last started.
extern int32_t shortLoopRepeats;
extern int32_t shortLoopHandle;

struct GlueServices {
  // The network game object: a game is active; this side hosted it.
  bool (*networkActive)() = nullptr;
  bool (*networkHost)() = nullptr;
  // The player profile.
  int (*creditMode)() = nullptr;  // non-zero: free play
  int (*displayMode)() = nullptr;
  void (*addTokens)(int count) = nullptr;
  void (*setAchievement)(int word, int value) = nullptr;
};
void setGlueServices(const GlueServices& services);

bool isNetworkPlay();
bool isNetworkHost();
int profileCreditMode();
int profileDisplayMode();
void profileAddTokens(int count);
void profileSetAchievement(int word, int value);

// Back to the state at program start (tests).
void resetShellState();

// The input step of every emulated vertical blank: samples the local pad into
// the local player's logical buttons and decides what each player plays in
// this step. In network play both handhelds play the buttons both wrote under
// the previous exchange step, and the step watches the network, the two discs
// and the peer's quit and pause flags on the way.
#pragma once
#include <cstdint>

class CPlayerInput;

// The control-map record the local pad feeds: player 1's, or player 2's on a
// network client.
extern CPlayerInput* activeInput;

// 0 when both players' buttons for this step are ready; -3 or -2 while the
// peer's input for the previous step has not arrived (sleep a millisecond and
// call again). Fatal network conditions hand back to the launcher.
int syncNetworkFrame();

// Exchange tries before the lost-connection screen shows.
constexpr int kSyncBudget = 6000;

// What the step reaches besides the game-mode block: the system's and the
// shell's unless replaced (tests). A missing entry takes the default.
struct NetSyncServices {
  // One full-screen message; whether START was pressed.
  bool (*quitScreen)(const char* text) = nullptr;
  void (*handBack)() = nullptr;
  int (*endNetwork)(bool force) = nullptr;
  int (*peerName)(char* buffer, int size) = nullptr;
};
void setNetSyncServices(const NetSyncServices& services);

// The message-table format with one "%s" filled in; a format that holds any
// other conversion is not trusted and the English one is used.
void formatWithOne(char* out, int32_t size, const char* english, const char* argument);

void resetNetSync();

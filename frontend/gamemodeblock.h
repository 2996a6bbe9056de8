// The game-mode block of network play: each side owns a 168-byte master block
// that the platform replicates to the peer, and reads the peer's block from
// its replica. It carries the paused, quit and disc-ejected flags and a ring
// of ten input slots through which both sides play the same logical buttons
// one exchange step late.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/psp/netgame.h"
#include "frontend/qx_control.h"

struct FrameInputSlot {
  int32_t step;
  uint8_t buttons[kLogicalButtons];
};

constexpr int kFrameInputSlots = 10;

struct GameModeBlock {
  uint8_t paused;
  uint8_t flag1;  // spare flag
  uint8_t quit;
  uint8_t discEjected;
  int32_t sharedValue;
  FrameInputSlot slots[kFrameInputSlots];
};

// Both peers are this program on the same platform: the block travels as its
// little-endian bytes.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(FrameInputSlot) == 16);
static_assert(offsetof(FrameInputSlot, buttons) == 4);
static_assert(sizeof(GameModeBlock) == 168);
static_assert(offsetof(GameModeBlock, quit) == 2);
static_assert(offsetof(GameModeBlock, discEjected) == 3);
static_assert(offsetof(GameModeBlock, sharedValue) == 4);
static_assert(offsetof(GameModeBlock, slots) == 8);

// The network game as the exchange uses it: the engine's gPSPNetGame unless
// replaced (tests put a scripted peer here). A missing entry reads as single
// play: not active, not connected, and calls that report -1.
struct NetGameLink {
  bool (*isActive)() = nullptr;     // an ad-hoc game runs
  bool (*isConnected)() = nullptr;  // connected to the peer
  bool (*isHost)() = nullptr;
  int (*updateGameMode)() = nullptr;  // publish the own block
  int (*updateReplica)() = nullptr;   // pull the peer's: 0 new, -2 nothing new
  int (*checkNetworkError)() = nullptr;
  int (*startGameMode)(void* own, int ownSize, void* peer, int peerSize) = nullptr;
};

// The engine's network game. It is active from the pairing on: the front end
// starts the game mode only once connected.
constexpr NetGameLink engineNetGameLink() {
  NetGameLink link;
  link.isActive = [] { return gPSPNetGame.isConnected != 0; };
  link.isConnected = [] { return gPSPNetGame.isConnected != 0; };
  link.isHost = [] { return gPSPNetGame.isHost != 0; };
  link.updateGameMode = [] { return gPSPNetGame.updateGameMode(); };
  link.updateReplica = [] { return gPSPNetGame.updateReplica(); };
  link.checkNetworkError = [] { return gPSPNetGame.checkNetworkError(); };
  link.startGameMode = [](void* own, int ownSize, void* peer, int peerSize) {
    return gPSPNetGame.startGameMode(own, ownSize, peer, peerSize);
  };
  return link;
}

// What the disc callback needs lives in this header, so that the engine's
// callback reaches it wherever the front end's library is linked.
inline constinit NetGameLink gNetGameLink = engineNetGameLink();
// The own block (master) and the peer's (replica).
inline constinit GameModeBlock gGameModeMaster{};
inline constinit GameModeBlock gGameModeReplica{};

inline void setNetGameLink(const NetGameLink& link) { gNetGameLink = link; }
inline void useEngineNetGame() { gNetGameLink = engineNetGameLink(); }
inline const NetGameLink& netGameLink() { return gNetGameLink; }
inline bool netGameActive() { return gNetGameLink.isActive && gNetGameLink.isActive(); }
inline bool netGameConnected() { return gNetGameLink.isConnected && gNetGameLink.isConnected(); }

// Called from the disc callback on its own thread: stores the flag and, when
// connected, publishes the block at once.
inline void setNetDiscEjected(int on) {
  gGameModeMaster.discEjected = on ? 1 : 0;
  if (netGameConnected() && gNetGameLink.updateGameMode) gNetGameLink.updateGameMode();
}

// The step that the next exchange writes.
extern int32_t exchangeStep;
// The buttons that each side plays in this step, 0 or 1.
extern uint8_t ownStepButtons[kLogicalButtons];
extern uint8_t peerStepButtons[kLogicalButtons];
// Set by the kit's input call on the local pause button, served by the end of
// frame; cleared when the exchange starts.
extern int32_t pauseRequest;

int clearGameModeSync();
// 0; -1 the game mode did not start; -2 a fatal network condition.
int startGameModeSync();
void setNetPauseFlag(bool on);
bool peerPaused();
bool selfPaused();
void setNetQuitFlag(bool on);
bool peerQuit();
bool peerDiscEjected();
bool ownDiscEjected();
// One lock-step exchange for the local player's record: 0; -3 while the
// previous step is missing on either side; another negative pull code.
int exchangeFrameInput(CPlayerInput& input);

int32_t getNetSharedValue();
int setNetSharedValue(int32_t value);
void setNetFlag1(bool on);
bool peerFlag1();

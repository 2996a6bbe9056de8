// The game-mode block of network play: each side owns a 168-byte master block
// that the platform replicates to the peer, and reads the peer's block from
// its replica. It carries the paused, quit and disc-ejected flags and a ring
// of ten input slots through which both sides play the same logical buttons
// one exchange step late.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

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

// The network game as the exchange uses it; installed by whoever owns the
// network game object. A missing entry reads as single play: not active, not
// connected, and calls that report -1.
struct NetGameLink {
  bool (*isActive)() = nullptr;     // an ad-hoc game runs
  bool (*isConnected)() = nullptr;  // connected to the peer
  bool (*isHost)() = nullptr;
  int (*updateGameMode)() = nullptr;  // publish the own block
  int (*updateReplica)() = nullptr;   // pull the peer's: 0 new, -2 nothing new
  int (*checkNetworkError)() = nullptr;
  int (*startGameMode)(void* own, int ownSize, void* peer, int peerSize) = nullptr;
};
void setNetGameLink(const NetGameLink& link);
const NetGameLink& netGameLink();
bool netGameActive();
bool netGameConnected();

// The own block (master) and the peer's (replica).
extern GameModeBlock gGameModeMaster;
extern GameModeBlock gGameModeReplica;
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
// Called from the disc callback: stores the flag and, when connected,
// publishes the block at once.
void setNetDiscEjected(int on);
bool peerDiscEjected();
bool ownDiscEjected();
// One lock-step exchange for the local player's record: 0; -3 while the
// previous step is missing on either side; another negative pull code.
int exchangeFrameInput(CPlayerInput& input);

int32_t getNetSharedValue();
int setNetSharedValue(int32_t value);
void setNetFlag1(bool on);
bool peerFlag1();

// The game-mode block exchanged with the peer: the master block, its replica and their fields.
#include "frontend/gamemodeblock.h"

#include <cstring>

#include "engine/platform/debug.h"

int32_t exchangeStep = 1;
uint8_t ownStepButtons[kLogicalButtons];
uint8_t peerStepButtons[kLogicalButtons];
int32_t pauseRequest = 0;

namespace {

int publish() { return gNetGameLink.updateGameMode ? gNetGameLink.updateGameMode() : -1; }
int pull() { return gNetGameLink.updateReplica ? gNetGameLink.updateReplica() : -1; }

void clearOwnPauseButtons() {
  for (FrameInputSlot& slot : gGameModeMaster.slots) slot.buttons[kLogicalPause] = 0;
}

// The first slot in slot order that holds the step, or null. The peer's step
// numbers are only ever compared, never used to pick a slot.
const FrameInputSlot* findSlot(const GameModeBlock& block, int32_t step) {
  for (const FrameInputSlot& slot : block.slots)
    if (slot.step == step) return &slot;
  return nullptr;
}

// The oldest own slot; among equals the one with the highest index.
FrameInputSlot& oldestOwnSlot() {
  FrameInputSlot* oldest = &gGameModeMaster.slots[0];
  for (FrameInputSlot& slot : gGameModeMaster.slots)
    if (slot.step <= oldest->step) oldest = &slot;
  return *oldest;
}

// Step numbers advance modulo 2^32, like the counter they mirror.
int32_t stepAfter(int32_t step, int32_t delta) {
  return static_cast<int32_t>(static_cast<uint32_t>(step) + static_cast<uint32_t>(delta));
}

}  // namespace

int clearGameModeSync() {
  std::memset(&gGameModeMaster, 0, sizeof gGameModeMaster);
  std::memset(&gGameModeReplica, 0, sizeof gGameModeReplica);
  return 0;
}

int startGameModeSync() {
  if (netGameActive()) {
    // 0xFF bytes give every peer slot step -1, which no exchange asks for
    // until the peer's first block has arrived.
    std::memset(&gGameModeMaster, 0, sizeof gGameModeMaster);
    std::memset(&gGameModeReplica, 0xFF, sizeof gGameModeReplica);
    gGameModeMaster.sharedValue = -1;
    gGameModeReplica.sharedValue = -1;
    gGameModeReplica.paused = 0;
    gGameModeReplica.quit = 0;
    gGameModeReplica.discEjected = 0;
    if (gNetGameLink.checkNetworkError && gNetGameLink.checkNetworkError() == kNetErrorShown) return -2;
    if (!gNetGameLink.startGameMode || gNetGameLink.startGameMode(&gGameModeMaster, sizeof gGameModeMaster,
                                                                  &gGameModeReplica, sizeof gGameModeReplica) != 0)
      return -1;
    debugPrintf("updating game mode master info.\n");
    publish();
  }
  exchangeStep = 1;
  pauseRequest = 0;
  std::memset(ownStepButtons, 0, sizeof ownStepButtons);
  std::memset(peerStepButtons, 0, sizeof peerStepButtons);
  return 0;
}

void setNetPauseFlag(bool on) {
  if (netGameActive()) {
    gGameModeMaster.paused = on ? 1 : 0;
    publish();
  }
  if (gGameModeMaster.paused) clearOwnPauseButtons();
}

bool peerPaused() {
  if (!netGameActive()) return false;
  pull();
  return gGameModeReplica.paused != 0;
}

bool selfPaused() {
  if (!netGameActive()) return false;
  pull();
  return gGameModeMaster.paused != 0;
}

void setNetQuitFlag(bool on) {
  if (!netGameActive()) return;
  gGameModeMaster.quit = on ? 1 : 0;
  publish();
}

bool peerQuit() {
  if (netGameActive()) pull();
  return gGameModeReplica.quit != 0;
}

bool peerDiscEjected() {
  if (!netGameActive()) return false;
  pull();
  return gGameModeReplica.discEjected != 0;
}

bool ownDiscEjected() { return gGameModeMaster.discEjected != 0; }

int exchangeFrameInput(CPlayerInput& input) {
  const int32_t s = exchangeStep;
  if (gGameModeMaster.paused) {
    clearOwnPauseButtons();
    // The pause press must not pause again once the menu has closed.
    int physical = input.getPhysicalButton(kLogicalPause);
    const PadSource& pad = padSource();
    if (physical >= 0 && physical < kPhysicalButtons && pad.releaseButton) pad.releaseButton(physical);
  }
  int pulled = pull();
  if (pulled < 0 && pulled != -2) return pulled;

  if (!findSlot(gGameModeMaster, s)) {
    // A retried step keeps the buttons sampled at its first attempt.
    FrameInputSlot& slot = oldestOwnSlot();
    slot.step = s;
    for (int i = 0; i < kLogicalButtons; ++i) slot.buttons[i] = input.getButton(i) ? 1 : 0;
    publish();
  }

  const int32_t previous = stepAfter(s, -1);
  const FrameInputSlot* peer = findSlot(gGameModeReplica, previous);
  if (!peer) return -3;
  const FrameInputSlot* own = findSlot(gGameModeMaster, previous);
  if (!own) return -3;
  for (int i = 0; i < kLogicalButtons; ++i) {
    ownStepButtons[i] = own->buttons[i] ? 1 : 0;
    peerStepButtons[i] = peer->buttons[i] ? 1 : 0;
  }
  exchangeStep = stepAfter(s, 1);
  return 0;
}

int32_t getNetSharedValue() {
  bool host = gNetGameLink.isHost && gNetGameLink.isHost();
  return host ? gGameModeMaster.sharedValue : gGameModeReplica.sharedValue;
}

int setNetSharedValue(int32_t value) {
  bool host = gNetGameLink.isHost && gNetGameLink.isHost();
  if (host && netGameActive()) {
    gGameModeMaster.sharedValue = value;
    publish();
  }
  return 1;
}

void setNetFlag1(bool on) {
  if (!netGameActive()) return;
  gGameModeMaster.flag1 = on ? 1 : 0;
  publish();
}

bool peerFlag1() {
  if (netGameActive()) pull();
  return gGameModeReplica.flag1 != 0;
}

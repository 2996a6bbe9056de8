// The input step of every emulated vertical blank, and the network frame sync.
#include "glue/netsync.h"

#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/platform/debug.h"
#include "engine/psp/netgame.h"
#include "frontend/gamemodeblock.h"
#include "frontend/menuscreen.h"
#include "frontend/qx_control.h"
#include "glue/frameshell.h"
#include "glue/gamemain.h"
#include "glue/shell_state.h"
#include "handheld/kernel/kernel.h"

// Each step samples the local pad, then points player1Buttons and player2Buttons at the button
// arrays to play. Without a network game the pad's buttons are copied straight across and the
// other player's are zero. In network play the step checks the link, waits out the disc, quit and
// pause flags, then retries the input exchange until it reports 0. The message screens are polled,
// and START on one of them ends in handBack, which does not come back to the step. Calls to the
// system go through gServices where an entry is set.
CPlayerInput* activeInput = &gPlayer1Input;

namespace {

NetSyncServices gServices;

constexpr const char* kStartLine = "Press the START button to\nreturn to the Main Menu.";

bool screen(const char* text) { return gServices.quitScreen ? gServices.quitScreen(text) : qxRenderQuitScreen(text); }

// A replacement runs first, and if it returns, control still goes on into returnToLauncher. That
// call must not return, or the noreturn promise breaks.
[[noreturn]] void handBack() {
  if (gServices.handBack) gServices.handBack();
  returnToLauncher();
}

void endNetwork() {
  if (gServices.endNetwork) {
    gServices.endNetwork(false);
  } else {
    gPSPNetGame.end(false);
  }
}

// A negative result gives an empty name. The last byte is zeroed in any case, so callers can print
// the buffer with %s; size must be at least 1.
void peerName(char* buffer, int size) {
  const int result = gServices.peerName ? gServices.peerName(buffer, size) : gPSPNetGame.getPeerName(buffer, size);
  if (result < 0) buffer[0] = 0;
  buffer[size - 1] = 0;
}

int checkNetwork() {
  const NetGameLink& link = netGameLink();
  return link.checkNetworkError ? link.checkNetworkError() : 0;
}

void publishAndPull() {
  const NetGameLink& link = netGameLink();
  if (link.updateGameMode) link.updateGameMode();
  if (link.updateReplica) link.updateReplica();
}

// The kernel call counts microseconds and lets pending callbacks run while the thread sleeps.
void delayOneMillisecond() { sceKernelDelayThreadCB(1000); }

const char* startLine() { return lookupMessage(kStartLine); }

void lostConnectionText(char* out, int32_t size, bool host) {
  char first[256];
  // The format has no spaces around %s, so the argument brings its own: on the host, " Client "
  // gives "Connection to Client lost."
  formatWithOne(first, sizeof first, "Network Error: Connection to%slost.",
                lookupMessage(host ? " Client " : " Host "));
  std::snprintf(out, static_cast<size_t>(size), "%s\n%s", first, startLine());
}

const char* peerLabel(bool host) { return lookupMessage(host ? "The Client" : "The Host"); }

[[noreturn]] void screenUntilStartThenHandBack(const char* text) {
  while (!screen(text)) delayOneMillisecond();
  handBack();
}

// The peer's disc, quit and pause flags; returns when play may go on.
void watchPeer(bool host) {
  char text[512];
  for (;;) {
    while (peerDiscEjected()) {
      std::snprintf(text, sizeof text, "%s%s\n%s", peerLabel(host),
                    lookupMessage(" has ejected their\ngame disc.\nPlease wait."), startLine());
      if (screen(text)) handBack();
    }
    if (peerQuit()) {
      endNetwork();
      std::snprintf(text, sizeof text, "%s %s\n%s", peerLabel(host), lookupMessage("has left the game."), startLine());
      if (screen(text)) handBack();
    }
    // Set when the disc flag ends the pause wait. The outer loop then starts over, so the disc
    // screen is served before the pause is tested again.
    bool discAgain = false;
    while (peerPaused() && !selfPaused()) {
      char name[128];
      peerName(name, sizeof name);
      std::snprintf(text, sizeof text, "%s%s\n%s", name, lookupMessage(" has paused the game."), startLine());
      if (screen(text)) {
        endNetwork();
        handBack();
      }
      delayOneMillisecond();
      publishAndPull();
      // This code ends the game without a message; other error codes are passed over while the
      // pause lasts.
      if (checkNetwork() == -1001) {
        endNetwork();
        handBack();
      }
      if (peerQuit()) {
        endNetwork();
        std::snprintf(text, sizeof text, "%s\n%s", lookupMessage("Your opponent has quit."), startLine());
        screenUntilStartThenHandBack(text);
      }
      if (peerDiscEjected()) {
        discAgain = true;
        break;
      }
    }
    if (!discAgain) return;
  }
}

}  // namespace

void setNetSyncServices(const NetSyncServices& services) { gServices = services; }

void formatWithOne(char* out, int32_t size, const char* english, const char* argument) {
  const char* format = lookupMessage(english);
  // Accepts a format whose only percent sign is the one that starts "%s". A second conversion, or
  // even "%%", rejects it. The English fallback is not tested, so it must contain "%s" itself.
  auto trusted = [](const char* f) {
    const char* conversion = std::strstr(f, "%s");
    if (!conversion) return false;
    for (const char* p = f; *p; ++p)
      if (*p == '%' && p != conversion) return false;
    return true;
  };
  if (!format || !trusted(format)) format = english;
  const char* conversion = std::strstr(format, "%s");
  const size_t head = static_cast<size_t>(conversion - format);
  // The looked-up text is printed as data, never used as the format: first the head by length,
  // then the argument, then what follows the two characters of "%s".
  std::snprintf(out, static_cast<size_t>(size), "%.*s%s%s", static_cast<int>(head), format, argument, conversion + 2);
}

int syncNetworkFrame() {
  if (inputSyncBypass) return 0;
  activeInput->setLocal(true);
  activeInput->update();

  if (!isNetworkPlay()) {
    for (int i = 0; i < kLogicalButtons; ++i) ownStepButtons[i] = activeInput->getButton(i);
    std::memset(peerStepButtons, 0, sizeof peerStepButtons);
    player1Buttons = ownStepButtons;
    player2Buttons = peerStepButtons;
    return 0;
  }

  const bool host = isNetworkHost();
  char text[512];
  const int code = checkNetwork();
  if (code == -1001) {
    endNetwork();
    handBack();
  }
  // Other negative codes count only once endFrameCount has reached 3, while -1001 above acts at
  // once.
  if (code < 0 && endFrameCount >= 3) {
    endNetwork();
    debugPrintf("Network error %d (0x%x) on frame %d\n", code, static_cast<unsigned>(code), endFrameCount);
    lostConnectionText(text, sizeof text, host);
    screenUntilStartThenHandBack(text);
  }

  activeInput = host ? &gPlayer1Input : &gPlayer2Input;

  while (ownDiscEjected()) {
    std::snprintf(text, sizeof text, "%s\n%s", lookupMessage("Please replace your game disc\nto continue."),
                  startLine());
    if (screen(text)) handBack();
  }

  watchPeer(host);

  int budget = kSyncBudget;
  for (;;) {
    const int result = exchangeFrameInput(*activeInput);
    if (result == 0) break;
    // The button pointers keep their earlier values here, and the caller's next call runs the
    // whole step again, pad sampling included.
    if (result == -3 || result == -2) return result;
    if (budget > 0) --budget;
    // With 6000 tries and a millisecond's sleep after each, this takes at least about six seconds.
    // The budget then stays at 0, so each further failure shows the screen again, and a late
    // success still resumes play.
    if (budget == 0) {
      debugPrintf("Network sync error %d (0x%x) on frame %d\n", result, static_cast<unsigned>(result), endFrameCount);
      lostConnectionText(text, sizeof text, host);
      if (screen(text)) {
        endNetwork();
        handBack();
      }
    }
    delayOneMillisecond();
  }

  // The host is player 1 on both machines, so each side swaps only where its own buttons go and
  // both play the same assignment.
  if (host) {
    player1Buttons = ownStepButtons;
    player2Buttons = peerStepButtons;
  } else {
    player1Buttons = peerStepButtons;
    player2Buttons = ownStepButtons;
  }
  return 0;
}

void resetNetSync() {
  activeInput = &gPlayer1Input;
  gServices = NetSyncServices{};
}

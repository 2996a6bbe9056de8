// The "Game Lobby": the ad-hoc network's start, the peer list and the join or accept of a pair.
#include "frontend/lobby.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"

namespace {

// Polls the network link once per frame and turns its answers into a list of peers. The names are
// read afresh each time, and the selection doubles as the peer index handed to acceptChild or
// requestHost, so it has to stay within the list. One request can be pending at a time, remembered
// by the peer's name because indices shift as peers come and go. Link entries may be null: a
// missing start or getMatchingState counts as a failure, a missing count as an empty list.
constexpr const char* kCross = "\xE2\x95\xB3";   // "╳"
constexpr const char* kCircle = "\xE2\x97\x8B";  // "○"
constexpr uint32_t kSecond = 1000000;

float W() { return static_cast<float>(CMini3D::screenWidth); }
float H() { return static_cast<float>(CMini3D::screenHeight); }

const MenuNetLink& net() { return menuNetLink(); }
bool isHost() { return net().isHost && net().isHost(); }

}  // namespace

CMatchingMenu::CMatchingMenu() : selection(0), matchingOption(-1), requestPending(false), askedName{}, started(false) {
  for (CButtonWidget& b : buttons) b.menu = this;
}

void CMatchingMenu::cacheTexts() {
  for (CButtonWidget& b : buttons) b.cacheText();
  status.cache();
  title.cache();
}

void CMatchingMenu::releaseTexts() {
  for (CButtonWidget& b : buttons) b.uncacheText();
  status.uncache();
  title.uncache();
}

// Names the side only in Japanese; init() calls this before the network starts.
void CMatchingMenu::setStatusIdle() {
  if (menuJapanese())
    status.setText(lookupMessage(isHost() ? "Confirm Players:HOST" : "Confirm Players:JOIN"));
  else
    status.setText(lookupMessage("Confirm Players"));
}

void CMatchingMenu::init() {
  CMenu::init();
  gFontCache.setScale(1.0f);
  const float lineHeight = gFontCache.getLineHeight();
  float x = 25, y = lineHeight + 20;
  for (CButtonWidget& b : buttons) {
    // Starts a second column once y passes three quarters of the height. On a 480 by 272 screen
    // with a line height of 28, rows run from 48 to 188; the seventh would be at 216, past 204, so
    // it goes to x = 192.5.
    if (y > H() * 0.75f) {
      y = lineHeight + 20;
      x += (W() * 0.75f - 25) / 2;
    }
    b.label.setText(nullptr);
    b.menu = this;
    b.centred = false;
    b.x = x;
    b.y = y;
    y += lineHeight;
  }
  title.setText("Game Lobby");
  setStatusIdle();

  const MenuSound& sound = menuSound();
  if (sound.stopSoundOutput) sound.stopSoundOutput(true);
  // The sound output is stopped around the start and comes back whatever the result.
  const int result = net().start ? net().start() : -1;
  if (sound.startSoundOutput) sound.startSoundOutput(true);
  if (result != 0) {
    debugPrintf("gPSPNetGame->start() returned 0x%x\n", static_cast<unsigned>(result));
    // The player is told why when the error check knows (the wireless switch
    // off, a suspend); the configuration dialog shows nothing of it here.
    if (net().checkNetworkError) net().checkNetworkError();
    if (net().end) net().end(true);
    // The menu is not closed here; started is what tells the caller that the network failed.
    started = false;
    return;
  }
  if (net().startMatching) net().startMatching(matchingOption);
  started = true;
}

void CMatchingMenu::kill() {
  CMenu::kill();
  releaseTexts();
}

void CMatchingMenu::peerName(int32_t index, char* name) {
  // The name stays empty if the link has no lookup, and the last byte is forced to zero so that
  // the buffer always ends as a string.
  name[0] = '\0';
  if (net().getNameByAddress) net().getNameByAddress(index, name, kNameSize);
  name[kNameSize - 1] = '\0';
}

int32_t CMatchingMenu::process(float frameTime) {
  if (CMenu::process(frameTime) != kMenuNoAnswer || !active) {
    releaseTexts();
    return -1;
  }
  // init() caches nothing itself, so the texts are first cached here, and again after a release
  // above.
  if (!buttons[0].hasLabel()) cacheTexts();

  const int32_t listed = net().countListEntries ? std::clamp(net().countListEntries(), 0, kPeerButtons) : 0;
  char help[192];
  if (requestPending)
    std::snprintf(help, sizeof help, "%s %s", kCircle, lookupMessage("Cancel"));
  else if (listed == 0)
    std::snprintf(help, sizeof help, "%s %s", kCircle, lookupMessage("Back"));
  else
    std::snprintf(help, sizeof help, "%s %s    %s %s", kCross, lookupMessage("Connect"), kCircle,
                  lookupMessage("Back"));
  setHelpText(help);

  int state = net().checkNetworkError ? net().checkNetworkError() : 0;
  // The matching state is asked only when the error check gives 0. A positive value from either
  // keeps the lobby open, a negative one closes it with 0, and 0 from both means the pair stands.
  if (state == 0) state = net().getMatchingState ? net().getMatchingState() : -1;
  if (state < 1) {
    menuDelayMicros(kSecond);
    if (net().endMatching) net().endMatching();
    closeSelf();
    // Returns before end(), because the caller goes on to use the connection.
    if (state == 0) return 1;
    if (net().end) net().end(false);
    return 0;
  }

  if (requestPending) {
    char name[kNameSize];
    peerName(selection, name);
    bool present = strcasecmp(name, askedName) == 0;
    // If a peer above the asked one has left, the asked one has moved up by one: asked at index 3,
    // it is now found at 2. A name at neither place counts as gone, and a new request becomes
    // possible.
    if (!present && selection > 0) {
      peerName(selection - 1, name);
      present = strcasecmp(name, askedName) == 0;
    }
    if (!present) {
      requestPending = false;
      // The plain text on every system: only the lobby's first status names the side.
      status.setText(lookupMessage("Confirm Players"));
    }
  }

  const int32_t n = net().countListEntries ? std::clamp(net().countListEntries(), 0, kPeerButtons) : 0;
  for (int32_t i = 0; i < kPeerButtons; ++i) {
    if (i < n) {
      char name[kNameSize];
      peerName(i, name);
      buttons[i].label.setText(name);
      // The label has just received its text, after cacheTexts() ran, so it is cached here.
      buttons[i].label.cache();
    } else {
      buttons[i].label.setText(nullptr);
      // Pulls the selection back to the last listed peer: with three peers and selection 5, i = 3
      // sets it to 2. With an empty list it ends at 0, so it remains a valid index into buttons.
      if (selection >= i && i > 0) selection = i - 1;
    }
  }

  for (int32_t i = 0; i < kPeerButtons; ++i)
    if (buttons[i].label.text) buttons[i].handleInput(i == selection);

  const bool activated = buttons[selection].wasActivated();
  // While a request is pending, a further activation is ignored and the frame goes on to
  // navigation.
  if (activated && !requestPending) {
    playMenuSound("UI_accept.wav", true);
    char name[kNameSize];
    std::strncpy(name, buttons[selection].label.text ? buttons[selection].label.text : "", kNameSize - 1);
    name[kNameSize - 1] = '\0';
    char text[192];
    // The peer's name is only ever an argument: it comes from the other handheld.
    if (isHost()) {
      if (net().acceptChild) net().acceptChild(selection);
      std::snprintf(text, sizeof text, lookupMessage("Hosting %s"), name);
    } else {
      if (net().requestHost) net().requestHost(selection);
      std::snprintf(text, sizeof text, lookupMessage("Joining %s"), name);
    }
    status.setText(text);
    requestPending = true;
    // Kept for the check in later frames, which compares this name with the list.
    std::memcpy(askedName, name, kNameSize);
    return -1;
  }

  if (wasPressed(kMenuDown)) {
    const int32_t next = selection + 1;
    // Wraps to the top after the eighth button or at the first one without a name.
    selection = next >= kPeerButtons || !buttons[next].label.text ? 0 : next;
    playMenuSound("UI_nav_down.wav", true);
  } else if (wasPressed(kMenuUp)) {
    // An empty list has n - 1 = -1, which max turns into 0.
    selection = selection > 0 ? selection - 1 : std::max(n - 1, 0);
    playMenuSound("UI_nav_up.wav", true);
  } else if (wasPressed(kMenuCircle)) {
    closeSelf();
    menuDelayMicros(kSecond);
    // Matching ends before the network does, as in the failure exit above.
    if (net().endMatching) net().endMatching();
    if (net().end) net().end(false);
    playUntaggedSound("UI_back.wav");
    return 0;
  }
  return -1;
}

void CMatchingMenu::render() {
  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  if (!active) return;
  gFontCache.setScale(1.0f);
  setTitleColors();
  title.draw(15, 10);
  if (status.text) {
    // Fits the status into the screen width less 16, only ever shrinking it: on a screen 480 wide,
    // a width of 580 gives 464 / 580 = 0.8. The scale is shared with other text, so it returns to
    // 1 before the peer names are drawn.
    gFontCache.setScale(std::min(1.0f, (W() - 16) / (status.width * gFontCache.getScale())));
    setHelpColors();
    status.draw(10, H() - 2 * gFontCache.getLineHeight() - 8);
    gFontCache.setScale(1.0f);
  }
  for (int32_t i = 0; i < kPeerButtons; ++i)
    if (buttons[i].label.text) buttons[i].draw(i == selection);
}

// The "Game Mode" menu: single play, hosting a network game or joining one.
#include "frontend/modemenu.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/archive/newmsg.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "frontend/background.h"
#include "frontend/lobby.h"
#include "frontend/menuscreen.h"

namespace {

// Lets the player choose between single play, hosting and joining. process first gives the base
// class its turn, which covers an open lobby, then handles the buttons here; an answer of 1 means
// that a game can start. The menu's texts are released before a lobby opens and cached again when
// process finds them missing. render draws the background and panels first, then either the lobby
// or the menu's own entries.
constexpr const char* kCross = "\xE2\x95\xB3";   // "╳"
constexpr const char* kCircle = "\xE2\x97\x8B";  // "○"

// Kept outside the menu object, so a second menu in the same run does not start the music again.
bool gMusicStarted = false;

float W() { return static_cast<float>(CMini3D::screenWidth); }
float H() { return static_cast<float>(CMini3D::screenHeight); }

// A panel: darkened, then covered by the frame cut from menu texture 1.
void drawPanel(const SSpriteRect& panel) {
  selectGraySwatchTexture(0);
  CMini3D::setColor(0xAA000000);
  SSpriteRect swatch{0, 0, 1, 1};
  CMini3D::drawSprite(&swatch, &panel, 0);
  CMini3D::setColor(0xFFFFFFFF);
  selectTexture(menuTextures[1], 0);
  SSpriteRect frame{139, 104, 196, 124};
  CMini3D::drawSprite(&frame, &panel, 0);
}

SSpriteRect helpPanel() {
  // Room for two text lines, the description above the help: line height 20 gives c = 52, so on a
  // screen 272 high the panel starts at 220.
  const int c = static_cast<int>(2 * gFontCache.getLineHeight()) + 12;
  return {4, CMini3D::screenHeight - c, CMini3D::screenWidth - 8, c};
}

}  // namespace

bool menuMusicStarted() { return gMusicStarted; }
void resetMenuMusicForTests() { gMusicStarted = false; }

CNetworkMenu::CNetworkMenu() : selection(0), matchingOption(-1) {
  static const char* const kCaptions[kItems] = {"Single Player Game", "Host Network Game", "Join Network Game"};
  const float lineHeight = gFontCache.getLineHeight();
  for (int32_t i = 0; i < kItems; ++i) {
    buttons[i].menu = this;
    buttons[i].label.setText(kCaptions[i]);
    buttons[i].x = 25;
    // Line height 20 puts the rows at 40, 60 and 80, below the title.
    buttons[i].y = lineHeight + 20 + static_cast<float>(i) * lineHeight;
    descriptions[i].setText(lookupMessage(kCaptions[i]));
  }
  title.setText("Game Mode");
}

void CNetworkMenu::cacheTexts() {
  for (CButtonWidget& b : buttons) b.cacheText();
  for (CTextLabel& d : descriptions) d.cache();
  title.cache();
  helpLabel.cache();
}

void CNetworkMenu::releaseTexts() {
  for (CButtonWidget& b : buttons) b.uncacheText();
  for (CTextLabel& d : descriptions) d.uncache();
  title.uncache();
  helpLabel.uncache();
}

void CNetworkMenu::init() {
  CMenu::init();
  cacheTexts();
}

void CNetworkMenu::kill() {
  CMenu::kill();
  debugPrintf("Killing network menu\n");
  releaseTexts();
  forgetMenuTextures();
  if (menuSound().setBackgroundMusic) menuSound().setBackgroundMusic(nullptr);
}

void CNetworkMenu::setHelpText(const char* text) { helpLabel.setText(text); }

int32_t CNetworkMenu::process(float frameTime) {
  menuClock += frameTime;
  if (!gMusicStarted) {
    gMusicStarted = true;
    if (menuSound().setBackgroundMusic) menuSound().setBackgroundMusic("kz_ui_01.at3");
  }
  // Noted beforehand, because the base class may close the lobby during the call below.
  const bool lobbyOpen = activeMenu != nullptr;
  const int32_t result = CMenu::process(frameTime);
  // A 1 from the lobby means the players are paired, so this menu closes too and passes the answer
  // on.
  if (lobbyOpen && result == 1) {
    closeSelf();
    return 1;
  }
  if (result != kMenuNoAnswer || !active) {
    releaseTexts();
    return -1;
  }
  // The texts are cached and released together, so the first button speaks for the rest.
  if (!buttons[0].hasLabel()) cacheTexts();
  char help[192];
  std::snprintf(help, sizeof help, "%s %s    %s %s", kCross, lookupMessage("Enter"), kCircle, lookupMessage("Cancel"));
  setHelpText(help);

  for (int32_t i = 0; i < kItems; ++i) buttons[i].handleInput(i == selection);

  if (buttons[selection].wasActivated()) {
    playMenuSound("UI_accept.wav", true);
    if (selection == kSingle) {
      closeSelf();
      return 1;
    }
    const MenuNetLink& net = menuNetLink();
    if (selection == kHost) {
      // The network role is chosen before the lobby starts up.
      if (net.setHost) net.setHost();
    } else if (net.setClient) {
      net.setClient();
    }
    auto* lobby = newSubmenu<CMatchingMenu>();
    releaseTexts();
    lobby->matchingOption = matchingOption;
    lobby->init();
    // A lobby that could not start is destroyed here without becoming the active menu; the next
    // process caches the released texts again.
    if (lobby->started) {
      setActiveMenu(lobby);
    } else {
      lobby->kill();
      deleteSubmenu(lobby);
    }
    return 0;
  }

  if (wasPressed(kMenuDown)) {
    selection = (selection + 1) % kItems;
    playMenuSound("UI_nav_down.wav", true);
  } else if (wasPressed(kMenuUp)) {
    // Adding kItems before the modulo keeps the way up from going negative: 0 becomes (0 + 3 - 1)
    // % 3 = 2.
    selection = (selection + kItems - 1) % kItems;
    playMenuSound("UI_nav_up.wav", true);
  } else if (wasPressed(kMenuCircle)) {
    closeSelf();
    playUntaggedSound("UI_back.wav");
  }
  return 0;
}

void CNetworkMenu::render() {
  if (!active) return;
  OverlayScope overlay;
  renderModeMenuBackground(this);

  drawPanel({4, 4, static_cast<int>(W() * 0.75f), static_cast<int>(H() * 0.75f)});
  const SSpriteRect panelB = helpPanel();
  drawPanel(panelB);

  if (helpLabel.text) {
    // The factor can shrink the line but not enlarge it: width 920 on a menu 480 wide gets 460 /
    // 920 = 0.5. The font scale is shared, so it is set back to 1 after drawing.
    gFontCache.setScale(std::min(1.0f, (getMenuWidth() - 20) / (helpLabel.width * gFontCache.getScale())));
    setHelpColors();
    helpLabel.draw(10, H() - 8 - gFontCache.getLineHeight());
    gFontCache.setScale(1.0f);
  }

  // An open lobby is drawn over the panels and help line; the title, description and buttons are
  // left out.
  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  setTitleColors();
  title.draw(15, 10);
  CTextLabel& description = descriptions[selection];
  if (description.text) {
    gFontCache.setScale(std::min(1.0f, (W() - 16) / (description.width * gFontCache.getScale())));
    setHelpColors();
    description.draw(static_cast<float>(panelB.x + 4), static_cast<float>(panelB.y + 4));
    gFontCache.setScale(1.0f);
  }
  for (int32_t i = 0; i < kItems; ++i) buttons[i].draw(i == selection);
}

// The pause menu and its options submenu, run by the end of frame during play.
#include "frontend/pausemenu.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/archive/newmsg.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "frontend/gamemodeblock.h"
#include "frontend/menuscreen.h"
#include "frontend/profile.h"

// Runs the menu shown over paused play and its options submenu. Both follow the same cycle: init
// caches the texts, process reads the input and answers, render draws, and kill releases. While
// the options are open, the pause menu gives up its button texts and draws just the darkened
// screen and the help line beneath them. The options write into gPlayerProfile as they change, and
// the copy remembered in their init is what the old settings are restored from.
const char* const kVisualModeNames[3] = {"4:3", "Original Pixel", "Full Screen"};

namespace {

constexpr const char* kCross = "\xE2\x95\xB3";   // "╳"
constexpr const char* kCircle = "\xE2\x97\x8B";  // "○"
constexpr const char* kStart = "START";

float W() { return static_cast<float>(CMini3D::screenWidth); }
float H() { return static_cast<float>(CMini3D::screenHeight); }

void darkenScreen() {
  // Play may have left its own blending and texture state behind, so both are reset before the
  // black sheet is drawn.
  CMini3D::setSrcBlend(0);
  CMini3D::setDestBlend(0);
  CMini3D::resetTextureState();
  selectWhiteTexture(0);
  CMini3D::setColor(0xAA000000);
  SSpriteRect source{0, 0, 64, 64};
  SSpriteRect all{0, 0, CMini3D::screenWidth, CMini3D::screenHeight};
  CMini3D::drawSprite(&source, &all, 0);
  CMini3D::setColor(0xFFFFFFFF);
}

// The index of a display mode the selection can show.
int32_t visualIndex(int32_t mode) { return std::clamp(mode, 0, 2); }

}  // namespace

// ---- CPauseMenu ----

CPauseMenu::CPauseMenu() : selection(0) {
  static const char* const kCaptions[kItems] = {"Resume Game", "Game Options", "End Network Game",
                                                "Return to Main Menu"};
  for (int32_t i = 0; i < kItems; ++i) {
    buttons[i].menu = this;
    buttons[i].centred = true;
    buttons[i].label.setText(kCaptions[i]);
  }
  char help[128];
  std::snprintf(help, sizeof help, "%s %s", kCross, lookupMessage("Enter"));
  helpLabel.setText(help);
}

CPauseMenu::~CPauseMenu() { debugPrintf("deleting CPauseMenu\n"); }

void CPauseMenu::cacheTexts() {
  for (CButtonWidget& b : buttons) b.cacheText();
}

// The help label is left cached, since render draws it under an open submenu too.
void CPauseMenu::releaseTexts() {
  for (CButtonWidget& b : buttons) b.uncacheText();
}

void CPauseMenu::init() {
  CMenu::init();
  cacheTexts();
  helpLabel.cache();
}

void CPauseMenu::kill() {
  CMenu::kill();
  debugPrintf("Killing pause menu\n");
  releaseTexts();
  helpLabel.uncache();
}

void CPauseMenu::setHelpText(const char* text) { helpLabel.setText(text); }

// Raises the flag, waits 25 x 10,000 microseconds, a quarter of a second, and then ends the link.
void CPauseMenu::endNetworkGame() {
  setNetQuitFlag(true);
  // The quit flag must reach the peer before the link goes down.
  for (int i = 0; i < 25; ++i) menuDelayMicros(10000);
  if (menuNetLink().end) menuNetLink().end(false);
}

int32_t CPauseMenu::process(float frameTime) {
  CMenu::process(frameTime);
  if (activeMenu || !active) {
    releaseTexts();
    return 0;
  }
  // Texts released while the options were open come back here; the first button stands for all of
  // them.
  if (!buttons[0].hasLabel()) cacheTexts();
  char help[128];
  std::snprintf(help, sizeof help, "%s %s", kCross, lookupMessage("Enter"));
  setHelpText(help);

  const bool network = netGameActive();
  for (int32_t i = 0; i < kItems; ++i) buttons[i].handleInput(i == selection);

  if (buttons[selection].wasActivated()) {
    switch (selection) {
      case kResume:
        playUntaggedSound("UI_unpause.wav");
        // Resuming answers 0, as an idle step does; the closed menu is what tells the two apart.
        closeSelf();
        return 0;
      case kOptions: {
        playMenuSound("UI_accept.wav", true);
        auto* options = newSubmenu<CPauseOptionsMenu>();
        releaseTexts();
        options->init();
        setActiveMenu(options);
        return 0;
      }
      case kEndNetwork:
        playMenuSound("UI_accept.wav", true);
        endNetworkGame();
        setActive(false);
        return 1;
      default:
        playMenuSound("UI_accept.wav", true);
        setActive(false);
        // Leaving for the main menu also ends a running network game, and the parent is marked for
        // deletion.
        if (network) endNetworkGame();
        if (parent) parent->pendingDelete = true;
        return 1;
    }
  }

  // Without a network game, that entry is stepped over in both directions: down from 1 lands on 3,
  // up from 3 on 1. The loops end because the other entries can be selected.
  auto skip = [network](int32_t item) { return item == kEndNetwork && !network; };
  if (wasPressed(kMenuDown)) {
    do selection = (selection + 1) % kItems;
    while (skip(selection));
    playMenuSound("UI_nav_down.wav", true);
  } else if (wasPressed(kMenuUp)) {
    do selection = (selection + kItems - 1) % kItems;
    while (skip(selection));
    playMenuSound("UI_nav_up.wav", true);
  }
  return 0;
}

void CPauseMenu::render() {
  if (!active) return;
  OverlayScope overlay;
  darkenScreen();

  gFontCache.setScale(0.8f);
  setHelpColors();
  // Measured after the scale is set to 0.8, so the position fits the smaller text.
  const float help = gFontCache.getLineHeight();
  helpLabel.draw(std::max(getMenuLeft(), 10.0f), H() - help - std::max(help, getMenuTop()));
  gFontCache.setScale(1.0f);

  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  const bool network = netGameActive();
  const float lineHeight = gFontCache.getLineHeight();
  // Line height 20 on a screen 272 high puts the first row at 136 - 40 = 96.
  float y = H() / 2 - 2 * lineHeight;
  for (int32_t i = 0; i < kItems; ++i) {
    // A hidden entry takes no row, because y advances after a drawn one.
    if (i == kEndNetwork && !network) continue;
    buttons[i].x = W() / 2;
    buttons[i].y = y;
    buttons[i].draw(i == selection);
    y += lineHeight;
  }
}

// ---- CPauseOptionsMenu ----

CPauseOptionsMenu::CPauseOptionsMenu() : items{&music, &sfx, &visualMode}, selection(0) {
  music.label.setText("Music Volume");
  sfx.label.setText("Sound Effects");
  visualMode.label.setText("Visual Mode");
  // Names go in by display mode, so the widget's index is the profile's value.
  for (const char* name : kVisualModeNames) visualMode.addValue(name);
  for (CSliderWidget* slider : {&music, &sfx}) {
    slider->barWidth = 60;
    slider->gap = 5;
    // Volumes run from 0 to 1, so ten steps cross the whole bar.
    slider->step = 0.1f;
  }
  visualMode.gap = 5;
  for (CWidget* item : items) {
    item->menu = this;
    item->centred = true;
  }
  descriptions[kMusic].setText(lookupMessage("Music Volume"));
  descriptions[kSfx].setText(lookupMessage("Sound Effects"));
  title.setText("Options");
}

// The text follows the selected mode, so process sets it again at each step; the index is clamped
// before it reaches the name table.
void CPauseOptionsMenu::describeVisualMode() {
  descriptions[kVisualMode].setText(lookupMessage(kVisualModeNames[visualIndex(visualMode.index)]));
}

void CPauseOptionsMenu::cacheTexts() {
  for (CWidget* item : items) item->cacheText();
  for (CTextLabel& d : descriptions) d.cache();
  title.cache();
}

void CPauseOptionsMenu::releaseTexts() {
  for (CWidget* item : items) item->uncacheText();
  for (CTextLabel& d : descriptions) d.uncache();
  title.uncache();
}

void CPauseOptionsMenu::init() {
  CMenu::init();
  // Widgets take the profile's values before the first process, which writes the widgets back and
  // would otherwise overwrite the profile with their defaults.
  visualMode.index = visualIndex(gPlayerProfile.getDisplayMode());
  describeVisualMode();
  music.value = gPlayerProfile.getMusicVolume();
  sfx.value = gPlayerProfile.getSfxVolume();
  cacheTexts();
  // Taken before anything changes, so that applySettings can bring these values back.
  gPlayerProfile.rememberSettings();
}

void CPauseOptionsMenu::kill() {
  CMenu::kill();
  debugPrintf("Killing pause options menu\n");
  releaseTexts();
}

int32_t CPauseOptionsMenu::process(float frameTime) {
  if (CMenu::process(frameTime) != kMenuNoAnswer || !active) {
    releaseTexts();
    return -1;
  }
  if (!items[0]->hasLabel()) cacheTexts();

  char help[192];
  if (items[selection]->getType() == kWidgetButton)
    std::snprintf(help, sizeof help, "%s %s  %s %s  %s %s", kCross, lookupMessage("Enter"), kCircle,
                  lookupMessage("Cancel"), kStart, lookupMessage("Save"));
  else
    std::snprintf(help, sizeof help, "%s %s    %s %s", kCircle, lookupMessage("Cancel"), kStart, lookupMessage("Save"));
  setHelpText(help);

  for (int32_t i = 0; i < kItems; ++i) items[i]->handleInput(i == selection);

  // Written back at every step, so a volume change reaches its sound channel while the slider
  // moves.
  gPlayerProfile.setDisplayMode(static_cast<uint32_t>(visualMode.index));
  describeVisualMode();
  gPlayerProfile.setMusicVolume(music.value);
  gPlayerProfile.setSfxVolume(sfx.value);

  // The callback brings back the settings remembered in init.
  handleSettingsKeys(selection, kItems, [] { gPlayerProfile.applySettings(); });
  return -1;
}

void CPauseOptionsMenu::render() {
  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  if (!active) return;
  gFontCache.setScale(1.0f);
  setTitleColors();
  // Taken at scale 1 and kept, because the description below may shrink the font and the rows must
  // not follow it.
  const float lineHeight = gFontCache.getLineHeight();
  title.drawCentered(W() / 2, H() / 2 - 2.25f * lineHeight);

  CTextLabel& description = descriptions[selection];
  if (description.text) {
    gFontCache.setScale(std::min(1.0f, (W() - 16) / (description.width * gFontCache.getScale())));
    setHelpColors();
    const float help = gFontCache.getLineHeight();
    // Sits one line above the pause menu's help line.
    description.draw(std::max(getMenuLeft(), 10.0f), H() - 2 * help - std::max(help, getMenuTop()));
  }

  gFontCache.setScale(1.0f);
  for (int32_t i = 0; i < kItems; ++i) {
    items[i]->x = W() / 2;
    // With line height 20 on a screen 272 high, the rows lie at 121, 141 and 161, and the title at
    // 91.
    items[i]->y = H() / 2 - 0.75f * lineHeight + static_cast<float>(i) * lineHeight;
    items[i]->draw(i == selection);
  }
}

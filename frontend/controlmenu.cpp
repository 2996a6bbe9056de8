// The "Control Options" menu: player 1's actions moved to other buttons, autofire, defaults and saving.
#include "frontend/controlmenu.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/archive/newmsg.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "frontend/menuscreen.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"

namespace {

// Lets the player move five actions to other buttons, switch autofire and restore the defaults.
// Changes go into gPlayer1Input at once, and init() backs up the map so that leaving without
// saving can restore it. process() has two modes: normally it passes input to the items, and after
// an action is chosen it sets waiting and takes the next listed button for assign(). render()
// reads the current map each frame, so a change shows without further bookkeeping. Texts are
// cached while the menu is active and released when it is not.
constexpr const char* kCross = "\xE2\x95\xB3";   // "╳"
constexpr const char* kCircle = "\xE2\x97\x8B";  // "○"
constexpr const char* kStart = "START";

struct Item {
  const char* caption;
  int32_t logical;  // -1: none
  const char* description;
};

// Order matters: the actions come first, because an index below kActions is used directly as an
// action index, and the position of Autofire must agree with kAutofireItem.
constexpr Item kItemTable[CControlMenu::kItems] = {
    {"Attack", 3, "Attack"},
    {"Jump", 2, "Jump"},
    {"Switch Weapon", 10, "Switch Weapon (RIVETRUN 6)"},
    {"Grenade", 4, "Grenade"},
    {"Alternate Attack", 11, "Alternate Attack (RIVETRUN 4, 5, and 6)"},
    {"Autofire", -1, "Autofire"},
    {"Default", -1, "Set Control Options to Default"},
};

constexpr const char* kGlyphTexts[CControlMenu::kGlyphs] = {
    kCross, kCircle, "\xE2\x96\xB3" /* △ */, "\xE2\x96\xA1" /* □ */, "L", "R"};
// Runs parallel to kGlyphTexts: entry i is the physical button that glyph i depicts.
constexpr int32_t kGlyphPhysical[CControlMenu::kGlyphs] = {14, 13, 12, 15, 8, 9};

float W() { return static_cast<float>(CMini3D::screenWidth); }
float H() { return static_cast<float>(CMini3D::screenHeight); }

}  // namespace

CControlMenu::CControlMenu() : selection(0), waiting(false) {
  // b counts the plain buttons apart from i because Autofire takes no entry in buttons: Default,
  // item 6, uses buttons[5].
  for (int32_t i = 0, b = 0; i < kItems; ++i) {
    if (i == kAutofireItem) {
      items[i] = &autofire;
    } else {
      items[i] = &buttons[b++];
    }
    items[i]->menu = this;
    items[i]->label.setText(kItemTable[i].caption);
    descriptions[i].setText(lookupMessage(kItemTable[i].description));
  }
  autofire.addValue("Off");
  autofire.addValue("On");
  // Equals 10 minus the glyphX of render(): for a width of 480 and a left edge of 0 it is -330,
  // with the glyphs at 340. It is computed once, so a later change of the left edge does not reach
  // it.
  autofire.gap = getMenuLeft() / 2 - ((W() - getMenuLeft()) * 0.75f - 30);
  for (int32_t i = 0; i < kGlyphs; ++i) {
    glyphs[i].setText(kGlyphTexts[i]);
    glyphButtons[i] = kGlyphPhysical[i];
  }
  for (int32_t i = 0; i < kActions; ++i) actionButtons[i] = kItemTable[i].logical;
  title.setText("Control Options");
  prompt.setText(lookupMessage("Press the new button for "));
}

CControlMenu::~CControlMenu() { debugPrintf("destroying control menu.\n"); }

void CControlMenu::cacheTexts() {
  for (CWidget* item : items) item->cacheText();
  for (CTextLabel& g : glyphs) g.cache();
  for (CTextLabel& d : descriptions) d.cache();
  title.cache();
  prompt.cache();
  helpLabel.cache();
}

void CControlMenu::releaseTexts() {
  for (CWidget* item : items) item->uncacheText();
  for (CTextLabel& g : glyphs) g.uncache();
  for (CTextLabel& d : descriptions) d.uncache();
  title.uncache();
  prompt.uncache();
  helpLabel.uncache();
}

void CControlMenu::init() {
  CMenu::init();
  cacheTexts();
  // The widget must start from the stored setting, since process() writes the widget's value back
  // every frame.
  autofire.index = gPlayer1Input.getAutofire() ? 1 : 0;
  gPlayer1Input.backupMap();
}

void CControlMenu::kill() {
  CMenu::kill();
  debugPrintf("Killing control menu\n");
  releaseTexts();
}

// A parent menu shows the help itself; render() draws helpLabel only when there is none.
void CControlMenu::setHelpText(const char* text) {
  if (parent)
    parent->setHelpText(text);
  else
    helpLabel.setText(text);
}

CTextLabel* CControlMenu::glyphFor(int32_t physical) {
  for (int32_t i = 0; i < kGlyphs; ++i)
    if (glyphButtons[i] == physical) return &glyphs[i];
  // A button outside the six has no glyph, and render() then leaves its place blank.
  return nullptr;
}

// Needs a selection below kActions. If Attack is on 14 and Jump on 13, choosing 13 for Attack
// finds old = 14 and other = 1, then puts Attack on 13 and Jump on 14. Both are looked up before
// the first write, which would change the answer for old.
void CControlMenu::assign(int32_t physical) {
  const int32_t logical = actionButtons[selection];
  const int32_t old = gPlayer1Input.getPhysicalButton(logical);
  if (physical == old) return;
  int32_t other = -1;
  for (int32_t i = 0; i < kActions; ++i)
    if (i != selection && gPlayer1Input.getPhysicalButton(actionButtons[i]) == physical) other = i;
  gPlayer1Input.setPhysicalButton(physical, logical);
  // Two actions swap their buttons, so no button serves two actions.
  if (other >= 0) gPlayer1Input.setPhysicalButton(old, actionButtons[other]);
}

int32_t CControlMenu::process(float frameTime) {
  CMenu::process(frameTime);
  if (!active) {
    releaseTexts();
    return -1;
  }
  // The texts are released on an inactive frame, so they are cached again when the menu comes
  // back.
  if (!items[0]->hasLabel()) cacheTexts();

  // Every listed button can be assigned here, so none of them cancels. If several are pressed in
  // one frame, the first in glyph order wins; the return keeps the press from also moving the
  // selection or activating an item.
  if (waiting && selection < kActions) {
    for (int32_t i = 0; i < kGlyphs; ++i) {
      if (!wasPressed(glyphButtons[i])) continue;
      waiting = false;
      assign(glyphButtons[i]);
      break;
    }
    setHelpText("");
    return -1;
  }
  waiting = false;

  char help[192];
  if (items[selection]->getType() == kWidgetButton) {
    const char* action =
        selection < kActions ? lookupMessage("Change") : lookupMessage(menuJapanese() ? "OK" : "Enter");
    std::snprintf(help, sizeof help, "%s %s  %s %s  %s %s", kCross, action, kCircle, lookupMessage("Cancel"), kStart,
                  lookupMessage("Save"));
  } else {
    std::snprintf(help, sizeof help, "%s %s    %s %s", kCircle, lookupMessage("Cancel"), kStart, lookupMessage("Save"));
  }
  setHelpText(help);

  // Each item is told whether it is selected. Autofire is read only afterwards, so a change made
  // in this frame is stored in this frame.
  for (int32_t i = 0; i < kItems; ++i) items[i]->handleInput(i == selection);
  gPlayer1Input.setAutofire(autofire.index != 0 ? 1 : 0);

  if (items[selection]->getType() == kWidgetButton && items[selection]->wasActivated()) {
    playMenuSound("UI_accept.wav", true);
    if (selection < kActions) {
      // The waiting check has already run in this call, so the press that chose the action is not
      // taken as its new button here.
      waiting = true;
    } else {
      gPlayer1Input.setDefaultMap(false);
      // Without this, the next frame would write the widget's old value over the default.
      autofire.index = gPlayer1Input.getAutofire() ? 1 : 0;
    }
    return -1;
  }

  handleSettingsKeys(selection, kItems, [] { gPlayer1Input.restoreMap(); });
  return -1;
}

void CControlMenu::render() {
  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  if (!active) return;
  OverlayScope overlay;
  const float left = getMenuLeft();
  const float top = getMenuTop();
  const float lineHeight = gFontCache.getLineHeight();
  const float textX = std::max(left, 4.0f) + 6;

  setHelpColors();
  CTextLabel& description = descriptions[selection];
  auto drawDescription = [&](float y) {
    if (!description.text) return;
    // Shrinks a text that is too wide but never enlarges one: 464 available units for a 580-unit
    // text give 0.8. The scale is shared by all text, so it goes back to 1 after drawing.
    gFontCache.setScale(std::min(1.0f, (getMenuWidth() - 16) / (description.width * gFontCache.getScale())));
    description.draw(textX, y);
    gFontCache.setScale(1.0f);
  };
  // While waiting, the prompt takes the upper line and the action's name moves below it.
  if (waiting) {
    prompt.draw(textX, H() - 2 * lineHeight - 8);
    drawDescription(H() - lineHeight - 8);
  } else {
    drawDescription(H() - 2 * lineHeight - 8);
  }
  gFontCache.setScale(1.0f);

  setTitleColors();
  title.draw(left + 15, top + 10);

  if (!parent && helpLabel.text) {
    gFontCache.setScale(std::min(1.0f, (getMenuWidth() - 20) / (helpLabel.width * gFontCache.getScale())));
    setHelpColors();
    helpLabel.draw(std::max(left, 10.0f), H() - 8 - gFontCache.getLineHeight() - top);
    gFontCache.setScale(1.0f);
  }

  const float glyphX = (W() - left) * 0.75f - 20 - left / 2;
  for (int32_t i = 0; i < kItems; ++i) {
    const float y = top + 10 + lineHeight + 5 + static_cast<float>(i) * lineHeight;
    // Positions are set again before each draw, so the items follow the menu's current edges and
    // line height.
    items[i]->x = left + 25;
    items[i]->y = y;
    items[i]->draw(i == selection);
    if (i < kActions) {
      if (CTextLabel* glyph = glyphFor(gPlayer1Input.getPhysicalButton(actionButtons[i]))) {
        setItemColors(i == selection);
        glyph->drawCentered(glyphX, y);
      }
    }
  }
}

// The "Control Options" menu: puts the five game actions of player 1 on other
// pad buttons, switches autofire, restores the default mapping, and saves the
// mapping with the profile or cancels. It works alone (drawing its own help
// line) or as a submenu (its help text then goes to the parent).
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"

class CControlMenu : public CMenu {
 public:
  static constexpr int32_t kItems = 7;
  static constexpr int32_t kActions = 5;  // items 0 to 4
  static constexpr int32_t kAutofireItem = 5;
  static constexpr int32_t kDefaultItem = 6;
  static constexpr int32_t kGlyphs = 6;

  CControlMenu();
  ~CControlMenu() override;

  void init() override;
  void kill() override;
  int32_t process(float frameTime) override;  // -1 always
  void render() override;
  void setHelpText(const char* text) override;

  CWidget* items[kItems];
  CSelectionWidget autofire;
  CButtonWidget buttons[6];  // items 0 to 4 and 6
  CTextLabel glyphs[kGlyphs];
  CTextLabel descriptions[kItems];
  CTextLabel title;
  CTextLabel prompt;
  CTextLabel helpLabel;
  int32_t glyphButtons[kGlyphs];    // the physical button each glyph stands for
  int32_t actionButtons[kActions];  // the logical button of each action item
  int32_t selection;
  bool waiting;  // for the new button of the selected action

 private:
  void cacheTexts();
  void releaseTexts();
  void assign(int32_t physical);
  // The glyph label of a physical button, or null.
  CTextLabel* glyphFor(int32_t physical);
};

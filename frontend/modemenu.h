// The "Game Mode" menu that the game main runs before the arcade game starts:
// single play, hosting a network game or joining one (through the lobby).
//
// Its last answer before it goes inactive tells the outcome: 1 for single play
// or an established network pair (the network game is then connected), 0 when
// the player backed out with circle.
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"

class CNetworkMenu : public CMenu {
 public:
  enum : int32_t { kSingle = 0, kHost = 1, kJoin = 2, kItems = 3 };

  // The font must be open: the layout follows its line height.
  CNetworkMenu();

  void init() override;
  void kill() override;
  int32_t process(float frameTime) override;
  void render() override;
  void setHelpText(const char* text) override;

  CButtonWidget buttons[kItems];
  CTextLabel descriptions[kItems];
  CTextLabel title;
  int32_t selection;
  int32_t matchingOption;  // handed to the lobby
  CTextLabel helpLabel;

 private:
  void cacheTexts();
  void releaseTexts();
};

// Whether the menu music has been started in this run (it starts once).
bool menuMusicStarted();
void resetMenuMusicForTests();

// The pause menu that the end of frame runs when the player pauses during
// play, and its one submenu, the options (volumes and visual mode, saved with
// the profile or cancelled).
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"

class CPauseMenu : public CMenu {
 public:
  enum : int32_t { kResume = 0, kOptions = 1, kEndNetwork = 2, kMainMenu = 3, kItems = 4 };

  CPauseMenu();
  ~CPauseMenu() override;

  void init() override;
  void kill() override;
  // 1: the player leaves the game; 0: nothing yet, or play resumes.
  int32_t process(float frameTime) override;
  void render() override;
  void setHelpText(const char* text) override;

  CButtonWidget buttons[kItems];
  CTextLabel helpLabel;
  int32_t selection;

 private:
  void cacheTexts();
  void releaseTexts();
  void endNetworkGame();
};

class CPauseOptionsMenu : public CMenu {
 public:
  enum : int32_t { kMusic = 0, kSfx = 1, kVisualMode = 2, kItems = 3 };

  CPauseOptionsMenu();

  void init() override;
  void kill() override;
  int32_t process(float frameTime) override;  // -1 always
  void render() override;

  CSliderWidget music;
  CSliderWidget sfx;
  CSelectionWidget visualMode;
  CWidget* items[kItems];
  CTextLabel descriptions[kItems];
  CTextLabel title;
  int32_t selection;

 private:
  void cacheTexts();
  void releaseTexts();
  void describeVisualMode();
};

// The visual modes' names, in the profile's display-mode order.
extern const char* const kVisualModeNames[3];

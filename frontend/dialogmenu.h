// The front end's own question box: a few centred lines over a darkened
// screen and up to three options below them, answered with cross. It runs
// alone (circle cannot dismiss it then) or as a submenu.
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"

class CDialogMenu : public CMenu {
 public:
  static constexpr int32_t kMaxOptions = 3;
  static constexpr int32_t kMaxLines = 5;
  static constexpr int32_t kMaxMessage = 511;

  CDialogMenu();

  // Splits the text at its line feeds; a final line feed ends the text.
  // Lines past the fifth are dropped (and logged).
  void setMessage(const char* text);
  // Fatal past three options.
  void addOption(const char* text);
  void setHelpText(const char* text) override;
  void init() override;
  void kill() override;
  // The chosen option's index once, else -1.
  int32_t process(float frameTime) override;
  void render() override;

  CButtonWidget options[kMaxOptions];
  int32_t optionCount;
  int32_t selection;
  CTextLabel lines[kMaxLines];
  CTextLabel helpLabel;
  int32_t lineCount;
  float messageTop;

 private:
  void layout();
  void cacheTexts();
  void releaseTexts();
};

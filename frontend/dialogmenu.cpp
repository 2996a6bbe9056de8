// The front end's own question box and its answer with cross.
#include "frontend/dialogmenu.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "frontend/menuscreen.h"

namespace {

// Keeps a message and its options as text labels and places them again through layout() after each
// change, so setMessage and addOption may come in either order. Each frame process() lets the
// options take input, then closes the box and returns the chosen index or moves the selection, and
// render() draws from that same state. Texts are cached in init(), released when process() finds
// the box inactive or gets an answer from the base class, and cached again when it next runs on.
constexpr const char* kSite = "qx_menu";

void darken(uint32_t color) {
  CMini3D::setSrcBlend(0);
  CMini3D::setDestBlend(0);
  selectWhiteTexture(0);
  CMini3D::setColor(color);
  SSpriteRect source{0, 0, 64, 64};
  SSpriteRect all{0, 0, CMini3D::screenWidth, CMini3D::screenHeight};
  CMini3D::drawSprite(&source, &all, 0);
  // The colour is shared drawing state, so white goes back in for whatever is drawn next.
  CMini3D::setColor(0xFFFFFFFF);
}

}  // namespace

CDialogMenu::CDialogMenu() : optionCount(0), selection(0), lineCount(0), messageTop(0) {
  for (CButtonWidget& option : options) {
    option.menu = this;
    option.centred = true;
  }
}

void CDialogMenu::setMessage(const char* text) {
  char copy[kMaxMessage + 1];
  std::strncpy(copy, text ? text : "", kMaxMessage);
  // strncpy writes no terminator when the text has 511 bytes or more.
  copy[kMaxMessage] = '\0';

  int32_t count = 0;
  char* start = copy;
  while (*start) {
    // Cutting at each line feed keeps blank lines: an "a", two line feeds and a "b" give three
    // lines, the middle one empty.
    char* end = std::strchr(start, '\n');
    if (end) *end = '\0';
    if (count < kMaxLines) {
      lines[count].setText(start);
    } else {
      // Only five line labels exist: the rest of the message is not shown.
      debugPrintf("CDialogMenu::setMessage - more than %d lines, dropping \"%s\"\n", kMaxLines, start);
    }
    ++count;
    if (!end) break;
    start = end + 1;
  }
  lineCount = std::min(count, kMaxLines);
  // Clears the labels that a longer message before this one may have filled.
  for (int32_t i = lineCount; i < kMaxLines; ++i) lines[i].setText(nullptr);
  layout();
}

void CDialogMenu::addOption(const char* text) {
  if (optionCount >= kMaxOptions) FATAL_ERROR(kSite, "Too many dialog options (max is %d)", kMaxOptions);
  options[optionCount++].label.setText(text);
  layout();
}

void CDialogMenu::layout() {
  const float lineHeight = gFontCache.getLineHeight();
  const float screenHeight = static_cast<float>(CMini3D::screenHeight);
  // The extra line is the gap between message and options. With a screen height of 272 and a line
  // height of 16, two lines and two options give n = 5, messageTop = 90.7 - 40 = 50.7, and options
  // at 98.7 and 114.7.
  const int32_t n = lineCount + optionCount + 1;
  if (static_cast<float>(n) * lineHeight > screenHeight) FATAL_ERROR(kSite, "Too many lines in dialog menu");
  messageTop = std::max(2.0f, screenHeight / 3 - static_cast<float>(n) * lineHeight / 2);
  for (int32_t i = 0; i < optionCount; ++i) {
    options[i].x = static_cast<float>(CMini3D::screenWidth) / 2;
    options[i].y = messageTop + lineHeight * static_cast<float>(lineCount + i + 1);
  }
}

void CDialogMenu::setHelpText(const char* text) {
  helpLabel.setText(text);
  // Empties the parent's help line, since this box draws its own.
  if (parent) parent->setHelpText("");
}

void CDialogMenu::cacheTexts() {
  for (int32_t i = 0; i < optionCount; ++i) options[i].cacheText();
  for (int32_t i = 0; i < lineCount; ++i) lines[i].cache();
}

void CDialogMenu::releaseTexts() {
  for (int32_t i = 0; i < optionCount; ++i) options[i].uncacheText();
  for (int32_t i = 0; i < lineCount; ++i) lines[i].uncache();
}

void CDialogMenu::init() {
  CMenu::init();
  cacheTexts();
}

void CDialogMenu::kill() {
  CMenu::kill();
  debugPrintf("Killing dialog menu\n");
  releaseTexts();
  helpLabel.uncache();
}

int32_t CDialogMenu::process(float frameTime) {
  if (CMenu::process(frameTime) != kMenuNoAnswer || !active) {
    releaseTexts();
    return -1;
  }
  if (!options[0].hasLabel()) cacheTexts();
  // Cleared before the options take input, so a text set while they do so lasts until render().
  setHelpText("");
  for (int32_t i = 0; i < optionCount; ++i) options[i].handleInput(i == selection);
  if (selection >= 0 && selection < optionCount && options[selection].wasActivated()) {
    playMenuSound("UI_accept.wav", true);
    closeSelf();
    return selection;
  }
  if (optionCount > 0 && wasPressed(kMenuDown)) {
    selection = (selection + 1) % optionCount;
    playMenuSound("UI_nav_down.wav", true);
  } else if (optionCount > 0 && wasPressed(kMenuUp)) {
    // Adding optionCount first keeps the operand from going negative: from 0 with three options,
    // (0 + 3 - 1) % 3 gives 2.
    selection = (selection + optionCount - 1) % optionCount;
    playMenuSound("UI_nav_up.wav", true);
  } else if (wasPressed(kMenuCircle) && parent) {
    // Closing this way still returns -1, so the caller gets no option index.
    closeSelf();
    playUntaggedSound("UI_back.wav");
  }
  return -1;
}

void CDialogMenu::render() {
  if (activeMenu && activeMenu->isActive()) {
    activeMenu->render();
    return;
  }
  if (!active) return;
  OverlayScope overlay;
  darken(0xDD000000);
  gFontCache.textColor = 0xFFFFFFFF;
  gFontCache.shadowColor = 0xAA000000;
  const float lineHeight = gFontCache.getLineHeight();
  for (int32_t i = 0; i < lineCount; ++i)
    lines[i].drawCentered(static_cast<float>(CMini3D::screenWidth) / 2,
                          messageTop + static_cast<float>(i) * lineHeight);
  for (int32_t i = 0; i < optionCount; ++i) options[i].draw(i == selection);
  if (helpLabel.text && helpLabel.text[0]) {
    const float scale = gFontCache.getScale();
    // Shrinks a help text that is too wide but never enlarges one: a width of 575 at scale 1 in a
    // menu 480 wide gives 460 / 575 = 0.8.
    gFontCache.setScale(std::min(1.0f, (getMenuWidth() - 20) / (helpLabel.width * scale)));
    setHelpColors();
    helpLabel.draw(getMenuLeft() + 10,
                   static_cast<float>(CMini3D::screenHeight) - 8 - gFontCache.getLineHeight() - getMenuTop());
    gFontCache.setScale(1.0f);
  }
}

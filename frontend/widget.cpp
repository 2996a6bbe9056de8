// The menus' buttons, sliders and value lists: their layout, drawing and input.
#include "frontend/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/gebackend.h"
#include "frontend/qx_menu.h"

namespace {

// Widgets take their input and play their sounds through the menu they point to; with no menu set
// they draw but do not react. Only the focused widget asks for presses, because asking consumes
// them. Label widths are stored unscaled and multiplied by the current font scale whenever a
// layout is computed. All selection widgets share one pair of arrow labels, kept cached while at
// least one such widget is alive.
constexpr const char* kSite = "qx_menu";
constexpr const char* kLeftArrowText = "\xE2\x97\x80 ";   // "◀ "
constexpr const char* kRightArrowText = " \xE2\x96\xB6";  // " ▶"

// Built empty at program start; their texts arrive with the first widget.
CTextLabel gLeftArrow;
CTextLabel gRightArrow;
int32_t gLiveSelections = 0;

// lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int nearest(float v) { return static_cast<int>(std::lround(v)); }
float scale() { return gFontCache.getScale(); }

bool pressed(CMenu* menu, int button) { return menu && menu->wasPressed(button); }
void play(CMenu* menu, const char* sample) {
  if (menu) menu->playMenuSound(sample, true);
}

}  // namespace

CTextLabel& selectionLeftArrow() { return gLeftArrow; }
CTextLabel& selectionRightArrow() { return gRightArrow; }
int32_t liveSelectionWidgets() { return gLiveSelections; }

// ---- CWidget ----

CWidget::CWidget() : x(0), y(0), menu(nullptr), centred(false) {}
CWidget::~CWidget() = default;
void CWidget::handleInput(bool) {}
void CWidget::draw(bool) {}
float CWidget::getWidth() { return 0; }
void CWidget::cacheText() {}
void CWidget::uncacheText() {}
bool CWidget::hasLabel() { return label.slot >= 0; }

// ---- CButtonWidget ----

CButtonWidget::CButtonWidget() : activated(false) {}

void CButtonWidget::handleInput(bool focused) {
  // The press is latched until wasActivated collects it, so input and the check for it may happen
  // at different points of the frame.
  if (focused && pressed(menu, kMenuCross)) activated = true;
}

void CButtonWidget::draw(bool focused) {
  setItemColors(focused);
  if (centred)
    label.drawCentered(x, y);
  else
    label.draw(x, y);
}

float CButtonWidget::getWidth() { return label.width * scale(); }
void CButtonWidget::cacheText() { label.cache(); }
void CButtonWidget::uncacheText() { label.uncache(); }
bool CButtonWidget::hasLabel() { return label.slot >= 0; }

// Reading clears the latch, so one press is reported once.
bool CButtonWidget::wasActivated() {
  bool was = activated;
  activated = false;
  return was;
}

// ---- CSliderWidget ----

CSliderWidget::CSliderWidget() : value(0), barWidth(100), step(0.1f), gap(0) {}

void CSliderWidget::handleInput(bool focused) {
  // Must come before any pressed() call, or an unfocused slider would swallow the focused widget's
  // presses.
  if (!focused) return;
  // The press is taken before the limit is tested, so pushing right on a full slider uses up the
  // press without sound or change.
  if (pressed(menu, kMenuRight) && value < 1.0f) {
    play(menu, "UI_slider_increase.wav");
    // Clamped because steps need not land on the limit: 0.95 with a step of 0.1 ends at 1.0.
    value = std::min(1.0f, value + step);
  } else if (pressed(menu, kMenuLeft) && value > 0.0f) {
    play(menu, "UI_slider_decrease.wav");
    value = std::max(0.0f, value - step);
  }
}

void CSliderWidget::draw(bool focused) {
  setItemColors(focused);
  // The rectangles do not take the font's colour by themselves, so the focus colour is passed on
  // to the renderer.
  CMini3D::setColor(gFontCache.textColor);
  const float lineHeight = gFontCache.getLineHeight();
  float left = x;
  if (centred) left -= getWidth() * 0.5f;
  // The bar sits centred in the text line: a line height of 20 gives a top 2 below y and a height
  // of 16.
  const int barTop = nearest(y + 0.1f * lineHeight);
  const int barHeight = nearest(0.8f * lineHeight);
  // A negative gap is a fixed distance from the left edge to the bar, so bars of a column line up
  // whatever their captions: left 50 and gap -120 put it at 170. Otherwise it follows the label:
  // 50 + 40 wide + gap 10 = 100.
  const int barLeft = gap < 0 ? nearest(left - gap) : nearest(left + label.width * scale() + gap);
  label.draw(left, y);
  CMini3D::drawRect(barLeft, barTop, barLeft + nearest(barWidth), barTop + barHeight);
  // The second rectangle shows the value: a width of 100 at 0.25 covers 25 pixels.
  fillRect(barLeft, barTop, barLeft + nearest(barWidth * value), barTop + barHeight);
  // Puts the colour to white so that later drawing is not tinted by the focus colour.
  CMini3D::setColor(0xFFFFFFFF);
}

float CSliderWidget::getWidth() { return label.width * scale() + barWidth + gap; }
void CSliderWidget::cacheText() { label.cache(); }
void CSliderWidget::uncacheText() { label.uncache(); }
bool CSliderWidget::hasLabel() { return label.slot >= 0; }

// ---- CSelectionWidget ----

CSelectionWidget::CSelectionWidget() : index(0), gap(10), count(0) {
  // The first live widget builds the shared arrows; later ones only raise the count, which the
  // destructor lowers again.
  if (gLiveSelections++ == 0) {
    gLeftArrow.setText(kLeftArrowText);
    gRightArrow.setText(kRightArrowText);
    gLeftArrow.cache();
    gRightArrow.cache();
  }
}

CSelectionWidget::~CSelectionWidget() {
  if (--gLiveSelections == 0) {
    gLeftArrow.uncache();
    gRightArrow.uncache();
  }
}

void CSelectionWidget::handleInput(bool focused) {
  if (!focused) return;
  // The selection stops at both ends instead of wrapping. With no values, count - 1 is -1 and
  // nothing moves.
  if (pressed(menu, kMenuRight) && index < count - 1) {
    ++index;
    play(menu, "UI_option_nav.wav");
  } else if (pressed(menu, kMenuLeft) && index > 0) {
    --index;
    play(menu, "UI_option_nav.wav");
  }
}

// The widest value sets the column, so the arrows stay put as the selection changes. The result is
// unscaled; callers apply the font scale.
float CSelectionWidget::widestValue() const {
  float widest = 0;
  for (int32_t i = 0; i < count; ++i) widest = std::max(widest, values[i].width);
  return widest;
}

void CSelectionWidget::draw(bool focused) {
  setItemColors(focused);
  const float s = scale();
  const float widest = widestValue() * s;
  const float arrows = (gLeftArrow.width + gRightArrow.width) * s;
  const float rightArrow = gRightArrow.width * s;
  const float caption = label.width * s;
  float left = x;
  float end;
  // A negative gap fixes the whole width at -gap: centred on x 300 with gap -200, left is 200 and
  // end is 400.
  if (gap < 0) {
    if (centred) left -= -gap * 0.5f;
    end = left - gap;
  } else {
    if (centred) left -= (caption + widest + gap + arrows) * 0.5f;
    // Otherwise the parts add up: left 20, caption 80, widest 60, arrows 30 and gap 10 give an end
    // of 200.
    end = static_cast<float>(nearest(left + caption + widest + arrows + gap));
  }
  label.draw(left, y);
  // Without a valid value only the caption is drawn; this also guards the array access below.
  if (index < 0 || index >= count) return;
  // Placed back from the right edge. With end 200, widest 60 and arrows of 15 each, the left arrow
  // starts at 110, the value is centred at 155 and the right arrow starts at 185. An arrow appears
  // only where a step that way exists.
  if (index > 0) gLeftArrow.draw(end - widest - arrows, y);
  values[index].drawCentered(end - rightArrow - widest * 0.5f, y);
  if (index < count - 1) gRightArrow.draw(end - rightArrow, y);
}

float CSelectionWidget::getWidth() {
  if (gap < 0) return -gap;
  return label.width * scale() + widestValue() * scale() + gap;
}

void CSelectionWidget::cacheText() {
  label.cache();
  // Each value is cached, not just the one shown, since the index can change on any frame.
  for (int32_t i = 0; i < count; ++i) values[i].cache();
}

void CSelectionWidget::uncacheText() {
  label.uncache();
  for (int32_t i = 0; i < count; ++i) values[i].uncache();
}

bool CSelectionWidget::hasLabel() { return label.slot >= 0; }

void CSelectionWidget::addValue(const char* text) {
  // A full list is fatal, which keeps the write below inside the array. Values are numbered in the
  // order they are added, and the first is selected by default.
  if (count >= kSelectionValues)
    FATAL_ERROR(kSite, "Tried to add value \"%s\" to selection widget \"%s\" when it was already full (%d max)\n",
                text ? text : "", label.text ? label.text : "", kSelectionValues);
  values[count++].setText(text);
}

// The items a menu lays out: buttons, sliders and value lists. A widget draws
// its caption with the system font and reads its input through the menu that
// owns it (whose press rules and sounds it uses).
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"

class CMenu;

enum : int32_t {
  kWidgetNone = 0,
  kWidgetButton = 1,
  kWidgetSlider = 2,
  kWidgetSelection = 3,
};

class CWidget {
 public:
  CWidget();
  virtual ~CWidget();
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  virtual int32_t getType() { return kWidgetNone; }
  virtual void handleInput(bool focused);
  virtual void draw(bool focused);
  virtual float getWidth();
  virtual void cacheText();
  virtual void uncacheText();
  virtual bool hasLabel();
  virtual bool wasActivated() { return false; }

  CTextLabel label;
  float x, y;
  CMenu* menu;
  bool centred;  // x is the widget's centre rather than its left edge
};

class CButtonWidget : public CWidget {
 public:
  CButtonWidget();
  int32_t getType() override { return kWidgetButton; }
  void handleInput(bool focused) override;
  void draw(bool focused) override;
  float getWidth() override;
  void cacheText() override;
  void uncacheText() override;
  bool hasLabel() override;
  // Answers once per activation.
  bool wasActivated() override;

  bool activated;
};

class CSliderWidget : public CWidget {
 public:
  CSliderWidget();
  int32_t getType() override { return kWidgetSlider; }
  void handleInput(bool focused) override;
  void draw(bool focused) override;
  float getWidth() override;
  void cacheText() override;
  void uncacheText() override;
  bool hasLabel() override;

  float value;  // 0 to 1
  float barWidth;
  float step;
  float gap;  // between caption and bar; negative: the bar starts |gap| from the left
};

constexpr int32_t kSelectionValues = 10;

class CSelectionWidget : public CWidget {
 public:
  CSelectionWidget();
  ~CSelectionWidget() override;
  int32_t getType() override { return kWidgetSelection; }
  void handleInput(bool focused) override;
  void draw(bool focused) override;
  float getWidth() override;
  void cacheText() override;
  void uncacheText() override;
  bool hasLabel() override;
  // Fatal past ten values.
  void addValue(const char* text);
  // The widest value at scale 1.
  float widestValue() const;

  int32_t index;
  float gap;  // negative: the values sit in a fixed column |gap| wide
  CTextLabel values[kSelectionValues];
  int32_t count;
};

// The arrows every selection widget shares, and how many widgets use them.
CTextLabel& selectionLeftArrow();
CTextLabel& selectionRightArrow();
int32_t liveSelectionWidgets();

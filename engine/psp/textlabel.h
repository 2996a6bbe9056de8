// A text that menus, widgets and dialogs draw with the system font: it keeps
// a copy of its text in the label-text heap, the text's width at scale 1, and
// the font-cache slot of its bitmap while cached.
#pragma once
#include <cstdint>

class CTextLabel {
 public:
  CTextLabel();
  explicit CTextLabel(const char* text);
  ~CTextLabel();
  CTextLabel(const CTextLabel&) = delete;
  CTextLabel& operator=(const CTextLabel&) = delete;

  // Null or empty clears it. A label that was cached is cached again.
  void setText(const char* text);
  void cache();
  void uncache();
  // Halves the font cache's scale for this draw when the text is wider than
  // the screen at the current scale.
  void draw(float x, float y);
  void drawCentered(float x, float y);

  float width;   // at scale 1; the last glyph counts with its own width
  char* text;    // in labelTextHeap; null: no text
  int32_t slot;  // -1: not cached
};

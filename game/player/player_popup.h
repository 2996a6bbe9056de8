// Score awards and their pop-ups: a short text that bounces up above an
// event, holds and rises away. Kinds 0 and 1 are players 1 and 2, kind 2 the
// vehicle gun captions; each kind counts its pop-ups, and one ends as soon as
// four newer ones of its kind exist.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Glyph codes: 0-9 digits, 10-35 letters, 36 blank, 37 point, 38-42 the award
// symbols. The font bank's cell of code c is cell c.
constexpr int kGlyphs = 43;
constexpr uint8_t kGlyphBlank = 36, kGlyphPoint = 37;
constexpr int kPopupGlyphs = 8;
constexpr int kPopupTextChars = 7;

struct GLYPH {
  uint16_t cell;  // 0xFFFF none
  uint8_t halfWidth;
};
extern const GLYPH Popup_Glyphs[kGlyphs];
extern const int16_t Popup_Bounce[20];

struct POPUP_WORK {
  uint8_t glyphs[kPopupGlyphs];
  int16_t xBase, letterY;
  int16_t xAcc;
  uint16_t kind;
  int16_t sequence;
  int16_t phase;
  uint8_t flash;
  uint8_t count;
  uint8_t type;  // 3 text that bounces, 4 caption
  uint8_t draw;  // bit 1: draw
  uint8_t bouncing;
  uint8_t stagger;
  uint8_t stage;  // 0 start, 1 bounce, 2 hold, 3 rise
  uint8_t palSlots[2];
  int16_t yOffset[kPopupGlyphs];
  int32_t riseSpeed;
};

// A text's glyph codes (at most 7); the count.
int Popup_text_codes(const char* text, uint8_t* codes);
// A packed-decimal score's digits, leading zeros dropped; the count.
int Popup_score_codes(uint32_t score, uint8_t* codes);

// The pop-up tasks made under the free-object parent (the caller places
// them); *index (when given) their kind's count before this one. The items
// reach the score's and the reset through their player slots, as
// player::Popup_score and player::Popup_counter_reset.
TASK* Popup_score_task(int kind, const uint32_t* score, int16_t* index);
TASK* Popup_text(const char* text, int kind, int16_t* index);
TASK* Popup_text2(const char* text, int kind, int16_t* index);
TASK* Popup_symbol(int kind, int award, int16_t* index);
void Popup_counter_clear();
uint16_t Popup_counter(int kind);

// Award 0-5 (0 to 50000 points) to the players in the mask with its symbol.
TASK* Score_award_popup(uint8_t mask, int award);
// The gauge's award for player n when the last attack killed a kind-8 victim.
void Score_gauge_award(TASK* task, int n);

void FONT_VIEW_TASK(TASK* task);
void FONT_VIEW_TASK2(TASK* task);

}  // namespace player

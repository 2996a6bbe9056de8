// The score pop-ups' tasks and the score awards that make them.
#include "game/player/player_popup.h"

#include "game/common/wrap.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/score.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/player/player_work.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"

namespace player {

namespace {

// Shows short rows of glyphs that bounce in, hold, then rise and flicker out, and gives the score
// awards that go with them. The public makers turn a score, text or award into glyph codes and
// pass them to make, which fills the task's work. The task's first step only sets up the row;
// later steps run the stages in order, each using phase as its own counter. The counters for each
// kind are shared by all pop-ups, so that new ones retire old ones.
constexpr uint16_t kFontBank = 21;
constexpr uint16_t kPopupPriority = 0xFFFF;
constexpr uint8_t kTypeText = 3, kTypeCaption = 4;
constexpr int kKinds = 3;
constexpr uint16_t kPalettes[kKinds][2] = {{952, 953}, {973, 974}, {190, 191}};
// Scores are BCD, a digit to every four bits: 0x10000 is 10000 points.
constexpr uint32_t kAwards[6] = {0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000};
// Each award doubles the last in decimal, hence 0x60000 is followed by 0x120000.
constexpr uint32_t kGaugeAwards[5] = {0x30000, 0x60000, 0x120000, 0x240000, 0x480000};
constexpr uint16_t kScoreSound = 36;
constexpr int kHoldFrames = 10, kRiseFrames = 30;
constexpr int32_t kRiseSpeed = 0x40000;
enum Stage : uint8_t { kStart, kBounce, kHold, kRise };

uint16_t gCounters[kKinds];

// A kind out of range becomes the last one, which keeps the counter and palette indices inside
// their tables.
int kindOf(int kind) { return kind >= 0 && kind < kKinds ? kind : kKinds - 1; }
POPUP_WORK* work(TASK* t) { return Task_work<POPUP_WORK>(t); }

TASK* make(TaskFn fn, const char* name, int kind, const uint8_t* codes, int count, int16_t* index) {
  kind = kindOf(kind);
  TASK* t = Task_make_child(&Object_Parent, fn, 16, name);
  POPUP_WORK* w = work(t);
  // Copied into the task's work, because the callers' code arrays end with their call.
  for (int i = 0; i < count; ++i) w->glyphs[i] = codes[i];
  w->count = static_cast<uint8_t>(count);
  w->kind = static_cast<uint16_t>(kind);
  w->sequence = static_cast<int16_t>(gCounters[kind]++);
  if (index) *index = w->sequence;
  return t;
}

void start(TASK* t, uint8_t type) {
  POPUP_WORK* w = work(t);
  Obj_set(t, kFontBank);
  w->type = type;
  t->basePriority = kPopupPriority;
  t->drawPriority = static_cast<int16_t>(kPopupPriority);
  t->drawLayer = 0;
  for (int i = 0; i < 2; ++i) w->palSlots[i] = Pal_set(t, kPalettes[w->kind][i], 0);
  int16_t sum = 0;
  // The sum of half widths is half the row's width, so starting at -sum centres it. For "10" that
  // is 3 + 4 = 7, and the row starts at -7.
  for (int i = 0; i < w->count; ++i) sum = static_cast<int16_t>(sum + Popup_Glyphs[w->glyphs[i]].halfWidth);
  w->xBase = static_cast<int16_t>(-sum);
  if (type == kTypeText) {
    // Kept on screen: half of any overhang past the margins is taken back.
    TASK_POS& p = *t->posLink;
    const int32_t sx = Int16of(Sub32(p.absX, Camera_x)), sy = Int16of(Sub32(p.absY, Camera_y));
    const int32_t left = View.visibleLeft + 8, right = View.visibleRight - 8;
    const int32_t bottom = View.visibleBottom + 8, top = View.visibleTop - 32;
    int32_t dx = 0, dy = 0;
    // With left at 8, a row centred at 4 and sum 14 begins at -10; the overhang is 18, so it moves
    // 9. If both sides overhang, the right edge's correction replaces the left's.
    if (sx - sum < left) dx = (left - (sx - sum)) / 2;
    if (sx + sum > right) dx = -((sx + sum - right) / 2);
    if (sy < bottom) dy = (bottom - sy) / 2;
    if (sy > top) dy = -((sy - top) / 2);
    p.x = Add32(p.x, Px(dx));
    p.y = Add32(p.y, Px(dy));
  }
  // Text letters start two frames apart, a caption's all together. Starting phase at the same
  // value lets the first letter move at once.
  w->stagger = type == kTypeText ? 2 : 0;
  w->draw = 2;
  w->phase = w->stagger;
  w->stage = kBounce;
  Pos_update(t);
}

// Glyph i of those whose phase has begun, at its bounce offset.
void drawGlyphs(TASK* t, bool onlyStarted) {
  POPUP_WORK* w = work(t);
  if (!(w->draw & 2)) return;
  for (int i = 0; i < w->count; ++i) {
    const GLYPH& g = Popup_Glyphs[w->glyphs[i]];
    // xAcc holds the half widths passed so far, so doubling it gives the glyph's left edge. For
    // "10" the centres are -7 + 0 + 3 = -4 and -7 + 6 + 4 = 3.
    const int16_t x = static_cast<int16_t>(w->xBase + 2 * w->xAcc + g.halfWidth);
    w->xAcc = static_cast<int16_t>(w->xAcc + g.halfWidth);
    // Skipped only after xAcc has moved on, so letters that have not started still keep their
    // place in the row.
    if (onlyStarted && w->phase - (i + 1) * w->stagger < 0) continue;
    if (g.cell != 0xFFFF) Sprite_put(t, g.cell, x, static_cast<int16_t>(w->letterY + w->yOffset[i]));
  }
}

void bounce(TASK* t) {
  POPUP_WORK* w = work(t);
  w->bouncing = 0;
  for (int i = 0; i < w->count; ++i) {
    // Glyph i runs through the table while ph is 0 to 19; afterwards it keeps the last offset
    // written. With three letters and stagger 2, the last one starts at phase 6 and the hold
    // begins at phase 26.
    const int ph = w->phase - (i + 1) * w->stagger;
    if (ph < 0 || ph >= 20) continue;
    w->yOffset[i] = Popup_Bounce[ph];
    w->bouncing = static_cast<uint8_t>(w->bouncing | 1u << i);
  }
  drawGlyphs(t, true);
  // An empty row counts as started and goes straight to the hold.
  const bool lastStarted = w->count == 0 || w->phase - w->count * w->stagger >= 0;
  if (lastStarted && !w->bouncing) {
    w->stage = kHold;
    w->phase = kHoldFrames;
    return;
  }
  ++w->phase;
}

void step(TASK* t) {
  POPUP_WORK* w = work(t);
  // Leaves the four newest of a kind: the pop-up with sequence 0 ends once the counter reaches 5.
  if (w->sequence + 4 < static_cast<int32_t>(gCounters[w->kind])) Task_exit(t);
  // The task function decides the type, so only FONT_VIEW_TASK rows are staggered and kept on
  // screen.
  if (w->stage == kStart) return start(t, t->step == FONT_VIEW_TASK ? kTypeText : kTypeCaption);
  Pos_update(t);
  ++w->flash;
  // The two palettes alternate every frame, which makes the row flash.
  t->palSlot = w->palSlots[w->flash & 1];
  // drawGlyphs adds to xAcc, so without this reset the row would drift right each frame.
  w->xAcc = 0;
  switch (w->stage) {
    case kBounce: return bounce(t);
    case kHold:
      drawGlyphs(t, false);
      // Tested after the decrement, so a phase of 10 holds for 11 steps.
      if (--w->phase < 0) {
        w->stage = kRise;
        w->phase = kRiseFrames;
      }
      return;
    default: {
      if (--w->phase < 0) Task_exit(t);
      TASK_POS& p = *t->posLink;
      // The speed closes an eighth of its distance to 4 pixels a frame: from 0 it gains 0x8000,
      // then 0x7000.
      w->riseSpeed = Add32(w->riseSpeed, (kRiseSpeed - w->riseSpeed) >> 3);
      p.y = Add32(p.y, w->riseSpeed);
      Pos_calc(&p);
      // Drawing on every other frame makes the rising row flicker.
      if (!(w->flash & 1)) drawGlyphs(t, false);
    }
  }
}

}  // namespace

// Digits and letters 4 px either side of their centre (the 1: 3), blank and
// point 3, the award symbols 20.
const GLYPH Popup_Glyphs[kGlyphs] = {
    {0, 4},  {1, 3},  {2, 4},  {3, 4},      {4, 4},  {5, 4},   {6, 4},   {7, 4},   {8, 4},   {9, 4},   {10, 4},
    {11, 4}, {12, 4}, {13, 4}, {14, 4},     {15, 4}, {16, 4},  {17, 4},  {18, 4},  {19, 4},  {20, 4},  {21, 4},
    {22, 4}, {23, 4}, {24, 4}, {25, 4},     {26, 4}, {27, 4},  {28, 4},  {29, 4},  {30, 4},  {31, 4},  {32, 4},
    {33, 4}, {34, 4}, {35, 4}, {0xFFFF, 3}, {37, 3}, {38, 20}, {39, 20}, {40, 20}, {41, 20}, {42, 20},
};

// Rises to 51, dips to 33, and ends at 35, the height at which a glyph stays for the hold and the
// rise.
const int16_t Popup_Bounce[20] = {12, 22, 30, 37, 43, 47, 49, 51, 50, 48, 45, 40, 33, 37, 39, 39, 38, 35, 36, 35};

// Gives the number of codes, with no end mark written; null text gives 0 and text past
// kPopupTextChars is cut.
int Popup_text_codes(const char* text, uint8_t* codes) {
  int n = 0;
  for (; text && text[n] && n < kPopupTextChars; ++n) {
    const uint8_t c = static_cast<uint8_t>(text[n]);
    uint8_t code = c;
    if (c >= '0' && c <= '9')
      code = static_cast<uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'Z')
      code = static_cast<uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'z')
      code = static_cast<uint8_t>(c - 'a' + 10);
    else if (c == ' ')
      code = kGlyphBlank;
    else if (c == '.')
      code = kGlyphPoint;
    // Other characters keep their own code, which names a glyph below 43.
    if (code >= kGlyphs) code = kGlyphBlank;
    codes[n] = code;
  }
  return n;
}

int Popup_score_codes(uint32_t score, uint8_t* codes) {
  int n = 0;
  for (int shift = 28; shift >= 0; shift -= 4) {
    const uint8_t d = static_cast<uint8_t>(score >> shift & 15);
    // Drops leading zeros but never the last digit: 0x10000 gives five codes, and 0 gives a single
    // 0.
    if (n == 0 && d == 0 && shift != 0) continue;
    codes[n++] = d;
  }
  return n;
}

TASK* Popup_score_task(int kind, const uint32_t* score, int16_t* index) {
  uint8_t codes[kPopupGlyphs];
  const int n = Popup_score_codes(*score, codes);
  return make(FONT_VIEW_TASK, "FONT_VIEW_TASK", kind, codes, n, index);
}

TASK* Popup_text(const char* text, int kind, int16_t* index) {
  uint8_t codes[kPopupGlyphs];
  const int n = Popup_text_codes(text, codes);
  return make(FONT_VIEW_TASK, "FONT_VIEW_TASK", kind, codes, n, index);
}

TASK* Popup_text2(const char* text, int kind, int16_t* index) {
  uint8_t codes[kPopupGlyphs];
  const int n = Popup_text_codes(text, codes);
  return make(FONT_VIEW_TASK2, "FONT_VIEW_TASK2", kind, codes, n, index);
}

TASK* Popup_symbol(int kind, int award, int16_t* index) {
  // The award symbols follow the point in the glyph table, so awards 1 to 5 pick a symbol and
  // award 0 the point itself.
  const uint8_t code = static_cast<uint8_t>(kGlyphPoint + (award >= 0 && award <= 5 ? award : 0));
  return make(FONT_VIEW_TASK, "FONT_VIEW_TASK", kind, &code, 1, index);
}

void Popup_counter_clear() {
  for (uint16_t& c : gCounters) c = 0;
}

uint16_t Popup_counter(int kind) { return gCounters[kindOf(kind)]; }

TASK* Score_award_popup(uint8_t mask, int award) {
  // With neither player's bit set nothing is scored, and the caller still gets a task instead of
  // null.
  if (!(mask & 3)) return &DummyTask;
  // An award index past the table (spawn words carry it) counts as award 0.
  if (award < 0 || award > 5) award = 0;
  Score_add(kAwards[award], mask);
  int16_t index = 0;
  // With both bits set both are passed to Score_add, but one pop-up appears, in the first kind's
  // colours.
  TASK* p = Popup_symbol(mask & 1 ? 0 : 1, award, &index);
  Se_req(kScoreSound, 0);
  return p;
}

void Score_gauge_award(TASK*, int n) {
  TASK* pl = nullptr;
  if (!Player_in_play(n, &pl)) return;
  TASK* victim = nullptr;
  // The max_hp victim is tried first; the other counts only if the first fails the class or flag
  // test.
  for (TASK* v : {Hit_victim_max_hp, Hit_victim_min_hp}) {
    if (v && v->kindClass == 8 && (v->drawFlags2 & 0x80)) {
      victim = v;
      break;
    }
  }
  if (!victim) return;
  // Each 4096 of gauge is a level, with 4 as the highest: 9000 gives level 2 and 0x120000.
  const unsigned level = Player_gauge(n) / 4096u;
  const uint32_t points = kGaugeAwards[level < 5 ? level : 4];
  Score_add(points, static_cast<uint8_t>(1u << (n & 1)));
  int16_t index = 0;
  TASK* p = Popup_score_task(n & 1, &points, &index);
  // The points are already added, so only the placing depends on having a real task.
  if (p != &DummyTask) {
    int32_t x = 0, y = 0;
    Obj_target_point(victim, &x, &y);
    // The victim's point is turned into map frame coordinates before it becomes the pop-up's
    // position.
    Obj_set_pos(p, static_cast<int16_t>(x - Int16of(Map_frame.absX)),
                static_cast<int16_t>(y - Int16of(Map_frame.absY)));
  }
  Se_req(kScoreSound, 0);
}

void FONT_VIEW_TASK(TASK* task) { step(task); }
void FONT_VIEW_TASK2(TASK* task) { step(task); }

}  // namespace player

// Pop-ups: text and score glyphs (the codes past the glyph table shown as the
// blank), the kinds' counters, the fifth pop-up that ends the first, a
// pop-up's bounce, hold and rise, the on-screen correction, the alternating
// palettes, and the awards that make them.
#include "game/player/player_popup.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/item_links.h"
#include "game/world/obj_service.h"
#include "tests/game/player/fx_fixture.h"

namespace {

using namespace player;
using player_test::FxTest;
using world_test::px;

// Follows pop-ups from their glyph codes through bounce, hold and rise to their end, and checks
// the awards that make them. Pop-ups are made, placed on the map and stepped with frame(), while
// the tests read their POPUP_WORK. The counters per kind and the scores are global, so they are
// cleared before counts or sums are compared. The helper here turns a score into a number: its
// bytes hold two decimal digits, lowest pair first, so 5 in byte 1 reads as 500.
uint32_t scoreOf(int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 100 + (Game_Work.score[n][i] >> 4) * 10 + (Game_Work.score[n][i] & 15);
  return v;
}

class PopupTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    install();
    // The scores outlive a test, so they start from zero and scoreOf then gives just what was
    // awarded.
    for (auto& s : Game_Work.score)
      for (uint8_t& b : s) b = 0;
  }
  static POPUP_WORK* pw(TASK* t) { return Task_work<POPUP_WORK>(t); }
  // Only the first count entries are taken, since the rest of the glyph array is not part of the
  // text.
  static std::vector<uint8_t> glyphs(TASK* t) { return {pw(t)->glyphs, pw(t)->glyphs + pw(t)->count}; }
  // Returns the task so that making and placing fit in one expression. Placing comes before the
  // first frame(), in which the pop-up starts and the screen correction reads its position.
  static TASK* placed(TASK* t, int16_t x, int16_t y) {
    Obj_set_pos(t, x, y);
    return t;
  }
};

TEST_F(PopupTest, TextAndScoresBecomeGlyphCodes) {
  struct Case {
    const char* text;
    std::vector<uint8_t> codes;
  };
  // Digits keep their value and letters count from A at 10 in either case, so P is 10 + 15 = 25.
  // Space shares code 36 with the blank, and the dot is 37.
  const Case texts[] = {
      {"1UP", {1, 30, 25}},
      {"a.z 9", {10, 37, 35, 36, 9}},
      {"VULCANFIX", {31, 30, 21, 12, 10, 23, 15}},  // cut after the seventh
      {"!*", {33, 42}},                             // below 43: their own codes
      {"+~", {36, 36}},                             // past the table: the blank
      {"\xE9", {36}},
      {"", {}},
  };
  for (const Case& c : texts) {
    uint8_t codes[kPopupGlyphs] = {};
    const int n = Popup_text_codes(c.text, codes);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + n), c.codes) << c.text;
  }
  struct Score {
    uint32_t bcd;
    std::vector<uint8_t> digits;
  };
  // The score is packed decimal, one digit to four bits. Leading zeros are dropped, but a score of
  // 0 still shows one digit, and a full value fills eight glyphs although a text is cut at seven.
  const Score scores[] = {
      {0, {0}},
      {0x1200, {1, 2, 0, 0}},
      {0x5, {5}},
      {0x12345678, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0x10000000, {1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Score& s : scores) {
    uint8_t codes[kPopupGlyphs] = {};
    const int n = Popup_score_codes(s.bcd, codes);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + n), s.digits) << std::hex << s.bcd;
  }
  // The tasks carry them, by their names.
  const uint32_t score = 0x1200;
  EXPECT_EQ(glyphs(Popup_score_task(0, &score, nullptr)), (std::vector<uint8_t>{1, 2, 0, 0}));
  TASK* caption = Popup_text2("FIX", 2, nullptr);
  EXPECT_STREQ(caption->name, "FONT_VIEW_TASK2");
  EXPECT_EQ(caption->step, FONT_VIEW_TASK2);
  TASK* symbol = Popup_symbol(1, 4, nullptr);
  EXPECT_STREQ(symbol->name, "FONT_VIEW_TASK");
  EXPECT_EQ(glyphs(symbol), (std::vector<uint8_t>{41}));
  EXPECT_EQ(symbol->parent, &Object_Parent);
}

TEST_F(PopupTest, EachKindCountsItsOwnAndTheStageResetClearsThem) {
  // Starts at -1 so that a reported index of 0 can be told from one that was not written.
  int16_t index = -1;
  for (int i = 0; i < 3; ++i) {
    Popup_text("A", 0, &index);
    EXPECT_EQ(index, i);
  }
  Popup_text("A", 1, &index);
  EXPECT_EQ(index, 0);
  hook::Popup_text("B", 2, &index);  // the core's slot
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Popup_counter(0), 3);
  EXPECT_EQ(Popup_counter(1), 1);
  EXPECT_EQ(Popup_counter(2), 1);
  // The items' stage reset reaches the counters through their slot.
  Item_reset();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Popup_counter(k), 0) << k;
  Popup_text("A", 0, &index);
  EXPECT_EQ(index, 0);
}

TEST_F(PopupTest, TheFifthPopUpOfAKindEndsTheFirstInTheNextFrame) {
  std::vector<TASK*> made;
  for (int i = 0; i < 5; ++i) {
    made.push_back(placed(Popup_text("A", 0, nullptr), 100, 100));
    TASK* other = placed(Popup_text("B", 1, nullptr), 100, 100);  // another kind counts apart
    (void)other;
    // No frame follows the fifth, so all five are still alive at the check below and the first
    // goes only in the frame after it.
    if (i < 4) frame();
  }
  for (TASK* t : made) EXPECT_TRUE(Task_alive(t));
  frame();
  EXPECT_FALSE(Task_alive(made[0]));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(Task_alive(made[i])) << i;
  // The other kind also got its fifth pop-up and lost its first, which leaves four of each.
  EXPECT_EQ(named("FONT_VIEW_TASK").size(), 4u + 4u);
  // Five in one frame: the first ends in the next frame as well.
  Popup_counter_clear();
  made.clear();
  for (int i = 0; i < 5; ++i) made.push_back(placed(Popup_text("C", 2, nullptr), 100, 100));
  frame();
  EXPECT_FALSE(Task_alive(made[0]));
  EXPECT_TRUE(Task_alive(made[1]));
}

TEST_F(PopupTest, APopUpBouncesHoldsElevenFramesAndRisesForThirty) {
  struct Case {
    TASK* (*make)(const char*, int, int16_t*);
    int bounceFrames;  // the last glyph starts (i + 1) x stagger late
  };
  // For two glyphs the bounces differ by 2 frames, one stagger: Popup_text has a stagger of 2 and
  // Popup_text2 has 0, so 21 + 2 = 23.
  const Case cases[] = {{Popup_text, 23}, {Popup_text2, 21}};
  for (const Case& c : cases) {
    TASK* t = placed(c.make("12", 0, nullptr), 160, 100);
    frame();  // the start
    EXPECT_EQ(t->bankNumber, 21);
    EXPECT_EQ(t->basePriority, 0xFFFF);
    const int stagger = pw(t)->stagger;
    EXPECT_EQ(stagger, c.make == Popup_text ? 2 : 0);
    std::vector<int16_t> first;
    int bounce = 0;
    // The bound of 100 ends the loop with a failed count instead of a hang if the stage does not
    // change.
    while (pw(t)->stage == 1 && bounce < 100) {
      frame();
      ++bounce;
      first.push_back(pw(t)->yOffset[0]);
    }
    EXPECT_EQ(bounce, c.bounceFrames);
    // The first glyph walks through the bounce table from its first entry, one entry a frame,
    // whatever the stagger of the later glyphs.
    EXPECT_EQ(std::vector<int16_t>(first.begin(), first.begin() + 20),
              std::vector<int16_t>(Popup_Bounce, Popup_Bounce + 20));
    EXPECT_EQ(first.back(), 35) << "the last offset is kept";
    int hold = 0;
    const int32_t y = t->posLink->absY;
    while (pw(t)->stage == 2 && hold < 100) frame(), ++hold;
    EXPECT_EQ(hold, 11);
    EXPECT_EQ(t->posLink->absY, y);
    int rise = 0;
    int32_t last = t->posLink->absY, lastStep = 0;
    while (Task_alive(t) && rise < 100) {
      frame();
      ++rise;
      // Once the task has ended its position no longer belongs to the pop-up, so it is not read.
      if (!Task_alive(t)) break;
      const int32_t stepUp = t->posLink->absY - last;
      EXPECT_GT(stepUp, lastStep) << "speeding up towards 4 px a frame";
      EXPECT_LT(stepUp, px(4));
      last = t->posLink->absY;
      lastStep = stepUp;
    }
    // The count includes the frame in which the task is found gone, hence 31 for a rise of thirty.
    EXPECT_EQ(rise, 31) << "30 frames drawn, gone in the next";
  }
}

TEST_F(PopupTest, ATextIsKeptOnScreenByHalfItsOverhangACaptionIsNot) {
  struct Case {
    int16_t x, y;
    int dx, dy;  // type 3's move
  };
  // "12": half widths 3 and 4, so 7 either side of the centre.
  const Case cases[] = {
      {0, 100, (15 - 0) / 2, 0},                                    // 8 - (0 - 7) = 15 over on the left
      {320, 100, -((327 - 312) / 2), 0}, {160, 2, 0, (8 - 2) / 2},  // under the bottom margin
      {160, 230, 0, -((230 - 208) / 2)}, {160, 100, 0, 0},
  };
  // The camera stands away from the origin, so the correction must be measured on the screen and
  // the result applied on the map.
  Camera_x = px(1000);
  Camera_y = px(500);
  for (const Case& c : cases) {
    const int16_t wx = static_cast<int16_t>(c.x + 1000), wy = static_cast<int16_t>(c.y + 500);
    TASK* text = placed(Popup_text("12", 0, nullptr), wx, wy);
    TASK* caption = placed(Popup_text2("12", 1, nullptr), wx, wy);
    frame();
    // The move is half the overhang in whole pixels: at x 320 the right edge is 327 against 312,
    // 15 over, so the text goes 7 to the left. The caption at the same place stays put.
    EXPECT_EQ(Int16of(text->posLink->absX), wx + c.dx) << c.x << "," << c.y;
    EXPECT_EQ(Int16of(text->posLink->absY), wy + c.dy) << c.x << "," << c.y;
    EXPECT_EQ(Int16of(caption->posLink->absX), wx);
    EXPECT_EQ(Int16of(caption->posLink->absY), wy);
    Task_kill(text);
    Task_kill(caption);
  }
}

TEST_F(PopupTest, TheDrawingPaletteAlternatesBetweenTheKindsTwo) {
  const uint16_t palettes[3][2] = {{952, 953}, {973, 974}, {190, 191}};
  for (int k = 0; k < 3; ++k) {
    TASK* t = placed(Popup_text("7", k, nullptr), 160, 100);
    // The starting frame is not sampled, which is why the sequence begins with the second palette
    // of the pair.
    frame();
    std::vector<uint16_t> seen;
    for (int f = 0; f < 4; ++f) {
      frame();
      seen.push_back(paletteOf(t));
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{palettes[k][1], palettes[k][0], palettes[k][1], palettes[k][0]})) << k;
    Task_kill(t);
  }
}

TEST_F(PopupTest, AnAwardScoresThePlayersOfTheMaskWithItsSymbol) {
  struct Case {
    uint8_t mask;
    int award;
    uint32_t p1, p2;
    int kind;  // -1: the dummy
    uint8_t glyph;
  };
  // Mask bit 0 stands for player 1 and bit 1 for player 2. In these rows the glyph is 37 plus the
  // award and the points are 10000 times it. Both players together get one pop-up of kind 0, and
  // award 0 still shows and sounds though it pays nothing.
  const Case cases[] = {
      {0, 3, 0, 0, -1, 0},         {1, 3, 30000, 0, 0, 40}, {2, 5, 0, 50000, 1, 42},
      {3, 1, 10000, 10000, 0, 38}, {1, 0, 0, 0, 0, 37},     {1, 9, 0, 0, 0, 37},  // past the table: award 0
  };
  for (const Case& c : cases) {
    for (auto& s : Game_Work.score)
      for (uint8_t& b : s) b = 0;
    TASK* p = Score_award_popup(c.mask, c.award);
    EXPECT_EQ(scoreOf(0), c.p1) << int(c.mask) << " " << c.award;
    EXPECT_EQ(scoreOf(1), c.p2) << int(c.mask) << " " << c.award;
    EXPECT_EQ(heard(36), c.kind >= 0);
    if (c.kind < 0) {
      // With an empty mask the dummy task comes back instead of a null pointer. It carries no
      // pop-up work, so the case stops here.
      EXPECT_EQ(p, &DummyTask);
      continue;
    }
    EXPECT_EQ(pw(p)->kind, c.kind);
    EXPECT_EQ(glyphs(p), std::vector<uint8_t>{c.glyph});
  }
}

TEST_F(PopupTest, TheGaugeAwardGoesByGaugeForAKilledKindEightVictim) {
  TASK* victim = at(200, 80);
  TASK* other = at(210, 80);
  Players_in_play_mask = 1;
  struct Case {
    uint16_t gauge;
    uint8_t kindClass;
    bool killed;
    uint32_t points;
  };
  // The points double with every 0x1000 of gauge and the lower bits are dropped: 0x2FFF counts as
  // 2, giving 30000 x 4 = 120000. A victim that is not killed, or of another kind, pays nothing.
  const Case cases[] = {
      {0, 8, true, 30000},       {0x1000, 8, true, 60000}, {0x2FFF, 8, true, 120000}, {0x3000, 8, true, 240000},
      {0x4000, 8, true, 480000}, {0x4000, 8, false, 0},    {0x4000, 6, true, 0},
  };
  for (const Case& c : cases) {
    for (auto& s : Game_Work.score)
      for (uint8_t& b : s) b = 0;
    w(0)->gauge = c.gauge;
    victim->kindClass = c.kindClass;
    victim->drawFlags2 = c.killed ? 0x80 : 0;
    other->kindClass = 1;
    // The one with most hit points is not a kind-8 kill: the fewest is tried.
    Hit_victim_max_hp = other;
    Hit_victim_min_hp = victim;
    Score_gauge_award(p(0), 0);
    EXPECT_EQ(scoreOf(0), c.points) << c.gauge;
    EXPECT_EQ(heard(36), c.points != 0);
    if (c.points) {
      std::vector<TASK*> p = named("FONT_VIEW_TASK");
      ASSERT_FALSE(p.empty());
      // The pop-up takes the victim's x of 200, not the 210 of the other task.
      EXPECT_EQ(Int16of(p[0]->posLink->absX), 200);
      EXPECT_EQ(pw(p[0])->kind, 0);
      // Ended here so that the next case finds its own pop-up first in the list.
      for (TASK* t : p) Task_kill(t);
    }
  }
  // Player 2 not in play: nothing.
  Score_gauge_award(p(1), 1);
  EXPECT_EQ(scoreOf(1), 0u);
  // These are global pointers to this test's tasks and must not be left for the next one.
  Hit_victim_max_hp = Hit_victim_min_hp = nullptr;
}

TEST_F(PopupTest, AnItemsScoreShowsItsDigitsAboveThePlayer) {
  Pos_init(p(0)->posLink, &Map_frame, 120, 40);
  const uint32_t score = 0x500;
  Item_score_award(&score, 0);
  const std::vector<TASK*> p = named("FONT_VIEW_TASK");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(glyphs(p[0]), (std::vector<uint8_t>{5, 0, 0}));
  EXPECT_EQ(Int16of(p[0]->posLink->absX), 120);
  // The same packed value is read two ways: 0x500 shows the digits 5, 0, 0 and adds 500 points.
  EXPECT_EQ(scoreOf(0), 500u);
}

}  // namespace

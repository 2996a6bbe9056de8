// The score rank screen on the default record: the rows it builds, the
// reveal of places 1-3, its 800 frames and the switch of the play mode;
// the blink of a player's new row; the graph of fifty equal scores.
#include "game/screen/score_rank.h"

#include <gtest/gtest.h>

#include "game/screen/menutex.h"
#include "game/screen/ranking.h"
#include "game/screen/scene.h"
#include "game/screen/select.h"
#include "tests/game/screen/screen_fixture.h"

namespace {

// Runs the score rank screen by calling Scene_score_rank once per frame and reading the cells it
// leaves in Score_rank_cells, not a drawn picture. The first call builds the rows and later ones
// move, colour and finally end the screen. The backup slots and the scene list must be ready
// first, because the screen reads the ranking and its end moves Scene_step.
class ScoreRankTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const int32_t sizes[kSramSlots] = {0, 0, 862, 0, 0, 0, 0, 0};
    sxaSramInit(0, sizes);
    Scene_init_list();
    Scene_step = 13;  // code 6
  }
  // The glyph cell that a character code shows.
  static float glyphU(uint8_t c) { return static_cast<float>(c % 16 * 16) / 256; }
  static float glyphV(uint8_t c) { return static_cast<float>(c / 16 * 32) / 256; }
  static void expectRowText(int j, const std::string& text) {
    // The text is four characters of place, three of name and nine digits, so it must hold at
    // least 16. The face is a separate cell after them.
    for (int k = 0; k < 16; ++k) {
      const MENU_SPRITE& e = Score_rank_cells[j * kRankRowCells + k];
      const uint8_t c = static_cast<uint8_t>(text[k]);
      EXPECT_FLOAT_EQ(e.u0, glyphU(c)) << "row " << j << " cell " << k;
      EXPECT_FLOAT_EQ(e.v0, glyphV(c)) << "row " << j << " cell " << k;
    }
  }
};

TEST_F(ScoreRankTest, TheDefaultTableScrollsRevealsAndSwitchesTheMode) {
  Play_mode = 2;
  EXPECT_EQ(Scene_score_rank(Play_mode, 0), 1);
  // Rows are built from the last place upwards: row j shows place 20 - j, so row 6 is the 14th.
  expectRowText(0, "20thTIT000000640");
  expectRowText(6, "14thNAG000006430");
  const MENU_SPRITE& face = Score_rank_cells[16];
  EXPECT_FLOAT_EQ(face.u0, 128.0f / 256) << "face 2";
  EXPECT_FLOAT_EQ(face.v0, 32.0f / 256);
  EXPECT_EQ(Score_rank_cells[0].color, 0xFFFFB266u);
  EXPECT_FLOAT_EQ(Score_rank_cells[0].top, 256);
  // Each row lies 32 above the one before: 256 - 6 * 32 = 64.
  EXPECT_FLOAT_EQ(Score_rank_cells[6 * kRankRowCells].top, 64);

  int frame = 0;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i, ++frame) Scene_score_rank(Play_mode, 0);
  };
  run(350);
  EXPECT_EQ(Score_rank.nextPlace, -1) << "every place has come in";
  // 0 means not seen yet, which works because f counts from 1. Each place keeps the first frame in
  // which its row has a colour.
  int visible[3] = {};
  for (int f = 1; f <= 60; ++f) {
    run(1);
    for (int p = 0; p < 3; ++p)
      if (!visible[p] && Score_rank.top[p].row != 255 && Score_rank_cells[Score_rank.top[p].row].color != 0)
        visible[p] = f;
  }
  EXPECT_EQ(visible[2], 29);
  EXPECT_EQ(visible[1], 39);
  EXPECT_EQ(visible[0], 49);
  const int place1 = Score_rank.top[0].row;
  EXPECT_EQ(Score_rank_cells[place1].color, 0xFFFFFFD8u);
  expectRowText(place1 / kRankRowCells, "1st.APE000107400");

  // 350 and 60 frames have run, so 389 more make 799, one short of the end. The call that set the
  // screen up is not counted.
  run(800 - 410 - 1);
  EXPECT_EQ(Score_rank.state, 1);
  run(1);
  EXPECT_EQ(Score_rank.state, 2) << "800 running frames";
  EXPECT_EQ(Scene_score_rank(Play_mode, 0), 0);
  EXPECT_EQ(Play_mode, 1);
  EXPECT_EQ(Scene_step, 9) << "the next step holds 200: back to the attract loop";
}

TEST_F(ScoreRankTest, APlayersNewRowBlinksInTheirColour) {
  Play_mode = 1;
  Ranking_new_place[1] = 17;  // place 18: row 2 from the bottom
  Scene_score_rank(1, 0);
  EXPECT_EQ(Score_rank.marker[1], 2);
  EXPECT_EQ(Score_rank.marker[0], -1);
  bool blue = false, orange = false;
  // Forty frames are enough to catch both colours of the blink. Cell 5 lies in the name, cell 1 in
  // the ordinal.
  for (int f = 0; f < 40; ++f) {
    Scene_score_rank(1, 0);
    const uint32_t c = Score_rank_cells[2 * kRankRowCells + 5].color;
    blue = blue || c == 0xFF0000FFu;
    orange = orange || c == 0xFFFFB266u;
    EXPECT_EQ(Score_rank_cells[2 * kRankRowCells + 1].color, 0xFFFFB266u) << "the ordinal keeps its colour";
  }
  EXPECT_TRUE(blue && orange);
  Score_rank_leave();
  EXPECT_EQ(Ranking_new_place[1], -1);
}

TEST_F(ScoreRankTest, FiftyEqualScoresLieOnTheBaseLine) {
  Ranking_load();
  // History scores are stored most significant byte first, the reverse of a player's result: 00 00
  // 01 23 40 is 12340.
  for (RANKING_HALF& h : Ranking_record.half)
    for (auto& e : h.history) e[0] = 0, e[1] = 0, e[2] = 0x01, e[3] = 0x23, e[4] = 0x40;
  Ranking_write();
  Scene_score_rank(2, 0);
  for (int i = 0; i < kGraphPoints; ++i) EXPECT_FLOAT_EQ(Score_graph_points[i].y, 432) << i;
  // The sprite is 16 high and centred on the line at 432, hence 424 to 440.
  EXPECT_FLOAT_EQ(Score_rank_list[10].top, 424);
  EXPECT_FLOAT_EQ(Score_rank_list[10].bottom, 440);
  EXPECT_EQ(Score_rank.historyAverage, 12339u) << "fifty float steps of 12340 x 0.02 fall just short";
}

TEST_F(ScoreRankTest, TheSecondScoreRankEndsAtOnceWithCredits) {
  Scene_step = 6;  // code 13
  Credit_words[0] = 0x02;
  Play_mode = 1;
  // The screen ends on its very first call, yet the play mode still switches from 1 to 2.
  EXPECT_EQ(Scene_score_rank(1, 1), 0);
  EXPECT_EQ(Play_mode, 2);
  Credit_words[0] = 0;
}

}  // namespace

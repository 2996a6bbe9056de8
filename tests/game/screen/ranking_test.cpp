// The ranking record: its default against a golden file written by a small
// script of the tables, the rank search, insertion, registration with both
// players' new places, the place check and the history's wrap.
#include "game/screen/ranking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "game/screen/select.h"
#include "tests/game/screen/screen_fixture.h"

namespace {

// Drives the ranking through globals: result() fills Player_results, the Ranking_ functions read
// it and change the half of Ranking_record that Play_mode selects, and rowName and rowScore read
// that half back. SetUp must prepare the backup slots before Ranking_load. Places count from 0,
// and 255 means no place.
class RankingTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const int32_t sizes[kSramSlots] = {0, 0, 862, 0, 0, 0, 0, 0};
    sxaSramInit(0, sizes);
    Play_mode = 1;
    Ranking_load();
  }
  // Player n's result: the decimal score as BCD, least significant byte first.
  static PLAYER_RESULT& result(int n, uint64_t score, const char* name = "ZZZ", uint8_t character = 0) {
    PLAYER_RESULT& r = Player_results[n];
    // Two digits go into each byte, low digit in the low nibble: 98410 becomes 10 84 09 00 00.
    // Five bytes hold ten digits, so higher ones are dropped.
    for (int i = 0; i < 5; ++i) {
      r.score[i] = static_cast<uint8_t>(score % 10 | (score / 10 % 10) << 4);
      score /= 100;
    }
    // The three letters are stored without a terminator, which is why rowName passes an explicit
    // length.
    std::memcpy(r.name, name, 3);
    r.character = character;
    return r;
  }
  static std::string rowName(int row) { return std::string(reinterpret_cast<char*>(Ranking_half().rows[row].name), 3); }
  static uint32_t rowScore(int row) { return Ranking_shown(Ranking_half().rows[row].score); }
};

TEST_F(RankingTest, AnEmptySlotGivesTheDefaultRecordAndWritesIt) {
  std::ifstream in(std::string(KZ6_SOURCE_DIR) + "/tests/game/screen/golden/ranking_default.hex");
  ASSERT_TRUE(in) << "ranking_default.py writes the golden file";
  std::string want, line;
  while (std::getline(in, line)) want += line;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&Ranking_record);
  std::string have;
  char hex[3];
  for (size_t i = 0; i < sizeof Ranking_record; ++i) std::snprintf(hex, sizeof hex, "%02x", bytes[i]), have += hex;
  EXPECT_EQ(have, want);

  // It was written back: a changed record survives the next load.
  Ranking_register(&result(0, 500000));
  // Wiping the copy in memory means the 500000 read below can only have come from backup memory.
  Ranking_record = RANKING_RECORD{};
  Ranking_load();
  EXPECT_EQ(rowScore(0), 500000u);
}

TEST_F(RankingTest, FindRankInsertAndRegister) {
  struct Case {
    uint64_t score;
    uint8_t place;
  };
  // The default second row holds 98410, so an equal score ranks below it at 2 and one point more
  // takes 1. Likewise 640 ties the last row and gets 255, while 641 takes the last place, 19.
  for (const Case& c : {Case{98410, 2}, Case{98411, 1}, Case{640, 255}, Case{641, 19}, Case{9999999999ull, 0},
                        Case{107400, 1}, Case{0, 255}})
    EXPECT_EQ(Ranking_find_rank(&result(0, c.score)), c.place) << c.score;

  Ranking_register(&result(0, 98410, "NEW", 2));
  EXPECT_EQ(rowName(1), "BAT");
  EXPECT_EQ(rowName(2), "NEW") << "an equal score lands below";
  EXPECT_EQ(Ranking_half().rows[2].face, 4) << "character 2 shows face 4";
  EXPECT_EQ(rowName(19), "SOL") << "the old place 20 is gone";
  EXPECT_EQ(Ranking_new_place[0], 2);

  RANKING_ROW before[kRankRows];
  std::memcpy(before, Ranking_half().rows, sizeof before);
  const int8_t next = Ranking_half().historyNext;
  // No place is told in two ways: 255 as the return value, -1 in the player's entry of
  // Ranking_new_place.
  EXPECT_EQ(Ranking_register(&result(1, 640)), 255);
  EXPECT_EQ(std::memcmp(before, Ranking_half().rows, sizeof before), 0) << "640 equals place 20 and does not enter";
  EXPECT_EQ(Ranking_half().historyNext, next + 1) << "but it enters the history";
  EXPECT_EQ(Ranking_new_place[1], -1);

  Ranking_register(&result(0, 70000, "SVN", 7));
  EXPECT_EQ(rowName(5), "SVN");
  EXPECT_EQ(Ranking_half().rows[5].face, 5) << "character 7 keeps the face of the row that was there";

  // Mode 2 has its own half.
  Play_mode = 2;
  EXPECT_EQ(rowName(2), "CAT");
}

TEST_F(RankingTest, BothPlayersNewPlacesFollowEachOther) {
  for (int first : {0, 1}) {
    // The second pass needs the default rows again, or the scores from the first would shift its
    // places.
    Ranking_set_default();
    Ranking_new_place[0] = Ranking_new_place[1] = -1;
    Ranking_register(&result(first, 60750));
    EXPECT_EQ(Ranking_new_place[first], 4);
    // 60760 beats the 60750 just entered, so it takes place 4 and pushes that row to 5.
    // Registering one player therefore has to correct the other player's stored place too.
    Ranking_register(&result(1 - first, 60760));
    EXPECT_EQ(Ranking_new_place[1 - first], 4);
    EXPECT_EQ(Ranking_new_place[first], 5) << "the first player's row moved down";
  }
}

TEST_F(RankingTest, PlaceCheckRanksBothAndLeavesTheRowsAlone) {
  RANKING_ROW before[kRankRows];
  std::memcpy(before, Ranking_half().rows, sizeof before);
  result(0, 50000), result(1, 50000);
  // The first player's place is in the high byte and the second's in the low byte, so 6 and 7 give
  // 0x0607.
  EXPECT_EQ(Ranking_place_check(), 6 << 8 | 7) << "a tie ranks player 1 first";
  result(0, 100), result(1, 200000);
  EXPECT_EQ(Ranking_place_check(), 255 << 8 | 0);
  // 76301 takes place 3. 76300 ties the default row there, which puts it at 4, and the other
  // player's better score moves it on to 5.
  result(0, 76300), result(1, 76301);
  EXPECT_EQ(Ranking_place_check(), 5 << 8 | 3);
  EXPECT_EQ(std::memcmp(before, Ranking_half().rows, sizeof before), 0);
}

TEST_F(RankingTest, TheFiftyFirstPushWrapsTheHistory) {
  for (int i = 0; i < 50; ++i) Ranking_history_push(&result(0, 1000 + i));
  EXPECT_EQ(Ranking_half().historyNext, 0);
  // The ring holds 50 scores, so this push replaces the oldest, 1000, in entry 0 and leaves 1001
  // in entry 1.
  Ranking_history_push(&result(0, 777));
  EXPECT_EQ(Ranking_half().historyNext, 1);
  EXPECT_EQ(Ranking_shown(Ranking_half().history[0]), 777u);
  EXPECT_EQ(Ranking_shown(Ranking_half().history[1]), 1001u);
  // A damaged index read back from backup memory does not write outside.
  Ranking_half().historyNext = 90;
  // An index of 90 is taken as 0: the score lands in entry 0 and the next index is 1.
  Ranking_history_push(&result(0, 4242));
  EXPECT_EQ(Ranking_shown(Ranking_half().history[0]), 4242u);
  EXPECT_EQ(Ranking_half().historyNext, 1);
}

TEST_F(RankingTest, ScoresBeyondNineDigitsCompareWholeAndShowCapped) {
  // Both scores have ten digits and show as 999999999, so their order can only come from comparing
  // the stored digits, not the shown values.
  Ranking_register(&result(0, 9999999999ull));
  Ranking_register(&result(1, 1000000000ull));
  EXPECT_EQ(Ranking_new_place[0], 0);
  EXPECT_EQ(Ranking_new_place[1], 1);
  EXPECT_EQ(rowScore(0), 999999999u);
  EXPECT_EQ(rowScore(1), 999999999u);
}

}  // namespace

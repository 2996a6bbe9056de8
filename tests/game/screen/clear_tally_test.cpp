// The game-clear tally: its columns for the players at the end, their order,
// the places from one check, the capped counts, the texts' positions and the
// names entered and registered.
#include "game/screen/clear_tally.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/textlayer.h"
#include "game/player/player_entry.h"
#include "game/screen/name_entry.h"
#include "game/screen/ranking.h"
#include "game/screen/select.h"
#include "tests/game/screen/result_fixture.h"

namespace result_test {
namespace {

// A tall character's code (the 'a' mode's cells), 0 for other cells.
uint8_t tallAt(int column, int row) {
  // Only the low 12 bits name the character. A tall code has its high digit in steps of 32 cells
  // and its low digit within the step: 'B' (0x42) is 4 * 32 + 2 = 130, cell 0xA82.
  const uint16_t v = Fix_cells[Fix_index(column, row)] & 0xFFF;
  if (v < 0xA00 || v >= 0xB00) return 0;
  const int k = v - 0xA00;
  return static_cast<uint8_t>((k / 32) << 4 | (k % 32));
}
// Cells without a tall character become blanks, so the string is n long and padding in front of a
// number can be compared too.
std::string tallText(int column, int row, int n) {
  std::string s;
  for (int c = column; c < column + n; ++c) {
    const uint8_t t = tallAt(c, row);
    s += t ? static_cast<char>(t) : ' ';
  }
  return s;
}

// Packed decimal, two digits a byte, the lowest pair first: 50000 becomes 00, 00, 05 and then
// zeros.
void setScore(int n, uint32_t value) {
  for (int i = 0; i < kScoreBytes; ++i, value /= 100)
    Game_Work.score[n][i] = static_cast<uint8_t>(value % 10 | (value / 10 % 10) << 4);
}

// What play() saw. The texts are read anew each frame, so they end as those of the last frame
// before the tally was gone. A place of 255 with entered false means that no name entry came up.
struct Seen {
  std::vector<int> columnOrder;  // players of the columns, the first made first
  uint16_t shownPlace[2] = {255, 255};
  bool entered[2] = {};
  std::string prisoners[2], continues[2], header[2], score[2];
  int frames = 0;
  bool ended = false;
};

class TallyTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    // The places the tests expect, such as the seventh for 50000, hold only against the default
    // ranking.
    Ranking_set_default();
    Name_entry_clear();
    for (int n = 0; n < 2; ++n) {
      Player_results[n] = PLAYER_RESULT{};
      Player_mode[n] = 0;
      setScore(n, 0);
      Port_input[n].pressed = Port_input[n].repeat = 0;
    }
    // The counts start at 0; the controllers themselves stay still.
    player::Player_entry_start();
    for (TASK& t : Entry_Tasks) Task_restart(&t, core_test::noStep);
    Play_mode = 2;
    Game_Work.language = 0;
  }
  void TearDown() override {
    Player_mode[0] = Player_mode[1] = 0;
    ResultTest::TearDown();
  }

  // Runs the tally; a player's name entry is answered with `script` (F first
  // button, R right) from its first frame: "BCC" by default.
  Seen play(const std::string& script = "RFRFFF") {
    Seen s;
    TASK* screen = Task_make(&Object_Parent, core_test::noStep, 0, "all-over screen");
    TASK* tally = Task_make(screen, ALL_CLEAR_RESULT_TASK, 0, "ALL_CLEAR_RESULT_TASK");
    int entryFrame[2] = {-1, -1};
    for (; s.frames < 3000; ++s.frames) {
      for (int n = 0; n < 2; ++n) {
        // The entry is first seen after a pass, so its script starts in the next frame: seen in
        // frame 40, it gets script[0] in frame 41. Before that, and after the script's end, the
        // port stays idle.
        const int k = entryFrame[n] < 0 ? -1 : s.frames - entryFrame[n] - 1;
        const char a = k >= 0 && k < static_cast<int>(script.size()) ? script[k] : ' ';
        Port_input[n].pressed = a == 'F' ? 0x10 : 0;
        Port_input[n].repeat = a == 'R' ? 0x08 : 0;
      }
      runPass();
      ++Frame_counter;
      // The tally is the screen's only child, so an empty screen means it has ended. This must be
      // checked before its own children are looked at.
      if (!childrenOf(screen).size()) {
        s.ended = true;
        break;
      }
      for (TASK* c : childrenOf(tally))
        if (c->step == result_task && s.columnOrder.size() < 2) {
          const int p = Task_work<RESULT_COLUMN_WORK>(c)->player;
          bool known = false;
          for (int q : s.columnOrder) known = known || q == p;
          // childrenOf gives the newest first, so putting each new find in front leaves the first
          // made first when both columns appear in the same pass. The known check is needed
          // because the same columns are met again every frame.
          if (!known) s.columnOrder.insert(s.columnOrder.begin(), p);
        }
      // A name entry sits three levels below the tally: column, name, entry. The first frame it is
      // met in starts that player's script.
      for (TASK* c : childrenOf(tally))
        for (TASK* name : childrenOf(c))
          for (TASK* entry : childrenOf(name)) {
            const NAME_ENTRY_WORK* e = Task_work<NAME_ENTRY_WORK>(entry);
            const int n = e->player & 1;
            s.entered[n] = true;
            s.shownPlace[n] = e->place;
            if (entryFrame[n] < 0) entryFrame[n] = s.frames;
          }
      for (int n = 0; n < 2; ++n) {
        // Player 2's column has the same layout 18 cells further right.
        const int x = n ? 18 : 0;
        s.header[n] = tallText(3 + x, 10, 9);
        s.continues[n] = tallText(15 + x, 13, 3);
        s.prisoners[n] = tallText(15 + x, 16, 3);
        s.score[n] = tallText(8 + x, 20, 10);
      }
    }
    return s;
  }
};

TEST_F(TallyTest, ColumnsGoToThePlayersAtTheEndInTheOrderOfTheirScores) {
  struct Case {
    const char* what;
    uint8_t modes[2];
    uint8_t marks[2];  // the name-entry marks
    uint32_t scores[2];
    std::vector<int> order;
  } const cases[] = {
      {"one player", {1, 0}, {0, 0}, {5000, 0}, {0}},
      {"player 2 alone", {0, 1}, {0, 0}, {0, 7000}, {1}},
      {"two players, player 2 ahead", {1, 1}, {0, 0}, {3000, 9000}, {1, 0}},
      {"two players, equal scores", {1, 1}, {0, 0}, {4000, 4000}, {0, 1}},
      {"a player offered a continue", {2, 1}, {0, 0}, {8000, 100}, {0, 1}},
      {"an entry cut off, one registered already", {3, 3}, {255, 0}, {600, 9000}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRing();
    Ranking_set_default();
    for (int n = 0; n < 2; ++n) {
      Player_mode[n] = c.modes[n];
      Name_entry_bytes[n] = c.marks[n];
      setScore(n, c.scores[n]);
      Player_results[n] = PLAYER_RESULT{};
    }
    const Seen s = play();
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.columnOrder, c.order);
    for (int n = 0; n < 2; ++n) {
      // Mode 0 has no column, and mode 3 has one only while the name-entry mark is 255. In the
      // last case player 2 therefore gets none despite the higher score.
      const bool has = Player_mode[n] != 0 && (Player_mode[n] != 3 || c.marks[n] == 255);
      EXPECT_EQ(Tally_has_column(n), has) << n;
      EXPECT_EQ(s.header[n] == (n ? "2P RESULT" : "1P RESULT"), has) << n;
    }
  }
}

TEST_F(TallyTest, BothPlacesComeFromOneCheckAndBothNamesAreRegistered) {
  for (int n = 0; n < 2; ++n) {
    Player_mode[n] = 1;
    setScore(n, 50000);  // the seventh place for both
  }
  const Seen s = play();
  ASSERT_TRUE(s.ended);
  EXPECT_TRUE(s.entered[0] && s.entered[1]);
  // Player 1 shows the better place, though player 2 registers first.
  EXPECT_EQ(s.shownPlace[0], 6);
  EXPECT_EQ(s.shownPlace[1], 7);
  const RANKING_HALF& h = Ranking_half();
  for (int row : {6, 7}) {
    EXPECT_EQ(std::string(h.rows[row].name, h.rows[row].name + 3), "BCC") << row;
    // The score's lowest pair comes first here too, so the 5 of 50000 is in byte 2.
    EXPECT_EQ(h.rows[row].score[2], 0x05) << row;
  }
  // 6 + 7, whichever player holds which row.
  EXPECT_EQ(Ranking_new_place[0] + Ranking_new_place[1], 13);
}

TEST_F(TallyTest, APlayerOutsideTheRankingIsRegisteredWithoutAnEntry) {
  Player_mode[0] = 1;
  setScore(0, 100);
  // The slot is noted before the tally runs, as the score is expected in the one that was next at
  // that time.
  const uint8_t next = Ranking_half().historyNext;
  const Seen s = play();
  ASSERT_TRUE(s.ended);
  EXPECT_FALSE(s.entered[0]);
  EXPECT_EQ(Ranking_half().history[next][4], 0x00);
  EXPECT_EQ(Ranking_half().history[next][3], 0x01);  // 100, most significant byte first
}

TEST_F(TallyTest, TheColumnShowsItsTextsAndCountsCappedAt999) {
  Player_mode[1] = 1;
  setScore(1, 1234567);
  player::Entry_ctrl(1)->character = 4;
  // One more than the three digits can show, so the cap has to act.
  for (int k = 0; k < 1000; ++k) player::Prisoner_count_add(1);
  const Seen s = play();
  ASSERT_TRUE(s.ended);
  EXPECT_EQ(s.header[1], "2P RESULT");
  EXPECT_EQ(tallText(31, 10, 4), "BROM");
  EXPECT_EQ(tallText(21, 13, 8), "CONTINUE");
  EXPECT_EQ(s.continues[1], "  0");
  EXPECT_EQ(s.prisoners[1], "999");
  EXPECT_EQ(tallText(21, 20, 5), "SCORE");
  EXPECT_EQ(s.score[1], "   1234567");
}

TEST_F(TallyTest, UnmadeChildrenCountAsReported) {
  Player_mode[0] = Player_mode[1] = 1;
  setScore(0, 50000);
  setScore(1, 100);
  // Nothing more can be made: the task itself only.
  TASK* screen = Task_make(&Object_Parent, core_test::noStep, 0, "all-over screen");
  Task_make(screen, ALL_CLEAR_RESULT_TASK, 0, "ALL_CLEAR_RESULT_TASK");
  // The pool is filled only after the screen and the tally exist, so it is the columns that cannot
  // be made. A tally that waited for their reports would run into the loop's limit of 2000 frames
  // instead of ending within 200.
  fillPool();
  int f = 0;
  for (; f < 2000 && !childrenOf(screen).empty(); ++f) {
    runPass();
    ++Frame_counter;
  }
  EXPECT_LT(f, 200);
  // Both scores still reach the ranking, player 1's with the default name.
  EXPECT_EQ(Ranking_new_place[0], 6);
  EXPECT_EQ(std::string(Ranking_half().rows[6].name, Ranking_half().rows[6].name + 3), "QRB");
}

}  // namespace
}  // namespace result_test

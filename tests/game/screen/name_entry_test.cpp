// The ranking name entry: button scripts into the stored name, the refused
// and checked names, the time in counted frames, the place shown and the
// report to the parent.
#include "game/screen/name_entry.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/stage.h"
#include "game/core/textlayer.h"
#include "game/data/rank_texts.h"
#include "game/player/player_entry.h"
#include "game/screen/ranking.h"
#include "game/screen/screen_hooks.h"
#include "glue/kit_misc.h"
#include "tests/game/screen/result_fixture.h"

namespace result_test {
namespace {

constexpr int16_t kColumn = 130;  // the controller's caption cell 66 + 64

struct EntryRun {
  std::string name;     // as registered
  int reportedAt = -1;  // the frame the parent's byte became 255
  int reports = 0;      // how often it became 255
  bool markWhileRunning = false;
  bool guardsKept = false;
};

class NameEntryTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    Stage_flags |= kStageRunning;
    for (PLAYER_RESULT& r : Player_results) r = PLAYER_RESULT{};
    Ranking_set_default();
    Name_entry_clear();
    Name_entry_check = sxaCheckEnteredName;
    Frame_counter = 0;
  }
  void TearDown() override {
    Name_entry_check = sxaCheckEnteredName;
    Stage_flags = 0;
    ResultTest::TearDown();
  }

  // Runs player n's entry on `script` (one action a frame: F first button,
  // E erase, R right, L left, '.' nothing) until the parent has its report
  // and the task is gone, or `frames` have passed.
  EntryRun play(const std::string& script, int n = 0, int frames = 3000) {
    EntryRun r;
    TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "controller");
    PLAYER_RESULT& mine = Player_results[n];
    std::memset(mine.score, 0x5A, sizeof mine.score);
    mine.character = 0xA5;
    std::memset(mine.spare, 0xC3, sizeof mine.spare);
    Name_entry_make(parent, n, kColumn);
    runPass();  // its start
    ++Frame_counter;
    for (int f = 0; f < frames; ++f) {
      const char action = f < static_cast<int>(script.size()) ? script[f] : '.';
      Port_input[n].pressed = action == 'F' ? 0x10 : action == 'E' ? 0x20 : 0;
      Port_input[n].repeat = action == 'R' ? 0x08 : action == 'L' ? 0x04 : 0;
      runPass();
      ++Frame_counter;
      if (f == 1) r.markWhileRunning = Name_entry_bytes[n] == 255;
      if (parent->message[0] == 255) {
        if (r.reports++ == 0) r.reportedAt = f;
        parent->message[0] = 0;
      }
      if (r.reports && childrenOf(parent).empty()) {
        // A few frames more: the byte is not set again.
        for (int k = 0; k < 5; ++k) runPass();
        if (parent->message[0] == 255) ++r.reports;
        break;
      }
    }
    Port_input[n].pressed = Port_input[n].repeat = 0;
    r.name.assign(mine.name, mine.name + 3);
    bool kept = mine.character == 0xA5;
    for (uint8_t b : mine.score) kept = kept && b == 0x5A;
    for (uint8_t b : mine.spare) kept = kept && b == 0xC3;
    r.guardsKept = kept && Name_entry_bytes[n] == 0;
    return r;
  }
};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST_F(NameEntryTest, ButtonScriptsStoreTheirNames) {
  const std::string bob = "R" + std::string("F") + repeat('R', 13) + "F" + repeat('L', 13) + "FF";
  struct Case {
    const char* what;
    std::string script;
    const char* name;
    int player;
  } const cases[] = {
      {"BOB", bob, "BOB", 0},
      {"BOB for player 2", bob, "BOB", 1},
      {"four presses spell the refused AAA", "FFFF", "QRB", 0},
      {"left from the blank shows &", "LLFFFF", "&&&", 0},
      {"right from & shows the blank", "LLRFRFFF", " AA", 0},
      {"the end mark ignores left and right; erase keeps the third letter",
       "RF" + repeat('R', 13) + "F" + repeat('L', 13) + "F" + "RLE" + "FF", "BOB", 0},
      {"erase at the first letter leaves A and clears the confirmation", "FEE" + repeat('R', 3), "QRB", 0},
      {"a time-out never confirmed", repeat('R', 5), "QRB", 0},
      {"a time-out keeps confirmed letters", "RFR", "BC ", 0},
      {"one of our refused names", repeat('L', 6) + "FF" + repeat('R', 6) + "FF", "QRB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRing();
    const EntryRun r = play(c.script, c.player);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(r.markWhileRunning);
    EXPECT_TRUE(r.guardsKept);
  }
}

TEST_F(NameEntryTest, TheBoardsCheckRefusesWhatItAnswersOneOrMinusOneFor) {
  const std::string bob = "RF" + repeat('R', 13) + "F" + repeat('L', 13) + "FF";
  for (int answer : {1, -1, 0, 2}) {
    SCOPED_TRACE(answer);
    static int gAnswer;
    static std::string gAsked;
    gAnswer = answer;
    Name_entry_check = [](const char* name) {
      gAsked = name;
      return gAnswer;
    };
    freshRing();
    EXPECT_EQ(play(bob).name, answer == 1 || answer == -1 ? "QRB" : "BOB");
    EXPECT_EQ(gAsked, "BOB");
  }
}

// 600 counted frames of entry and 60 of closing display: every frame in
// play, every other frame elsewhere; nothing runs before the stage starts.
TEST_F(NameEntryTest, TheTimeAndTheClosingRunInCountedFrames) {
  struct Case {
    const char* what;
    int32_t scene;
    int unstarted;  // frames before the stage runs
    int reportedAt;
  } const cases[] = {
      {"in play", 99, 0, 660},
      {"outside play", 13, 0, 1320},
      {"waiting for the stage start", 99, 100, 759},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRing();
    Scene_kind = c.scene;
    Frame_counter = 0;
    if (c.unstarted) Stage_flags &= static_cast<uint8_t>(~kStageRunning);
    TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "controller");
    Name_entry_make(parent, 0, kColumn);
    int reported = -1;
    for (int f = 0; f < 2000 && reported < 0; ++f) {
      if (f == c.unstarted) Stage_flags |= kStageRunning;
      runPass();
      ++Frame_counter;
      if (parent->message[0] == 255) reported = f;
    }
    EXPECT_EQ(reported, c.reportedAt);
    EXPECT_TRUE(childrenOf(parent).empty());
  }
}

// The ordinal's plain characters (its first, drawn large, left out).
std::string ordinalShown() {
  std::string s;
  for (int k = 0; k < 3; ++k) s += static_cast<char>(Fix_cells[kColumn + 64 + 32 * k] & 0xFF);
  return s;
}

TEST_F(NameEntryTest, APushOutOfTheTableShowsPlaceTwentyOne) {
  std::string texts = kz6test::rankTextsText();
  const size_t at = texts.find("ordinal 20 ");
  texts.replace(at, texts.find('\n', at) - at, "ordinal 20 \"\\x87\\x55NR.\"");
  install(kz6test::bannerTablesText(), kz6test::prisonerTablesText(), texts);
  // Player 1 would take the last place (640 is the last row's score).
  Player_results[0].score[0] = 0x50;
  Player_results[0].score[1] = 0x06;
  TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "controller");
  Name_entry_make(parent, 0, kColumn);
  for (int f = 0; f < 3; ++f) runPass();
  EXPECT_EQ(ordinalShown(), "TH.");
  Player_results[1].score[2] = 0x01;  // 10000 goes in above and pushes player 1 out
  Ranking_register(&Player_results[1]);
  runPass();
  EXPECT_EQ(ordinalShown(), "NR.");
}

// The check takes a playing player's live score, not a result left from
// before.
TEST_F(NameEntryTest, ThePlaceShownWeighsTheOtherPlayersLiveScore) {
  std::string texts = kz6test::rankTextsText();
  const size_t at = texts.find("ordinal 20 ");
  texts.replace(at, texts.find('\n', at) - at, "ordinal 20 \"\\x87\\x55NR.\"");
  install(kz6test::bannerTablesText(), kz6test::prisonerTablesText(), texts);
  Player_results[0].score[0] = 0x50;
  Player_results[0].score[1] = 0x06;  // 650: the last place
  Player_results[1].score[2] = 0x01;  // an earlier game's 10000
  Player_mode[1] = 1;
  for (int i = 0; i < 5; ++i) Game_Work.score[1][i] = 0;  // the game under way
  TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "controller");
  Name_entry_make(parent, 0, kColumn);
  for (int f = 0; f < 3; ++f) runPass();
  EXPECT_EQ(ordinalShown(), "TH.");
  Game_Work.score[1][2] = 0x02;  // player 2 reaches 20000
  runPass();
  EXPECT_EQ(ordinalShown(), "NR.");
  Player_mode[1] = 0;
}

TEST_F(NameEntryTest, TheLineShowsTheLettersTheCursorAndTheSecondsLeft) {
  TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "controller");
  TASK* entry = Name_entry_make(parent, 0, kColumn);
  runPass();  // the start
  runPass();
  const NAME_ENTRY_WORK* w = Task_work<NAME_ENTRY_WORK>(entry);
  ASSERT_EQ(w->blink, 14);
  // Letter 0 shows while the blink is 8 or more; the time's tens at column - 96.
  const uint16_t letter0 = Fix_cells[kColumn + 160];
  const RANK_DIGIT one = Rank_digit(1);  // 599 / 30 = 19
  EXPECT_EQ(Fix_cells[kColumn - 96], one.top);
  EXPECT_EQ(Fix_cells[kColumn - 95], one.bottom);
  EXPECT_EQ(Fix_cells[kColumn - 64], Rank_digit(9).top);
  for (int f = 0; f < 7; ++f) runPass();
  EXPECT_EQ(w->blink, 7);
  EXPECT_NE(Fix_cells[kColumn + 160], letter0);          // the cursor glyph
  EXPECT_EQ(Fix_cells[kColumn + 160 + 192], kFixEmpty);  // the end mark's place, blank
}

// The whole road: a player's game ends with a ranking score, the entry
// controller makes the entry at its caption cell + 64, the name is spelled and
// the controller registers it with the player's face.
TEST_F(NameEntryTest, TheEntryControllerRegistersTheNameSpelled) {
  Screen_hooks_install();
  TASK* controller = &Entry_Tasks[0];
  Task_restart(controller, core_test::noStep);
  player::ENTRY_CTRL_WORK* c = player::Entry_ctrl(0);
  c->port = 0;
  c->captionCell = 66;
  c->character = 2;
  for (int i = 0; i < 5; ++i) Game_Work.score[0][i] = 0;
  Game_Work.score[0][2] = 0x05;  // 50000: the seventh place
  player::Player_ctrl_rank(controller);
  ASSERT_EQ(c->state, player::kCtrlRank);
  const std::string bob = "RF" + repeat('R', 13) + "F" + repeat('L', 13) + "FF";
  for (int f = 0; f < 200 && c->state == player::kCtrlRank; ++f) {
    const char a = f >= 1 && f - 1 < static_cast<int>(bob.size()) ? bob[f - 1] : '.';
    Port_input[0].pressed = a == 'F' ? 0x10 : 0;
    Port_input[0].repeat = a == 'R' ? 0x08 : a == 'L' ? 0x04 : 0;
    if (f == 2) {
      // The letters from (9, 2), the end mark's place blank.
      EXPECT_NE(Fix_cells[130 + 160], kFixEmpty);
      EXPECT_EQ(Fix_cells[130 + 160 + 192], kFixEmpty);
    }
    runPass();
    ++Frame_counter;
  }
  Port_input[0].pressed = Port_input[0].repeat = 0;
  EXPECT_EQ(c->state, player::kCtrlOver);
  const RANKING_ROW& row = Ranking_half().rows[6];
  EXPECT_EQ(std::string(row.name, row.name + 3), "BOB");
  EXPECT_EQ(row.face, 4);
  EXPECT_EQ(Ranking_new_place[0], 6);
  EXPECT_EQ(Name_entry_bytes[0], 0);
  Core_hooks_reset();
}

}  // namespace
}  // namespace result_test

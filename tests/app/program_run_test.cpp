// The program run in-process on the demo disc, as the binary runs it, so that
// where the game stood when it ended can be read: the front end under a
// scripted pad ends in play with the mode and the character it chose, and
// the banks it loaded can be read as the game reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "game/core/objbank.h"
#include "game/core/shared.h"
#include "game/data/banner_data.h"
#include "game/data/objdata.h"
#include "game/player/player_popup.h"
#include "game/screen/charsel.h"
#include "game/screen/scene.h"
#include "game/screen/select.h"

namespace {

namespace fs = std::filesystem;

// The pad's last press, the character select's cross, comes at flip 545;
// play has begun a few flips before this one.
constexpr int kInPlay = 760;

class ProgramRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path dir = fs::temp_directory_path() / ("kz6-program-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pad = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/front_end.pad";
    status_ = Program_main(
        {"--headless", "--ms", (dir / "ms").string(), "--input", pad, "--frames", std::to_string(kInPlay)});
    fs::remove_all(dir);
  }
  static inline int status_ = -1;
};

TEST_F(ProgramRun, TheScriptedFrontEndEndsInPlayWithTheMissionAndTheFirstSoldier) {
  ASSERT_EQ(status_, 0);
  // Left took the cursor from the arcade game to the mission; the character
  // cursor stood on its first place, and player 2 never joined.
  EXPECT_EQ(Play_mode, 1);
  EXPECT_EQ(Pick_choice[0], 1);
  EXPECT_EQ(Pick_choice[1], 0);
  EXPECT_EQ(Scene_kind, kScenePlay);
}

// The cells animation n of bank 21 draws, from its script (the disc's
// scripts for this bank only draw, wait, hold, loop and end).
std::vector<uint16_t> animationCells(uint32_t n) {
  uint32_t size = 0;
  const uint8_t* blob = Anime_scripts(&size);
  uint32_t at = Obj_anime_script(Obj_anime_table(21), n);
  std::vector<uint16_t> cells;
  static const std::map<uint8_t, uint32_t> kLengths = {{0, 2}, {1, 8}, {2, 2}, {3, 1}};
  while (blob && at > 0 && at < size && blob[at] != 4) {
    const auto op = kLengths.find(blob[at]);
    if (op == kLengths.end() || at + op->second > size) {
      ADD_FAILURE() << "animation " << n << ": op " << int(blob[at]) << " at " << at;
      break;
    }
    if (op->first == 0 && blob[at + 1] == 0) break;  // held for good
    if (op->first == 1) cells.push_back(static_cast<uint16_t>(blob[at + 2] << 8 | blob[at + 3]));
    at += op->second;
  }
  return cells;
}

// Every user of bank 21 finds its own drawn cell there: the pop-up glyphs,
// the banners' letters, the countdown's digits and the cells of the
// captions' and signs' animations, no cell drawing for two of them.
TEST_F(ProgramRun, EachUserOfTheSignBankHasItsOwnDrawnCells) {
  ASSERT_EQ(status_, 0);
  std::map<uint16_t, std::string> users;
  auto use = [&users](uint16_t cell, const std::string& who) {
    const auto [it, fresh] = users.emplace(cell, who);
    EXPECT_TRUE(fresh) << "cell " << cell << ": " << it->second << " and " << who;
  };
  for (int c = 0; c < player::kGlyphs; ++c)
    if (player::Popup_Glyphs[c].cell != 0xFFFF) use(player::Popup_Glyphs[c].cell, "pop-up glyph " + std::to_string(c));
  for (uint16_t d = 1; d <= 5; ++d)
    use(static_cast<uint16_t>(kBannerNumberCell + d - 1), "banner digit " + std::to_string(d));
  for (char l : std::string("ACE!FILMNOPRST")) use(Banner_letter_cell(l), std::string("banner letter ") + l);
  for (int d = 0; d <= 9; ++d) use(static_cast<uint16_t>(d == 0 ? 207 : 197 + d), "countdown " + std::to_string(d));
  for (uint32_t a : {17u, 18u, 25u, 27u}) {
    const std::vector<uint16_t> cells = animationCells(a);
    EXPECT_FALSE(cells.empty()) << "animation " << a;
    for (uint16_t c : std::set<uint16_t>(cells.begin(), cells.end())) use(c, "animation " + std::to_string(a));
  }
  // Each cell is drawn, and no two of them draw the same parts.
  std::map<std::string, std::string> looks;  // by the cell's bytes
  for (const auto& [cell, who] : users) {
    const CellData d = Obj_cell(21, cell);
    ASSERT_NE(d.bytes, nullptr) << who;
    ASSERT_GE(d.size, 2u) << who;
    EXPECT_GE(d.bytes[0], 1) << who << " (cell " << cell << ") draws nothing";
    uint32_t at = 2;
    for (int part = 0; part < d.bytes[0] && at + 6 <= d.size; ++part) at += 6 + 2u * d.bytes[at + 4] * d.bytes[at + 5];
    ASSERT_LE(at, d.size) << who;
    const auto [it, fresh] = looks.emplace(std::string(d.bytes, d.bytes + at), who);
    EXPECT_TRUE(fresh) << who << " draws just as " << it->second;
  }
}

}  // namespace

// The program run in-process on the demo disc, as the binary runs it, so that
// where the game stood when it ended can be read: the front end under a
// scripted pad ends in play with the mode and the character it chose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/program.h"
#include "game/core/shared.h"
#include "game/screen/charsel.h"
#include "game/screen/scene.h"
#include "game/screen/select.h"

namespace {

namespace fs = std::filesystem;

// The pad's last press, the character select's square, comes at flip 545;
// play has begun a few flips before this one.
constexpr int kInPlay = 760;

TEST(ProgramRun, TheScriptedFrontEndEndsInPlayWithTheMissionAndTheFirstSoldier) {
  const fs::path dir = fs::temp_directory_path() / ("kz6-program-run-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string pad = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/front_end.pad";
  ASSERT_EQ(
      Program_main({"--headless", "--ms", (dir / "ms").string(), "--input", pad, "--frames", std::to_string(kInPlay)}),
      0);
  // Left took the cursor from the arcade game to the mission; the character
  // cursor stood on its first place, and player 2 never joined.
  EXPECT_EQ(Play_mode, 1);
  EXPECT_EQ(Pick_choice[0], 1);
  EXPECT_EQ(Pick_choice[1], 0);
  EXPECT_EQ(Scene_kind, kScenePlay);
  fs::remove_all(dir);
}

}  // namespace

// Tests of the pause: resuming, and quitting with the save prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/base/archive/newmsg.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/startup/psprun.h"
#include "frontend/qx_menu.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "shell_fixture.h"
#include "tools/mkdisc/lib/msglist.h"

namespace shell_test {
namespace {

constexpr uint32_t kDown = 1u << 6;
constexpr uint32_t kCross = 1u << 14;

// Presses each of the buttons in turn, ten flips apart, from a few flips on.
void scriptPresses(const std::vector<uint32_t>& buttons) {
  std::vector<hh::ctrl::ScriptEvent> events;
  uint64_t at = hh::display::flipCount() + 5;
  for (uint32_t b : buttons) {
    hh::ctrl::ScriptEvent press, release;
    press.frame = at;
    press.buttons = b;
    release.frame = at + 3;
    events.push_back(press);
    events.push_back(release);
    at += 10;
  }
  hh::ctrl::setScript(std::move(events));
}

struct SaveLog {
  int saves = 0;
  int failures = 0;  // the first this many saves fail
};
SaveLog& saves() {
  static SaveLog s;
  return s;
}

ProfileStorage countingStorage() {
  ProfileStorage storage;
  storage.saveWithUtility = [](const void*, int32_t, const char*, const char*, const char*, const SFileInfo*,
                               const SFileInfo*, const SFileInfo*, const SFileInfo*,
                               bool) { return ++saves().saves <= saves().failures ? -1 : 0; };
  return storage;
}

class PauseTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saves() = SaveLog{};
    setProfileStorage(countingStorage());
    setMenuSound(MenuSound{});
    hh::ctrl::clearScript();
  }
  void TearDown() override {
    hh::ctrl::clearScript();
    useEngineProfileStorage();
    ShellTest::TearDown();
  }

  // The renderer, the font and the pad stand; the hand-back ends the session
  // with the profile text in `handback`.
  static int run(const std::function<void()>& body, const std::string& handback) {
    hh::kernel::Config config;
    config.maxVirtualMicros = 120'000'000;
    config.maxSwitches = 4'000'000;
    config.handbackPath = handback;
    return hh::kernel::run(config, [&] {
      writeDefaultTextures();
      initStreams();
      addGetFileInfoHook(getDiscFileInfo);
      initTexture(kDefaultTextureTableSize);
      installEngineLayers();
      CMini3D::init();
      CMini3D::initRenderer();
      initControls();
      gFontCache.open();
      cacheDefaultTextures();
      CMini3D::beginScene();
      body();
      hh::kernel::exitProcess(7);
    });
  }

  std::string handbackPath() {
    return (std::filesystem::temp_directory_path() / ("kz6-shell-handback-" + std::to_string(::getpid()))).string();
  }
};

TEST_F(PauseTest, ResumingClearsThePauseAndBothPlayersPauseButton) {
  static uint8_t p1[kLogicalButtons], p2[kLogicalButtons];
  const int status = run(
      [] {
        p1[kLogicalPause] = p2[kLogicalPause] = 1;
        player1Buttons = p1;
        player2Buttons = p2;
        pauseRequest = 1;
        scriptPresses({kCross});
        EXPECT_EQ(endFrame(), 0);
        EXPECT_EQ(pauseRequest, 0);
        EXPECT_EQ(p1[kLogicalPause], 0);
        EXPECT_EQ(p2[kLogicalPause], 0);
        EXPECT_EQ(endFrameCount, 1);
      },
      handbackPath());
  EXPECT_EQ(status, 7) << "resuming does not hand back";
}

TEST_F(PauseTest, InNetworkPlayThePauseKeepsExchangingTheBlocksAndClearsItsFlag) {
  const int status = run(
      [] {
        startNetwork(true);
        pauseRequest = 1;
        // "Resume Game" some ten turns of the pause loop on.
        scriptPresses({kCross});
        EXPECT_EQ(endFrame(), 0);
        // The peer keeps hearing that this side has paused, and this side
        // keeps reading the peer's block, every turn of the loop.
        EXPECT_GE(peer().publishesPaused, 5);
        EXPECT_GE(peer().pullsPaused, 5);
        EXPECT_EQ(gGameModeMaster.paused, 0) << "resumed";
      },
      handbackPath());
  EXPECT_EQ(status, 7);
}

// The prompt's message reaches the log only past the dialog's fifth line:
// the message table turns each question into six lines, the last naming it.
void loadPromptNames() {
  mkdisc::MessageList list;
  list.pairs = {{"Do you wish to save preferences?", "1\n2\n3\n4\n5\nPREFERENCES ONLY"},
                {"Do you wish to save tokens \nand preferences?", "1\n2\n3\n4\n5\nTOKENS TOO"}};
  std::ofstream(std::filesystem::temp_directory_path() / ("kz6-shell-" + std::to_string(::getpid())) / "PSP_GAME" /
                "USRDIR" / "msglist_EN.txt")
      << mkdisc::writeMessageList(list);
  loadMessageFile("msglist_EN.txt");
}

TEST_F(PauseTest, QuittingAsksToSaveThenHandsTheProfileBack) {
  struct Case {
    const char* name;
    std::vector<uint32_t> presses;  // after the pause menu's "Main Menu"
    int failures;
    int saves;
    int tokensEarned;
    const char* question;  // its last line in the message table
  };
  // The prompt offers "Yes" first; "No" is one step down.
  const std::vector<Case> cases = {
      {"no", {kDown, kCross}, 0, 0, 5, "TOKENS TOO"},
      {"yes", {kCross}, 0, 1, 5, "TOKENS TOO"},
      {"yes, failing once", {kCross, kCross}, 1, 2, 5, "TOKENS TOO"},
      {"no tokens earned", {kCross}, 0, 1, 0, "PREFERENCES ONLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    saves().failures = c.failures;
    gPlayerProfile.addTokens(c.tokensEarned);
    const std::string path = handbackPath();
    std::filesystem::remove(path);
    const int status = run(
        [&c] {
          loadPromptNames();
          std::vector<uint32_t> presses = {kDown, kDown, kCross};
          presses.insert(presses.end(), c.presses.begin(), c.presses.end());
          pauseRequest = 1;
          scriptPresses(presses);
          endFrame();
          ADD_FAILURE() << "the end of frame came back";
        },
        path);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(saves().saves, c.saves);
    EXPECT_EQ(countLogged(std::string("dropping \"") + c.question + "\""), c.failures + 1) << "asked each time";
    EXPECT_EQ(countLogged("dropping"), c.failures + 1) << "and nothing else";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("vers\n5\n", 0), 0u) << text;
    EXPECT_NE(text.find("Tokens\n" + std::to_string(c.tokensEarned) + "\n"), std::string::npos);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace shell_test

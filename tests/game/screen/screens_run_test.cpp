// The screens on the game's real road: Game_main on a disc that mkdisc
// writes with the demo disc's screens, a system task that drives the
// sequencer as the core's does (title, then a game start, the coin-check
// title, the mode select and the character select, until play begins), and
// what loads, what is chosen and what the screen shows.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/asyncio.h"
#include "engine/psp/gebackend.h"
#include "game/core/overlay.h"
#include "game/screen/charsel.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/screen_hooks.h"
#include "game/screen/select.h"
#include "game/screen/staff_roll.h"
#include "glue/kit_sound.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"
#include "tests/support/progdata_fixture.h"
#include "tools/demodisc/screens.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

struct Stop {};

std::vector<uint32_t> lastFrame() { return kz6test::screenPicture(((geFrameCounter() - 1) & 1) ? 0x44000 : 0); }

struct RunLog {
  int frame = 0;
  int phase = 0;
  std::vector<int32_t> codes;          // each code as it first became current
  std::vector<uint8_t> slot0, slot32;  // the codebooks set 0 put into slots 0 and 32
  std::vector<uint32_t> coinCheck, modeSelect, charSelect;
  static RunLog& get() {
    static RunLog r;
    return r;
  }
};

std::vector<uint8_t> codebookOf(int slot) {
  const CDCTexture* t = Menu_texture_list.entries[slot].texture;
  if (!t || !t->codebook) return {};
  return std::vector<uint8_t>(t->codebook, t->codebook + 2048);
}

// As the core's system task: it calls Scene_exec once a frame with the
// question of its phase and moves the step where the system task would.
void systemTask(TASK*) {
  RunLog& r = RunLog::get();
  ++r.frame;
  if (r.phase > 0 && (r.codes.empty() || r.codes.back() != Scene_current())) r.codes.push_back(Scene_current());
  PORT_INPUT* p = Port_input;
  p[0].pressed = p[0].repeat = 0;
  switch (r.phase) {
    case 0:  // the attract loop at the title
      Scene_step = 10;
      r.phase = 1;
      [[fallthrough]];
    case 1:
      Scene_exec(0);
      if (Scene_step == 11) {  // the title has ended: START is pressed
        r.slot0 = codebookOf(0);
        r.slot32 = codebookOf(32);
        Scene_step = 2;
        r.phase = 2;
      }
      break;
    case 2:  // the coin-check title until the start is accepted
      Scene_exec(2);
      if (r.frame == 400) r.coinCheck = lastFrame();
      if (r.frame == 410) {
        Player_mode[0] = 1;
        Scene_step = 3;
        r.phase = 3;
      }
      break;
    case 3: {  // mode and character select until play
      const int f = r.frame - 410;
      if (f == 20) p[0].repeat = 0x4;  // left
      if (f == 40) r.modeSelect = lastFrame();
      if (f == 41) p[0].pressed = 0x10;  // the OK button
      if (Select_stage == 2 && Char_phase == 1 && r.charSelect.empty()) {
        r.charSelect = lastFrame();
        p[0].pressed = 0x10;
      }
      if (Scene_exec(3) == 0) throw Stop{};
      if (r.frame > 2000) throw Stop{};
      break;
    }
  }
}

// The attract loop from the title: the title's picture once its fade is
// over, then the score rank (step 13) once its top three are revealed.
constexpr int kTitleShot = 150, kRankShot = 460;

struct AttractLog {
  int frame = 0, rankFrame = -1;
  std::vector<uint32_t> title, scoreRank;
  static AttractLog& get() {
    static AttractLog r;
    return r;
  }
};

void attractTask(TASK*) {
  AttractLog& r = AttractLog::get();
  if (++r.frame == 1) Scene_step = 10;
  Scene_exec(0);
  if (r.frame == kTitleShot) r.title = lastFrame();
  if (r.rankFrame < 0 && Scene_step == 11) {  // the title has ended
    Scene_step = 13;
    r.rankFrame = 0;
  }
  if (r.rankFrame >= 0 && ++r.rankFrame == kRankShot) {
    r.scoreRank = lastFrame();
    throw Stop{};
  }
  if (r.frame > 2000) throw Stop{};
}

// After a completed game in play mode 2: the mission all-over screen while
// its picture animates under the fading caption, then (a second run) the
// staff roll with the speed-up held, its credits rising over the bands, and
// (a third) the roll ended by START at once, its first closing picture
// faded in once the music has faded.
constexpr int kAllOverShot = 380, kRollShot = 150, kClosingShot = 150;

struct EndsLog {
  int frame = 0, picture = 0;
  std::vector<uint32_t> shot;
  static EndsLog& get() {
    static EndsLog r;
    return r;
  }
};

template <int32_t kStep, int kShot, uint16_t kHeld = 0>
void endsTask(TASK*) {
  EndsLog& r = EndsLog::get();
  if (++r.frame == 1) {
    Scene_step = kStep;
    Play_mode = 2;
  }
  Port_input[0].held = kHeld;
  Scene_exec(4);
  if (r.frame == kShot) {
    r.shot = lastFrame();
    throw Stop{};
  }
}

// The roll ended by START: the shot is kShot frames into the first closing
// picture, in its hold.
void closingTask(TASK*) {
  EndsLog& r = EndsLog::get();
  if (++r.frame == 1) {
    Scene_step = 19;
    Play_mode = 2;
  }
  Port_input[0].held = 0x8000;
  Scene_exec(4);
  if (Staff_roll.type == 2 && ++r.picture == kClosingShot) {
    r.shot = lastFrame();
    throw Stop{};
  }
  if (r.frame > 2000) throw Stop{};
}

class ScreensRunTest : public world_test::DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    addBankBootFiles();
    screens = demodisc::makeDemoScreens();
    data.screens = screens.tables;
    // Each run's log starts empty, also when one binary runs them all.
    AttractLog::get() = AttractLog{};
    EndsLog::get() = EndsLog{};
    Screen_state_reset();
    Screen_hooks_install();
    gCoreHooks.System_task = systemTask;
  }
  void TearDown() override {
    Error_screen_frame_hook = nullptr;
    DiscWorldTest::TearDown();
  }
  void runGame() {
    ASSERT_EQ(data.install(), "");
    world([] {
      initAsyncIO();
      EXPECT_THROW(Game_main(), Stop);
      resetKitFiles();
      resetKitSound();  // the sound core's handles, so the next run can take them again
      shutdownAsyncIO();
    });
  }
  // A run of an end screen: its set's file opened once, and its picture.
  void endsRun(void (*task)(TASK*), const char* file, const char* golden) {
    for (int set = 0; set < 4; ++set) disc.addFile(Menu_tex_file(set), screens.setFiles[set]);
    EndsLog::get() = EndsLog{};
    gCoreHooks.System_task = task;
    runGame();
    const EndsLog& r = EndsLog::get();
    ASSERT_FALSE(r.shot.empty());
    EXPECT_EQ(shell_test::countLogged(file), 1);
    EXPECT_TRUE(kz6test::looksLikeAPicture(r.shot));
    kz6test::expectGoldenPicture("tests/game/screen", golden, r.shot);
  }
  demodisc::DemoScreens screens;
  kz6test::ProgDataFixture data;
};

TEST_F(ScreensRunTest, FromTheTitleToTheCharacterSelect) {
  for (int set = 0; set < 2; ++set) disc.addFile(Menu_tex_file(set), screens.setFiles[set]);
  runGame();
  const RunLog& r = RunLog::get();
  EXPECT_EQ(r.codes, (std::vector<int32_t>{kSceneTitle, kSceneCoinCheckTitle, kSceneCharSelect, kSceneToPlay}));
  EXPECT_EQ(Play_mode, 1);
  EXPECT_EQ(Pick_choice[0], 1);
  EXPECT_EQ(Pick_choice[1], 0);
  EXPECT_EQ(Scene_kind, kScenePlay);
  EXPECT_EQ(Scene_step, 0);

  int adve = -1, csel = -1;
  const std::vector<std::string>& log = shell_test::rec().log;
  for (int i = 0; i < static_cast<int>(log.size()); ++i) {
    if (adve < 0 && log[i].find("gsFsOpen : kz6_adve.pvm") != std::string::npos) adve = i;
    if (csel < 0 && log[i].find("gsFsOpen : kz6_csel.pvm") != std::string::npos) csel = i;
  }
  EXPECT_GE(adve, 0);
  EXPECT_GT(csel, adve) << "the select's set opens after the logos' set";

  // Set 0 puts texture number 22 into slot 0 and number 0 into slot 32.
  const std::vector<uint8_t>& file = screens.setFiles[0];
  ASSERT_EQ(r.slot0.size(), 2048u);
  EXPECT_EQ(std::memcmp(r.slot0.data(), file.data() + 22 * 0x4800, 2048), 0);
  ASSERT_EQ(r.slot32.size(), 2048u);
  EXPECT_EQ(std::memcmp(r.slot32.data(), file.data(), 2048), 0);

  for (const std::vector<uint32_t>* shot : {&r.coinCheck, &r.modeSelect, &r.charSelect})
    EXPECT_TRUE(kz6test::looksLikeAPicture(*shot));
  kz6test::expectGoldenPicture("tests/game/screen", "coin_check_title", r.coinCheck);
  kz6test::expectGoldenPicture("tests/game/screen", "mode_select", r.modeSelect);
  kz6test::expectGoldenPicture("tests/game/screen", "character_select", r.charSelect);
}

TEST_F(ScreensRunTest, TheAttractTitleAndTheScoreRankShowTheirPictures) {
  for (int set = 0; set < 2; ++set) disc.addFile(Menu_tex_file(set), screens.setFiles[set]);
  gCoreHooks.System_task = attractTask;
  runGame();
  const AttractLog& r = AttractLog::get();
  ASSERT_FALSE(r.scoreRank.empty()) << "the score rank did not come, frame " << r.frame;
  EXPECT_TRUE(kz6test::looksLikeAPicture(r.title));
  EXPECT_TRUE(kz6test::looksLikeAPicture(r.scoreRank));
  kz6test::expectGoldenPicture("tests/game/screen", "attract_title", r.title);
  kz6test::expectGoldenPicture("tests/game/screen", "score_rank", r.scoreRank);
}

// The same title drawn from a set file of zeros (every texel of every block
// one colour) does not pass for a picture.
TEST_F(ScreensRunTest, TheTitleFromZeroedTexturesLooksBlank) {
  for (int set = 0; set < 2; ++set)
    disc.addFile(Menu_tex_file(set), std::vector<uint8_t>(screens.setFiles[set].size(), 0));
  gCoreHooks.System_task = attractTask;
  runGame();
  const AttractLog& r = AttractLog::get();
  ASSERT_FALSE(r.title.empty());
  EXPECT_FALSE(kz6test::looksLikeAPicture(r.title));
}

TEST_F(ScreensRunTest, ASetFileShortOfItsBlocksHalts) {
  std::vector<uint8_t> shortFile(screens.setFiles[0].begin(), screens.setFiles[0].begin() + 55 * 0x4800);
  disc.addFile("kz6_adve.pvm", shortFile);
  Error_screen_frame_hook = [] { throw Stop{}; };
  runGame();
  EXPECT_EQ(shell_test::countLogged("MNlist Load Error"), 1);
  EXPECT_EQ(MenuTex_loaded(), true) << "the list was made before the file was read";
}

TEST_F(ScreensRunTest, TheAllOverScreenShowsItsPicture) {
  endsRun(endsTask<18, kAllOverShot>, "gsFsOpen : kz6_allo.pvm", "all_over");
}

TEST_F(ScreensRunTest, TheStaffRollShowsItsCredits) {
  endsRun(endsTask<19, kRollShot, 0x20>, "gsFsOpen : kz6_stff.pvm", "staff_roll");
}

TEST_F(ScreensRunTest, TheStaffRollEndsInItsClosingPicture) {
  endsRun(closingTask, "gsFsOpen : kz6_stff.pvm", "staff_roll_closing");
}

}  // namespace

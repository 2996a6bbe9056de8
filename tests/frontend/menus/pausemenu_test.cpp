// The pause menu and its options: the answers for a scripted pad, the
// network items, the options applied at once and undone by Cancel, and the
// save that keeps the options open when it fails.
#include "frontend/pausemenu.h"

#include <gtest/gtest.h>

#include "engine/psp/fontcache.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile.h"
#include "handheld/kernel/session.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

class PauseMenu : public MenuFixture {};

// The link's lambdas capture nothing, so the values they read and the counts they keep live at
// file scope. Tests have to zero the counters themselves; networkPlay leaves them alone.
bool gNetworkPlay = false;
int gQuitFlagPublished = 0;
uint64_t gQuitFlagFirstPublished = 0;  // virtual time

void networkPlay(bool on) {
  gNetworkPlay = on;
  NetGameLink link;
  link.isActive = [] { return gNetworkPlay; };
  link.isConnected = [] { return gNetworkPlay; };
  link.updateGameMode = [] {
    // Counts the updates made while the quit flag is up and stamps the time of the first. The
    // count goes from 0 to 1 once, so later updates leave the stamp as it was.
    if (gGameModeMaster.quit && ++gQuitFlagPublished == 1) gQuitFlagFirstPublished = hh::kernel::now();
    return 0;
  };
  link.updateReplica = [] { return -2; };
  setNetGameLink(link);
}

int gSaveResult = 0;
int gSaves = 0;

// Installing also zeroes the save count, so a test that installs a second result counts from 0
// again. The sound output hooks do nothing here.
void installSave(int result) {
  gSaveResult = result;
  gSaves = 0;
  ProfileStorage storage;
  storage.saveWithUtility = [](const void*, int32_t, const char*, const char*, const char*, const SFileInfo*,
                               const SFileInfo*, const SFileInfo*, const SFileInfo*, bool) {
    ++gSaves;
    return gSaveResult;
  };
  storage.stopSoundOutput = [](bool) {};
  storage.startSoundOutput = [](bool) {};
  setProfileStorage(storage);
}

TEST_F(PauseMenu, ScriptedAnswers) {
  struct Case {
    const char* name;
    bool network;
    std::vector<Pad> pad;
    // The value -99 is a marker of this table, not an answer: it says that the menu should still
    // be open when the script ends.
    int32_t lastAnswer;
    int selection;
    const char* sound;  // the last sound started
  };
  // The items are resume 0, options 1, network 2 and main menu 3. Outside network play item 2 is
  // stepped over, so two downs go 0, 1, 3 and two ups go 3, 1. In network play two downs stop at
  // 2.
  const Case cases[] = {
      {"resume", false, tap(1, kCross), 0, 0, "UI_unpause.wav"},
      {"down twice skips the network item", false, tap(1, kDown) + tap(3, kDown), -99, 3, "UI_nav_down.wav"},
      {"main menu", false, tap(1, kDown) + tap(3, kDown) + tap(5, kCross), 1, 3, "UI_accept.wav"},
      {"up from the first wraps to the last", false, tap(1, kUp), -99, 3, "UI_nav_up.wav"},
      {"up from main menu skips the network item", false, tap(1, kUp) + tap(3, kUp), -99, 1, "UI_nav_up.wav"},
      {"network play shows its item", true, tap(1, kDown) + tap(3, kDown), -99, 2, "UI_nav_down.wav"},
      {"end network game", true, tap(1, kUp) + tap(3, kUp) + tap(5, kCross), 1, 2, "UI_accept.wav"},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      gSounds = SoundLog{};
      gNet = FakeNet{};
      networkPlay(c.network);
      gQuitFlagPublished = 0;
      gQuitFlagFirstPublished = 0;
      // Leaving a network game raises the quit flag in this global block. If it stayed up, the
      // next case would count updates with the flag set and seem to have quit.
      gGameModeMaster = GameModeBlock{};
      CPauseMenu menu;
      std::vector<int32_t> answers = drive(menu, c.pad, 12);
      if (c.lastAnswer != -99) {
        EXPECT_EQ(answers.back(), c.lastAnswer);
        EXPECT_FALSE(menu.isActive());
      } else {
        // All twelve turns gave an answer, so the menu did not close early.
        EXPECT_EQ(answers.size(), 12u);
      }
      EXPECT_EQ(menu.selection, c.selection);
      ASSERT_FALSE(gSounds.started.empty());
      EXPECT_EQ(gSounds.started.back().sample, c.sound);
      // Leaving a network game sends the quit flag and, a quarter of a second
      // later (so the peer can hear it), always ends the network.
      const bool leftNetwork = c.network && c.lastAnswer == 1;
      EXPECT_EQ(gQuitFlagPublished > 0, leftNetwork);
      EXPECT_EQ(gNet.calledCount("end(0)"), leftNetwork ? 1 : 0);
      if (leftNetwork) {
        // Virtual time in microseconds, measured from the first update that carried the flag. The
        // check is made just for cases that leave the network, as the others have no end to time.
        EXPECT_GE(gNet.endedAt - gQuitFlagFirstPublished, 250'000u);
      }
    }
  });
}

TEST_F(PauseMenu, ResumeSoundIsNotTaggedSoItOutlivesTheMenu) {
  run([] {
    networkPlay(false);
    CPauseMenu menu;
    drive(menu, tap(1, kCross), 5);
    // Killing the menu stops sounds by tag, and this one has none, so it can play on after the
    // menu is gone.
    EXPECT_EQ(gSounds.tagOf("UI_unpause.wav"), nullptr);
    EXPECT_EQ(gSounds.count("UI_unpause.wav"), 1);
  });
}

TEST_F(PauseMenu, MainMenuInNetworkPlayAlsoEndsTheNetwork) {
  run([] {
    networkPlay(true);
    gQuitFlagPublished = 0;
    gQuitFlagFirstPublished = 0;
    CPauseMenu menu;
    // Up from resume wraps straight to main menu, passing by the item that ends the network game.
    // Both ways out must send the quit flag and end the network.
    std::vector<int32_t> answers = drive(menu, tap(1, kUp) + tap(3, kCross), 8);
    EXPECT_EQ(answers.back(), 1);
    EXPECT_EQ(menu.selection, 3);
    EXPECT_GT(gQuitFlagPublished, 0);
    EXPECT_EQ(gNet.calledCount("end(0)"), 1);
    EXPECT_GE(gNet.endedAt - gQuitFlagFirstPublished, 250'000u) << "the peer is given time to hear the quit";
  });
}

TEST_F(PauseMenu, OptionsApplyAtOnceAndCancelRestoresWhatWasInForce) {
  run([] {
    networkPlay(false);
    // The starting values sit away from 0 and 1, so every step in the script moves its value and
    // none is swallowed at an end of the range.
    gPlayerProfile.setMusicVolume(0.5f);
    gPlayerProfile.setSfxVolume(0.3f);
    gPlayerProfile.setDisplayMode(1);
    CPauseMenu menu;
    menu.init();
    menu.setActive(true);
    // Options; music up twice; down to effects, left; down to visual mode, right.
    std::vector<int32_t> answers = step(menu,
                                        tap(1, kDown) + tap(3, kCross) + tap(5, kRight) + tap(7, kRight) +
                                            tap(9, kDown) + tap(11, kLeft) + tap(13, kDown) + tap(15, kRight),
                                        17);
    ASSERT_NE(menu.activeMenu, nullptr);
    auto* options = static_cast<CPauseOptionsMenu*>(menu.activeMenu);
    // Two steps of 0.1 take music from 0.5 to 0.7, one step left takes effects from 0.3 to 0.2,
    // and one step right takes the display mode from 1 to 2. They are read from the profile
    // itself, before anything is saved.
    EXPECT_NEAR(gPlayerProfile.getMusicVolume(), 0.7f, 1e-5);
    EXPECT_NEAR(gPlayerProfile.getSfxVolume(), 0.2f, 1e-5);
    EXPECT_EQ(gPlayerProfile.getDisplayMode(), 2);
    EXPECT_STREQ(options->descriptions[CPauseOptionsMenu::kVisualMode].text, "Full Screen");
    // While the options are open the pause menu answers 0 and shows their help.
    for (size_t i = 4; i < answers.size(); ++i) EXPECT_EQ(answers[i], 0);
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x97\x8B Cancel    START Save");

    answers = step(menu, tap(1, kCircle), 4);
    EXPECT_EQ(menu.activeMenu, nullptr);
    // The profile had already been overwritten by the steps above, so these values can only come
    // from a copy kept since before the first change.
    EXPECT_NEAR(gPlayerProfile.getMusicVolume(), 0.5f, 1e-5);
    EXPECT_NEAR(gPlayerProfile.getSfxVolume(), 0.3f, 1e-5);
    EXPECT_EQ(gPlayerProfile.getDisplayMode(), 1);
    // Untagged, so the sound is not stopped together with the options menu that is deleted as it
    // plays.
    EXPECT_EQ(gSounds.tagOf("UI_back.wav"), nullptr);
    EXPECT_TRUE(menu.isActive());
    // The pause menu shows again with its texts cached and its own help.
    EXPECT_GE(menu.buttons[0].label.slot, 0);
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x95\xB3 Enter");
    menu.kill();
  });
}

TEST_F(PauseMenu, AFailedSaveKeepsTheOptionsOpenWithTheChangesApplied) {
  run([] {
    networkPlay(false);
    // A result of -5 makes the save fail. The script raises music from 0.5 to 0.6 and then presses
    // start.
    installSave(-5);
    gPlayerProfile.setMusicVolume(0.5f);
    CPauseMenu menu;
    menu.init();
    menu.setActive(true);
    step(menu, tap(1, kDown) + tap(3, kCross) + tap(5, kRight) + tap(7, kStart), 10);
    EXPECT_EQ(gSaves, 1);
    ASSERT_NE(menu.activeMenu, nullptr);
    // The submenu is not merely still attached but active, so it can take the second press of
    // start.
    EXPECT_TRUE(menu.activeMenu->isActive());
    EXPECT_NEAR(gPlayerProfile.getMusicVolume(), 0.6f, 1e-5);

    installSave(0);
    step(menu, tap(1, kStart), 4);
    // The count was zeroed by the second installSave, so this is the retry alone and not the sum
    // of both saves.
    EXPECT_EQ(gSaves, 1);
    EXPECT_EQ(menu.activeMenu, nullptr);
    // Closing after a successful save must not run the undo that Cancel does, or music would be
    // back at 0.5.
    EXPECT_NEAR(gPlayerProfile.getMusicVolume(), 0.6f, 1e-5);
    menu.kill();
  });
}

TEST_F(PauseMenu, KillLogsAndTheDestructorToo) {
  run([] {
    {
      CPauseMenu menu;
      menu.init();
      menu.kill();
      // Checked inside the scope, while the menu still exists, so the line comes from the explicit
      // kill; the destructor's own line is looked for after the closing brace.
      EXPECT_TRUE(PauseMenu::logged("Killing pause menu"));
    }
    EXPECT_TRUE(PauseMenu::logged("deleting CPauseMenu"));
  });
}

}  // namespace

// The control menu: new buttons for the actions (swapping, never sharing),
// autofire, the default map, Cancel and Save, and its help lines.
#include "frontend/controlmenu.h"

#include <gtest/gtest.h>

#include "engine/platform/runtime.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "handheld/utility/sysparam.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

// Drives a CControlMenu with scripted pad taps and reads the outcome from gPlayer1Input, the
// global that holds the button map and the autofire setting. Each menu lives inside run(), because
// it needs the session's renderer, font and pad, and goes through init, setActive, step and kill
// in that order. The map outlives a menu, so a test that depends on a certain start sets it before
// init, which takes the values that Cancel brings back. Saving goes through replaceable storage
// hooks, so a test picks the result and counts the attempts in gSaves.
class ControlMenu : public MenuFixture {};

// Action indexes, not pad bits. The physical button that an action maps to is a bit number
// instead: 14 for kCross, 13 for kCircle, 9 for kR and 8 for kL.
constexpr int kAttack = 3, kJump = 2, kSwitch = 10;

// Save attempts since the last installSave, which sets it back to zero.
int gSaves = 0;

void installSave(int result) {
  // Static, so that the hook below can read it without a capture and long after this function has
  // returned.
  static int sResult;
  sResult = result;
  gSaves = 0;
  ProfileStorage storage;
  storage.saveWithUtility = [](const void*, int32_t, const char*, const char*, const char*, const SFileInfo*,
                               const SFileInfo*, const SFileInfo*, const SFileInfo*, bool) {
    ++gSaves;
    return sResult;
  };
  storage.stopSoundOutput = [](bool) {};
  storage.startSoundOutput = [](bool) {};
  setProfileStorage(storage);
}

// Taps sit on odd frames because each one takes two: pressed at 1, released at 2. In the first
// case the cross at 1 starts waiting on Attack and the cross at 3 is the new button, so Attack
// gets 14 and Jump receives the square that Attack gave up. In the last case START is ignored
// while waiting, and the L that follows is taken as 8.
TEST_F(ControlMenu, ANewButtonSwapsWithTheActionThatHadIt) {
  struct Case {
    const char* name;
    std::vector<Pad> pad;
    int attack, jump, switchWeapon;
  };
  // The default map: Attack on square, Jump on cross, Switch Weapon on triangle.
  const int square = gPlayer1Input.getPhysicalButton(kAttack);
  const int cross = gPlayer1Input.getPhysicalButton(kJump);
  const int triangle = gPlayer1Input.getPhysicalButton(kSwitch);
  // The table below writes 14 for cross, so a different default map has to stop the test here.
  ASSERT_EQ(cross, 14);
  const Case cases[] = {
      {"attack takes cross, jump gets square", tap(1, kCross) + tap(3, kCross), 14, square, triangle},
      {"jump presses its own button", tap(1, kDown) + tap(3, kCross) + tap(5, kCross), square, 14, triangle},
      {"switch weapon takes R", tap(1, kDown) + tap(3, kDown) + tap(5, kCross) + tap(7, kR), square, cross, 9},
      {"a button that cannot be assigned keeps waiting", tap(1, kCross) + tap(3, kStart) + tap(5, kL), 8, cross,
       triangle},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The previous case's swap is still in the global map; without this reset the expected
      // buttons would depend on the order of the cases.
      gPlayer1Input.setDefaultMap(false);
      CControlMenu menu;
      menu.init();
      menu.setActive(true);
      // The longest script releases its last button at frame 8, so 12 frames play every case to
      // its end.
      step(menu, c.pad, 12);
      EXPECT_FALSE(menu.waiting);
      EXPECT_EQ(gPlayer1Input.getPhysicalButton(kAttack), c.attack);
      EXPECT_EQ(gPlayer1Input.getPhysicalButton(kJump), c.jump);
      EXPECT_EQ(gPlayer1Input.getPhysicalButton(kSwitch), c.switchWeapon);
      menu.kill();
    }
  });
}

TEST_F(ControlMenu, WhileWaitingTheHelpIsEmptyAndThePromptShows) {
  run([] {
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    step(menu, {}, 2);
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x95\xB3 Change  \xE2\x97\x8B Cancel  START Save");
    step(menu, tap(1, kCross), 3);
    EXPECT_TRUE(menu.waiting);
    // The label's text is a null pointer while waiting, not an empty string, hence no string
    // comparison.
    EXPECT_EQ(menu.helpLabel.text, nullptr);
    // Compares the whole log, so a second sound from the same press would fail as well.
    EXPECT_EQ(gSounds.names(), (std::vector<std::string>{"UI_accept.wav"}));
    menu.kill();
  });
}

TEST_F(ControlMenu, HelpLinesByItem) {
  struct Case {
    int downs;
    const char* help;
  };
  const Case cases[] = {
      {4, "\xE2\x95\xB3 Change  \xE2\x97\x8B Cancel  START Save"},
      {5, "\xE2\x97\x8B Cancel    START Save"},
      {6, "\xE2\x95\xB3 Enter  \xE2\x97\x8B Cancel  START Save"},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.downs);
      CControlMenu menu;
      menu.init();
      menu.setActive(true);
      std::vector<Pad> pad;
      // Presses fall on frames 1, 3, 5 and so on; for 4 downs the last is at 7 and released at 8,
      // within the 10 frames stepped below. They go into one list because every step() installs
      // its own script.
      for (int i = 0; i < c.downs; ++i) pad = pad + tap(1 + 2 * i, kDown);
      step(menu, pad, 2 * c.downs + 2);
      EXPECT_EQ(menu.selection, c.downs);
      EXPECT_STREQ(menu.helpLabel.text, c.help);
      menu.kill();
    }
  });
}

TEST_F(ControlMenu, DefaultRestoresTheMapAndCancelBringsBackWhatInitSaw) {
  run([] {
    gPlayer1Input.setDefaultMap(false);
    // Set before init, so that Cancel has values to return to that differ from the defaults:
    // button 9 and autofire 1.
    gPlayer1Input.setPhysicalButton(9, kAttack);
    gPlayer1Input.setAutofire(1);
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    EXPECT_EQ(menu.autofire.index, 1);
    // Up wraps to "Default"; cross.
    step(menu, tap(1, kUp) + tap(3, kCross), 5);
    EXPECT_EQ(menu.selection, CControlMenu::kDefaultItem);
    EXPECT_EQ(gPlayer1Input.getPhysicalButton(kAttack), kDefaultButtonMap[kAttack]);
    EXPECT_EQ(gPlayer1Input.getAutofire(), 0);
    EXPECT_EQ(menu.autofire.index, 0);
    // Default has already changed the live map, so Cancel must write the old values back, not
    // merely close.
    std::vector<int32_t> answers = step(menu, tap(1, kCircle), 4);
    EXPECT_FALSE(menu.isActive());
    EXPECT_EQ(answers.back(), -1);
    EXPECT_EQ(gPlayer1Input.getPhysicalButton(kAttack), 9);
    EXPECT_EQ(gPlayer1Input.getAutofire(), 1);
    EXPECT_EQ(gSounds.tagOf("UI_back.wav"), nullptr);
    menu.kill();
  });
}

TEST_F(ControlMenu, AutofireFollowsTheSelectionAtOnce) {
  run([] {
    // Starting from 0 makes the 1 below the work of the Right press alone.
    gPlayer1Input.setAutofire(0);
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    // The first Up wraps from the first row to Default and the second reaches autofire. No START
    // follows, so the value must change without a save.
    step(menu, tap(1, kUp) + tap(3, kUp) + tap(5, kRight), 7);
    EXPECT_EQ(menu.selection, CControlMenu::kAutofireItem);
    EXPECT_EQ(gPlayer1Input.getAutofire(), 1);
    menu.kill();
  });
}

TEST_F(ControlMenu, SaveClosesOnlyWhenTheSaveSucceeds) {
  run([] {
    installSave(-1);
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    // Circle at 3 comes while the menu waits for a button, so it is assigned to Attack instead of
    // cancelling; START at 5 then tries to save and gets -1.
    step(menu, tap(1, kCross) + tap(3, kCircle) + tap(5, kStart), 7);
    EXPECT_EQ(gSaves, 1);
    EXPECT_TRUE(menu.isActive());
    EXPECT_EQ(gPlayer1Input.getPhysicalButton(kAttack), 13);  // the circle press was the new button
    // Also zeroes gSaves, so the 1 expected below counts the second attempt only. The menu was
    // never closed and is stepped on without another init.
    installSave(0);
    step(menu, tap(1, kStart), 3);
    EXPECT_EQ(gSaves, 1);
    EXPECT_FALSE(menu.isActive());
    EXPECT_EQ(gPlayer1Input.getPhysicalButton(kAttack), 13);
    menu.kill();
  });
}

TEST_F(ControlMenu, OnAJapaneseSystemDefaultSaysOk) {
  // Must follow SetUp, which selects English, and come before run() starts the session.
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  run([] {
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    step(menu, tap(1, kUp), 3);
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x95\xB3 OK  \xE2\x97\x8B Cancel  START Save");
    menu.kill();
  });
  // The language is set outside the session and outlasts it, so it is put back here, followed by
  // the same reset as in SetUp.
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  resetPlatformRunState();
}

}  // namespace

// CMenu and the widgets: the base process, submenus closing themselves, the
// press and repeat rules, and each widget's input, sounds and width.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/debug.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"
#include "handheld/io/faults.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

class Menu : public MenuFixture {};

// A submenu that closes itself on cross, and counts its turns.
class Closing : public CMenu {
 public:
  // The base process runs first, then the cross is read. The answer is 7 whatever the base
  // returned, so a test can tell this submenu's turns from the parent's own kMenuNoAnswer.
  int32_t process(float t) override {
    CMenu::process(t);
    ++turns;
    if (wasPressed(kMenuCross)) closeSelf();
    return 7;
  }
  int turns = 0;
};

// The same menu is processed three times: disc in, disc out, disc in again. The 0 lasts just as
// long as the disc is out; nothing has to be reset on the menu for kMenuNoAnswer to come back.
TEST_F(Menu, ProcessAnswersNoAnswerWithTheDiscAndZeroWithout) {
  run([] {
    CMenu menu;
    menu.setActive(true);
    EXPECT_EQ(menu.process(0.1f), kMenuNoAnswer);
    hh::io::ejectDisc();
    EXPECT_EQ(menu.process(0.1f), 0);
    hh::io::insertDisc(0);
    EXPECT_EQ(menu.process(0.1f), kMenuNoAnswer);
  });
}

TEST_F(Menu, ASubmenuThatClosesItselfIsDeletedInTheParentsNextProcess) {
  run([] {
    CMenu parent;
    parent.setActive(true);
    auto* child = newSubmenu<Closing>();
    parent.setActiveMenu(child);
    EXPECT_EQ(child->parent, &parent);
    EXPECT_TRUE(child->isActive());

    // Turn 0 has no press and gives 7. In turn 1 the submenu reads the cross, closes itself and
    // still gives 7. By turn 2 the parent is alone and gives kMenuNoAnswer.
    std::vector<int32_t> answers = step(parent, tap(1, kCross), 3);
    // The child answers until it closed itself; its last answer still comes
    // through, and the parent deletes it in the same turn.
    EXPECT_EQ(answers, (std::vector<int32_t>{7, 7, kMenuNoAnswer}));
    // The child was deleted during the steps, so its pointer dangles from here on and the checks
    // read the parent alone.
    EXPECT_EQ(parent.activeMenu, nullptr);
    EXPECT_FALSE(parent.pendingDelete);
    EXPECT_TRUE(Menu::logged("deleting menu from process()"));
  });
}

TEST_F(Menu, WhileTheDiscIsOutTheSubmenuNeitherRunsNorIsDeleted) {
  run([] {
    CMenu parent;
    parent.setActive(true);
    auto* child = newSubmenu<Closing>();
    parent.setActiveMenu(child);
    // Closing from outside a turn leaves the submenu attached and waiting for the parent's next
    // process to delete it.
    child->closeSelf();
    hh::io::ejectDisc();
    EXPECT_EQ(parent.process(0.1f), 0);
    EXPECT_EQ(parent.activeMenu, child);
    // The count proves that the parent returned 0 before reaching its submenu; the pointer is
    // still valid here because the deletion was held back as well.
    EXPECT_EQ(child->turns, 0);
    hh::io::insertDisc(0);
    // With the disc back, one more parent turn is enough to carry out the close that was asked for
    // earlier.
    parent.process(0.1f);
    EXPECT_EQ(parent.activeMenu, nullptr);
  });
}

TEST_F(Menu, KillDeletesTheSubmenuDetachesFromTheParentAndStopsTaggedSounds) {
  run([] {
    CMenu parent;
    parent.setActive(true);
    auto* child = newSubmenu<CMenu>();
    parent.setActiveMenu(child);
    // The second argument asks for a tag, and the tag is the menu that plays the sound. Killing a
    // menu stops sounds by that tag, so a sound started with false here would not be covered.
    child->playMenuSound("tagged.wav", true);
    EXPECT_EQ(gSounds.tagOf("tagged.wav"), child);
    parent.kill();
    EXPECT_EQ(parent.activeMenu, nullptr);
    EXPECT_FALSE(parent.isActive());
    EXPECT_TRUE(Menu::logged("deleting menu from kill()"));
    // The child stopped its own effects (its destructor kills it again), then
    // the parent its own.
    ASSERT_GE(gSounds.stoppedByTag.size(), 2u);
    // Order is what counts: the submenu goes first and the parent last. Checking the two ends
    // leaves room for the repeated entries that the child's own destructor adds between them.
    EXPECT_EQ(gSounds.stoppedByTag.front(), child);
    EXPECT_EQ(gSounds.stoppedByTag.back(), &parent);
  });
}

TEST_F(Menu, OpeningASecondSubmenuReplacesTheFirstWithoutLosingIt) {
  run([] {
    CMenu parent;
    parent.setActive(true);
    // Set before the submenus are attached, because the check on the second one expects to find
    // the parent's device and active state handed down by setActiveMenu.
    parent.setInputDevice(0);
    auto* first = newSubmenu<CMenu>();
    auto* second = newSubmenu<CMenu>();
    parent.setActiveMenu(first);
    parent.setActiveMenu(second);
    // The log line marks the replacement as unexpected, yet it goes through: the second submenu
    // ends up attached and active, and no deletion is left pending on the parent.
    EXPECT_TRUE(Menu::logged("WTF? activeMenu is NON-NULL"));
    EXPECT_EQ(parent.activeMenu, second);
    EXPECT_EQ(second->getInputDevice(), 0);
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(parent.pendingDelete);
    // Passing null is logged too and still takes effect, leaving the parent with no submenu.
    parent.setActiveMenu(nullptr);
    EXPECT_TRUE(Menu::logged("WTF? newActiveMenu is NULL"));
    EXPECT_EQ(parent.activeMenu, nullptr);
  });
}

TEST_F(Menu, SetActiveReachesDownTheChainOfSubmenus) {
  run([] {
    CMenu top;
    auto* middle = newSubmenu<CMenu>();
    auto* bottom = newSubmenu<CMenu>();
    top.setActiveMenu(middle);
    middle->setActiveMenu(bottom);
    // Both submenus were attached while the top was inactive, so this one call has to travel two
    // levels down to switch them on.
    top.setActive(true);
    EXPECT_TRUE(middle->isActive() && bottom->isActive());
    // Switching off the middle menu takes the bottom one with it but does not climb to the top:
    // the state spreads downwards from the menu it was set on.
    middle->setActive(false);
    EXPECT_TRUE(top.isActive());
    EXPECT_FALSE(bottom->isActive());
  });
}

TEST_F(Menu, PlayMenuSoundStartsNothingWhileInactiveAndTagsOnRequest) {
  run([] {
    CMenu menu;
    // A zero handle means that no sound was started; the list of names below confirms it, as a.wav
    // is missing from it.
    EXPECT_EQ(menu.playMenuSound("a.wav", true), 0);
    menu.setActive(true);
    EXPECT_NE(menu.playMenuSound("b.wav", true), 0);
    EXPECT_NE(menu.playMenuSound("c.wav", false), 0);
    EXPECT_EQ(gSounds.names(), (std::vector<std::string>{"b.wav", "c.wav"}));
    EXPECT_EQ(gSounds.tagOf("b.wav"), &menu);
    EXPECT_EQ(gSounds.tagOf("c.wav"), nullptr);
  });
}

// Counts what a menu sees of the buttons each turn.
class Watcher : public CMenu {
 public:
  // A press is consumed by the menu that asks for it, so each button is asked for once a turn. The
  // running total is stored after every turn, which makes seen[i] the number of downs reported up
  // to and including turn i.
  int32_t process(float t) override {
    CMenu::process(t);
    down += wasPressed(kMenuDown) ? 1 : 0;
    cross += wasPressed(kMenuCross) ? 1 : 0;
    seen.push_back(down);
    return -1;
  }
  int down = 0, cross = 0;
  std::vector<int> seen;
};

TEST_F(Menu, AHeldDirectionRepeatsEachTimeItWasHeldPastThreeTenths) {
  run([] {
    Watcher menu;
    menu.setActive(true);
    // Down from flip 1 to flip 30, at 1/30 s a sample: reported at once, then
    // each time it has been held past 0.3 s (eleven samples) since.
    step(menu, {{1, kDown}, {31, 0}}, 40);
    // The reports come eleven turns apart, at 1, 12 and 23. The next would fall on turn 34, but
    // the button is released at flip 31, so the total stays at 3 for the rest of the 40 turns.
    EXPECT_EQ(menu.seen[1], 1);
    EXPECT_EQ(menu.seen[11], 1);
    EXPECT_EQ(menu.seen[12], 2);
    EXPECT_EQ(menu.seen[23], 3);
    EXPECT_EQ(menu.down, 3);
  });
}

TEST_F(Menu, OtherButtonsDoNotRepeatWhileHeld) {
  run([] {
    Watcher menu;
    menu.setActive(true);
    // The pad timing is that of the direction test, where down was reported three times; cross
    // held for the same span gives a single report.
    step(menu, {{1, kCross}, {31, 0}}, 40);
    EXPECT_EQ(menu.cross, 1);
  });
}

TEST_F(Menu, APressOnAnyRecordIsSeenOnceByTheFirstMenuThatAsks) {
  run([] {
    gInputDevices[2].type = 1;
    gInputDevices[2].pressed[kMenuCross] = 1;
    CMenu first, second;
    first.setActive(true);
    second.setActive(true);
    // A menu with no device set looks beyond record 0 and finds the press on record 2. Asking
    // clears it, so the second menu, and the first one asking again, get false.
    EXPECT_TRUE(first.wasPressed(kMenuCross));
    EXPECT_FALSE(second.wasPressed(kMenuCross));
    EXPECT_FALSE(first.wasPressed(kMenuCross));
  });
}

TEST_F(Menu, AMenuOfOneDeviceReadsOnlyThatRecord) {
  run([] {
    gInputDevices[1].type = 1;
    // This press sits on a record that the menu must not read. It has to be still there at the
    // end, since a menu tied to device 1 may neither see nor consume it.
    gInputDevices[0].pressed[kMenuCross] = 1;
    CMenu menu;
    menu.setInputDevice(1);
    EXPECT_FALSE(menu.wasPressed(kMenuCross));
    gInputDevices[1].pressed[kMenuCross] = 1;
    EXPECT_TRUE(menu.wasPressed(kMenuCross));
    EXPECT_FALSE(menu.wasPressed(kMenuCross));
    EXPECT_EQ(gInputDevices[0].pressed[kMenuCross], 1);
    EXPECT_FALSE(menu.wasPressed(40));
  });
}

// ---- widgets ----

TEST_F(Menu, AButtonIsActivatedOnceByCrossWhileFocused) {
  run([] {
    CMenu menu;
    menu.setActive(true);
    CButtonWidget button;
    // Presses are read through the owning menu, so the pointer has to be set before handleInput is
    // called.
    button.menu = &menu;
    gInputDevices[0].pressed[kMenuCross] = 1;
    button.handleInput(false);
    EXPECT_FALSE(button.wasActivated());
    EXPECT_EQ(gInputDevices[0].pressed[kMenuCross], 1);  // not consumed unfocused
    button.handleInput(true);
    // Reading the activation also clears it, so the second call answers false although no new
    // input was handled.
    EXPECT_TRUE(button.wasActivated());
    EXPECT_FALSE(button.wasActivated());
    EXPECT_TRUE(gSounds.started.empty());
  });
}

TEST_F(Menu, SlidersStepWithinZeroToOneAndSoundOnlyWhenTheyMove) {
  struct Case {
    float value;
    int button;
    float expected;
    const char* sound;  // null: none
  };
  // The step is 0.1. From 0.95 a step right would give 1.05 and is held at 1.0; the value still
  // moved, so the sound plays. From 1.0 the same press changes nothing and is silent. The left end
  // mirrors this at 0.
  const Case cases[] = {
      {0.95f, kMenuRight, 1.0f, "UI_slider_increase.wav"}, {1.0f, kMenuRight, 1.0f, nullptr},
      {0.05f, kMenuLeft, 0.0f, "UI_slider_decrease.wav"},  {0.0f, kMenuLeft, 0.0f, nullptr},
      {0.5f, kMenuRight, 0.6f, "UI_slider_increase.wav"},
  };
  run([&] {
    CMenu menu;
    menu.setActive(true);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      gSounds = SoundLog{};
      CSliderWidget slider;
      slider.menu = &menu;
      slider.value = c.value;
      gInputDevices[0].pressed[c.button] = 1;
      slider.handleInput(true);
      EXPECT_NEAR(slider.value, c.expected, 1e-6);
      EXPECT_EQ(gSounds.names(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
      if (c.sound) {
        EXPECT_EQ(gSounds.tagOf(c.sound), &menu);
      }
      // Cleared by hand, so that a press can't carry over into the next case whatever the slider
      // did with it.
      gInputDevices[0].pressed[c.button] = 0;
    }
  });
}

TEST_F(Menu, ASelectionStaysWithinItsValues) {
  run([] {
    CMenu menu;
    menu.setActive(true);
    CSelectionWidget selection;
    selection.menu = &menu;
    selection.addValue("Off");
    selection.addValue("On");
    gInputDevices[0].pressed[kMenuLeft] = 1;
    selection.handleInput(true);
    EXPECT_EQ(selection.index, 0);
    EXPECT_TRUE(gSounds.started.empty());
    gInputDevices[0].pressed[kMenuRight] = 1;
    selection.handleInput(true);
    EXPECT_EQ(selection.index, 1);
    // The press has to be set again because the previous handleInput used it up. At the last value
    // it moves nothing, so the single sound in the log belongs to the step from 0 to 1.
    gInputDevices[0].pressed[kMenuRight] = 1;
    selection.handleInput(true);
    EXPECT_EQ(selection.index, 1);
    EXPECT_EQ(gSounds.names(), (std::vector<std::string>{"UI_option_nav.wav"}));
  });
}

TEST_F(Menu, TenValuesFitAndTheEleventhIsFatal) {
  run([] {
    CSelectionWidget selection;
    // The label is set first because the fatal message quotes it to say which widget was full.
    selection.label.setText("Mode");
    for (int i = 0; i < kSelectionValues; ++i) selection.addValue(std::to_string(i).c_str());
    EXPECT_EQ(selection.count, 10);
    try {
      selection.addValue("eleven");
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(),
                   "Tried to add value \"eleven\" to selection widget \"Mode\" when it was already full (10 max)\n");
    }
  });
}

TEST_F(Menu, WidgetWidthsFollowTheFontScale) {
  run([] {
    CButtonWidget button;
    button.label.setText("Resume Game");
    CSliderWidget slider;
    slider.label.setText("Music Volume");
    slider.barWidth = 60;
    slider.gap = 5;
    CSelectionWidget selection;
    selection.label.setText("Visual Mode");
    selection.addValue("4:3");
    selection.addValue("Original Pixel");
    selection.gap = 5;
    // The second value is the wider one, and the widget's width is built on it although index 0 is
    // selected. That way the width does not depend on which value is showing.
    const float wide = selection.values[1].width;
    EXPECT_GT(wide, selection.values[0].width);
    // Label widths are stored unscaled and multiplied when the width is asked for, so a scale
    // change needs no new setText. The bar and the gap are not scaled: at 0.5 the slider is half
    // its label plus 60 plus 5.
    for (float scale : {1.0f, 0.5f}) {
      gFontCache.setScale(scale);
      EXPECT_FLOAT_EQ(button.getWidth(), button.label.width * scale);
      EXPECT_FLOAT_EQ(slider.getWidth(), slider.label.width * scale + 60 + 5);
      EXPECT_FLOAT_EQ(selection.getWidth(), selection.label.width * scale + wide * scale + 5);
    }
    gFontCache.setScale(1);
    // A negative gap is taken as the widget's whole width with the sign turned: -320 gives 320,
    // whatever the label and values measure.
    selection.gap = -320;
    EXPECT_FLOAT_EQ(selection.getWidth(), 320);
  });
}

TEST_F(Menu, TheArrowsAreCachedWhileAnySelectionWidgetLives) {
  run([] {
    // The count is shared by the whole program, so the test relies on no earlier widget being
    // alive.
    EXPECT_EQ(liveSelectionWidgets(), 0);
    {
      CSelectionWidget a;
      EXPECT_GE(selectionLeftArrow().slot, 0);
      EXPECT_GE(selectionRightArrow().slot, 0);
      {
        CSelectionWidget b;
        EXPECT_EQ(liveSelectionWidgets(), 2);
      }
      // The inner widget is gone but the outer one still lives, so the arrows must keep their
      // slots; they are given up when the count reaches 0.
      EXPECT_GE(selectionLeftArrow().slot, 0);
    }
    EXPECT_EQ(liveSelectionWidgets(), 0);
    EXPECT_EQ(selectionLeftArrow().slot, -1);
    // Leaving the cache drops the slot but keeps the text.
    EXPECT_STREQ(selectionLeftArrow().text, "\xE2\x97\x80 ");
  });
}

}  // namespace

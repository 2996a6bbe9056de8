// The dialog menu: its layout, its lines and options, the answers for a
// scripted pad, alone and as a submenu.
#include "frontend/dialogmenu.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

// Checks CDialogMenu at three levels: the lines and positions it computes from a message and its
// options, the limits it enforces, and its answers to a scripted pad. The layout tests read the
// dialog's fields directly after setMessage and addOption, without init. The answer tests run it
// through drive() when it stands alone, or through a parent menu's process when it is a submenu,
// where circle behaves differently. Font scale, sounds and log are globals shared by all dialogs
// of a test.
class DialogMenu : public MenuFixture {};

// The order of the calls sets the answers: Yes is option 0 and No is option 1.
void yesNo(CDialogMenu& dialog, const char* question) {
  dialog.setMessage(question);
  dialog.addOption("Yes");
  dialog.addOption("No");
}

TEST_F(DialogMenu, ATwoLineQuestionIsCentredAboveItsOptions) {
  run([] {
    CDialogMenu dialog;
    yesNo(dialog, "Do you wish to save tokens \nand preferences?");
    // The height comes from the installed system font, so the expected positions are built from it
    // and not written as pixels.
    const float lh = gFontCache.getLineHeight();
    EXPECT_EQ(dialog.lineCount, 2);
    EXPECT_STREQ(dialog.lines[0].text, "Do you wish to save tokens ");
    EXPECT_STREQ(dialog.lines[1].text, "and preferences?");
    // The block is five rows high, two lines, an empty row and two options, and its middle lies at
    // a third of the 272-pixel screen. With a line height of 16 the top would be 90.67 - 40 =
    // 50.67 and the options would be at 98.67 and 114.67.
    EXPECT_FLOAT_EQ(dialog.messageTop, 272.0f / 3 - 2.5f * lh);
    EXPECT_FLOAT_EQ(dialog.options[0].y, dialog.messageTop + 3 * lh);
    EXPECT_FLOAT_EQ(dialog.options[1].y, dialog.messageTop + 4 * lh);
    EXPECT_FLOAT_EQ(dialog.options[0].x, 240);
    EXPECT_TRUE(dialog.options[0].centred);
  });
}

TEST_F(DialogMenu, MessagesSplitAtLineFeeds) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A line feed at the end adds no line, one in the middle can leave an empty line, and an empty
  // message has none. Of seven lines the first five stay.
  const Case cases[] = {
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\n\nthree", {"one", "", "three"}},
      {"", {}},
      {"1\n2\n3\n4\n5\n6\n7", {"1", "2", "3", "4", "5"}},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      CDialogMenu dialog;
      dialog.setMessage(c.text);
      // Asserted because the loop below indexes both lists by this size. A failure returns from
      // the lambda only, so run() still ends the session in order.
      ASSERT_EQ(dialog.lineCount, static_cast<int32_t>(c.lines.size()));
      // An empty line may carry a null text, which EXPECT_STREQ tells apart from ""; the
      // comparison treats both as empty.
      for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_STREQ(dialog.lines[i].text ? dialog.lines[i].text : "", c.lines[i].c_str());
    }
    EXPECT_TRUE(DialogMenu::logged("more than 5 lines, dropping \"6\""));
  });
}

TEST_F(DialogMenu, AQuestionIsCutTo511Characters) {
  run([] {
    CDialogMenu dialog;
    // The temporary string is gone after this statement, so the check below reads text that the
    // dialog has to hold itself.
    dialog.setMessage(std::string(600, 'x').c_str());
    ASSERT_EQ(dialog.lineCount, 1);
    EXPECT_EQ(std::string(dialog.lines[0].text).size(), 511u);
  });
}

TEST_F(DialogMenu, AFourthOptionAndATallDialogAreFatal) {
  run([] {
    CDialogMenu dialog;
    // Three options are the limit; the fourth raises a fatal error, which the handler installed by
    // SetUp turns into a FatalError exception.
    for (const char* o : {"a", "b", "c"}) dialog.addOption(o);
    EXPECT_THROW(dialog.addOption("d"), FatalError);
    // Five lines fit at scale 1, as the splitting test shows, but not at three times the height.
    // The font cache is global, so the scale is put back afterwards.
    gFontCache.setScale(3);
    CDialogMenu tall;
    EXPECT_THROW(tall.setMessage("1\n2\n3\n4\n5"), FatalError);
    gFontCache.setScale(1);
  });
}

TEST_F(DialogMenu, ScriptedAnswers) {
  struct Case {
    const char* name;
    std::vector<Pad> pad;
    int32_t answer;  // -1: still open
    int selection;
  };
  const Case cases[] = {
      {"yes", tap(1, kCross), 0, 0},
      {"no", tap(1, kDown) + tap(3, kCross), 1, 1},
      {"down from the last wraps to the first", tap(1, kDown) + tap(3, kDown), -1, 0},
      {"up from the first wraps to the last", tap(1, kUp) + tap(3, kCross), 1, 1},
      {"circle cannot dismiss a dialog that runs alone", tap(1, kCircle), -1, 0},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Sounds of the previous case would otherwise satisfy the check of the last started sample.
      gSounds = SoundLog{};
      CDialogMenu dialog;
      yesNo(dialog, "Do you wish to save preferences?");
      std::vector<int32_t> answers = drive(dialog, c.pad, 8);
      EXPECT_EQ(answers.back(), c.answer);
      EXPECT_EQ(dialog.isActive(), false);  // killed by drive
      EXPECT_EQ(dialog.selection, c.selection);
      // step() stops at the frame in which the dialog closes, so an answered dialog gives fewer
      // than 8 answers and an open one exactly 8.
      if (c.answer >= 0) {
        EXPECT_LT(answers.size(), 8u);
        EXPECT_EQ(gSounds.started.back().sample, "UI_accept.wav");
      } else {
        EXPECT_EQ(answers.size(), 8u);
      }
    }
  });
}

TEST_F(DialogMenu, AsASubmenuCircleClosesItAndItClearsTheParentsHelp) {
  // A parent that shows its help line.
  class Parent : public CMenu {
   public:
    void setHelpText(const char* text) override { help = text; }
    // Starts non-empty, so the empty string found later proves that the dialog made the call.
    std::string help = "parent's";
  };
  run([] {
    Parent parent;
    parent.setActive(true);
    auto* dialog = newSubmenu<CDialogMenu>();
    yesNo(*dialog, "Quit?");
    dialog->init();
    parent.setActiveMenu(dialog);
    step(parent, {}, 1);
    EXPECT_EQ(parent.help, "");
    // The same circle press leaves a lone dialog open; under a parent it closes the dialog and the
    // parent lets go of it.
    step(parent, tap(1, kCircle), 3);
    EXPECT_EQ(parent.activeMenu, nullptr);
    EXPECT_EQ(gSounds.started.back().sample, "UI_back.wav");
    EXPECT_EQ(gSounds.started.back().tag, nullptr);
    parent.kill();
    EXPECT_TRUE(DialogMenu::logged("Killing dialog menu"));
  });
}

// Light pixels in the help line's corner.
int helpPixels() {
  // Counts pixels whose lowest byte, red in this format, exceeds 0x80 in the area x 0 to 199, y
  // 230 to 271. drawFrame clears to black, so a bare background counts as none.
  std::vector<uint32_t> picture = lastFrame();
  int n = 0;
  for (int y = 230; y < 272; ++y)
    for (int x = 0; x < 200; ++x)
      if ((picture[static_cast<size_t>(y) * 480 + x] & 0xFF) > 0x80) ++n;
  return n;
}

TEST_F(DialogMenu, TheHelpLineShowsAtTheBottomLeftOnlyWhenItHasText) {
  run([] {
    CDialogMenu dialog;
    yesNo(dialog, "Quit?");
    dialog.init();
    dialog.setActive(true);
    drawFrame([&] { dialog.render(); });
    EXPECT_EQ(helpPixels(), 0);
    dialog.setHelpText("\xE2\x95\xB3 Enter");
    drawFrame([&] { dialog.render(); });
    // A loose lower bound, since the number of lit pixels depends on the system font.
    EXPECT_GT(helpPixels(), 20);
    dialog.kill();
  });
}

}  // namespace

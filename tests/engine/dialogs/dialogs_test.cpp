// The engine's dialogs, module loading and debug lights.
#include "engine/psp/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/psp/fontcache.h"
#include "handheld/kernel/console/console.h"
#include "handheld/kernel/modules.h"
#include "tests/engine/dialogs/dialogs_fixture.h"

namespace {

using dialogtest::kPadCircle;
using dialogtest::kPadCross;
using dialogtest::logged;
using dialogtest::PlatformTest;
using dialogtest::Sprite;

// Runs the message, error and yes/no dialogs to their end and judges them by the frames presented,
// the sprites drawn and the lines logged. A dialog call returns only when it is answered or has
// run out of turns, so the pad script is set before the session starts. Module loading is tested
// by injecting failures under the mapped path, in sessions that leave the font closed. The dialog
// language and the debug output have short tests of their own. SetUp skips a test when the system
// font's files are absent, even one that draws no text.
class DialogTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (!haveFonts()) GTEST_SKIP() << "the system font's files are not installed";
  }
  // The message label's draws: the string sprites centred on 240 at y 60.
  std::vector<Sprite> messageSprites() const {
    std::vector<Sprite> out;
    // Height and white tint alone pick the sprites; x is not looked at. The help line, at y 250,
    // falls out.
    for (const Sprite& s : screen.stringSprites())
      if (s.y == 60 && s.colour == 0xFFFFFFFFu) out.push_back(s);
    return out;
  }
};

TEST_F(DialogTest, AMessageDialogNobodyAnswersClosesAfterThirtyFrames) {
  // SetUp cleared the pad script, so no button is ever down here.
  session([&] { runMessageDialog("Unable to connect to opponent."); });
  EXPECT_EQ(screen.presents, 30 + 4) << "thirty turns, then four cleared frames";
  EXPECT_EQ(screen.scenes, 0) << "every scene begun was ended";
  EXPECT_TRUE(logged("Running message dialog Unable to connect to opponent.\n"));
  EXPECT_TRUE(logged("Done running error dialog\n"));
  // No help line in the message dialog; the bevelled box under the text.
  for (const Sprite& s : screen.stringSprites()) EXPECT_NE(s.y, 250);
  int boxes = 0;
  // The box is drawn once a turn, so the count equals the thirty turns, and the four closing
  // frames add none. It runs from x 2 to 478.
  for (const Sprite& s : screen.sprites)
    if (s.kind == Sprite::White && s.x == 2 && s.w == 476 && s.colour == 0xFFFFFFFFu) ++boxes;
  EXPECT_EQ(boxes, 30);
}

TEST_F(DialogTest, CrossEndsTheMessageAndErrorDialogsAndTheirPressIsCleared) {
  padFrom({{3, kPadCross}});  // held from the third frame on
  session([&] {
    // The code is above INT_MAX, hence the cast; the log shows its bit pattern as eight hex
    // digits. With no message given, the dialog uses its general text.
    runErrorDialog(static_cast<int>(0x80410a0bu), nullptr);
    // Checked inside the session, right after the dialog returns. All 32 entries of each device
    // must be zero, so that the press that closed the dialog does not also act on whatever runs
    // next.
    for (const SInputDevice& d : gInputDevices)
      for (int b = 0; b < 32; ++b) EXPECT_EQ(d.pressed[b], 0) << b;
  });
  EXPECT_TRUE(logged("Running error dialog An error has occurred (80410a0b)\n"));
  // The press comes with the third flip, so three turns are presented, then the four cleared
  // frames.
  EXPECT_EQ(screen.presents, 3 + 4);
  EXPECT_EQ(screen.scenes, 0);
  EXPECT_EQ(screen.blend, 0) << "the answering turn leaves the alpha blend as it found it";
  // The help line is drawn in the error dialog.
  bool help = false;
  // One matching sprite is enough; |= keeps the result true through the sprites that follow.
  for (const Sprite& s : screen.stringSprites()) help |= s.x == 15 && s.y == 250;
  EXPECT_TRUE(help);
}

TEST_F(DialogTest, YesNoAnswersCrossYesAndCircleNo) {
  struct Case {
    uint32_t button;
    bool answer;
  };
  for (const Case& c : {Case{kPadCross, true}, Case{kPadCircle, false}}) {
    padFrom({{2, c.button}});
    // Starts out as the wrong answer, so a dialog that never returned one would fail the check.
    bool answer = !c.answer;
    session([&] { answer = runYesNoDialog("Do you wish to save preferences?"); });
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_TRUE(logged("Running yesno dialog Do you wish to save preferences?\n"));
}

TEST_F(DialogTest, LongEnglishMessagesAreWrappedAtSpaces) {
  session([&] {
    std::string words;
    // Gives "stick memory memory stick ...": 20 words of five letters, 40 of six and 59 spaces
    // make 399 characters, which fit the 512-byte buffer.
    for (int i = 0; i < 60; ++i) words.append(i ? " " : "").append(i % 3 ? "memory" : "stick");
    char text[512];
    std::strcpy(text, words.c_str());
    // Wraps in place, so it needs a writable buffer and the text keeps its length.
    wrapDialogText(text);
    std::string wrapped = text;
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
    size_t start = 0;
    // Each turn measures one line. For the last line end becomes the size, so start passes it and
    // the loop stops; <= lets an empty last line be measured too.
    while (start <= wrapped.size()) {
      size_t end = wrapped.find('\n', start);
      if (end == std::string::npos) end = wrapped.size();
      const std::string line = wrapped.substr(start, end - start);
      EXPECT_LE(gFontCache.measureWidth(line.c_str(), true), 420.0f) << line;
      // Each line was filled: the next word would not have fitted.
      if (end < wrapped.size()) {
        // For the last word nothing is found and next is npos. The count then comes out huge, and
        // substr cuts it to what is left.
        const size_t next = wrapped.find_first_of(" \n", end + 1);
        const std::string longer = line + " " + wrapped.substr(end + 1, next - end - 1);
        EXPECT_GT(gFontCache.measureWidth(longer.c_str(), true), 420.0f) << longer;
      }
      start = end + 1;
    }
    // Turning the feeds back into spaces must give the original text, which shows that nothing was
    // added, dropped or moved.
    for (char& ch : wrapped)
      if (ch == '\n') ch = ' ';
    EXPECT_EQ(wrapped, words) << "only spaces became line feeds";

    // A word longer than a line stays whole, and the wrap ends.
    std::string unbroken(200, 'm');
    std::strcpy(text, ("a " + unbroken + " b").c_str());
    wrapDialogText(text);
    // Neither neighbour fits beside the long word, so both spaces turn into line feeds although
    // the middle line stays too wide.
    EXPECT_EQ(std::string(text), "a\n" + unbroken + "\nb");
  });
}

TEST_F(DialogTest, JapaneseMessagesAreNotWrappedButDrawnAtHalfOfOnePointTwo) {
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  // Words of wide kana, far wider than 420 pixels at 0.8.
  std::string kana;
  // A word is two kana of three UTF-8 bytes each. With the 23 spaces between them, 24 words make
  // 71 characters in 167 bytes.
  for (int i = 0; i < 24; ++i) kana += std::string(i ? " " : "") + "\xE3\x81\x82\xE3\x81\x8B";
  session([&] {
    gFontCache.setScale(0.8f);
    // Makes sure the text is over the 420 pixels at which English is wrapped; a shorter one would
    // stay on one line in either language.
    ASSERT_GT(gFontCache.measureWidth(kana.c_str(), true), 420.0f);
    gFontCache.setScale(1.0f);
    // At scale 1 the text must also exceed the widest texture, or the sizes below would not apply.
    ASSERT_GT(gFontCache.measureWidth(kana.c_str(), true), 512.0f);
    runMessageDialog(kana.c_str());
  });
  const auto drawn = messageSprites();
  ASSERT_FALSE(drawn.empty());
  // One unwrapped line wider than a texture: 512 wide with 64 rows more.
  EXPECT_EQ(drawn[0].texWidth, 512);
  EXPECT_EQ(drawn[0].texHeight, 32 + 64);
  // The dialog's 1.2 is halved because the line is wider than the screen: 512 * 0.6 is 307.2,
  // truncated to 307.
  EXPECT_EQ(drawn[0].w, static_cast<int>(512 * 0.6f));
}

TEST_F(DialogTest, ModulesLoadWithRetriesUntilAFinalError) {
  char mapped[256];
  // Failures are injected under the mapped path, not the name given to loadModule, so the path is
  // worked out first.
  ASSERT_EQ(mapPlatformPath(mapped, "retry.prx", 0), 1);
  session(
      [&] {
        // A passing failure: tried again every three seconds until it clears.
        hh::kernel::injectModuleFailure(mapped, static_cast<int>(0x80020001u));
        // loadModule blocks its own thread while it retries, so a second thread has to clear the
        // failure.
        SceUID helper = sceKernelCreateThread(
            "clears the failure",
            [](SceSize, void* arg) {
              // Seven seconds fall between the third and fourth attempts: those at 0, 3 and 6
              // seconds fail and the one at 9 succeeds. Hence the three retry lines and the nine
              // seconds expected below.
              sceKernelDelayThread(7'000'000);
              hh::kernel::injectModuleFailure(*static_cast<const char* const*>(arg), 0);
              return 0;
            },
            0x20, 4096, 0, nullptr);
        const char* path = mapped;
        // The argument block holds just the pointer, so the path itself must outlive the helper;
        // mapped belongs to the test body and does.
        sceKernelStartThread(helper, sizeof path, &path);
        const uint64_t start = hh::kernel::now();
        const SceUID id = loadModule("retry.prx", nullptr, nullptr);
        EXPECT_GE(id, 0);
        EXPECT_GE(hh::kernel::now() - start, 9'000'000u);
        EXPECT_EQ(stopModule(id), 0);
        // The id is used up by the first stop, so a second one returns an error.
        EXPECT_LT(stopModule(id), 0);

        // A final one is returned at once.
        hh::kernel::injectModuleFailure(mapped, static_cast<int>(0x80020130u));
        EXPECT_EQ(loadModule("retry.prx", nullptr, nullptr), static_cast<int>(0x80020130u));
        // An injected failure stays in force until it is set to 0.
        hh::kernel::injectModuleFailure(mapped, 0);
      },
      false);
  EXPECT_EQ(dialogtest::loggedCount("loadModule retrying retry.prx: 0x80020001\n"), 3);
  EXPECT_TRUE(logged("sceKernelLoadModule failed on retry.prx: 0x80020130\n"));
  EXPECT_TRUE(logged(std::string("Loading relocatable module ") + mapped + "...\n"));
  EXPECT_TRUE(logged("module retry.prx started successfully.\n"));
}

TEST_F(DialogTest, AFontModuleThatFailsToLoadLeavesNoneLoaded) {
  char mapped[256];
  ASSERT_EQ(mapPlatformPath(mapped, "libccc.prx", 0), 1);
  // The failing module is not the first of the set, so one is already loaded when the error comes
  // and has to be taken back. The session leaves the font closed because opening it loads these
  // modules itself.
  hh::kernel::injectModuleFailure(mapped, static_cast<int>(0x80020130u));
  session(
      [&] {
        EXPECT_EQ(loadFontModules(), -1);
        EXPECT_EQ(fontModuleId(0), -1) << "the first one was unloaded again";
        hh::kernel::injectModuleFailure(mapped, 0);
        // With the failure cleared the whole set loads, so the failed attempt left nothing in the
        // way.
        EXPECT_EQ(loadFontModules(), 0);
        EXPECT_EQ(unloadFontModules(), 0);
        EXPECT_EQ(unloadFontModules(), 0) << "nothing left to unload";
      },
      false);
  EXPECT_TRUE(logged("Could not load module libccc.prx!\n"));
}

TEST_F(DialogTest, TheDialogLanguageIsTheSystemLanguage) {
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  SceUtilityDialogCommon header{};
  // A value the call has to overwrite; a header left untouched would still show 99.
  header.language = 99;
  EXPECT_EQ(setDialogLanguage(&header), 0);
  EXPECT_EQ(header.language, hh::utility::kLanguageJapanese);
}

TEST_F(DialogTest, DebugLightsAndTheDebugScreenPrint) {
  hh::console::setGpi(0x1);  // the lights show on stderr while debugging
  ::testing::internal::CaptureStderr();
  // The first character is bit 0, so "1011" sets bits 0, 2 and 3: 1 + 4 + 8 = 0x0d.
  setDebugLights("1011");
  setDebugLights(nullptr);
  // Only the low eight bits are shown: 0x1F0 becomes 0xf0.
  setDebugLightBits(0x1F0);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("lights 0x0d"), std::string::npos) << shown;
  EXPECT_NE(shown.find("lights 0xf0"), std::string::npos) << shown;

  // Switch 0x1 shows the lights but not debug text, which needs 0x2, so this line must not reach
  // the screen.
  debugScreenPrint(30, 30, "hidden");
  hh::console::setGpi(0x2);
  debugScreenPrint(30, 30, "thdraw 1");
  // The switches are global, so they are put back to 0.
  hh::console::setGpi(0);
  EXPECT_EQ(screen.debugTexts, (std::vector<std::string>{"30,30 thdraw 1"}));
}

}  // namespace

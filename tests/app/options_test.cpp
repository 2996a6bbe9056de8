// Tests of the command line: values, defaults and refusals.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Tests the command-line parser and the path checks that follow it. Parser tests go through parse,
// which hands the error text on only when asked, and then compare fields or expect a refusal. The
// ResolveOptions tests build small disc folders and files under a temporary root, mostly compare
// whole messages, and remove the root afterwards.
std::optional<Options> parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = parseOptions(args, e);
  if (error) *error = e;
  return o;
}

// The one-letter values all differ, so a value stored in the wrong field shows up.
TEST(Options, ValuesReachTheirFields) {
  // clang-format off
  auto o = parse({"--disc", "d", "--ms", "m", "--profile", "p", "--handback", "h", "--headless",
                  "--frames", "60", "--input", "i", "--screenshot", "30:a.png", "--screenshot", "last:z.png",
                  "--frame-log", "f", "--player-trace", "t", "--gpi", "0x41", "--language", "ja", "--scale", "3", "--fullscreen",
                  "--wav", "w", "--nickname", "Ann", "--adhoc-peer", "10.1.2.3:47960", "--adhoc-ports", "30000",
                  "--wlan-off", "--ge-reference", "--ge-threads", "3", "--ge-capture", "120:menu.geframe"});
  // clang-format on
  ASSERT_TRUE(o);
  EXPECT_EQ(o->disc, "d");
  EXPECT_EQ(o->ms, "m");
  EXPECT_EQ(o->profile, "p");
  EXPECT_EQ(o->handback, "h");
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 60u);
  EXPECT_EQ(o->input, "i");
  // --screenshot was given twice, but the "last:" one goes to lastScreenshot, so only the entry
  // for 30 is in the list.
  ASSERT_EQ(o->screenshots.size(), 1u);
  EXPECT_EQ(o->screenshots[0].first, 30u);
  EXPECT_EQ(o->screenshots[0].second, "a.png");
  EXPECT_EQ(o->lastScreenshot, "z.png");
  EXPECT_EQ(o->frameLog, "f");
  EXPECT_EQ(o->playerTrace, "t");
  EXPECT_EQ(o->gpi, 0x41u);
  EXPECT_EQ(o->language, "ja");
  EXPECT_EQ(o->scale, 3);
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->wav, "w");
  EXPECT_EQ(o->nickname, "Ann");
  EXPECT_EQ(o->adhocPeer, "10.1.2.3:47960");
  EXPECT_TRUE(o->wlanOff);
  // Parsing no arguments shows that the flag is off by default, so the check above really depends
  // on --wlan-off.
  EXPECT_FALSE(parse({})->wlanOff);
  EXPECT_EQ(o->adhocPorts, 30000);
  EXPECT_EQ(parse({})->adhocPorts, 47960) << "the default range";
  EXPECT_TRUE(o->geReference);
  EXPECT_EQ(o->geThreads, 3);
  // "120:menu.geframe" is split at the colon into the number and the file name.
  EXPECT_EQ(o->geCaptureFlip, 120u);
  EXPECT_EQ(o->geCapture, "menu.geframe");
}

TEST(Options, TheGeDrawsFastByDefaultOnTheDefaultThreads) {
  auto o = parse({});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->geReference);
  // 0 stands for no choice made: the option itself refuses 0, as the table of bad arguments shows.
  EXPECT_EQ(o->geThreads, 0);
  EXPECT_EQ(o->geCaptureFlip, 0u);
}

TEST(Options, TestStageTakesAStageAnOptionalAreaAndAPlayMode) {
  struct Case {
    std::vector<std::string> args;
    int stage, area, playMode;
  };
  // Without the option the stage is -1, since 0 is a real stage. The last row puts the play mode
  // first to show that order does not matter.
  const Case cases[] = {{{}, -1, 0, 0},
                        {{"--test-stage", "0"}, 0, 0, 0},
                        {{"--test-stage", "13:4"}, 13, 4, 0},
                        {{"--test-stage", "4", "--play-mode", "2"}, 4, 0, 2},
                        {{"--play-mode", "1", "--test-stage", "2:1"}, 2, 1, 1}};
  for (const Case& c : cases) {
    auto o = parse(c.args);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->testStage, c.stage);
    EXPECT_EQ(o->testArea, c.area);
    EXPECT_EQ(o->playMode, c.playMode);
  }
}

// 17 without a prefix must be read as 17, not as hexadecimal, which would give 23.
TEST(Options, GpiTakesDecimalToo) {
  auto o = parse({"--gpi", "17"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->gpi, 17u);
}

TEST(Options, BadArgumentsGiveOneLine) {
  // Several rows sit just past a limit: 0x100000000 needs 33 bits, stage 14 follows the accepted
  // 13, and area 256 does not fit a byte. Others leave out a value, leave one side of a colon
  // empty or use wrong characters.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--disc"},
      {"--frames", "0"},
      {"--frames", "-3"},
      {"--frames", "12x"},
      {"--gpi", "0xZZ"},
      {"--gpi", "0x100000000"},
      {"--language", "fr"},
      {"--screenshot", "5"},
      {"--screenshot", "x:a.png"},
      {"--screenshot", "0:a.png"},
      {"--scale", "0"},
      {"--screenshot", "7:"},
      {"--nickname", ""},
      {"--adhoc-peer", "host"},
      {"--adhoc-peer", "host:0"},
      {"--adhoc-peer", ":5"},
      {"--adhoc-ports", "1023"},
      {"--adhoc-ports", "65529"},  // its eight ports would pass 65535
      {"--adhoc-ports", "x"},
      {"--ge-threads", "0"},
      {"--ge-threads", "17"},
      {"--ge-threads"},
      {"--ge-capture", "menu.geframe"},
      {"--ge-capture", "0:menu.geframe"},
      {"--ge-capture", "5:"},
      {"--test-stage", "14"},
      {"--test-stage", "-1"},
      {"--test-stage", "3:"},
      {"--test-stage", "3:x"},
      {"--test-stage", "3:256"},
      {"--test-stage", ":2"},
      {"--test-stage", "4", "--play-mode", "0"},
      {"--test-stage", "4", "--play-mode", "3"},
      {"--test-stage", "4", "--play-mode", "x"},
      {"--test-stage", "4", "--play-mode"},
      {"--play-mode", "2"},  // without a test stage
  };
  for (const auto& args : cases) {
    std::string error;
    // Prints the option's name, since many rows share this one check.
    EXPECT_FALSE(parse(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
    // The message must hold text but no line break, so it can be shown as a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

class ResolveOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    root = std::filesystem::temp_directory_path() / ("kz6-options-" + std::to_string(::getpid()));
    makeDisc(root / "good", "PSP_GAME", "USRDIR");
    // An existing folder without PSP_GAME, used where the disc is found but is not usable.
    std::filesystem::create_directories(root / "nogame");
  }
  // Also removes whatever a test added under root. A symbolic link is removed itself, not
  // followed.
  void TearDown() override { std::filesystem::remove_all(root); }
  // A disc folder with the four boot volumes (empty files are enough here).
  static void makeDisc(const std::filesystem::path& disc, const char* game, const char* usrdir) {
    std::filesystem::create_directories(disc / game / usrdir);
    // Each temporary stream creates an empty file and closes it at the end of the statement.
    for (const char* volume : kBootVolumes) std::ofstream(disc / game / usrdir / volume);
  }
  std::filesystem::path root;
};

TEST_F(ResolveOptions, DiscMustHoldPspGame) {
  Options o;
  std::string error;
  // The trailing slash is added on purpose: the resolved path is expected without it.
  o.disc = (root / "good").string() + "/";
  EXPECT_TRUE(resolveOptions(o, "", error)) << error;
  EXPECT_EQ(o.disc, (root / "good").string());

  // Starts from fresh options, because resolveOptions changes the ones it is given.
  o = {};
  o.disc = (root / "nogame").string();
  EXPECT_FALSE(resolveOptions(o, "", error));
  EXPECT_NE(error.find("PSP_GAME"), std::string::npos);

  o = {};
  o.disc = "/nonexistent/kz6";
  EXPECT_FALSE(resolveOptions(o, "", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

TEST_F(ResolveOptions, DiscNamesMatchInAnyCaseAndAFailureNamesThePathLookedFor) {
  makeDisc(root / "lower", "psp_game", "usrdir");
  std::ofstream(root / "plain");
  makeDisc(root / "loop", "Psp_Game", "UsrDir");
  // The upper-case file has to go first, so that the link made next is the only match for the
  // volume's name.
  std::filesystem::remove(root / "loop/Psp_Game/UsrDir/PSPART.POD");
  std::filesystem::create_symlink("pspart.pod", root / "loop/Psp_Game/UsrDir/pspart.pod");  // a loop
  makeDisc(root / "folder", "PSP_GAME", "USRDIR");
  // A folder takes the volume's place, so the name is found but is not a file.
  std::filesystem::remove(root / "folder/PSP_GAME/USRDIR/KZ6DATA.POD");
  std::filesystem::create_directories(root / "folder/PSP_GAME/USRDIR/KZ6DATA.POD");
  struct Case {
    std::string disc;
    std::string error;  // empty: usable
  };
  const std::string r = root.string();
  // The messages show names as they are on the disc once matched, such as
  // "Psp_Game/UsrDir/pspart.pod", and the expected upper-case name where nothing matched. ELOOP
  // comes from the link that points to itself.
  const Case cases[] = {
      {r + "/lower", ""},
      {r + "/plain", "the disc folder '" + r + "/plain' is not a folder"},
      {r + "/nogame", "the disc has no folder '" + r + "/nogame/PSP_GAME' (names match in any case)"},
      {r + "/loop",
       "cannot open volume PSPART.POD '" + r + "/loop/Psp_Game/UsrDir/pspart.pod': " + std::strerror(ELOOP)},
      {r + "/folder", "the volume '" + r + "/folder/PSP_GAME/USRDIR/KZ6DATA.POD' is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disc);
    std::string error;
    // checkDisc must succeed exactly when no message is expected, and the next check compares the
    // text in full.
    EXPECT_EQ(checkDisc(c.disc, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // With the inner folder gone, the message must join the found "psp_game" to the missing
  // "USRDIR".
  std::filesystem::remove_all(root / "lower/psp_game/usrdir");
  std::string error;
  EXPECT_FALSE(checkDisc(r + "/lower", error));
  EXPECT_EQ(error, "the disc has no folder '" + r + "/lower/psp_game/USRDIR' (names match in any case)");
}

TEST_F(ResolveOptions, ProfileFileIsARegularFileWithinItsLimit) {
  const std::string r = root.string();
  // 16 and 17 bytes lie on either side of the limit of 16 passed to readProfileFile below, so a
  // file of exactly the limit must still be read.
  std::ofstream(root / "fits.txt", std::ios::binary) << std::string(16, 'a');
  std::ofstream(root / "over.txt", std::ios::binary) << std::string(17, 'a');
  struct Case {
    std::string path;
    std::string error;  // empty: read
  };
  // /dev/zero never ends, so it has to be refused by its kind and not by reading it.
  const Case cases[] = {
      {r + "/fits.txt", ""},
      {r + "/over.txt", "the profile '" + r + "/over.txt' is too large to be a profile (more than 16 bytes)"},
      {r + "/nogame", "the profile '" + r + "/nogame' is a folder"},
      {"/dev/zero", "the profile '/dev/zero' is not a regular file"},
      {r + "/absent.txt", "cannot read the profile '" + r + "/absent.txt': No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, error;
    EXPECT_EQ(readProfileFile(c.path, 16, text, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    // On failure the text must be empty, so no part of the 17-byte file may be handed over.
    EXPECT_EQ(text, c.error.empty() ? std::string(16, 'a') : "");
  }
}

TEST_F(ResolveOptions, OutputPathNeedsAFolderToLieIn) {
  const std::string r = root.string();
  std::ofstream(root / "old.png");
  struct Case {
    std::string path;
    std::string error;  // empty: writable
  };
  // An existing file may be overwritten, and a bare name needs no folder. In the last row the
  // parent exists but is a file, which counts as no folder.
  const Case cases[] = {
      {r + "/new.png", ""},
      {r + "/old.png", ""},
      {"relative.png", ""},
      {r + "/nogame", "cannot write the screenshot '" + r + "/nogame': it is a folder"},
      {r + "/none/new.png",
       "cannot write the screenshot '" + r + "/none/new.png': there is no folder '" + r + "/none'"},
      {r + "/old.png/new.png",
       "cannot write the screenshot '" + r + "/old.png/new.png': there is no folder '" + r + "/old.png'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(checkOutputPath(c.path, "screenshot", error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(root / "new.png")) << "checking writes nothing";
}

TEST_F(ResolveOptions, DefaultsComeFromTheEnvironment) {
  Options o;
  std::string error;
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  // o.disc is empty here, so the folder passed as the second argument must become the disc.
  ASSERT_TRUE(resolveOptions(o, (root / "good").string(), error)) << error;
  EXPECT_EQ(o.disc, (root / "good").string());
  EXPECT_EQ(o.ms, "/data/home/kz6/ms0");

  // Without XDG_DATA_HOME the path falls back to .local/share under HOME. These settings stay in
  // force for the rest of the test process.
  o = {};
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/player", 1);
  ASSERT_TRUE(resolveOptions(o, (root / "good").string(), error));
  EXPECT_EQ(o.ms, "/home/player/.local/share/kz6/ms0");
}

}  // namespace

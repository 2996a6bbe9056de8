// End-to-end runs of the game shell: the hand-back, bad profiles and the overlays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "handheld/display/png.h"
#include "handheld/font/font.h"
#include "run_kz6.h"
#include "shell_runs.h"

namespace {

namespace fs = std::filesystem;

// The flip by which the mode menu has long been on screen.
constexpr int kMenuUp = 30;
// Bounds every run: a shell that never hands back ends here without a hand-back.
const std::string kFrameBound = "3000";
// A network pair runs on the real clock: long enough for the lobby and the
// first frames of the game.
const std::string kNetworkFrameBound = "1500";

bool isProfileText(const std::string& text) {
  return text.rfind("vers\n5\n", 0) == 0 && text.find("Tokens\n") != std::string::npos;
}

TEST(GameShell, BackingOutHandsTheProfileBackAndSinglePlayEntersTheGame) {
  for (const char* button : {"circle", "cross"}) {
    SCOPED_TRACE(button);
    const bool play = std::string(button) == "cross";
    const std::string dir = makeTempDir(std::string("choice-") + button);
    const std::string script = padScript(dir, "pad.txt", {{kMenuUp, button}});
    const std::string handback = dir + "/handback.txt";
    // The game never hands back by itself: its run ends at a short bound.
    Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--handback", handback, "--frames",
                         play ? "60" : kFrameBound, "--gpi", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(isProfileText(readFile(handback)), !play) << readFile(handback);
    EXPECT_EQ(run.out.find("World_reset : mode 3") != std::string::npos, play);
    EXPECT_NE(run.out.find("Mounted disc0:/PSP_GAME/USRDIR/KZ6DATA.POD OK"), std::string::npos);
    EXPECT_NE(run.out.find("argc was 0 (or less)\n"), std::string::npos);
    fs::remove_all(dir);
  }
}

TEST(GameShell, ProfileHandedInIsHandedBackUnchanged) {
  const std::string dir = makeTempDir("roundtrip");
  const std::string script = padScript(dir, "pad.txt", {{kMenuUp, "circle"}});
  const std::string first = dir + "/first.txt";
  ASSERT_EQ(runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--handback", first, "--frames", kFrameBound})
                .status,
            0);
  std::string text = readFile(first);
  ASSERT_TRUE(isProfileText(text)) << text;

  // A profile that differs from the defaults must come back as it went in.
  const size_t tokens = text.find("Tokens\n");
  text.replace(tokens, text.find('\n', tokens + 7) - tokens, "Tokens\n1234");
  const size_t brightness = text.find("SB\n");
  text.replace(brightness, text.find('\n', brightness + 3) - brightness, "SB\n0.250000");
  std::ofstream(dir + "/profile.txt", std::ios::binary) << text;
  for (const std::string& profile : {dir + "/profile.txt", first}) {
    SCOPED_TRACE(profile);
    const std::string back = dir + "/back.txt";
    Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--profile", profile, "--handback", back,
                         "--frames", kFrameBound});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(back), readFile(profile));
  }

  // A text that is no profile leaves the defaults, which go back.
  std::ofstream(dir + "/garbage.txt", std::ios::binary) << "vers\n5\nscore\nnot a number\n";
  const std::string back = dir + "/back.txt";
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--profile", dir + "/garbage.txt",
                       "--handback", back, "--frames", kFrameBound, "--gpi", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("failed loading profile: "), std::string::npos);
  EXPECT_EQ(readFile(back), readFile(first));
  fs::remove_all(dir);
}

// A profile the program cannot take is said on stderr, since the hand-back
// then writes the defaults over it; a wrong version that reads is said too.
TEST(GameShell, AProfileThatCannotBeReadIsSaidNamingTheFileAndWhatIsWrong) {
  const std::string dir = makeTempDir("badprofile");
  const std::string defaults = defaultProfileText(dir);
  ASSERT_TRUE(isProfileText(defaults)) << defaults;
  const std::string earned = withProfileValue(defaults, "Tokens", "1234");
  struct Case {
    const char* name;
    std::string text;
    std::string said;
    std::string handedBack;
  };
  const Case cases[] = {
      {"garbage", "vers\n5\nscore\nnot a number\n",
       "cannot be read (high score 0 is missing, not a number or out of range); playing with the default profile",
       defaults},
      {"tokens past 32 bits", withProfileValue(defaults, "Tokens", "99999999999999999999"),
       "cannot be read (the token count is missing, not a number or out of range)", defaults},
      {"version 4", "vers\n4\n" + earned.substr(7), "has version 4, expected 5; read as it stands", earned},
  };
  // Backing out as soon as the menu is up hands the profile back.
  const std::string script = padScript(dir, "pad.txt", {{8, "circle"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string profile = dir + "/profile.txt", back = dir + "/back.txt";
    std::ofstream(profile, std::ios::binary) << c.text;
    Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--profile", profile, "--handback", back,
                         "--frames", kFrameBound});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("kz6: the profile '" + profile + "' ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(readFile(back), c.handedBack);
  }
  fs::remove_all(dir);
}

// The mean brightness of a picture, 0 to 255.
double meanOf(const std::vector<uint32_t>& picture) {
  double sum = 0;
  for (uint32_t p : picture) sum += ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3.0;
  return sum / static_cast<double>(picture.size());
}

// The profile's brightness lays white (added) or black (over the picture at
// its alpha) on the whole menu, panels and all, and nothing else changes.
TEST(GameShell, BrightnessOverlayDarkensAndBrightensTheWholeMenu) {
  const std::string dir = makeTempDir("brightness");
  const std::string defaults = defaultProfileText(dir);
  ASSERT_TRUE(isProfileText(defaults)) << defaults;
  const double levels[] = {-1, -0.5, 0, 0.5, 1};
  std::vector<std::vector<uint32_t>> shots;
  for (double b : levels) {
    SCOPED_TRACE(b);
    const std::string profile = dir + "/profile.txt", shot = dir + "/menu.png";
    std::ofstream(profile, std::ios::binary) << withProfileValue(defaults, "SB", std::to_string(b));
    // The menu is up by flip 8.
    Kz6Run run =
        runKz6({"--headless", "--ms", dir + "/ms", "--profile", profile, "--frames", "8", "--screenshot", "8:" + shot});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    ASSERT_TRUE(hh::display::readPng(shot, picture, w, h));
    shots.push_back(picture);
  }
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_GT(meanOf(shots[i]), meanOf(shots[i - 1]) + 5) << "brightness " << levels[i];
  // Each picture is the plain one (b = 0) under the overlay: where the panels
  // are, they are still there.
  const std::vector<uint32_t>& plain = shots[2];
  for (size_t i = 0; i < shots.size(); ++i) {
    const int alpha = static_cast<int>(std::fabs(levels[i]) * 128);
    size_t off = 0;
    for (size_t p = 0; p < plain.size(); ++p) {
      for (int shift : {0, 8, 16}) {
        const int was = static_cast<int>(plain[p] >> shift & 0xFF);
        const int want = levels[i] >= 0 ? std::min(255, was + alpha) : was * (255 - alpha) / 255;
        // The frame buffer keeps 5 or 6 bits a channel.
        if (std::abs(static_cast<int>(shots[i][p] >> shift & 0xFF) - want) > 16) ++off;
      }
    }
    EXPECT_LT(off, 3 * plain.size() / 100) << "brightness " << levels[i] << ": the picture is not the menu under it";
  }
  fs::remove_all(dir);
}

// A volume cut short (a broken copy) says once what it lost, and play goes on.
TEST(GameShell, AVolumeCutShortIsSaidOnceAndPlayGoesOn) {
  const std::string disc = copyDemoDisc("cutshort");
  const std::string volume = disc + "/PSP_GAME/USRDIR/KZ6PSPSND.POD";
  fs::resize_file(volume, fs::file_size(volume) / 2);
  Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--frames", "5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("KZ6PSPSND.POD is cut short: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("files lie past its end and are left out"), std::string::npos) << run.err;
  fs::remove_all(disc);
}

TEST(GameShell, ModeMenuMatchesItsGoldenPicture) {
  bool font = false;
  for (const std::string& f : hh::font::fontFiles()) font = font || fs::is_regular_file(f);
  if (!font) GTEST_SKIP() << "the picture holds text, and no system font file is installed";
  const std::string dir = makeTempDir("golden");
  const std::string shot = dir + "/menu.png";
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--frames", "61", "--screenshot", "60:" + shot});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string golden = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/golden/mode_menu.png";
  if (std::getenv("KZ6_UPDATE_GOLDEN")) {
    fs::create_directories(fs::path(golden).parent_path());
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  }
  std::vector<uint32_t> got, want;
  int gw = 0, gh = 0, ww = 0, wh = 0;
  ASSERT_TRUE(hh::display::readPng(shot, got, gw, gh));
  ASSERT_TRUE(hh::display::readPng(golden, want, ww, wh))
      << "missing golden " << golden << " (run with KZ6_UPDATE_GOLDEN=1 to write it)";
  ASSERT_EQ(gw, ww);
  ASSERT_EQ(gh, wh);
  size_t differing = 0;
  for (size_t i = 0; i < got.size(); ++i) differing += (got[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u) << "pixels differ from " << golden << "; the new picture is " << shot;
  if (differing == 0) fs::remove_all(dir);
}

TEST(GameShell, MenuMusicPlaysIntoTheWav) {
  const std::string dir = makeTempDir("music");
  const std::string wav = dir + "/menu.wav";
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--frames", "240", "--wav", wav});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<double> mono = wavMono(wav);
  ASSERT_GT(mono.size(), 44100u) << "at least a second of sound";
  // The music's arpeggio holds 220 and 440 Hz; no menu sound comes near them.
  const double quiet = powerAt(mono, 1750);
  for (double note : {220.0, 440.0}) {
    const double power = powerAt(mono, note);
    EXPECT_GT(power, 1e-2) << note;
    EXPECT_GT(power, 50 * quiet) << note;
  }
  // No clicks: a note that starts mid-wave jumps by a tenth of full scale
  // from one sample to the next; the smooth music moves less than 1 %.
  double largestStep = 0;
  size_t at = 0;
  for (size_t i = 1; i < mono.size(); ++i) {
    if (std::abs(mono[i] - mono[i - 1]) > largestStep) largestStep = std::abs(mono[i] - mono[i - 1]), at = i;
  }
  EXPECT_LT(largestStep, 0.03) << "a click at sample " << at;
  fs::remove_all(dir);
}

TEST(GameShell, TwoProgramsHostAndJoinThroughTheLobby) {
  const std::string dir = makeTempDir("network");
  // Host: one step down to "Host Network Game"; join: two to "Join Network
  // Game"; then cross again and again until the pair stands and the lobby closes.
  std::vector<std::pair<int, std::string>> host = {{kMenuUp, "down"}},
                                           join = {{kMenuUp, "down"}, {kMenuUp + 10, "down"}};
  for (int i = 0; i < 60; ++i) {
    host.push_back({kMenuUp + 20 + 20 * i, "cross"});
    join.push_back({kMenuUp + 30 + 20 * i, "cross"});
  }
  const std::string hostPad = padScript(dir, "host.txt", host), joinPad = padScript(dir, "join.txt", join);
  // The pair plays on in lock step; each run ends at its frame bound. A range
  // of ports of their own: another kz6 on this machine (another test run, a
  // player) cannot pair with either of them.
  const std::string ports = std::to_string(30000 + (::getpid() % 2000) * 8);
  auto [first, second] = runKz6Pair({"--headless", "--ms", dir + "/ms-host", "--input", hostPad, "--frames",
                                     kNetworkFrameBound, "--gpi", "1", "--adhoc-ports", ports},
                                    {"--headless", "--ms", dir + "/ms-join", "--input", joinPad, "--frames",
                                     kNetworkFrameBound, "--gpi", "1", "--adhoc-ports", ports},
                                    150);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  // Both reached the game-mode exchange before the game started.
  EXPECT_NE(first.out.find("Entering game mode (host)"), std::string::npos) << first.out;
  EXPECT_NE(second.out.find("Entering Game mode (join)"), std::string::npos) << second.out;
  // Then both started the game's world, which runs on in lock step: no
  // hand-back comes (the network's end before one shows once the game offers
  // a way out in network play).
  EXPECT_NE(first.out.find("World_reset : mode 3"), std::string::npos) << first.out;
  EXPECT_NE(second.out.find("World_reset : mode 3"), std::string::npos) << second.out;
  fs::remove_all(dir);
}

// The engine's full-screen dialog: a black screen in a bevelled frame (black,
// grey, white, grey, black from the edge in).
bool showsDialogFrame(const std::string& png) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!hh::display::readPng(png, pixels, width, height) || width != 480 || height != 272) return false;
  auto grey = [&](int x, int y) {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    return (r == g || r + 4 >= g) && (g == b || g + 4 >= b) ? static_cast<int>(g) : -1;
  };
  const int ring[5] = {grey(0, 136), grey(1, 136), grey(2, 136), grey(3, 136), grey(10, 136)};
  return ring[0] >= 0 && ring[0] < 0x10 && ring[1] > 0x70 && ring[1] < 0x90 && ring[2] > 0xF0 && ring[3] > 0x70 &&
         ring[3] < 0x90 && ring[4] >= 0 && ring[4] < 0x10;
}

TEST(GameShell, ANetworkStartWithTheWirelessSwitchOffSaysSo) {
  // "Host Network Game" at flip 50; the error dialog holds until cross.
  const std::string dir = makeTempDir("wlan");
  const std::string script = padScript(dir, "pad.txt", {{kMenuUp, "down"}, {50, "cross"}, {150, "cross"}});
  const std::string menu = dir + "/menu.png", dialog = dir + "/dialog.png", after = dir + "/after.png";
  Kz6Run run =
      runKz6({"--headless", "--ms", dir + "/ms", "--input", script, "--wlan-off", "--gpi", "1", "--frames", "260",
              "--screenshot", "20:" + menu, "--screenshot", "120:" + dialog, "--screenshot", "250:" + after});
  ASSERT_EQ(run.status, 0) << run.err;
  const char* expected[] = {
      "CPSPNetGame: starting net configuration...\n",
      "gPSPNetGame->start() returned 0x80410b09\n",
      "Running error dialog A network error occurred. The WLAN switch was turned off.\n",
      "Done running error dialog\n",
      "CPSPNetGame::checkNetworkError() : Error dialog complete for switch off.\n",
      "Running message dialog Disconnecting from network...\n",
      "Communications ended.\n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = run.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
    at = found;
  }
  EXPECT_FALSE(showsDialogFrame(menu));
  EXPECT_TRUE(showsDialogFrame(dialog)) << "the error dialog is on screen: " << dialog;
  EXPECT_FALSE(showsDialogFrame(after)) << "back in the mode menu: " << after;
  if (!HasFailure()) fs::remove_all(dir);
}

// The pause is the road to the save prompt and the hand-back in play: the
// first resumes, the second quits, saves and hands the profile back.
TEST(GameShell, InPlayThePauseResumesThenQuitsThroughTheSavePromptToTheLauncher) {
  const std::string dir = makeTempDir("pause");
  // Paused at 200 and resumed; paused at 300, down twice to "Return to Main
  // Menu", then "Yes" in the save prompt.
  const std::string script = padScript(
      dir, "pad.txt",
      {{200, "select"}, {240, "cross"}, {300, "select"}, {330, "down"}, {350, "down"}, {370, "cross"}, {400, "cross"}});
  const std::string handback = dir + "/handback.txt";
  Kz6Run run = runKz6({"--headless", "--test-stage", "0", "--ms", dir + "/ms", "--input", script, "--handback",
                       handback, "--frames", "600", "--gpi", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(isProfileText(readFile(handback))) << readFile(handback);
  const std::string saved = dir + "/ms/PSP/SAVEDATA/KRTP77031Progress/PROFILE";
  EXPECT_TRUE(fs::is_regular_file(saved) && fs::file_size(saved) > 0) << saved;
  // One pause ended in play (the resume), the other in the hand-back.
  const size_t resumed = run.out.find("Killing pause menu\n");
  ASSERT_NE(resumed, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Killing pause menu\n", resumed + 1), std::string::npos);
  const char* after[] = {"Killing dialog menu\n", "Save utility returning 0x0\n", "passing "};
  size_t at = resumed;
  for (const char* line : after) {
    at = run.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line;
  }
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(GameShell, DiscWithoutABootVolumeIsRefusedInOneLine) {
  for (const char* volume : {"KZ6AT3.POD", "KZ6PSPSND.POD", "PSPART.POD", "KZ6DATA.POD", "USRDIR"}) {
    SCOPED_TRACE(volume);
    const std::string disc = copyDemoDisc("novolume");
    fs::remove_all(std::string(volume) == "USRDIR" ? disc + "/PSP_GAME/USRDIR" : disc + "/PSP_GAME/USRDIR/" + volume);
    Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("kz6: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(volume), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    fs::remove_all(disc);
  }
}

TEST(GameShell, CorruptVolumeIsFatalNamingIt) {
  const std::string disc = copyDemoDisc("corrupt");
  std::ofstream(disc + "/PSP_GAME/USRDIR/KZ6PSPSND.POD", std::ios::binary | std::ios::trunc) << "not a volume at all";
  Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--frames", kFrameBound});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("gameMain - cannot mount KZ6PSPSND.POD: File is corrupt"), std::string::npos) << run.err;
  fs::remove_all(disc);
}

}  // namespace

// The window: a run nobody could see is refused, a scale larger than the
// desktop is cut down to fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "run_kz6.h"

namespace {

bool hasWindow() { return runKz6({"--help"}).out.find("Window controls") != std::string::npos; }

TEST(Window, WithoutADisplayTheProgramRefusesToRunUnseen) {
  if (!hasWindow()) GTEST_SKIP() << "this build has no window";
  const std::string dir = makeTempDir("nodisplay");
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  const std::vector<EnvChange> noDisplay = {{"DISPLAY", nullptr},
                                            {"WAYLAND_DISPLAY", nullptr},
                                            {"SDL_VIDEODRIVER", nullptr},
                                            {"XDG_RUNTIME_DIR", dir.c_str()},
                                            {"SDL_AUDIODRIVER", "dummy"}};
  Kz6Run run = runKz6({"--ms", dir + "/ms", "--frames", "3"}, noDisplay);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kz6: cannot open a window (run with --headless to play without one)\n");

  // Asked for by name, the drivers that show nothing are used.
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    std::vector<EnvChange> asked = noDisplay;
    asked.push_back({"SDL_VIDEODRIVER", driver});
    // The offscreen driver's GL library keeps memory to the end, out of our
    // reach; the dummy run still has the leak check.
    if (std::string(driver) == "offscreen") asked.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    run = runKz6({"--ms", dir + "/ms", "--frames", "3"}, asked);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  std::filesystem::remove_all(dir);
}

TEST(Window, AScaleLargerThanTheDesktopIsCutToFitAndSaidOnce) {
  if (!hasWindow()) GTEST_SKIP() << "this build has no window";
  const std::string dir = makeTempDir("scale");
  // The dummy driver's desktop is 1024x768: scale 2 is the largest that fits.
  const std::vector<EnvChange> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  Kz6Run run = runKz6({"--ms", dir + "/ms", "--frames", "3", "--scale", "8"}, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "window: scale 8 does not fit the desktop of 1024x768; using scale 2\n");
  run = runKz6({"--ms", dir + "/ms", "--frames", "3", "--scale", "2"}, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::filesystem::remove_all(dir);
}

}  // namespace

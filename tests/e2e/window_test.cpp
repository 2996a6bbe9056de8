// The window: a run nobody could see is refused, a scale larger than the
// desktop is cut down to fit, a display that goes away ends the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#if KZ6_TEST_X11
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "run_kz6.h"
#include "shell_runs.h"

extern char** environ;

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

#if KZ6_TEST_X11
// A virtual X server of the test's own, on the first free display; it ends
// with the object, or when stopped.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "960x544x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it listens.
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&in, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c == '\n' && !number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() { stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The top-level window called "KZ6", or 0.
Window programWindow(Display* display) {
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, "KZ6") == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The window of the program started on the display, once it shows (0 when
// none came within a minute).
Window awaitProgramWindow(Display* display) {
  Window window = 0;
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(window = programWindow(display)) && std::chrono::steady_clock::now() < patience)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return window;
}

// The environment of a window run on the virtual display. The window's
// libraries keep memory to the end, out of our reach.
std::vector<EnvChange> windowEnvironment(const VirtualDisplay& x) {
  return {{"DISPLAY", x.name().c_str()},
          {"WAYLAND_DISPLAY", nullptr},
          {"SDL_VIDEODRIVER", "x11"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"ASAN_OPTIONS", "detect_leaks=0"}};
}

TEST(Window, FullScreenWithoutAWindowManagerCoversTheDesktop) {
  if (!hasWindow()) GTEST_SKIP() << "this build has no window";
  if (!onPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  // A desktop no whole scale fits, and nothing to make a window full screen.
  VirtualDisplay x("1280x720x24");
  ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
  const std::string dir = makeTempDir("fullscreen");
  const Kz6Process kz6 = startKz6({"--ms", dir + "/ms", "--fullscreen", "--frames", "100000"}, windowEnvironment(x));
  Display* display = XOpenDisplay(x.name().c_str());
  ASSERT_NE(display, nullptr);
  const Window window = awaitProgramWindow(display);
  XWindowAttributes shown{};
  const bool known = window && XGetWindowAttributes(display, window, &shown);
  XCloseDisplay(display);
  x.stop();
  finishKz6(kz6, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  ASSERT_TRUE(known) << "no window came up";
  EXPECT_EQ(shown.x, 0);
  EXPECT_EQ(shown.y, 0);
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 720);
  std::filesystem::remove_all(dir);
}

TEST(Window, ADisplayThatGoesAwayEndsTheRunInOneLineAndWritesNothing) {
  if (!hasWindow()) GTEST_SKIP() << "this build has no window";
  if (!onPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  for (const bool serverEnds : {true, false}) {
    SCOPED_TRACE(serverEnds ? "the X server ends" : "the window is destroyed from outside");
    VirtualDisplay x;
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
    const std::string dir = makeTempDir("display-lost");
    const std::string ms = dir + "/ms", handback = dir + "/handback.txt";
    std::filesystem::create_directories(ms);
    std::ofstream(handback) << "before";
    const Kz6Process kz6 =
        startKz6({"--ms", ms, "--handback", handback, "--test-stage", "0", "--frames", "100000"}, windowEnvironment(x));
    Display* display = XOpenDisplay(x.name().c_str());
    ASSERT_NE(display, nullptr);
    // Up and in play, however slow the start; then its display goes.
    const Window window = awaitProgramWindow(display);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (serverEnds) {
      XCloseDisplay(display);
      x.stop();
    } else {
      if (window) XDestroyWindow(display, window);
      XSync(display, False);
      XCloseDisplay(display);
    }
    const Kz6Run run = finishKz6(kz6, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    EXPECT_NE(window, 0u) << "no window came up";
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "kz6: the display went away\n");
    EXPECT_TRUE(std::filesystem::is_empty(ms)) << "the memory stick is untouched";
    EXPECT_EQ(readFile(handback), "before") << "no hand-back";
    std::filesystem::remove_all(dir);
  }
}
#endif

}  // namespace

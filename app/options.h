// The kz6 command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Options {
  std::string disc;      // folder holding PSP_GAME
  std::string ms;        // memory-stick root
  std::string profile;   // launcher's profile text file
  std::string handback;  // where the hand-back writes the profile
  bool headless = false;
  uint64_t frames = 0;  // 0: no limit
  std::string input;
  std::vector<std::pair<uint64_t, std::string>> screenshots;
  std::string lastScreenshot;
  std::string frameLog;
  std::string playerTrace;
  uint32_t gpi = 0;
  std::string language = "en";
  int scale = 2;
  bool fullscreen = false;
  std::string wav;
  std::string nickname = "Player";
  std::string adhocPeer;        // HOST:PORT of another machine; empty: find a peer on this one
  uint16_t adhocPorts = 47960;  // first of the eight ports this program takes and searches
  bool wlanOff = false;         // the handheld's wireless switch is off
  bool geReference = false;     // the GE's reference rasterizer instead of the fast one
  int geThreads = 0;            // bands of the GE's rasterizer; 0: one headless, the cores up to 4 in a window
  uint64_t geCaptureFlip = 0;
  std::string geCapture;  // where the GE's lists of flip geCaptureFlip are recorded
  int testStage = -1;     // --test-stage: the stage (0-13) the first game plays at once; -1 none
  int testArea = 0;
  int playMode = 0;  // --play-mode: the test stage's play mode (1 or 2); 0 as the mode change leaves it
  bool help = false;
};

// The ports of network play: a program takes the first free one of
// kAdhocPortCount from its base and looks for peers on all of them.
constexpr uint16_t kAdhocPortCount = 8;

// Parses argv. On failure returns nullopt and sets error to one line (without
// the program name).
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// Fills in the defaults that depend on the environment (memory stick under
// $XDG_DATA_HOME, the demo disc) and checks the disc folder (checkDisc).
// Returns false with one line in error when the disc is unusable.
bool resolveOptions(Options& options, const std::string& defaultDisc, std::string& error);

// The volumes the boot mounts; without one of them it cannot reach the menu.
extern const char* const kBootVolumes[4];

// The path of folder's entry named `name` in any case, as the disc's file
// system finds it: the first such name in byte order, so the choice is
// stable. Empty when there is none.
std::string findIgnoringCase(const std::string& folder, const char* name);

// The disc folder holds PSP_GAME/USRDIR and each boot volume as a file that
// can be opened, every name matched without regard to case as the disc does.
// False with one line in error naming the path looked for and what is wrong.
bool checkDisc(const std::string& disc, std::string& error);

// Reads the launcher's profile file, a regular file of at most limit bytes
// (reading stops one byte past it, so a device cannot run on for ever).
// False with one line in error naming the file and what is wrong.
bool readProfileFile(const std::string& path, size_t limit, std::string& text, std::string& error);

// A file the program is asked to write (what: "screenshot", "frame log" ...)
// can be written there: it is no folder, and its folder exists and may be
// written in. False with one line in error.
bool checkOutputPath(const std::string& path, const char* what, std::string& error);

std::string usageText();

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
  uint32_t gpi = 0;
  std::string language = "en";
  int scale = 2;
  bool fullscreen = false;
  std::string wav;
  std::string nickname = "Player";
  std::string adhocPeer;  // HOST:PORT of another machine; empty: find a peer on this one
  bool wlanOff = false;   // the handheld's wireless switch is off
  bool help = false;
};

// Parses argv. On failure returns nullopt and sets error to one line (without
// the program name).
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// Fills in the defaults that depend on the environment (memory stick under
// $XDG_DATA_HOME, the demo disc) and checks the disc folder. Returns false with
// one line in error when the disc is unusable.
bool resolveOptions(Options& options, const std::string& defaultDisc, std::string& error);

std::string usageText();

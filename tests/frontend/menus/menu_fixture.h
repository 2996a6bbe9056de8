// The menu tests' ground: a disc folder made with mkdisc's writers (menu
// textures, message lists), the log captured, fatal errors thrown, and a
// bounded kernel session with the renderer on the GE back end, the system
// font and the pad records up. Sounds and the network game are recorded and
// scripted through the menus' own hooks; the pad is the handheld's scripted
// pad, sampled at every flip as in the program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/qx_menu.h"
#include "handheld/ctrl/ctrl.h"
#include "tools/mkdisc/lib/discspec.h"

namespace menutest {

// Pad bits (the handheld's button bits).
constexpr uint32_t kSelect = 1u << 0;
constexpr uint32_t kStart = 1u << 3;
constexpr uint32_t kUp = 1u << 4;
constexpr uint32_t kRight = 1u << 5;
constexpr uint32_t kDown = 1u << 6;
constexpr uint32_t kLeft = 1u << 7;
constexpr uint32_t kL = 1u << 8;
constexpr uint32_t kR = 1u << 9;
constexpr uint32_t kTriangle = 1u << 12;
constexpr uint32_t kCircle = 1u << 13;
constexpr uint32_t kCross = 1u << 14;
constexpr uint32_t kSquare = 1u << 15;

// One started effect.
struct Sound {
  std::string sample;
  int handle;
  void* tag;  // the menu it was tagged with, or null
};

// What the menus asked of the sound engine.
struct SoundLog {
  std::vector<Sound> started;
  std::vector<int> stopped;         // stopSfx handles
  std::vector<void*> stoppedByTag;  // stopSfxByUserData
  std::vector<std::string> music;   // setBackgroundMusic ("" for none)
  int stopAll = 0;
  int outputStops = 0, outputStarts = 0;
  std::vector<std::string> names() const;
  int count(const std::string& sample) const;
  void* tagOf(const std::string& sample) const;  // of the last start
};
extern SoundLog gSounds;

// A scripted network game: its listed peers and the answers of its calls.
struct FakeNet {
  bool host = false;
  bool connected = false;
  int startResult = 0;
  int matchingState = 1;
  int networkError = 0;
  int errorChecks = 0;  // calls of checkNetworkError
  std::vector<std::string> peers;
  std::vector<std::string> calls;  // "setHost", "start", "end(1)", "acceptChild(2)", ...
  uint64_t endedAt = 0;            // the virtual time of the last end
  int calledCount(const std::string& call) const;
};
extern FakeNet gNet;

// The pad script: from flip `frame` on the pad holds `buttons`.
struct Pad {
  uint64_t frame;
  uint32_t buttons;
};
// A press of the buttons at that flip, released at the next.
std::vector<Pad> tap(uint64_t frame, uint32_t buttons);
std::vector<Pad> operator+(std::vector<Pad> a, const std::vector<Pad>& b);

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs body on a handheld thread with the renderer, the font, the pad and
  // the menu textures up. A hang ends at the bounds and fails.
  void run(const std::function<void()>& body);

  // The disc gets the ten menu textures (our own art) and, with a list, the
  // message list "msglist_EN.txt" that run() loads.
  void addMenuTextures();
  void addMessages(const std::vector<std::pair<std::string, std::string>>& pairs);

  static bool logged(const std::string& text);
  static int countLogged(const std::string& text);

  std::filesystem::path base, disc, stick;
  mkdisc::Disc disc_;
  bool haveMessages_ = false;
};

// Runs a menu as its callers do: init, active, then each frame process
// (1/30 s), render and flip, until it is inactive or after maxFrames; kill.
// The answers of every process, in order.
std::vector<int32_t> drive(CMenu& menu, const std::vector<Pad>& pad, int maxFrames);
// The same without init, setActive or kill (the menu runs already).
std::vector<int32_t> step(CMenu& menu, const std::vector<Pad>& pad, int frames);
// Installs the pad script (frames count from the flips so far).
void script(const std::vector<Pad>& pad);

// One frame: clear to black, body draws, flip.
void drawFrame(const std::function<void()>& body);
// The picture of the last frame drawn, 0x00BBGGRR.
std::vector<uint32_t> lastFrame();
// Compares with tests/frontend/menus/golden/<name>.png; KZ6_UPDATE_GOLDEN=1
// rewrites it.
void expectGolden(const std::string& name, const std::vector<uint32_t>& picture);

}  // namespace menutest

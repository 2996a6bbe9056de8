// A bounded handheld session for the game shell, the frame shell and the
// network step: the debug log captured, fatal errors thrown, the hand-back and
// the message screens recorded, and a peer that answers through the game-mode
// block as the test tells it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/startup/psprun.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "glue/frameshell.h"
#include "glue/gamemain.h"
#include "glue/netsync.h"
#include "glue/shell_state.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/tex.h"

namespace shell_test {

// Thrown where the shell would hand back to the launcher.
struct HandedBack {};

struct Recorder {
  std::vector<std::string> log;
  std::vector<std::string> screens;
  // The answers of the next screens (START pressed); false once they run out.
  std::vector<bool> startAnswers;
  int ends = 0;
  int handBacks = 0;
};
inline Recorder& rec() {
  static Recorder r;
  return r;
}

// The peer: its flags and buttons, and whether it has written each step that
// this side has written (it keeps pace) or writes nothing (it lags).
struct FakePeer {
  bool active = true;
  bool host = true;  // this side hosted
  bool keepsPace = true;
  // From this many pulls on: the peer keeps pace, resumes, quits, has its disc back.
  int paceAfterPulls = -1;
  int unpauseAfterPulls = -1;
  int quitAfterPulls = -1;
  int discBackAfterPulls = -1;
  bool paused = false;
  bool quit = false;
  bool discOut = false;
  int errorCode = 0;
  int errorAfterPulls = -1;  // report errorCode once this many pulls have passed; -1 always
  int pulls = 0;
  int publishes = 0;
  // The exchanges made while this side's block says it is paused.
  int pullsPaused = 0;
  int publishesPaused = 0;
  int pullResult = 0;  // another negative code makes the exchange fail
  uint8_t buttons[kLogicalButtons] = {};
};
inline FakePeer& peer() {
  static FakePeer p;
  return p;
}

inline NetGameLink fakeLink() {
  NetGameLink link;
  link.isActive = [] { return peer().active; };
  link.isConnected = [] { return peer().active; };
  link.isHost = [] { return peer().host; };
  link.updateGameMode = [] {
    ++peer().publishes;
    if (gGameModeMaster.paused) ++peer().publishesPaused;
    return 0;
  };
  link.updateReplica = [] {
    FakePeer& p = peer();
    ++p.pulls;
    if (gGameModeMaster.paused) ++p.pullsPaused;
    if (p.pullResult < 0) return p.pullResult;
    if (p.paceAfterPulls >= 0 && p.pulls >= p.paceAfterPulls) p.keepsPace = true;
    if (p.unpauseAfterPulls >= 0 && p.pulls >= p.unpauseAfterPulls) p.paused = false;
    if (p.quitAfterPulls >= 0 && p.pulls >= p.quitAfterPulls) p.quit = true;
    if (p.discBackAfterPulls >= 0 && p.pulls >= p.discBackAfterPulls) p.discOut = false;
    gGameModeReplica.paused = p.paused;
    gGameModeReplica.quit = p.quit;
    gGameModeReplica.discEjected = p.discOut;
    if (p.keepsPace) {
      for (int i = 0; i < kFrameInputSlots; ++i) {
        gGameModeReplica.slots[i].step = gGameModeMaster.slots[i].step;
        std::memcpy(gGameModeReplica.slots[i].buttons, p.buttons, kLogicalButtons);
      }
    }
    return 0;
  };
  link.checkNetworkError = [] {
    FakePeer& p = peer();
    if (p.errorAfterPulls >= 0 && p.pulls < p.errorAfterPulls) return 0;
    return p.errorCode;
  };
  link.startGameMode = [](void*, int, void*, int) { return 0; };
  return link;
}

inline void tap(const char* line) { rec().log.emplace_back(line); }

inline int countLogged(const std::string& text) {
  int n = 0;
  for (const std::string& line : rec().log) n += line.find(text) != std::string::npos;
  return n;
}

inline NetSyncServices recordingSyncServices() {
  NetSyncServices s;
  s.quitScreen = [](const char* text) {
    Recorder& r = rec();
    r.screens.emplace_back(text);
    if (r.startAnswers.empty()) return false;
    const bool answer = r.startAnswers.front();
    r.startAnswers.erase(r.startAnswers.begin());
    return answer;
  };
  s.handBack = [] {
    ++rec().handBacks;
    throw HandedBack{};
  };
  s.endNetwork = [](bool) {
    ++rec().ends;
    peer().active = false;
    return 0;
  };
  s.peerName = [](char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "Rival");
    return 0;
  };
  return s;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec() = Recorder{};
    peer() = FakePeer{};
    resetDebugOutput();
    setDebugTap(tap);
    setFatalHandler(throwingFatalHandler);
    resetShellState();
    resetFrameShell();
    resetNetSync();
    setNetSyncServices(recordingSyncServices());
    setShellServices(ShellServices{});
    setNetGameLink(NetGameLink{});
    setPadSource(PadSource{});
    clearGameModeSync();
    gPlayerProfile.reset();
    gPlayer1Input.init(true);
    gPlayer2Input.init(false);
  }
  void TearDown() override {
    setDebugTap(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("kz6-shell-" + std::to_string(::getpid())),
                                ignored);
    setNetGameLink(NetGameLink{});
    setShellServices(ShellServices{});
  }

  // Runs body on a handheld thread within bounds of virtual time; with
  // `renderer` the renderer front end and its back end stand first.
  static void session(const std::function<void()>& body, bool renderer = false, uint64_t micros = 120'000'000) {
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 4'000'000;
    const int status = hh::kernel::run(config, [&] {
      if (renderer) {
        writeDefaultTextures();
        initStreams();
        addGetFileInfoHook(getDiscFileInfo);
        initTexture(kDefaultTextureTableSize);
        installEngineLayers();
        CMini3D::init();
        CMini3D::initRenderer();
        CMini3D::beginScene();
      }
      body();
    });
    EXPECT_EQ(status, 0);
  }

  // The renderer's default textures are disc files.
  static void writeDefaultTextures() {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kz6-shell-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    mkdisc::Disc disc;
    disc.addFile("art/white.tex",
                 mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF))));
    disc.addFile("art/eng_tvlo_mule_main_load_screen.tex",
                 mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, 0xFF203040))));
    disc.addFile("art/_swatch_gray_000.tex",
                 mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, 0xFF808080))));
    disc.write(root.string());
    hh::io::setDiscRoot(root.string());
    hh::io::resetIoState();
    resetFileLookup();
  }

  // Starts network play with the fake peer as the other side.
  static void startNetwork(bool host) {
    peer().host = host;
    setNetGameLink(fakeLink());
    ASSERT_EQ(startGameModeSync(), 0);
  }
};

}  // namespace shell_test

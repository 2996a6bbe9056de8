// The front end's tests: the debug log captured, fatal errors thrown, the
// profile, mapping, unlockables and game-mode block back at their start, a
// scripted pad, and single play unless a test links a peer.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/debug.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "frontend/unlockable.h"
#include "tools/mkdisc/lib/unlockables.h"

namespace fe {

inline std::vector<std::string> gLog;
inline void captureLine(const char* line) { gLog.emplace_back(line); }

// Pad record 0 as a test sets it.
struct FakePad {
  std::array<bool, kPhysicalButtons> down{};
  float x = 0.0f, y = 0.0f;
  std::vector<int> released;
};
inline FakePad gPad;

inline void installFakePad() {
  gPad = FakePad{};
  PadSource source;
  source.buttonDown = [](int n) { return gPad.down.at(static_cast<size_t>(n)); };
  source.stickX = [] { return gPad.x; };
  source.stickY = [] { return gPad.y; };
  source.releaseButton = [](int n) {
    gPad.released.push_back(n);
    gPad.down.at(static_cast<size_t>(n)) = false;
  };
  setPadSource(source);
}

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    gLog.clear();
    resetDebugOutput();
    setDebugTap(captureLine);
    // Single play: nothing connected.
    setNetGameLink(NetGameLink{});
    installFakePad();
    gUnlockableTable.clear();
    gPlayerProfile.reset();
    lastOfferedScore = 0;
    gPlayer1Input.init(true);
    gPlayer2Input.init(false);
    clearGameModeSync();
    exchangeStep = 1;
  }
  void TearDown() override {
    setDebugTap(nullptr);
    gUnlockableTable.clear();
  }

  static bool logged(const std::string& part) {
    for (const std::string& line : gLog)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  static int countLogged(const std::string& part) {
    int n = 0;
    for (const std::string& line : gLog)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  // The table as the game main reads it, from the writer's text.
  static void loadTable(const std::string& text) {
    CInStreamMemory in(text.data(), static_cast<int32_t>(text.size()));
    gUnlockableTable.load(in);
  }
  static void loadTable(const std::vector<mkdisc::UnlockableRow>& rows) {
    loadTable(mkdisc::writeUnlockableTable(rows));
  }

  // The profile's text as save writes it into a growing buffer.
  static std::string profileText() {
    COutStreamMemory out;
    EXPECT_EQ(gPlayerProfile.save(&out), 0);
    return std::string(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
  }
  static int32_t loadProfile(const std::string& text, bool apply = true) {
    CInStreamMemory in(text.data(), static_cast<int32_t>(text.size()));
    return gPlayerProfile.load(&in, apply);
  }
};

}  // namespace fe

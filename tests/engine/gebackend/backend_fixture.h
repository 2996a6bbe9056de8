// The GE back end in a kernel session with the real GE and display, and a
// front end of the test's own: what the back end wrote is read back from the
// scene list word by word.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "engine/psp/controls.h"
#include "engine/psp/gebackend.h"
#include "handheld/display/display.h"
#include "handheld/ge/commands.h"
#include "handheld/ge/ge.h"
#include "handheld/host/headless/headless.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"

namespace getest {

using Words = std::vector<uint32_t>;
using hh::ge::floatWord;
using hh::ge::word;
namespace cmd = hh::ge::cmd;

inline std::vector<std::string> gLog;
inline void tap(const char* line) { gLog.emplace_back(line); }

// The front end the back end reads.
struct FakeFrontEnd {
  uint32_t color = 0xFFFFFFFF;
  uint32_t fog = 0;
  int alphaBlend = 0;
  uint32_t renderFlags = 0;
  SMatrix44 projector{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  SRenderStats stats;
};
inline FakeFrontEnd gFront;

inline void installFakeFrontEnd() {
  GeFrontEnd f;
  f.currentColor = [] { return gFront.color; };
  f.fogColor = [] { return gFront.fog; };
  f.alphaBlend = [] { return gFront.alphaBlend; };
  f.renderFlags = [] { return gFront.renderFlags; };
  f.localToProjectorBiased = []() -> const SMatrix44* { return &gFront.projector; };
  f.frameStats = [] { return gFront.stats; };
  setGeFrontEnd(f);
}

// Words written since `from` (a byte count of the scene list).
inline Words wordsSince(uint32_t from) {
  const uint32_t* list = geSceneList();
  uint32_t to = geSceneListBytes();
  return Words(list + from / 4, list + to / 4);
}

// Runs body on a handheld thread after the GE is up, as a session of at most
// a minute of virtual time.
inline int inSession(std::function<void()> body, uint32_t gpi = 0) {
  hh::kernel::Config config;
  config.maxVirtualMicros = 60'000'000;
  config.gpi = gpi;
  return hh::kernel::run(config, [body] {
    installFakeFrontEnd();
    ASSERT_EQ(APIDLLinit(nullptr), 1);
    body();
  });
}

// The 16-bit pixel of a frame buffer.
inline uint16_t pixel(uint32_t frameBuffer, int x, int y) {
  auto* p = static_cast<uint16_t*>(hh::mem::ptr(hh::mem::kVramBase + frameBuffer, 512 * 272 * 2));
  return p[y * 512 + x];
}

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    geResetForTests();
    gLog.clear();
    gFront = FakeFrontEnd{};
    gFrameTimeTicks = 0;
    setFatalHandler(throwingFatalHandler);
    setDebugTap(tap);
    hh::host::setBackend(hh::host::makeHeadlessBackend());
  }
  void TearDown() override {
    setDebugTap(nullptr);
    hh::host::setBackend(nullptr);
  }
  static int count(const std::string& prefix) {
    int n = 0;
    for (const auto& l : gLog) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  template <typename F>
  static std::string fatalOf(F f) {
    try {
      f();
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace getest

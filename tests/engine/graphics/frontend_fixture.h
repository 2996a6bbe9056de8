// The renderer front end over a recording back-end table: each filled slot
// notes its call, so a test sees exactly what reached the back end.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/platform/debug.h"

namespace fetest {

// Gives the front-end tests their observable state: one list of noted back-end calls, in call
// order, and one of debug lines. The recorder fills slots of the global API table with functions
// that write a call as text, and the fixture clears both lists before each test. A test chooses
// whether to install the recorder, because some need the slots empty. Both lists are shared by the
// whole program, so a test can clear them again halfway.
inline std::vector<std::string> gCalls;
inline std::vector<std::string> gLog;

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// arguments against the format string.
inline void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void note(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  // Text past 255 characters is cut off, never written beyond the buffer.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  gCalls.emplace_back(buffer);
}

inline void tap(const char* line) { gLog.emplace_back(line); }

// Fills the slots the tests watch and marks the device up, as initRenderer
// would, without bringing the GE up.
inline void installRecorder() {
  SRenderApi& a = gRenderApi;
  // The comma operator notes the call and then yields the slot's result, so each function stays a
  // single expression.
  a.clear = [](int flags, uint32_t color) { return note("clear %x %08x", flags, color), 1; };
  a.setAlphaRef = [](int ref, int old) { return note("alphaRef %d %d", ref, old), 1; };
  a.setRenderMode = [](int mode, int old) { return note("renderMode %d %d", mode, old), 0; };
  a.setLighting = [](int on, int old) { return note("lighting %d %d", on, old), 1; };
  a.setColor = [](float a, float r, float g, float b) { return note("color %.4f %.4f %.4f %.4f", a, r, g, b), 1; };
  a.setAlpha = [](int, float alpha) { return note("alpha %.4f", alpha), 1; };
  a.setCullMode = [](int mode, int device) { return note("cull %d %d", mode, device), 1; };
  a.setViewport = [](int x, int y, int w, int h) { return note("viewport %d %d %d %d", x, y, w, h), 0; };
  a.setProjection = [](int o, float fa, float fb, float n, float f) {
    return note("projection %d %.4f %.4f %.1f %.1f", o, fa, fb, n, f), 0;
  };
  a.setTransforms = [](const matrixStackEntry*) { return note("transforms"), 0; };
  a.setClipMask = [](int mask, int) { return note("clipMask %d", mask), 1; };
  // Gives its result without noting anything, so locking a frame does not show up in the expected
  // call lists.
  a.lockFrame = [](void**, int*) { return 0; };
  a.drawSprite = [](const SSpriteRect* s, const SSpriteRect*, int flags) {
    // Reads the global flags at the moment of the call, as this slot gets none as an argument. A
    // test can thus see whether they were updated first.
    return note("sprite %d %d flags %d renderFlags %x", s->x, s->width, flags, CMini3D::renderFlags), 0;
  };
  a.polyListScreen = [](const screenVertex*, int n, const uint16_t*, int t, uint32_t flags) {
    return note("screen %d %d %x", n, t, flags), 1;
  };
  a.polyList3D = [](const colorVertex*, int n, const uint16_t*, int t, uint32_t flags) {
    return note("3d %d %d %x", n, t, flags), 1;
  };
  a.setBoneMatrices = [](const SMatrix44*, int count) { return note("bones %d", count), 0; };
  // Returns its first argument plus one, while slot 97 returns it unchanged, so the results show
  // which of the two ran.
  a.slot88 = [](const SApiArgs* args) { return static_cast<int>(args->word[0] + 1); };
  a.slot97 = [](const SApiArgs* args) { return static_cast<int>(args->word[0]); };
  a.ready = 1;
  CMini3D::detail::gState.device = 1;
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    CMini3D::resetForTests();
    gCalls.clear();
    gLog.clear();
    // Fatal errors become exceptions, which `fatalOf` relies on to get control back.
    setFatalHandler(throwingFatalHandler);
    setDebugTap(tap);
  }
  void TearDown() override {
    // The tap is process-wide and has to be removed, or later output would still go to this list.
    setDebugTap(nullptr);
    CMini3D::resetForTests();
  }
  // The message of the fatal error `f` raises, or "" when it returns.
  template <typename F>
  static std::string fatalOf(F f) {
    try {
      // Only `FatalError` is caught; another kind of exception passes through and fails the test.
      f();
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace fetest

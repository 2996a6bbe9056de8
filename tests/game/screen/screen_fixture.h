// What the screens' tests share: the debug log captured, fatal errors
// thrown, every screen and slot back to its start, the program data of the
// neutral screen lists, and a recording kit that writes the calls the screens
// draw and colour with as lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "game/core/frame.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/shared.h"
#include "game/screen/screen_hooks.h"
#include "game/screen/screen_kit.h"
#include "glue/kit_draw.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "tests/support/fatal.h"
#include "tests/support/golden.h"
#include "tests/support/logtap.h"
#include "tests/support/progdata_fixture.h"

namespace screen_test {

using kz6test::fatalOf;
using kz6test::logged;
using kz6test::logLines;

// The kit calls of the screens, one line each.
struct KitRecord {
  // Holds the recorded calls in the order they were made, until the next install() empties it.
  std::vector<std::string> lines;
  // The hooks capture nothing and reach the record through this single instance, which also
  // outlives each test. A test must therefore call install() before it reads any lines.
  static KitRecord& get() {
    static KitRecord r;
    return r;
  }
  // A static member has no hidden this argument, so the format string counts as argument 1 and the
  // values start at 2.
  static void add(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    // Text beyond 511 characters is cut, so a call with very many points would lose its tail.
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    get().lines.emplace_back(line);
  }
  void install() {
    lines.clear();
    gScreenKit.drawTexture3DEx = [](const KitVertex* v, int count, int word) {
      // The mode is a global and not an argument, so it is read here, at the moment of the draw.
      std::string s = "quad mode " + std::to_string(sprite3DMode) + " count " + std::to_string(count) + " alpha " +
                      std::to_string(word);
      for (int i = 0; i < count; ++i) {
        char c[128];
        std::snprintf(c, sizeof c, " (%.8g %.8g %.8g %.5g %.5g %08x)", v[i].x, v[i].y, v[i].z, v[i].u, v[i].v,
                      v[i].color);
        s += c;
      }
      // Passed as a value, the finished text is not itself read as a format.
      add("%s", s.c_str());
    };
    gScreenKit.setBlendFactor = [](int which, int factor) { add("blend %d %d", which, factor); };
    gScreenKit.setTextureNum = [](int32_t n) {
      add("texture %d", n);
      return 0;
    };
    // Only the first of the three colours is recorded, so a test cannot see a difference in the
    // others.
    gScreenKit.setBackgroundColor = [](uint32_t c, uint32_t, uint32_t) { add("background %08x", c); };
    gScreenKit.setLineColor = [](uint32_t c, float) { add("line colour %08x", c); };
    // The points come as a flat array of x, y, z, so point i starts at p[3 * i].
    gScreenKit.drawLineStrip = [](const float* p, int count) {
      std::string s = "strip " + std::to_string(count);
      for (int i = 0; i < count; ++i) {
        char c[96];
        std::snprintf(c, sizeof c, " (%.8g %.8g %.8g)", p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        s += c;
      }
      add("%s", s.c_str());
    };
  }
  // The lines that start with prefix.
  std::vector<std::string> starting(const std::string& prefix) const {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of a line, so "background" does not find the
    // word further in.
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// The text against tests/game/screen/golden/<name>.
inline void expectGoldenText(const std::string& name, const std::string& text) {
  kz6test::expectGoldenText("tests/game/screen", name, text);
}

// Puts back the globals that the screens work on, so tests in one binary do not affect each other.
// A derived fixture calls this SetUp first and adds its own state after it.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logLines().clear();
    resetDebugOutput();
    setDebugTap(kz6test::tapLine);
    // The log tap and this handler are in place before the resets below, so a message or fatal
    // error raised there is caught as well.
    setFatalHandler(throwingFatalHandler);
    Core_hooks_reset();
    resetKitInput();
    Screen_state_reset();
    Screen_hooks_install();
    for (PORT_INPUT& p : Port_input) p = PORT_INPUT{};
    for (uint8_t& m : Player_mode) m = 0;
    // Starts from an empty kit, so a test that wants the calls recorded installs KitRecord after
    // this point.
    gScreenKit = ScreenKit{};
    ASSERT_EQ(data.install(), "");
  }
  void TearDown() override {
    resetKitInput();
    gScreenKit = ScreenKit{};
    setDebugTap(nullptr);
  }
  // A member, so a test can change the program data's tables and install them again.
  kz6test::ProgDataFixture data;
};

}  // namespace screen_test

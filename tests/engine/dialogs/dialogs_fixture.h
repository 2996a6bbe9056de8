// Shared set-up of the platform layer's font, dialog, save-data and movie
// tests: a disc and a memory stick in a temporary folder, the debug log
// captured, fatal errors thrown, a screen that records what is drawn, and
// bounded kernel sessions.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/graphics/fontcache_screen.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/dialogs.h"
#include "engine/psp/fontcache.h"
#include "handheld/audio/avmodule.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/display.h"
#include "handheld/font/font.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"
#include "handheld/mpeg/psmfplayer.h"
#include "handheld/utility/netconf.h"
#include "handheld/utility/savedata.h"
#include "handheld/utility/sysparam.h"
#include "tests/support/files.h"

namespace dialogtest {

// Builds the surroundings in which the font and dialog tests run engine code without a real
// screen. SetUp resets the global state of the platform layers and installs the log tap, the
// throwing fatal handler and the recording screen. A test then scripts the pad if it needs input,
// hands its body to session, and reads the sprites, counters and log lines left behind. The log
// lives in a static inside an inline function, so sources that include this header share one
// vector.
inline std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}
inline void tap(const char* line) { lines().emplace_back(line); }

// Matches any part of a line, so callers add the "\n" when the text has to reach the line's end.
inline bool logged(const std::string& text) {
  for (const std::string& l : lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
// Counts lines, not occurrences: a line that holds the text twice adds one.
inline int loggedCount(const std::string& text) {
  int n = 0;
  for (const std::string& l : lines())
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// What a drawSprite drew, with the texture bound for it.
struct Sprite {
  enum Kind { None, String, White, Raw, Render } kind;
  // Only the address is kept, not the pixels. It can be compared with a slot's buffer, but not
  // read once that slot has been freed.
  const void* bitmap;
  int texWidth, texHeight;
  uint32_t colour;  // the string texture's tint, else the current colour
  // The first four are the source rectangle in the texture, the last four the destination on the
  // screen.
  int sx, sy, sw, sh, x, y, w, h;
  int alphaBlend;
  uint32_t frame;
};

// Records the drawing; each present also flips the display, so that a pad
// script advances with the dialog's frames.
class RecordingScreen : public CPlatformScreen {
 public:
  uint32_t frameNumber() override { return frame; }
  void toggle() override {
    ++frame;
    ++presents;
    // The flip is requested only on a handheld thread. Called from elsewhere, toggle just moves
    // the counters.
    if (hh::kernel::onHandheldThread())
      sceDisplaySetFrameBuf(hh::mem::ptr(hh::mem::kVramBase), 512, PSP_DISPLAY_PIXEL_FORMAT_8888, 1);
  }
  // Begin adds one and end takes one away, so 0 after a dialog means the calls were balanced.
  void beginScene() override { ++scenes; }
  void endScene() override { --scenes; }
  int alphaBlend() override { return blend; }
  void setAlphaBlend(int on) override { blend = on; }
  uint32_t colour() override { return current; }
  void setColour(uint32_t c) override { current = c; }
  void setViewport(int, int, int, int) override {}
  void clearColourBuffer(uint32_t) override { ++clears; }
  void setLighting(int) override {}
  void setSourceBlend(int) override {}
  void setAlphaReference(int) override {}
  void selectStringTexture(const void* bitmap, int w, int h, uint32_t colour) override {
    // The values follow Sprite's field order, with the ten after the colour filled in by
    // drawSprite. A field added to Sprite has to be added to each of these lists as well.
    bound = {Sprite::String, bitmap, w, h, colour, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  void cacheBuiltinTextures() override {}
  void selectWhiteTexture() override { bound = {Sprite::White, nullptr, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
  void selectRenderTexture(int) override { bound = {Sprite::Render, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
  void selectRawTexture(const void* p, int w, int h, int) override {
    bound = {Sprite::Raw, p, w, h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  void beginRenderToTexture(void*) override { ++renderToTexture; }
  void endRenderToTexture() override {}
  void drawSprite(int sx, int sy, int sw, int sh, int x, int y, int w, int h, int) override {
    // Starts from a copy, so the texture stays bound and a second draw without a new select
    // records the same bitmap, as with a shadow pass and its text pass.
    Sprite s = bound;
    if (s.kind != Sprite::String) s.colour = current;
    s.sx = sx, s.sy = sy, s.sw = sw, s.sh = sh, s.x = x, s.y = y, s.w = w, s.h = h;
    s.alphaBlend = blend;
    s.frame = frame;
    sprites.push_back(s);
  }
  void debugPrint(int x, int y, uint32_t, const char* text) override {
    debugTexts.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
  }

  // Returns copies in drawing order, which lets a test tell the first pass from the second.
  std::vector<Sprite> stringSprites() const {
    std::vector<Sprite> out;
    for (const Sprite& s : sprites)
      if (s.kind == Sprite::String) out.push_back(s);
    return out;
  }

  // The frame number the engine sees through frameNumber. Tests compare the font cache's release
  // frames with it.
  uint32_t frame = 0;
  int presents = 0;
  int scenes = 0;
  int clears = 0;
  int renderToTexture = 0;
  int blend = 0;
  uint32_t current = 0xFFFFFFFF;
  Sprite bound{};
  std::vector<Sprite> sprites;
  std::vector<std::string> debugTexts;
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = kz6test::freshTestDir("dialogs");
    std::tie(disc, stick) = kz6test::useDiscAndStick(base);
    hh::io::setMemoryStickInserted(true);
    hh::utility::resetSavedata();
    hh::utility::resetNetModules();
    hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
    hh::audio::resetAvModules();
    hh::mpeg::resetMpeg();
    // Drops a font list set by an earlier test, such as the one that names a file that does not
    // exist.
    hh::font::setFontFiles({});
    hh::ctrl::clearScript();
    hh::display::reset();
    resetFileLookup();
    resetPlatformRunState();
    resetDialogsForTests();
    resetControlsForTests();
    // The log is shared by the whole program, so lines of the test before would otherwise satisfy
    // logged.
    lines().clear();
    setDebugTap(tap);
    setFatalHandler(throwingFatalHandler);
    setPlatformScreen(&screen);
  }
  void TearDown() override {
    // The screen is a member of this fixture, so the engine's pointer to it must go before the
    // fixture does.
    setPlatformScreen(nullptr);
    setDebugTap(nullptr);
    hh::ctrl::clearScript();
    hh::io::resetIoState();
    std::filesystem::remove_all(base);
  }

 public:
  // Looks at the first default font file only.
  static bool haveFonts() { return std::filesystem::exists(hh::font::defaultFontFiles()[0]); }

  // Runs body on a handheld thread with the engine's start-up steps the
  // body needs: the stream pool, the pad and (unless told not to) the font.
  int session(std::function<void()> body, bool openFont = true, uint64_t micros = 120'000'000) {
    // Limits are in virtual time, 120 seconds by default, and in thread switches, so a dialog that
    // waits for ever cannot hang the test run. A FatalError raised in the body leaves through
    // session to the caller, and the closing steps after the body are then not run.
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 2'000'000;
    return hh::kernel::run(config, [&] {
      initStreams();
      initControls();
      // Streams come up before the font and go down after it. A body that closes the font itself
      // has to open it again, because the close below still runs.
      if (openFont) gFontCache.open();
      body();
      if (openFont) gFontCache.close();
      shutdownStreams();
    });
  }

  // The pad holds these buttons from this flip on.
  static void padFrom(std::vector<hh::ctrl::ScriptEvent> events) { hh::ctrl::setScript(std::move(events)); }

  void put(const std::filesystem::path& file, const std::string& bytes) { kz6test::writeFile(file, bytes); }
  static std::string slurp(const std::filesystem::path& file) { return kz6test::readFile(file); }

  RecordingScreen screen;
  std::filesystem::path base, disc, stick;
};

// Single bits of the pad's button word: cross is 0x4000, circle 0x2000 and start 0x8. Several can
// be joined with | in one script event.
constexpr uint32_t kPadCross = 1u << 14;
constexpr uint32_t kPadCircle = 1u << 13;
constexpr uint32_t kPadStart = 1u << 3;

}  // namespace dialogtest

// The platform layer's drawing through the renderer: text labels, dialogs,
// raw and render textures drawn by CMini3D on the GE back end, the real GE and
// the display, checked against golden pictures (KZ6_UPDATE_GOLDEN=1 rewrites
// them), and the font cache's frame-based release on the renderer's frames.
#include "engine/graphics/platformscreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/platform.h"
#include "engine/psp/controls.h"
#include "engine/psp/dialogs.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/textlabel.h"
#include "engine/startup/psprun.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/display/png.h"
#include "handheld/font/font.h"
#include "handheld/host/headless/headless.h"
#include "handheld/host/host.h"
#include "handheld/utility/sysparam.h"
#include "tests/engine/platform/discfixture.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/tex.h"

namespace {

namespace fs = std::filesystem;

// The golden pictures were drawn with this font file; another version draws
// other pixels, so those comparisons are skipped rather than failed.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uintmax_t kFontSize = 759720;

std::string fontProblem() {
  std::error_code ec;
  if (!fs::is_regular_file(kFontPath, ec)) return std::string(kFontPath) + " is not installed";
  if (fs::file_size(kFontPath, ec) != kFontSize)
    return std::string(kFontPath) + " is not the version the golden pictures were made with";
  return {};
}

// A 0x00BBGGRR colour as the 5650 screen shows it.
uint32_t shown(uint32_t bgr) {
  auto widen = [](uint32_t v, int bits) {
    v >>= 8 - bits;
    return (v << (8 - bits) | v >> (2 * bits - 8)) & 0xFF;
  };
  return widen(bgr & 0xFF, 5) | widen(bgr >> 8 & 0xFF, 6) << 8 | widen(bgr >> 16 & 0xFF, 5) << 16;
}

struct Picture {
  std::vector<uint32_t> pixels;  // 0x00BBGGRR
  int width = 0, height = 0;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

Picture readPicture(const fs::path& path) {
  Picture p;
  EXPECT_TRUE(hh::display::readPng(path.string(), p.pixels, p.width, p.height)) << path;
  return p;
}

void expectGolden(const fs::path& produced, const std::string& name) {
  const fs::path golden = fs::path(KZ6_SOURCE_DIR) / "tests/engine/platformscreen/golden" / (name + ".png");
  const char* update = std::getenv("KZ6_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(produced, golden, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with KZ6_UPDATE_GOLDEN=1";
  const Picture got = readPicture(produced), want = readPicture(golden);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i)
    if ((got.pixels[i] & 0xFFFFFF) != (want.pixels[i] & 0xFFFFFF) && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << name << ": first difference at (" << first % got.width << ", " << first / got.width
                           << ")";
}

std::vector<uint8_t> solidTex(uint32_t abgr) {
  return mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, abgr)));
}

class PlatformScreenTest : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    hh::host::setBackend(hh::host::makeHeadlessBackend());
    hh::display::reset();
    hh::ctrl::clearScript();
    hh::font::setFontFiles({kFontPath});
    hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
    // The built-in textures come from the disc, as on the game's own.
    mkdisc::Disc d;
    d.addFile("art/white.tex", solidTex(0xFFFFFFFF));
    d.addFile("art/_swatch_gray_000.tex", solidTex(0xFF808080));
    d.write(disc.string());
  }
  void TearDown() override {
    hh::display::configureCapture({});
    setPlatformScreen(nullptr);
    hh::ctrl::clearScript();
    hh::host::setBackend(nullptr);
    DiscFixture::TearDown();
  }

  // The picture shown at that flip is written to <name>.png in the test folder.
  fs::path screenshotAt(uint64_t flip, const std::string& name) {
    const fs::path path = base / (name + ".png");
    hh::display::CaptureConfig capture;
    capture.screenshots = {{flip, path.string()}};
    EXPECT_TRUE(hh::display::configureCapture(capture));
    return path;
  }

  // Runs body with the streams, the pad, the texture cache, the renderer and
  // (when asked) the system font up, as the engine's start-up leaves them.
  static void withRenderer(const std::function<void()>& body, bool font = true) {
    session(
        [&] {
          initStreams();
          initControls();
          initTexture(kDefaultTextureTableSize);
          installEngineLayers();
          CMini3D::init();
          ASSERT_EQ(CMini3D::initRenderer(), 1);
          if (font) gFontCache.open();
          body();
          if (font) gFontCache.close();
          shutdownStreams();
        },
        60'000'000);
  }
};

// One frame of the label picture: a backdrop, a framed box, a raw 8888
// picture, a shadowed label and a centred one drawn at half scale.
void drawLabelFrame(CTextLabel& title, CTextLabel& wide, const uint32_t* raw) {
  CPlatformScreen& s = platformScreen();
  s.setViewport(0, 0, 480, 272);
  s.beginScene();
  s.clearColourBuffer(0xFF203040);
  s.setLighting(0);
  s.setAlphaBlend(1);
  s.setSourceBlend(0);
  s.setAlphaReference(1);
  s.cacheBuiltinTextures();
  s.selectWhiteTexture();
  s.setColour(0xFF8090A0);
  s.drawSprite(0, 0, 1, 1, 20, 20, 200, 60, 0);
  s.setColour(0xFF000000);
  s.drawSprite(0, 0, 1, 1, 22, 22, 196, 56, 0);
  s.setColour(0xFFFFFFFF);
  s.selectRawTexture(raw, 16, 16, 16);
  s.drawSprite(0, 0, 16, 16, 400, 20, 64, 64, 0);
  gFontCache.scale = 1.0f;
  gFontCache.shadowColor = 0xFF808080;
  gFontCache.textColor = 0xFFFFFFFF;
  title.draw(30, 32);
  gFontCache.shadowColor = 0;
  gFontCache.textColor = 0xFF40C0FF;
  wide.drawCentered(240, 200);
  s.endScene();
  s.toggle();
}

TEST_F(PlatformScreenTest, TextLabelsBoxesAndRawTexturesMatchTheGoldenPicture) {
  if (std::string problem = fontProblem(); !problem.empty()) GTEST_SKIP() << problem;
  const fs::path shot = screenshotAt(3, "label");
  withRenderer([] {
    // A 16 x 16 picture of four coloured quarters, in handheld memory.
    auto* raw = static_cast<uint32_t*>(heapAlloc(16 * 16 * 4));
    ASSERT_NE(raw, nullptr);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        raw[y * 16 + x] = x < 8 ? (y < 8 ? 0xFF0000FFu : 0xFF00FF00u) : (y < 8 ? 0xFFFF0000u : 0xFFFFFFFFu);
    {
      CTextLabel title("Press START");
      // Wider than the screen at scale 1: drawn at half scale.
      CTextLabel wide("The quick brown fox jumps over the lazy dog, twice over, and then once more.");
      for (int i = 0; i < 3; ++i) drawLabelFrame(title, wide, raw);
    }
    heapFree(raw);
  });
  ASSERT_TRUE(fs::exists(shot)) << "no third flip";
  const Picture p = readPicture(shot);
  ASSERT_EQ(p.width, 480);
  EXPECT_EQ(p.at(0, 0), shown(0x403020)) << "the backdrop in its clear colour";
  EXPECT_EQ(p.at(21, 50), shown(0xA09080)) << "the box's frame in the colour it was drawn with";
  EXPECT_EQ(p.at(405, 25), shown(0x0000FF)) << "the raw picture's red quarter";
  expectGolden(shot, "label");
}

TEST_F(PlatformScreenTest, AMessageDialogFrameMatchesTheGoldenPicture) {
  if (std::string problem = fontProblem(); !problem.empty()) GTEST_SKIP() << problem;
  // Every turn draws the same picture; the tenth flip is well inside them.
  const fs::path shot = screenshotAt(10, "message_dialog");
  uint64_t flips = 0;
  withRenderer([&flips] {
    const uint64_t before = hh::display::flipCount();
    runMessageDialog("Unable to connect to opponent. Please check that the other system is switched on and in range.");
    flips = hh::display::flipCount() - before;
  });
  EXPECT_EQ(flips, 30u + 4u) << "thirty turns, then four cleared frames";
  ASSERT_TRUE(fs::exists(shot));
  const Picture p = readPicture(shot);
  ASSERT_EQ(p.width, 480);
  EXPECT_EQ(p.at(2, 100), shown(0xFFFFFF)) << "the bevel's white line";
  EXPECT_EQ(p.at(1, 100), shown(0x808080)) << "the bevel's grey line";
  EXPECT_EQ(p.at(240, 200), 0u) << "the box is black inside";
  int lit = 0;  // the message, in white over the black box
  for (int y = 50; y < 110; ++y)
    for (int x = 20; x < 460; ++x) lit += (p.at(x, y) >> 8 & 0xFF) >= 0xC0;
  EXPECT_GT(lit, 100);
  expectGolden(shot, "message_dialog");
}

TEST_F(PlatformScreenTest, TheRendererInstallsItsScreenAndItsFramesDriveTheFontCache) {
  const bool font = fs::exists(kFontPath);  // any version will do here
  withRenderer(
      [font] {
        CPlatformScreen& s = platformScreen();
        ASSERT_EQ(&s, &mini3dScreen());
        const uint32_t start = s.frameNumber();
        EXPECT_EQ(start, static_cast<uint32_t>(CMini3D::getFrameCount()));
        for (uint32_t i = 1; i <= 3; ++i) {
          s.toggle();
          EXPECT_EQ(s.frameNumber(), start + i);
          EXPECT_EQ(CMini3D::getFrameCount(), static_cast<int>(start + i));
        }
        // The state the callers read back is the renderer's.
        s.setColour(0x80112233);
        EXPECT_EQ(CMini3D::getColor(), 0x80112233u);
        s.clearColourBuffer(0xFF000000);
        EXPECT_EQ(s.colour(), 0x80112233u) << "a clear leaves the colour as it was";
        s.setAlphaBlend(1);
        EXPECT_EQ(CMini3D::alphaBlend, 1);
        s.setAlphaBlend(0);
        // The save utility's loop draws into the screen texture and shows it.
        s.beginRenderToTexture(nullptr);
        EXPECT_EQ(CMini3D::renderingToTexture, 1);
        s.endRenderToTexture();
        s.selectRenderTexture(0);
        EXPECT_EQ(CMini3D::renderingToTexture, 0);
        if (!font) return;
        // A released bitmap lives through the frame it was released in.
        const int kept = gFontCache.cacheString("kept");
        const int released = gFontCache.cacheString("released");
        gFontCache.releaseString(released);
        gFontCache.drawString(kept, 10, 10);
        EXPECT_GT(gFontCache.getCacheBytes(released), 0) << "freed in the frame it was released in";
        s.toggle();
        gFontCache.drawString(kept, 10, 10);
        EXPECT_EQ(gFontCache.getCacheBytes(released), 0) << "kept beyond its frame";
        EXPECT_GT(gFontCache.getCacheBytes(kept), 0);
      },
      font);
}

TEST_F(PlatformScreenTest, RemovingTheRenderersScreenLeavesAnotherInstalledOne) {
  installPlatformScreen();
  removePlatformScreen();
  EXPECT_NE(&platformScreen(), &mini3dScreen()) << "the built-in screen is back";
  const uint32_t builtinFrame = platformScreen().frameNumber();
  platformScreen().toggle();
  EXPECT_EQ(platformScreen().frameNumber(), builtinFrame + 1);

  CPlatformScreen& builtin = platformScreen();
  CMini3DScreen other;  // a test's own screen
  setPlatformScreen(&other);
  removePlatformScreen();
  EXPECT_EQ(&platformScreen(), &other);
  setPlatformScreen(nullptr);
  EXPECT_EQ(&platformScreen(), &builtin);
}

}  // namespace

TEST_F(PlatformScreenTest, DebugTextIsDrawnInItsColour) {
  const fs::path shot = screenshotAt(2, "debug");
  withRenderer(
      [] {
        CPlatformScreen& s = platformScreen();
        for (int i = 0; i < 2; ++i) {
          s.beginScene();
          s.clearColourBuffer(0xFF000000);
          s.endScene();
          s.debugPrint(100, 100, 0xFFFF0000, "HELLO");
          s.toggle();
        }
      },
      false);
  const Picture p = readPicture(shot);
  ASSERT_EQ(p.width, 480);
  int red = 0, other = 0;
  for (int y = 90; y < 120; ++y)
    for (int x = 90; x < 150; ++x) {
      red += p.at(x, y) == shown(0x0000FF);
      other += p.at(x, y) != 0 && p.at(x, y) != shown(0x0000FF);
    }
  EXPECT_GT(red, 30) << "the text's pixels";
  EXPECT_EQ(other, 0) << "in red only";
}

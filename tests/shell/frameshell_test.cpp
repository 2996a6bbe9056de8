// Tests of the frame shell.
#include <gtest/gtest.h>

#include "glue/kit_misc.h"
#include "glue/kit_sound.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// Swaps the frame shell's surroundings for recorders and fakes, then checks what the shell draws,
// plays and hands on. Drawing tests run inside a session, install recordPolygons first and compare
// the quads caught by it; the sound test does the same with a fake kit that logs starts. The
// recorders are static and outlive a test, so they are cleared before use.
struct Quad {
  screenVertex v[4];
  int destBlend;  // the renderer's destination blend it was drawn with
};
// Reached through a function because the recording lambda captures nothing.
std::vector<Quad>& quads() {
  static std::vector<Quad> q;
  return q;
}

// Records the screen polygons the renderer's back end is handed.
void recordPolygons() {
  quads().clear();
  gRenderApi.polyListScreen = [](const screenVertex* v, int count, const uint16_t*, int, uint32_t) {
    // Polygons with another number of corners are dropped, so the counts in the tests are counts
    // of quads.
    if (count == 4) {
      Quad q;
      std::memcpy(q.v, v, sizeof q.v);
      // Read during the call, because the overlay puts the blend back before a test can look.
      q.destBlend = CMini3D::getDestBlend();
      quads().push_back(q);
    }
    return 1;
  };
}

struct Rect {
  float x0, y0, x1, y1;
};

// Corners are expected in the order top left, top right, bottom right, bottom left, with y growing
// downwards. All four share one depth and one colour.
void expectQuad(const Quad& q, const Rect& r, float z, uint32_t color) {
  EXPECT_EQ(q.v[0].x, r.x0);
  EXPECT_EQ(q.v[0].y, r.y0);
  EXPECT_EQ(q.v[1].x, r.x1);
  EXPECT_EQ(q.v[1].y, r.y0);
  EXPECT_EQ(q.v[2].x, r.x1);
  EXPECT_EQ(q.v[2].y, r.y1);
  EXPECT_EQ(q.v[3].x, r.x0);
  EXPECT_EQ(q.v[3].y, r.y1);
  for (const screenVertex& v : q.v) {
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.color, color);
  }
}

using FrameShellTest = ShellTest;

TEST_F(FrameShellTest, HighScoreOfferKeepsEightDigitsAndCapsANinth) {
  struct Case {
    uint8_t bcd[5];
    uint32_t offer;
  };
  // The bytes hold two decimal digits each, lowest pair first: 21 43 65 87 becomes 0x87654321.
  // Anything in the fifth byte is a ninth digit or more, and the offer becomes eight nines.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0},
      {{0x21, 0x43, 0x65, 0x87, 0}, 0x87654321u},
      {{0x99, 0x99, 0x99, 0x99, 0}, 0x99999999u},
      {{0x00, 0x00, 0x00, 0x00, 0x01}, 0x99999999u},
      {{0x50, 0x12, 0x00, 0x00, 0x10}, 0x99999999u},
  };
  for (const Case& c : cases) EXPECT_EQ(highScoreOffer(c.bcd), c.offer);
}

TEST_F(FrameShellTest, HighScoreReachesTheProfileOnlyOutsideNetworkPlay) {
  static uint8_t score[5] = {0x21, 0x43, 0x65, 0x87, 0x01};
  setPlayer1Score(score);
  gPlayerProfile.highScoreEnabled = false;
  // With a network link in place the push must change nothing, not even the enabled flag.
  setNetGameLink(fakeLink());
  pushHighScore();
  EXPECT_EQ(gPlayerProfile.getHighScore(kThisTitleSlot), 0);
  EXPECT_FALSE(gPlayerProfile.highScoreEnabled);

  setNetGameLink(NetGameLink{});
  pushHighScore();
  EXPECT_TRUE(gPlayerProfile.highScoreEnabled);
  // The score is 187654321, so the capped offer is stored, here as a plain decimal number.
  EXPECT_EQ(gPlayerProfile.getHighScore(kThisTitleSlot), 99999999);
  // Without the ninth digit the score is 87654321, less than the stored 99999999.
  score[4] = 0;
  pushHighScore();
  EXPECT_EQ(gPlayerProfile.getHighScore(kThisTitleSlot), 99999999) << "the larger score stays";
}

TEST_F(FrameShellTest, BordersFollowTheDisplayMode) {
  struct Case {
    int mode;
    std::vector<Rect> rects;
  };
  // Mode 0 leaves 384 by 272 pixels free between two side bars; mode 1 leaves 352 by 240, with
  // bars that overlap in the corners. The rectangles are compared by index, so the drawing order
  // counts too.
  const std::vector<Case> cases = {
      {0, {{0, 0, 48, 272}, {432, 0, 480, 272}}},
      {1, {{0, 0, 64, 272}, {416, 0, 480, 272}, {0, 0, 480, 16}, {0, 256, 480, 272}}},
      {2, {}},
      {-1, {}},
  };
  session(
      [&cases] {
        recordPolygons();
        for (const Case& c : cases) {
          SCOPED_TRACE(c.mode);
          quads().clear();
          // Set to 1 so that the 0 checked below must come from drawBorders.
          CMini3D::alphaBlend = 1;
          drawBorders(c.mode);
          ASSERT_EQ(quads().size(), c.rects.size());
          for (size_t i = 0; i < c.rects.size(); ++i) expectQuad(quads()[i], c.rects[i], 1.0f, 0xFF000000);
          if (!c.rects.empty()) {
            EXPECT_EQ(CMini3D::alphaBlend, 0);
          }
        }
      },
      true);
}

TEST_F(FrameShellTest, BrightnessOverlayBrightensOrDarkensByItsMagnitude) {
  struct Case {
    float brightness;
    bool drawn;
    uint32_t color;
    int destBlend;  // while the overlay is drawn: 1 adds, 0 lays it over at its alpha
  };
  // The sign picks black or white and the size gives the alpha: 1.0 becomes 0x80 and 0.5 becomes
  // 0x40. At 0.005 either way nothing is drawn.
  const Case cases[] = {{0.0f, false, 0, 0},           {0.005f, false, 0, 0},         {-0.005f, false, 0, 0},
                        {-1.0f, true, 0x80000000u, 0}, {-0.5f, true, 0x40000000u, 0}, {0.5f, true, 0x40FFFFFFu, 1},
                        {1.0f, true, 0x80FFFFFFu, 1}};
  session(
      [&cases] {
        recordPolygons();
        for (const Case& c : cases) {
          SCOPED_TRACE(c.brightness);
          quads().clear();
          gPlayerProfile.screenBrightness = c.brightness;
          CMini3D::alphaBlend = 0;
          // Odd starting values, so a restored blend and an untouched alpha reference can be told
          // from ones set by the overlay. Drawing leaves the reference at 60.
          CMini3D::setDestBlend(3);
          CMini3D::setAlphaRef(7);
          drawBrightnessOverlay();
          ASSERT_EQ(quads().size(), c.drawn ? 1u : 0u);
          EXPECT_EQ(CMini3D::getDestBlend(), 3) << "the destination blend is restored";
          if (!c.drawn) {
            EXPECT_EQ(CMini3D::getAlphaRef(), 7);
            continue;
          }
          expectQuad(quads()[0], {0, 0, 480, 272}, 0.91f, c.color);
          EXPECT_EQ(quads()[0].destBlend, c.destBlend);
          EXPECT_EQ(CMini3D::alphaBlend, 0) << "the blend flag is restored";
          EXPECT_EQ(CMini3D::getAlphaRef(), 60);
        }
      },
      true);
}

TEST_F(FrameShellTest, EndOfFrameFillsTheNextFrameAndCountsItself) {
  session(
      [] {
        recordPolygons();
        // Mode 2 has no borders and brightness 0 has no overlay, so the one quad expected per
        // frame is the background fill.
        gPlayerProfile.displayMode = 2;
        gPlayerProfile.screenBrightness = 0;
        njSetBackgroundColor(0x00123456, 0, 0);
        for (int frame = 1; frame <= 3; ++frame) {
          quads().clear();
          EXPECT_EQ(endFrame(), 0);
          EXPECT_EQ(endFrameCount, frame);
          ASSERT_EQ(quads().size(), 1u);
          // The background was set with a zero top byte; the fill must be opaque.
          expectQuad(quads()[0], {0, 0, 480, 272}, 1.0f, 0xFF123456u);
        }
        EXPECT_EQ(CMini3D::alphaBlend, 1);
        EXPECT_EQ(CMini3D::getAlphaRef(), 60);
        EXPECT_EQ(CMini3D::getCullMode(), 2);
      },
      true);
}

// The sound as the replays see it: which handle still plays, and the starts.
struct ReplaySound {
  int playing = 0;  // the handle that still plays (0: none)
  std::vector<std::string> starts;
};
ReplaySound& replaySound() {
  static ReplaySound r;
  return r;
}

TEST_F(FrameShellTest, ShortLoopReplaysStartOneAtATimeEachAfterTheLast) {
  replaySound() = ReplaySound{};
  KitSound kit;
  // Handle 0 means no sound and never counts as playing, even though playing is 0 when all is
  // quiet.
  kit.isSfxPlaying = [](int handle) { return handle != 0 && handle == replaySound().playing; };
  kit.startSfxByName = [](const char* name) {
    replaySound().starts.emplace_back(name);
    // The name is logged first, so the handles run 101, 102 and differ from the 7 used below.
    return 100 + static_cast<int>(replaySound().starts.size());
  };
  setKitSound(kit);
  shortLoopRepeats = 0;
  shortLoopHandle = 0;
  repeatShortLoopSample();
  EXPECT_EQ(shortLoopRepeats, 0);
  EXPECT_EQ(shortLoopHandle, 0);
  EXPECT_TRUE(replaySound().starts.empty());

  // Two replays left, the previous one still playing for two frames.
  shortLoopRepeats = 2;
  shortLoopHandle = 7;
  // Handle 7 stands for the earlier replay, which holds back the next one until playing is
  // cleared.
  replaySound().playing = 7;
  for (int frame = 0; frame < 2; ++frame) repeatShortLoopSample();
  EXPECT_EQ(shortLoopRepeats, 2) << "no replay while the previous one plays";
  EXPECT_TRUE(replaySound().starts.empty());
  replaySound().playing = 0;
  repeatShortLoopSample();
  EXPECT_EQ(shortLoopRepeats, 1) << "one replay per frame";
  EXPECT_EQ(shortLoopHandle, 101);
  replaySound().playing = 101;
  repeatShortLoopSample();
  EXPECT_EQ(shortLoopRepeats, 1);
  replaySound().playing = 0;
  repeatShortLoopSample();
  // The call before this used the last replay, so this one must start nothing although no sound is
  // playing.
  repeatShortLoopSample();
  EXPECT_EQ(shortLoopRepeats, 0);
  EXPECT_EQ(replaySound().starts, (std::vector<std::string>{"HELIN2_SHORT.wav", "HELIN2_SHORT.wav"}));
  resetKitSound();
}

TEST_F(FrameShellTest, VerticalBlankWaitsForThePeerThenRunsTheRoutineOnce) {
  // Static so that the routine, a lambda without captures, can count in it; it is zeroed again for
  // repeated runs.
  static int blanks;
  blanks = 0;
  session([] {
    startNetwork(true);
    sxaVSyncSetCallBackFunction([] { ++blanks; });
    EXPECT_EQ(countLogged("sxaVSyncSetCallBackFunction"), 1);
    peer().keepsPace = false;
    // The peer's answer is held back for a further 50 pulls, so the blank has to wait. The routine
    // must still run once, not once per retry.
    peer().paceAfterPulls = peer().pulls + 50;
    const uint64_t start = hh::kernel::now();
    emulatedVBlank();
    EXPECT_EQ(blanks, 1);
    EXPECT_EQ(exchangeStep, 2);
    EXPECT_GE(hh::kernel::now() - start, 10'000u) << "a millisecond's sleep per missing answer";
  });
}

}  // namespace
}  // namespace shell_test

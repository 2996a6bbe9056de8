// Tests of the frame overlays and the error screens.
#include "game/core/overlay.h"

#include <gtest/gtest.h>

#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "game/core/credit.h"
#include "game/core/debugpage.h"
#include "game/core/game_work.h"
#include "game/core/grouplists.h"
#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/core/textlayer.h"
#include "glue/frameshell.h"
#include "glue/kit_textures.h"
#include "handheld/kernel/console/console.h"
#include "tests/game/core/core_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tests/glue/fake_render.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

// Records quads through a fake renderer instead of a screen. SetUp empties the queues and
// counters, so the counts a test reads come from its own calls.
class OverlayTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    render_.install();
    njInitTextureEx(nullptr, 0, nullptr, 0);
    // screenX and screenY undo the transform of mode 1, so the quads have to be drawn in it.
    gPlayerProfile.displayMode = 1;
    View_reset();
    Debug_queues_clear();
    Pal_init();
    Draw_layer_frame_clear();
  }
  void TearDown() override {
    resetKitTextures();
    CoreTest::TearDown();
  }
  // A recorded quad's corner back in the 640 x 480 space (display mode 1).
  static float screenX(const colorVertex& v) { return v.x * 320.0f + 320.5f; }
  // Recorded y points up: a v.y of about -0.1152 lies 39.5 rows below the middle at 240.5, which
  // is row 280.
  static float screenY(const colorVertex& v) { return 240.5f - v.y / 0.0029166669f; }
  glue_test::FakeRender render_;
};

// Each queue is offered one entry more than it holds; the extra one is dropped and the count stays
// at the limit.
TEST_F(OverlayTest, QueuesTakeTheirLimitAndStartEachFrameEmpty) {
  for (int i = 0; i < kDebugLines + 1; ++i) Debug_line(0, 0, 10, 10, 0xFFFFFFFF);
  for (int i = 0; i < kDebugBoxes + 1; ++i) Debug_box(0, 0, 10, 10, 0xFFFFFFFF);
  for (int i = 0; i < kColorQuads + 1; ++i) Draw_color_quad(0, 0, 10, 10, 1, 2, 3, 4);
  EXPECT_EQ(Debug_lines_queued(), kDebugLines);
  EXPECT_EQ(Debug_boxes_queued(), kDebugBoxes);
  EXPECT_EQ(Color_quads_queued(), kColorQuads);
  Debug_lines_draw();
  Debug_boxes_draw();
  EXPECT_TRUE(render_.quads.empty()) << "the kit's lines draw nothing here";
  Color_quads_draw();
  EXPECT_EQ(render_.quads.size(), size_t{kColorQuads});
  EXPECT_EQ(Frame_draw_calls, static_cast<uint32_t>(kColorQuads));
  Debug_queues_clear();
  EXPECT_EQ(Debug_lines_queued(), 0);
  EXPECT_EQ(Color_quads_queued(), 0);
  render_.quads.clear();
  // A colour quad: its corners in game pixels, y up, doubled; four colours.
  Draw_color_quad(10, 100, 20, 30, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004);
  Color_quads_draw();
  ASSERT_EQ(render_.quads.size(), 1u);
  // Corner 0 is (x, y) and corner 3 (x + width, y + height), doubled, with y turned over from 480:
  // 10, 100 gives 20 and 480 - 200 = 280; 30, 130 gives 60 and 480 - 260 = 220.
  const auto& v = render_.quads[0].vertices;
  EXPECT_NEAR(screenX(v[0]), 20, 1e-3);
  EXPECT_NEAR(screenY(v[0]), 280, 1e-2);
  EXPECT_NEAR(screenX(v[3]), 60, 1e-3);
  EXPECT_NEAR(screenY(v[3]), 220, 1e-2);
  EXPECT_EQ(v[1].color, 0xFF000002u);
}

TEST_F(OverlayTest, EachFadeOffsetDrawsOneQuadOfItsChannel) {
  // Fade amounts are multiplied by 8, and one Pal_step reaches them here: 1 becomes 8 and -31
  // becomes -248.
  Pal_fade(1, 0, -31, 1);
  Pal_step();
  ASSERT_EQ(Pal_fade_offset[0], 8);
  ASSERT_EQ(Pal_fade_offset[1], 0);
  Overlay_first_pass();
  ASSERT_EQ(render_.quads.size(), 2u) << "channels that are 0 draw nothing";
  // Channel 0 colours bits 16 to 23 and channel 2 the low byte; channel 1 is 0, so the second quad
  // belongs to channel 2.
  EXPECT_EQ(render_.quads[0].vertices[0].color, 8u << 16);
  EXPECT_EQ(render_.quads[1].vertices[0].color, 248u) << "a darkening by its magnitude";
  EXPECT_NEAR(screenX(render_.quads[0].vertices[3]), 640, 1e-3);
  EXPECT_EQ(CMini3D::getDestBlend(), 0) << "the blend is put back";
}

TEST_F(OverlayTest, TheBarsHideTheRowsOutsideThePicture) {
  Overlay_final_passes();
  ASSERT_EQ(render_.quads.size(), 2u) << "no stage panel while its flag is clear";
  // The lower bar covers rows 464 to 480 and the upper one 0 to 16, which leaves 448 rows of
  // picture.
  EXPECT_NEAR(screenY(render_.quads[0].vertices[0]), 464, 1e-2);
  EXPECT_NEAR(screenY(render_.quads[0].vertices[3]), 480, 1e-2);
  EXPECT_NEAR(screenY(render_.quads[1].vertices[0]), 0, 1e-2);
  EXPECT_NEAR(screenY(render_.quads[1].vertices[3]), 16, 1e-2);
  EXPECT_EQ(render_.quads[1].vertices[2].color, 0xFF000000u);
  render_.quads.clear();
  Debug_flags = 0x400000;  // the rotated debug view: taller bars
  Screen_bars_draw();
  // Each bar now reaches 200 rows past its screen edge: 480 + 200 and 0 - 200.
  EXPECT_NEAR(screenY(render_.quads[0].vertices[3]), 680, 1e-2);
  EXPECT_NEAR(screenY(render_.quads[1].vertices[0]), -200, 1e-2);
  Debug_flags = 0;
}

// Adds a capture of the console text to the disc world. The sink, Error_halted and the frame hook
// outlive a test, so TearDown puts them back.
class ErrorScreenTest : public world_test::DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    console().clear();
    hh::console::setSink([](const char* text) { console() += text; });
    Error_halted = false;
  }
  void TearDown() override {
    hh::console::setSink(nullptr);
    Error_halted = false;
    Error_screen_frame_hook = nullptr;
    DiscWorldTest::TearDown();
  }
  // Static so that the sink, a lambda without captures, can reach the text; it lasts from test to
  // test, which is why SetUp clears it.
  static std::string& console() {
    static std::string text;
    return text;
  }
};

TEST_F(ErrorScreenTest, TheStopLogsItsLinesOnceAndTheWaitEndsWithStart) {
  mkdisc::PvrTexture panel;
  panel.width = panel.height = 256;
  panel.data = mkdisc::encodeVq(std::vector<uint32_t>(256 * 256, 0xFFFFFFFF), 256, 256, 0);
  disc.addFile("kz6_fix_256x256.pvr", mkdisc::writePvr(panel));
  world([] {
    struct Stopped {};
    static int frames = 0;
    // Error_halt goes on drawing frames and doesn't return, so the hook throws in the fifth to get
    // out; the local type tells this exit from other exceptions.
    Error_screen_frame_hook = [] {
      if (++frames == 5) throw Stopped{};
    };
    EXPECT_THROW(Error_halt(15, 16, "COIN ERROR", nullptr), Stopped);
    EXPECT_EQ(shell_test::countLogged("COIN ERROR"), 1);
    EXPECT_EQ(frames, 5);
    // Whoever runs the program learns it in one line, and the run has failed.
    EXPECT_EQ(console(), "kz6: the game halted: COIN ERROR\n");
    EXPECT_TRUE(Error_halted);

    // The stop's line is in the text layer, and drawn.
    EXPECT_EQ(Fix_cells[Fix_index(15, 16)] & 0xFF, 'C');
    // One character per cell: ten characters from column 15 put the last R at 15 + 9 = 24.
    EXPECT_EQ(Fix_cells[Fix_index(24, 16)] & 0xFF, 'R');
    EXPECT_GT(Fix_quads(), 0);

    frames = 0;
    Fix_cells[Fix_index(30, 3)] = 0x1234;  // the game's own text
    // The checks sit in the hook because the error screen is up just while Error_wait runs. START,
    // pressed here in frame 4, ends the wait.
    Error_screen_frame_hook = [] {
      if (++frames == 4) Port_input[0].held |= 0x8000;
      EXPECT_EQ(Fix_cells[Fix_index(4, 16)] & 0xFF, 'O');
      EXPECT_EQ(Fix_cells[Fix_index(4, 17)] & 0xFF, 'p');
      EXPECT_EQ(Fix_cells[Fix_index(4, 29)] & 0xFF, 'P') << "the prompt";
      EXPECT_EQ(Fix_cells[Fix_index(30, 3)], kFixEmpty);
    };
    console().clear();
    Error_wait(4, 16, "OBJSET ERROR ", "pvr_ETC.bin");
    EXPECT_EQ(console(), "") << "the wait goes on: nothing has failed";
    EXPECT_EQ(frames, 4) << "it returns in the frame START shows";
    EXPECT_EQ(Fix_cells[Fix_index(30, 3)], 0x1234) << "the game's text comes back";
    EXPECT_EQ(shell_test::countLogged("PRESS 1P START BUTTON TO CONTINUE"), 1);
    EXPECT_EQ(shell_test::countLogged("pvr_ETC.bin"), 1);

    // The stage panel: five quads from the text layer's page.
    Text_layer_list_init();
    Stage_panel_flag = 1;
    // Starts the draw count again from 0, so that the error screens' draws are not counted with
    // the panel's five.
    Draw_layer_frame_clear();
    Stage_panel_draw();
    EXPECT_EQ(Frame_draw_calls, 5u);
    Stage_panel_flag = 0;
  });
}

}  // namespace

namespace {

// The debug pause through the kit's pad: with switch 0x100 the debug key
// (logical button 11) starts it, the frame repeats without the ring, and a
// fresh START lets one frame run.
bool gKeyDown = false, gStartDown = false;
int gPausedFrames = 0;

// The pad's buttons follow gKeyDown and gStartDown. Logical buttons go through gPlayer1Input's
// mapping each time the pad is asked, so the test doesn't depend on which physical buttons are
// mapped.
class DebugPauseWorldTest : public world_test::DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    gKeyDown = gStartDown = false;
    PadSource pad;
    pad.buttonDown = [](int physical) {
      return (gKeyDown && physical == gPlayer1Input.getPhysicalButton(11)) ||
             (gStartDown && physical == gPlayer1Input.getPhysicalButton(kLogicalStart));
    };
    setPadSource(pad);
  }
  void TearDown() override {
    Debug_pause_frame_hook = nullptr;
    hh::console::setGpi(0);
    DiscWorldTest::TearDown();
  }
};

TEST_F(DebugPauseWorldTest, TheDebugKeyHoldsTheFrameUntilStart) {
  world([] {
    Pal_init();
    Credit_reset();
    Game_Work.cabinet = 0;
    Mode_state_byte = 0;
    Demo_state = 0;
    Debug_flags_sync();
    Debug_state_reset();
    struct Stuck {};
    // One frame of the shell, so that the kit's pad carries the buttons.
    auto frame = [] {
      // Drawing first lets the shell sample the pad, and Pad_read then takes the sample in. A flag
      // has to change before frame() for the next Debug_pause_serve to see it.
      Frame_draw();
      Pad_read();
    };
    frame();
    gKeyDown = true;
    frame();
    Debug_pause_serve();
    EXPECT_FALSE(Debug_paused()) << "without switch 0x100 the key does nothing";

    gKeyDown = false;
    frame();
    hh::console::setGpi(0x100);
    gKeyDown = true;
    frame();
    gPausedFrames = 0;
    Debug_pause_frame_hook = [] {
      if (++gPausedFrames == 20) gStartDown = true;
      // Debug_pause_serve repeats frames until one may run; the throw turns a pause that doesn't
      // end into a failed test instead of a hang.
      if (gPausedFrames > 100) throw Stuck{};
    };
    const uint16_t head = Frame_counter;
    EXPECT_NO_THROW(Debug_pause_serve());
    // Returning doesn't end the pause: one frame may run, and the pause still holds.
    EXPECT_TRUE(Debug_paused());
    EXPECT_EQ(gPausedFrames, 21) << "the held frame repeated until START (the shell samples it a frame later)";
    EXPECT_EQ(Frame_counter, head);
    EXPECT_LT(Pal_fade_offset[0], 0) << "darkened";
    EXPECT_NE(shell_test::countLogged("Debug_pause : ports 1"), 0);

    // START held: the pause goes on, a frame every 16.
    gPausedFrames = 0;
    Debug_pause_frame_hook = [] {
      if (++gPausedFrames > 100) throw Stuck{};
    };
    EXPECT_NO_THROW(Debug_pause_serve());
    // gStartDown is still true from the hook above. 15 repeats and the one frame then let through
    // make the 16.
    EXPECT_EQ(gPausedFrames, 15);
    Debug_pause_frame_hook = nullptr;
  });
}

}  // namespace

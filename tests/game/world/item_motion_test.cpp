// The items' movement as tables of hand-worked cases: the bounce off level
// ground and off a 45-degree slope, the float's bounce inside the view, the
// sway in water and the rolling frame and spin.
#include <gtest/gtest.h>

#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/world/item.h"
#include "game/world/item_forms.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::art;
using world_test::ItemTest;
using world_test::kLevel;
using world_test::kOnGround;

class ItemMotionTest : public ItemTest {
 protected:
  // A president (form 29: bounce class 0, factor 64, gravity -0xC000) placed
  // at (x, y) in the air with velocity (vx, vy), ready for one behaviour call.
  static TASK* president(int16_t x, int16_t y, int32_t vx, int32_t vy) {
    TASK* t = item(28, 0, x, y);
    frame();
    Pos_init(t->posLink, &Map_frame, x, y);
    t->posLink->vx = vx;
    t->posLink->vy = vy;
    t->drawFlags &= static_cast<uint8_t>(~kOnGround);
    Pos_update(t);
    return t;
  }
};

TEST_F(ItemMotionTest, ABounceOffASlopeMirrorsTheVelocityAtItsLine) {
  // A 45-degree slope rising to the right (surface angle 96) at cells 32-40.
  setLayer(0, art({".. .. .. .. 60 .. ..", "## ## ## ## ## ## ##"}), 0, 0);
  struct Case {
    const char* what;
    int32_t vx, vy;
    int32_t wantX, wantY;
  };
  // S = Sine_Table[96] = 181, C = Sine_Table[160] = -181; X and Y are the
  // saved velocity (after gravity) >> 8, times the factor 64. Then
  // D = ((X >> 8) * S - (Y >> 8) * C) >> 8, vx = 2 * D * S - X,
  // vy = -2 * D * C - Y, a component of at most 0xBFFF cut, and friction
  // takes vx >> 3 as the item lands.
  const Case cases[] = {
      // Saved (0, -0x4C000): Y = -0x13000, D = -215, vx = -77830, vy = -6:
      // thrown back down the slope, to the left.
      {"falling straight down", 0, -0x40000, -77830 + 9729, 0},
      // Saved (0x40000, -0x4C000): X = 0x10000, D = (46336 - 55024) >> 8 =
      // -34, vx = -12308 - 65536 = -77844, vy = -12308 + 77824 = 65516.
      {"falling down and to the right", 0x40000, -0x40000, -77844 + 9731, 65516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* t = president(36, 14, c.vx, c.vy);
    Item_bounce(t);
    EXPECT_EQ(Item_work(t)->contact >> 8, 96);
    EXPECT_EQ(t->posLink->vx, c.wantX);
    EXPECT_EQ(t->posLink->vy, c.wantY);
    Task_kill(t);
  }
}

TEST_F(ItemMotionTest, AFloatingItemTurnsSixteenPixelsInsideTheViewEdges) {
  View.visibleLeft = 0, View.visibleRight = 320, View.visibleBottom = 0, View.visibleTop = 240;
  Stage_flags |= kStageTime;  // the play time runs
  struct Case {
    const char* what;
    int16_t sx, sy;  // the item's place in the view
    int32_t vx, vy;
    int32_t wantX, wantY;
  };
  // A medal's box is (-8, -4, 16, 24): it turns at x > 296, x < 24, y > 204
  // and y < 20. The speed first eases 1/8 of the way toward 4 px per frame.
  const Case cases[] = {
      {"past the right edge", 297, 100, 0x20000, 0, -0x24000, 0x8000},
      {"at the right edge", 296, 100, 0x20000, 0, 0x24000, 0x8000},
      {"past the left edge", 23, 100, -0x20000, 0, 0x24000, 0x8000},
      {"at the left edge", 24, 100, -0x20000, 0, -0x24000, 0x8000},
      {"past the top", 100, 205, 0, 0x20000, 0x8000, -0x24000},
      {"past the bottom", 100, 19, 0, -0x20000, 0x8000, 0x24000},
      {"moving away from the right edge", 300, 100, -0x20000, 0, -0x24000, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* t = item(31, 3);
    frame();
    Pos_init(t->posLink, &Map_frame, c.sx, c.sy);
    Pos_update(t);
    t->message[1] = 0;  // no camera-relative place kept yet
    t->posLink->vx = c.vx;
    t->posLink->vy = c.vy;
    Item_float(t);
    EXPECT_EQ(t->posLink->vx, c.wantX);
    EXPECT_EQ(t->posLink->vy, c.wantY);
    // With no lifetime left the item drifts on through the edge.
    Item_work(t)->lifetime = 0;
    t->message[1] = 0;
    Pos_init(t->posLink, &Map_frame, c.sx, c.sy);
    Pos_update(t);
    t->posLink->vx = c.vx;
    t->posLink->vy = c.vy;
    Item_float(t);
    EXPECT_EQ(t->posLink->vx, c.vx + ((c.vx < 0 ? -0x40000 : 0x40000) - c.vx) / 8);
    Task_kill(t);
  }
}

TEST_F(ItemMotionTest, InWaterTheFallHalvesAndTheSidewaysSpeedSwaysWithThePhase) {
  Scroll_state.scrollFlags = 8;
  struct Case {
    uint16_t phase;  // before the call; it gains 0x800
    int32_t wantX;
  };
  // vx = 0x20000, so vx >> 9 = 256; a = |phase| >> 8 picks S and C:
  // t = (-(S + C) * 256) >> 8, vx += (C + S) * t.
  const Case cases[] = {
      {0xF800, 0x10000},  // a 0: S 0, C 256: t = -256, vx halves
      {0x3800, 0x10000},  // a 64: S 256, C 0: the same
      {0x1800, 28},       // a 32: S = C = 181: t = -362, vx += -131044
      {0x5800, 0x20000},  // a 96: S 181, C -181: t = 0, no change
      {0x7800, 0x10000},  // a 128 (phase -0x8000): S 0, C -256: t = 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    TASK* t = item(31, 0, 100, 200);  // a medal, gravity -0xA000
    frame();
    t->drawFlags &= static_cast<uint8_t>(~kOnGround);
    Item_work(t)->phase = c.phase;
    t->posLink->vx = 0x20000;
    t->posLink->vy = 0;
    Item_fall(t);
    EXPECT_EQ(Item_work(t)->phase, static_cast<uint16_t>(c.phase + 0x800));
    EXPECT_EQ(t->posLink->vx, c.wantX);
    EXPECT_EQ(t->posLink->vy, -0x5000);
    Task_kill(t);
  }
  Scroll_state.scrollFlags = 0;
}

TEST_F(ItemMotionTest, TheRollingFrameFollowsThePhaseAndTheSpinTheSpeed) {
  struct Case {
    const char* what;
    bool ground, mirrored;
    int16_t spin;
    uint16_t phase;
    int32_t speed;
    int n;
    int16_t wantSpin;
    uint16_t wantPhase;
    uint8_t wantFrame;
  };
  const Case cases[] = {
      // spin += ((speed >> 5) - spin) >> 1: halfway to 0x1000.
      {"on the ground", true, false, 0, 0x1000, 0x20000, 16, 0x800, 0x1800, 1},
      {"in the air the spin stays", false, false, 0x300, 0xFF00, 0x20000, 16, 0x300, 0x0200, 0},
      // Mirrored, the frame counts from 0x8000 - phase.
      {"mirrored", false, true, 0x1000, 0x1000, 0, 16, 0x1000, 0x2000, 6},
      {"mirrored past half a turn", false, true, 0x1000, 0x9000, 0, 30, 0x1000, 0xA000, 26},
      // d = -0x800 - 0x100 = -0x900; spin = 0x100 + (-0x900 >> 1) = -0x380.
      {"rolling left", true, false, 0x100, 0x1000, -0x10000, 30, -0x380, 0x0C80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* t = item(52, 1);  // an apple, static: nothing but the call moves it
    frame();
    t->drawFlags = static_cast<uint8_t>((c.ground ? kOnGround : 0) | (c.mirrored ? 1 : 0));
    ITEM_WORK* w = Item_work(t);
    w->spin = c.spin;
    w->rollPhase = c.phase;
    Item_roll_frame(t, c.speed, c.n);
    EXPECT_EQ(w->spin, c.wantSpin);
    EXPECT_EQ(w->rollPhase, c.wantPhase);
    EXPECT_EQ(w->value1, c.wantFrame);
    Task_kill(t);
  }
}

}  // namespace

// Damage smoke and the small effects: the manager's states and puff
// schedule, the zoomed spread, the keep flag, the smoke chain's arc, the dig
// pieces and the touchdown smoke's screen test.
#include "game/world/smokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::art;
using world_test::ItemTest;
using world_test::kLevel;
using world_test::px;
using world_test::setLayer;

class SmokeTest : public ItemTest {
 protected:
  static TASK* wreck(int16_t hp, int16_t x = 160, int16_t y = 100) {
    TASK* p = Task_make(&Object_Parent, world_test::noStep, 0, "tank");
    Obj_set_pos(p, x, y);
    Pos_update(p);
    p->hitPoints = hp;
    return p;
  }
  static std::vector<TASK*> named(const char* name) {
    std::vector<TASK*> v;
    for (TASK* r : core_test::ringFromHead())
      if (r->name && std::string(r->name) == name) v.push_back(r);
    return v;
  }
  // The frames of the next n in which small and big puffs appeared.
  struct Puffs {
    std::vector<int> small, big;
  };
  static Puffs watch(int n) {
    Puffs p;
    for (int f = 1; f <= n; ++f) {
      const size_t s = named("DAMAGE_SMOKEs_TASK").size(), b = named("DAMAGE_SMOKEb_TASK").size();
      frame();
      if (named("DAMAGE_SMOKEs_TASK").size() > s) p.small.push_back(f);
      if (named("DAMAGE_SMOKEb_TASK").size() > b) p.big.push_back(f);
    }
    return p;
  }
};

TEST_F(SmokeTest, TheManagerSmokesLightlyBelowHalfAndHeavilyBelowAQuarter) {
  TASK* tank = wreck(100);
  Damsmk_start(tank, 16);
  Puffs p = watch(20);
  EXPECT_TRUE(p.small.empty() && p.big.empty());
  tank->hitPoints = 50;
  frame();  // the wait state sees it; light from the next frame
  p = watch(16);
  EXPECT_EQ(p.small.size(), 2u);
  EXPECT_TRUE(p.big.empty());
  tank->hitPoints = 25;
  frame();
  p = watch(32);
  // Heavy: a big puff every 16 counts, a small one at the other multiples of 4.
  EXPECT_EQ(p.big.size(), 2u);
  EXPECT_EQ(p.small.size(), 6u);
  for (int f : p.big)
    for (int s : p.small) EXPECT_NE(f, s);
}

TEST_F(SmokeTest, APuffRisesFromTheBoxAndAZoomedParentHalvesTheSpread) {
  TASK* tank = wreck(100);
  tank->zoomX = 128;
  Damsmk_start(tank, 0);
  frame();
  tank->hitPoints = 1;
  // Each puff where it first shows: placed, then one sway of at most 2 pixels.
  std::set<TaskRef> seen;
  int lo = 1000, hi = -1000;
  for (int f = 0; f < 200; ++f) {
    frame();
    for (TASK* puff : named("DAMAGE_SMOKEs_TASK")) {
      if (!seen.insert(Task_ref(puff)).second) continue;
      const int dx = Int16of(puff->posLink->absX) - 160;
      lo = std::min(lo, dx);
      hi = std::max(hi, dx);
      EXPECT_EQ(puff->zoomX, 128);
    }
  }
  EXPECT_GE(lo, -16 - 3);  // −31..+32 at half size, plus the sway
  EXPECT_LE(hi, 16 + 3);
  EXPECT_LT(lo, 0);
  EXPECT_GT(hi, 0);
}

TEST_F(SmokeTest, AMarkEndsTheManagerUnlessItKeeps) {
  TASK* a = wreck(100);
  TASK* b = wreck(100);
  const TaskRef ma = Task_ref(Damsmk_start(a, 0)), mb = Task_ref(Damsmk_start_flag(b, 0));
  frame();
  a->drawFlags2 |= 0x80;
  b->drawFlags2 |= 0x80;
  frame();
  frame();
  EXPECT_FALSE(Task_from(ma));
  EXPECT_TRUE(Task_from(mb));
}

TEST_F(SmokeTest, TheSmokeChainArcsAndCountZeroShowsOnePuff) {
  TASK* rocket = wreck(1, 100, 100);
  Smoke_3x4_start(rocket, px(16), px(8), 3);
  for (int f = 0; f < 12; ++f) frame();
  std::vector<std::pair<int, int>> at;
  for (TASK* p : named("smoke_3x4_task"))
    at.emplace_back(Int16of(p->posLink->absX) - 100, Int16of(p->posLink->absY) - 100);
  std::sort(at.begin(), at.end());
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 0}, {16, 8}, {32, 12}, {48, 12}}));
  for (TASK* p : named("smoke_3x4_task")) Task_kill(p);
  Smoke_3x4_start(rocket, px(16), px(8), 0);
  for (int f = 0; f < 12; ++f) frame();
  EXPECT_EQ(named("smoke_3x4_task").size(), 1u);
}

TEST_F(SmokeTest, ADigPieceEndsWhenItTouchesTheGroundTouchdownSmokeOffTheView) {
  setLayer(0, art({kLevel}), 0, 0);
  TASK* piece = Task_make(&Object_Parent, DigGeoEffect, 48, "DigGeoEffect");
  piece->message[1] = 1;
  Obj_set_pos(piece, 100, 40);
  const TaskRef ref = Task_ref(piece);
  frame();
  ASSERT_TRUE(Task_from(ref));
  EXPECT_EQ(Pal_node(piece->palSlot).palette, 4336);
  EXPECT_EQ(piece->zoomX, 192);
  int frames = 1;
  while (Task_from(ref) && frames < 200) {
    frame();
    ++frames;
  }
  EXPECT_LT(frames, 200);
  EXPECT_GT(frames, 3);

  const uint16_t before = Task_free_count;
  TASK* sand = Task_make(&Object_Parent, PLY_SAND_L_TASK, 0, "PLY_SAND_L_TASK");
  Obj_set_pos(sand, 160, 900);
  TASK* smoke = Task_make(&Object_Parent, TOUCHDOWN_SMOKE_TASK, 0, "TOUCHDOWN_SMOKE_TASK");
  Obj_set_pos(smoke, 160, 900);
  frame();
  EXPECT_EQ(Task_free_count, before - 1);
  EXPECT_TRUE(Task_alive(sand));
}

}  // namespace

// The cannon's shells on their own, fired from a stand-in vehicle: their
// direction, the firing vehicle's speed, the screen's edge and a ceiling.
#include "game/vehicle/tank_shell.h"

#include <gtest/gtest.h>

#include <string>

#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

class TankShellTest : public VehicleTest {
 protected:
  // A vehicle at (x, y) with the velocity, facing left when mirrored; fires
  // a shell of the kind along the level; the shell.
  TASK* fire(int16_t x, int16_t y, uint8_t kind, bool left = false, int32_t vx = 0) {
    TASK* v = mover(px(x), px(y), "vehicle");
    v->step = [](TASK* t) { Pos_update(t); };
    if (left) v->drawFlags |= 1;
    v->posLink->vx = vx;
    Pos_update(v);
    Tank_cannon_fire(v, kind, left ? -28 : 28, 20, 0, 8, -1);
    for (TASK* c = v->next; c && c->depth > v->depth; c = c->next)
      if (c->step == PTNK_SHELL_TASK || c->step == PTNK_HARD_SHELL_TASK) return c;
    return nullptr;
  }
  // The shell after n frames: its speed and how it ended.
  struct Flight {
    int32_t vx, vy;
    bool burst;
    bool alive;
  };
  Flight fly(TASK* shell, int frames) {
    const TaskRef ref = Task_ref(shell);
    Flight f{};
    for (int i = 0; i < frames && Vehicle_linked(ref); ++i) {
      frame();
      if (!Vehicle_linked(ref)) break;
      const char* s = Vehicle_step_of(shell);
      if (s && std::string(s) == "Shell_burst") f.burst = true;
      if (!f.burst) {
        f.vx = shell->posLink->vx;
        f.vy = shell->posLink->vy;
      }
    }
    f.alive = Vehicle_linked(ref) != nullptr;
    return f;
  }
};

TEST_F(TankShellTest, ALeftFacingTanksShellFliesTowardMinusXOnTheLevel) {
  const Flight right = fly(fire(160, 60, kBombNormalShell), 1);
  const Flight left = fly(fire(160, 60, kBombNormalShell, true), 1);
  EXPECT_GT(right.vx, px(10));
  EXPECT_EQ(left.vx, -right.vx);
  EXPECT_EQ(left.vy, right.vy);
}

TEST_F(TankShellTest, TheMovingTanksSpeedCarriesTheNormalShellOnly) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool faster;
  } cases[] = {{"normal", kBombNormalShell, true}, {"hard", kBombHardShell, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Flight still = fly(fire(100, 60, c.kind), 1);
    const Flight moving = fly(fire(100, 140, c.kind, false, px(3)), 1);
    EXPECT_EQ(moving.vx > still.vx, c.faster);
    if (!c.faster) {
      EXPECT_EQ(moving.vx, still.vx);
    }
  }
}

TEST_F(TankShellTest, AShellLeavingTheScreenEndsWithoutABurst) {
  const Flight f = fly(fire(290, 100, kBombHardShell), 20);
  EXPECT_FALSE(f.alive);
  EXPECT_FALSE(f.burst);
}

TEST_F(TankShellTest, AShellStrikingACeilingBurstsMirroredVertically) {
  std::string ceiling, row;
  for (int col = 0; col < 60; ++col) ceiling += "## ";
  world_test::setLayer(0, art({ceiling.c_str()}), 0, 9);
  TASK* shell = fire(100, 51, kBombNormalShell);
  const Flight f = fly(shell, 10);
  EXPECT_TRUE(f.burst);
  EXPECT_TRUE(shell->drawFlags & 2) << "the explosion upside down";
  EXPECT_EQ(shell->bankNumber, 23);
}

}  // namespace

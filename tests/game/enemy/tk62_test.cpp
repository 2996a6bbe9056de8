// The paratroopers (ids 0x28, 0x29) under a camera at (1000, 0) over the
// flat floor: the bazooka turning towards a player below and firing down,
// turning only towards the horizontal for a player above, a step every
// fourth frame; the parachute's hit killing the paratrooper with its damage
// type and dropping away; the layer a paratrooper lands on; the facing and
// the soldier it lands as.
#include <algorithm>

#include "game/enemy/bazooka.h"
#include "game/enemy_vehicle/tk61.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;
constexpr int16_t kFloor = 8;

class Tk62Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK61_WORK* w(TASK* t) { return Task_work<TK61_WORK>(t); }
  static TASK* paratrooper(uint16_t id, int16_t sx, int16_t y, uint8_t column = 0) {
    TASK* t = spawnId(id, static_cast<int16_t>(kCamX + sx), y, {0, 0, 1, 0, 0});
    t->levelColumn = column;
    return t;
  }
  static TASK* chuteOf(TASK* t) {
    for (TASK* c : live("Tk61_Para_Task"))
      if (c->parent == t) return c;
    return nullptr;
  }
  bool until(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  static int16_t y(const TASK* t) { return Int16of(t->posLink->absY); }
};

TEST_F(Tk62Test, APlayerStraightBelowTurnsTheBazookaDownAndGetsAShellStraightDown) {
  playerAt(0, kCamX + 160, kFloor);
  TASK* t = paratrooper(0x28, 160, 220);
  ASSERT_TRUE(until(t, "Tk62_firing", 120));
  step();
  EXPECT_EQ(w(t)->elevation, 8);
  EXPECT_EQ(t->anime.number, 77u);
  ASSERT_EQ(live("Tk61_Canon_Task").size(), 1u);
  TASK* shell = live("Tk61_Canon_Task").front();
  EXPECT_EQ(Task_work<enemy::BAZOOKA_SHELL_WORK>(shell)->aim, 12);
  step();
  EXPECT_EQ(shell->posLink->vx, 0);
  EXPECT_LT(shell->posLink->vy, 0);
  // The parachute fires with it, one priority below.
  TASK* c = chuteOf(t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->anime.number, 30u);
  EXPECT_EQ(c->drawPriority, t->drawPriority - 1);
}

TEST_F(Tk62Test, APlayerAboveOnlyTurnsTheBazookaToItsSidesHorizontalAStepEveryFourthFrame) {
  // Up to the right: towards 16, which takes 64 frames from 0; no shell.
  playerAt(0, kCamX + 260, 700);
  TASK* t = paratrooper(0x28, 160, 420);
  std::vector<uint32_t> changes;
  uint8_t last = w(t)->elevation;
  for (int f = 0; f < 90; ++f) {
    step();
    if (w(t)->elevation != last) changes.push_back(Frame_counter);
    last = w(t)->elevation;
  }
  EXPECT_EQ(last, 16);
  ASSERT_EQ(changes.size(), 16u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 4u);
  EXPECT_LE(changes.back() - changes.front() + 4, 64u);
  EXPECT_EQ(madeCount("Tk61_Canon_Task"), 0);
  // Up to the left: back towards 0, still no shell.
  playerAt(0, kCamX + 60, 700);
  run(70);
  EXPECT_EQ(state(t), "Tk62_sinking");
  EXPECT_EQ(w(t)->elevation, 0);
  EXPECT_EQ(madeCount("Tk61_Canon_Task"), 0);
}

TEST_F(Tk62Test, AHitOnTheParachuteKillsTheParatrooperWithItsTypeAndDropsItAway) {
  TASK* t = paratrooper(0x28, 200, 220);
  step();
  TASK* c = chuteOf(t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hitPoints, 20);
  // Only the parachute's box, 48-64 px above the paratrooper.
  TASK* a = attacker(kCamX + 200, 0, {-4, -4, 8, 8}, 3, 30, 2, 1);
  uint8_t killedWith = 0;
  const TaskRef r = Task_ref(t);
  for (int f = 0; f < 20 && !killedWith; ++f) {
    a->posLink->y = Px(y(t) + 56);
    step();
    if (alive(r) && (t->drawFlags2 & 0x80)) killedWith = t->hitStrength;
  }
  EXPECT_EQ(killedWith, 3);
  Task_kill(a);
  run(3);
  EXPECT_EQ(t->objectId, 0x0c) << "a dying soldier";
  EXPECT_EQ(madeCount("Tk61_Drop_Bzkr_Task"), 1);
  EXPECT_EQ(c->anime.number, 36u) << "dropping away";
  EXPECT_EQ(c->hitDef, nullptr);
  EXPECT_EQ(c->drawFlags2 & 0x08, 0x08);
}

TEST_F(Tk62Test, Id0x29SinksThroughALayerOneFloorAnd0x28LandsOnIt) {
  // Layer 1's floor at cell row 12 (its top at 104), over the layer-0 floor.
  world_test::setLayerCells(0, 0, 0, 400, 20, [](int, int r) -> uint16_t { return r == 0 ? 5 : r == 12 ? 0x4005 : 0; });
  for (const auto& [id, top] : {std::pair<uint16_t, int16_t>{0x28, 104}, {0x29, kFloor}}) {
    SCOPED_TRACE(id);
    TASK* t = paratrooper(id, 200, 220);
    ASSERT_TRUE(until(t, "Tk62_touch_down", 200));
    EXPECT_EQ(y(t), top);
    Task_kill(t);
    run(2);
  }
}

TEST_F(Tk62Test, ALandedParatrooperFacesByItsBazookaAndFightsOnAsASoldierOfSixteenDirections) {
  struct Row {
    int16_t dx;  // the player, level with the ground, from the paratrooper
    bool right;
  };
  for (const Row& r : {Row{100, true}, Row{-100, false}}) {
    SCOPED_TRACE(r.dx);
    playerAt(0, static_cast<int16_t>(kCamX + 160 + r.dx), kFloor);
    TASK* t = paratrooper(0x28, 160, 120);
    ASSERT_TRUE(until(t, "Tk62_touch_down", 200));
    EXPECT_EQ(w(t)->elevation >= 9, r.right) << int{w(t)->elevation};
    run(2);
    EXPECT_EQ((t->drawFlags & 1) != 0, r.right);
    ASSERT_NE(chuteOf(t), nullptr);
    EXPECT_EQ(chuteOf(t)->anime.number, 35u) << "collapsing";
    ASSERT_TRUE(until(t, "Tk61_stand", 40));
    EXPECT_EQ((t->drawFlags & 1) != 0, r.right) << "touch-down's facing holds";
    EXPECT_EQ(w(t)->aimMask, 0xF0);
    EXPECT_EQ(w(t)->aimBias, 8);
    EXPECT_EQ(t->bankNumber, 80);
    run(10);
    EXPECT_TRUE(live("Tk61_Para_Task").empty()) << "the parachute has collapsed and gone";
    Task_kill(t);
    run(2);
  }
}

}  // namespace
}  // namespace enemy_test

// The allied bazooka soldier (OuenBaz_Up_Task): the jump in from below the
// view, the volleys at the view's top centre that lower an enemy's hit
// points and never a player's (a shell of damage 1, where the design's 0
// would hurt nothing), the edges where it never aims, the turn-about of a
// barrel past the vertical, the timing of a volley of two, and its deaths.
#include "game/later_enemy/ouen_baz.h"

#include <algorithm>

#include "game/enemy/bazooka.h"
#include "tests/game/enemy/ally_fixture.h"

namespace enemy_test {
namespace {

using later_enemy::OuenBaz_Up_Task;
using later_enemy::OUENBAZ_WORK;

class OuenBazTest : public AllyTest {
 protected:
  static OUENBAZ_WORK* w(TASK* t) { return Task_work<OUENBAZ_WORK>(t); }
  static TASK* ally(int16_t sx, int16_t facing, uint8_t column = 0) {
    return reinforce(OuenBaz_Up_Task, "OuenBaz_Up_Task", static_cast<int16_t>(kAllyCamX + sx), {1, facing}, column);
  }
};

TEST_F(OuenBazTest, ItJumpsInFromBelowTheViewAndLands) {
  playerAt(0, kAllyCamX + 60, kAllyFloor);
  TASK* t = ally(200, 1);
  const TaskRef ref = Task_ref(t);
  step();
  ASSERT_TRUE(alive(ref));
  EXPECT_EQ(y(t), -32) << "just below the view";
  EXPECT_TRUE(facesRight(t));
  EXPECT_EQ(t->hitDef->sideFlags, 1) << "on the players' side";
  int16_t top = -32;
  for (int f = 0; f < 80 && state(t) != "OuenBaz_landing"; ++f) {
    step();
    top = std::max(top, y(t));
  }
  EXPECT_EQ(state(t), "OuenBaz_landing");
  EXPECT_GT(top, 40) << "up through the floor and down onto it";
  EXPECT_EQ(y(t), kAllyFloor);
  ASSERT_TRUE(until(t, "OuenBaz_idle", 20));
}

TEST_F(OuenBazTest, ItsVolleysAtTheTopCentreLowerAnEnemysHitPointsAndNeverAPlayers) {
  // Straight below the top centre, with a player in the shells' way.
  playerAt(0, kAllyCamX + 160, 120);
  Player_Tasks[0].hitPoints = 5;
  TASK* e = testEnemy(kAllyCamX + 160, 200);
  TASK* t = ally(160, 1);
  run(300);
  const int shells = madeCount("OuenBaz_Canon_Task");
  EXPECT_GE(shells, 2);
  EXPECT_EQ(e->hitPoints, 100 - shells) << "each shell hurts it by 1";
  EXPECT_EQ(Player_Tasks[0].hitPoints, 5);
  for (TASK* s : live("OuenBaz_Canon_Task")) EXPECT_EQ(Task_work<enemy::BAZOOKA_SHELL_WORK>(s)->aim, 4);
  EXPECT_EQ(w(t)->aim, 4) << "straight up";
  EXPECT_GE(madeCount("OuenBaz_Canonsmk_Task"), shells);
}

TEST_F(OuenBazTest, ItNeverAimsWithin16PxOfAnEdgeButCountsItsCooldownDown) {
  struct Row {
    int16_t sx;
    bool aims;
  };
  for (const Row& r : {Row{15, false}, Row{16, true}, Row{304, true}, Row{305, false}}) {
    SCOPED_TRACE(r.sx);
    playerAt(0, kAllyCamX + 160, kAllyFloor);
    TASK* t = ally(r.sx, r.sx < 160);
    bool aimed = false;
    for (int f = 0; f < 150; ++f) {
      step();
      aimed |= state(t) == "OuenBaz_aim";
    }
    EXPECT_EQ(aimed, r.aims);
    if (!r.aims) {
      EXPECT_EQ(w(t)->cooldown, 0);
    }
    Task_kill_children(t);
    Task_kill(t);
    run(2);
  }
}

TEST_F(OuenBazTest, WithNoPlayerInPlayItStaysIdle) {
  TASK* t = ally(200, 0);
  run(200);
  EXPECT_EQ(state(t), "OuenBaz_idle");
  EXPECT_EQ(madeCount("OuenBaz_Canon_Task"), 0);
}

TEST_F(OuenBazTest, ABarrelPastTheVerticalComesDownOnTheOtherSideAndItTurnsAbout) {
  // Facing left at screen x 60: the top centre lies behind, up to the right.
  playerAt(0, kAllyCamX + 160, kAllyFloor);
  TASK* t = ally(60, 0);
  ASSERT_TRUE(until(t, "OuenBaz_shot", 200));
  EXPECT_EQ(w(t)->aim, 3);
  EXPECT_EQ(w(t)->elevation, 10) << "8 - 3, doubled";
  EXPECT_FALSE(facesRight(t));
  ASSERT_TRUE(until(t, "OuenBaz_lower", 40));
  EXPECT_TRUE(facesRight(t));
  EXPECT_EQ(w(t)->elevation, 6) << "16 - 10";
  ASSERT_TRUE(until(t, "OuenBaz_idle", 60));
  EXPECT_TRUE(facesRight(t));
}

TEST_F(OuenBazTest, AVolleyOfTwoFiresAnIntervalApartAndLowersAnIntervalAfter) {
  // Level column 1: two shots, 3 frames apart.
  playerAt(0, kAllyCamX + 160, kAllyFloor);
  TASK* t = ally(160, 1, 1);
  ASSERT_TRUE(until(t, "OuenBaz_shot", 200));
  const uint32_t first = Frame_counter;
  ASSERT_TRUE(until(t, "OuenBaz_lower", 40));
  const uint32_t lowered = Frame_counter;
  std::vector<uint32_t> shots;
  for (const Made& m : made())
    if (m.name == "OuenBaz_Canon_Task") shots.push_back(m.frame - first);
  EXPECT_EQ(shots, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(lowered - first, 6u);
}

TEST_F(OuenBazTest, KilledItDropsItsBazookaAndVanishesOrDiesAsASoldierByTheHitsKind) {
  struct Row {
    uint16_t type;
    bool dies;  // as a soldier; else it vanishes
  };
  for (const Row& r : {Row{0, false}, Row{9, true}}) {
    SCOPED_TRACE(r.type);
    playerAt(0, kAllyCamX + 60, kAllyFloor);
    TASK* t = ally(200, 0);
    ASSERT_TRUE(until(t, "OuenBaz_idle", 100));
    const TaskRef ref = Task_ref(t);
    // An enemy attack: side 1.
    TASK* a = attacker(kAllyCamX + 200, kAllyFloor + 16, {-4, -4, 8, 8}, r.type, 5, 1, 1, 0);
    if (r.type == 0) Task_work<Attacker>(a)->def.hitEffect = 0;
    run(4);
    Task_kill(a);
    EXPECT_EQ(madeCount("OuenBaz_Drop_Bzkr_Task"), 1 + (r.type != 0));
    if (r.dies) {
      ASSERT_TRUE(alive(ref));
      EXPECT_EQ(t->objectId, 0x0c) << "a dying soldier";
      EXPECT_EQ(t->hitDef, nullptr);
    } else {
      EXPECT_FALSE(alive(ref));
    }
    run(60);
  }
}

}  // namespace
}  // namespace enemy_test

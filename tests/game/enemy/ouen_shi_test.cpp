// The allied shield soldier (OuenShi_Up_Task): the jump in and the guard,
// rifle volleys straight up that lower an enemy's hit points and never a
// player's, the bash of an enemy soldier in front (and behind, after a turn)
// that an enemy's shield does not set off, the hit of damage type 1 that
// changes nothing, the shield whose breaking kills him with its type and
// flies off in two bounces and 30 blinking frames, the item-carrying death,
// and the mends: damage 1 for the bash and the bullet, sparks ended by their
// screen position, the timer's floor.
#include "game/later_enemy/ouen_shi.h"

#include <algorithm>
#include <climits>

#include "tests/game/enemy/ally_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

class OuenShiTest : public AllyTest {
 protected:
  static OUENSHI_WORK* w(TASK* t) { return Task_work<OUENSHI_WORK>(t); }
  static TASK* ally(int16_t sx, int16_t facing, int16_t item = 0, uint8_t column = 0) {
    return reinforce(OuenShi_Up_Task, "OuenShi_Up_Task", static_cast<int16_t>(kAllyCamX + sx), {0, facing, item},
                     column);
  }
  static TASK* shieldOf(TASK* t) { return Task_from(w(t)->shield); }
  // Guarding at screen x 200, facing left.
  TASK* guarding(int16_t item = 0) {
    TASK* t = ally(200, 0, item);
    EXPECT_TRUE(until(t, "OuenShi_guard", 120));
    step();
    return t;
  }
};

TEST_F(OuenShiTest, HeJumpsInGuardsAndFiresVolleysStraightUpThatHurtOnlyTheEnemy) {
  playerAt(0, kAllyCamX + 200, 100);
  Player_Tasks[0].hitPoints = 5;
  TASK* e = testEnemy(kAllyCamX + 198, 200);
  TASK* t = ally(200, 0);
  step();
  EXPECT_EQ(y(t), -32);
  ASSERT_NE(shieldOf(t), nullptr);
  EXPECT_EQ(shieldOf(t)->hitPoints, 150) << "the shield's table, difficulty 3";
  ASSERT_TRUE(until(t, "OuenShi_guard", 120));
  step();
  EXPECT_EQ(y(t), kAllyFloor);
  EXPECT_EQ(madeCount("OuenShi_Hand_Task"), 1);
  ASSERT_TRUE(until(t, "OuenShi_volley", 200));
  ASSERT_TRUE(until(t, "OuenShi_lower", 200));
  const int bullets = madeCount("OuenShi_Gun_U_Task");
  EXPECT_EQ(bullets, 3) << "three shots a volley";
  EXPECT_EQ(madeCount("OuenShi_Guneff_U_Task"), bullets);
  run(40);
  EXPECT_EQ(e->hitPoints, 100 - bullets) << "each bullet hurts it by 1";
  EXPECT_EQ(Player_Tasks[0].hitPoints, 5);
  EXPECT_GE(madeCount("OuenShi_Gun_U_Task"), bullets);
}

TEST_F(OuenShiTest, HeBashesAnEnemySoldierInFrontOrBehindButNotAnEnemyShield) {
  static const HIT_DEF kEnemyShield{8, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
  struct Row {
    int16_t dx;
    const HIT_DEF* body;
    bool bashes, turns;
  };
  const Row rows[] = {
      {-20, &kTestEnemyBody, true, false}, {30, &kTestEnemyBody, true, true}, {-20, &kEnemyShield, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dx);
    TASK* t = guarding();
    ASSERT_FALSE(facesRight(t));
    TASK* e = testEnemy(static_cast<int16_t>(x(t) + r.dx), kAllyFloor, r.body);
    std::vector<std::string> seen;
    for (int f = 0; f < 80; ++f) {
      step();
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
    }
    auto has = [&](const char* s) { return std::find(seen.begin(), seen.end(), s) != seen.end(); };
    EXPECT_EQ(has("OuenShi_bash_swing"), r.bashes);
    EXPECT_EQ(has("OuenShi_turn"), r.turns);
    if (r.bashes) {
      EXPECT_LT(e->hitPoints, 100) << "the swing's strikes hurt";
    } else {
      EXPECT_EQ(e->hitPoints, 100);
    }
    if (r.turns) {
      EXPECT_TRUE(facesRight(t));
    }
    Task_kill(e);
    Task_kill_children(t);
    Task_kill(t);
    run(3);
  }
}

TEST_F(OuenShiTest, AHitOfTypeOneOnHisBodyChangesNothing) {
  TASK* t = guarding();
  TASK* a = attacker(x(t), kAllyFloor + 16, {-2, -2, 4, 4}, 1, 0, 1, 1, 0);
  run(10);
  Task_kill(a);
  run(2);
  EXPECT_EQ(t->drawFlags2 & 0x80, 0);
  EXPECT_EQ(t->hitPoints, 1);
  EXPECT_NE(state(t), "OuenShi_death");
  EXPECT_NE(state(t), "OuenShi_flinch");
}

TEST_F(OuenShiTest, TheShieldsBreakKillsHimWithItsTypeAndItFliesOffInTwoBouncesThenBlinks) {
  TASK* t = guarding();
  TASK* shield = shieldOf(t);
  ASSERT_NE(shield, nullptr);
  const TaskRef sref = Task_ref(shield);
  // An enemy attack on the shield's box in front of him, type 9.
  TASK* a = attacker(static_cast<int16_t>(x(t) - 20), kAllyFloor + 20, {-2, -2, 4, 4}, 9, 500, 1, 1, 0);
  for (int f = 0; f < 10 && !(w(t)->flags & kShiShieldBroke); ++f) step();
  Task_kill(a);
  ASSERT_TRUE(w(t)->flags & kShiShieldBroke);
  EXPECT_EQ(w(t)->deathType, 9);
  step();
  EXPECT_TRUE(t->drawFlags2 & 0x80) << "killed in his next frame";
  run(2);
  EXPECT_EQ(t->objectId, 0x0c) << "a dying soldier";
  // The shield: up, two landings, then 30 blinking frames and gone.
  int landings = 0, blinking = 0;
  bool wasDown = false;
  uint32_t flying = 0;
  for (int f = 0; f < 300 && alive(sref); ++f) {
    step();
    if (!alive(sref)) break;
    flying = shield->anime.number;
    const bool down = shield->drawFlags & 0x80;
    landings += down && !wasDown;
    wasDown = down;
    blinking += (shield->drawFlags2 & 0x08) != 0;
  }
  EXPECT_FALSE(alive(sref));
  EXPECT_EQ(landings, 2);
  EXPECT_EQ(blinking, 30);
  EXPECT_EQ(flying, 45u);
}

TEST_F(OuenShiTest, KilledWithTypeZeroHeVanishesAndHisShieldFliesOff) {
  TASK* t = guarding();
  const TaskRef ref = Task_ref(t), sref = Task_ref(shieldOf(t));
  TASK* a = attacker(x(t) + 4, kAllyFloor + 16, {-2, -2, 4, 4}, 0, 5, 1, 1, 0);
  Task_work<Attacker>(a)->def.hitEffect = 0;
  ASSERT_GE(runUntil([&] { return !alive(ref); }, 10), 0);
  Task_kill(a);
  // The shield saw him killed before he vanished: it flies off, holding no
  // damage box, and ends.
  TASK* shield = Task_from(sref);
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(shield->hitDef, nullptr);
  EXPECT_GE(runUntil([&] { return !alive(sref); }, 200), 0);
}

TEST_F(OuenShiTest, CarryingAnItemHeReleasesItAndGoesOffWithIt) {
  TASK* t = guarding(23);
  EXPECT_EQ(Pal_node(t->palSlot).palette, 967);
  // The item itself is the world's: recorded, not run.
  watch([&] {
    for (TASK* i : live("Item_Task")) Task_kill(i);
  });
  TASK* a = attacker(x(t) + 4, kAllyFloor + 16, {-2, -2, 4, 4}, 6, 5, 1, 1, 0);
  run(4);
  Task_kill(a);
  const std::vector<enemy::EnemyEvent> items = events(enemy::EnemyEvent::kItem);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].words[0], 23);
  EXPECT_EQ(items[0].words[6], 0xFFFF);
  EXPECT_EQ(madeCount("OuenShi_Item_Bomb_Task"), 1);
  EXPECT_EQ(t->bankNumber, 25);
  EXPECT_EQ(t->anime.number, 92u);
  EXPECT_EQ(Pal_node(t->palSlot).palette, 927);
  TASK* bomb = live("OuenShi_Item_Bomb_Task").front();
  EXPECT_EQ(bomb->bankNumber, 23);
  EXPECT_EQ(Pal_node(bomb->palSlot).palette, 525);
  EXPECT_EQ(bomb->anime.number, 14u);
}

TEST_F(OuenShiTest, ASparkPastScreenX320LivesItsAnimationOnTheMap) {
  // A wall above him at map x 1200 and up: the bullet's wall spark.
  world_test::setLayerCells(0, 0, 0, 400, 20, [](int, int r) -> uint16_t {
    return r == 0 ? 92 - 88 : r >= 12 ? 5 : 0;
  });
  playerAt(0, kAllyCamX + 60, kAllyFloor);
  TASK* t = ally(200, 0);
  ASSERT_TRUE(until(t, "OuenShi_shot", 300));
  int sparkFrames = 0;
  for (int f = 0; f < 40; ++f) {
    step();
    for (TASK* b : live("OuenShi_Gun_U_Task")) sparkFrames += b->bankNumber == 24;
  }
  EXPECT_GE(sparkFrames, 4) << "each spark plays its frames";
}

TEST_F(OuenShiTest, HisTimerStopsAt32768BelowAndTheRifleStillFires) {
  TASK* t = guarding();
  w(t)->timer = INT16_MIN + 2;
  run(5);
  EXPECT_EQ(w(t)->timer, INT16_MIN);
  playerAt(0, kAllyCamX + 60, kAllyFloor);
  EXPECT_TRUE(until(t, "OuenShi_volley", 5));
}

}  // namespace
}  // namespace enemy_test

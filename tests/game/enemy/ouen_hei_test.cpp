// The support soldiers (id 0x84) and their weapons: each kind's bank,
// animations and burst; the kinds refused (past the table, and kind 6 with
// its bank no stage lists); a level column of no walking speed; the +x
// walker that walks on when the camera has left it 8-15 px behind its stop,
// and the -x one that never does; the +x walker left of the view walking in
// (a mend); a wall that stops a walker for good; the
// weapons' shots that lower an enemy's hit points and never a player's; the
// grenade's arc by its range probes; the machine gun's spread; the dropped
// rifle's bounces; the shield that kills its soldier with its type; the
// test shot of the debug list, which hits the players; and the mends (a
// pose past the shield's seven, a test arc past the four).
#include "game/later_enemy/ouen_hei.h"

#include <algorithm>
#include <cmath>

#include "game/later_enemy/ouen_common.h"
#include "game/world/debug_spawn.h"
#include "tests/game/enemy/ally_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

class OuenHeiTest : public AllyTest {
 protected:
  void SetUp() override {
    AllyTest::SetUp();
    Ouen_hei_reset_notes();
  }
  static OUEN_HEI_WORK* w(TASK* t) { return Task_work<OUEN_HEI_WORK>(t); }
  // A support soldier spawned by id: kind, stop, hit points, burst,
  // direction.
  static TASK* support(int16_t kind, int16_t sx, int16_t stop, int16_t direction = 0, int16_t burst = 0,
                       uint8_t column = 0) {
    TASK* t = spawnId(0x84, static_cast<int16_t>(kAllyCamX + sx), kAllyFloor, {kind, stop, 10, burst, direction, 0});
    t->levelColumn = column;
    return t;
  }
  void discard(TASK* t) {
    if (t->step != Task_idle) {
      Task_kill_children(t);
      Task_kill(t);
    }
    run(2);
  }
};

TEST_F(OuenHeiTest, EachKindTakesItsBankAnimationsAndBurst) {
  struct Row {
    int16_t kind;
    uint16_t bank, palette;
    uint32_t hop, walk;
    uint8_t burst;
    bool shield;
  };
  const Row rows[] = {{0, 25, 526, 182, 180, 1, false}, {1, 77, 568, 67, 68, 1, true},   {2, 77, 568, 67, 68, 1, true},
                      {3, 91, 159, 52, 50, 1, false},   {4, 92, 2202, 26, 27, 3, false}, {5, 90, 479, 2, 5, 3, false},
                      {7, 25, 526, 185, 185, 1, false}, {8, 25, 526, 182, 180, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    TASK* t = support(r.kind, 20, 200);
    step();
    EXPECT_EQ(t->bankNumber, r.bank);
    EXPECT_EQ(Pal_node(t->slotList[0]).palette, r.palette);
    EXPECT_EQ(t->anime.number, r.hop);
    EXPECT_EQ(w(t)->burst, r.burst);
    EXPECT_EQ(t->hitPoints, r.shield ? 1 : 10) << "a shield soldier has 1 whatever word 2 says";
    EXPECT_EQ(!live("Ouen_T65_Shield_Task").empty(), r.shield);
    EXPECT_TRUE(t->drawFlags & 1) << "left of the centre: towards +x";
    EXPECT_EQ(t->groundSpeed, 0x60000);
    ASSERT_TRUE(until(t, "Ouen_hei_walk", 60));
    step();
    EXPECT_EQ(t->anime.number, r.walk);
    ASSERT_NE(t->hitDef, nullptr) << "its animations bind its damage box";
    EXPECT_EQ(t->hitDef->sideFlags, 1);
    if (r.kind == 4) {
      EXPECT_EQ(t->slotsHeld, 2);
    }
    if (r.kind == 5) {
      EXPECT_EQ(Pal_node(t->flashSlot).palette, 2739);
    }
    discard(t);
  }
}

TEST_F(OuenHeiTest, AKindPastTheTableOrOfTheMissingBankIsRefusedAndLoggedOnce) {
  for (int16_t kind : {9, -1, 6, 6, 12}) {
    TASK* t = support(kind, 100, 200);
    const TaskRef r = Task_ref(t);
    step();
    EXPECT_FALSE(alive(r)) << kind;
  }
  int past = 0, six = 0;
  for (const std::string& l : kz6test::logLines()) {
    past += l.rfind("Ouen_Hei_Task: kind 9 refused", 0) == 0 || l.rfind("Ouen_Hei_Task: kind -1 refused", 0) == 0 ||
            l.rfind("Ouen_Hei_Task: kind 12 refused", 0) == 0;
    six += l.rfind("Ouen_Hei_Task: kind 6 refused", 0) == 0;
  }
  EXPECT_EQ(past, 1);
  EXPECT_EQ(six, 1);
  EXPECT_EQ(kz6test::logged("OBJSET ERROR"), false);
}

TEST_F(OuenHeiTest, InALevelColumnOfNoWalkingSpeedItHopsInAndOnlyStands) {
  TASK* t = support(7, 250, 100, 0, 0, 4);
  std::vector<std::string> seen;
  for (int f = 0; f < 200; ++f) {
    step();
    if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Ouen_hei_hop", "Ouen_hei_stand"}));
  EXPECT_TRUE(t->drawFlags & 1) << "standing still it faces +x";
}

TEST_F(OuenHeiTest, APlusXWalkerWalksOnWhenTheCameraHasLeftIt8To15PxBehindItsStop) {
  TASK* t = support(7, 20, 100, 2);
  ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
  step();
  const int16_t stood = sx(t);
  EXPECT_GE(stood, 100);
  const int16_t resume = w(t)->resume;
  EXPECT_GE(100 - resume, 8);
  EXPECT_LE(100 - resume, 15);
  // The camera moves on a pixel a frame until it walks.
  int16_t cam = kAllyCamX;
  for (int f = 0; f < 40 && state(t) == "Ouen_hei_stand"; ++f) {
    camera(++cam, 0);
    step();
  }
  EXPECT_EQ(state(t), "Ouen_hei_walk");
  EXPECT_EQ(sx(t), resume) << "walks on where its screen x reaches the resume point";
  // A -x walker never walks again once it stood.
  TASK* u = support(7, 300, 200, 1);
  ASSERT_TRUE(until(u, "Ouen_hei_stand", 120));
  for (int f = 0; f < 60; ++f) {
    camera(--cam, 0);
    step();
    EXPECT_NE(state(u), "Ouen_hei_walk");
  }
}

// Left behind the view's left edge (the camera moved on while it hopped in),
// a +x walker walks in to its stop: the arm gunner's steps come from his
// walk's animation, which stopping at once every frame never reached.
TEST_F(OuenHeiTest, APlusXWalkerLeftOfTheViewWalksInToItsStop) {
  for (int16_t kind : {7, 5}) {
    SCOPED_TRACE(kind);
    TASK* t = support(kind, -24, 60, 2);
    ASSERT_TRUE(until(t, "Ouen_hei_stand", 300));
    EXPECT_GE(sx(t), 60);
    discard(t);
  }
}

TEST_F(OuenHeiTest, AWallStopsAWalkerForGood) {
  world_test::setLayerCells(0, 0, 0, 400, 20, [](int c, int r) -> uint16_t {
    return r == 0 ? 92 - 88 : c == (kAllyCamX + 120) / 8 ? 5 : 0;
  });
  TASK* t = support(7, 20, 250, 2);
  ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
  EXPECT_EQ(w(t)->stop, 0);
  EXPECT_LT(x(t), kAllyCamX + 120);
  int16_t cam = kAllyCamX;
  for (int f = 0; f < 60; ++f) {
    camera(++cam, 0);
    step();
    EXPECT_NE(state(t), "Ouen_hei_walk");
  }
}

TEST_F(OuenHeiTest, TheWeaponsShotsLowerAnEnemysHitPointsAndNeverAPlayers) {
  struct Row {
    int16_t kind;
    const char* shot;
  };
  for (const Row& r : {Row{1, "Ouen_T65_Tama_Task"}, Row{3, "Ouen_T206_Tama_Task"}, Row{4, "Ouen_T331_Tama_Task"},
                       Row{5, "Ouen_T331_Tama_Task"}, Row{0, "Ouen_Grenade_Task"}}) {
    SCOPED_TRACE(r.kind);
    // Facing +x from screen x 60 to its stop at 100; the enemy ahead, a
    // player between.
    static const HIT_DEF kTall{6, 2, nullptr, 0, 0, {-16, 0, 32, 128}, nullptr};
    playerAt(0, kAllyCamX + 130, kAllyFloor);
    Player_Tasks[0].hitPoints = 5;
    TASK* e = testEnemy(kAllyCamX + 190, kAllyFloor, &kTall);
    TASK* t = support(r.kind, 60, 100, 2);
    run(220);
    EXPECT_GE(madeCount(r.shot), 1);
    EXPECT_LT(e->hitPoints, 100);
    EXPECT_EQ(Player_Tasks[0].hitPoints, 5);
    Task_kill(e);
    discard(t);
    playerOut(0);
  }
}

TEST_F(OuenHeiTest, TheGrenadeTakesTheArcOfItsRangeProbeOrARandomOne) {
  // A narrow enemy: only the probe over it answers.
  static const HIT_DEF kNarrow{6, 2, nullptr, 0, 0, {-2, 0, 4, 30}, nullptr};
  struct Row {
    int16_t dx, dy;  // the enemy from the thrower
    int arc;
  };
  // The last: low enough for the thrower's probe, below the grenade's (32 px
  // higher): a random arc, Rand_range(4) of 0x8000 being 2.
  // The view low enough for the lowest enemy to be on the screen's rows.
  camera(kAllyCamX, -100);
  for (const Row& r : {Row{40, 0, 1}, Row{20, 0, 0}, Row{100, 0, 3}, Row{60, -47, 2}}) {
    SCOPED_TRACE(r.dx);
    TASK* t = support(0, 60, 100, 2);
    ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
    step();
    TASK* e = testEnemy(static_cast<int16_t>(x(t) + r.dx), static_cast<int16_t>(y(t) + r.dy), &kNarrow);
    listRand(std::vector<uint16_t>(24, 0x8000));
    ASSERT_GE(runUntil([&] { return !live("Ouen_Grenade_Task").empty(); }, 200), 0);
    TASK* g = live("Ouen_Grenade_Task").front();
    const OuenArc arc = Ouen_grenade_arc(r.arc);
    EXPECT_EQ(g->posLink->vx, arc.vx) << "thrown towards +x";
    Task_kill(e);
    Task_kill(g);
    discard(t);
  }
}

TEST_F(OuenHeiTest, AMachineGunBurstOfEightFansOut) {
  testEnemy(kAllyCamX + 250, kAllyFloor);
  support(4, 60, 100, 2, 8);
  // Each bullet's angle from the horizontal (256ths of a turn) as it leaves.
  std::vector<int> angles;
  size_t looked = 0;
  for (int f = 0; f < 400 && angles.size() < 8; ++f) {
    step();
    for (; looked < made().size(); ++looked) {
      if (made()[looked].name != "Ouen_T331_Tama_Task") continue;
      const TASK* b = Task_from(made()[looked].ref);
      ASSERT_NE(b, nullptr);
      const double a = std::atan2(b->posLink->vy, b->posLink->vx) * 128 / 3.14159265358979;
      angles.push_back(static_cast<int>(std::lround(a)));
    }
  }
  EXPECT_EQ(angles, (std::vector<int>{0, 3, 0, -3, 0, 2, 0, -2}));
}

TEST_F(OuenHeiTest, ADeadRiflemanDropsARifleThatBouncesAtHalfSpeedUntilABounceWouldBe125PxOrLess) {
  TASK* t = support(3, 160, 100, 1);
  ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
  attacker(x(t), kAllyFloor + 16, {-4, -4, 8, 8}, 6, 50, 1, 1, 0);
  ASSERT_GE(runUntil([&] { return !live("Ouen_T206_Rifle_Task").empty(); }, 20), 0);
  TASK* rifle = live("Ouen_T206_Rifle_Task").front();
  EXPECT_EQ(rifle->posLink->vy, 0x48000 - 0xA000);
  EXPECT_EQ(rifle->bankNumber, 91);
  const TaskRef r = Task_ref(rifle);
  // At each landing: up again at half the speed it landed with, until half
  // would be 1.25 px a frame or less, when it ends in the next frame.
  int bounces = 0;
  int32_t last = 0;
  for (int f = 0; f < 300 && alive(r); ++f) {
    const bool down = rifle->drawFlags & 0x80;
    const int32_t landing = rifle->posLink->vy;
    step();
    if (!down) continue;
    last = std::abs(landing) / 2;
    if (last <= 0x13FFF) {
      step();
      break;
    }
    ++bounces;
    EXPECT_EQ(rifle->posLink->vy, last - 0xA000);
  }
  EXPECT_FALSE(alive(r));
  EXPECT_GE(bounces, 1);
  EXPECT_LE(last, 0x13FFF);
}

TEST_F(OuenHeiTest, TheShieldsBreakKillsItsSoldierWithItsTypeAndItFliesOffTowardsPlusX) {
  TASK* t = support(1, 200, 100, 1);
  ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
  TASK* shield = live("Ouen_T65_Shield_Task").front();
  ASSERT_NE(shield->hitDef, nullptr);
  EXPECT_EQ(shield->hitDef->key, 8);
  const TaskRef sref = Task_ref(shield);
  TASK* a = attacker(static_cast<int16_t>(x(t) - 12), kAllyFloor + 20, {-2, -2, 4, 4}, 9, 5, 1, 1, 0);
  ASSERT_GE(runUntil([&] { return shield->hitDef == nullptr; }, 10), 0);
  Task_kill(a);
  EXPECT_EQ(w(t)->lastHit, 9);
  run(3);
  EXPECT_EQ(t->objectId, 0x0c) << "dying as a soldier";
  ASSERT_TRUE(alive(sref));
  EXPECT_GT(shield->posLink->vx, 0);
  EXPECT_EQ(shield->anime.number, 84u);
}

TEST_F(OuenHeiTest, APosePastTheShieldsSevenKeepsItsAnimationLoggedOnce) {
  TASK* t = support(1, 200, 100, 1);
  ASSERT_TRUE(until(t, "Ouen_hei_stand", 120));
  run(3);
  TASK* shield = live("Ouen_T65_Shield_Task").front();
  const uint32_t before = shield->anime.number;
  EXPECT_EQ(before, 82u) << "pose 0 while standing";
  for (uint8_t pose : {7, 9, 7}) {
    w(t)->vars[0] = pose;
    step();
    EXPECT_EQ(shield->anime.number, before);
  }
  int n = 0;
  for (const std::string& l : kz6test::logLines()) n += l.find("Ouen_T65_Shield_Task: bank 77 has no shield pose") == 0;
  EXPECT_EQ(n, 1);
}

TEST_F(OuenHeiTest, TheDebugListsTestShotHitsThePlayersAndTakesTheLastArcPastTheFour) {
  EXPECT_EQ(Debug_enemy_task(97), Ouen_Korosu_Tama_Task);
  EXPECT_EQ(Debug_enemy_task(96), Ouen_Hei_Task);
  // Its bullet (kind 0) from the left half flies +x into a player.
  playerAt(0, kAllyCamX + 140, kAllyFloor);
  Player_Tasks[0].hitPoints = 5;
  TASK* e = testEnemy(kAllyCamX + 120, kAllyFloor);
  TASK* b = Task_make(&Object_Parent, Ouen_Korosu_Tama_Task, 0, "Ouen_Korosu_Tama_Task");
  Pos_init(b->posLink, &Map_frame, kAllyCamX + 100, kAllyFloor + 16);
  Task_work<OUEN_KOROSU_WORK>(b)->speed = 256;
  run(60);
  EXPECT_EQ(Player_Tasks[0].hitPoints, 4);
  EXPECT_EQ(e->hitPoints, 100) << "it passes the enemy";
  // A grenade of arc row 10 takes row 3, logged once.
  for (int k = 0; k < 2; ++k) {
    TASK* g = Task_make(&Object_Parent, Ouen_Korosu_Tama_Task, 0, "Ouen_Korosu_Tama_Task");
    Pos_init(g->posLink, &Map_frame, kAllyCamX + 200, kAllyFloor + 16);
    *Task_work<OUEN_KOROSU_WORK>(g) = OUEN_KOROSU_WORK{1, 256, 10, 0, 0};
    step();
    EXPECT_EQ(Task_work<OUEN_KOROSU_WORK>(g)->gravity, -0x3333);
  }
  int n = 0;
  for (const std::string& l : kz6test::logLines()) n += l.find("Ouen_Korosu_Tama_Task: arc row 10 out of range") == 0;
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace enemy_test

// The Ogro on foot (ids 0x79, 0xaf) under a camera at (1000, -100), the
// floor 108 px up the view: its facing
// at spawn; the walk until 16 px inside the view in the weak modes; the
// re-pick every 81 frames, ties to player 1; the spit window at the view's
// edges; the walk down drops of 64 px but not 72; the vault over a wall; the
// hop back and the back step by mode; and the hunter, which keeps its target
// while that record lives, re-picks through its box, walks off towards the
// nearer edge when it finds none, and takes no reused record for its target.
#include "game/alien/ogro.h"

#include "game/alien/ally_stand_in.h"
#include "game/core/random.h"
#include "game/vehicle/ride.h"
#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000, kCamY = -100;

// An ally of the players (side flags 1) for the hunter to hunt.
const HIT_DEF kAllyBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
void allyStep(TASK* t) { Hit_regist(t); }

class OgroTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, kCamY);
  }
  static OGRO_WORK* ow(TASK* t) { return Task_work<OGRO_WORK>(t); }
  // An Ogro at screen (sx, y) with its 13 words: facing left unless word 0
  // is 0, mode m, no entry, idling, variant v, palette 0, range 2, the
  // defaults' ricochet, mode 4's range 64, mark 100, no larvae.
  TASK* ogro(int16_t sx, int16_t m, int16_t v = 0, int16_t facing = 1, uint16_t id = 0x79, int16_t y = 8) {
    return spawnId(id, static_cast<int16_t>(kCamX + sx), y, {facing, m, 0, 0, v, 0, 2, 4096, 1792, 64, 100, 32, 0});
  }
  // Every random draw odd from now on: no leap, and a wander's coin stands.
  void oddDraws() {
    listRand(std::vector<uint16_t>(24, 1));
    watch([] { listRand(std::vector<uint16_t>(24, 1)); });
  }
  static TASK* ally(int16_t sx) {
    TASK* a = Task_make(&Object_Parent, allyStep, 0, "ally");
    Pos_init(a->posLink, &Map_frame, static_cast<int16_t>(kCamX + sx), 8);
    a->hitDef = &kAllyBody;
    a->hitPoints = 10;
    return a;
  }
};

TEST_F(OgroTest, FacesRightOnlyForWordZeroOfZero) {
  for (int16_t facing : {0, 1, -1, 7}) {
    SCOPED_TRACE(facing);
    TASK* t = ogro(200, 1, 2, facing);
    step();
    EXPECT_EQ(alien::facesRight(t), facing == 0);
    Task_kill(t);
    run(1);
  }
}

TEST_F(OgroTest, TheWeakModesWalkInUntilSixteenPixelsInsideTheView) {
  // No target: only the walk in moves them (mode 2 wanders about anyway).
  struct Row {
    int16_t mode;
    bool walksIn;
  };
  for (const Row& r : {Row{0, true}, Row{1, true}, Row{3, false}, Row{4, false}}) {
    SCOPED_TRACE(r.mode);
    oddDraws();
    TASK* t = ogro(350, r.mode, 2);
    run(60);
    if (r.walksIn) {
      EXPECT_LE(sx(t), 304);
      EXPECT_GE(sx(t), 300) << "it stops once inside";
    } else {
      EXPECT_EQ(sx(t), 350) << "a strong Ogro needs no walk in";
    }
    Task_kill(t);
    run(1);
  }
}

TEST_F(OgroTest, ItPicksTheNearerPlayerAgainEvery81FramesAndPlayerOneOnATie) {
  oddDraws();
  // Mode 1 with an unknown variant: no attack, walks within 150.
  playerAt(0, kCamX + 160, 8);
  playerAt(1, kCamX + 240, 8);
  TASK* t = ogro(200, 1, 2);
  step();
  EXPECT_EQ(ow(t)->target, Task_ref(&Player_Tasks[0])) << "40 px either way: player 1";
  playerAt(1, kCamX + 230, 8);
  int frame = 0;
  while (ow(t)->target != Task_ref(&Player_Tasks[1]) && frame < 200) {
    step();
    ++frame;
  }
  EXPECT_EQ(frame, 81);
}

TEST_F(OgroTest, ItSpitsOnlyWhileItsScreenXIsWithinFourPixelsLeftOfTheViewToItsRightEdge) {
  struct Row {
    int16_t sx;
    int16_t facing;
    bool spits;
  };
  for (const Row& r : {Row{320, 1, true}, Row{321, 1, false}, Row{-4, 0, true}, Row{-5, 0, false}}) {
    SCOPED_TRACE(r.sx);
    oddDraws();
    const int16_t ahead = r.facing ? -100 : 100;
    playerAt(0, static_cast<int16_t>(kCamX + r.sx + ahead), 8);
    TASK* t = ogro(r.sx, 0, 0, r.facing);
    step();
    step();
    EXPECT_EQ(state(t) == "Ogro_spit", r.spits) << state(t);
    Task_kill(t);
    playerOut(0);
    run(1);
  }
}

TEST_F(OgroTest, ItWalksDownADropOf64PxButStopsAtOneOf72) {
  for (int drop : {64, 72}) {
    SCOPED_TRACE(drop);
    // A ledge from x = 1,200 on at the drop's height, the floor left of it.
    const int rows = drop / 8 + 1;
    world_test::setLayerCells(0, 0, 0, 400, rows,
                              [rows](int c, int r) -> uint16_t { return (c >= 150 ? r < rows : r == 0) ? 5 : 0; });
    oddDraws();
    playerAt(0, kCamX + 0, 8);
    TASK* t = ogro(280, 1, 2, 1, 0x79, static_cast<int16_t>(drop + 8));
    run(120);
    if (drop == 64) {
      EXPECT_LT(my(t), 20) << "down on the floor";
    } else {
      EXPECT_EQ(my(t), drop + 8) << "still on the ledge, at its edge";
      EXPECT_EQ(sx(t), 200);
    }
    Task_kill(t);
    playerOut(0);
    run(1);
  }
}

TEST_F(OgroTest, AWallInItsWalkIsVaulted) {
  // A wall 32 px high and 16 wide at x = 1,100-1,116.
  world_test::setLayerCells(0, 0, 0, 400, 6,
                            [](int c, int r) -> uint16_t { return r == 0 || (c >= 137 && c < 139 && r <= 4) ? 5 : 0; });
  oddDraws();
  playerAt(0, kCamX - 200, 8);
  TASK* t = ogro(180, 1, 2);
  const std::vector<std::string> seen = states(t, 200);
  EXPECT_TRUE(inOrder(seen, {"Ogro_walk", "Ogro_vault"})) << joined(seen);
  EXPECT_LT(mx(t), 1100) << "over the wall";
  EXPECT_LT(my(t), 20);
}

TEST_F(OgroTest, ATargetCloseInFrontMakesMode0HopBackAndTheOtherModesStepBack) {
  struct Row {
    int16_t mode;
    int16_t sx;
    int16_t ahead;
    std::string wanted;
  };
  const Row rows[] = {
      {0, 200, 40, "Ogro_hop_back"},
      {0, 200, 70, ""},  // beyond its window of 64
      {0, 280, 40, ""},  // no room behind: within 50 px of the view's edge at its back
      {1, 200, 30, "Ogro_back_step"},
      {1, 200, 40, ""},  // beyond the back step's window of 32
      {1, 290, 30, ""},  // no room behind either
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode * 1000 + r.ahead);
    oddDraws();
    playerAt(0, static_cast<int16_t>(kCamX + r.sx - r.ahead), 8);
    TASK* t = ogro(r.sx, r.mode, 2);
    const std::vector<std::string> seen = states(t, 3);
    const bool backs = has(seen, "Ogro_hop_back") || has(seen, "Ogro_back_step");
    if (r.wanted.empty())
      EXPECT_FALSE(backs) << joined(seen);
    else
      EXPECT_TRUE(has(seen, r.wanted)) << joined(seen);
    for (TASK* k : live("Ogro_Larva_Task")) Task_kill(k);
    Task_kill(t);
    playerOut(0);
    run(1);
  }
}

TEST_F(OgroTest, TheHunterKeepsItsTargetWhileItLivesThenRePicksAndWalksOffWithNone) {
  oddDraws();
  TASK* a = ally(120);
  TASK* b = ally(150);
  TASK* t = ogro(200, 1, 2, 1, 0xaf);
  run(3);
  const TaskRef first = ow(t)->target;
  ASSERT_TRUE(first == Task_ref(a) || first == Task_ref(b)) << "an ally, not a player";
  TASK* other = first == Task_ref(a) ? b : a;
  run(20);
  EXPECT_EQ(ow(t)->target, first) << "kept while it lives";
  Task_kill(Task_from(first));
  run(3);
  EXPECT_EQ(ow(t)->target, Task_ref(other)) << "the next one its box finds";
  Task_kill(other);
  const std::vector<std::string> seen = states(t, 30);
  EXPECT_TRUE(has(seen, "Ogro_walk_off")) << joined(seen);
  EXPECT_EQ(ow(t)->target, kNoTask);
  // Screen x 200 is the right half: it turns and walks off to the right.
  run(10);
  EXPECT_TRUE(alien::facesRight(t));
  EXPECT_TRUE(ow(t)->flags & 0x02);
}

TEST_F(OgroTest, TheHunterTakesNoPlayerNorAPlayersVehicleBodyButTheStandInOfTheAllies) {
  oddDraws();
  // Player 1 in play beside it, and a body of the players' side that player
  // 2 rides as its vehicle.
  playerAt(0, kCamX + 170, 8);
  TASK* body = ally(140);
  vehicle::PCHR_RIDE* ride = vehicle::Pchr_ride_record(1);
  const vehicle::PCHR_RIDE saved = *ride;
  ride->holder = 1;
  ride->body = Task_ref(body);
  for (bool standIn : {false, true}) {
    SCOPED_TRACE(standIn);
    TASK* t = ogro(200, 1, 2, 1, 0xaf);
    // The allies' stand-in (0xea), spawned as the spawn script makes it.
    TASK* a = standIn ? spawnId(alien::kAllyStandInId, kCamX + 120, 8, {}) : nullptr;
    run(3);
    EXPECT_EQ(ow(t)->target, a ? Task_ref(a) : kNoTask);
    if (a) {
      EXPECT_EQ(a->hitDef->sideFlags, 1);
    }
    Task_kill(t);
    if (a) Task_kill(a);
    run(1);
  }
  *ride = saved;
}

TEST_F(OgroTest, AHuntersTargetWhoseRecordIsReusedIsGone) {
  oddDraws();
  TASK* a = ally(120);
  TASK* t = ogro(200, 1, 2, 1, 0xaf);
  run(3);
  ASSERT_EQ(ow(t)->target, Task_ref(a));
  // The ally ends and its record comes back at once as a live task of
  // another kind that nothing can hit.
  Task_kill(a);
  TASK* reused = Task_make(&Object_Parent, soldier_test::noStep, 0, "reused");
  ASSERT_EQ(reused, a) << "the pool hands the same record out again";
  run(3);
  EXPECT_NE(ow(t)->target, Task_ref(reused));
  EXPECT_EQ(ow(t)->target, kNoTask);
}

}  // namespace
}  // namespace alien_test

// The Ogro's deaths and larvae under a camera at (1000, -100): the death
// dispatch by damage type, ground or air, curled, the larvae word and the
// gore setting, with the parts and larvae each makes; the spat larva's arc
// of a fifth of the way, its slide of at most 51 frames and brake of 10,
// neither slower than 0.25 px a frame; its burst 240 frames into its crawl
// or at once when a player is in reach, unhurt while it swells and bursts;
// and the erase request that kills it on the way.
#include "game/alien/ogro.h"
#include "game/world/hits.h"
#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000, kCamY = -100;

class OgroDeathTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, kCamY);
    listRand(std::vector<uint16_t>(24, 1));
    watch([] { listRand(std::vector<uint16_t>(24, 1)); });
  }
  static OGRO_WORK* ow(TASK* t) { return Task_work<OGRO_WORK>(t); }
};

TEST_F(OgroDeathTest, TheDeathByTypeGroundOrAirCurledLarvaeAndGore) {
  struct Row {
    const char* what;
    uint16_t type;  // 25: a kill-all request
    bool air, curled, larvae, goreHidden;
    std::string death;
    int parts, larvaeMade;
    std::string then = "";  // the state its first frame goes on to at once
  };
  const Row rows[] = {
      {"a shot on the ground", 6, false, false, false, false, "Ogro_collapse", 0, 0},
      {"a shot in the air", 6, true, false, false, false, "Ogro_flung", 0, 0},
      {"type 4", 4, false, false, false, false, "Ogro_flung", 0, 0},
      {"curled", 6, false, true, false, false, "Ogro_flung", 0, 0},
      {"fire", 7, false, false, false, false, "Ogro_burn", 0, 0},
      {"fire in the air", 7, true, false, false, false, "Ogro_burn", 0, 0},
      {"fire, gore hidden: charred at once", 7, false, false, false, true, "Ogro_burn", 0, 0, "Ogro_charred"},
      {"an explosion", 9, false, false, false, false, "Ogro_burst", 6, 0},
      {"type 11", 11, false, false, false, false, "Ogro_burst", 6, 0},
      {"a kill-all", 25, false, false, false, false, "Ogro_burst", 6, 0},
      {"the larvae word: whatever killed it", 6, false, false, true, false, "Ogro_burst", 6, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    gore(!r.goreHidden);
    // Mode 1's unknown variant idles; the roll (entry 1) is curled.
    TASK* t = spawnId(0x79, kCamX + 200, r.air ? 200 : 8,
                      {1, 1, static_cast<int16_t>(r.curled ? 1 : 0), 0, 2, 0, 2, 4096, 1792, 64, 100, 32,
                       static_cast<int16_t>(r.larvae ? 1 : 0)});
    run(r.curled ? 4 : 2);
    // A rolling Ogro's point is the ball's centre, above the ground.
    if (!r.curled) {
      ASSERT_EQ(Task_on_ground(t), !r.air);
    }
    TASK* a = nullptr;
    if (r.type == 25)
      Hit_kill_all();
    else
      a = killAt(t, r.type);
    ASSERT_TRUE(until(t, "Ogro_death", 5));
    step();
    EXPECT_EQ(state(t), r.death);
    step();
    EXPECT_EQ(state(t), r.then.empty() ? r.death : r.then);
    if (a) Task_kill(a);
    run(8);
    EXPECT_EQ(madeCount("Ogro_Death_Parts_Task"), r.parts);
    EXPECT_EQ(madeCount("Ogro_Death_Larva_Task"), r.larvaeMade);
    for (const char* name : {"Ogro_Task", "Ogro_Death_Parts_Task", "Ogro_Death_Larva_Task"})
      for (TASK* k : live(name)) Task_kill(k);
    run(1);
    made_.clear();
    seen_.clear();
  }
}

TEST_F(OgroDeathTest, ASpatLarvaArcsAFifthOfTheWaySlidesAndBrakesNeverSlowerThanAQuarterPixel) {
  // Mode 0 spits at a target 140 px ahead.
  playerAt(0, kCamX + 60, 8);
  TASK* t = spawnId(0x79, kCamX + 200, 8, {1, 0, 0, 0, 0, 0, 2, 4096, 1792, 64, 100, 32, 0});
  ASSERT_GE(runUntil([&] { return !live("Ogro_Larva_Task").empty(); }, 60), 0);
  TASK* l = live("Ogro_Larva_Task")[0];
  const int16_t from = mx(l);
  const int16_t way = static_cast<int16_t>(from - (kCamX + 60));
  // Out of its reach from now on.
  playerAt(0, kCamX + 60, 300);
  ASSERT_TRUE(until(l, "Larva_slide", 60));
  EXPECT_NEAR(from - mx(l), way / 5, 4) << "the arc";
  int slide = 0, brake = 0;
  while (state(l) == "Larva_slide") {
    step();
    ++slide;
    EXPECT_LE(l->groundSpeed, -0x4000);
  }
  EXPECT_LE(slide, 51);
  ASSERT_EQ(state(l), "Larva_brake");
  while (state(l) == "Larva_brake") {
    step();
    ++brake;
    EXPECT_LE(l->groundSpeed, -0x4000);
  }
  EXPECT_EQ(brake, 10);
  EXPECT_EQ(state(l), "Larva_crawl_start");
  Task_kill(t);
}

TEST_F(OgroDeathTest, ACrawlingLarvaBurstsAfter240FramesOrAtOnceInReachAndCannotBeKilledThen) {
  for (bool inReach : {false, true}) {
    SCOPED_TRACE(inReach);
    playerAt(0, kCamX + 60, 8);
    TASK* t = spawnId(0x79, kCamX + 200, 8, {1, 0, 0, 0, 0, 0, 2, 4096, 1792, 64, 100, 32, 0});
    ASSERT_GE(runUntil([&] { return !live("Ogro_Larva_Task").empty(); }, 60), 0);
    TASK* l = live("Ogro_Larva_Task")[0];
    Task_kill(t);
    playerAt(0, kCamX + 60, 300);
    ASSERT_TRUE(until(l, "Larva_crawl", 200));
    if (inReach) playerAt(0, mx(l), my(l));
    int crawl = 0;
    while (state(l) == "Larva_crawl") {
      step();
      ++crawl;
    }
    EXPECT_EQ(state(l), "Larva_swell");
    EXPECT_EQ(crawl, inReach ? 1 : 240);
    // Swelling and bursting it takes no hit.
    TASK* a = killAt(l);
    const std::vector<std::string> seen = states(l, 60);
    EXPECT_TRUE(inOrder(seen, {"Larva_swell", "Larva_burst"})) << joined(seen);
    EXPECT_FALSE(has(seen, "Larva_death"));
    Task_kill(a);
    for (TASK* k : live("Ogro_Larva_Task")) Task_kill(k);
    run(1);
  }
}

TEST_F(OgroDeathTest, AnEraseRequestKillsALarvaOnItsWay) {
  for (const char* at : {"Larva_airborne", "Larva_slide", "Larva_crawl"}) {
    SCOPED_TRACE(at);
    playerAt(0, kCamX + 60, 8);
    TASK* t = spawnId(0x79, kCamX + 200, 8, {1, 0, 0, 0, 0, 0, 2, 4096, 1792, 64, 100, 32, 0});
    ASSERT_GE(runUntil([&] { return !live("Ogro_Larva_Task").empty(); }, 60), 0);
    TASK* l = live("Ogro_Larva_Task")[0];
    Task_kill(t);
    playerAt(0, kCamX + 60, 300);
    ASSERT_TRUE(until(l, at, 200));
    Obj_erase_req();
    EXPECT_TRUE(until(l, "Larva_death", 4));
    for (TASK* k : live("Ogro_Larva_Task")) Task_kill(k);
    run(1);
  }
}

}  // namespace
}  // namespace alien_test

// The armed vehicle (ids 0x58-0x5a) and its soldier under a camera at
// (1000, -56) on the harness's floor: the patrol's turn points as a rule
// table and in a patrol from screen x 200 and 100; the cannon's window; a
// stationary vehicle that never drives; the deaths: an explosive kill frees
// no soldier, A and B leave a solid wreck (B's cells with their attribute)
// after one crush, C blows up at last, the item drops once; the mend: the
// wreck bursts when the pool refuses the soldier, or no script lets him out.
// The soldier's three behaviours, the missile that speeds up until it leaves
// the view or is shot down, and the launchers a kill drops by its moment.
#include "game/later_enemy/tk21.h"

#include <algorithm>

#include "game/world/geo_obj.h"
#include "game/world/map_cell.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;
constexpr int16_t kFloor = 8;

class VehicleTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, -56);
  }
  static TK21_WORK* vw(TASK* t) { return Task_work<TK21_WORK>(t); }
  // x is a screen offset and the vehicle stands on the floor. In the tests below word 0 set to 1
  // makes it stationary, word 2 picks the soldier's behaviour, and a nonzero word 4 gives it an
  // item to drop.
  static TASK* vehicle(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), kFloor, words);
  }
  // A killing hit of the players' on the vehicle, of the damage type.
  static TASK* kill(TASK* t, uint16_t type) {
    // The attacker is returned because it lives on after the hit; callers give it two frames to
    // land and then remove it, so that it can't go on to hit the soldier or the wreck.
    return attacker(Int16of(t->posLink->absX), 0, {-8, 0, 16, 40}, type, 9999, 2, 1);
  }
  int crushes() {
    int n = 0;
    // The crush is recognised among the recorded attacks by its box of 64 by 5. The total runs
    // from the start of the test, so callers compare it with an earlier reading.
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack)) n += e.box.w == 64 && e.box.h == 5;
    return n;
  }
  int items() { return static_cast<int>(events(enemy::EnemyEvent::kItem).size()); }
};

TEST(Tk21Rules, APatrolTurnsBackAtItsHalfsLimits) {
  struct Case {
    bool rightHalf, movingRight;
    int32_t sx;
    bool turns;
  };
  // For a view 320 wide the left half's limits are 40 and 144, the right half's 176 and 280, and a
  // vehicle exactly on a limit drives on. The last two rows are past a limit but already heading
  // back: they must not turn, or the vehicle would flip again while still outside.
  const Case cases[] = {
      {false, false, 40, false}, {false, false, 39, true},  {false, true, 144, false}, {false, true, 145, true},
      {true, false, 176, false}, {true, false, 175, true},  {true, true, 280, false},  {true, true, 281, true},
      {false, true, 39, false},  {true, false, 281, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tk21_patrol_turn(c.rightHalf, c.movingRight, c.sx, 0, 320), c.turns)
        << c.rightHalf << c.movingRight << " " << c.sx;
  // Half to twice the normal speed over the first 64 frames.
  const std::pair<uint16_t, int16_t> speeds[] = {{0, 128}, {15, 128}, {16, 256}, {47, 384}, {48, 512}, {900, 512}};
  // The speed rises by 128 every 16 frames: 128 up to frame 15, 256 from 16, 384 from 32, and 512
  // from 48 on, where it stays.
  for (const auto& [c, speed] : speeds) EXPECT_EQ(Tk21_speed_up(c), speed) << c;
}

TEST_F(VehicleTest, APatrolTurnsBackAtItsLimitsFromEitherHalf) {
  struct Row {
    int16_t x;
    int16_t low, high;
  };
  for (const Row& r : {Row{200, 176, 280}, Row{100, 40, 144}}) {
    SCOPED_TRACE(r.x);
    // Nobody in play: no volley, no rev; only the patrol.
    TASK* t = vehicle(kVehicleAId, r.x, {0, 0, 0, 0, 0, 0});
    std::set<int16_t> turns;
    // Long enough to meet both limits. A set keeps one entry per turning point, so a size of 2
    // also shows that repeated turns happen at the same two places.
    for (int f = 0; f < 3000; ++f) {
      const std::string before = state(t);
      step();
      if (state(t) == "Tk21_reverse" && before != "Tk21_reverse") turns.insert(sx(t));
    }
    ASSERT_EQ(turns.size(), 2u) << "at one point on each side";
    // The turn comes on the first pixel past the limit, so from screen x 200 the points are 175
    // and 281.
    EXPECT_EQ(*turns.begin(), r.low - 1);
    EXPECT_EQ(*turns.rbegin(), r.high + 1);
    Task_kill(t);
    run(1);
  }
}

TEST_F(VehicleTest, TheCannonFiresOnlyBetweenScreenX16And288) {
  struct Row {
    int16_t x;
    bool fires;
  };
  // Both ends belong to the window: 16 and 288 fire, 15 and 289 do not. The vehicles are
  // stationary, so each is tested at exactly its own x for the full 400 frames.
  const Row rows[] = {{10, false}, {15, false}, {16, true}, {160, true}, {288, true}, {289, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    playerAt(0, kCamX + 160, kFloor);
    const int before = madeCount("Tk21_Canon_Task");
    TASK* t = vehicle(kVehicleAId, r.x, {1, 0, 0, 0, 0, 0});
    run(400);
    EXPECT_EQ(madeCount("Tk21_Canon_Task") > before, r.fires);
    EXPECT_EQ(sx(t), r.x) << "a stationary vehicle never drives";
    Task_kill(t);
    run(1);
  }
}

TEST_F(VehicleTest, AStationaryVehicleHaltsRevsAndFiresButNeverDrives) {
  playerAt(0, kCamX + 120, kFloor);
  TASK* t = vehicle(kVehicleCId, 200, {1, 0, 0, 0, 0, 0});
  const std::vector<std::string> seen = states(t, 2000);
  EXPECT_FALSE(has(seen, "Tk21_drive")) << joined(seen);
  EXPECT_FALSE(has(seen, "Tk21_accelerate"));
  EXPECT_TRUE(has(seen, "Tk21_halt"));
  EXPECT_TRUE(has(seen, "Tk21_rev"));
  EXPECT_TRUE(has(seen, "Tk21_shot"));
  EXPECT_EQ(sx(t), 200);
  EXPECT_GE(madeCount("Tk21_Suna_Task"), 2) << "the rev kicks up sand";
}

TEST_F(VehicleTest, EachVariantDiesItsWay) {
  struct Row {
    uint16_t id;
    uint16_t type;  // of the killing hit
    bool soldier, wreck, finalBlast;
  };
  // Damage type 12 is the explosive kill. It costs the soldier his exit for A and C alike, but
  // whether a wreck remains depends on the variant and not on the type.
  const Row rows[] = {
      {kVehicleAId, 1, true, true, false},   {kVehicleBId, 1, true, true, false},   {kVehicleCId, 1, true, false, true},
      {kVehicleAId, 12, false, true, false}, {kVehicleCId, 12, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " type " + std::to_string(r.type));
    const int soldiersBefore = madeCount("Tk21_Hei_Task"), crushesBefore = crushes(), itemsBefore = items();
    const int blastsBefore = madeCount("EFECT_BOMB5X7");
    TASK* t = vehicle(r.id, 200, {0, 0, 0, 0, 4, 0});
    step();
    TASK* a = kill(t, r.type);
    run(2);
    Task_kill(a);
    const TaskRef ref = Task_ref(t);
    std::vector<std::string> seen;
    // The loop stops early for a vehicle that blows up. State names are read only while the
    // reference is alive, because C's task ends on the way.
    for (int f = 0; f < 400 && alive(ref); ++f) {
      step();
      if (alive(ref) && (seen.empty() || seen.back() != state(t))) seen.push_back(state(t));
    }
    EXPECT_EQ(madeCount("Tk21_Hei_Task") - soldiersBefore, r.soldier ? 1 : 0) << joined(seen);
    EXPECT_TRUE(has(seen, r.type == 12 ? "Tk21_explosive_death" : "Tk21_death")) << joined(seen);
    EXPECT_TRUE(has(seen, "Tk21_burst") || has(seen, "Tk21_explosive_death")) << joined(seen);
    EXPECT_EQ(items() - itemsBefore, 1) << "the item, once";
    EXPECT_EQ(crushes() - crushesBefore, r.wreck ? 1 : 0);
    if (r.wreck) {
      ASSERT_TRUE(alive(ref)) << "the wreck stays";
      // 255 means no slot is held. This has to stop the test before the next line uses the number
      // as an index into the table.
      ASSERT_NE(t->geoSlot, 255);
      EXPECT_EQ(Geo_Obj_Table[t->geoSlot].map->highBits, r.id == kVehicleBId ? 0x8000 : 0);
      EXPECT_EQ(t->drawPriority & 0xFF00, 0x8800) << "behind the rest";
      Task_kill(t);
    } else {
      EXPECT_FALSE(alive(ref)) << "the final blast ends it";
      // Only variant C gets here. An explosive kill makes one of these blasts, an ordinary one
      // makes two.
      EXPECT_EQ(madeCount("EFECT_BOMB5X7") - blastsBefore, r.type == 12 ? 1 : 2);
    }
    // A soldier let out outlives the vehicle, so he is removed before the next row starts.
    for (TASK* s : live("Tk21_Hei_Task")) Task_kill(s);
    run(2);
  }
}

TEST_F(VehicleTest, AVehicleWithoutAnItemDropsNone) {
  TASK* t = vehicle(kVehicleCId, 200, {0, 0, 0, 0, 0, 0});
  step();
  TASK* a = kill(t, 12);
  run(200);
  Task_kill(a);
  EXPECT_EQ(items(), 0);
}

class VehicleMendTest : public VehicleTest {
 protected:
  void SetUp() override {
    // A death script that lets no soldier out.
    scriptChanges_[81][30] = "cell 4 3 0 0 wait 8 call 178 wait 40 end";
    // Called after the script is replaced, so that the change is already in place when the harness
    // sets itself up.
    VehicleTest::SetUp();
  }
};

TEST_F(VehicleTest, ARefusedSoldierLeavesTheWreckFreeToBurst) {
  TASK* t = vehicle(kVehicleAId, 200, {0, 0, 0, 0, 4, 0});
  step();
  TASK* a = kill(t, 1);
  run(2);
  Task_kill(a);
  // The soldier's reserve of 16 is not left, even as the death's blast ends.
  poolPressure(14);
  ASSERT_TRUE(reaches(t, "Tk21_burst", 300)) << state(t);
  EXPECT_EQ(madeCount("Tk21_Hei_Task"), 0);
  EXPECT_EQ(vw(t)->soldierPresent, 0);
  releasePool();
  run(100);
  EXPECT_EQ(items(), 1);
}

TEST_F(VehicleMendTest, ADeathWithoutItsSoldierCallStillBursts) {
  TASK* t = vehicle(kVehicleBId, 200, {0, 0, 0, 0, 4, 0});
  step();
  TASK* a = kill(t, 1);
  run(2);
  Task_kill(a);
  // Here the soldier is not refused but never asked for, so the burst can't depend on his call
  // having run.
  ASSERT_TRUE(reaches(t, "Tk21_burst", 300)) << state(t);
  run(100);
  EXPECT_EQ(items(), 1);
}

// ---- the soldier ----

class SoldierTest21 : public VehicleTest {
 protected:
  // A vehicle killed with the soldier behaviour, its soldier out.
  TASK* soldierOf(int16_t behaviour) {
    playerAt(0, kCamX + 60, kFloor);
    vehicle_ = vehicle(kVehicleAId, 200, {1, 0, behaviour, 0, 0, 0});
    step();
    TASK* a = kill(vehicle_, 1);
    run(2);
    Task_kill(a);
    for (int f = 0; f < 100; ++f) {
      step();
      const std::vector<TASK*> s = live("Tk21_Hei_Task");
      if (!s.empty()) return s.front();
    }
    return nullptr;
  }
  TASK* vehicle_ = nullptr;
};

TEST_F(SoldierTest21, EachBehaviourFiresOrFleesAsItSays) {
  struct Row {
    int16_t behaviour;
    std::vector<std::string> path;
    int missiles;
  };
  const Row rows[] = {
      {0, {"Tk21_hei_climb_out", "Tk21_hei_jump_off"}, 0},
      {1, {"Tk21_hei_aim", "Tk21_hei_launch", "Tk21_hei_throw_away", "Tk21_hei_jump_off"}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.behaviour);
    const int before = madeCount("Tk21_Missail_Task");
    TASK* s = soldierOf(r.behaviour);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> seen = {state(s)};
    const TaskRef ref = Task_ref(s);
    // He becomes a common soldier within the same task, which just takes object id 0x0c, so the
    // loop ends on the id and not on the task's end. The path must match in full, with no other
    // state in between.
    for (int f = 0; f < 200 && alive(ref) && s->objectId != 0x0c; ++f) {
      step();
      if (seen.back() != state(s)) seen.push_back(state(s));
    }
    EXPECT_EQ(seen, r.path);
    EXPECT_EQ(s->objectId, 0x0c) << "a common soldier now";
    EXPECT_EQ(vw(vehicle_)->soldierPresent, 0);
    EXPECT_EQ(madeCount("Tk21_Missail_Task") - before, r.missiles);
    EXPECT_TRUE(reaches(vehicle_, "Tk21_burst", 100)) << "the wreck waited for him";
    Task_kill(vehicle_);
    Task_kill(s);
    run(2);
  }
  // Behaviour 2: about half fire first.
  int fired = 0;
  // Forty fixed seeds make the result repeatable. The soldier's first state already tells the
  // choice, aiming or climbing out, and 11 to 29 aiming out of 40 is accepted as about half.
  for (uint16_t n = 0; n < 40; ++n) {
    seed(static_cast<uint16_t>(100 + n));
    TASK* s = soldierOf(2);
    ASSERT_NE(s, nullptr);
    fired += state(s) == "Tk21_hei_aim";
    Task_kill(vehicle_);
    Task_kill(s);
    run(2);
  }
  EXPECT_GT(fired, 10);
  EXPECT_LT(fired, 30);
}

TEST_F(SoldierTest21, AMissileSpeedsUpUntilItLeavesTheViewAndOneHitDownsIt) {
  for (bool shoot : {false, true}) {
    SCOPED_TRACE(shoot);
    TASK* s = soldierOf(1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(runUntil([&] { return !live("Tk21_Missail_Task").empty(); }, 200) >= 0);
    TASK* m = live("Tk21_Missail_Task").front();
    const TaskRef ref = Task_ref(m);
    if (shoot) {
      // A power of 1 is enough to bring the missile down, and the 800 px box keeps it inside while
      // it moves.
      TASK* a = attacker(Int16of(m->posLink->absX), 0, {-400, 0, 800, 200}, 1, 1, 2, 1);
      run(3);
      Task_kill(a);
      EXPECT_EQ(state(m), "Tk21_explode") << "one hit";
    } else {
      // It flies away from the player it faces... and only speeds up.
      int32_t last = 0;
      int frames = 0;
      for (; frames < 300 && alive(ref) && state(m) != "Tk21_explode"; ++frames) {
        // The missile may fly either way, so its speed is compared without the sign. The first two
        // frames are left out of the comparison, and from then on each reading must be greater
        // than the last.
        const int32_t v = std::abs(m->posLink->vx);
        if (frames > 1) {
          EXPECT_GT(v, last);
        }
        last = v;
        step();
      }
      EXPECT_FALSE(alive(ref) && state(m) == "Tk21_explode") << "it hits nothing";
      EXPECT_FALSE(alive(ref)) << "gone off screen";
    }
    Task_kill(vehicle_);
    if (alive(Task_ref(s))) Task_kill(s);
    run(40);
  }
}

TEST_F(SoldierTest21, AKilledSoldierDropsTheLauncherHeHolds) {
  struct Row {
    const char* when;
    int loaded, empty;
  };
  // Killed while aiming, he drops one loaded launcher; while throwing it away, two of the empty
  // kind are counted; while climbing out, nothing.
  const Row rows[] = {{"Tk21_hei_aim", 1, 0}, {"Tk21_hei_throw_away", 0, 2}, {"Tk21_hei_climb_out", 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.when);
    // Counted before the soldier exists, so whatever he lets go of ahead of the hit is included as
    // well as what his death drops.
    const int loaded = madeCount("Tk21_Atm_Task"), empty = madeCount("Tk21_No_Atm_Task");
    // Behaviour 0 begins with the climb out; behaviour 1 passes through both aiming and throwing
    // away, so it serves the other two rows.
    TASK* s = soldierOf(std::string(r.when) == "Tk21_hei_climb_out" ? 0 : 1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(reaches(s, r.when, 100));
    TASK* a = attacker(Int16of(s->posLink->absX), 0, {-4, 0, 8, 80}, 1, 50, 2, 1);
    run(3);
    Task_kill(a);
    EXPECT_EQ(state(s), "Tk21_hei_death");
    EXPECT_EQ(vw(vehicle_)->soldierPresent, 0);
    EXPECT_EQ(madeCount("Tk21_Atm_Task") - loaded, r.loaded);
    EXPECT_EQ(madeCount("Tk21_No_Atm_Task") - empty, r.empty);
    Task_kill(vehicle_);
    run(40);
  }
}

}  // namespace
}  // namespace enemy_test

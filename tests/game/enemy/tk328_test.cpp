// The motorcycles (ids 0x6b, 0x6c, 0x71, 0x83) under a camera at (1000, 0):
// the cruising one's trigger over distance sequences and its fireball's
// flight by height; the riders' items (only a kill by damage leaves one);
// the hit sound once per hit of effect 6 on a living motorcycle; the rider
// who jumps off and turns into a common soldier, also when his motorcycle is
// killed first; and the tyre's four bounces before it rolls at its speed.
#include "game/enemy_vehicle/tk328.h"

#include <algorithm>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class MotorcycleTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK328_WORK* mw(TASK* t) { return Task_work<TK328_WORK>(t); }
  static int items() { return static_cast<int>(events(enemy::EnemyEvent::kItem).size()); }
  // Player 1 moved to map x, its position of the last frame kept (as the
  // players' own moves keep it).
  static void walkTo(int16_t x) {
    Player_Tasks[0].posLink->x = Px(x);
    Pos_calc(Player_Tasks[0].posLink);
  }
  // A wall of solid cells 48 px high from map x.
  static void wallAt(int16_t x) {
    world_test::setLayerCells(0, 0, 0, 400, 8, [x](int c, int r) -> uint16_t { return r == 0 || c == x / 8 ? 5 : 0; });
  }
};

TEST_F(MotorcycleTest, TheCruisingOneLaunchesOnlyWhenTheDistanceCrossesItsTrigger) {
  struct Row {
    int32_t now, before;
    bool crossed;
  };
  // Trigger 80: a change of side in either direction, a difference of 0
  // counting as outside.
  const Row rows[] = {{70, 90, true},  {90, 70, true},  {80, 79, true},  {79, 80, true},
                      {80, 81, false}, {60, 70, false}, {95, 90, false}, {80, 80, false}};
  for (const Row& r : rows) EXPECT_EQ(Tk330_crossed(r.now, r.before, 80), r.crossed) << r.now << " " << r.before;

  // A player standing 40 px from it, inside the trigger distance, never sets
  // it off; one walking past the distance does.
  for (const bool walks : {false, true}) {
    SCOPED_TRACE(walks);
    playerAt(0, kCamX + 150, 8);
    TASK* t = spawnId(0x6c, kCamX + 190, 60, {0, 10});
    const TaskRef r = Task_ref(t);
    bool launched = false;
    for (int f = 0; f < 60 && alive(r) && !launched; ++f) {
      if (walks) walkTo(static_cast<int16_t>(kCamX + 150 + 2 * f));
      step();
      launched = state(t) == "tk330_launch";
      // It cruises by itself: the player keeps his distance.
      if (!walks && alive(r)) walkTo(static_cast<int16_t>(Int16of(t->posLink->absX) - 40));
    }
    EXPECT_EQ(launched, walks);
    if (walks) {
      run(2);
      EXPECT_EQ(madeCount("tk2530_kaendan_task"), 1);
      EXPECT_EQ(madeCount("tk2530_death_heisi_task"), 1) << "its rider dies";
      EXPECT_FALSE(alive(r));
    }
    killAll();
    run(2);
  }
}

TEST_F(MotorcycleTest, TheFireballRisesAndFliesOverItsTimeByTheHeightItStartsAt) {
  struct Row {
    int16_t y;
    int32_t gravity, t, vx;  // vx for a target 180 px ahead
  };
  // The apex 220 above y 60 pulls harder than the 65,535 cap: t is 18; from
  // below the map's origin the pull is weaker; above the apex the unsigned
  // height makes it very weak and the flight long.
  const Row rows[] = {{60, -265420, 18, 655360}, {-500, -58982, 20, 589824}, {300, -648, 1820, 6481}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.y);
    const Kaendan_launch l = Tk2530_launch(r.y, 4608, 220);
    EXPECT_EQ(l.vy, 18 << 16);
    EXPECT_EQ(l.gravity, r.gravity);
    EXPECT_EQ(l.t, r.t);
    playerAt(0, kCamX + 280, 8);
    TASK* f = Task_make(&Object_Parent, tk2530_kaendan_task, 0, "tk2530_kaendan_task");
    Pos_init(f->posLink, &Map_frame, kCamX + 100, r.y);
    Task_work<KAENDAN_WORK>(f)->target = Task_ref(&Player_Tasks[0]);
    step();
    EXPECT_EQ(f->posLink->vx, r.vx);
    EXPECT_EQ(Task_work<KAENDAN_WORK>(f)->gravity, r.gravity);
    killAll();
    run(1);
  }
}

TEST_F(MotorcycleTest, OnlyAKillByDamageLeavesTheRidersItem) {
  struct Row {
    const char* what;
    uint16_t id;
    uint8_t column;
    std::vector<int16_t> words;  // trigger, item kind, value, flag
    int16_t player;              // screen x, 0 none
    bool shot;
    const char* made;  // what its end made
    int items;
  };
  const Row rows[] = {
      // Facing -x, trigger 0 keeps the rider on, 3000 lets him go at once.
      {"shot while riding", 0x71, 0, {0, 5, 100, 0}, 0, true, "death_heisi_task", 1},
      {"rammed a player", 0x71, 0, {0, 5, 100, 0}, 200, false, "death_heisi_task", 0},
      {"the rider jumped, the machine crashed", 0x71, 0, {3000, 5, 100, 0}, 0, false, "jump_hei_task", 0},
      // Level column 1: column 0 crawls at 1/8 pixel a frame.
      {"the riderless one rams: always its item", 0x6b, 1, {30, 50, 0}, 200, false, "attack_bomb5x7", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    playerOut(0);
    run(1);
    enemy::Enemy_record_start();
    if (row.player) playerAt(0, static_cast<int16_t>(kCamX + row.player), 8);
    TASK* t = spawnId(row.id, kCamX + 300, 40, {});
    t->levelColumn = row.column;
    for (size_t i = 0; i < row.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = row.words[i];
    TASK* shot = row.shot ? attacker(kCamX + 300, 8, {-8, 0, 16, 40}, 1, 9999, 2, 1) : nullptr;
    const TaskRef r = Task_ref(t);
    for (int f = 0; f < 400 && alive(r); ++f) {
      if (shot && f == 4) shot->posLink->x = t->posLink->absX;
      step();
    }
    run(2);
    EXPECT_FALSE(alive(r)) << "it ended";
    EXPECT_GE(madeCount(row.made), 1);
    EXPECT_EQ(madeCount("attack_bomb5x7"), 1) << "the wreck's burst";
    EXPECT_EQ(madeCount("tyre_task"), 2);
    EXPECT_EQ(items(), row.items);
    if (row.items) {
      EXPECT_EQ(events(enemy::EnemyEvent::kItem)[0].words[0], row.words[row.id == 0x6b ? 0 : 1]);
    }
    killAll();
    made_.clear();
    seen_.clear();
    run(2);
  }
}

TEST_F(MotorcycleTest, AHitOfEffectSixSoundsOncePerHitOnALivingMotorcycleOnly) {
  playerOut(0);
  run(1);
  TASK* t = spawnId(0x71, kCamX + 200, 40, {0, 0, 0, 0});
  run(2);
  t->posLink->vx = 0;
  mw(t)->targetSpeed = 0;
  // Type 6 hits (the effect the type's low byte gives) every 8 frames, 5 of
  // damage against its 30 hit points: five hits, the sixth kills it.
  TASK* a = attacker(Int16of(t->posLink->absX), 8, {-8, 0, 16, 40}, 6, 5, 2, 8);
  enemy::Enemy_record_start();
  const TaskRef r = Task_ref(t);
  for (int f = 0; f < 60 && alive(r) && !(t->drawFlags2 & 0x80); ++f) {
    a->posLink->x = t->posLink->absX;
    step();
  }
  run(2);
  const std::vector<int> s = sounds();
  EXPECT_EQ(Task_work<Attacker>(a)->hits, 6u);
  EXPECT_EQ(std::count(s.begin(), s.end(), 107), 5) << "none for the hit that killed it";
}

TEST_F(MotorcycleTest, TheRiderJumpsOffAndTurnsIntoACommonSoldierWithHisWords) {
  for (const bool killedFirst : {false, true}) {
    SCOPED_TRACE(killedFirst);
    playerOut(0);
    // Facing right (spawned left of the middle) with its trigger behind it:
    // the rider goes on the first frame with ground contact.
    TASK* t = spawnId(0x71, kCamX + 100, 40, {500, 0, 0, 0, 2, 12, 40, 6, 0, 1});
    step();
    EXPECT_EQ(state(t), "tk329_stand");
    ASSERT_TRUE(until(t, "tk329_jump", 60));
    step();
    const std::vector<TASK*> jumpers = live("jump_hei_task");
    ASSERT_EQ(jumpers.size(), 1u);
    TASK* j = jumpers[0];
    EXPECT_EQ(j->parent, t);
    EXPECT_LT(j->posLink->vx, 0) << "backwards off a machine going right";
    if (killedFirst) Task_kill(t);
    const TaskRef jr = Task_ref(j);
    ASSERT_GE(runUntil([&] { return !alive(jr); }, 60), 0);
    const std::vector<TASK*> soldiers = live("Tk01_Task");
    ASSERT_EQ(soldiers.size(), 1u);
    TASK* s = soldiers[0];
    // The soldier's own start keeps its ladder mode, behaviour and options
    // (it scales its delays, and its patience runs down): the machine's halfwords 16-21, its
    // record kept while the jumper lives.
    const int16_t* words = reinterpret_cast<const int16_t*>(s->work);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[4], 0);
    EXPECT_EQ(words[5], 1);
    EXPECT_EQ(soldier::Soldier_trace_lines().find("Tk01_") != std::string::npos, true);
    EXPECT_LT(std::abs(Int16of(s->posLink->absX) - (kCamX + 100)), 120) << "where the jumper came down";
    killAll();
    run(3);
  }
}

TEST_F(MotorcycleTest, TheTyreBouncesFourTimesThenRollsAtTheSpeedItHad) {
  seed(0x1234);
  TASK* tyreTask = Task_make(&Object_Parent, tyre_task, 0, "tyre_task");
  Pos_init(tyreTask->posLink, &Map_frame, kCamX + 60, 8);
  tyreTask->drawFlags |= 1;
  // Launched (low three bits not 0) from row 0, its lifetime then made long
  // enough for the bounces.
  listRand({1, 0, 0});
  step();
  Task_work<TYRE_WORK>(tyreTask)->lifetime = 1000;
  const TaskRef r = Task_ref(tyreTask);
  int landings = 0;
  int32_t rollSpeed = 0;
  std::string before = state(tyreTask);
  for (int f = 0; f < 400 && alive(r); ++f) {
    step();
    if (!alive(r)) break;
    const std::string s = state(tyreTask);
    if (s != before && s == "tyre_landing") ++landings;
    if (s == "tyre_roll") {
      rollSpeed = tyreTask->groundSpeed;
      break;
    }
    before = s;
  }
  EXPECT_EQ(landings, 5) << "four bounces, and the fifth landing rolls";
  EXPECT_GT(rollSpeed, 0x8000) << "it rolls on at about the speed it flew, not at 0";
  const int32_t x = tyreTask->posLink->absX;
  step();
  if (alive(r)) {
    EXPECT_GT(tyreTask->posLink->absX, x);
  }
}

}  // namespace
}  // namespace enemy_test

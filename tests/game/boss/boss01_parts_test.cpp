// The drilling machine's parts: the cannon's aim and its shells' landings;
// the shooter's volleys of three and four rocks, which land as platforms;
// the icicle that cannot be hit while it shakes and breaks at one shot once
// it falls; the items the drill arms (after any arm sequence, and one for
// every arming a press clears), the arming that is no arm's report; the
// missile car's item, its restart at a wall and its life; the parts' end on
// the dying bit once no arm is out; the pool refusing the cannon, the car
// maker and the arms; and a seeded soak that gives every record back.
#include <random>

#include "game/core/frame.h"
#include "game/core/palette.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "tests/game/boss/boss_fixture.h"

namespace boss_test {
namespace {

using namespace boss;

class PartsTest : public BossTest {
 protected:
  TASK* setUp(int16_t x = kBodyX) {
    TASK* b = spawnBoss(x);
    step();
    return b;
  }
  TASK* inPhase2() {
    TASK* b = setUp();
    b->hitPoints = bw(b)->phase2_hp;
    EXPECT_GE(runUntil([&] { return b->step == Boss01_fight2; }, 600), 0);
    return b;
  }
  static void killTree(TASK* b) {
    Task_kill_children(b);
    Task_kill(b);
  }
  // A parent that stands in for the maker (the car leaves its frame at once).
  TASK* car(int16_t x, bool armed) {
    TASK* holder = Task_make(&Object_Parent, soldier_test::noStep, 0, "holder");
    Pos_init(holder->posLink, &Map_frame, x, 8);
    TASK* c = Task_make(holder, Boss01_MissileCar_task, 16, "Boss01_MissileCar_task");
    Obj_at_parent(c, 0, 0);
    if (armed) bw(c)->flags |= 2;
    return c;
  }
};

TEST_F(PartsTest, TheCannonAimsOnceAndEachShellLandsCloser) {
  struct Row {
    uint8_t difficulty;
    int16_t distance;  // from the first shell's start, x 480
    std::vector<int16_t> ranges;
  };
  const Row rows[] = {{6, 200, {-170, -140, -110, -80}}, {3, 30, {-60, -30, -30}}};
  camera(160, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    difficulty(r.difficulty);
    playerAt(0, 400, 8);
    TASK* b = setUp();
    ASSERT_GE(runUntil([&] { return !live("Boss01_Cannon_task").empty(); }, 600), 0);
    // High above the ground, where no shell comes down on it.
    Pos_init(Player_Tasks[0].posLink, &Map_frame, static_cast<int16_t>(480 - r.distance), 500);
    // Each shell in the order fired: its range and its last place.
    std::vector<TaskRef> order;
    std::map<TaskRef, std::pair<int16_t, int>> shells;
    const int made = madeCount("Boss01_CannonBullet_task"), trails = madeCount("Boss01_CannonBulletEff_task");
    watch([&] {
      for (TASK* s : live("Boss01_CannonBullet_task")) {
        const TaskRef ref = Task_ref(s);
        if (!shells.count(ref)) order.push_back(ref);
        shells[ref] = {bw(s)->range, Int16of(s->posLink->absX)};
      }
    });
    ASSERT_GE(runUntil([&] { return bw(b)->state == kShooterAttack; }, 600), 0);
    run(120);
    watch(nullptr);
    std::vector<int16_t> ranges;
    for (TaskRef ref : order) ranges.push_back(shells[ref].first);
    EXPECT_EQ(ranges, r.ranges);
    EXPECT_EQ(madeCount("Boss01_CannonBullet_task") - made, static_cast<int>(r.ranges.size()));
    EXPECT_EQ(madeCount("Boss01_CannonBulletEff_task") - trails, 5 * static_cast<int>(r.ranges.size()))
        << "five trail sprites a shell";
    // Each comes down at its range or beyond it (it falls from the muzzle to
    // the ground), no further than the one fired before it.
    int before = 10000;
    for (TaskRef ref : order) {
      EXPECT_FALSE(alive(ref)) << "landed";
      const int range = -shells[ref].first, out = 480 - shells[ref].second;
      EXPECT_GE(out, range);
      EXPECT_LE(out, range * 3 / 2 + 30);
      EXPECT_LE(out, before);
      before = out;
    }
    killTree(b);
    run(2);
  }
}

TEST_F(PartsTest, AVolleyOfThreeOrFourRocksFliesSlowerEachThrowAndLandsAsPlatforms) {
  struct Row {
    uint8_t difficulty;
    std::vector<int> speeds;  // whole pixels: (-v, v)
  };
  const Row rows[] = {{3, {4, 3, 2}}, {6, {4, 4, 3, 2}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.speeds.size());
    difficulty(r.difficulty);
    playerAt(0, 400, 500);
    TASK* b = setUp();
    std::vector<int> speeds;
    std::set<TaskRef> seen;
    watch([&] {
      for (TASK* rock : live("Boss01_RockBullet_task"))
        if (seen.insert(Task_ref(rock)).second) {
          // Its first frame has moved it once, under gravity.
          EXPECT_EQ(rock->posLink->vx, -Px((rock->posLink->vy + 0x5000) >> 16)) << "as steep as fast";
          speeds.push_back(-(rock->posLink->vx >> 16));
        }
    });
    const int splashes = madeCount("Boss01_Rock_EFECT_MIZUBASIRA4X10");
    const int blasts = madeCount("Boss01_Rock_BOMB3X4"), pieces = madeCount("Boss01_Rock_Effect_task");
    ASSERT_GE(runUntil([&] { return bw(b)->state == kShooterAttack; }, 800), 0);
    ASSERT_GE(runUntil([&] { return bw(b)->state == kIdle; }, 800), 0);
    EXPECT_EQ(speeds, r.speeds);
    run(60);
    const std::vector<TASK*> rocks = live("Boss01_RockBullet_task");
    EXPECT_EQ(rocks.size(), r.speeds.size());
    for (TASK* rock : rocks) {
      EXPECT_TRUE(rock->drawFlags & 0x80) << "landed";
      EXPECT_EQ(rock->anime.number, 101u);
      EXPECT_NE(rock->geoSlot, 255) << "a solid to stand on";
      EXPECT_EQ(rock->drawPriority, 0) << "both words 0 after 20 frames";
    }
    EXPECT_EQ(madeCount("Boss01_Rock_EFECT_MIZUBASIRA4X10") - splashes, static_cast<int>(r.speeds.size()));
    // A shot breaks a landed rock.
    TASK* rock = rocks.front();
    const TaskRef ref = Task_ref(rock);
    TASK* gun = shotAt(Int16of(rock->posLink->absX), 12, {-4, -4, 8, 8}, 9999, 1);
    ASSERT_GE(runUntil([&] { return !alive(ref); }, 10), 0);
    Task_kill(gun);
    EXPECT_EQ(madeCount("Boss01_Rock_BOMB3X4") - blasts, 1);
    EXPECT_EQ(madeCount("Boss01_Rock_Effect_task") - pieces, 2);
    watch(nullptr);
    killTree(b);
    run(2);
  }
}

TEST_F(PartsTest, AnIcicleCannotBeHitWhileItShakesAndBreaksAtOneShotOnceItFalls) {
  TASK* ice = Task_make(&Object_Parent, Boss01_Icicl_task, 16, "Boss01_Icicl_task");
  Obj_set_pos(ice, 400, 216);
  TASK* gun = shotAt(400, 200, {-4, -40, 8, 80}, 1, 1);
  run(1);
  EXPECT_EQ(ice->hitPoints, 20);
  run(58);
  EXPECT_EQ(Task_work<enemy_test::Attacker>(gun)->hits, 0) << "no damage box while it shakes";
  EXPECT_EQ(bw(ice)->choice, 0);
  EXPECT_LT(ice->posLink->y, Px(216)) << "it sinks";
  EXPECT_EQ(madeCount("Boss01_Rock_Effect_task"), 3) << "a pebble every 16 frames";
  const TaskRef r = Task_ref(ice);
  ASSERT_GE(runUntil([&] { return !alive(r); }, 10), 0);
  EXPECT_EQ(Task_work<enemy_test::Attacker>(gun)->hits, 1) << "one shot broke it";
  EXPECT_EQ(madeCount("Boss01_Rock_BOMB3X4"), 1);
}

TEST_F(PartsTest, AfterAnyArmSequenceTheCeilingPressDropsAnItemAndOneForEveryArming) {
  playMode(2);
  playerAt(0, 400, 8);
  TASK* b = setUp();
  TASK* drill = part(bw(b)->drill);
  ASSERT_TRUE(drill);
  EXPECT_TRUE(drill->message[1] & kItemArmed) << "armed on the first frame";
  b->hitPoints = bw(b)->phase2_hp;
  ASSERT_GE(runUntil([&] { return b->step == Boss01_fight2; }, 600), 0);
  ASSERT_TRUE(untilState(b, kCeilingArm, 4000)) << "the upper and lower arms first";
  // The press: an item for certain.
  ASSERT_GE(runUntil([&] { return !events(enemy::EnemyEvent::kItem).empty(); }, 600), 0);
  ASSERT_FALSE(live("Boss01_Arm_C_Attack_task").empty());
  TASK* arm = live("Boss01_Arm_C_Attack_task").front();
  EXPECT_EQ(bw(arm)->choice, 1) << "pressing";
  std::vector<enemy::EnemyEvent> items = events(enemy::EnemyEvent::kItem);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].task, Task_ref(arm));
  const uint16_t words[7] = {1, 0, 0, 0, 0, 0, 0xFFFF};
  EXPECT_TRUE(std::equal(words, words + 7, items[0].words));
  ASSERT_EQ(live("Item_Task").size(), 1u);
  TASK* item = live("Item_Task").front();
  EXPECT_EQ(Int16of(item->posLink->absX), Int16of(arm->posLink->absX) - 70);
  EXPECT_EQ(Int16of(item->posLink->absY), Int16of(arm->posLink->absY) + 300);
  // Armed again while the arm presses: a second item.
  bw(drill)->item_count = 0;
  step();
  ASSERT_EQ(bw(arm)->choice, 1);
  EXPECT_EQ(events(enemy::EnemyEvent::kItem).size(), 2u);
}

TEST_F(PartsTest, TheDrillsOwnArmingIsNoArmsReport) {
  playerAt(0, 400, 8);
  TASK* b = inPhase2();
  TASK* drill = part(bw(b)->drill);
  ASSERT_TRUE(drill);
  ASSERT_GE(runUntil([&] { return !live("Boss01_Arm_U_Attack_task").empty(); }, 3000), 0);
  TASK* arm = live("Boss01_Arm_U_Attack_task").front();
  // Before the arm's report only the arming bit may stand.
  int frames = 0;
  while (bw(arm)->choice < 3 && frames++ < 400) {
    drill->message[1] |= kItemArmed;
    step();
    ASSERT_TRUE(alive(Task_ref(arm)));
    EXPECT_EQ(bw(drill)->choice, 1) << "the sequence waits for the arm";
  }
  EXPECT_EQ(bw(arm)->choice, 3) << "the arm came back and reported";
  run(20);
  EXPECT_FALSE(alive(Task_ref(arm)));
  EXPECT_EQ(drill->message[0] & kArmOut, 0);
}

TEST_F(PartsTest, AMissileCarRestartsAtAWallLivesTwoHundredFramesAndDropsItsArmedItem) {
  // The floor with a wall of solid cells at x 360-376 in the car's way.
  world_test::setLayerCells(0, 0, 0, 400, 13,
                            [](int c, int r) -> uint16_t { return r == 0 || c == 45 || c == 46 ? 5 : 0; });
  TASK* c = car(500, false);
  const TaskRef r = Task_ref(c);
  int stops = 0;
  bool restarted = false;
  for (int f = 0; f < 260 && alive(r); ++f) {
    step();
    if (!alive(r)) break;
    if (c->drawFlags & 0x20) ++stops;
    if (c->posLink->vx == -0x20000 && f > 10) restarted = true;
  }
  EXPECT_GT(stops, 0) << "it ran into the wall";
  EXPECT_TRUE(restarted);
  EXPECT_FALSE(alive(r));
  EXPECT_EQ(madeCount("EFECT_BOMB3X4"), 1) << "its life out: a blast";
  EXPECT_TRUE(events(enemy::EnemyEvent::kItem).empty());

  // Shot down: the item when armed, none otherwise.
  for (bool armed : {true, false}) {
    SCOPED_TRACE(armed);
    enemy::Enemy_record_start();
    TASK* k = car(600, armed);
    run(2);
    TASK* gun = shotAt(static_cast<int16_t>(Int16of(k->posLink->absX) - 6), 12, {-30, -8, 60, 16}, 9999, 1);
    const TaskRef kr = Task_ref(k);
    ASSERT_GE(runUntil([&] { return !alive(kr); }, 10), 0);
    Task_kill(gun);
    EXPECT_EQ(events(enemy::EnemyEvent::kItem).size(), armed ? 1u : 0u);
  }
}

TEST_F(PartsTest, PartsEndOnTheDyingBitOnlyOnceNoArmIsOut) {
  playerAt(0, 400, 8);
  TASK* b = inPhase2();
  TASK* drill = part(bw(b)->drill);
  const TaskRef drillRef = bw(b)->drill, shooterRef = bw(b)->shooter;
  ASSERT_GE(runUntil([&] { return (b->message[0] & kArmOut) != 0; }, 3000), 0);
  ASSERT_FALSE(live("Boss01_Arm_U_Attack_task").empty());
  const TaskRef arm = Task_ref(live("Boss01_Arm_U_Attack_task").front());
  const TaskRef cover = Task_ref(live("Boss01_Arm_U_Cover_task").front());
  b->hitPoints = 0;
  b->drawFlags2 |= 0x80;
  int frames = 0;
  while ((drill->message[0] & kArmOut) && frames++ < 600) {
    step();
    EXPECT_TRUE(alive(drillRef));
    EXPECT_TRUE(alive(shooterRef)) << "the body's mark keeps its own parts too";
    EXPECT_TRUE(alive(arm));
  }
  EXPECT_GT(frames, 10);
  run(2);
  for (TaskRef r : {arm, cover, drillRef, shooterRef}) EXPECT_FALSE(alive(r));
  EXPECT_EQ(b->step, Boss01_death_step);

  // Without an arm out the parts end at once; with the body gone, at once.
  for (bool killBody : {false, true}) {
    SCOPED_TRACE(killBody);
    TASK* c = setUp(700);
    const TaskRef d = bw(c)->drill, s = bw(c)->shooter, bl = bw(c)->blade;
    if (killBody)
      Task_kill(c);
    else
      c->message[0] |= kDying;
    run(1);
    EXPECT_FALSE(alive(d));
    EXPECT_FALSE(alive(s));
    EXPECT_EQ(alive(bl), !killBody) << "the blade ends only with the body";
    if (!killBody) killTree(c);
    run(2);
  }
}

TEST_F(PartsTest, ThePoolRefusingTheCannonTheMakerOrAnArmHoldsNothingAndTheBossIsBeaten) {
  struct Row {
    const char* what;
    uint16_t reserve;
    bool phase2;
    std::function<bool(TASK*)> before;  // the frame before the part is made
    std::function<bool(TASK*)> after;   // its make is past
  };
  const Row rows[] = {
      {"cannon", 16, false, [](TASK* b) { return bw(b)->state == kIdle && bw(b)->choice == 2 && bw(b)->timer == 1; },
       [](TASK* b) { return bw(b)->state == kCannonAttack; }},
      {"car maker", 16, false, [](TASK* b) { return bw(b)->state == kBladeAttack; },
       [](TASK* b) {
         TASK* blade = part(bw(b)->blade);
         return blade && blade->anime.number == 25;
       }},
      {"arms", 16, true,
       [](TASK* b) {
         TASK* d = part(bw(b)->drill);
         return d && d->step != nullptr && state(d) == "Boss01_drill_arm_h" && bw(d)->loops == 0;
       },
       [](TASK* b) {
         TASK* d = part(bw(b)->drill);
         return d && bw(d)->choice == 1;
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    playerAt(0, 400, 8);
    TASK* b = r.phase2 ? inPhase2() : setUp();
    ASSERT_GE(runUntil([&] { return r.before(b); }, 4000), 0);
    poolPressure(r.reserve);
    ASSERT_GE(runUntil([&] { return r.after(b); }, 200), 0);
    releasePool();
    const uint16_t stuck = bw(b)->state;
    ASSERT_GE(runUntil([&] { return bw(b)->state != stuck; }, 400), 0) << "the body went on";
    shooterAt(b, 30000, 1000);
    ASSERT_GE(runUntil([&] { return b->step == Boss01_death_step; }, 800), 0) << "and was beaten";
    killTree(b);
    run(2);
  }
}

TEST_F(PartsTest, EachPartDrawsInItsFirstPaletteAndFlashesInItsOwn) {
  struct Row {
    const char* name;
    uint16_t current, flash;  // flash 0: none taken
  };
  const Row rows[] = {
      {"spawned", 4608, 4611},           {"Boss01_Drill_task", 4609, 4611},
      {"Boss01_Blade_task", 4609, 4611}, {"Boss01_Shooter_task", 4609, 4611},
      {"Boss01_Cannon_task", 4612, 0},
  };
  playerAt(0, 400, 8);
  TASK* b = setUp();
  ASSERT_GE(runUntil([&] { return !live("Boss01_Cannon_task").empty(); }, 600), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<TASK*> tasks = live(r.name);
    ASSERT_EQ(tasks.size(), 1u);
    TASK* t = tasks.front();
    EXPECT_EQ(Pal_node(t->palSlot).palette, r.current);
    if (r.flash) {
      EXPECT_EQ(Pal_node(t->flashSlot).palette, r.flash);
    }
  }
  // The parts take the body's hit flash.
  b->flashCount = 6;
  step();
  TASK* drill = part(bw(b)->drill);
  EXPECT_EQ(drill->flashCount, b->flashCount);
}

TEST_F(PartsTest, FiveThousandSeededFramesWithTwoPlayersGiveEveryRecordBack) {
  seed(4242);
  difficulty(6);
  const uint16_t freeBefore = Task_free_count;
  std::mt19937 walk(7);
  playerAt(0, 300, 8);
  playerAt(1, 500, 8);
  TASK* b = spawnBoss();
  TASK* gun = shooterAt(b, 60, 9);
  const TaskRef body = Task_ref(b);
  for (int f = 0; f < 5000; ++f) {
    if (f % 40 == 0)
      for (int n = 0; n < 2; ++n)
        Pos_init(Player_Tasks[n].posLink, &Map_frame, static_cast<int16_t>(260 + walk() % 320), 8);
    step();
    ASSERT_TRUE(alive(body));
    ASSERT_GE(Task_free_count, 16) << "frame " << f;
  }
  EXPECT_EQ(b->step, Boss01_death_step) << "beaten on the way";
  Task_kill(gun);
  Task_kill_children(&Object_Parent);
  run(2);
  EXPECT_EQ(Task_free_count, freeBefore);
  EXPECT_EQ(geoSlotsUsed(), 0);
}

}  // namespace
}  // namespace boss_test

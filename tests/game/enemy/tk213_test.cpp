// The gunner (ids 0x61, 0x62, and the train's dead one) under a camera at
// (1000, -56): Stand's switches as scenario rows (a ledge with the target
// out of range jumps up, the right edge with a shot fires), the jump launch
// table, a spawn above the view that descends firing, the warp-in that takes
// no damage, a blocked post gunner that holds; its deaths (type 7 flings it,
// with feelers only in the air; killed in the air otherwise it stays put);
// the shots: the homing turn, type 7's tenfold damage, no player and they
// vanish, countdowns out and they vanish unburst; the feelers: indexes and
// who slides by the gore setting; the palette row mend.
#include "game/later_enemy/tk213.h"

#include <algorithm>

#include "game/world/obj_move.h"
#include "tests/game/enemy/enemy_fixture.h"
#include "tests/support/logtap.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

// Tests give x as a screen offset and add kCamX for the world x, so screen 200 is world 1200. Y is
// passed as a world value and grows upwards.
constexpr int16_t kCamX = 1000;
// The top of map row 0, whose cells are 8 px high; something placed at this y stands on the ground
// that ground() builds.
constexpr int16_t kFloor = 8;

// Fixture for the gunner's tests. SetUp puts the view in place before a test spawns anything,
// because spawns and the edge checks are measured against it.
class GunnerTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, -56);
    Tk213_reset_notes();
  }
  static TK213_WORK* gw(TASK* t) { return Task_work<TK213_WORK>(t); }
  // x is a screen offset, y a world y. The words are the six spawn words: in the tests below word
  // 1 is the post gunner's home, word 3 the palette row, and word 5 set to 1 asks for the warp-in.
  static TASK* gunner(uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), y, words);
  }
  // The floor from map x `from` on, with a wall of 48 px over the cell at
  // `wall` (none for -1).
  static void ground(int from, int wall) {
    // Pixels become cells by dividing by 8, so a wall at 1110 fills column 138, x 1104 to 1111.
    // Rows 0 to 6 of that column are solid, which puts its top at y 56, 48 above the floor.
    // Columns left of `first` stay empty, and that makes the ledge.
    const int first = from / 8, column = wall < 0 ? -1 : wall / 8;
    world_test::setLayerCells(0, 0, 0, 400, 8, [first, column](int c, int r) -> uint16_t {
      return (r == 0 && c >= first) || (c == column && r < 7) ? 5 : 0;
    });
  }
};

TEST(Tk213Rules, TheJumpLaunchesAsTheirTableGives) {
  struct Case {
    uint8_t kind;
    bool rand;
    Tk213Launch l;
  };
  // Kinds 0 and 2 have a different launch for each value of the random flag. Kind 1 is listed
  // twice with equal numbers, so the flag must make no difference there.
  const Case cases[] = {
      {0, true, {0x99999, -0x7AE1, 0xCCCC, 0}},    {0, false, {0x8CCCC, -0x70A3, 0x13333, 0}},
      {2, true, {0x44444, -0x91A2, 0x11111, 1}},   {2, false, {0x66666, -0x147AE, 0, 1}},
      {1, true, {0x66666, -0xA3D7, -0x26666, -1}}, {1, false, {0x66666, -0xA3D7, -0x26666, -1}},
      {3, false, {0x66666, -0x6D3A, 0x66666, -1}},
  };
  for (const Case& c : cases) {
    const Tk213Launch l = Tk213_launch(c.kind, c.rand);
    EXPECT_EQ(l.vy, c.l.vy) << int{c.kind} << c.rand;
    EXPECT_EQ(l.gravity, c.l.gravity) << int{c.kind} << c.rand;
    EXPECT_EQ(l.vx, c.l.vx) << int{c.kind} << c.rand;
    EXPECT_EQ(l.layer, c.l.layer) << int{c.kind} << c.rand;
  }
}

// Angles are bytes that wrap at 256. From 250 to 2 the shorter way is up by 8, giving 254; from 2
// to 250 it is down, and 2 - 4 wraps to 254 as well. An aim exactly 128 away counts as down, so 0
// goes to 252. The step is 4 even when the aim is 1 away, so a shot may overshoot.
TEST(Tk213Rules, AShotTurnsFourTowardsItsAimTheShorterWay) {
  struct Case {
    uint8_t angle, aim, after;
  };
  const Case cases[] = {{0, 0, 0},     {0, 1, 4},     {0, 127, 4},   {0, 128, 252}, {0, 129, 252},
                        {0, 255, 252}, {250, 2, 254}, {2, 250, 254}, {64, 0, 60},   {192, 64, 188}};
  for (const Case& c : cases) EXPECT_EQ(T213_turn(c.angle, c.aim), c.after) << int{c.angle} << " to " << int{c.aim};
  EXPECT_EQ(T213_angle(9, false, false), 128);
  EXPECT_EQ(T213_angle(2, true, false), 240);
  // With the last argument true, 6 gives 32 whichever way the second argument is set, as this line
  // and the next show together.
  EXPECT_EQ(T213_angle(6, false, true), 32);
  EXPECT_EQ(T213_angle(6, true, true), 32);
}

// Some rows satisfy more than one test in Stand, so the expected state shows which one wins.
// Changing the order of the tests in Stand changes these results even if each test by itself stays
// the same.
TEST_F(GunnerTest, StandsSwitchesOverrideInTheirOrder) {
  struct Row {
    const char* why;
    int16_t x;   // screen
    int16_t dx;  // the player's offset
    bool ledge;  // the ground ends just ahead
    bool ready;  // a shot ready
    const char* next;
  };
  // Sight box 3 (level column 1): 256 px ahead, anywhere up or down.
  const Row rows[] = {
      {"a ledge, the target out of range: both jump tests hold, up wins", 160, -300, true, true, "Tk213_jump_up"},
      {"the right edge, a shot ready: it fires", 290, -100, false, true, "Tk213_fire"},
      {"the right edge, no shot ready: it jumps", 290, -100, false, false, "Tk213_edge_jump"},
      {"the left edge, nothing else", 30, -300, false, true, "Tk213_edge_jump"},
      {"in range, close, no shot ready: it evades", 160, -20, false, false, "Tk213_evade"},
      {"in range, close, a shot ready: it fires", 160, -20, false, true, "Tk213_fire"},
      {"out of range on the flat: it advances", 160, -300, false, true, "Tk213_advance"},
      {"behind it: it turns", 160, 100, false, true, "Tk213_turn"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    const int16_t x = static_cast<int16_t>(kCamX + r.x);
    // In the ledge row x is 1160, so the floor starts at column 145 and there is nothing to the
    // left, the way the gunner faces. The other rows have floor from column 0.
    ground(r.ledge ? x : 0, -1);
    playerAt(0, static_cast<int16_t>(x + r.dx), kFloor);
    TASK* t = gunner(kGunnerId, r.x, kFloor, {0, 160, 0, 0, 0, 0});
    // Set before the first step, since the sight box is chosen during that step and the rows'
    // distances are worked out for box 3.
    t->levelColumn = 1;
    step();
    ASSERT_EQ(gw(t)->sightBox, 3u);
    // Back where it stood, ready to fire.
    Pos_init(t->posLink, &Map_frame, x, kFloor);
    // The position was just written by hand, so the map contact has to be worked out again before
    // Stand looks at the ground.
    Obj_map_check(t);
    // With bit 0 clear the gunner faces left. That is why a player at +100 counts as behind it,
    // and one at -20 as close ahead.
    t->drawFlags &= static_cast<uint8_t>(~1);
    // Zero means a shot is ready; 99 is far more than the single step that follows can count down.
    gw(t)->fireCooldown = r.ready ? 0 : 99;
    gw(t)->turnCooldown = 0;
    gw(t)->holdOff = 0;
    // Stand is stored last, after its inputs are set, so the one step below makes one decision
    // from exactly those values.
    enemy::Enemy_state_store(t, Tk213_stand, "Tk213_stand");
    step();
    EXPECT_EQ(state(t), r.next);
    Task_kill(t);
    // One frame after the kill, so the next row does not start with this gunner's task still being
    // removed.
    run(1);
  }
}

// The entrance word is tried as 0 and 1. Both must start in the descent, so the height test has to
// come before the choice of the warp-in.
TEST_F(GunnerTest, ASpawnAboveTheViewDescendsFiringWhateverItsEntrance) {
  playerAt(0, kCamX + 100, kFloor);
  for (int16_t warp : {0, 1}) {
    SCOPED_TRACE(warp);
    // The count of tasks made keeps growing through the test, so the second pass needs its own
    // starting value.
    const int before = madeCount("T213_Fallgun_Task");
    // Just above the view's top, before its off-screen box has left it.
    TASK* t = gunner(kGunnerId, 200, 190, {0, 160, 0, 0, 0, warp});
    const std::vector<std::string> seen = states(t, 400);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Tk213_descent") << joined(seen);
    EXPECT_TRUE(has(seen, "Tk213_land")) << joined(seen);
    EXPECT_FALSE(has(seen, "Tk213_warp_in"));
    EXPECT_GE(madeCount("T213_Fallgun_Task") - before, 1) << "it fires on the way down";
    EXPECT_GE(madeCount("T213_Gun_Eff_Task"), 1);
    Task_kill(t);
    run(1);
  }
}

TEST_F(GunnerTest, TheWarpInTakesNoDamageAndItsCooldownsWait) {
  playerAt(0, kCamX + 100, kFloor);
  TASK* t = gunner(kGunnerId, 200, kFloor, {0, 160, 0, 0, 0, 1});
  step();
  ASSERT_EQ(state(t), "Tk213_warp_in");
  // Read after the step that entered the warp-in, so the loop compares with values already set up
  // by the spawn.
  const int16_t hp = t->hitPoints, cooldown = gw(t)->fireCooldown;
  // The box spans 16 px either side of the gunner and stays there for the whole test. The hit is
  // therefore on offer in each warp-in frame, and the same attacker does the damage once the
  // gunner stands.
  TASK* a = attacker(kCamX + 200, 0, {-16, 0, 32, 40}, 1, 5, 2, 1);
  for (int f = 0; f < 15; ++f) {
    step();
    ASSERT_EQ(state(t), "Tk213_warp_in");
    EXPECT_EQ(t->hitPoints, hp);
    EXPECT_EQ(gw(t)->fireCooldown, cooldown);
  }
  EXPECT_TRUE(reaches(t, "Tk213_stand", 40)) << state(t);
  run(3);
  EXPECT_LT(t->hitPoints, hp) << "hurt once it is out";
  Task_kill(a);
}

// The gunner starts at 1150 with its home at 1030, and the wall's cells end at 1111, so it can't
// get there. Bit 0x04 must be set all the same: being stopped counts as arriving, or it would go
// on walking into the wall. The player stands on the other side, at 1300, and must not draw it
// away.
TEST_F(GunnerTest, ABlockedPostGunnerHoldsWhereTheWallStopsIt) {
  const int16_t x = kCamX + 150;
  ground(0, x - 40);
  playerAt(0, kCamX + 300, kFloor);
  // Home 120 px to its left, beyond the wall; a world x.
  TASK* t = gunner(kPostGunnerId, 150, kFloor, {0, static_cast<int16_t>(x - 120), 1, 0, 0, 0});
  const std::vector<std::string> seen = states(t, 200);
  EXPECT_TRUE(has(seen, "Tk213_go_home")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk213_hold_post")) << joined(seen);
  EXPECT_TRUE(gw(t)->flags & 0x04) << "home reached";
  EXPECT_GT(Int16of(t->posLink->absX), x - 48) << "at the wall";
  EXPECT_FALSE(has(seen, "Tk213_advance"));
}

TEST_F(GunnerTest, ItDiesByTheKillingHitAndWhereItIs) {
  gore(true);
  struct Row {
    uint16_t type;
    bool air;
    const char* death;
    bool feelers;
    bool staysPut;
  };
  // Type 7 is flung from the ground and from the air, but sprays feelers only in the second case.
  // Type 1 picks burst or collapse by whether the gunner is in the air, and neither moves it.
  const Row rows[] = {
      {7, false, "Tk213_flung", false, false},
      {7, true, "Tk213_flung", true, false},
      {1, true, "Tk213_burst", false, true},
      {1, false, "Tk213_collapse", false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + (r.air ? " air" : " ground"));
    playerAt(0, kCamX + 100, kFloor);
    const int feelers = madeCount("T213_Feelers_Task");
    TASK* t = gunner(kGunnerId, 200, kFloor, {0, 160, 0, 0, 0, 0});
    step();
    if (r.air) {
      Pos_init(t->posLink, &Map_frame, kCamX + 200, 120);
      Obj_map_check(t);
      // Lifted to y 120 with no ground under it, the gunner leaves Stand for the airborne state in
      // a single step.
      enemy::Enemy_state_store(t, Tk213_stand, "Tk213_stand");
      step();
      ASSERT_EQ(state(t), "Tk213_airborne");
      t->posLink->vy = 0;
      // With no speed and a pull of -1, tiny beside the launch table's -0x7AE1, it hangs almost
      // still. Otherwise its own fall before the hit would spoil the check that a burst stays
      // within 1 px of its height.
      gw(t)->gravity = -1;
    }
    const int16_t y = Int16of(t->posLink->absY);
    // The box reaches from y 0 to 200, so it covers both the standing gunner and the one at 120.
    TASK* a = attacker(kCamX + 200, 0, {-64, 0, 128, 200}, r.type, 999, 2, 1);
    ASSERT_TRUE(reaches(t, r.death, 5)) << state(t);
    Task_kill(a);
    const int16_t x = Int16of(t->posLink->absX);
    run(10);
    EXPECT_EQ(madeCount("T213_Feelers_Task") > feelers, r.feelers);
    if (r.staysPut) {
      EXPECT_EQ(Int16of(t->posLink->absX), x);
      EXPECT_NEAR(Int16of(t->posLink->absY), y, 1);
    }
    EXPECT_EQ(t->hitDef, nullptr) << "no damage box while dying";
    // A dying gunner may already have ended within the ten frames, so it is killed only if it is
    // still there.
    if (alive(Task_ref(t))) Task_kill(t);
    for (TASK* f : live("T213_Feelers_Task")) Task_kill(f);
    run(2);
  }
}

TEST_F(GunnerTest, TheTrainsDeadGunnerIsFlungAtOnceAndSpraysFeelers) {
  gore(true);
  // Made directly instead of through spawnId, so the test must itself fill in the position, the
  // six spawn words and the hit fields. All of it has to be there before the first step, which
  // already picks the death.
  TASK* t = Task_make_child(&Object_Parent, Tk213_Death_Fall_Task, 16, "Tk213_Death_Fall_Task");
  Pos_init(t->posLink, &Map_frame, kCamX + 160, 150);
  const int16_t words[6] = {1, 160, 0, 0, 0, 0};
  for (int k = 0; k < 6; ++k) reinterpret_cast<int16_t*>(t->work)[k] = words[k];
  t->hitStrength = 7;
  t->drawFlags2 |= 0x80;
  t->hitDirection = 4;
  step();
  EXPECT_EQ(state(t), "Tk213_flung");
  EXPECT_GE(madeCount("T213_Feelers_Task"), 1);
}

TEST_F(GunnerTest, APaletteRowOutsideItsThreeRowsIsRowZeroLoggedOnce) {
  // Row 2 is kept, while 3, 7 and -1 all become 0. Only the first bad value is logged, so the full
  // text with 3 is found once, and the shorter text, which would also match 7 or -1, is still
  // found just once.
  for (int16_t row : {2, 3, 7, -1}) {
    TASK* t = gunner(kGunnerId, 150, kFloor, {0, 160, 0, row, 0, 0});
    step();
    EXPECT_EQ(gw(t)->paletteRow, row == 2 ? 2 : 0) << row;
    Task_kill(t);
    run(1);
  }
  EXPECT_EQ(kz6test::timesLogged("enemy 0x61: word 3 = 3 out of range"), 1);
  EXPECT_EQ(kz6test::timesLogged("enemy 0x61: word 3"), 1) << "once a run";
}

// ---- the shots and feelers ----

class ShotTest : public GunnerTest {
 protected:
  // A ground shot from a gunner at screen x 200 facing left, made as the
  // shot call makes it.
  TASK* shotFrom(uint8_t counter) {
    // Kept in gunner_ so that tests which fire more than once can remove the shooter as well as
    // its shots.
    gunner_ = gunner(kGunnerId, 200, kFloor, {0, 160, 0, 0, 0, 0});
    step();
    // The gunner is parked so that its own states can't fire too; the shot called for below is
    // then the one the test looks at.
    enemy::Enemy_state_store(gunner_, holdStill, "hold");
    gw(gunner_)->shotCounter = counter;
    Tk213_ground_shot(gunner_);
    step();
    const std::vector<TASK*> s = live("T213_Gun_Task");
    // Returns null if no shot was made, so callers must check before using it.
    return s.empty() ? nullptr : s.back();
  }
  static void holdStill(TASK* t) { Pos_update(t); }
  static T213_SHOT_WORK* sw(TASK* t) { return Task_work<T213_SHOT_WORK>(t); }
  TASK* gunner_ = nullptr;
};

TEST_F(ShotTest, AShotFliesStraightThenHomesFourATurn) {
  playerAt(0, kCamX + 60, 100);
  TASK* s = shotFrom(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sw(s)->angle, 128) << "row 1, facing left";
  EXPECT_FALSE(s->drawFlags & 0x04) << "shown in flight";
  ASSERT_TRUE(reaches(s, "T213_homing", 40));
  uint8_t last = sw(s)->angle;
  for (int f = 0; f < 20; ++f) {
    step();
    // The cast to a signed byte keeps the difference right across the wrap: from 2 to 254 gives
    // 252, which reads as -4. Zero is allowed for a frame in which the shot does not turn.
    const int d = static_cast<int8_t>(sw(s)->angle - last);
    EXPECT_TRUE(d == 4 || d == -4 || d == 0) << d;
    last = sw(s)->angle;
  }
}

TEST_F(ShotTest, TheDescentsGunFlashIsSeenInTheGunnersBankUntilItsAnimationEnds) {
  playerAt(0, kCamX + 60, 100);
  gunner_ = gunner(kGunnerId, 200, 100, {0, 160, 0, 0, 0, 0});
  step();
  enemy::Enemy_state_store(gunner_, holdStill, "hold");
  Tk213_descent_shot(gunner_);
  step();
  const std::vector<TASK*> flashes = live("T213_Gun_Eff_Task");
  ASSERT_EQ(flashes.size(), 1u) << "not ended in its first frame";
  const TaskRef r = Task_ref(flashes.front());
  EXPECT_EQ(flashes.front()->bankNumber, kGunnerBank);
  // Waits on the reference taken above, so the end is that of this one flash. The limit of 40
  // frames keeps a flash that does not end from hanging the test.
  const int frames = runUntil([&] { return !alive(r); }, 40);
  EXPECT_GE(frames, 2) << "its animation, 4 frames";
  EXPECT_EQ(live("T213_Fallgun_Task").size(), 1u);
}

TEST_F(ShotTest, Type7DoesTenTimesItsDamageToAShot) {
  playerAt(0, kCamX + 60, 100);
  for (uint16_t type : {6, 7}) {
    SCOPED_TRACE(type);
    TASK* s = shotFrom(1);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->hitPoints, 10);
    // The box is 800 px wide so the moving shot can't leave it in the two frames. At a power of 1,
    // type 6 takes 10 down to 9, while type 7 takes 10 at once and leaves 0.
    TASK* a = attacker(Int16of(s->posLink->absX), 0, {-400, 0, 800, 240}, type, 1, 2, 9999);
    run(2);
    Task_kill(a);
    EXPECT_EQ(s->hitPoints, type == 7 ? 0 : 9);
    EXPECT_EQ(state(s) == "T213_burst", type == 7);
    Task_kill(gunner_);
    for (TASK* x : live("T213_Gun_Task")) Task_kill(x);
    run(2);
  }
}

TEST_F(ShotTest, WithNoPlayerAShotVanishesAtOnce) {
  // No player has been placed, so the shot has nothing to aim at from its first step.
  TASK* s = shotFrom(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(state(s), "T213_vanish");
}

TEST_F(ShotTest, AShotWhoseCountdownsRunOutWhileHomingVanishesUnburst) {
  // A player far off that it never reaches.
  playerAt(0, kCamX - 2000, 100);
  TASK* s = shotFrom(3);
  ASSERT_NE(s, nullptr);
  const TaskRef r = Task_ref(s);
  ASSERT_TRUE(reaches(s, "T213_homing", 40));
  std::vector<std::string> seen;
  // The reference is tested before the state is read, since the shot may end during a step.
  for (int f = 0; f < 200 && alive(r); ++f) {
    step();
    if (alive(r) && (seen.empty() || seen.back() != state(s))) seen.push_back(state(s));
  }
  EXPECT_TRUE(has(seen, "T213_vanish")) << joined(seen);
  EXPECT_FALSE(has(seen, "T213_burst"));
}

TEST_F(ShotTest, FeelersTakeIndexesDownToZeroAndTheOddOnesSlideWithGoreShown) {
  for (bool shown : {true, false}) {
    for (uint16_t n = 1; n <= 6; ++n) {
      SCOPED_TRACE(std::to_string(n) + (shown ? " shown" : " hidden"));
      gore(shown);
      TASK* g = gunner(kGunnerId, 200, 100, {0, 160, 0, 0, 0, 0});
      step();
      enemy::Enemy_state_store(g, holdStill, "hold");
      // Rand_range(6) + 1 = n.
      listRand({static_cast<uint16_t>(((n - 1) * 65536 + 65535) / 6)});
      Tk213_feelers(g);
      std::vector<TASK*> made = live("T213_Feelers_Task");
      ASSERT_EQ(made.size(), n);
      std::vector<int> indexes;
      for (TASK* f : made) indexes.push_back(Task_work<T213_FEELER_WORK>(f)->index);
      // The live list need not be in index order. Once sorted, the indexes must be exactly 0 to n
      // - 1 with no gap or repeat.
      std::sort(indexes.begin(), indexes.end());
      for (uint16_t k = 0; k < n; ++k) EXPECT_EQ(indexes[k], k);
      std::set<int> slid;
      // Watches until the last feeler is gone, noting which ones slide at some point. For n = 6
      // that is 1, 3 and 5; for n = 1 it is none even with gore shown.
      for (int f = 0; f < 300 && !live("T213_Feelers_Task").empty(); ++f) {
        step();
        for (TASK* x : live("T213_Feelers_Task"))
          if (state(x) == "T213_feeler_slide") slid.insert(Task_work<T213_FEELER_WORK>(x)->index);
      }
      std::set<int> odd;
      for (int k = 1; k < n; k += 2) odd.insert(k);
      EXPECT_EQ(slid, shown ? odd : std::set<int>{});
      Task_kill(g);
      for (TASK* f : live("T213_Feelers_Task")) Task_kill(f);
      run(2);
    }
  }
}

}  // namespace
}  // namespace enemy_test

// The gunships (ids 0x51, 0x52, 0x54) as scenario rows under a camera at
// (1000, 0): each one's cycle of states and its bursts, the edge lock, the
// span placement round two players, the leave after the stay, the fall to a
// crash or an air burst; the parts (rotor, flash, bullet, spark, shell); and
// the two mends: 0x52's gun step clamped and logged once, 0x54 keeping its
// target with nobody in play, and 0x54's first call retried for its rotor.
#include <algorithm>

#include "game/world/obj_move.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class GunshipTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK254_WORK* hw(TASK* t) { return Task_work<TK254_WORK>(t); }
  // The states the task enters, each once per entry, over at most `frames`
  // frames or until it ends or reaches `until`.
  std::vector<std::string> states(TASK* t, int frames, const std::string& until = "") {
    const TaskRef r = Task_ref(t);
    std::vector<std::string> seen;
    for (int f = 0; f < frames && alive(r); ++f) {
      step();
      if (!alive(r)) break;
      const std::string s = state(t);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      if (!until.empty() && s == until && std::count(seen.begin(), seen.end(), until) >= 2) break;
    }
    return seen;
  }
  static bool startsWith(const std::vector<std::string>& seen, const std::vector<std::string>& prefix) {
    return seen.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), seen.begin());
  }
  // The shot-down helicopter: its hit points to 0 by a hit of the players'.
  void shootDown(TASK* t) {
    attacker(Int16of(t->posLink->absX), Int16of(t->posLink->absY), {-4, -4, 8, 8}, 1, 9999, 2, 1);
  }
};

TEST_F(GunshipTest, EachGunshipRunsItsCycleOfStates) {
  struct Row {
    uint16_t id;
    std::vector<int16_t> words;
    int16_t x, y;  // the spawn, screen
    std::vector<std::string> cycle;
  };
  const Row rows[] = {
      {0x51,
       {128, 0, 0, 0, 1, 128},
       330,
       128,
       {"Tk254a_fly_in", "Tk254a_hover", "Tk254a_aim", "Tk254a_burst", "Tk254a_hover", "Tk254a_aim", "Tk254a_burst"}},
      {0x52,
       {128, 0, 0, 10, 1, 144},
       330,
       128,
       {"Tk254b_fly_in", "Tk254b_hover", "Tk254b_side", "Tk254b_gun_down", "Tk254b_hold", "Tk254b_cross",
        "Tk254b_sweep", "Tk254b_hover"}},
      {0x54,
       {128, 20, 24, 20, 3, 60, 20},
       330,
       128,
       {"Tk254d_track", "Tk254d_aim", "Tk254d_fire", "Tk254d_track", "Tk254d_aim", "Tk254d_fire"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    playerAt(0, kCamX + 100, 8);
    TASK* t = spawnId(r.id, static_cast<int16_t>(kCamX + r.x), r.y, {});
    for (size_t i = 0; i < r.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = r.words[i];
    const std::vector<std::string> seen = states(t, 3000, r.cycle.back());
    EXPECT_TRUE(startsWith(seen, r.cycle)) << joined(seen);
    EXPECT_TRUE(alive(Task_ref(t))) << "no stay: it never leaves by time";
    EXPECT_EQ(madeCount("Tk254_Roter_Task"), static_cast<int>(&r - rows) + 1) << "one rotor each";
    Task_kill(t);
    run(2);
  }
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 121), 2) << "0x51 and 0x52 come on with their sound, 0x54 silently";
}

TEST_F(GunshipTest, A0x51BurstIsThreeShotsEveryThirdFrameFromItsFlash) {
  playerAt(0, kCamX + 100, 8);
  TASK* t = spawnId(0x51, kCamX + 100, 128, {128, 0, 0, 0, 1, 128});
  ASSERT_TRUE(until(t, "Tk254a_burst", 2000));
  const uint32_t start = Frame_counter;
  ASSERT_TRUE(until(t, "Tk254a_hover", 40));
  std::vector<uint32_t> flashes, bullets, shells;
  for (const Made& m : made()) {
    if (m.frame < start) continue;
    if (m.name == "Tk254_Gunefct_Task") flashes.push_back(m.frame - start);
    if (m.name == "Tk254_Gun_Task") bullets.push_back(m.frame - start);
    if (m.name == "Tk254_Yakkyou_Task") shells.push_back(m.frame - start);
  }
  EXPECT_EQ(flashes, (std::vector<uint32_t>{1, 4, 7}));
  // Each flash's second frame makes its bullet and its shell (row 139).
  EXPECT_EQ(bullets, (std::vector<uint32_t>{2, 5, 8}));
  EXPECT_EQ(shells, bullets);
}

TEST_F(GunshipTest, TheBulletFliesAtItsGunAngleMirroredBelowTheHorizonAndHitsAPlayer) {
  playerAt(0, kCamX + 100, 8);
  TASK* t = spawnId(0x51, kCamX + 100, 128, {128, 0, 0, 0, 1, 128});
  ASSERT_TRUE(until(t, "Tk254a_burst", 2000));
  const uint8_t gun = hw(t)->gun;
  ASSERT_TRUE(runUntil([&] { return !live("Tk254_Gun_Task").empty(); }, 10) >= 0);
  TASK* b = live("Tk254_Gun_Task").front();
  const TK254_GUN_WORK* g = Task_work<TK254_GUN_WORK>(b);
  EXPECT_EQ(g->gun, gun);
  const uint8_t flown = gun >= 128 ? gun : static_cast<uint8_t>(256 - gun);
  int32_t vx = 0, vy = 0;
  Polar_vel(g->speed * 256, flown, &vx, &vy);
  EXPECT_LE(vy, 0) << "never upward";
  // The player below is hit: the bullet ends in a spark of the world's.
  step();
  EXPECT_EQ(b->posLink->vx, vx);
  EXPECT_EQ(b->posLink->vy, vy);
  const TaskRef r = Task_ref(b);
  ASSERT_GE(runUntil([&] { return !alive(r); }, 200), 0);
  bool hit = false;
  for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack)) hit |= e.task == r && e.a != 0;
  EXPECT_TRUE(hit);
  EXPECT_GE(madeCount("HIBANA_TASK"), 1);
}

TEST_F(GunshipTest, Hovering0x51LocksItsGunDownNearAnEdge) {
  struct Row {
    int16_t player, playerY, heli;  // screen
    bool locks;
  };
  // The gun rounds the aim to a multiple of 64: a player level to the right
  // gives 0 (locked at the left edge), to the left 128 (locked at the right);
  // straight down gives 192, which locks only at the left.
  const Row rows[] = {
      {300, 100, 30, true}, {300, 100, 60, false}, {10, 100, 295, true}, {10, 100, 270, false}, {300, 8, 295, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.player) + " " + std::to_string(row.heli));
    playerAt(0, static_cast<int16_t>(kCamX + row.player), row.playerY);
    TASK* t = spawnId(0x51, static_cast<int16_t>(kCamX + row.player), 128, {128, 0, 0, 0, 1, 128});
    ASSERT_TRUE(until(t, "Tk254a_hover", 2000));
    t->posLink->x = Px(kCamX + row.heli);
    t->posLink->y = Px(110);
    Pos_update(t);
    step();
    EXPECT_EQ(hw(t)->gunLock != 0, row.locks);
    if (row.locks) {
      EXPECT_EQ(hw(t)->gun, 192);
      step();
      EXPECT_EQ(hw(t)->gun, 192) << "a locked gun stays";
    }
    Task_kill(t);
    run(2);
  }
}

TEST_F(GunshipTest, Hovering0x52PicksTheNearerEndOfTheSpanRoundThePlayers) {
  struct Row {
    int16_t p1, p2;  // map x; p2 0: one player
    int16_t heli;
    int16_t target;  // screen x; 77 unchanged
  };
  const Row rows[] = {
      {1100, 1150, 1110, 60},   // the span 1060-1190: nearer its left end
      {1100, 1150, 1170, 190},  // nearer its right end
      {1010, 1050, 1030, 90},   // its left end under the margin: the right end
      {1300, 1310, 1340, 260},  // its right end past the view: the left end
      {1100, 1300, 1120, 140},  // too far apart: round the target alone
      {1100, 1150, 1200, 77},   // outside the span: the target stays
      {1100, 0, 1090, 60},      // one player
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.heli);
    playerAt(0, row.p1, 8);
    if (row.p2)
      playerAt(1, row.p2, 8);
    else
      playerOut(1);
    TASK* t = spawnId(0x52, kCamX + 160, 128, {128, 0, 0, 10, 1, 144});
    ASSERT_TRUE(until(t, "Tk254b_hover", 200));
    t->posLink->x = Px(row.heli);
    Pos_update(t);
    hw(t)->targetX = 77;
    step();
    EXPECT_EQ(hw(t)->targetX, row.target);
    Task_kill(t);
    run(2);
  }
}

TEST_F(GunshipTest, AStayRunsOutToALeaveThatEndsWithoutItsDamageBox) {
  playerAt(0, kCamX + 100, 8);
  TASK* t = spawnId(0x51, kCamX + 100, 128, {128, 0, 1, 0, 1, 128});
  t->spawnGroup = 255;
  const TaskRef r = Task_ref(t);
  step();
  const uint32_t start = Frame_counter;
  ASSERT_TRUE(until(t, "Tk254_leave", 40));
  EXPECT_EQ(Frame_counter - start, 31u) << "a stay of 1 is 32 frames, the first call's included";
  step();
  EXPECT_EQ(hw(t)->targetY, 240 + 64);
  shootDown(t);
  ASSERT_GE(runUntil([&] { return !alive(r); }, 300), 0);
  for (const Made& m : made()) EXPECT_NE(m.name, "EFECT_BOMB5X7") << "not hit while leaving";
  EXPECT_TRUE(events(enemy::EnemyEvent::kAward).empty());
}

TEST_F(GunshipTest, AShotDownGunshipFallsAndCrashesOrBurstsInTheAir) {
  struct Row {
    uint16_t id;
    int16_t y;  // screen; the floor's top is at 8
    bool air;
    const char* end;
  };
  const Row rows[] = {{0x51, 40, false, "Tk254_crash"},
                      {0x52, 40, false, "Tk254_crash"},
                      {0x54, 40, false, "Tk254_crash"},
                      {0x51, 200, true, "Tk254_air_burst"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.id) + " " + row.end);
    playerAt(0, kCamX + 100, 8);
    TASK* t = spawnId(row.id, kCamX + 160, row.y, {128, 20, 24, 20, 3, 60, 20});
    const TaskRef r = Task_ref(t);
    step();
    ASSERT_GT(t->hitPoints, 0);
    shootDown(t);
    ASSERT_TRUE(until(t, "Tk254_fall", 10));
    step();
    EXPECT_EQ(t->drawFlags & 0x08, 0x08) << "a falling body digs";
    EXPECT_EQ(t->basePriority, 0x8800);
    EXPECT_EQ(t->anime.speed, 0);
    if (row.air) {
      hw(t)->counterD = 1;
      listRand(std::vector<uint16_t>(24, 0));
    }
    ASSERT_GE(runUntil([&] { return !alive(r); }, 200), 0);
    int noted = 0;
    for (TASK* b : live("EFECT_BOMB5X7")) noted += state(b) == row.end;
    EXPECT_EQ(noted, 1);
    const std::vector<int> s = sounds();
    EXPECT_EQ(std::count(s.begin(), s.end(), 62), 1) << "the fall's sound";
    EXPECT_EQ(std::count(s.begin(), s.end(), 61), row.air ? 0 : 1) << "the ground's sound on a crash";
    for (TASK* a : live("attacker")) Task_kill(a);
    enemy::Enemy_record_start();
    run(80);
  }
}

TEST_F(GunshipTest, TheRotorTakesItsHelicoptersFrameAndEndsWithIt) {
  playerAt(0, kCamX + 100, 8);
  TASK* t = spawnId(0x51, kCamX + 300, 128, {128, 0, 0, 0, 1, 128});
  run(20);
  ASSERT_EQ(live("Tk254_Roter_Task").size(), 1u);
  TASK* rotor = live("Tk254_Roter_Task").front();
  EXPECT_EQ(rotor->parent, t);
  EXPECT_EQ(rotor->objectId, 0x53);
  EXPECT_EQ(rotor->anime.number, 4u);
  EXPECT_EQ(Task_work<TK254_ROTOR_WORK>(rotor)->bodyFrame, hw(t)->bodyFrame);
  EXPECT_EQ(rotor->drawFlags & 1, t->drawFlags & 1);
  EXPECT_EQ(Pal_node(rotor->palSlot).palette, 5314);
  t->message[1] = 255;
  step();
  EXPECT_TRUE(live("Tk254_Roter_Task").empty()) << "the message flags end it";
}

TEST_F(GunshipTest, ASpentShellBouncesBlinkingAndEndsWithinItsLifetime) {
  playerAt(0, kCamX + 100, 8);
  // Hovering low (32 px up), its shells land on the floor at once.
  TASK* t = spawnId(0x51, kCamX + 100, 32, {2, 0, 0, 0, 1, 128});
  ASSERT_TRUE(until(t, "Tk254a_burst", 2000));
  ASSERT_GE(runUntil([&] { return !live("Tk254_Yakkyou_Task").empty(); }, 10), 0);
  TASK* s = live("Tk254_Yakkyou_Task").front();
  const TaskRef r = Task_ref(s);
  step();
  ASSERT_TRUE(alive(r));
  EXPECT_EQ(Task_work<TK254_SHELL_WORK>(s)->lifetime, 17);
  EXPECT_EQ(s->basePriority, 0x1110);
  int frames = 0;
  bool blinked = false;
  while (alive(r) && frames < 30) {
    step();
    ++frames;
    if (alive(r)) blinked |= (s->drawFlags2 & 0x08) != 0;
  }
  EXPECT_FALSE(alive(r));
  EXPECT_TRUE(blinked) << "blinking after its first bounce";
  EXPECT_LE(frames, 17) << "its lifetime of 18, its first frame included";
}

TEST_F(GunshipTest, A0x52GunStepPastTheTableIsClampedAndLoggedOnce) {
  for (const int16_t step1 : {7, 3, -1, 2}) {
    TASK* t = spawnId(0x52, kCamX + 160, 128, {128, step1, 0, 10, 1, 144});
    step();
    EXPECT_EQ(hw(t)->gunStep, 2u) << step1;
    Task_kill(t);
    run(2);
  }
  int n = 0;
  for (const std::string& l : kz6test::logLines()) n += l.find("enemy 0x52: word 1 = 7 out of range") == 0;
  EXPECT_EQ(n, 1);
  for (const std::string& l : kz6test::logLines()) EXPECT_EQ(l.find("word 1 = 3"), std::string::npos);
}

TEST_F(GunshipTest, A0x54WithNobodyInPlayKeepsItsTargetTheViewsCentreAtFirst) {
  TASK* t = spawnId(0x54, kCamX + 300, 128, {128, 20, 24, 20, 3, 60, 20});
  run(20);
  EXPECT_EQ(hw(t)->targetX, 160);
  EXPECT_LT(std::abs(sx(t) - 160), 100) << "on its way to the centre";
  // A player comes and goes: the target it gave stands.
  playerAt(0, kCamX + 60, 8);
  run(3);
  const int16_t given = hw(t)->targetX;
  EXPECT_EQ(given, 60 + 24);
  playerOut(0);
  run(100);
  EXPECT_EQ(hw(t)->targetX, given);
}

TEST_F(GunshipTest, A0x54RetriesItsFirstCallUntilItsRotorIsMade) {
  TASK* t = spawnId(0x54, kCamX + 300, 128, {128, 20, 24, 20, 3, 60, 20});
  poolPressure(16);
  run(3);
  EXPECT_EQ(madeCount("Tk254_Roter_Task"), 0);
  EXPECT_EQ(state(t), "");
  EXPECT_EQ(reinterpret_cast<int16_t*>(t->work)[6], 20) << "the words wait for the call that takes them";
  releasePool();
  run(3);
  EXPECT_EQ(madeCount("Tk254_Roter_Task"), 1);
  EXPECT_EQ(state(t), "Tk254d_track");
  EXPECT_EQ(t->hitPoints, 20);
  EXPECT_EQ(hw(t)->stay, -1) << "held at 0 before each frame's countdown";
  EXPECT_EQ(hw(t)->burstShots, 3);
  EXPECT_EQ(hw(t)->shotInterval, 60);
}

}  // namespace
}  // namespace enemy_test

// The missile jeeps (ids 0xa6-0xa9) under a camera at (1000, 0): the four
// modes' entries and first states; a volley of two missiles, a then b, that
// hurt nothing while arming; the pot shot away (the missiles in flight blow
// up, the jeep patrols) and the waiting jeep's pot that takes no damage;
// death while braking or driving; both wrecks, the solid one ending once it
// has left the screen; the silent exit; a seeded soak of every id.
#include "game/later_enemy/tk251.h"

#include <algorithm>
#include <set>

#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "game/world/ride.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;

class Tk251Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK251_WORK* jw(TASK* t) { return Task_work<TK251_WORK>(t); }
  static TASK* jeep(uint16_t id, int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(id, static_cast<int16_t>(kCamX + x), 8, words);
  }
  static TASK* pot(TASK* j) {
    for (TASK* p : live("Tk251_mpot_task"))
      if (p->parent == j) return p;
    return nullptr;
  }
  // A hit on the pot alone (above the body's box), every frame; of a type
  // that reaches its class (a rifle's does not).
  static TASK* potShot(TASK* j, uint16_t damage) {
    return attacker(static_cast<int16_t>(Int16of(j->posLink->absX) - 8), 50, {-4, 0, 8, 6}, 6, damage, 2, 1);
  }
  // A hit on the body alone, every frame.
  static TASK* bodyShot(TASK* j) {
    return attacker(static_cast<int16_t>(Int16of(j->posLink->absX)), 12, {-40, 0, 80, 8}, 1, 9999, 2, 1);
  }
};

TEST_F(Tk251Test, EachModeEntersAsItsRowSays) {
  struct Row {
    uint16_t id;
    int16_t x;
    std::vector<int16_t> words;
    bool facesPlusX, hasPot;
    std::vector<std::string> states;
  };
  const std::vector<std::string> fires{"Tk251_drive", "Tk251_brake",      "Tk251_halt",  "Tk251_raise",
                                       "Tk251_aim",   "Tk251_fire_smoke", "Tk251_launch"};
  const Row rows[] = {
      {0xa6, 100, {0, 256, 1, 64, 384}, true, true, fires},
      {0xa6, 300, {0, 200, 1, 64, 384}, false, true, fires},
      // Waits off its place until inside the view's right edge less 16.
      {0xa7, 310, {0, 256, 1, 64, 384}, false, true, {"Tk251_halt"}},
      {0xa7, 300, {0, 256, 1, 64, 384}, false, true, {"Tk251_halt", "Tk251_raise", "Tk251_aim"}},
      // Equal patrol bounds: it drives in as 0xa6 does.
      {0xa7, 100, {0, 256, 1, 100, 100}, true, true, {"Tk251_drive", "Tk251_brake", "Tk251_halt", "Tk251_raise"}},
      // No pot: it turns at the patrol bounds.
      {0xa9,
       100,
       {0, 256, 1, 64, 250},
       true,
       false,
       {"Tk251_drive", "Tk251_brake", "Tk251_halt", "Tk251_drive", "Tk251_brake", "Tk251_halt", "Tk251_drive"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id << std::dec << " at " << r.x);
    playerOut(0);
    TASK* t = jeep(r.id, r.x, {});
    for (size_t i = 0; i < r.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = r.words[i];
    run(1);
    EXPECT_EQ((t->drawFlags & 1) != 0, r.facesPlusX);
    EXPECT_EQ(pot(t) != nullptr, r.hasPot);
    std::vector<std::string> seen{state(t)};
    for (int f = 0; f < 400 && seen.size() < r.states.size() + 1; ++f) {
      step();
      if (state(t) != seen.back()) seen.push_back(state(t));
    }
    EXPECT_TRUE(startsWith(seen, r.states)) << joined(seen);
    if (r.states.size() == 1) {
      EXPECT_EQ(seen.size(), 1u) << joined(seen);
    }
    killAll();
    run(2);
  }
}

TEST_F(Tk251Test, ADrivingJeepBrakesOnceItsScreenXPassesTheStop) {
  playerOut(0);
  TASK* t = jeep(0xa6, 100, {0, 256, 1, 64, 384});
  ASSERT_TRUE(until(t, "Tk251_brake", 200));
  EXPECT_GT(sx(t), 256);
  EXPECT_LT(sx(t), 262);
  ASSERT_TRUE(until(t, "Tk251_halt", 100));
  EXPECT_EQ(t->groundSpeed, 0);
}

TEST_F(Tk251Test, AVolleyIsMissileAThenBEachHarmlessWhileArming) {
  difficulty(0);
  playerOut(0);
  TASK* t = jeep(0xa6, 200, {0, 256, 1, 64, 384});
  enemy::Enemy_record_start();
  ASSERT_TRUE(until(t, "Tk251_aim", 300));
  std::vector<std::pair<std::string, uint32_t>> missiles;
  std::set<TaskRef> seen;
  const std::string names[] = {"Tk251_msil_a_task", "Tk251_msil_b_task"};
  for (int f = 0; f < 200; ++f) {
    step();
    for (const std::string& n : names)
      for (TASK* m : live(n))
        if (seen.insert(Task_ref(m)).second) missiles.push_back({n, Frame_counter});
  }
  ASSERT_GE(missiles.size(), 2u);
  EXPECT_EQ(missiles[0].first, names[0]);
  EXPECT_EQ(missiles[1].first, names[1]);
  EXPECT_EQ(madeCount("Tk251_misl_smoke_a_task"), madeCount("Tk251_msil_a_task"));
  EXPECT_EQ(madeCount("Tk251_misl_smoke_b_task"), madeCount("Tk251_msil_b_task"));
  // The first attack of each missile comes after its arming time.
  for (const auto& [name, madeAt] : missiles) {
    const int arming = name == names[0] ? 23 : 20;
    for (const Made& m : made())
      if (m.name == name && m.frame == madeAt)
        for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack))
          if (e.task == m.ref) {
            EXPECT_GE(e.frame, madeAt + arming) << name;
            break;
          }
  }
  EXPECT_GT(madeCount("Tk251_jet_smoke_task"), 0) << "the engines lit";
  enemy::Enemy_record_stop();
}

TEST_F(Tk251Test, AMissileBlowsUpAtAWallAndOneThatLeavesTheViewEndsQuietly) {
  struct Row {
    bool wall;
    int bombs;
  };
  for (const Row& r : {Row{true, 1}, Row{false, 0}}) {
    SCOPED_TRACE(r.wall ? "wall" : "open");
    // The floor, and a wall at screen x 152 to 160, 96 px high.
    world_test::setLayerCells(0, 0, 0, 400, 12, [&](int c, int row) -> uint16_t {
      return row == 0 || (r.wall && c == (kCamX + 152) / 8) ? 5 : 0;
    });
    playerOut(0);
    enemy::Enemy_record_start();
    TASK* t = jeep(0xa6, 300, {0, 256, 1, 64, 384});
    ASSERT_GE(runUntil([&] { return !live("Tk251_msil_a_task").empty(); }, 300), 0);
    const TaskRef missile = Task_ref(live("Tk251_msil_a_task").front());
    const int bombs = madeCount("Tk251_misl_bomb_task");
    EXPECT_GE(runUntil([&] { return !alive(missile); }, 300), 0);
    EXPECT_EQ(madeCount("Tk251_misl_bomb_task") - bombs, r.bombs);
    const std::vector<int> s = sounds();
    EXPECT_EQ(std::count(s.begin(), s.end(), 62), r.bombs);
    enemy::Enemy_record_stop();
    Task_kill(t);
    killAll();
    run(2);
  }
}

TEST_F(Tk251Test, ThePotShotAwayBlowsUpTheMissilesInFlightAndTheJeepPatrols) {
  playerOut(0);
  TASK* t = jeep(0xa6, 200, {0, 256, 1, 64, 300});
  ASSERT_GE(runUntil([&] { return !live("Tk251_msil_a_task").empty(); }, 400), 0);
  run(3);
  const int bombs = madeCount("Tk251_misl_bomb_task");
  ASSERT_NE(pot(t), nullptr);
  TASK* shot = potShot(t, 60);
  run(3);
  Task_kill(shot);
  EXPECT_EQ(pot(t), nullptr);
  EXPECT_EQ(madeCount("EFECT_BOMB2X3"), 1);
  EXPECT_EQ(jw(t)->mode, 2);
  EXPECT_EQ(jw(t)->turn, 255);
  EXPECT_FALSE(t->drawFlags2 & 0x80) << "the jeep lives on";
  step();
  EXPECT_TRUE(live("Tk251_msil_a_task").empty());
  EXPECT_TRUE(live("Tk251_msil_b_task").empty());
  EXPECT_GT(madeCount("Tk251_misl_bomb_task"), bombs);
  // From then on it turns at each halt within two frames.
  ASSERT_TRUE(until(t, "Tk251_halt", 200));
  int frames = 0;
  while (state(t) == "Tk251_halt" && frames < 10) {
    step();
    ++frames;
  }
  EXPECT_EQ(state(t), "Tk251_drive");
  EXPECT_LE(frames, 3);
}

TEST_F(Tk251Test, TheReactingJeepAnswersAPlayerByWhereItStandsAndWhichWayItFaces) {
  struct Row {
    int16_t x, stop;  // spawn and stop screen x: it halts just past the stop
    int playerDx;     // from the halted jeep; 0: no player
    std::vector<std::string> next;
  };
  const Row rows[] = {
      // Halted at about 195 facing -x: towards the centre.
      {300, 200, 40, {"Tk251_dash", "Tk251_brake", "Tk251_halt", "Tk251_patrol"}},
      {300, 200, -200, {"Tk251_raise", "Tk251_aim", "Tk251_fire_smoke"}},
      {300, 200, 0, {}},
      // Halted at about 205 facing +x: away from it.
      {100, 200, 40, {"Tk251_patrol"}},
      {100, 200, -200, {"Tk251_dash"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << " player " << r.playerDx);
    playerOut(0);
    TASK* t = jeep(0xa8, r.x, {0, r.stop, 0, 64, 384});
    ASSERT_TRUE(until(t, "Tk251_halt", 200));
    if (r.playerDx != 0) playerAt(0, static_cast<int16_t>(Int16of(t->posLink->absX) + r.playerDx), 8);
    std::vector<std::string> seen;
    for (int f = 0; f < 200 && seen.size() < std::max<size_t>(r.next.size(), 1); ++f) {
      step();
      if (state(t) != "Tk251_halt" && (seen.empty() || seen.back() != state(t))) seen.push_back(state(t));
      // The latch set at the dash makes the next halt turn at once.
      if (!seen.empty() && state(t) == "Tk251_halt" && seen.back() != "Tk251_halt") seen.push_back(state(t));
    }
    EXPECT_TRUE(startsWith(seen, r.next)) << joined(seen);
    if (r.next.empty()) {
      EXPECT_TRUE(seen.empty()) << joined(seen);
    }
    killAll();
    run(2);
  }
}

TEST_F(Tk251Test, TheWaitingJeepsPotTakesNoDamage) {
  playerOut(0);
  TASK* t = jeep(0xa7, 310, {0, 256, 1, 64, 384});
  run(3);
  TASK* p = pot(t);
  ASSERT_NE(p, nullptr);
  TASK* shot = potShot(t, 60);
  run(10);
  Task_kill(shot);
  EXPECT_EQ(pot(t), p);
  EXPECT_EQ(p->hitPoints, 50);
}

TEST_F(Tk251Test, AJeepKilledWhileBrakingDiesWhenTheBrakeEndsAndOneKilledDrivingTurnsFirst) {
  struct Row {
    const char* killIn;
    std::vector<std::string> after;
    bool flips;
  };
  const Row rows[] = {{"Tk251_brake", {"Tk251_brake", "Tk251_halt", "Tk251_destroyed"}, false},
                      {"Tk251_drive", {"Tk251_destroyed"}, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.killIn);
    playerOut(0);
    TASK* t = jeep(0xa6, 100, {0, 256, 1, 64, 384});
    ASSERT_TRUE(until(t, r.killIn, 200));
    const uint8_t facing = t->drawFlags & 1;
    TASK* shot = bodyShot(t);
    run(2);
    Task_kill(shot);
    EXPECT_TRUE(t->drawFlags2 & 0x80);
    std::vector<std::string> seen{state(t)};
    for (int f = 0; f < 100 && seen.back() != "Tk251_destroyed"; ++f) {
      step();
      if (state(t) != seen.back()) seen.push_back(state(t));
    }
    EXPECT_EQ(seen, r.after) << joined(seen);
    EXPECT_EQ((t->drawFlags & 1) != facing, r.flips);
    killAll();
    run(2);
  }
}

TEST_F(Tk251Test, AWreckOfKind0BlowsUpAndAStandingWreckStaysSolidUntilItLeavesTheScreen) {
  // The blowing-up wreck: two blasts, its sounds, its task gone.
  {
    playerOut(0);
    enemy::Enemy_record_start();
    TASK* t = jeep(0xa6, 200, {0, 256, 1, 64, 384});
    run(2);
    TASK* shot = bodyShot(t);
    ASSERT_TRUE(until(t, "Tk251_destroyed", 60));
    Task_kill(shot);
    const TaskRef ref = Task_ref(t);
    EXPECT_GE(runUntil([&] { return !alive(ref); }, 200), 0);
    EXPECT_EQ(madeCount("Tk251_jeep_bakuhatu_task"), 2);
    const std::vector<int> s = sounds();
    const auto at61 = std::find(s.begin(), s.end(), 61), at70 = std::find(s.begin(), s.end(), 70);
    EXPECT_TRUE(at61 != s.end() && at70 != s.end() && at61 < at70);
    EXPECT_EQ(geoSlotsUsed(), 0);
    enemy::Enemy_record_stop();
    killAll();
    run(60);
  }
  // The wreck that stays: solid, its ride entry gone the frame after, no
  // blast; once the view has left it, it ends.
  playerOut(0);
  const int blasts = madeCount("Tk251_jeep_bakuhatu_task");
  TASK* t = jeep(0xa6, 200, {1, 256, 1, 64, 384});
  run(2);
  TASK* shot = bodyShot(t);
  ASSERT_TRUE(until(t, "Tk251_destroyed", 60));
  Task_kill(shot);
  step();
  EXPECT_EQ(geoSlotsUsed(), 1);
  step();
  EXPECT_EQ(jw(t)->rideFree, 255);
  run(300);
  const TaskRef ref = Task_ref(t);
  EXPECT_TRUE(alive(ref));
  EXPECT_EQ(geoSlotsUsed(), 1);
  EXPECT_EQ(madeCount("Tk251_jeep_bakuhatu_task"), blasts + 1) << "the one at death only";
  camera(kCamX + 1000, 0);
  run(2);
  EXPECT_FALSE(alive(ref));
  EXPECT_EQ(geoSlotsUsed(), 0);
}

TEST_F(Tk251Test, AJeepThatDrivesOffTheViewEndsSilently) {
  playerOut(0);
  enemy::Enemy_record_start();
  TASK* t = jeep(0xa6, 300, {0, -200, 1, 64, 384});
  const TaskRef ref = Task_ref(t);
  EXPECT_GE(runUntil([&] { return !alive(ref); }, 300), 0);
  EXPECT_EQ(madeCount("Tk251_jeep_bakuhatu_task"), 0);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 61), 0);
  enemy::Enemy_record_stop();
}

TEST_F(Tk251Test, FiveThousandSeededFramesOfEveryIdEndWithThePoolWhole) {
  seed(0x2510);
  difficulty(4);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    int16_t dx;
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0xa6, 330, {0, 256, 1, 64, 384}}, {0xa8, -10, {0, 200, 1, 64, 300}}, {0xa7, 300, {1, 256, 1, 64, 384}},
      {0xa9, 330, {1, 256, 0, 40, 280}}, {0xa6, -10, {1, 120, 0, 64, 384}}, {0xa8, 330, {0, 160, 1, 100, 200}},
  };
  constexpr int kSpawns = sizeof spawns / sizeof spawns[0];
  TASK* shots[2] = {attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 5, 1),
                    attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 7, 2)};
  int most = 0;
  std::set<int> ran;
  watchPool(most);
  int16_t camX = kCamX;
  for (int f = 0; f < 5000; ++f) {
    if (f % 200 == 0) {
      const Spawn& s = spawns[(f / 200) % kSpawns];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + s.dx), 8, {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
      ran.insert(s.id);
    }
    walkPlayers(f, camX, shots);
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, 0);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_GT(madeCount("Tk251_msil_a_task"), 4) << "the run fired";
  for (TASK* s : shots) Task_kill(s);
  playerOut(0);
  playerOut(1);
  for (int f = 0; f < 1500 && Task_free_count != freeAtStart; ++f) {
    if (f % 30 == 0) Hit_kill_all();
    if (f == 600) camera(static_cast<int16_t>(camX + 2000), 0);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  EXPECT_EQ(geoSlotsUsed(), 0);
}

}  // namespace
}  // namespace enemy_test

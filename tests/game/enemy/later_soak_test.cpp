// A long seeded run of the later enemies' twelve ids: Gatling soldiers,
// squadrons, hovering and passing drones, satellites, lone gunners and
// formations coming in over two players who walk to and fro shooting at
// whatever is over them, the view drifting; then a kill-all: every task they
// made ends and the pool is whole again.
#include <set>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

class LaterSoakTest : public EnemyTest {};

TEST_F(LaterSoakTest, FiveThousandSeededFramesOfTheTwelveIdsEndWithThePoolWhole) {
  seed(0x5858);
  difficulty(4);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    int16_t y;
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0x6e, 40, {4, 0}},
      {0x63, 160, {0, 1, 4, 3}},
      {0x88, 200, {0, 0, 160, 0, 128}},
      {0x66, 220, {0, 0, 12, 0, 10, 0}},
      {0x70, 40, {0, 0, 60, 30}},
      {0x64, 150, {1, 4, 0, 0, 0}},
      {0x67, 150, {0, 0, 18, 1, 4, 1, 10, 4}},
      {0x89, 200, {0, 0, 192, 1, 140}},
      {0x65, 180, {160, 1, 0}},
      {0x6d, 40, {0, 0}},
      {0x8a, 200, {0, 0, 150, 0, 128}},
      {0x66, 150, {0, 0, 16, 2, 10, 1}},
      {0x6f, 40, {0, 0, 0, 50}},
      {0x63, 150, {1, 0, 6, 0}},
      {0x67, 150, {0, 0, 40, 0, 2, 0, 6, 0}},
      {0x64, 150, {0, 0, 0, 2000, 0}},
  };
  constexpr int kSpawns = sizeof spawns / sizeof spawns[0];
  // Shots of both players, every few frames.
  TASK* shots[2] = {attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 5, 1),
                    attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 7, 2)};
  int most = 0;
  std::set<int> ran;
  watch([&] {
    const int used = kTaskPoolSize - Task_free_count;
    most = std::max(most, used);
    for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
      if (!state(t).empty()) ran.insert(t->objectId);
    ASSERT_LT(used, kTaskPoolSize - 16) << "the pool never runs dry";
  });
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    if (f % 150 == 0) {
      const Spawn& s = spawns[(f / 150) % kSpawns];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + (f % 300 ? 330 : -10)), s.y, {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
    }
    const int16_t walk = static_cast<int16_t>((f / 3) % 280);
    playerAt(0, static_cast<int16_t>(camX + 20 + walk), 8);
    playerAt(1, static_cast<int16_t>(camX + 300 - walk), 8);
    for (int n = 0; n < 2; ++n) {
      shots[n]->posLink->x = Player_Tasks[n].posLink->x;
      shots[n]->posLink->y = Px(8);
    }
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, 0);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 30) << "the run was busy";
  for (const int id : {0x63, 0x64, 0x65, 0x66, 0x67, 0x6d, 0x6e, 0x6f, 0x70, 0x88, 0x89, 0x8a})
    EXPECT_TRUE(ran.count(id)) << std::hex << id;
  for (TASK* s : shots) Task_kill(s);
  playerOut(0);
  playerOut(1);
  // Everything shot down; the view then leaves the soldiers' bodies behind
  // (their bank holds its last frame).
  for (int f = 0; f < 1500 && Task_free_count != freeAtStart; ++f) {
    if (f % 30 == 0) Hit_kill_all();
    if (f == 600) camera(static_cast<int16_t>(camX + 2000), 0);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  EXPECT_GE(madeCount("EFECT_BOMB3X4") + madeCount("EFECT_BOMB5X7"), 3) << "things were shot down";
  EXPECT_GE(madeCount("Tk331_Tama_Task"), 8);
  EXPECT_GE(madeCount("Tk314_Tama_Task") + madeCount("Tk349_tama_task"), 4);
}

}  // namespace
}  // namespace enemy_test

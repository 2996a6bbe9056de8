// A long seeded run of the four helicopter ids: gunships and lines coming in
// over two players who walk to and fro shooting up at whatever is over them,
// the view drifting; then a kill-all: every task they made ends and the pool
// is whole again.
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

class Tk254SoakTest : public EnemyTest {};

TEST_F(Tk254SoakTest, FiveThousandSeededFramesOfTheFourIdsEndWithThePoolWhole) {
  seed(0x2545);
  difficulty(4);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0x51, {128, 1, 4, 7}},          {0x52, {8, 2, 5, 10}},
      {0x53, {140, 1, 5, 0}},          {0x54, {128, 20, 24, 20, 3, 6, 60}},
      {0x53, {100, 0, 3, 0}},          {0x51, {6, 0, 0, 31}},
      {0x53, {160, 2, 4, 0}},          {0x52, {128, 7, 2, 0}},
      {0x54, {9, 4, 60, 0, 5, 2, 40}}, {0x53, {120, 9, 6, 0}},
  };
  // Shots of both players, upward, every few frames.
  TASK* shots[2] = {attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 5, 1),
                    attacker(0, 0, {-16, 0, 32, 240}, 1, 12, 2, 7, 2)};
  int most = 0;
  watchPool(most);
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    if (f % 400 == 0) {
      const Spawn& s = spawns[(f / 400) % 10];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + (f % 800 ? 350 : -30)), 150, {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
    }
    walkPlayers(f, camX, shots);
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, 0);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 40) << "the run was busy";
  for (TASK* s : shots) Task_kill(s);
  Hit_kill_all();
  for (int f = 0; f < 600 && Task_free_count != freeAtStart; ++f) {
    if (f % 60 == 0) Hit_kill_all();
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  EXPECT_GE(madeCount("Tobichiri_Bomb_Ctrl_Task") + madeCount("EFECT_BOMB5X7"), 1) << "something was shot down";
}

}  // namespace
}  // namespace enemy_test

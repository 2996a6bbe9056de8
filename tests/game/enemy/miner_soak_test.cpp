// A long seeded run of the miners, the armed vehicles and the gunners (the
// seven ids) over two players who walk to and fro firing bullets, flames and
// blasts at whatever is near them, the view drifting; then a kill-all and
// the view moved far off: every task they made ends and the pool is whole
// again.
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

class MinerSoakTest : public EnemyTest {};

TEST_F(MinerSoakTest, FiveThousandSeededFramesOfTheSevenIdsEndWithThePoolWhole) {
  seed(0x6168);
  difficulty(4);
  gore(true);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    int16_t dy;  // from the floor
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0x68, 0, {0, 0, 0, 300, 0, 0, 0}},           {0x58, 0, {0, 1, 2, 0, 4, 0}}, {0x61, 0, {0, 160, 0, 2, 1, 0}},
      {0x69, 0, {0, 0, 3, 200, 0, 0, 1, 0, 0, 0}},  {0x5a, 0, {1, 0, 1, 0, 0, 0}}, {0x62, 200, {1, 200, 0, 1, 0, 0}},
      {0x68, 0, {0, -1, 3, 100, 120, 0, 0}},        {0x59, 0, {0, 0, 0, 1, 4, 0}}, {0x61, 0, {0, 160, 0, 5, 0, 1}},
      {0x69, 0, {0, 300, 2, 60, 2, 0, 2, 0, 0, 0}},
  };
  // Each player's bullets, and now and then a flame or a blast.
  TASK* shots[2] = {attacker(0, 0, {-24, 0, 48, 64}, 1, 2, 2, 9, 1), attacker(0, 0, {-24, 0, 48, 64}, 1, 2, 2, 11, 2)};
  TASK* heavy[2] = {attacker(0, 0, {-40, 0, 80, 64}, 7, 30, 2, 197, 1),
                    attacker(0, 0, {-40, 0, 80, 64}, 12, 40, 2, 189, 2)};
  int most = 0;
  watchPool(most);
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    if (f % 300 == 0) {
      const Spawn& s = spawns[(f / 300) % 10];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + (f % 600 ? 250 : 60)), static_cast<int16_t>(8 + s.dy), {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
    }
    const int16_t walk = static_cast<int16_t>((f / 3) % 260);
    playerAt(0, static_cast<int16_t>(camX + 30 + walk), 8);
    playerAt(1, static_cast<int16_t>(camX + 290 - walk), 8);
    for (int n = 0; n < 2; ++n) {
      for (TASK* a : {shots[n], heavy[n]}) {
        a->posLink->x = Player_Tasks[n].posLink->x;
        a->posLink->y = Px(8);
      }
    }
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, -56);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 20) << "the run was busy";
  EXPECT_GE(madeCount("Saikutu_Dynamite_Task"), 1);
  EXPECT_GE(madeCount("Tk21_Canon_Task"), 1);
  EXPECT_GE(madeCount("T213_Gun_Task"), 1);
  EXPECT_GE(madeCount("Tk21_Hei_Task"), 1);
  EXPECT_GE(madeCount("Saikutu_Chisibuki_Task"), 1);
  for (TASK* s : shots) Task_kill(s);
  for (TASK* s : heavy) Task_kill(s);
  playerOut(0);
  playerOut(1);
  Hit_kill_all();
  // Away from the wrecks and bodies that wait to leave the view.
  for (int f = 0; f < 900 && Task_free_count != freeAtStart; ++f) {
    if (f % 60 == 0) Hit_kill_all();
    if (f == 300) camera(static_cast<int16_t>(camX + 3000), -56);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
}

}  // namespace
}  // namespace enemy_test

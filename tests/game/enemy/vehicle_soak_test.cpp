// A long seeded run of the bikes, fan units, gunships and birds: every id of
// theirs coming in over two players who walk to and fro shooting level and
// up, the view drifting and the stage advancing; then a kill-all and the
// view moved off: every task they made ends and the pool is whole again.
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

class VehicleSoakTest : public EnemyTest {};

TEST_F(VehicleSoakTest, FiveThousandSeededFramesOfEveryIdEndWithThePoolWhole) {
  seed(0x5335);
  difficulty(4);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    int16_t dx, y;  // from the view's left, map y
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0x33, 340, 160, {20, 300, 1536, 4, 240, 3, 2, 1, 128, 0, 1}},
      {0x6b, 330, 40, {30, 50, 0}},
      {0x35, 330, 40, {60, 150, 40, 0}},
      {0xb9, 200, 8, {0, 0}},
      {0x34, 340, 150, {1, 1, 2, 1, 2}},
      {0x71, 330, 40, {3000, 1, 100, 0, 1, 10, 30, 120, 0, 0}},
      {0x45, 330, 150, {0, 1, 128, 10, 0, 15, 4, 0, 0, 0}},
      {0x36, 330, 40, {0, 150, 0, 0}},
      {0xb8, 330, 120, {0, 300}},
      {0x37, -20, 40, {0, 150, 20, 0}},
      {0x83, 330, 40, {6, 1, 100, 0, 1, 10, 30, 120, 0, 0}},
      {0x57, 330, 160, {1, 1, 128, 8, 0, 15, 0, 0, 0, 0}},
      {0x38, 330, 40, {0, 100, 0, 0}},
      {0xba, 250, 8, {1}},
      {0x6c, 330, 60, {1, 10}},
      {0x39, 200, 40, {0, 500, 0, 12}},
      {0x55, 330, 150, {0, 1, 128, 6, 0, 15, 0, 0, 0, 0}},
      {0xbb, 180, 8, {0}},
      {0x3a, 200, 40, {0, 100, 0, 24}},
      {0x56, 330, 150, {1, 0, 120, 6, 0, 15, 5, 0, 0, 0}},
      {0x33, 340, 200, {10, 0, 1024, 6, 120, 4, 3, 0, 0, 1, 0}},
      {0x34, -20, 150, {5, 2, 1, 0, 1}},
  };
  constexpr int kCount = sizeof spawns / sizeof spawns[0];
  // Shots of both players, level and upward, every few frames.
  TASK* shots[2] = {attacker(0, 0, {-16, 0, 200, 240}, 1, 4, 2, 5, 1),
                    attacker(0, 0, {-184, 0, 200, 240}, 9, 4, 2, 7, 2)};
  int most = 0;
  watchPool(most);
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    if (f % 220 == 0) {
      const Spawn& s = spawns[(f / 220) % kCount];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + s.dx), s.y, {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
    }
    walkPlayers(f, camX, shots);
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 600 ? 8 : -8));
    camera(camX, 0);
    Game_Work.stageProgress = Px(f / 10);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 30) << "the run was busy";
  for (TASK* s : shots) Task_kill(s);
  playerOut(0);
  playerOut(1);
  Hit_kill_all();
  for (int f = 0; f < 900 && Task_free_count != freeAtStart; ++f) {
    if (f % 60 == 0) Hit_kill_all();
    // What neither dies nor leaves by itself is left behind.
    if (f > 300) camera(static_cast<int16_t>(camX + 4 * (f - 300)), 0);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  // Each family came in and did its work.
  for (const char* part : {"T271_Fan_Task", "T271_Tama_Task", "Missile_Task", "Tk255_Sidecar_Task", "smoke_task",
                           "tk2529_heisi_task", "jump_hei_task", "Tk01_Task", "tyre_task", "Tk75_Missile_Pod_Task",
                           "Tk75_Bomb_Task", "Tk75_Missile_Task", "Tk255_Missilea_Task"})
    EXPECT_GE(madeCount(part), 1) << part;
}

}  // namespace
}  // namespace enemy_test

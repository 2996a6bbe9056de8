// The alien folder's registrations (its ids, debug rows with their default
// words, animation-call rows), and a long seeded run of all six ids: Ogros
// of every mode and entry, Ogroas on both surfaces, a gold one, Ogrobs and
// captive aliens, over two players who walk to and fro shooting, the view
// drifting; then a kill-all: every task they made ends and the pool is whole
// again.
#include "game/alien/mars.h"
#include "game/alien/ogro.h"
#include "game/alien/ogrob.h"
#include "game/world/debug_spawn.h"
#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

class AlienFolderTest : public AlienTest {};

TEST_F(AlienFolderTest, EachIdItsDebugRowWithItsWordsAndEachCallRowAreRegistered) {
  struct Row {
    uint16_t id;
    int row;
    TaskFn task;
    std::vector<int16_t> words;
  };
  const Row rows[] = {
      {0x79, 127, Ogro_Task, {1, 4, 5, 1, 1, 5, 120, 4096, 1792, 64, 100, 32, 1}},
      {0xaf, 128, Ogro_Ouen_Task, {0, 0, 4, 1, 1, 5, 120, 4096, 1792, 64, 100, 32, 1}},
      {0x7a, 119, Ogroa_Task, {0, 24, 24, 0, 0}},
      {0x7b, 120, Ogroa_Gold_Task, {0, 0, 0, 0}},
      {0x7c, 125, Ogrob_Task, {0, 120}},
      {0x93, 137, Mars_Task, {6, 0, 300, 1, 100, 160, 1, 0, 4, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Enemy_task_of(r.id), r.task);
    EXPECT_EQ(Debug_enemy_task(r.row), r.task);
    std::vector<int16_t> words;
    for (int16_t w : Debug_Enemy_List[r.row].params) {
      if (w == kDebugParamEnd) break;
      words.push_back(w);
    }
    EXPECT_EQ(words, r.words);
  }
  for (uint32_t call : {209u, 210u, 212u, 213u, 214u, 216u, 217u, 228u}) EXPECT_TRUE(Anim_call_built(call)) << call;
}

TEST_F(AlienFolderTest, FiveThousandSeededFramesOfTheSixIdsEndWithThePoolWhole) {
  seed(0x0650);
  difficulty(4);
  // A room: the floor, a ceiling at 200, a ledge 32 px high.
  world_test::setLayerCells(0, 0, 0, 400, 26, [](int c, int r) -> uint16_t {
    return r == 0 || r == 25 || (c >= 180 && c < 200 && r < 4) ? 5 : 0;
  });
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;
    std::vector<int16_t> words;
  };
  const Spawn spawns[] = {
      {0x79, {1, 0, 0, 0, 0, 0, 2, 4096, 1792, 64, 100, 32, 0}},
      {0x79, {0, 4, 4, 0, 1, 5, 3, 4096, 1792, 64, 100, 32, 1}},
      {0x7a, {0, 24, 40, 1, 1}},
      {0x79, {1, 3, 1, 1, 0, 2, 2, 8192, 1536, 64, 100, 32, 0}},
      {0x7c, {1, 150}},
      {0x93, {0, 0, 80, 0, 0, 0, 0, 2, 4, 0}},
      {0xaf, {1, 2, 2, 0, 0, 0, 2, 4096, 1792, 64, 100, 32, 1}},
      {0x7b, {0, 0, 0, 0}},
      {0x79, {1, 1, 5, 1, 1, 0, 0, 4096, 1792, 64, 120, 24, 0}},
      {0x7a, {0, 10, 30, 0, 2}},
      {0x93, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {0x79, {1, 2, 3, 0, 0, 0, 2, 4096, 1792, 64, 60, 20, 1}},
  };
  // Shots of both players, upward and ahead, every few frames.
  TASK* shots[2] = {attacker(0, 0, {-24, 0, 48, 120}, 1, 14, 2, 5, 1),
                    attacker(0, 0, {-24, 0, 48, 120}, 6, 10, 2, 7, 2)};
  int most = 0;
  watch([&] {
    const int used = kTaskPoolSize - Task_free_count;
    most = std::max(most, used);
    ASSERT_LT(used, kTaskPoolSize - 16) << "the pool never runs dry";
  });
  int16_t camX = 1000;
  for (int f = 0; f < 5000; ++f) {
    if (f % 300 == 0) {
      const Spawn& s = spawns[(f / 300) % 12];
      TASK* t = spawnId(s.id, static_cast<int16_t>(camX + (f % 600 ? 300 : 20)), 60, {});
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
    }
    const int16_t walk = static_cast<int16_t>((f / 3) % 280);
    playerAt(0, static_cast<int16_t>(camX + 20 + walk), 8);
    playerAt(1, static_cast<int16_t>(camX + 300 - walk), 8);
    player::Pad_player_get(0)->held = (f / 50) % 2 ? 0x10 : 0;
    for (int n = 0; n < 2; ++n) {
      shots[n]->posLink->x = Player_Tasks[n].posLink->x;
      shots[n]->posLink->y = Px(8);
    }
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, -100);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 15) << "the run was busy";
  for (TASK* s : shots) Task_kill(s);
  player::Pad_player_get(0)->held = 0;
  playerOut(0);
  playerOut(1);
  Hit_kill_all();
  for (int f = 0; f < 900 && Task_free_count != freeAtStart; ++f) {
    if (f % 60 == 0) Hit_kill_all();
    // Whatever kill-all cannot reach leaves the view.
    if (f == 300) camera(-10000, -10000);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  EXPECT_GE(madeCount("Ogro_Death_Parts_Task"), 6) << "an Ogro burst";
  EXPECT_GE(madeCount("Ogroa_Bubble_Task") + madeCount("Ogroa_Eye_Task"), 1);
}

}  // namespace
}  // namespace alien_test

// A long seeded run of every soldier id over a floor with a ledge, a wall and
// a ladder, two players moving about and the view scrolling on: nothing
// crashes or hangs, and once the view has moved past them every task the
// soldiers made has ended.
#include <algorithm>

#include "game/common/wrap.h"
#include "game/data/enemy_kind.h"
#include "game/world/hits.h"
#include "game/world/ladder.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

class SoakTest : public Tk01Test {
 protected:
  SoakTest() {
    // The animations the later soldiers' states wait on.
    for (int n : {11, 52, 191, 201, 208, 209, 213, 214, 215}) scripts_[n] = units(30);
    scripts_[192] = units(220);
    otherScripts_[23][20] = units(40);  // the medium explosion
    otherScripts_[23][29] = units(40);  // the grenade's blast
    otherScripts_[23][41] = units(30);  // the mine's blast
    otherScripts_[24][177] = units(20);
    otherScripts_[24][178] = units(20);
  }
};

TEST_F(SoakTest, FiveThousandSeededFramesOfAllTwelveIdsEndWithTheRingAsItWas) {
  // 2,400 px of floor, a gap at 600-640, a wall at 900 and a step at 1200.
  world_test::setLayerCells(0, 0, 0, 300, 8, [](int c, int r) -> uint16_t {
    const int x = c * 8;
    if (r == 0) return x >= 600 && x < 640 ? 0 : 5;
    if (x >= 900 && x < 916) return 5;
    if (r == 1 && x >= 1200 && x < 1216) return 5;
    return 0;
  });
  TASK* carrier = Task_make(&Object_Parent, world_test::noStep, 0, "carrier");
  Pos_init(carrier->posLink, &Map_frame, 400, 8);
  Ladder_make(carrier, 0, 0, 64);
  Rand_init(99);
  const uint16_t before = Task_free_count;
  const uint16_t ids[12] = {0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
  int spawned = 0, most = 0;
  for (int f = 0; f < 5000; ++f) {
    const int16_t cam = Int16of(Camera_x);
    playerAt(0, static_cast<int16_t>(cam + 80 + (f % 160)), 8);
    playerAt(1, static_cast<int16_t>(cam + 260 - (f % 100)), 8);
    if (f < 3600 && f % 30 == 0) {
      const uint16_t id = ids[(f / 30) % 12];
      const int16_t k = static_cast<int16_t>(f / 30);
      TASK* t = Task_make(&Object_Parent, Enemy_task_of(id), 0, "*(eidP + eid)");
      t->objectId = static_cast<int16_t>(id);
      Enemy_set_kind(t);
      Pos_init(t->posLink, &Map_frame, static_cast<int16_t>(cam + (k % 3 == 0 ? 30 : 290)), 40);
      int16_t* w = reinterpret_cast<int16_t*>(t->work);
      if (id == 0x0b) {
        const int16_t words[7] = {40, 20, 30, 3, static_cast<int16_t>(k % 5), static_cast<int16_t>(k % 4), 0};
        std::copy(words, words + 7, w);
      } else if (id >= 0x0c && id <= 0x13) {
        const int16_t words[7] = {static_cast<int16_t>(k % 3), 10, 20, 120, static_cast<int16_t>(k % 11),
                                  static_cast<int16_t>(k % 2), 0};
        std::copy(words, words + 7, w);
      } else if (id == 0x14 || id == 0x15) {
        const int16_t words[4] = {4, 10, 40, 300};
        std::copy(words, words + 4, w);
      } else {
        const int16_t words[4] = {static_cast<int16_t>(k % 2), static_cast<int16_t>(k % 3 == 0), 30,
                                  static_cast<int16_t>(k % 2)};
        std::copy(words, words + 4, w);
      }
      ++spawned;
    }
    // The view scrolls on slowly, then fast once the spawns are over.
    Camera_x = Add32(Camera_x, f < 3600 ? 0x4000 : Px(4));
    Hit_frame();
    frame();
    int live = 0;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next) ++live;
    most = std::max(most, live);
  }
  Task_kill_children(carrier);
  Task_kill(carrier);
  EXPECT_EQ(spawned, 120);
  EXPECT_GE(most, 10);                     // soldiers, their weapons and bodies were about together
  EXPECT_EQ(Task_free_count, before + 2);  // the carrier and its ladder, made before the count, have ended too
}

}  // namespace
}  // namespace tk01_test

// A long seeded run of the rifle and shield soldiers', bats' and carts' ids
// over a floor with a step and a wall, two players moving about, a striker
// hitting what it meets and the view scrolling on: nothing crashes or hangs,
// and once the view has moved past them every task they made has ended.
#include <algorithm>
#include <set>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/enemy_kind.h"
#include "game/soldier/tk205.h"
#include "game/soldier/tk206.h"
#include "game/soldier/tk22a.h"
#include "game/soldier/tk65.h"
#include "game/world/hits.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

class LaterSoakTest : public Tk01Test {
 protected:
  LaterSoakTest() {
    extraBanks_[kRifleBank] = rifleBank91();
    extraBanks_[kBatBank] = batBank97();
    extraBanks_[kCartBank] = cartBank82();
    extraHitRows_ = {cartHitRow()};
    extraHitSets_[kCartBank] = {static_cast<int>(soldierHitRows().size())};
    auto driver = cartDriverScripts();
    for (const auto& [n, text] : driver[25]) scripts_[n] = text;
    for (const auto& [n, text] : driver[24]) otherScripts_[24][n] = text;
    otherScripts_[23][20] = units(40);  // the medium explosion
    extraBanks_[kShieldBank] = shieldBank77();
    for (const auto& [bank, scripts] : shieldScripts())
      for (const auto& [n, text] : scripts) (bank == kBank ? scripts_[n] : otherScripts_[bank][n]) = text;
    // The items' banks, for the shield soldiers' items.
    extraBanks_[2] = extraBanks_[3] = std::vector<std::string>(200, "hold");
  }
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    Tk205_reset_notes();
    Tk206_reset_notes();
    Tk22a_reset_notes();
  }
};

// Strikes what is in its box every eighth frame, by turns with plain and
// explosive damage.
void striker(TASK* t) {
  static const ATTACK_DEF kPlain{{-48, 0, 96, 80}, 1, 28, 2, 40, nullptr};
  static const ATTACK_DEF kExplosive{{-48, 0, 96, 80}, 9, 28, 2, 60, nullptr};
  if (Frame_counter % 8 == 0) Hit_attack(t, Frame_counter % 16 ? &kPlain : &kExplosive);
}

TEST_F(LaterSoakTest, FiveThousandSeededFramesOfTheLaterIdsEndWithTheRingAsItWas) {
  // 2,400 px of floor, a 16-px step at 500-532 and a wall at 1400.
  world_test::setLayerCells(0, 0, 0, 300, 12, [](int c, int r) -> uint16_t {
    const int x = c * 8;
    if (r == 0) return 5;
    if (r <= 2 && x >= 500 && x < 532) return 5;
    if (x >= 1400 && x < 1416) return 5;
    return 0;
  });
  Rand_init(32);
  const uint16_t before = Task_free_count;
  TASK* s = Task_make(&Object_Parent, striker, 0, "striker");
  const uint16_t ids[] = {0x17, 0x18, 0x19, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f,
                          0x30, 0x31, 0x32, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50};
  constexpr int kIds = sizeof ids / sizeof ids[0];
  int spawned = 0, most = 0;
  std::set<uint16_t> killed;  // ids of the tasks that died
  for (int f = 0; f < 5000; ++f) {
    const int16_t cam = Int16of(Camera_x);
    playerAt(0, static_cast<int16_t>(cam + 60 + (f % 160)), 8);
    playerAt(1, static_cast<int16_t>(cam + 260 - (f % 100)), 8);
    Pos_init(s->posLink, &Map_frame, static_cast<int16_t>(cam + 40 + (f * 7) % 240), 8);
    if (f < 4000 && f % 40 == 0) {
      const int k = f / 40;
      const uint16_t id = ids[k % kIds];
      TASK* t = Task_make(&Object_Parent, Enemy_task_of(id), 0, "*(eidP + eid)");
      t->objectId = static_cast<int16_t>(id);
      t->levelColumn = static_cast<uint8_t>(k % 8);
      Enemy_set_kind(t);
      const bool left = (k / kIds) % 2;
      const int16_t y = id >= 0x2f && id <= 0x32 ? 120 : 40;
      Pos_init(t->posLink, &Map_frame, static_cast<int16_t>(cam + (left ? -8 : 328)), y);
      int16_t* w = reinterpret_cast<int16_t*>(t->work);
      if (id <= 0x19) {
        const int16_t words[3] = {static_cast<int16_t>(k % 4), static_cast<int16_t>(k % 3), 120};
        std::copy(words, words + 3, w);
      } else if (id <= 0x2e) {
        // Gun, ram or random; walking in to x 160 by turns; every third carries an item.
        const int16_t words[4] = {static_cast<int16_t>(k % 3), static_cast<int16_t>(k % 2 ? 160 : 0),
                                  static_cast<int16_t>(k % 3 == 1 ? 4 : 0), 60};
        std::copy(words, words + 4, w);
      } else if (id <= 0x32) {
        const int16_t words[7] = {static_cast<int16_t>(k % 2),
                                  static_cast<int16_t>(1 + k % 5),
                                  static_cast<int16_t>(id == 0x31 ? -60 : k % 2),
                                  static_cast<int16_t>(id == 0x31 ? 20 : 0),
                                  60,
                                  -20,
                                  static_cast<int16_t>(k % 2)};
        std::copy(words, words + 7, w);
      } else {
        const int16_t words[5] = {static_cast<int16_t>(k % 5 == 0), static_cast<int16_t>(k % 2),
                                  static_cast<int16_t>(k % 3), 0, 0};
        std::copy(words, words + 5, w);
      }
      ++spawned;
    }
    // The view scrolls on slowly, then fast once the spawns are over.
    Camera_x = Add32(Camera_x, f < 4000 ? 0x4000 : Px(4));
    Hit_frame();
    frame();
    int live = 0;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next) {
      ++live;
      if (e->step != Task_idle && (e->drawFlags2 & kKilled)) killed.insert(static_cast<uint16_t>(e->objectId));
    }
    most = std::max(most, live);
  }
  Task_kill(s);
  // The players leave, far above the view (a swarm goes on chasing the
  // player it last chose, in play or not); whatever is left behind goes
  // with the view.
  Players_in_play_mask = 0;
  for (int f = 0; f < 300; ++f) {
    Camera_x = Add32(Camera_x, Px(8));
    for (TASK& p : Player_Tasks) Pos_init(p.posLink, &Map_frame, static_cast<int16_t>(Int16of(Camera_x) + 160), 3000);
    Hit_frame();
    frame();
  }
  EXPECT_EQ(spawned, 100);
  EXPECT_GE(most, 12);  // soldiers, bats, carts, their shots and bodies were about together
  EXPECT_GE(killed.size(), 10u) << "the striker killed most kinds, missiles among them";
  EXPECT_EQ(Task_free_count, before);
}

}  // namespace
}  // namespace tk01_test

// A long seeded run of every foot soldier: the bazooka soldiers and the
// train's rider, the paratroopers, the support soldiers of each built kind
// and the two allies of the last boss's fight, coming in over two players
// who walk to and fro shooting, the view drifting; then a kill-all: every
// task they made ends and the pool is whole again.
#include "game/enemy_vehicle/tk61.h"
#include "game/later_enemy/ouen_baz.h"
#include "game/later_enemy/ouen_shi.h"
#include "tests/game/enemy/ally_fixture.h"

namespace enemy_test {
namespace {

class FootSoakTest : public AllyTest {};

TEST_F(FootSoakTest, FiveThousandSeededFramesOfEveryFootSoldierEndWithThePoolWhole) {
  seed(0x6161);
  difficulty(4);
  const uint16_t freeAtStart = Task_free_count;
  struct Spawn {
    uint16_t id;  // 0: an ally of the last boss's fight (the function)
    TaskFn ally;
    std::vector<int16_t> words;
  };
  std::vector<Spawn> spawns;
  for (uint16_t id = 0x1a; id <= 0x27; ++id) spawns.push_back({id, nullptr, {static_cast<int16_t>(id & 1), 1, 2, 3}});
  spawns.push_back({0x20, nullptr, {200, 1, 1}});
  spawns.push_back({0x26, nullptr, {180, 1, 1, 1}});
  spawns.push_back({0x28, nullptr, {1, 1, 1, 0, 40}});
  spawns.push_back({0x29, nullptr, {0, 2, 2, 0, -40}});
  for (int16_t kind : {0, 1, 2, 3, 4, 5, 7, 8})
    spawns.push_back({0x84, nullptr, {kind, static_cast<int16_t>(80 + 20 * kind), 3, 0, 0, 0}});
  spawns.push_back({0, later_enemy::OuenBaz_Up_Task, {1, 1}});
  spawns.push_back({0, later_enemy::OuenShi_Up_Task, {0, 0, 23}});
  // Both players' shots, and the enemies' side's, every few frames.
  TASK* shots[3] = {attacker(0, 0, {-16, 0, 32, 64}, 1, 3, 2, 9, 1), attacker(0, 0, {-16, 0, 32, 64}, 1, 3, 2, 11, 2),
                    attacker(0, 0, {-16, 0, 32, 64}, 6, 1, 1, 23, 0)};
  int most = 0;
  watch([&] {
    const int used = kTaskPoolSize - Task_free_count;
    most = std::max(most, used);
    ASSERT_LT(used, kTaskPoolSize - 16) << "the pool never runs dry";
    for (TASK* i : live("Item_Task")) Task_kill(i);
  });
  int16_t camX = kAllyCamX;
  std::vector<TaskRef> makers;
  for (int f = 0; f < 5000; ++f) {
    if (f % 150 == 0) {
      const Spawn& s = spawns[(f / 150) % spawns.size()];
      const int16_t x = static_cast<int16_t>(camX + (f % 300 ? 300 : 30));
      TASK* t = s.id ? spawnId(s.id, x, s.id == 0x28 || s.id == 0x29 ? 230 : kAllyFloor, {})
                     : reinforce(s.ally, "ally", x, {}, static_cast<uint8_t>(f / 150 % 4));
      for (size_t i = 0; i < s.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = s.words[i];
      if (!s.id) makers.push_back(Task_ref(t->parent));
      t->levelColumn = static_cast<uint8_t>((f / 150) % 8);
    }
    const int16_t walk = static_cast<int16_t>((f / 3) % 280);
    playerAt(0, static_cast<int16_t>(camX + 20 + walk), kAllyFloor);
    playerAt(1, static_cast<int16_t>(camX + 300 - walk), kAllyFloor);
    for (int n = 0; n < 2; ++n) {
      shots[n]->posLink->x = Player_Tasks[n].posLink->x;
      shots[n]->posLink->y = Px(kAllyFloor);
    }
    shots[2]->posLink->x = Px(camX + 40 + (f * 7) % 240);
    shots[2]->posLink->y = Px(kAllyFloor);
    if (f % 50 == 0) camX = static_cast<int16_t>(camX + (f % 1000 < 500 ? 8 : -8));
    camera(camX, 0);
    step();
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 30) << "the run was busy";
  EXPECT_GE(madeCount("Tk61_Canon_Task"), 10);
  EXPECT_GE(madeCount("OuenBaz_Canon_Task") + madeCount("OuenShi_Gun_U_Task") + madeCount("Ouen_Grenade_Task"), 1);
  for (TASK* s : shots) Task_kill(s);
  for (TaskRef m : makers)
    if (TASK* t = Task_from(m); t && t->step != Task_idle) Task_kill(t);
  // Everything killed, the view moves off: the bodies leave it and end.
  Hit_kill_all();
  for (int f = 0; f < 800 && Task_free_count != freeAtStart; ++f) {
    if (f % 60 == 0) Hit_kill_all();
    camX = static_cast<int16_t>(camX + 16);
    camera(camX, 0);
    step();
  }
  EXPECT_EQ(Task_free_count, freeAtStart);
  std::map<std::string, int> left;
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
    ++left[std::string(t->name ? t->name : "?") + (t->step == Task_idle ? " (idle)" : "") + " " + state(t)];
  for (const auto& [n, c] : left) ADD_FAILURE() << n << " x" << c;
}

}  // namespace
}  // namespace enemy_test

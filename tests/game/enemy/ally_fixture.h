// What the allies' tests share: the enemy world under a camera at (1000, 0)
// over a flat floor of one-way cells (the allies jump up through it into
// view, as through the last boss's arena floor), a test enemy for the allies to shoot (class 6 of the
// enemy side, 100 hit points) and the allies made as the last boss's
// reinforcement makes them (reserve 32, placed on the map, their words and
// their maker's level column).
#pragma once
#include <initializer_list>
#include <string>

#include "game/world/obj_service.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {

constexpr int16_t kAllyCamX = 1000;
constexpr int16_t kAllyFloor = 8;

// An enemy-side body of 100 hit points that registers every frame.
inline const HIT_DEF kTestEnemyBody{6, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
inline void testEnemyStep(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
}

class AllyTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kAllyCamX, 0);
    // Shape 92, a floor on the cell's top edge that lets movers up through.
    world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 92 - 88; });
  }
  static TASK* testEnemy(int16_t x, int16_t y, const HIT_DEF* body = &kTestEnemyBody) {
    TASK* t = Task_make(&Object_Parent, testEnemyStep, 0, "test enemy");
    Pos_init(t->posLink, &Map_frame, x, y);
    t->hitDef = body;
    t->hitPoints = 100;
    t->objectId = 0x0c;
    return t;
  }
  // An ally as the reinforcement makes it: under a maker of level column
  // `column`, at map x (y replaced by the ally), its words.
  static TASK* reinforce(TaskFn task, const char* name, int16_t x, std::initializer_list<int16_t> words,
                         uint8_t column = 0) {
    TASK* maker = Task_make(&Object_Parent, soldier_test::noStep, 0, "maker");
    maker->levelColumn = column;
    TASK* t = Task_make(maker, task, 32, name);
    Obj_set_pos(t, x, 100);
    int i = 0;
    for (int16_t v : words) reinterpret_cast<int16_t*>(t->work)[i++] = v;
    return t;
  }
  bool until(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  static int16_t x(const TASK* t) { return Int16of(t->posLink->absX); }
  static int16_t y(const TASK* t) { return Int16of(t->posLink->absY); }
  static bool facesRight(const TASK* t) { return t->drawFlags & 1; }
};

}  // namespace enemy_test

// Tests of the thrown body.
#include <string>

#include "game/world/spawn.h"
#include "tests/game/soldier/soldier_fixture.h"

namespace soldier_test {
namespace {

using namespace soldier;

uint32_t animOf(const TASK* t) { return t->animeLink->number; }

class Thrown : public SoldierTest {
 protected:
  // A thrower high above the floor and the enemy it has seized, of the kind
  // class, halfwords 0 and 5 of its work given; the thrown body made as the
  // thrower's child over it.
  TASK* throwBody(uint8_t kindClass, uint16_t half0 = 0, uint16_t half5 = 0, bool thrownFlipped = false) {
    thrower_ = soldierAt(100, 150);
    if (thrownFlipped) thrower_->drawFlags |= 1;
    seized_ = soldierAt(120, 150);
    seized_->kindClass = kindClass;
    seized_->work[0] = static_cast<uint8_t>(half0);
    seized_->work[1] = static_cast<uint8_t>(half0 >> 8);
    seized_->work[10] = static_cast<uint8_t>(half5);
    seized_->work[11] = static_cast<uint8_t>(half5 >> 8);
    seizedRef_ = Task_ref(seized_);
    TASK* body = Task_make(thrower_, Thrown_enemy_task, 16, "Thrown_enemy_task");
    Task_work<THROWN_WORK>(body)->seized = seizedRef_;
    Obj_set_child(thrower_, body, 0, 0);
    ref_ = Task_ref(body);
    return body;
  }
  bool bodyAlive(TASK* t) const { return Task_from(ref_) == t; }
  void letGo() { thrower_->message[0] = 1; }

  TASK* thrower_ = nullptr;
  TASK* seized_ = nullptr;
  TaskRef seizedRef_ = 0, ref_ = 0;
};

TEST_F(Thrown, TheFirstStepTakesTheSeizedEnemysLookAndEndsIt) {
  struct Case {
    uint8_t kindClass;
    uint16_t half0, half5;
    int bank;  // -1 the seized task's
    uint16_t palette;
    uint32_t carried;
  };
  const Case cases[] = {
      {1, 0, 0, 25, 526, 27},       {2, 0, 0, -1, 4179, 64}, {3, 0, 0, -1, 4224, 67}, {3, 0, 1, -1, 4229, 67},
      {3, 0, 5, -1, 4233, 67},      {4, 2, 0, -1, 4204, 42}, {4, 1, 0, -1, 4201, 42}, {5, 0, 0, -1, 4235, 30},
      {3, 0, 6, -1, 4224, 67},  // a look past the six counts as the first
      {3, 0, 0xFFFF, -1, 4224, 67},
  };
  for (const Case& c : cases) {
    for (bool flipped : {false, true}) {
      TASK* t = throwBody(c.kindClass, c.half0, c.half5, flipped);
      const int32_t x = t->posLink->x;
      frame();
      ASSERT_TRUE(bodyAlive(t)) << "class " << int(c.kindClass);
      EXPECT_FALSE(Task_from(seizedRef_)) << "the seized enemy ends";
      EXPECT_EQ(t->kindClass, c.kindClass);
      EXPECT_EQ(t->bankNumber, c.bank < 0 ? kOtherBank : c.bank);
      EXPECT_EQ(paletteOf(t), c.palette) << "class " << int(c.kindClass) << " look " << c.half5;
      EXPECT_EQ(animOf(t), c.carried);
      EXPECT_EQ(Task_work<THROWN_WORK>(t)->row, c.kindClass - 1);
      EXPECT_EQ(static_cast<uint16_t>(t->drawPriority), 0x8820);
      EXPECT_EQ(t->drawFlags & 1, flipped ? 1 : 0);
      EXPECT_EQ(t->posLink->x, x + (flipped ? px(-16) : px(16)));
      Task_kill_children(&Object_Parent);
    }
  }
}

TEST_F(Thrown, AnOtherClassOrASeizedTaskThatHasGoneEndsTheBodyAtOnce) {
  for (uint8_t k : {uint8_t{0}, uint8_t{6}, uint8_t{8}}) {
    TASK* t = throwBody(k);
    frame();
    EXPECT_FALSE(bodyAlive(t)) << "class " << int(k);
    EXPECT_TRUE(Task_from(seizedRef_)) << "an enemy of class " << int(k) << " is left alone";
    Task_kill_children(&Object_Parent);
  }
  TASK* t = throwBody(1);
  Task_kill(seized_);
  frame();
  EXPECT_FALSE(bodyAlive(t));
}

TEST_F(Thrown, HeldTwentyFramesASoldierIsKnockedDownAndOthersFall) {
  const uint32_t carried[] = {0, 27, 64, 67, 42, 30};
  for (uint8_t k = 1; k <= 5; ++k) {
    TASK* t = throwBody(k);
    frame();  // the first step
    for (int f = 1; f < 20; ++f) {
      frame();
      ASSERT_EQ(animOf(t), carried[k]) << "class " << int(k) << " carry frame " << f;
    }
    const TaskFn carry = t->step;
    frame();  // the twentieth
    EXPECT_NE(t->step, carry) << "class " << int(k);
    if (k == 1) {
      EXPECT_EQ(t->step, Hei_body_step);
      EXPECT_EQ(animOf(t), 118u);  // the knock, from in front
      EXPECT_EQ(t->bankNumber, 25);
    } else {
      const uint32_t falling[] = {0, 0, 66, 69, 44, 32};
      EXPECT_EQ(animOf(t), falling[k]) << "class " << int(k);
      EXPECT_FALSE(t->drawFlags & kOnGround);
    }
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(Thrown, LaunchedItFliesFallsLandsBlinksAndEnds) {
  const uint32_t rows[6][4] = {
      {}, {27, 27, 27, 27}, {64, 65, 66, 67}, {67, 68, 69, 70}, {42, 43, 44, 45}, {30, 31, 32, 33}};
  for (uint8_t k = 2; k <= 5; ++k) {
    TASK* t = throwBody(k);
    frame();
    frame();
    const uint16_t r = world_test::peekRand(1)[0];
    letGo();
    frame();
    EXPECT_EQ(animOf(t), rows[k][1]);
    EXPECT_EQ(t->posLink->vx, 0);
    EXPECT_EQ(t->posLink->vy, int32_t{r} * 4 + px(4));
    int f = 0;
    while (t->posLink->vy >= 0 && f++ < 100) frame();
    frame();
    EXPECT_EQ(animOf(t), rows[k][2]) << "class " << int(k);
    f = 0;
    while (!(t->drawFlags & kOnGround) && f++ < 200) frame();
    EXPECT_EQ(animOf(t), rows[k][3]) << "class " << int(k);
    // 30 frames after the fall, then 30 blinking; the third class does not blink.
    int still = 0, blinking = 0;
    for (f = 0; f < 200 && bodyAlive(t); ++f) {
      frame();
      if (!bodyAlive(t)) break;
      ((t->drawFlags2 & 0x08) ? blinking : still)++;
    }
    EXPECT_FALSE(bodyAlive(t));
    EXPECT_EQ(still, 29) << "class " << int(k);
    EXPECT_EQ(blinking, k == 3 ? 0 : 30) << "class " << int(k);
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(Thrown, ALaunchedSoldierBecomesAFlungDyingSoldier) {
  TASK* t = throwBody(1);
  frame();
  letGo();
  frame();
  EXPECT_EQ(t->step, Hei_fling_step);
  EXPECT_EQ(animOf(t), 143u);
  EXPECT_EQ(t->objectId, 0x0C);
  EXPECT_TRUE(t->drawFlags2 & 0x40);
  EXPECT_GE(t->posLink->vy, px(4));  // the fling's speeds replace the launch's
}

// The seized enemy leaves its spawn group at the throw, as a dying soldier
// does: a scroll lock waiting for the group opens whichever way the body
// ends. The spawn controller recounts its groups every frame, and the
// seized enemy keeps a live child, so its record stays behind as a
// placeholder of the ring.
TEST_F(Thrown, TheSeizedEnemyLeavesItsSpawnGroupWhicheverWayTheBodyEnds) {
  install({{25, {{118, "wait 10 end"}, {143, "wait 10 end"}}}});
  struct Case {
    const char* what;
    uint8_t kindClass;
    bool launched;
  };
  const Case cases[] = {
      {"a soldier flung", 1, true},
      {"a soldier knocked down", 1, false},
      {"a miner landed and blinked", 2, true},
      {"a creature dropped", 3, false},
      {"a creature landed and blinked", 4, true},
  };
  constexpr uint16_t kGroup = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spawn_script_set(nullptr, 0);
    TASK* t = throwBody(c.kindClass);
    thrower_->spawnGroup = 255;
    seized_->spawnGroup = 255;
    Spawn_group_set(seized_, kGroup);
    Task_make(seized_, noStep, 0, "effect");
    ASSERT_EQ(Spawn_group_count(kGroup), 1);
    frame();
    EXPECT_EQ(Spawn_group_count(kGroup), 0) << "at the throw";
    if (c.launched) letGo();
    int f = 0;
    while (bodyAlive(t) && f++ < 400) frame();
    EXPECT_FALSE(bodyAlive(t));
    frame();
    EXPECT_EQ(Spawn_group_count(kGroup), 0) << "after the body's end";
    EXPECT_EQ(Spawn_count_total(), 0);
    Task_kill_children(&Object_Parent);
    Spawn_counts_clear();
  }
}

}  // namespace
}  // namespace soldier_test

// The walk-in soldier, the grenadier and the bazooka soldier: their edge
// cases as tables, and the two mends (a walk style above 3, the bazooka
// rocket's landing).
#include "game/soldier/soldier_later.h"

#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

// Spawns three kinds of soldier from lists of 16-bit words and checks how those words steer them,
// mostly through the animation number, the work area and the speeds. The constructor sets the
// lengths of the animations the states wait on, which googletest runs before SetUp. The walk-in
// soldier and the grenadier are driven by whole frames; the bazooka tests also fire a rocket
// directly from a bare task to measure its launch. Players and the water hook are shared state, so
// cases set them again before they spawn anything.
class LaterTest : public Tk01Test {
 protected:
  LaterTest() {
    scripts_[201] = units(20);
    scripts_[192] = units(220);  // 86 frames, the fire routine, 24 frames
    scripts_[191] = units(44);
    scripts_[208] = units(20);
    scripts_[209] = units(20);
  }
  static TASK* make(TaskFn fn, uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    TASK* t = spawn(fn, x, y, words);
    t->objectId = static_cast<int16_t>(id);
    return t;
  }
  // Walks the task ring from the object parent to the first player task. Idle tasks do not count,
  // and a null name is skipped before a string is built from it.
  static bool named(const char* name) {
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) return true;
    return false;
  }
};

// ---- Tk100 ----

TEST_F(LaterTest, AWalkInSoldierWalksItsDistanceThenStands) {
  struct Case {
    int16_t style, speed;
    uint32_t anim;
    int32_t groundSpeed;  // facing -x from x 240
  };
  const Case cases[] = {
      {0, 0, 0, -Px(3)},   {1, 0, 0, -Px(3)}, {2, 0, 198, -Px(1)},
      {3, 0, 196, -Px(1)}, {4, 0, 0, -Px(3)},  // the mend: a style without its own walk walks as style 0
      {0, 512, 0, -Px(2)},                     // an override of 2 px
      {0, -512, 0, Px(2)},                     // a negative override turns him about first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style * 10000 + c.speed);
    // The first word is the distance in pixels, the fifth the walk style and the last the speed
    // override, where 256 stands for one pixel a frame.
    TASK* t = make(Tk100_Task, 0x0b, 240, 8, {30, 0, 30, 2, c.style, 0, c.speed});
    frame();
    EXPECT_EQ(t->anime.number, c.anim);
    EXPECT_EQ(t->groundSpeed, c.groundSpeed);
    EXPECT_EQ(Task_work<TK100_WORK>(t)->crouch, c.style == 2 ? 255 : 0);
    const int32_t x0 = t->posLink->absX;
    int frames = 1;
    // Animation 200 marks the end of the walk. The slowest walk, 1 px a frame, needs about 30
    // frames for its 30 px, well inside the limit.
    while (t->anime.number != 200 && frames < 60) {
      frame();
      ++frames;
    }
    EXPECT_EQ(t->anime.number, 200u);
    // The start was read after the first frame, which may already have moved him, so one step is
    // allowed for: at 3 px a frame, 27 px are enough.
    EXPECT_GE(Abs32(t->posLink->absX - x0), Px(30) - Abs32(c.groundSpeed));
    Task_kill(t);
  }
  EXPECT_TRUE(kz6test::logged("Tk100_Task: id 0xb walk style 4 walks as style 0"));
}

TEST_F(LaterTest, AWalkInSoldierAttacksItsCountThenLeaves) {
  struct Case {
    const char* name;
    int16_t x, attacks;
    int wantAttacks;
  };
  const Case cases[] = {
      {"no attacks: the first due one makes him leave", 200, 0, 0},
      {"two attacks in view", 200, 2, 2},
      {"outside the view band: used up without acting", 10, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    playerAt(0, c.x - 100, 8);  // in front of him, out of knife reach
    // The distance is 0 because the walk of style 0 also plays animation 0, which the loop below
    // takes for fleeing. The fourth word is the number of attacks.
    TASK* t = make(Tk100_Task, 0x0b, c.x, 8, {0, 1, 5, c.attacks, 0, 0, 0});
    int attacks = 0;
    uint32_t last = 0;
    for (int f = 0; f < 120; ++f) {
      frame();
      // Counts only the change into animation 201, so an attack lasting many frames counts once.
      if (t->anime.number == 201 && last != 201) ++attacks;
      last = t->anime.number;
      if (last == 42 || last == 0) break;  // fleeing
    }
    EXPECT_EQ(attacks, c.wantAttacks);
    EXPECT_TRUE(last == 42 || last == 0) << last;
    Task_kill(t);
  }
}

// ---- Tk02 ----

TEST_F(LaterTest, TheGrenadiersTimersComeFromItsWords) {
  struct Case {
    int16_t delay, interval, leave;
    uint16_t wantDelay, wantInterval, wantTimer;
  };
  // Difficulty 3, both players' columns: 100 % at column 8.
  const Case cases[] = {
      {0, 100, 0, 0xffff, 100, 0xffff},  // 0: 65535 frames
      {50, 300, 70, 50, 255, 70},        // the interval held at 255
  };
  for (const Case& c : cases) {
    TASK* t = make(Tk02_Task, 0x14, 200, 8, {0, c.delay, c.interval, c.leave});
    // The first frame reads the words but counts nothing down yet: a delay of 50 and a leave time
    // of 70 are still whole afterwards.
    frame();
    const TK02_WORK* w = Task_work<TK02_WORK>(t);
    EXPECT_EQ(w->entered, 1);
    EXPECT_EQ(w->delay, c.wantDelay == 0xffff ? 0xffff : c.wantDelay);
    EXPECT_EQ(w->interval, c.wantInterval);
    EXPECT_EQ(w->timer, c.wantTimer);
    Task_kill(t);
  }
}

TEST_F(LaterTest, TheGrenadierTurnsOnlyEvery32FramesAndTheFixedOneNever) {
  playerAt(0, 300, 8);  // behind both (they face -x)
  TASK* a = make(Tk02_Task, 0x14, 200, 8, {0, 0, 50, 0});
  TASK* b = make(Tk02_Fixed_Task, 0x15, 150, 8, {0, 0, 50, 0});
  a->drawFlags = b->drawFlags = 0;
  int turnedAt = -1;
  // Forty frames are sure to include a multiple of 32, whatever the counter starts from.
  for (int f = 0; f < 40; ++f) {
    frame();
    if (turnedAt < 0 && (a->drawFlags & kMirrored)) turnedAt = Frame_counter;
  }
  // If he never turned, this is -1 % 32, which is -1 in C++, and the check fails as it should.
  EXPECT_EQ(turnedAt % 32, 0);
  EXPECT_EQ(b->drawFlags & kMirrored, 0);
  EXPECT_FALSE(Task_from(Task_work<TK02_WORK>(b)->target));  // nobody in front: no target
}

TEST_F(LaterTest, ABlastUnderTheGrenadierMakesHimFleeAtOnce) {
  TASK* t = make(Tk02_Task, 0x14, 200, 8, {0, 0, 50, 0});
  frame();
  // The mark lies exactly where he stands, after a first frame that has set him up.
  Blast_mark_at(200, 8);
  frame();
  frame();
  EXPECT_EQ(t->anime.number, 14u);  // the pause before the run
}

// ---- Tk201 ----

class BazookaTest : public LaterTest {
 protected:
  // Fires one rocket from a task that only lends its place, facing and flight time, then removes
  // that task and its children. The rocket is used afterwards, so it must not be among those
  // children. Returns null when no task of the rocket's name is in the ring.
  static TASK* rocketFrom(int16_t x, int16_t y, bool mirrored, int16_t flight = 40) {
    TASK* s = spawn(world_test::noStep, x, y, {0, 0, flight, 0});
    s->drawFlags = mirrored ? kMirrored : 0;
    Pos_calc(s->posLink);
    Task_work<TK201_WORK>(s)->flight = flight;
    const uint16_t before = Task_free_count;
    Tk201_fire(s);
    EXPECT_LT(Task_free_count, before);
    TASK* r = nullptr;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->name && std::string(e->name) == "T201_Tama_Entry") r = e;
    Task_kill_children(s);
    Task_kill(s);
    frame();  // the rocket's launch and first move
    return r;
  }
};

TEST_F(BazookaTest, TheRocketsReachIsHeldBetween64AndTheRange) {
  struct Case {
    const char* name;
    int16_t px, py;
    int32_t dx;
  };
  // Level column 0: the greatest range is 128 px.
  const Case cases[] = {
      {"directly above", 100 - 24, 120, -64},
      {"within range", -24, 34, -100},  // the muzzle is 24 px ahead of him
      {"beyond range", -300, 34, -128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    playerAt(0, c.px, c.py);
    TASK* r = rocketFrom(100, 8, false);
    // Facing -x from 100, the muzzle is at 76. A player at 76 is 0 px away, held up to 64; one at
    // -24 is 100 px away and kept; one at -300 is 376 px away, held down to 128. Over 40 frames,
    // 64 px make 1.6 px a frame.
    ASSERT_NE(r, nullptr);
    // The velocity reaches dx in 40 frames; the first frame's move has run.
    EXPECT_EQ(r->posLink->vx, Px(c.dx) / 40);
    EXPECT_EQ(r->drawFlags & kMirrored, 0);
    Task_kill(r);
  }
}

TEST_F(BazookaTest, TheSoldierFiresOnlyWithTheMuzzleInViewAndTurnsUnlessTold) {
  struct Case {
    const char* name;
    int16_t x, facing, noTurn, playerX;
    bool fires, turns;
  };
  const Case cases[] = {
      {"in view", 200, 1, 0, 40, true, false},
      {"muzzle outside the view", 310, 0, 0, 400, false, false},  // facing +x: the muzzle at 334
      {"target behind, may turn", 200, 1, 0, 300, true, true},
      {"target behind, never turns", 200, 1, 1, 300, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    playerAt(0, c.playerX, 8);
    TASK* t = make(Tk201_Task, 0x16, c.x, 8, {c.facing, c.noTurn, 20, 0});
    bool fired = false, turned = false;
    for (int f = 0; f < 200; ++f) {
      frame();
      // Seeing animation 192 counts as firing; the rocket itself is not looked for.
      if (t->anime.number == 192) fired = true;
      if (t->anime.number == 191) turned = true;
    }
    EXPECT_EQ(fired, c.fires);
    EXPECT_EQ(turned, c.turns);
    Task_kill_children(t);
    Task_kill(t);
  }
}

TEST_F(BazookaTest, ALobbedRocketExplodesOnTheFloorAndEndsQuietlyInWater) {
  struct Case {
    const char* name;
    bool water;
    bool explodes;
  };
  const Case cases[] = {{"onto a floor", false, true}, {"into water", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t (*inWater)(TASK*) = [](TASK*) -> uint8_t { return 255; };
    // A null hook means no water, while the lambda reports water for whatever task it is given.
    gSoldierWater.Water_blast_0 = c.water ? inWater : nullptr;
    Players_in_play_mask = 0;
    playerAt(0, 20, 8);
    TASK* r = rocketFrom(160, 8, false, 30);
    const TaskRef ref = Task_ref(r);
    bool ended = false, exploded = false;
    for (int f = 0; f < 80 && !ended; ++f) {
      frame();
      exploded = exploded || named("EFECT_BOMB3X4");
      // The rocket has ended when its reference no longer resolves or it has become an idle
      // placeholder. The reference is tested first, so the step of a freed task is not read.
      ended = !Task_from(ref) || r->step == Task_idle;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(exploded, c.explodes);
    // Clears the first case's explosion, which would otherwise be found by name in the water case.
    // After a kill the walk goes on from the task that Task_kill returns, not from the dead one.
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0];) {
      TASK* next = e->next;
      if (e->name && std::string(e->name) == "EFECT_BOMB3X4") next = Task_kill(e)->next;
      e = next;
    }
  }
  // The hook is global and would leave later tests with water.
  gSoldierWater.Water_blast_0 = nullptr;
}

}  // namespace
}  // namespace tk01_test

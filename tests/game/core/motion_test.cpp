// Tests of the sine table and the motion scripts.
#include "game/core/motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/data/motion_data.h"
#include "game/data/progdata.h"
#include "tests/game/core/core_fixture.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

using core_test::CoreTest;
using core_test::logLines;

constexpr int32_t px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

// The program data with these scripts, one a line, as the only motion table.
void installScripts(const std::string& scripts) {
  static const TableDef* const kMotionOnly[] = {&kMotionScriptTable};
  const std::string text = "[Motion_Script_Table]\n" + scripts;
  std::string error;
  ASSERT_TRUE(Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text, "motion.txt")), error, kMotionOnly))
      << error;
}

class Motion : public CoreTest {
 protected:
  void TearDown() override {
    Prog_data().clear();
    Motion_routines_reset();
    CoreTest::TearDown();
  }
  // A task at the origin running script n at the speed.
  TASK* flyer(uint32_t script, int16_t speed) {
    TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "flyer");
    Pos_init(t->posLink, nullptr, 0, 0);
    Motion_start(t, Motion_script(script), speed);
    return t;
  }
  static MOTION_WORK* work(TASK* t) { return Task_work<MOTION_WORK>(t); }
};

TEST(SineTable, EntriesAreTheRoundedSineOf256Steps) {
  for (int i = 0; i < 320; ++i) EXPECT_EQ(Sine_Table[i], std::lround(256.0 * std::sin(2 * M_PI * i / 256.0))) << i;
  const int pick[][2] = {{0, 0}, {1, 6}, {2, 13}, {32, 181}, {64, 256}, {128, 0}, {192, -256}};
  for (const auto& p : pick) EXPECT_EQ(Sine_Table[p[0]], p[1]);
}

TEST_F(Motion, TheFramesDistanceCarriesIntoTheNextRecords) {
  installScripts(
      "angle 0 seg 5 angle 64 seg 10\n"  // 0: right 5, then up
      "angle 64 seg 10 end\n");          // 1: straight up at 1 pixel a frame
  struct Case {
    const char* what;
    uint32_t script;
    int16_t speed;
    int frames;
    int32_t x, y;  // after the frames, 16.16
    uint8_t last;  // what the last call answered
  } cases[] = {
      {"two frames of 2 pixels", 0, 512, 2, px(4), 0, 0},
      {"the third moves 1 right and 1 up", 0, 512, 3, px(5), px(1), 0},
      {"speed 0 never advances", 0, 0, 10, 0, 0, 0},
      {"up 1 pixel a frame", 1, 256, 9, 0, px(9), 0},
      {"the tenth frame ends the segment and the end record adds its step", 1, 256, 10, 0, px(11), 255},
      {"every call after the end moves on", 1, 256, 13, 0, px(14), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* t = flyer(c.script, c.speed);
    uint8_t last = 9;
    for (int f = 0; f < c.frames; ++f) last = Motion_exec(t);
    EXPECT_EQ(t->posLink->x, c.x);
    EXPECT_EQ(t->posLink->y, c.y);
    EXPECT_EQ(last, c.last);
    Task_kill(t);
  }
}

TEST_F(Motion, AnArcTurnsOneUnitPerStepUntilItsAngle) {
  installScripts("angle 64 arc 1 128 100 seg 1000 end\n");
  TASK* t = flyer(0, 256);
  Motion_run(t);
  EXPECT_EQ(work(t)->direction >> 8, 66);  // 256 / 100: two steps, 56 left over
  EXPECT_EQ(work(t)->progress * 256 + work(t)->fraction, 56);
  Motion_run(t);
  EXPECT_EQ(work(t)->direction >> 8, 69);  // 44 + 3 x 100 ... 12 left over
  for (int f = 0; f < 40; ++f) Motion_run(t);
  EXPECT_EQ(work(t)->direction >> 8, 128);
  EXPECT_EQ(work(t)->position, Motion_script(0) + 2 + 4);  // on the segment after the arc
}

TEST_F(Motion, AWaitStandsStillForItsCallsAndTheRecordsAfterItRunFromTheNext) {
  installScripts("angle 0 wait 3 seg 100 end\n");
  TASK* t = flyer(0, 256);
  for (int call = 1; call <= 3; ++call) {
    Motion_run(t);
    EXPECT_EQ(t->posLink->x, 0) << call;
  }
  Motion_run(t);
  EXPECT_EQ(t->posLink->x, px(1));
  EXPECT_EQ(t->posLink->vx, px(1));
}

TEST_F(Motion, StoresRoutinesJumpsAndStops) {
  static int calls;
  calls = 0;
  installScripts(
      "set32 3 -2 set16 4 0x1234 set8 5 0x56 call 1 call 2 wait 1 jump 0\n"
      "op 11\n");
  Motion_routine_register(1, [](TASK*) { ++calls; });
  TASK* t = flyer(0, 256);
  std::memset(t->work + 16, 0xFF, 8);
  Motion_run(t);
  int32_t word3;
  std::memcpy(&word3, t->work + 12, 4);
  EXPECT_EQ(word3, -2);
  EXPECT_EQ(t->work[16], 0x34);
  EXPECT_EQ(t->work[17], 0x12);
  EXPECT_EQ(t->work[18], 0xFF);  // only the low half
  EXPECT_EQ(t->work[20], 0x56);
  EXPECT_EQ(t->work[21], 0xFF);
  EXPECT_EQ(calls, 1);
  Motion_run(t);  // the wait ends; the jump goes round to the stores
  Motion_run(t);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(std::count(logLines().begin(), logLines().end(), "Motion routine 2 not built\n"), 1);
  // Opcode 11 and above: the call ends and the script stays.
  TASK* stopped = flyer(1, 256);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(Motion_run(stopped), 0);
  EXPECT_EQ(work(stopped)->position, Motion_script(1));
  EXPECT_EQ(stopped->posLink->x, 0);
  // A task that never set a script stands on the reserved stop.
  TASK* idle = Task_make(&Object_Parent, core_test::noStep, 0, "idle");
  EXPECT_EQ(Motion_exec(idle), 0);
  EXPECT_EQ(work(idle)->position, 0u);
}

TEST_F(Motion, AnArcThatTravelsNothingAndNeverMeetsItsAngleIsFatal) {
  installScripts("angle 0 arc 2 1 0 end\n");  // even angles only: 1 is never met
  TASK* t = flyer(0, 256);
  const std::string message = kz6test::fatalOf([&] { Motion_run(t); });
  EXPECT_NE(message.find("Motion_run - flyer: the arc at word 3 turns 256 times without meeting angle 1"),
            std::string::npos)
      << message;
  // The same arc that meets its angle goes on.
  Prog_data().clear();
  installScripts("angle 0 arc 2 8 0 end\n");
  TASK* u = flyer(0, 256);
  EXPECT_EQ(Motion_run(u), 255);
  EXPECT_EQ(work(u)->direction >> 8, 8);
}

TEST_F(Motion, RoutinesOutsideTheTableAreFatalToRegister) {
  EXPECT_NE(kz6test::fatalOf([] { Motion_routine_register(kMotionRoutines, nullptr); }), "");
}

}  // namespace

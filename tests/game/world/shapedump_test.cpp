// tools/shapedump: the six answers of shapes, one line each.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/core/hooks.h"
#include "game/world/obj_move.h"
#include "tests/game/world/world_fixture.h"

namespace {

// Runs the shapedump binary as a child process and compares its printed lines and exit status with
// fixed answers. Arguments go on the command line and input goes through a temporary file, since a
// pipe opened for reading carries only the output. The last test leaves the binary aside and calls
// the map's player step on the world fixture, then reads the registers and the log.
struct Output {
  int status;
  std::string out;
};

Output shapedump(const std::string& args, const std::string& input = "") {
  const std::string in = "/tmp/kz6-shapedump-" + std::to_string(getpid()) + ".txt";
  if (FILE* f = std::fopen(in.c_str(), "w")) {
    std::fputs(input.c_str(), f);
    std::fclose(f);
  }
  const std::string command = std::string(SHAPEDUMP_BINARY) + " " + args + " < " + in + " 2>/dev/null";
  // Status stays -1 when the pipe can't be opened, and becomes -1 when the shell doesn't exit
  // normally, so neither passes for an exit code.
  Output r{-1, ""};
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::remove(in.c_str());
  return r;
}

TEST(ShapeDump, PrintsTheSixAnswersOfEachShape) {
  Output r = shapedump("0 0 0 0x10000 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "shape 0 xi 0x0 yi 0x0 dx 0x10000 dy 0x0: x 0x0 y -0x1 hit 0 slide 0xe000 0x1c00 contact 0x2 0x4500 angle "
            "0x4500\n");
  r = shapedump("--away --no-walls 32-33 0x100 0x7ffff -1 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "shape 32 xi 0x100 yi 0x7ffff dx -0x1 dy 0x0: x none y none hit 88 slide 0x0 0x0 contact 0x6 0x8000 angle "
            "0x8000\n"
            "shape 33 xi 0x100 yi 0x7ffff dx -0x1 dy 0x0: x none y none hit 33 slide 0x0 0x0 contact 0x6 0x0000 angle "
            "0x0000\n");
  r = shapedump("all 0 0 0 0");
  int lines = 0;
  for (char c : r.out) lines += c == '\n';
  EXPECT_EQ(lines, 96);
  // For 93 with dx below 0, x counts from the right edge: 0x1000 - 0x80000 = -0x7f000.
  r = shapedump("-", "# a comment\n93 0x1000 0 -1 0\n\n60 0 0 0 -0x10000\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("shape 93 xi 0x1000 yi 0x0 dx -0x1 dy 0x0: x -0x7f000 y -0x80000 hit 93"), std::string::npos);
  EXPECT_NE(r.out.find("shape 60 xi 0x0 yi 0x0 dx 0x0 dy -0x10000: x 0x0 y -0x1 hit 60"), std::string::npos);
  // A shape past 95, an offset past 0x7ffff, a missing argument, a non-number and a reversed
  // range.
  for (const char* bad : {"96 0 0 0 0", "0 0x80000 0 0 0", "0 0 0 0", "0 0 0 zz 0", "5-2 0 0 0 0"})
    EXPECT_EQ(shapedump(bad).status, 2) << bad;
}

using world_test::WorldTest;

TEST_F(WorldTest, WithoutTheVehiclesNothingIsARiddenVehicle) {
  TASK* t = mover(0, 0);
  for (int round = 0; round < 2; ++round) {
    // A fresh set each round, so the second can't pass on the first one's values.
    Map_regs = MAP_REGS{};
    Map_opt_player(t);
    EXPECT_EQ(Map_regs.noXClamp, 255);
    EXPECT_EQ(Map_regs.noYClamp, 255);
    EXPECT_TRUE(world_test::noFollows());
  }
  int lines = 0;
  for (const std::string& line : world_test::logLines())
    lines += line.find("Pchr_ride_kind_of not built") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // Starts at 7 so that the 0 expected below must come from the call.
  uint8_t kind = 7;
  EXPECT_EQ(hook::Pchr_ride_kind_of(t, &kind), -1);
  EXPECT_EQ(kind, 0);
}

}  // namespace

// A player joins the deaths' stage (START, the choice confirmed), fires five
// shots with the wall ahead, then walks right into each pit: the dry pits'
// falls are thrown-back deaths, the second pit's a water death after the
// player waded in; each ends 30 frames after its corpse (or after the body
// left the view), the player rejoins while lives remain, and the last death
// takes the road to the game's end, its continue countdown hurried by square.
// Two runs side by side; the player trace and the frame log are golden and
// the same in both.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "deaths_disc.h"
#include "demo_variant.h"
#include "run_kz6.h"
#include "tests/support/golden.h"

namespace {

constexpr int kFrames = 970;
// From here on square is pressed every 8 frames with right still held: it
// hurries the continue's countdown along until game over.
constexpr int kHurryFrom = 560;

std::string padScript() {
  std::string pad =
      "60 start\n66 -\n90 square\n96 -\n"
      "110 square\n113 -\n116 square\n119 -\n122 square\n125 -\n128 square\n131 -\n134 square\n137 -\n"
      "150 right\n";  // held through the deaths
  for (int f = kHurryFrom; f < kFrames; f += 8)
    pad += std::to_string(f) + " square+right\n" + std::to_string(f + 3) + " right\n";
  return pad;
}

// One death of player 1, by the frames its phases began.
struct Death {
  long start = -1, phase = -1, end = -1;  // phase: the corpse's or the off-screen end's
  std::string sequence, last;
};

TEST(Deaths, PitDeathsRejoinsAndTheRoadToTheGamesEnd) {
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(deaths_disc::disc(), "deaths", padScript(), kFrames);
  ASSERT_EQ(run.run.status, 0);
  const std::string &trace = run.trace, &frames = run.frames;

  std::vector<Death> deaths;
  std::vector<long> wades;  // the frames the player's wading sound was asked for
  std::string states, lives;
  int shots = 0;
  bool walked = false;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = demo_variant::fields(line);
    if (f.size() > 2 && f[1] == "S")
      for (size_t i = 2; i < f.size(); ++i)
        if (f[i] == "158") wades.push_back(std::stol(f[0]));
    // The start weapon's (5's) shot sound, until the player first walks.
    if (f.size() >= 2 && f[1] == "S" && !walked)
      for (size_t k = 2; k < f.size(); ++k) shots += f[k] == "102";
    if (f.size() != 20 || f[1] != "P" || f[2] != "1") continue;
    const long frame = std::stol(f[0]);
    walked = walked || f[3] == "Player_walk";
    if (states.empty() || states.back() != f[14][0]) states += f[14];
    if (lives.empty() || lives.back() != f[15][0]) lives += f[15];
    const std::string& step = f[3];
    if (step.rfind("Player_death", 0) != 0 && step != "Player_pit_fall") continue;
    if (deaths.empty() || deaths.back().end >= 0) deaths.push_back({frame, -1, -1, "", ""});
    Death& d = deaths.back();
    if (d.sequence.empty() && step.rfind("Player_death_", 0) == 0) d.sequence = step;
    const auto endsWith = [&](const std::string& tail) {
      return step.size() > tail.size() && step.compare(step.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (step != d.last && (endsWith("_corpse") || endsWith("_offscreen"))) d.phase = frame;
    d.last = step;
    // The player's record cleared: the death has ended.
    if (f[4] == "00000000" && f[5] == "00000000") d.end = frame;
  }
  EXPECT_EQ(states, "012350") << "waiting, choosing, playing, the continue, game over, waiting again";
  EXPECT_EQ(lives, "0210") << "two lives, each lost to a pit";
  EXPECT_EQ(shots, 5) << "each press of square makes a shot from the fire rows' scripts";
  ASSERT_EQ(deaths.size(), 3u);
  const char* sequences[] = {"Player_death_thrown", "Player_death_water", "Player_death_thrown"};
  for (size_t n = 0; n < deaths.size(); ++n) {
    const Death& d = deaths[n];
    SCOPED_TRACE(d.start);
    EXPECT_EQ(d.sequence, sequences[n]);
    EXPECT_GE(d.phase, 0);
    EXPECT_EQ(d.end - d.phase, 30) << "ends 30 frames after its corpse or leaving the view";
  }
  // Once, as the player fell into the pool on its way to the water death.
  ASSERT_EQ(wades.size(), 1u);
  EXPECT_GT(wades[0], deaths[0].end);
  EXPECT_LT(wades[0], deaths[1].start);
  kz6test::expectGoldenText("tests/e2e", "deaths_trace.txt", trace);
  kz6test::expectGoldenText("tests/e2e", "deaths_frames.log", frames);
}

}  // namespace

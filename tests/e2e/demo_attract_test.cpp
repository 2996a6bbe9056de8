// The demo disc left alone after the mode menu: the attract loop goes round
// twice, each round with its demo, stage 7's waves first and then stage 6's
// last stretch of the ground, whose players live to the demo's end, and no
// round leaves tasks behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "run_kz6.h"
#include "shell_runs.h"

namespace {

namespace fs = std::filesystem;

// The coin-check title stands to flip 3,638; a round of the loop (logo,
// title, demo, score rank) takes about 2,440 flips, so the third title is in
// by flip 8,640.
constexpr int kFrames = 8640;

TEST(DemoAttract, BothDemosPlayAndEveryTitleHasTheSameFreeTasks) {
  const std::string dir = makeTempDir("demo-attract");
  const std::string pad = padScript(dir, "pad.txt", {{30, "cross"}});
  const Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", pad, "--gpi", "0x11", "--ge-threads", "2",
                             "--frames", std::to_string(kFrames), "--player-trace", dir + "/players.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = run.out + run.err;

  // Each demo opens its stage's event table after the loop hands over to it.
  std::vector<std::string> demos;
  std::vector<int> freeAtTitle;
  std::istringstream in(log);
  std::vector<int> demoFlips;
  bool inDemo = false;
  int demoFrom = 0;
  for (std::string line; std::getline(in, line);) {
    int code = 0, step = 0, flip = 0, count = 0;
    if (std::sscanf(line.c_str(), "Scene_exec : code %d at step %d, flip %d", &code, &step, &flip) == 3) {
      if (inDemo) demoFlips.push_back(flip - demoFrom);
      inDemo = code == 8;
      demoFrom = flip;
    }
    if (std::sscanf(line.c_str(), "Scene_exec : title with %d free tasks", &count) == 1) freeAtTitle.push_back(count);
    if (inDemo && line.rfind("gsFsOpen : eset_", 0) == 0) demos.push_back(line.substr(11));
  }
  EXPECT_EQ(demos, (std::vector<std::string>{"eset_0302.bin", "eset_0101.bin"})) << log;
  // Each plays on for most of its stream, not only its start.
  ASSERT_EQ(demoFlips.size(), 2u) << log;
  for (int flips : demoFlips) EXPECT_GT(flips, 600);
  // The trace's frame count starts again with each demo's game. In each,
  // no player dies, and one still plays on the demo's last frames.
  struct Demo {
    int lastLive = -1;
    std::string death;
  };
  std::vector<Demo> played;
  std::ifstream trace(dir + "/players.txt");
  int previous = -1;
  bool fresh = true;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream words(line);
    int frame = 0, player = 0;
    std::string kind, step;
    if (!(words >> frame >> kind) || kind != "P" || !(words >> player >> step)) continue;
    if (frame < previous) fresh = true;
    previous = frame;
    if (step == "-") continue;
    if (fresh) played.emplace_back(), fresh = false;
    played.back().lastLive = frame;
    if (step.find("death") != std::string::npos && played.back().death.empty())
      played.back().death = "player " + std::to_string(player) + " " + step + " at frame " + std::to_string(frame);
  }
  ASSERT_EQ(played.size(), demoFlips.size());
  for (size_t d = 0; d < played.size(); ++d) {
    SCOPED_TRACE("demo " + std::to_string(d + 1));
    EXPECT_EQ(played[d].death, "");
    EXPECT_GE(played[d].lastLive, demoFlips[d] - 10) << "of " << demoFlips[d] << " flips";
  }
  ASSERT_EQ(freeAtTitle.size(), 3u) << log;
  EXPECT_GT(freeAtTitle[0], 0);
  for (int count : freeAtTitle) EXPECT_EQ(count, freeAtTitle[0]) << "a demo left tasks behind";

  for (const char* fault : {"OBJSET ERROR", "ETBL DATA ERROR", "not made"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault;
  std::istringstream again(log);
  for (std::string line; std::getline(again, line);) EXPECT_EQ(line.find("not built"), std::string::npos) << line;
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

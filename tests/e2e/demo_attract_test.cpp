// The demo disc left alone after the mode menu: the attract loop goes round
// twice, each round with its demo, stage 7's waves first and then stage 6's
// last stretch of the ground, and no round leaves tasks behind.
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
                             "--frames", std::to_string(kFrames)});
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

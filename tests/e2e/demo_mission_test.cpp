// The demo disc's mission on the program's real road: from the mode menu
// through the coin-check title, the mode and the character select into
// mission 1's ground; the player walks right, firing, jumping now and then
// and over the pit. The ground's events come in their order: the banner and
// the arrival point, the first wave, a kneeling prisoner, the GO sign once
// the wave's lock is over, the crate, the second wave, the carrier, the
// hanging prisoner, two support soldiers, a bazooka soldier and a
// paratrooper, the terraces' waves and the release object, the walk-in,
// prone and hopping bazooka soldiers, the gunners (one descending with the
// second wave, one at its post on the high stretch), the barricade and its
// group, the ledge's prisoner and wall, the last waves and the exit; then the
// arena's waves, its armed vehicle, its helicopters, the drilling machine,
// which the player stops short of and shoots down, the stage result and
// mission 2's ground. Two runs side by side show the same frames, those of
// the golden log. The arena, entered at once, ends the mission too.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "demo_variant.h"
#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"

namespace {

namespace fs = std::filesystem;

// The play starts at flip 600 (the character select's square at 545); the
// player is at the pit's edge at flip 2,172 and in the arena by 2,940, where
// it stops at 3,020; the bikes, the helicopters and the tank come, then the
// drilling machine, at about 3,450, which is down by 7,590; mission 2's event
// table opens by flip 7,960.
// "MISSION 1 COMPLETE" stands whole at flip 7,760.
constexpr int kPlay = 600, kPitJump = 2172, kFight = 3020, kFrames = 8020, kInPlay = 1000, kBanner = 7760;
// The arena's tune plays until the machine's music; the result window
// stands whole from flip 7,620 to 7,660, and the stage-clear fanfare sounds
// from 7,690 until mission 2's ground.
constexpr int kArena = 2960, kResult = 7640, kClear = 7690, kClearEnd = 7930;

// The fight from flip `from`: square pressed every 6 flips, facing right for
// eight shots and left for eight (the machine's ram may carry the player
// behind it), a jump every 32 shots, and START every 60 to rejoin after a
// fall.
std::string machineFight(int from, int to) {
  std::string pad;
  int k = 0;
  for (int f = from; f + 2 < to; f += 6, ++k) {
    const char* press = k % 8 == 0     ? ((k / 8) % 2 ? "left+square" : "right+square")
                        : k % 32 == 12 ? "cross+square"
                        : k % 60 == 59 ? "start"
                                       : "square";
    pad.append(std::to_string(f)).append(" ").append(press).append("\n");
    pad.append(std::to_string(f + 2)).append(" -\n");
  }
  return pad;
}

// The arena entered at once: the bikes, the helicopters and the tank come at
// about flip 450, the machine at about 650, which is down by 4,600; mission
// 2's banner is made by flip 5,100.
constexpr int kArenaFrames = 5200;

// The menu's presses, then right held with square every 12 flips and cross
// with it every 96 (jumps onto the ledges), and once at the pit's edge,
// where the regular jump would come too late; in the arena the fight.
std::string padScript() {
  std::string pad = readFile(std::string(KZ6_SOURCE_DIR) + "/tests/e2e/demo_mission.pad");
  int f = kPlay;
  for (; f < kFight; f += 12) {
    const bool jump = (f - kPlay) % 96 == 0 || f == kPitJump;
    pad += std::to_string(f) + (jump ? " square+right+cross\n" : " square+right\n");
    pad += std::to_string(f + 4) + " right\n";
  }
  return pad + std::to_string(f) + " -\n" + machineFight(f + 10, kFrames);
}

TEST(DemoMission, TheMenusLeadIntoTheGroundWhoseEventsComeInOrder) {
#ifdef KZ6_SANITIZED
  GTEST_SKIP() << "8,020 flips twice, the machine's fight among them, are left to the plain build";
#endif
  const std::string dir = makeTempDir("demo-mission");
  std::ofstream(dir + "/pad.txt") << padScript();
  auto args = [&](int n) {
    const std::string d = dir + "/" + std::to_string(n);
    fs::create_directories(d);
    std::vector<std::string> a = {"--headless",
                                  "--ms",
                                  d + "/ms",
                                  "--gpi",
                                  "0x1",
                                  "--input",
                                  dir + "/pad.txt",
                                  "--frames",
                                  std::to_string(kFrames),
                                  "--frame-log",
                                  d + "/frames.log"};
    if (n == 0)
      a.insert(a.end(), {"--screenshot", std::to_string(kInPlay) + ":" + d + "/play.png", "--screenshot",
                         std::to_string(kBanner) + ":" + d + "/banner.png", "--screenshot",
                         std::to_string(kResult) + ":" + d + "/result.png", "--wav", d + "/play.wav"});
    return a;
  };
  auto [first, second] = runKz6Pair(args(0), args(1), 280);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string& out = first.out;

  size_t at = 0;
  for (const char* line :
       {"Scene_exec : code 11 ",      "Scene_exec : code 16 ",        "Starting music 02_stg1_1_22k.at3\n",
        "gsFsOpen : eset_0101.bin\n", "Spawning enemy: 0xd8\n",       "Spawning enemy: 0xd2\n",
        "Spawning enemy: 0xb\n",      "Spawning enemy: 0xbc\n",       "Spawning enemy: 0xd1\n",
        "Spawning enemy: 0xc9\n",     "Spawning enemy: 0x14\n",       "Spawning enemy: 0x61\n",
        "Spawning enemy: 0xbc\n",     "Spawning enemy: 0xc0\n",       "Spawning enemy: 0xd1\n",
        "Spawning enemy: 0xbd\n",     "Spawning enemy: 0x84\n",       "Spawning enemy: 0x84\n",
        "Spawning enemy: 0x46\n",     "Spawning enemy: 0x1a\n",       "Spawning enemy: 0x28\n",
        "Spawning enemy: 0x10\n",     "Spawning enemy: 0xc2\n",       "Spawning enemy: 0x20\n",
        "Spawning enemy: 0x23\n",     "Spawning enemy: 0x27\n",       "Spawning enemy: 0x16\n",
        "Spawning enemy: 0x62\n",     "Spawning enemy: 0xd9\n",       "Spawning enemy: 0xb\n",
        "Spawning enemy: 0xb\n",      "Spawning enemy: 0xbf\n",       "Spawning enemy: 0xd9\n",
        "Spawning enemy: 0xc\n",      "Spawning enemy: 0x14\n",       "Spawning enemy: 0xb\n",
        "Spawning enemy: 0x16\n",     "Spawning enemy: 0xcd\n",       "gsFsOpen : eset_0102.bin\n",
        "Spawning enemy: 0x51\n",     "Spawning enemy: 0x53\n",       "Spawning enemy: 0x3b\n",
        "Spawning enemy: 0xb3\n",     "STAGE_BONUS_TASK : player 1 ", "Starting music 15_stgclear_22k.at3\n",
        "gsFsOpen : eset_0201.bin\n", "Spawning enemy: 0xd8\n"}) {
    const size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not made", "not built", "lies outside its composition"})
    EXPECT_EQ(out.find(fault), std::string::npos) << fault;
  const std::string frames = readFile(dir + "/0/frames.log");
  EXPECT_EQ(frames, readFile(dir + "/1/frames.log")) << "two runs showed different frames";
  kz6test::expectGoldenText("tests/e2e", "demo_mission_frames.log", frames);

  // In play: the ground, its layers, soldiers and the HUD; the banner over
  // the next mission's ground.
  demo_variant::expectShot(dir + "/0/play.png", "demo_mission_play");
  demo_variant::expectShot(dir + "/0/banner.png", "demo_mission_banner");
  // The march's bass (65.4 Hz) under the play, not under the menus' first
  // second.
  const std::vector<double> mono = wavMono(dir + "/0/play.wav");
  const size_t perFlip = mono.size() / kFrames;
  ASSERT_GT(perFlip, 0u);
  const double bass = powerAt(mono, 65.41, kInPlay * perFlip, (kInPlay + 120) * perFlip);
  EXPECT_GT(bass, 1e-3);
  EXPECT_LT(powerAt(mono, 65.41, 0, 30 * perFlip), bass / 100);
  // The result window once its tally, total and prisoners' names are in.
  demo_variant::expectShot(dir + "/0/result.png", "demo_mission_result");
  // The arena's low A under its last waves, then the fanfare's top A (1,760
  // Hz) after the window, which neither the arena's tune nor the march holds.
  // The notes repeat out of phase, so the power is taken slice by slice.
  const auto power = [&](double hz, int from, int to) {
    double sum = 0;
    for (int f = from; f < to; f += 15) sum += powerAt(mono, hz, f * perFlip, (f + 15) * perFlip);
    return sum / ((to - from) / 15);
  };
  EXPECT_GT(power(55.0, kArena, kArena + 90), 1.0);
  const double fanfare = power(1760.0, kClear, kClearEnd);
  EXPECT_GT(fanfare, 0.02);
  EXPECT_GT(fanfare, 20 * power(1760.0, kArena, kArena + 90));
  if (!HasFailure()) fs::remove_all(dir);
}

// Gunfire over the music of mission 1's ground: two runs from the same
// start, one firing from flip 300 to 600. What the shots add to the sound
// (the difference of the two) is louder, while it sounds, than the music
// under it.
TEST(DemoMission, TheShotsCarryOverTheMusic) {
  const std::string dir = makeTempDir("demo-shots");
  std::string pad;
  for (int f = 300; f < 600; f += 10) pad += std::to_string(f) + " square\n" + std::to_string(f + 4) + " -\n";
  std::ofstream(dir + "/pad.txt") << pad;
  auto args = [&](const std::string& name, bool fire) {
    std::vector<std::string> a = {"--headless", "--ms", dir + "/" + name, "--test-stage",           "0",
                                  "--frames",   "700",  "--wav",          dir + "/" + name + ".wav"};
    if (fire) a.insert(a.end(), {"--input", dir + "/pad.txt"});
    return a;
  };
  auto [fire, quiet] = runKz6Pair(args("fire", true), args("quiet", false), 120);
  ASSERT_EQ(fire.status, 0) << fire.err;
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  const std::vector<double> withShots = wavMono(dir + "/fire.wav"), music = wavMono(dir + "/quiet.wav");
  ASSERT_EQ(withShots.size(), music.size());
  // Blocks of 10 ms in which the shots sound.
  constexpr size_t kBlock = 441;
  double shots = 0, under = 0;
  size_t sounding = 0;
  for (size_t b = 0; b + kBlock <= music.size(); b += kBlock) {
    double s = 0, m = 0;
    for (size_t i = b; i < b + kBlock; ++i) {
      s += (withShots[i] - music[i]) * (withShots[i] - music[i]);
      m += music[i] * music[i];
    }
    if (s == 0) continue;
    shots += s, under += m, sounding += kBlock;
  }
  ASSERT_GT(sounding, 44100u) << "the shots sounded for under a second";
  ASSERT_GT(under, 0.0) << "no music";
  const double db = 10 * std::log10(shots / under);
  EXPECT_GT(db, 0.0) << "the shots sit " << -db << " dB under the music";
  if (!HasFailure()) fs::remove_all(dir);
}

// The mission's second area, entered at once: the arena's page file and its
// tune, its two waves behind the lock with the armed vehicle, the gunship and
// the line of helicopters, the drilling machine shot down, the stage result and mission
// 2's ground with its banner.
TEST(DemoMission, TheArenaEndsTheMissionAndTheNextOneStartsOnTheGround) {
#ifdef KZ6_SANITIZED
  GTEST_SKIP() << "the machine's fight in the arena is left to the plain build (Machine.* fights it sanitized)";
#endif
  const std::string dir = makeTempDir("demo-arena");
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f < 228; f += 12) pad += std::to_string(f) + " square+right\n" + std::to_string(f + 4) + " right\n";
  std::ofstream(dir + "/pad.txt") << pad << "228 -\n" << machineFight(238, kArenaFrames);
  // The helicopters are in the view at flip 500: the gunship over the
  // player, the line looping with its leader in its own colours.
  constexpr int kWaves = 400, kHelicopters = 500;
  const Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "0x1", "--test-stage", "0:1", "--input",
                             dir + "/pad.txt", "--frames", std::to_string(kArenaFrames), "--wav", dir + "/arena.wav",
                             "--screenshot", std::to_string(kHelicopters) + ":" + dir + "/helicopters.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  size_t at = 0;
  for (const char* line :
       {"ADXF_LoadPartitionNw : KZ6_0102.afs as id 0\n", "Starting music 03_stg1_2_22k.at3\n",
        "gsFsOpen : eset_0102.bin\n", "Spawning enemy: 0xc\n", "Spawning enemy: 0x14\n", "Spawning enemy: 0xd1\n",
        "Spawning enemy: 0xb\n", "Spawning enemy: 0x16\n", "Spawning enemy: 0x51\n", "Spawning enemy: 0x53\n",
        "Spawning enemy: 0x3b\n", "Spawning enemy: 0xb3\n", "STAGE_BONUS_TASK : player 1 ",
        "gsFsOpen : eset_0201.bin\n", "Spawning enemy: 0xd8\n"}) {
    const size_t next = run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not made", "not built", "lies outside its composition"})
    EXPECT_EQ(run.out.find(fault), std::string::npos) << fault;
  demo_variant::expectShot(dir + "/helicopters.png", "demo_arena_helicopters");
  // The arena's tune: its bass (55 Hz, a low A) under the waves, over the
  // march's 65.4 Hz.
  const std::vector<double> mono = wavMono(dir + "/arena.wav");
  const size_t perFlip = mono.size() / kArenaFrames;
  ASSERT_GT(perFlip, 0u);
  const double bass = powerAt(mono, 55.0, kWaves * perFlip, (kWaves + 120) * perFlip);
  EXPECT_GT(bass, 1e-3);
  EXPECT_GT(bass, 4 * powerAt(mono, 65.41, kWaves * perFlip, (kWaves + 120) * perFlip));
  if (!HasFailure()) fs::remove_all(dir);
}

// A pad past the start and the character: right held, square and cross
// pressed together every 24 flips.
std::string jumpingAlong(int frames) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < frames; f += 24)
    pad += std::to_string(f) + " square+right+cross\n" + std::to_string(f + 4) + " right\n";
  return pad;
}

// A headless run of the default disc from `stage` with a pad, its output
// and its player trace.
struct Traced {
  Kz6Run run;
  std::string trace;
};
Traced tracedRun(const std::string& name, const std::string& stage, const std::string& pad, int frames) {
  const std::string dir = makeTempDir(name);
  std::ofstream(dir + "/pad.txt") << pad;
  Traced t{runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "0x1", "--test-stage", stage, "--input",
                   dir + "/pad.txt", "--frames", std::to_string(frames), "--player-trace", dir + "/trace.txt"}),
           ""};
  t.trace = readFile(dir + "/trace.txt");
  fs::remove_all(dir);
  return t;
}

Traced jumpingAlongRun(const std::string& name, const std::string& stage, int frames) {
  return tracedRun(name, stage, jumpingAlong(frames), frames);
}

bool traced(const std::string& trace, const std::string& what) { return trace.find(what) != std::string::npos; }

// Mission 1's ground: the empty tank past the second wave is boarded by a
// player jumping along, who rides it on.
TEST(DemoMission, TheGroundsTankIsBoardedByAPlayerJumpingAlong) {
  const Traced t = jumpingAlongRun("demo-tank", "0", 440);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  EXPECT_NE(t.run.out.find("Spawning enemy: 0x0\n"), std::string::npos);
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not made"})
    EXPECT_EQ(t.run.out.find(fault), std::string::npos) << fault;
  for (const char* step : {" V Ptank_Task Ptank_empty ", " V Ptank_Task Ptank_boarding ", " V Ptank_Task Ptank_hatch "})
    EXPECT_TRUE(traced(t.trace, step)) << step;
  EXPECT_TRUE(traced(t.trace, " P 1 Player_ride ")) << "the player rides";
}

// Mission 4 opens in its yard: the banner, the parked jet, which the player
// jumping along boards and takes off in, the wave; the ground follows as
// its second area, entered standing, without a banner.
TEST(DemoMission, MissionFourOpensInAYardWhoseJetIsBoardedThenTheGroundFollows) {
  const Traced yard = jumpingAlongRun("demo-yard", "3", 200);
  ASSERT_EQ(yard.run.status, 0) << yard.run.err;
  size_t at = 0;
  for (const char* line : {"ADXF_LoadPartitionNw : KZ6_0401.afs as id 0\n", "gsFsOpen : eset_0401.bin\n",
                           "Spawning enemy: 0xd8\n", "Spawning enemy: 0xd2\n", "Spawning enemy: 0x5\n"}) {
    const size_t next = yard.run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  for (const char* step : {" V Hary_Task Hary_parked ", " V Hary_Task Hary_boarding ", " V Hary_Task Hary_take_off "})
    EXPECT_TRUE(traced(yard.trace, step)) << step;
  EXPECT_TRUE(traced(yard.trace, " P 1 Player_ride ")) << "the player rides";
  const Traced ground = jumpingAlongRun("demo-fourth-ground", "3:1", 240);
  ASSERT_EQ(ground.run.status, 0) << ground.run.err;
  const size_t table = ground.run.out.find("gsFsOpen : eset_0402.bin\n");
  ASSERT_NE(table, std::string::npos);
  EXPECT_NE(ground.run.out.find("Spawning enemy: 0xd2\n", table), std::string::npos);
  EXPECT_EQ(ground.run.out.find("Spawning enemy: 0xd8\n", table), std::string::npos) << "a banner on the second area";
  EXPECT_NE(ground.run.out.find("Spawning enemy: 0x2a\n", table), std::string::npos) << "the first wave";
  for (const Traced* t : {&yard, &ground})
    for (const char* fault : {"OBJSET ERROR", "ETBL", "not made"})
      EXPECT_EQ(t->run.out.find(fault), std::string::npos) << fault;
}

// The later enemies on their areas, each entered at once with the player
// walking right and firing: the gunners on the ground (stage 0), the armed
// vehicle in mission 3's arena (2), the miners in mission 4's third area,
// their yard (3:2), each of their ids on the trace's enemy lines within 1,500
// flips, nothing of theirs unbuilt or unstreamed.
TEST(DemoMission, TheLaterEnemiesComeOnTheirAreas) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n150 right\n";
  for (int f = 196; f < 1500; f += 12)
    pad += std::to_string(f) + " right+square\n" + std::to_string(f + 3) + " right\n";
  struct Area {
    const char* stage;
    std::vector<const char*> ids;
  };
  for (const Area& a : {Area{"0", {"61", "62"}}, Area{"2", {"58"}}, Area{"3:2", {"68", "69"}}}) {
    SCOPED_TRACE(a.stage);
    const Traced t = tracedRun("demo-later", a.stage, pad, 1500);
    ASSERT_EQ(t.run.status, 0) << t.run.err;
    for (const char* fault : {"OBJSET ERROR", "not built"})
      EXPECT_EQ(t.run.out.find(fault), std::string::npos) << fault;
    for (const char* id : a.ids) EXPECT_TRUE(traced(t.trace, std::string(" E ") + id + " ")) << id;
  }
}

// Mission 2's ground exits into its second area, the donkey's and the
// craft's yard: a player jumping along boards the donkey well within 600
// flips, and the yard's exit (past its squad and carrier) leads into the
// later enemies' yard: each of them comes there (a line of the enemy trace
// for each id), its page file and table load, and nothing it places is
// missing.
TEST(DemoMission, MissionTwosDonkeyIsRiddenAndItsYardExitsIntoAYardOfTheLaterEnemies) {
  const Traced standIn = jumpingAlongRun("demo-stand-in", "1:1", 700);
  ASSERT_EQ(standIn.run.status, 0) << standIn.run.err;
  const size_t opened = standIn.run.out.find("gsFsOpen : eset_0202.bin\n");
  ASSERT_NE(opened, std::string::npos);
  for (const char* id : {"0x8", "0x7"})
    EXPECT_NE(standIn.run.out.find(std::string("Spawning enemy: ") + id + "\n", opened), std::string::npos) << id;
  const size_t ride = standIn.trace.find(" P 1 Player_ride ");
  ASSERT_NE(ride, std::string::npos) << "the donkey is never ridden";
  const size_t line = standIn.trace.rfind('\n', ride) + 1;
  EXPECT_LT(std::stoi(standIn.trace.substr(line, ride - line)), 600) << "boarded too late";
  EXPECT_TRUE(traced(standIn.trace, " V Ass_Task Ass_drive ")) << "the donkey is not driven";
  const size_t exit = standIn.run.out.find("Spawning enemy: 0xcd\n", opened);
  ASSERT_NE(exit, std::string::npos) << "the stand-in's exit";
  EXPECT_NE(standIn.run.out.find("gsFsOpen : eset_0203.bin\n", exit), std::string::npos) << "the yard follows";
  const Traced yard = jumpingAlongRun("demo-later-yard", "1:2", 600);
  ASSERT_EQ(yard.run.status, 0) << yard.run.err;
  EXPECT_NE(yard.run.out.find("ADXF_LoadPartitionNw : KZ6_0205.afs as id 0\n"), std::string::npos);
  for (const char* id : {"6e", "70", "63", "64", "65", "88", "8a", "66", "67"}) {
    EXPECT_NE(yard.run.out.find(std::string("Spawning enemy: 0x") + id + "\n"), std::string::npos) << id;
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(traced(yard.trace, " E " + upper + " ")) << "no enemy line of 0x" << id;
  }
  for (const Traced* t : {&standIn, &yard})
    for (const char* fault : {"OBJSET ERROR", "ETBL", "not made", "not built"})
      EXPECT_EQ(t->run.out.find(fault), std::string::npos) << fault;
}

// Mission 3's third area, the walker's yard: a player jumping along boards
// the walker by the arrival and walks and jumps it; the mission's boss
// comes after it.
TEST(DemoMission, MissionThreesWalkerIsBoardedInItsYardBeforeTheBoss) {
  const Traced yard = jumpingAlongRun("demo-walker-yard", "2:2", 400);
  ASSERT_EQ(yard.run.status, 0) << yard.run.err;
  const size_t opened = yard.run.out.find("gsFsOpen : eset_0303.bin\n");
  ASSERT_NE(opened, std::string::npos);
  EXPECT_NE(yard.run.out.find("ADXF_LoadPartitionNw : KZ6_0301.afs as id 0\n"), std::string::npos);
  const size_t walker = yard.run.out.find("Spawning enemy: 0x6\n", opened);
  ASSERT_NE(walker, std::string::npos);
  EXPECT_NE(yard.run.out.find("Spawning enemy: 0xb5\n", walker), std::string::npos) << "no boss after the walker";
  EXPECT_TRUE(traced(yard.trace, " P 1 Player_ride ")) << "the walker is never ridden";
  for (const char* step : {" V Proto_Task Proto_walk ", " V Proto_Task Proto_jump "})
    EXPECT_TRUE(traced(yard.trace, step)) << step;
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not made", "not built", "has no animation"})
    EXPECT_EQ(yard.run.out.find(fault), std::string::npos) << fault;
}

// Mission 5's fifth area, the aliens': a player who walks right firing
// frees the captive alien from its floor capsule and rescues it; the Ogros,
// the Ogroas, the gold one and the Ogrob follow in their order, all built.
TEST(DemoMission, TheAliensAreaFreesItsCaptiveAlienForAPlayerWalkingRightFiring) {
  constexpr int kFrames = 900;
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < kFrames; f += 8)
    pad.append(std::to_string(f)).append(" right+square\n").append(std::to_string(f + 4)).append(" right\n");
  const Traced t = tracedRun("demo-aliens", "4:4", pad, kFrames);
  ASSERT_EQ(t.run.status, 0) << t.run.err;
  size_t at = 0;
  for (const char* line :
       {"ADXF_LoadPartitionNw : KZ6_0505.afs as id 0\n", "gsFsOpen : eset_0505.bin\n", "Spawning enemy: 0xd2\n",
        "Spawning enemy: 0x93\n", "Spawning enemy: 0x79\n", "Spawning enemy: 0x7a\n",
        "Horyo_count : player 1 shows 1, rescued 1\n", "Spawning enemy: 0x79\n", "Spawning enemy: 0x79\n",
        "Spawning enemy: 0x7a\n", "Spawning enemy: 0x7b\n", "Spawning enemy: 0x7c\n"}) {
    const size_t next = t.run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not built"})
    EXPECT_EQ(t.run.out.find(fault), std::string::npos) << fault;
  for (const char* step : {" E 93 Mars_freed ", " E 93 Mars_rescued ", " E 79 Ogro_roll "})
    EXPECT_TRUE(traced(t.trace, step)) << step;
}

// Walking right and firing from each start: the birds and a gunship by
// mission 1's first lock, the arena's parked sidecar machine and the
// motorcycle whose rider jumps off, mission 2's yard with its squad and
// carrier, each seen on the trace's enemy lines.
TEST(DemoMission, TheCraftComeOnTheGroundInTheArenaAndInMissionTwosYard) {
  const struct {
    const char* stage;
    int frames;
    std::vector<const char*> ids;  // as the trace's enemy lines give them
  } runs[] = {{"0", 500, {"B9", "B8", "57"}}, {"0:1", 500, {"35", "71"}}, {"1:1", 400, {"33", "34"}}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.stage);
    const std::string dir = makeTempDir("demo-craft");
    std::string pad = "60 start\n66 -\n90 square\n96 -\n";
    for (int f = 150; f < r.frames; f += 12)
      pad += std::to_string(f) + " right+square\n" + std::to_string(f + 3) + " right\n";
    std::ofstream(dir + "/pad.txt") << pad;
    const Kz6Run run =
        runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "0x1", "--test-stage", r.stage, "--input", dir + "/pad.txt",
                "--frames", std::to_string(r.frames), "--player-trace", dir + "/trace.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string trace = readFile(dir + "/trace.txt");
    for (const char* id : r.ids) EXPECT_TRUE(traced(trace, std::string(" E ") + id + " ")) << id;
    for (const char* fault : {"OBJSET ERROR", "ETBL", "not made", "not built"})
      EXPECT_EQ(run.out.find(fault), std::string::npos) << fault;
    fs::remove_all(dir);
  }
}

}  // namespace

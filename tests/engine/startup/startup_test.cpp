// Tests of the start-up threads: log, arguments, memory and disc type.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/archive/pod.h"
#include "engine/base/core/random.h"
#include "engine/base/core/scratch.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/gebackend.h"
#include "engine/startup/psprun.h"
#include "glue/gamemain.h"
#include "handheld/io/roots.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/session.h"
#include "handheld/utility/sysparam.h"
#include "tools/mkdisc/lib/pod.h"

namespace {

// Lines the debug tap has received, oldest first. SetUp empties the list, and tests that boot
// several times empty it again before each boot, because indexOf returns the first match and a
// line from an earlier boot would satisfy it.
std::vector<std::string> gLines;
void tap(const char* line) { gLines.emplace_back(line); }

// What the game main saw inside the session, kept outside it so that the assertions can run after
// boot returns. Later tests borrow fields for other values: randomState also carries a scratch
// address or a timer reading, and copiesNull the state of the vertex buffer.
struct Seen {
  // Starts at -1 so that a game main that never ran differs from one that ran with zero arguments.
  int argCount = -1;
  std::vector<std::string> args;
  bool copiesNull = false;
  std::string threadName;
  int priority = 0;
  uint32_t randomState = 0;
};
Seen gSeen;

// Ends the session from inside the game main by asking for another program; the boots that finish
// this way return 0. The size field is the literal 16, four 32-bit fields, because sizeof would
// give more on a host with 64-bit pointers.
void handBack() {
  SceKernelLoadExecParam param{16, 0, nullptr, nullptr};
  sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
}

// Default game main of the fixture. It copies the arguments into strings, so the checks do not
// depend on memory belonging to the ended session, and hands back last because everything must be
// recorded by then.
void recordingGameMain(int count, char** copies) {
  gSeen.argCount = count;
  gSeen.copiesNull = copies == nullptr;
  for (int i = 0; i < count; ++i) gSeen.args.emplace_back(copies[i]);
  gSeen.priority = sceKernelGetThreadCurrentPriority();
  gSeen.randomState = gRandomState;
  handBack();
}

class Startup : public ::testing::Test {
 protected:
  // Gives each test an empty disc tree, fresh records and a reset start-up state. The reset leaves
  // the game main alone, which is why tests can call it between two boots without setting the game
  // main again.
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    disc = std::filesystem::temp_directory_path() / ("kz6-psprun-" + std::to_string(::getpid()));
    std::filesystem::create_directories(disc / "PSP_GAME/USRDIR");
    hh::io::setDiscRoot(disc.string());
    hh::io::setMemoryStickRoot((disc / "ms").string());
    gLines.clear();
    gSeen = {};
    setDebugTap(tap);
    setFatalHandler(throwingFatalHandler);
    resetStartupState();
    setGameMain(recordingGameMain);
  }
  void TearDown() override {
    setDebugTap(nullptr);
    std::filesystem::remove_all(disc);
  }
  // Runs the start-up entry in a new session and returns the session's result. The block holds the
  // arguments as consecutive NUL-terminated strings, and its size counts the terminators. A time
  // limit of zero counts as not set and becomes 60 seconds of virtual time, so a hanging boot
  // still ends.
  int boot(std::vector<char> block, hh::kernel::Config config = {}) {
    if (!config.maxVirtualMicros) config.maxVirtualMicros = 60'000'000;
    return hh::kernel::run(config, userMainEntry, static_cast<SceSize>(block.size()),
                           block.empty() ? nullptr : block.data());
  }
  // Finds the first line that begins with the prefix, or npos. As npos is the largest size_t, a
  // missing line on the right of a less-than check would pass, so callers first assert that the
  // later line exists.
  size_t indexOf(const std::string& prefix) {
    for (size_t i = 0; i < gLines.size(); ++i)
      if (gLines[i].rfind(prefix, 0) == 0) return i;
    return std::string::npos;
  }
  std::filesystem::path disc;
};

TEST_F(Startup, LogsInOrderAndHandsOverOnTheGameThread) {
  ASSERT_EQ(boot({}), 0);
  size_t a = indexOf("PSPRUN: Largest available memory block: ");
  size_t b = indexOf("PSPRUN: Static memory usage: ");
  size_t c = indexOf("Forcing files on disc0:\n");
  size_t d = indexOf("Game disc detected\n");
  // With d known to exist, the chain a < b < c < d also proves the other three lines, since a
  // missing one would be npos and break its comparison.
  ASSERT_NE(d, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_EQ(gSeen.argCount, 0);
  EXPECT_TRUE(gSeen.copiesNull);
  EXPECT_EQ(gSeen.priority, 0x30);
  EXPECT_EQ(gSeen.randomState, 43033u);
}

TEST_F(Startup, ArgumentsAreSplitAndCopied) {
  std::vector<char> block;
  // Five more arguments than are handed on: arg0 to arg19 arrive, and arg20 to arg24 are dropped.
  for (int i = 0; i < 25; ++i) {
    std::string arg = "arg" + std::to_string(i);
    block.insert(block.end(), arg.begin(), arg.end());
    block.push_back('\0');
  }
  ASSERT_EQ(boot(block), 0);
  ASSERT_EQ(gSeen.argCount, 20);
  EXPECT_EQ(gSeen.args.front(), "arg0");
  EXPECT_EQ(gSeen.args.back(), "arg19");

  resetStartupState();
  // The arguments are appended, so without this the second boot's text would land at index 20 and
  // args[0] would still be arg0.
  gSeen = {};
  const char profile[] = "tokens=5\ndifficulty=2";
  // sizeof includes the terminator, which makes the block 22 bytes long. The line feed inside does
  // not split it, so one argument arrives.
  ASSERT_EQ(boot(std::vector<char>(profile, profile + sizeof profile)), 0);
  ASSERT_EQ(gSeen.argCount, 1);
  EXPECT_EQ(gSeen.args[0], "tokens=5\ndifficulty=2");
}

// The logged usage is the total memory minus the largest free block, and the heap size decides
// whether the total is 32 or 64 MiB. A largest block of exactly 24 MiB, for instance, would be
// reported as 32768 - 24576 = 8192K.
TEST_F(Startup, StaticMemoryIsMeasuredAgainst32Or64MiB) {
  struct Case {
    uint32_t heap;
    double total;
  } cases[] = {{24u << 20, 32.0 * 1024}, {40u << 20, 64.0 * 1024}};
  for (const auto& c : cases) {
    resetStartupState();
    gLines.clear();
    hh::kernel::Config config;
    config.heapSize = c.heap;
    ASSERT_EQ(boot({}, config), 0);
    size_t i = indexOf("PSPRUN: Static memory usage: ");
    ASSERT_NE(i, std::string::npos);
    double kib = 0;
    ASSERT_EQ(std::sscanf(gLines[i].c_str(), "PSPRUN: Static memory usage: %lfK", &kib), 1);
    // The tolerance of 0.05 is the rounding error of a figure with one decimal.
    EXPECT_NEAR(kib, c.total - startupLargestBlock / 1024.0, 0.05);
    // The block may fall short of the configured heap by less than 1 MiB; for the 24 MiB heap it
    // must exceed 23 MiB.
    EXPECT_GT(startupLargestBlock, static_cast<int32_t>(c.heap) - (1 << 20));
  }
}

TEST_F(Startup, DiscTypeDecidesTheLogLine) {
  struct Case {
    int type;
    const char* line;
  } cases[] = {{PSP_UMD_TYPE_GAME, "Game disc detected\n"},
               {PSP_UMD_TYPE_VIDEO, "Video disc detected\n"},
               {PSP_UMD_TYPE_AUDIO, "Audio disc detected\n"},
               {0x80, "Unknown disc detected\n"}};
  for (const auto& c : cases) {
    resetStartupState();
    gLines.clear();
    hh::io::setDiscType(c.type);
    ASSERT_EQ(boot({}), 0);
    EXPECT_NE(indexOf(c.line), std::string::npos) << c.line;
  }
  // The disc type outlives the session, and other tests expect a game disc.
  hh::io::setDiscType(PSP_UMD_TYPE_GAME);
}

// When the game main returns instead of handing back, its caller has to shut the renderer down.
// The order of the two log lines and the cleared globals show that this happens after the return.
TEST_F(Startup, AGameMainThatReturnsLeavesNoRendererBehind) {
  setGameMain([](int, char**) {
    CMini3D::init();
    gSeen.copiesNull = CMini3D::getTempVertexBuffer() == nullptr;
    debugPrintf("game main returns\n");
  });
  hh::kernel::Config config;
  // Nothing ends this session early, so the limit is cut from 60 to 2 seconds and the result of
  // boot is not checked.
  config.maxVirtualMicros = 2'000'000;  // the callback thread sleeps on
  boot({}, config);
  EXPECT_FALSE(gSeen.copiesNull);
  const size_t returned = indexOf("game main returns\n"), shutDown = indexOf("MINI3D: Shutting down...\n");
  ASSERT_NE(shutDown, std::string::npos);
  EXPECT_LT(returned, shutDown);
  EXPECT_EQ(CMini3D::getTempVertexBuffer(), nullptr);
  EXPECT_EQ(gScratchRendererAddress, 0u);
}

TEST_F(Startup, InitEngineBringsTheEngineUpStepByStep) {
  // The volumes the volume set mounts by default: without them it is fatal.
  for (const char* volume :
       {"PSPSET.POD", "PSPART.POD", "PSPMODEL.POD", "PSPSOUND.POD", "LANGUAGE.POD", "COMMON.POD"}) {
    mkdisc::PodArchive pod;
    pod.files.push_back({std::string("in_") + volume, {1, 2, 3}});
    const std::vector<uint8_t> bytes = mkdisc::writePod(pod);
    std::ofstream(disc / "PSP_GAME/USRDIR" / volume, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  setGameMain([](int, char**) {
    initEngine();
    // Once the engine is up, the scratch stack must be back at its base, with nothing left
    // allocated by the steps.
    gSeen.randomState = scratchTop();
    gSeen.copiesNull = CMini3D::getTempVertexBuffer() == nullptr;
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  EXPECT_EQ(gSeen.randomState, kScratchStackBase);
  EXPECT_FALSE(gSeen.copiesNull);
  size_t at = 0;
  for (const char* step : {"initInt", "initDosio", "initScratchMemory", "initStreams", "gPod->init()", "initMessage",
                           "initTexture", "init2d", "init3d", "initControls"}) {
    // Each step brackets its output: initInt logs "initInt {" on opening and "} initInt" on
    // closing. Requiring each opening to follow the previous closing rules out steps that overlap
    // or swap.
    const std::string open = std::string(step) + " {\n", close = std::string("} ") + step + "\n";
    const size_t opened = indexOf(open), closed = indexOf(close);
    ASSERT_NE(opened, std::string::npos) << open;
    ASSERT_NE(closed, std::string::npos) << close;
    EXPECT_LE(at, opened) << step << " out of order";
    EXPECT_LT(opened, closed) << step;
    at = closed;
  }
  EXPECT_LT(indexOf("initInt {\n"), indexOf("Timer resolution is "));
  EXPECT_LT(indexOf("init3d {\n"), indexOf("CMini3D::init\n"));
  EXPECT_LT(indexOf("CMini3D::init\n"), indexOf("} init3d\n"));
  EXPECT_EQ(gPod->count, 6);
}

TEST_F(Startup, ExitRequestEndsTheProgramWithStatus0) {
  setGameMain([](int, char**) {
    hh::kernel::raiseExitRequest();
    // The sleep lets other threads run, so the exit request can be handled while this one never
    // returns.
    for (;;) sceKernelDelayThread(1000);
  });
  EXPECT_EQ(boot({}), 0);
}

TEST_F(Startup, TheEngineLayersAreLinkedBeforeTheGameMain) {
  // Both tables are emptied first, so the functions found by the game main can only have been put
  // there by start-up.
  setPlatformPollServices(SPlatformPollServices{});
  setRenderBackEnd(SRenderBackEnd{});
  setGameMain([](int, char**) {
    const SPlatformPollServices& poll = platformPollServices();
    const SRenderBackEnd& render = renderBackEnd();
    // Each check that holds adds a tag, so a failed comparison of the list names the layer that
    // was not linked.
    if (poll.pollControls == pollControls) gSeen.args.emplace_back("pad");
    if (poll.pollTextureStreaming == pollTextureStreaming) gSeen.args.emplace_back("textures");
    if (render.fillRenderApi == fillGeRenderApi && render.createDevice == geCreateDevice &&
        render.readTextureData == readTextureData)
      gSeen.args.emplace_back("ge");
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  EXPECT_EQ(gSeen.args, (std::vector<std::string>{"pad", "textures", "ge"}));
}

// Calls the callback directly, without a session. The flag set by 0x10000 has to survive 0x80000
// and falls back to 0 with 0x40000.
TEST_F(Startup, PowerStateGuardsTheEjection) {
  powerCallback(0, 0x10000, nullptr);
  EXPECT_EQ(powerSuspending, 1);
  powerCallback(0, 0x80000, nullptr);
  EXPECT_EQ(powerSuspending, 1);
  powerCallback(0, 0x40000, nullptr);
  EXPECT_EQ(powerSuspending, 0);
}

// ---- the clock ----

TEST_F(Startup, ClockCountsWholeSecondsOfLongStalls) {
  setGameMain([](int, char**) {
    // This first tick sets the reference point, so that time spent before it is not counted in the
    // difference.
    tickLocalClock();
    uint64_t before = gMilliseconds;
    // The stall is 2 whole seconds and 500 ms; a clock that looked just at the part below a second
    // would advance by 500 instead of 2500.
    sceKernelDelayThread(2'500'000);
    tickLocalClock();
    gSeen.argCount = static_cast<int>(gMilliseconds - before);
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  EXPECT_EQ(gSeen.argCount, 2500);
}

TEST_F(Startup, TimerWrapsAsUnsignedAndFrameTimeSurvivesIt) {
  setGameMain([](int, char**) {
    resetFrameTime();
    tickLocalClock();
    // Just below the 32-bit wrap of milliseconds x 1180.
    gMilliseconds = 0xFFFFFFFFull / 1180 - 5;
    updateFrameTime();
    gMilliseconds += 10;  // crosses the wrap
    // The start value is 3,639,797 ms, or 4,294,960,460 ticks. Ten ms more give 4,294,972,260,
    // which wraps to 4,964, apart from time that passes between the calls.
    uint32_t reading = readTimer();
    gSeen.randomState = reading;
    gMilliseconds -= 10;
    updateFrameTime();  // re-prime the previous reading
    gMilliseconds += 10;
    // The previous reading lies below the wrap and this one above it. Subtracted as unsigned
    // numbers they still differ by about 11,800 ticks.
    updateFrameTime();
    gSeen.argCount = gFrameTimeTicks;
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  EXPECT_LT(gSeen.randomState, 1180u * 10);  // wrapped, not negative
  // 10 ms = 11,800 ticks, /18 = 655, give or take the clock reads in between.
  EXPECT_NEAR(gSeen.argCount, 655, 1);
}

TEST_F(Startup, InitIntMeasuresTheResolution) {
  setGameMain([](int, char**) {
    initInt();
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  // This is the function's own line; the bracket "initInt {" comes from initEngine, which is not
  // called here.
  EXPECT_NE(indexOf("initInt\n"), std::string::npos);
  size_t i = indexOf("Timer resolution is ");
  ASSERT_NE(i, std::string::npos);
  EXPECT_EQ(gLines[i], "Timer resolution is 1000 us\n");
}

TEST_F(Startup, DelayMillisecondsTruncatesToMicroseconds) {
  setGameMain([](int, char**) {
    // The session runs on virtual time, so the differences can be compared exactly: 0.001 ms is 1
    // us, 0.0004 ms is less than one and gives no delay, and 2.5 ms is 2500 us.
    uint64_t t0 = hh::kernel::now();
    delayMilliseconds(0.001);
    uint64_t t1 = hh::kernel::now();
    delayMilliseconds(0.0004);
    uint64_t t2 = hh::kernel::now();
    delayMilliseconds(2.5);
    uint64_t t3 = hh::kernel::now();
    gSeen.args = {std::to_string(t1 - t0), std::to_string(t2 - t1), std::to_string(t3 - t2)};
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  ASSERT_EQ(gSeen.args.size(), 3u);
  EXPECT_EQ(gSeen.args[0], "1");
  EXPECT_EQ(gSeen.args[1], "0");
  EXPECT_EQ(gSeen.args[2], "2500");
}

// Setting 0 is reported as 6 and setting 1 as 1. The first answer is kept, so the changed setting
// shows up after a reset and not before.
TEST_F(Startup, SystemLanguageIsReadOnce) {
  hh::utility::setSystemLanguage(0);
  EXPECT_EQ(systemLanguage(), 6);
  hh::utility::setSystemLanguage(1);
  EXPECT_EQ(systemLanguage(), 6);
  resetStartupState();
  EXPECT_EQ(systemLanguage(), 1);
}

TEST_F(Startup, MutexAndThreadInterfaceDoNothing) {
  EXPECT_EQ(createMutex(), 0);
  EXPECT_NE(indexOf("createMutex not defined\n"), std::string::npos);
  EXPECT_EQ(lockMutex(0), 0);
  EXPECT_EQ(getCurrentThreadId(), 0);
  EXPECT_EQ(startThread([](void*) { return 1; }, nullptr), 0);
}

TEST_F(Startup, ReadLocalDateTimeFillsTheCalendar) {
  setGameMain([](int, char**) {
    LocalDateTime t;
    // The pattern makes a field that is left unwritten visible: the unused bytes would stay 0x55
    // instead of 0.
    std::memset(&t, 0x55, sizeof t);
    readLocalDateTime(&t);
    gSeen.args = {std::to_string(t.year), std::to_string(t.month), std::to_string(t.day),
                  std::to_string(t.unused[0] | t.unused[1] | t.unused[2])};
    handBack();
  });
  ASSERT_EQ(boot({}), 0);
  ASSERT_EQ(gSeen.args.size(), 4u);
  EXPECT_GE(std::stoi(gSeen.args[0]), 2000);
  EXPECT_GE(std::stoi(gSeen.args[1]), 1);
  EXPECT_LE(std::stoi(gSeen.args[1]), 12);
  EXPECT_EQ(gSeen.args[3], "0");
}

}  // namespace

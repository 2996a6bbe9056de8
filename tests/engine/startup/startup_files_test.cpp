// The whole road of a file read from the start-up on: the disc scan, the
// lookup, the raw-file stream through the sector name, the asynchronous
// thread, and output on the memory stick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/disctable.h"
#include "engine/platform/filelookup.h"
#include "engine/startup/psprun.h"
#include "handheld/io/faults.h"
#include "handheld/kernel/session.h"
#include "tests/engine/platform/discfixture.h"

namespace {

// boot() runs the real start-up entry in a simulated kernel, which then calls the game main set by
// the test. SetUp puts five files on the disc, the number the scan has to find.
class StartupFiles : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    // Disc names are stored in upper case, as the engine asks for them.
    put(disc / "PSP_GAME/PARAM.SFO", "sfo");
    put(disc / "PSP_GAME/SYSDIR/BOOT.BIN", "boot");
    put(usrdir / "DATA/STAGE1.POD", pattern(9000, 5));
    put(usrdir / "SOUND/SAMPLELIST.TXT", "a\nb\n");
    put(usrdir / "ART/FONT.TEX", pattern(2048, 9));
    // State from an earlier boot must go, or the table count could come from an old scan.
    resetStartupState();
    freeDiscTable(nullptr);
  }
  void TearDown() override {
    setGameMain(nullptr);
    DiscFixture::TearDown();
  }
  int boot(GameMainFunction gameMain) {
    setGameMain(gameMain);
    hh::kernel::Config config;
    // The limits end a run that never hands back: 60 s of virtual time or a million thread
    // switches.
    config.maxVirtualMicros = 60'000'000;
    config.maxSwitches = 1'000'000;
    return hh::kernel::run(config, userMainEntry, 0, nullptr);
  }
};

// The game main is a plain function without access to the fixture, so it leaves its results here
// for the test to check after boot() returns. The object outlives a test, so each one clears it
// first.
struct Seen {
  int tableCount = -1;
  int sectorReads = 0;
  std::string streamed, async;
  int asyncStatus = 0, failedStatus = 0, pastEndStatus = 0;
  bool wrote = false;
};
Seen gSeen;

// The game main ends by loading the boot program, and the run then returns 0. The first field is
// the structure's size on the handheld.
void handBack() {
  SceKernelLoadExecParam param{16, 0, nullptr, nullptr};
  sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
}

// Statuses 1 and 2 mean that the request is still under way. After 10000 rounds of 1 ms the wait
// gives up and returns that status, which the tests' checks reject.
int waitFor(int handle) {
  for (int i = 0; i < 10000 && (asyncStatus(handle) == 1 || asyncStatus(handle) == 2); ++i) sceKernelDelayThread(1000);
  return asyncStatus(handle);
}

void filesGameMain(int, char**) {
  gSeen.tableCount = getDiscTable() ? discTableCount() : -1;
  initStreams();
  SFileInfo info{};
  // Lower case and a backslash must still find DATA/STAGE1.POD.
  std::strcpy(info.name, "data\\stage1.pod");
  if (getFileInfo(info)) {
    // This fault has no error code and the reads still succeed. It serves as a counter of reads
    // through a sector name, which faultsApplied() returns below.
    hh::io::injectFault({hh::io::FaultOp::Read, 0, -1, 0, -1, "sce_lbn"});
    CInStreamRawFile in;
    if (in.openInfo(info, 1)) {
      std::vector<char> bytes(9000);
      int32_t n = in.read(bytes.data(), 9000);
      if (n > 0) gSeen.streamed.assign(bytes.data(), static_cast<size_t>(n));
    }
    in.close();
    initAsyncIO();
    std::vector<char> range(1000);
    int h = queueAsyncRead(info, 4000, 1000, range.data(), 2);
    gSeen.asyncStatus = waitFor(h);
    gSeen.async.assign(range.data(), range.size());
    releaseAsync(h);
    gSeen.sectorReads = hh::io::faultsApplied();
    hh::io::clearFaults();

    // The fault cases end with their statuses.
    hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, -1, "sce_lbn"});
    h = queueAsyncRead(info, 0, 10, range.data(), 0);
    gSeen.failedStatus = waitFor(h);
    releaseAsync(h);
    hh::io::clearFaults();
    SFileInfo longer = info;
    // The description claims 20000 bytes but the file has 9000, so a read of 2000 from 8000 finds
    // only 1000 and must fail.
    longer.storedSize = 20000;
    h = queueAsyncRead(longer, 8000, 2000, range.data(), 0);
    gSeen.pastEndStatus = waitFor(h);
    releaseAsync(h);
    shutdownAsyncIO();
  }
  COutStreamFile out;
  // Text mode writes the newline as "\r\n", and the file appears on the stick under a lower-case
  // name.
  if (out.open("Scores.txt", "wt")) {
    streamPrintf(out, "%s %d\n", "best", 12345);
    gSeen.wrote = out.close() == 1;
  }
  shutdownStreams();
  handBack();
}

TEST_F(StartupFiles, TheScanFindsEveryFileAndReadsGoThroughTheSectorName) {
  gSeen = {};
  EXPECT_EQ(boot(filesGameMain), 0);
  EXPECT_EQ(gSeen.tableCount, 5);
  EXPECT_TRUE(logged("Game disc detected\n"));
  std::string bytes = pattern(9000, 5);
  EXPECT_EQ(gSeen.streamed, bytes);
  EXPECT_EQ(gSeen.asyncStatus, 3);
  EXPECT_EQ(gSeen.async, bytes.substr(4000, 1000));
  EXPECT_GE(gSeen.sectorReads, 2);  // both read through "disc0:/sce_lbn..."
  EXPECT_EQ(gSeen.failedStatus, -1);
  EXPECT_EQ(gSeen.pastEndStatus, -1);
  EXPECT_TRUE(gSeen.wrote);
  EXPECT_EQ(slurp(stick / "scores.txt"), "best 12345\r\n");
}

void videoGameMain(int, char**) {
  gSeen.tableCount = getDiscTable() ? discTableCount() : -1;
  handBack();
}

TEST_F(StartupFiles, AVideoDiscIsNotScanned) {
  gSeen = {};
  // The type has to be set before the boot, because the start-up decides on the scan. It is put
  // back afterwards for later tests.
  hh::io::setDiscType(0x20);
  EXPECT_EQ(boot(videoGameMain), 0);
  EXPECT_EQ(gSeen.tableCount, -1);
  hh::io::setDiscType(0x10);
}

}  // namespace

// Tests of the game shell: the hand-back, corrupt volumes and the ejected disc.
#include <gtest/gtest.h>

#include "engine/startup/psprun.h"
#include "handheld/io/umd.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using GameShellTest = ShellTest;

// The returned size counts the terminator. A text of 100 characters gives 101 from a buffer of 101
// or of 200, and 0 from one of 100.
TEST_F(GameShellTest, HandbackTextIsPassedWithItsTerminatorOrNotAtAll) {
  char whole[4096] = {};
  // The length is measured here so that the cases follow the profile text as it grows or shrinks.
  const int32_t length = writeProfileToBuffer(whole, sizeof whole);
  ASSERT_GT(length, 0);
  struct Case {
    int32_t size;
    int32_t expected;
  };
  // A text that fills its buffer to the last byte has no terminator left.
  const Case cases[] = {{length + 1, length + 1}, {length + 100, length + 1}, {length, 0}, {16, 0}};
  for (const Case& c : cases) {
    // Allocated at exactly the size passed, with no spare byte behind it.
    std::vector<char> buffer(static_cast<size_t>(c.size), 0);
    EXPECT_EQ(writeHandbackText(buffer.data(), c.size), c.expected) << c.size;
    // Read as a string only on success, since a refused buffer need not hold a terminated text.
    if (c.expected) {
      EXPECT_EQ(std::string(buffer.data()), std::string(whole, static_cast<size_t>(length)));
    }
  }
}

// ---- a network start that failed ----

TEST_F(GameShellTest, AFailedNetworkStartShowsItsScreenUntilStartUnlessTheNetworkShowedOne) {
  struct Case {
    int result;
    size_t screens;  // START answers the third
  };
  // Result -2 stands for a failure the network has already shown, so no screen follows; the others
  // repeat theirs until START.
  const Case cases[] = {{-1, 3}, {-5, 3}, {-2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // SetUp is not run again between cases, so screens and ends would otherwise add up across
    // them.
    rec() = Recorder{};
    rec().startAnswers = {false, false, true};
    ShellServices services;
    services.quitScreen = recordingSyncServices().quitScreen;
    services.endNetwork = recordingSyncServices().endNetwork;
    setShellServices(services);
    session([&c] { reportFailedNetworkStart(c.result); });
    ASSERT_EQ(rec().screens.size(), c.screens);
    for (const std::string& screen : rec().screens)
      EXPECT_EQ(screen,
                "A network error has occurred.\nUnable to connect to opponent.\nPress the START button to\nreturn "
                "to the Main Menu.");
    EXPECT_EQ(rec().ends, 1) << "the network game ends either way";
  }
}

// ---- volumes ----

struct MountScript {
  int calls = 0;
  int succeedOnCall = -1;  // -1 never
  const char* error = "File not found";
  uint64_t discBackAt = 0;  // virtual microseconds
};
// A function-local static, so that the captureless mount and drive callbacks can share the script
// with the test.
MountScript& mounts() {
  static MountScript m;
  return m;
}

ShellServices scriptedMounts() {
  ShellServices s;
  s.mountVolume = [](const char*, char* error) {
    MountScript& m = mounts();
    // Calls count from 1: succeedOnCall 5 fails four times and then mounts, while -1 never
    // matches.
    if (++m.calls == m.succeedOnCall) return 1;
    // The bound takes it that the caller's error buffer holds at least 256 bytes.
    std::snprintf(error, 256, "%s", m.error);
    return 0;
  };
  s.driveState = [] {
    // Judged by the virtual clock, so the disc comes back only if the waiting code lets time pass.
    // The default of 0 means present from the start.
    return hh::kernel::now() >= mounts().discBackAt ? PSP_UMD_PRESENT | PSP_UMD_READY : PSP_UMD_NOT_PRESENT;
  };
  return s;
}

// Relies on the throwing fatal handler that SetUp installs. An empty string means fn returned
// normally.
std::string fatalOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

TEST_F(GameShellTest, CorruptVolumeIsFatalAtOnceWithItsNameAndReason) {
  mounts() = MountScript{};
  mounts().error = "File is corrupt";
  setShellServices(scriptedMounts());
  session([] {
    EXPECT_EQ(fatalOf([] { mountVolumeOrFail("KZ6PSPSND.POD"); }),
              "gameMain - cannot mount KZ6PSPSND.POD: File is corrupt");
    // A single call shows that a corrupt file is not retried while the disc is in.
    EXPECT_EQ(mounts().calls, 1);
  });
}

TEST_F(GameShellTest, EjectedDiscIsWaitedForWithOneLineASecond) {
  mounts() = MountScript{};
  mounts().discBackAt = 2'500'000;
  // Success hangs on the number of calls, not on the disc's return, so this figure depends on how
  // often the shell retries. If that interval changes, check it together with the line count
  // below.
  mounts().succeedOnCall = 2600;
  setShellServices(scriptedMounts());
  session([] {
    EXPECT_EQ(fatalOf([] { mountVolumeOrFail("PSPART.POD"); }), "");
    EXPECT_EQ(mounts().calls, 2600);
    // The disc is out for 2.5 seconds, which gives lines at about 0, 1 and 2 seconds.
    EXPECT_EQ(countLogged("gameMain - waiting for volume PSPART.POD"), 3);
  });
}

TEST_F(GameShellTest, ReadFailuresWhileTheDiscIsOutAreWaitedOut) {
  mounts() = MountScript{};
  // The mount never succeeds here, so the same error is waited out while the disc is away and
  // becomes fatal once it is back.
  mounts().error = "I/O Error accessing file, or file is corrupt";
  mounts().discBackAt = 1'200'000;
  setShellServices(scriptedMounts());
  session([] {
    EXPECT_EQ(fatalOf([] { mountVolumeOrFail("KZ6AT3.POD"); }),
              "gameMain - cannot mount KZ6AT3.POD: I/O Error accessing file, or file is corrupt");
    // Shows that the failure was not reported before the disc returned.
    EXPECT_GE(hh::kernel::now(), mounts().discBackAt);
    EXPECT_EQ(countLogged("gameMain - waiting for volume KZ6AT3.POD"), 2);
  });
}

TEST_F(GameShellTest, VolumeStillMissingTenSecondsIntoAPresentDiscIsFatal) {
  mounts() = MountScript{};
  // The script's defaults apply: the disc is present, the file is not found, and no call succeeds.
  setShellServices(scriptedMounts());
  session([] {
    const uint64_t start = hh::kernel::now();
    EXPECT_EQ(fatalOf([] { mountVolumeOrFail("KZ6DATA.POD"); }),
              "gameMain - cannot open volume KZ6DATA.POD: File not found");
    // The patience is in milliseconds and the clock in microseconds; widening first keeps the
    // product in 64 bits.
    EXPECT_GE(hh::kernel::now() - start, uint64_t{kVolumeOpenPatienceMs} * 1000);
    // The waiting line belongs to an ejected disc, so a missing file on a present one stays silent
    // until it is fatal.
    EXPECT_EQ(countLogged("waiting for volume"), 0);
  });
}

TEST_F(GameShellTest, VolumeThatTurnsUpWithinTheWaitMountsQuietly) {
  mounts() = MountScript{};
  mounts().succeedOnCall = 5;
  setShellServices(scriptedMounts());
  session([] {
    EXPECT_EQ(fatalOf([] { mountVolumeOrFail("KZ6AT3.POD"); }), "");
    EXPECT_EQ(mounts().calls, 5);
  });
}

// The program installs the game main and the front end's side of the disc
// callback together, so an ejection reaches the game-mode block.
TEST_F(GameShellTest, TheProgramHandsTheDiscCallbackToTheFrontEnd) {
  // Starts from no handler, so that the first ejection has nowhere to go and the later change can
  // be credited to installGameMain.
  setDiscStateHandler(nullptr);
  umdCallback(0, PSP_UMD_NOT_PRESENT, nullptr);
  EXPECT_FALSE(ownDiscEjected()) << "no handler, nothing told";
  installGameMain();
  umdCallback(0, PSP_UMD_NOT_PRESENT, nullptr);
  EXPECT_TRUE(ownDiscEjected());
  umdCallback(0, PSP_UMD_PRESENT, nullptr);
  EXPECT_FALSE(ownDiscEjected());
  // Both are cleared so that what installGameMain put in place does not outlast the test.
  setDiscStateHandler(nullptr);
  setGameMain(nullptr);
}

}  // namespace
}  // namespace shell_test

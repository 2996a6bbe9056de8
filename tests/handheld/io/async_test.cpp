// Tests of the file manager's asynchronous calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handheld/io/io.h"
#include "handheld/io/umd.h"
#include "tests/handheld/io/fixture.h"

namespace {

using Async = IoFixture;

// All times here are read from the kernel's virtual clock, so the checks can demand exact
// microseconds rather than a tolerance.
TEST_F(Async, CallsCompleteOnTheVirtualClockOneAtATime) {
  put(disc / "PSP_GAME/USRDIR/F.BIN", std::string(5000, 'f'));
  // The first value is a fixed cost per call, the second a cost per unit of data moved: the open
  // below takes 100 and the 5000-byte read 100 + 3 * 8 = 124, as 2048-byte sectors rounded up to
  // three would give.
  hh::io::setAsyncTiming(100, 8);
  EXPECT_EQ(session([] {
              // The handle comes back at once; the outcome of the open is collected by the wait,
              // whose result is the same handle.
              SceUID fd = sceIoOpenAsync("disc0:/PSP_GAME/USRDIR/F.BIN", PSP_O_RDONLY, 0);
              ASSERT_GE(fd, 0);
              SceInt64 result = -1;
              uint64_t t0 = hh::kernel::now();
              ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
              EXPECT_EQ(result, fd);
              EXPECT_EQ(hh::kernel::now() - t0, 100u);

              std::vector<char> buffer(5000);
              // Left pending on purpose: until a wait collects it, a poll answers 1 and further
              // reads on the handle, asynchronous or not, are refused as busy.
              ASSERT_EQ(sceIoReadAsync(fd, buffer.data(), 5000), 0);
              EXPECT_EQ(sceIoPollAsync(fd, &result), 1);
              EXPECT_EQ(sceIoReadAsync(fd, buffer.data(), 10), hh::err::kIoAsyncBusy);
              EXPECT_EQ(sceIoRead(fd, buffer.data(), 10), hh::err::kIoAsyncBusy);
              // Taken after the poll and the refused reads, so the full 124 below also shows that
              // none of them moved the clock.
              t0 = hh::kernel::now();
              ASSERT_EQ(sceIoWaitAsync(fd, &result), 0);
              EXPECT_EQ(result, 5000);
              EXPECT_EQ(hh::kernel::now() - t0, 100u + 3 * 8u);
              EXPECT_EQ(buffer[4999], 'f');
              // The wait above consumed the result, so a second one has nothing to collect.
              EXPECT_EQ(sceIoWaitAsync(fd, &result), hh::err::kIoNoAsync);

              // A seek's result is the new position. From 4990 only 10 of the 5000 bytes remain,
              // so the 100-byte read that follows returns 10.
              ASSERT_EQ(sceIoLseekAsync(fd, 4990, PSP_SEEK_SET), 0);
              ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
              EXPECT_EQ(result, 4990);
              ASSERT_EQ(sceIoReadAsync(fd, buffer.data(), 100), 0);
              ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
              EXPECT_EQ(result, 10);

              ASSERT_EQ(sceIoCloseAsync(fd), 0);
              ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
              EXPECT_EQ(result, 0);
              EXPECT_EQ(sceIoRead(fd, buffer.data(), 1), hh::err::kIoBadHandle);

              // A failed open reports through the wait and frees its handle.
              SceUID bad = sceIoOpenAsync("disc0:/PSP_GAME/USRDIR/NONE", PSP_O_RDONLY, 0);
              ASSERT_GE(bad, 0);
              ASSERT_EQ(sceIoWaitAsyncCB(bad, &result), 0);
              EXPECT_EQ(result, hh::err::kFileNotFound);
              EXPECT_EQ(sceIoPollAsync(bad, &result), hh::err::kIoBadHandle);
            }),
            0);
}

TEST_F(Async, InjectedFaultsShortenFailOrSlowReads) {
  put(disc / "PSP_GAME/USRDIR/F.BIN", std::string(4096, 'x'));
  put(stick / "s.bin", std::string(100, 's'));
  // With no cost per unit, each read takes 50 whatever its length, and any extra time must come
  // from a fault.
  hh::io::setAsyncTiming(50, 0);
  // The fields after the operation are the error to return, a cap on the bytes (-1 for none),
  // added microseconds, how many reads it hits and a path to match, here in another case than the
  // file's name.
  hh::io::injectFault({hh::io::FaultOp::Read, 0, 300, 0, 1, "f.bin"});
  hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, 2, ""});
  hh::io::injectFault({hh::io::FaultOp::Read, 0, -1, 5000, 1, ""});
  EXPECT_EQ(session([] {
              SceUID fd = sceIoOpen("disc0:/PSP_GAME/USRDIR/F.BIN", PSP_O_RDONLY, 0);
              ASSERT_GE(fd, 0);
              std::vector<char> buffer(4096);
              SceInt64 result = 0;
              // The faults are used up in the order they were injected: one short read, two
              // errors, one read slowed to 50 + 5000, then an ordinary one. The casts to int keep
              // the error codes negative when widened to 64 bits.
              struct Step {
                SceInt64 result;
                uint64_t micros;
              } steps[] = {{300, 50},
                           {static_cast<int>(0x80010005u), 50},
                           {static_cast<int>(0x80010005u), 50},
                           {1000, 5050},
                           {1000, 50}};
              // The successful reads take 300 + 1000 + 1000 = 2300 of 4096 bytes, so the end of
              // the file shortens none of them.
              for (const Step& s : steps) {
                uint64_t t0 = hh::kernel::now();
                ASSERT_EQ(sceIoReadAsync(fd, buffer.data(), 1000), 0);
                ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
                EXPECT_EQ(result, s.result);
                EXPECT_EQ(hh::kernel::now() - t0, s.micros);
              }
              sceIoClose(fd);
            }),
            0);
  // 1 + 2 + 1 faults; the fifth read met none.
  EXPECT_EQ(hh::io::faultsApplied(), 4);

  // Faults are for the disc only.
  hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, -1, ""});
  SceUID fd = sceIoOpen("fatms0:/s.bin", PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  char b[100];
  EXPECT_EQ(sceIoRead(fd, b, 100), 100);
  sceIoClose(fd);
}

TEST_F(Async, AnEjectedDiscFailsReadsAndInterruptsTransfers) {
  put(disc / "PSP_GAME/USRDIR/F.BIN", std::string(100, 'x'));
  hh::io::setAsyncTiming(1000, 0);
  EXPECT_EQ(session([] {
              SceUID fd = sceIoOpen("disc0:/PSP_GAME/USRDIR/F.BIN", PSP_O_RDONLY, 0);
              ASSERT_GE(fd, 0);
              char b[10];
              SceInt64 result = 0;
              // The 1000 microsecond cost keeps this read in flight while the disc is ejected. The
              // wait itself still returns 0, and the error arrives in the result.
              ASSERT_EQ(sceIoReadAsync(fd, b, 10), 0);
              hh::io::ejectDisc();
              ASSERT_EQ(sceIoWaitAsyncCB(fd, &result), 0);
              EXPECT_EQ(result, hh::err::kIoNotReady);
              EXPECT_EQ(sceIoRead(fd, b, 10), hh::err::kIoNotReady);
              SceIoStat st{};
              EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/USRDIR/F.BIN", &st), hh::err::kIoNotReady);
              // A delay of 0 makes the drive ready at once, and the handle opened before the
              // ejection works again.
              hh::io::insertDisc(0);
              EXPECT_EQ(sceIoRead(fd, b, 10), 10);
              sceIoClose(fd);
            }),
            0);
}

// ---- the drive ----

std::vector<int> gNotified;
// The session lambdas capture nothing, so the states are passed out through a global.
int recordState(int, int state, void*) {
  gNotified.push_back(state);
  return 0;
}

TEST_F(Async, DriveStateWaitsAndTheDiscCallback) {
  gNotified.clear();
  EXPECT_EQ(session([] {
              EXPECT_EQ(sceUmdActivate(1, "disc0:"), 0);
              EXPECT_EQ(sceUmdCheckMedium(), 1);
              EXPECT_EQ(sceUmdGetDriveStat(), PSP_UMD_PRESENT | PSP_UMD_READY);
              pspUmdInfo info{8, 0};
              EXPECT_EQ(sceUmdGetDiscInfo(&info), 0);
              EXPECT_EQ(info.type, static_cast<SceUInt>(PSP_UMD_TYPE_GAME));
              SceUID cb = sceKernelCreateCallback("umd", recordState, nullptr);
              // Registered after activation, so the first state recorded is the ejection.
              EXPECT_EQ(sceUmdRegisterUMDCallBack(cb), 0);

              hh::io::ejectDisc();
              EXPECT_EQ(sceUmdCheckMedium(), 0);
              EXPECT_EQ(sceUmdGetDriveStat(), PSP_UMD_NOT_PRESENT);
              uint64_t t0 = hh::kernel::now();
              EXPECT_EQ(sceUmdWaitDriveStatWithTimer(PSP_UMD_READY, 5000), hh::err::kWaitTimeout);
              EXPECT_EQ(hh::kernel::now() - t0, 5000u);
              EXPECT_EQ(sceUmdGetDiscInfo(&info), hh::err::kIoNotReady);

              // Put back by a timer: the wait ends once the drive is ready.
              hh::kernel::addTimer(hh::kernel::now() + 3000, [] { hh::io::insertDisc(20000); });
              // The disc goes in after 3000 and needs 20000 more to become ready, hence 23000. The
              // timeout of 0 sets no limit.
              t0 = hh::kernel::now();
              EXPECT_EQ(sceUmdWaitDriveStatCB(PSP_UMD_READY, 0), 0);
              EXPECT_EQ(hh::kernel::now() - t0, 23000u);
              EXPECT_EQ(sceUmdGetDriveStat(), PSP_UMD_PRESENT | PSP_UMD_READY);
              // Runs a notification still pending, so that the last state is recorded before the
              // session ends.
              sceKernelCheckCallback();
            }),
            0);
  EXPECT_EQ(gNotified, (std::vector<int>{PSP_UMD_NOT_PRESENT, PSP_UMD_PRESENT | PSP_UMD_INITING,
                                         PSP_UMD_PRESENT | PSP_UMD_READY}));
}

SceUID gWaiterResult = 0;
// Runs on a thread of its own, because the wait blocks until the main thread cancels it.
int waiter(SceSize, void*) {
  gWaiterResult = sceUmdWaitDriveStat(PSP_UMD_READY);
  return 0;
}

TEST_F(Async, CancelEndsAWaitAndDiscTypeIsSettable) {
  hh::io::setDiscType(PSP_UMD_TYPE_VIDEO);
  EXPECT_EQ(session([] {
              // With a disc ready the waiter's call would return at once and leave nothing to
              // cancel.
              hh::io::ejectDisc();
              SceUID t = sceKernelCreateThread("waiter", waiter, 0x20, 0x4000, 0, nullptr);
              ASSERT_GE(t, 0);
              sceKernelStartThread(t, 0, nullptr);
              // Gives the waiter time to run and block before the cancel.
              sceKernelDelayThread(1000);
              EXPECT_EQ(sceUmdCancelWaitDriveStat(), 0);
              // The waiter must have stored its result before the check after the session.
              sceKernelWaitThreadEnd(t, nullptr);
              // The disc must be back for its info to be readable; the type set earlier outlasts
              // the ejection.
              hh::io::insertDisc(0);
              pspUmdInfo info{8, 0};
              EXPECT_EQ(sceUmdGetDiscInfo(&info), 0);
              EXPECT_EQ(info.type, static_cast<SceUInt>(PSP_UMD_TYPE_VIDEO));
            }),
            0);
  EXPECT_EQ(gWaiterResult, hh::err::kWaitCancelled);
}

}  // namespace

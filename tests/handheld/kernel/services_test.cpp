// The power service and the system parameters.
#include "handheld/power/power.h"
#include "handheld/utility/sysparam.h"
#include "tests/handheld/kernel/kernel_fixture.h"

using kt::log;
using kt::note;
using Lines = std::vector<std::string>;

namespace {

class Services : public kt::KernelTest {};

SceUID gCallbackThread;

// One function serves both registrations; the common pointer given at creation tells them apart in
// the log.
int powerCallback(int, int bits, void* common) {
  note(std::string(static_cast<const char*>(common)) + " bits " + std::to_string(bits) +
       (sceKernelGetThreadId() == gCallbackThread ? " on its thread" : " elsewhere"));
  return 0;
}

// The callback thread outranks main, so it has finished registering when its start returns. For
// the same reason the callbacks run inside raiseEvent, before main writes "raised".
TEST_F(Services, PowerEventsReachTheRegisteredCallbacks) {
  int status = hh::kernel::run(kt::bounded(), [] {
    gCallbackThread = sceKernelCreateThread(
        "Callback Thread",
        [](SceSize, void*) -> int {
          // Created here and not on main, because a callback runs on the thread that made it,
          // during that thread's CB waits.
          SceUID power = sceKernelCreateCallback("power", powerCallback, const_cast<char*>("power"));
          SceUID sound = sceKernelCreateCallback("sound power", powerCallback, const_cast<char*>("sound"));
          EXPECT_EQ(scePowerRegisterCallback(-1, power), 0);  // the slot taken
          EXPECT_EQ(scePowerRegisterCallback(-1, sound), 1);
          // An explicit slot must be free and in range, and its callback must exist. Slot 1 was
          // just taken, 16 is outside the range, and 12345 is not a known callback.
          EXPECT_EQ(scePowerRegisterCallback(1, sound), hh::err::kPowerSlotTaken);
          EXPECT_EQ(scePowerRegisterCallback(16, sound), hh::err::kPowerBadSlot);
          EXPECT_EQ(scePowerRegisterCallback(2, 12345), hh::err::kUnknownCallback);
          for (;;) sceKernelDelayThreadCB(100'000);
        },
        0x10, 0x4000, PSP_THREAD_ATTR_CLEAR_STACK, nullptr);
    sceKernelStartThread(gCallbackThread, 0, nullptr);
    sceKernelDelayThread(1000);
    // The result is the number of callbacks notified: 2 now, and 1 once slot 0 is unregistered.
    EXPECT_EQ(hh::power::raiseEvent(PSP_POWER_CB_SUSPENDING), 2);
    note("raised");
    EXPECT_EQ(scePowerUnregisterCallback(0), 0);
    EXPECT_EQ(scePowerUnregisterCallback(0), hh::err::kPowerBadSlot);
    EXPECT_EQ(hh::power::raiseEvent(PSP_POWER_CB_RESUME_COMPLETE), 1);
    EXPECT_EQ(scePowerLock(0), 0);
    EXPECT_EQ(hh::power::lockCount(), 1);
    EXPECT_EQ(scePowerUnlock(0), 0);
    EXPECT_EQ(hh::power::lockCount(), 0);
    // The callback thread loops without end, so the session has to be ended explicitly.
    hh::kernel::exitProcess(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(), (Lines{"1000 power bits 65536 on its thread", "1000 sound bits 65536 on its thread", "1000 raised",
                          "1000 sound bits 262144 on its thread"}));
  // Registrations die with their session.
  EXPECT_EQ(hh::power::raiseEvent(PSP_POWER_CB_SUSPENDING), 0);
}

TEST_F(Services, SystemParametersAndTheOverlayLanguageMode) {
  struct Case {
    int id;
    int result;
    int value;
  };
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  // An unknown id returns an error and leaves the output alone, so the -1 set before the call must
  // still be there.
  for (const Case& c : std::initializer_list<Case>{
           {8, 0, 0},
           {9, 0, 1},
           {2, 0, 0},
           {7, 0, 0},
           {1, hh::utility::kErrorUnknownParam, -1},
           {100, hh::utility::kErrorUnknownParam, -1},
       }) {
    int value = -1;
    EXPECT_EQ(sceUtilityGetSystemParamInt(c.id, &value), c.result) << c.id;
    EXPECT_EQ(value, c.value) << c.id;
  }
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  int value = -1;
  sceUtilityGetSystemParamInt(hh::utility::kParamLanguage, &value);
  EXPECT_EQ(value, 1);

  EXPECT_EQ(sceImposeSetLanguageMode(1, 1), 0);
  EXPECT_NE(sceImposeSetLanguageMode(12, 0), 0);  // refused, not recorded
  // The refused call came last, so reading 1 and 1 here shows that the accepted mode was kept.
  auto mode = hh::utility::imposeLanguageMode();
  EXPECT_TRUE(mode.set);
  EXPECT_EQ(mode.language, 1);
  EXPECT_EQ(mode.buttonMode, 1);
}

}  // namespace

// The service tables the game main installs: what the platform layer's
// dialogs and save calls reach of the sound system once they are in.
#include "glue/engine_services.h"

#include <gtest/gtest.h>

#include "engine/psp/dialogs.h"
#include "engine/psp/savedata.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sound.h"
#include "handheld/kernel/kernel.h"
#include "tests/glue/glue_fixture.h"

namespace {

using glue_test::logged;
using glue_test::logLines;

class EngineServices : public glue_test::GlueTest {};

TEST_F(EngineServices, DialogsAndSaveCallsReachTheSoundOutput) {
  writeDisc();
  session([] {
    gSound->init();
    gSound->start(false);
    sceKernelDelayThread(20'000);  // the sound thread takes the sound memory
    ASSERT_NE(heldSoundMemory(), nullptr);
    for (bool installed : {false, true}) {
      SCOPED_TRACE(installed ? "installed" : "not installed");
      if (installed) installEngineServices();
      logLines().clear();
      // A save without its icon stops, fails at once and restarts the output.
      EXPECT_EQ(saveWithUtility("x", 1, "PROFILE", "", "Progress", nullptr, nullptr, nullptr, nullptr, false), -2);
      sceKernelDelayThread(20'000);
      EXPECT_EQ(logged("releasing volatile memory"), installed);
      EXPECT_EQ(logged("acquiring volatile memory"), installed);
      EXPECT_NE(heldSoundMemory(), nullptr) << "the output runs again";

      // Every start of the output loses the samples; a dialog's sound update
      // is the device update that forgets them.
      ASSERT_NE(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
      if (platformServices().updateSound) platformServices().updateSound();
      EXPECT_EQ((soundThreadFlags() & kSoundFlagSamplesLost) == 0, installed);
      gSound->update();
    }
    hh::kernel::exitProcess(0);
  });
}

}  // namespace

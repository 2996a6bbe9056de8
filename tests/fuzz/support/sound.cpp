// Bringing the sound system up and down for the harnesses that play.
#include "tests/fuzz/support/sound.h"

#include <initializer_list>

#include "engine/platform/asyncio.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sound.h"
#include "handheld/audio/atrac.h"
#include "handheld/audio/avmodule.h"
#include "handheld/kernel/kernel.h"
#include "tests/fuzz/support/fuzz.h"

namespace kz6fuzz {

void bringUpSound() {
  initAsyncIO();
  // Registered before gSound starts, so a refusal during start-up is still taken down. The sound
  // system shuts down before the I/O thread.
  atSessionEnd([] {
    stopMusic();
    gSound->shutdown();
    shutdownAsyncIO();
    resetSoundForTests();
    resetPSPSoundDeviceForTests();
    resetBackgroundMusicForTests();
    hh::audio::resetAvModules();
    hh::audio::resetAtrac();
  });
  gSound->init();
  gSound->start(false);
  for (int c : {0, 1}) {
    gSound->enableChannel(c, true);
    gSound->setChannelMixVolume(c, 1.0f);
    gSound->setChannelVolume(c, 1.0f);
  }
}

void runSound(int millis) {
  // Each step is 10 ms of virtual time: 300 makes 30 updates, 25 rounds up to 3, and 0 makes none.
  // The delay gives the session's other threads their turn.
  for (int t = 0; t < millis; t += 10) {
    gSound->update();
    sceKernelDelayThread(10000);
  }
}

}  // namespace kz6fuzz

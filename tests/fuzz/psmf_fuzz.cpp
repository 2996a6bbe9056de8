// Movie files (".pmf"): the input is played as the engine plays a movie, on
// the renderer's screen, with its three threads; a watchdog asks it to stop
// after a few seconds of virtual time, as a player pressing cross would, so
// that a movie whose header promises hours still ends.
#include "engine/psp/controls.h"
#include "engine/psp/video.h"
#include "handheld/audio/avmodule.h"
#include "handheld/kernel/kernel.h"
#include "handheld/mpeg/psmfplayer.h"
#include "handheld/utility/netconf.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"

namespace {

bool gPlaying = false;

int watchdog(SceSize, void*) {
  while (gPlaying) {
    sceKernelDelayThread(3'000'000);
    if (gPlaying) setMovieControl(kMovieControlStop);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("FUZZ.PMF", kz6fuzz::asText(data, size));
  hh::audio::resetAvModules();
  hh::utility::resetNetModules();
  hh::mpeg::resetMpeg();
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    initControls();
    gPlaying = true;
    const SceUID dog = sceKernelCreateThread("fuzz watchdog", watchdog, 0x11, 0x4000, 0, nullptr);
    sceKernelStartThread(dog, 0, nullptr);
    playVideo("FUZZ");
    gPlaying = false;
    if (hh::mpeg::playerCount() != 0) kz6fuzz::fault("a movie player outlived the movie");
  });
  return 0;
}

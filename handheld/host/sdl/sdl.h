// The window back end: a "KZ6" window of 480x272 times an integer scale (or
// the whole desktop, the picture's aspect kept), SDL audio, keyboard and the
// first game controller. The clock is held to real time.
#pragma once
#include <memory>

#include "handheld/host/host.h"

namespace hh::host {

// Null, with a line on stderr, when no window can be opened; null without a
// word when SDL could only offer a driver that shows nothing ("offscreen",
// "dummy") that SDL_VIDEODRIVER did not ask for. Without an audio device the
// window still works and the sound is dropped. scale is clamped to 1..16 and
// then to the largest that fits the desktop, said once on stderr.
std::unique_ptr<Backend> makeSdlBackend(int scale, bool fullscreen);

}  // namespace hh::host

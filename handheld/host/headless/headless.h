// The back end of runs without a window: nothing is shown (the display's
// capture records the frames), the pad is idle, the clock runs as fast as it
// can. Sound is dropped, or written to a WAV file.
#pragma once
#include <memory>
#include <string>

#include "handheld/host/host.h"

namespace hh::host {

// wavPath non-empty: the sound is written there as 44.1 kHz 16-bit stereo WAV
// (the header is kept valid after every block). Null, with a line on stderr,
// when that file cannot be created.
std::unique_ptr<Backend> makeHeadlessBackend(const std::string& wavPath = "");

}  // namespace hh::host

// The back end of runs without a window: nothing is shown (the display's
// capture records the frames), the pad is idle, the clock runs as fast as it
// can. Sound is dropped, or written to a WAV file.
#pragma once
#include <memory>
#include <string>

#include "handheld/host/host.h"

namespace hh::host {

// wavPath non-empty: the sound is written there as 44.1 kHz 16-bit stereo WAV
// (the header is kept valid after every block). Null, with one line in error
// (or on stderr without one), when that file cannot be created and written.
// A write that fails later says so once on stderr, stops the file, and makes
// finish() false.
std::unique_ptr<Backend> makeHeadlessBackend(const std::string& wavPath = "", std::string* error = nullptr);

}  // namespace hh::host

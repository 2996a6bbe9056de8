// What the display shows, recorded for tests and replays: a frame log with one
// checksum per flip, screenshots at chosen flips and at the end, and a flip
// limit that ends the program. Capture sits above the host back end, so a
// window and a headless run record the same frames.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hh::display {

struct CaptureConfig {
  // One line per flip: "<flip> <crc32>" of the shown 480x272 picture as
  // little-endian 5650 values, row by row. Empty: no log.
  std::string frameLogPath;
  // (flip number, PNG file): the picture shown at that flip. Flips count from 1.
  std::vector<std::pair<uint64_t, std::string>> screenshots;
  // PNG of the picture shown when the process ends (finishCapture).
  std::string lastScreenshotPath;
  // After this flip has been recorded the program ends with status 0 (0: never).
  uint64_t frameLimit = 0;
};

// Replaces the capture configuration (closing a previous frame log). False,
// with one line in error (or on stderr without one), when the frame log
// cannot be created; the rest of the configuration is in force anyway.
bool configureCapture(const CaptureConfig& config, std::string* error = nullptr);

// The process is ending: writes the "last" screenshot of the picture shown now
// (the hand-back freezes the display without a flip, so its picture is only
// seen here) and closes the frame log. Later flips are no longer recorded.
// False when an output asked for was not written whole: a frame log or a
// screenshot that could not be written (said on stderr when it happened), or
// a screenshot of a flip the run never reached (said here, one line each).
bool finishCapture();

// Flips so far (calls of sceDisplaySetFrameBuf that were accepted).
uint64_t flipCount();

// The frame log's checksum of a 480x272 picture of 5650 values.
uint32_t frameCrc(const uint16_t* pixels5650);

}  // namespace hh::display

// The one interface through which handheld/ reaches the real machine: show a
// 480x272 picture, play audio, read the pad and the real clock, learn that the
// user wants to quit. Implementations: headless/ and sdl/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace hh::host {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 272;

// Pad state in the handheld's button bit layout (select 0x1, start 0x8, up 0x10,
// right 0x20, down 0x40, left 0x80, ltrigger 0x100, rtrigger 0x200,
// triangle 0x1000, circle 0x2000, cross 0x4000, square 0x8000); stick 0..255,
// 128 centred.
struct PadState {
  uint32_t buttons = 0;
  uint8_t stickX = 128;
  uint8_t stickY = 128;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The picture the display shows now, 0x00BBGGRR per pixel, row by row.
  virtual void present(const uint32_t* pixels, int width, int height) = 0;
  // 44.1 kHz interleaved stereo, in the order the handheld produced it.
  virtual void queueAudio(const int16_t* frames, size_t count) = 0;
  virtual PadState readPad() = 0;
  // Handles window events; false once the user asked to quit.
  virtual bool pumpEvents() = 0;
  // True once the display went away under the window (said on stderr): the
  // run must end at once with status 3, writing nothing more for the user.
  virtual bool displayLost() const { return false; }
  // True when the virtual clock must be held back to real time (a window).
  virtual bool realtime() const = 0;
  // False when present() throws its pictures away: the display then makes
  // them only for the outputs that need them.
  virtual bool showsPictures() const { return true; }
  // The run is over: closes what the back end wrote for the user. False when
  // some of it could not be written (each such output said so on stderr).
  virtual bool finish() { return true; }
};

// Microseconds of a monotonic real clock.
uint64_t realMicroseconds();

// The back end in use; a silent headless one until set.
Backend& backend();
void setBackend(std::unique_ptr<Backend> backend);

}  // namespace hh::host

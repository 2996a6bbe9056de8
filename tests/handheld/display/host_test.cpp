// The host back ends: the headless one's sound file, and the window one run
// with SDL's dummy drivers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/host/headless/headless.h"
#include "tests/handheld/display/helpers.h"

#if __has_include(<SDL.h>)
#include <SDL.h>

#include "handheld/host/sdl/sdl.h"
// The window test at the end is compiled in under this macro, so a machine without the SDL header
// still builds and runs the headless tests.
#define HAVE_SDL 1
#endif

using namespace displaytest;

namespace {

// Builds the value from the highest byte down, so s[at] ends in the low bits: the bytes 44 AC 00
// 00 give 0xAC44, which is 44100. The cast to uint8_t keeps a byte of 0x80 or more from being
// sign-extended where char is signed. The caller must know that at + 3 lies inside the string.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
// Returns the bits without a sign, so a stored sample of -1 reads as 0xFFFF and has to be compared
// in that form.
uint32_t le16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}

TEST(Headless, SoundGoesToAWaveFileWhoseHeaderMatchesItsData) {
  std::string path = tempPath("sound.wav");
  {
    // The back end lives in this inner block, so it is destroyed before the file is read; finish
    // is not called here, and the header must still be right.
    auto backend = hh::host::makeHeadlessBackend(path);
    ASSERT_NE(backend, nullptr);
    EXPECT_FALSE(backend->realtime());
    EXPECT_TRUE(backend->pumpEvents());
    hh::host::PadState pad = backend->readPad();
    EXPECT_EQ(pad.buttons, 0u);
    EXPECT_EQ(pad.stickX, 128);
    EXPECT_EQ(pad.stickY, 128);
    const int16_t first[] = {1, -1, 0x1234, -32768};
    const int16_t second[] = {32767, 7};
    // The count is in stereo frames, two values each, so these 2 frames take all four values of
    // the array.
    backend->queueAudio(first, 2);
    // A null buffer must add nothing, although it claims 5 frames: the data checked below is 12
    // bytes, just the 2 + 1 real frames.
    backend->queueAudio(nullptr, 5);
    backend->queueAudio(second, 1);
  }
  std::string wav = readFile(path);
  ASSERT_EQ(wav.size(), 44u + 12u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first eight bytes of the file: 56 - 8 = 48.
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 16), 16u);
  EXPECT_EQ(le16(wav, 20), 1u);  // PCM
  EXPECT_EQ(le16(wav, 22), 2u);
  EXPECT_EQ(le32(wav, 24), 44100u);
  // Bytes per second: a frame is two channels of two bytes, so 44100 * 4 = 176400.
  EXPECT_EQ(le32(wav, 28), 44100u * 4);
  EXPECT_EQ(le16(wav, 32), 4u);
  EXPECT_EQ(le16(wav, 34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), 12u);
  // The queued samples as unsigned 16-bit values: -1 becomes 0xFFFF and -32768 becomes 0x8000.
  const uint32_t samples[] = {1, 0xFFFF, 0x1234, 0x8000, 0x7FFF, 7};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(le16(wav, 44 + 2 * i), samples[i]) << i;
  std::filesystem::remove(path);

  EXPECT_EQ(hh::host::makeHeadlessBackend(tempPath("no-such-dir/sound.wav")), nullptr);
}

// A sound file that cannot be written: at start no back end, while running one
// line, no more writes, and a finish that says the run failed.
TEST(Headless, ASoundFileThatCannotBeWrittenIsSaid) {
  std::string error;
  // On Linux this device can be opened but refuses every write for lack of space, so the failure
  // has to come to light while the back end is being made. Where the device does not exist the
  // check is left out.
  if (std::filesystem::is_character_file("/dev/full")) {
    EXPECT_EQ(hh::host::makeHeadlessBackend("/dev/full", &error), nullptr);
    EXPECT_EQ(error, "cannot write the sound file '/dev/full': No space left on device");
  }

  const std::string path = tempPath("full.wav");
  auto backend = hh::host::makeHeadlessBackend(path, &error);
  ASSERT_NE(backend, nullptr) << error;
  // The disk fills: the file may grow to 100 bytes, the header and 14 frames.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // A write past the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with "File too large" instead.
  auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  // Lowers the soft limit and keeps the hard one, since an ordinary process could not raise a hard
  // limit again afterwards.
  rlimit small{100, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  testing::internal::CaptureStderr();
  std::vector<int16_t> sound(2 * 64, 7);
  // One call brings 64 * 4 = 256 bytes, so the first already passes the limit; the other two must
  // stay silent, as a single line is expected on stderr.
  for (int i = 0; i < 3; ++i) backend->queueAudio(sound.data(), 64);
  const bool finished = backend->finish();
  // The limit and the handler belong to the whole process, so they are put back before the checks
  // and before the next back end writes its file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write the sound file '" + path + "': File too large\n");
  EXPECT_FALSE(finished);
  EXPECT_LE(std::filesystem::file_size(path), 100u);
  std::filesystem::remove(path);

  auto fine = hh::host::makeHeadlessBackend(path);
  ASSERT_NE(fine, nullptr);
  fine->queueAudio(sound.data(), 64);
  EXPECT_TRUE(fine->finish());
  std::filesystem::remove(path);
}

// The same flips under a back end, as a frame log.
std::string frameLogUnder(std::unique_ptr<hh::host::Backend> backend, const std::string& name) {
  // Memory and display start afresh on each call, so the flips of two runs are counted from the
  // same point and their logs can be compared as text.
  hh::mem::init(1 << 20);
  hh::display::reset();
  hh::host::setBackend(std::move(backend));
  hh::display::CaptureConfig config;
  config.frameLogPath = tempPath(name);
  EXPECT_TRUE(hh::display::configureCapture(config));
  fill(kBufA, 2, patternA);
  fill(kBufB, 2, patternB);
  // Even rounds show buffer A and odd ones buffer B, so neighbouring flips differ in their
  // picture.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(sceDisplaySetFrameBuf(at(i % 2 ? kBufB : kBufA), kStride, PSP_DISPLAY_PIXEL_FORMAT_565,
                                    PSP_DISPLAY_SETBUF_NEXTFRAME),
              0);
  EXPECT_EQ(sceDisplaySetFrameBuf(nullptr, 0, 0, 0), 0);
  // Ends the capture before the log is read, so the file is complete.
  hh::display::finishCapture();
  std::string log = readFile(config.frameLogPath);
  std::filesystem::remove(config.frameLogPath);
  return log;
}

#ifdef HAVE_SDL

// Polls for at most two seconds of real time.
template <typename F>
bool eventually(F condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the final sleep, for a condition that came true during it.
  return condition();
}

// The event is zeroed and gets no key symbol, so a back end has to go by the scancode to recognise
// the key.
SDL_Event keyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  return e;
}

TEST(Sdl, WindowRunShowsTheSameFramesReadsKeysAndQuits) {
  // SDL reads these variables when it starts its drivers, so they must be set before the back end
  // is made.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto sdl = hh::host::makeSdlBackend(2, false);
  if (!sdl) GTEST_SKIP() << "SDL cannot start here";
  // Ownership moves into setBackend below; this pointer is good as long as that back end exists
  // and is set anew for the second window.
  hh::host::Backend* window = sdl.get();
  EXPECT_TRUE(window->realtime());
  EXPECT_TRUE(window->pumpEvents());
  std::vector<int16_t> sound(2 * 4410, 100);
  window->queueAudio(sound.data(), 4410);

  std::string underWindow = frameLogUnder(std::move(sdl), "sdl.log");
  std::string underHeadless = frameLogUnder(hh::host::makeHeadlessBackend(), "headless.log");
  ASSERT_FALSE(underHeadless.empty());
  EXPECT_EQ(underWindow, underHeadless);

  auto back = hh::host::makeSdlBackend(1, false);
  ASSERT_NE(back, nullptr);
  window = back.get();
  hh::host::setBackend(std::move(back));
  for (SDL_Event e : {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_K), keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP),
                      keyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE)})
    SDL_PushEvent(&e);
  // The three keys are held together, so their bits must appear at once: 0x4000 | 0x10 | 0x1 is
  // 0x4011. The test does not call pumpEvents while it polls, so readPad has to see the events
  // without that.
  EXPECT_TRUE(eventually([&] { return window->readPad().buttons == (0x4000u | 0x10u | 0x1u); }))
      << std::hex << window->readPad().buttons;
  for (SDL_Event e : {keyEvent(SDL_KEYUP, SDL_SCANCODE_K), keyEvent(SDL_KEYUP, SDL_SCANCODE_UP),
                      keyEvent(SDL_KEYUP, SDL_SCANCODE_BACKSPACE)})
    SDL_PushEvent(&e);
  EXPECT_TRUE(eventually([&] { return window->readPad().buttons == 0; }));
  EXPECT_EQ(window->readPad().stickX, 128);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A quit request shows as pumpEvents returning false.
  EXPECT_TRUE(eventually([&] { return !window->pumpEvents(); }));
  // Takes the window back end out, so that tests run later do not find it installed; window must
  // not be used from here on.
  hh::host::setBackend(nullptr);
}

#endif

}  // namespace

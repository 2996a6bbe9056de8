// Tests of the display calls and the frame log.
#include "handheld/display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "handheld/display/capture.h"
#include "handheld/display/convert.h"
#include "handheld/display/internal.h"
#include "handheld/display/png.h"
#include "handheld/host/host.h"
#include "tests/handheld/display/helpers.h"

using namespace displaytest;
using hh::display::CaptureConfig;

namespace {

// Keeps every picture the display hands to the back end.
class RecordingBackend final : public hh::host::Backend {
 public:
  // The host takes ownership of the back end, so the pictures go into a vector that the test keeps
  // and can still read. That vector has to outlive every present() call.
  explicit RecordingBackend(std::vector<std::vector<uint32_t>>* out) : out_(out) {}
  void present(const uint32_t* pixels, int width, int height) override {
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    // Copies the pixels, so a later frame cannot change a picture already kept.
    out_->emplace_back(pixels, pixels + width * height);
  }
  void queueAudio(const int16_t*, size_t) override {}
  hh::host::PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }

 private:
  std::vector<std::vector<uint32_t>>* out_;
};

// Red is in the low bits. Each channel is widened by repeating its top bits below it, so that full
// scale stays full: 31 becomes 255, and 0x0821, a 1 in each channel, becomes 0x080408.
uint32_t widen5650(uint16_t v) {
  uint32_t r = v & 0x1f, g = (v >> 5) & 0x3f, b = v >> 11;
  return ((r << 3) | (r >> 2)) | (((g << 2) | (g >> 4)) << 8) | (((b << 3) | (b >> 2)) << 16);
}

// Builds the expected picture from the pattern function and not from video memory, so it does not
// depend on the conversion being tested.
std::vector<uint32_t> picture0BGR(uint16_t (*pattern)(int, int)) {
  std::vector<uint32_t> out(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) out[y * kW + x] = widen5650(pattern(x, y));
  return out;
}

uint32_t crcOf(uint16_t (*pattern)(int, int)) { return referenceCrc(picture5650(pattern)); }
uint32_t blackCrc() { return referenceCrc(std::vector<uint16_t>(kW * kH, 0)); }

// Address 0 stands for a null buffer, which blanks the display and still counts as a flip.
int show(uint32_t address, int format = PSP_DISPLAY_PIXEL_FORMAT_565, int sync = PSP_DISPLAY_SETBUF_NEXTFRAME) {
  return sceDisplaySetFrameBuf(address ? at(address) : nullptr, kStride, format, sync);
}

// Every test starts with zero flips, pattern A in kBufA and pattern B in kBufB. Tests compare what
// the display logs or presents with values worked out from the pattern functions alone.
class Display : public testing::Test {
 protected:
  void SetUp() override {
    hh::mem::init(1 << 20);
    // Puts the flip count back to 0, which is why the expected log lines can start at 1.
    hh::display::reset();
    hh::host::setBackend(nullptr);
    logPath_ = tempPath("frames.log");
    fill(kBufA, 2, patternA);
    fill(kBufB, 2, patternB);
  }
  void TearDown() override {
    // Replaces the capture settings with empty ones before the log is removed, so a later test
    // does not go on writing to it.
    hh::display::configureCapture({});
    hh::host::setBackend(nullptr);
    std::filesystem::remove(logPath_);
  }
  // Takes the settings by value and adds only the log path, so a test can pass its own screenshots
  // along.
  void logTo(CaptureConfig config = {}) {
    config.frameLogPath = logPath_;
    ASSERT_TRUE(hh::display::configureCapture(config));
  }
  std::string log() { return readFile(logPath_); }

  std::string logPath_;
};

TEST_F(Display, EachFlipIsNumberedAndLoggedWithTheChecksumOfItsPicture) {
  logTo();
  ASSERT_EQ(show(kBufA), 0);
  // The sync argument makes no difference to the count: an immediate change is numbered and logged
  // like one for the next frame.
  ASSERT_EQ(show(kBufB, PSP_DISPLAY_PIXEL_FORMAT_565, PSP_DISPLAY_SETBUF_IMMEDIATE), 0);
  ASSERT_EQ(show(kBufA), 0);
  // The picture is taken at the call: drawing into the buffer afterwards
  // changes the next flip, not this one.
  fill(kBufA, 2, patternC);
  ASSERT_EQ(show(kBufA), 0);
  ASSERT_EQ(show(0), 0);
  EXPECT_EQ(hh::display::flipCount(), 5u);
  // The log is read while the capture is still open, so each line must have reached the file by
  // the time its flip returns.
  EXPECT_EQ(log(), line(1, crcOf(patternA)) + line(2, crcOf(patternB)) + line(3, crcOf(patternA)) +
                       line(4, crcOf(patternC)) + line(5, blackCrc()));
}

TEST_F(Display, OtherFormatsAreWidenedForTheBackEndAndTruncatedTo5650ForTheLog) {
  struct Case {
    const char* name;
    int format;
    uint32_t pixel;      // as stored, little-endian
    uint32_t shown0BGR;  // what the back end gets
    uint16_t logged;     // what the checksum covers
  };
  // The 4444 pixel 0xF18F has red F, green 8 and blue 1, which widen to FF, 88 and 11. For the log
  // these are cut to 5, 6 and 5 bits, 0x1F, 0x22 and 2, giving 0x145F. Alpha reaches neither
  // output.
  const Case cases[] = {
      {"5650 white", PSP_DISPLAY_PIXEL_FORMAT_565, 0xFFFF, 0xFFFFFF, 0xFFFF},
      {"5650 low bits", PSP_DISPLAY_PIXEL_FORMAT_565, 0x0821, 0x080408, 0x0821},
      {"5551 red, alpha set", PSP_DISPLAY_PIXEL_FORMAT_5551, 0x801F, 0x0000FF, 0x001F},
      {"5551 green", PSP_DISPLAY_PIXEL_FORMAT_5551, 0x03E0, 0x00FF00, 0x07E0},
      {"5551 mid blue", PSP_DISPLAY_PIXEL_FORMAT_5551, 0x4000, 0x840000, 0x8000},
      {"4444", PSP_DISPLAY_PIXEL_FORMAT_4444, 0xF18F, 0x1188FF, 0x145F},
      {"8888", PSP_DISPLAY_PIXEL_FORMAT_8888, 0xFF123456, 0x123456, 0x11AA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarts the numbering, since every case expects its own flip to be logged as number 1.
    hh::display::reset();
    std::vector<std::vector<uint32_t>> presented;
    hh::host::setBackend(std::make_unique<RecordingBackend>(&presented));
    logTo();
    int bpp = c.format == PSP_DISPLAY_PIXEL_FORMAT_8888 ? 4 : 2;
    // One colour fills the whole picture, so a single value describes the expected result; the
    // padding columns still get a different one.
    fill(kBufC, bpp, [&](int, int) { return c.pixel; });
    ASSERT_EQ(show(kBufC, c.format), 0);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], std::vector<uint32_t>(kW * kH, c.shown0BGR));
    EXPECT_EQ(log(), line(1, referenceCrc(std::vector<uint16_t>(kW * kH, c.logged))));
  }
}

// The frame log's sum over any length and alignment, carried on from an
// earlier one, against the CRC-32 bit by bit.
TEST(FrameLogSum, IsTheCrc32OfAnyRunOfBytes) {
  // The sum is inverted on entry and again on return, so a finished sum can be passed back in as
  // the start of the next run. Subtracting the low bit from 0 gives a mask of all ones or all
  // zeros, which applies the polynomial without a branch.
  auto bitwise = [](uint32_t crc, const uint8_t* p, size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
  };
  // Longer than the largest case needs, which is 4097 bytes starting at offset 3.
  std::vector<uint8_t> bytes(5000);
  uint32_t seed = 7;
  // Takes the top byte because the low bits of such a generator repeat after a short period. The
  // fixed seed gives the same bytes in every run.
  for (auto& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  for (size_t n : {0, 1, 15, 16, 17, 63, 64, 65, 80, 127, 128, 200, 960, 1000, 4097})
    for (size_t offset : {0, 1, 3})
      for (uint32_t from : {0u, 0x12345678u}) {
        // The offset shifts the start off its alignment, and the lengths sit on and next to
        // multiples of 16 and 64, where block-wise code hands over to its tail loop.
        const uint8_t* p = bytes.data() + offset;
        EXPECT_EQ(hh::display::detail::crc32Of(from, p, n), bitwise(from, p, n))
            << n << " bytes at " << offset << " from " << from;
      }
}

TEST_F(Display, TheVectorConversionGivesThePixelByPixelPictureInEveryFormat) {
  uint32_t seed = 1;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int format = PSP_DISPLAY_PIXEL_FORMAT_565; format <= PSP_DISPLAY_PIXEL_FORMAT_8888; ++format) {
    int bpp = format == PSP_DISPLAY_PIXEL_FORMAT_8888 ? 4 : 2;
    // Every bit of the pixel is random, including the alpha bits, which must not influence the
    // result.
    fill(kBufC, bpp, [&](int, int) { return next(); });
    for (int stride : {480, 512, 487}) {
      // The buffer was filled with rows of 512, so the other strides read slanted rows that
      // include padding. That does no harm, because both conversions read the same memory and only
      // have to agree.
      hh::display::FrameBuf fb{kBufC, stride, format};
      std::vector<uint32_t> fast(kW * kH), reference(kW * kH);
      hh::display::convertTo0BGR(fb, fast.data());
      // The switch is global, so it is set back straight after the one reference conversion;
      // otherwise later calls would compare the reference with itself.
      hh::display::useReferenceConversion(true);
      hh::display::convertTo0BGR(fb, reference.data());
      hh::display::useReferenceConversion(false);
      EXPECT_EQ(fast, reference) << "format " << format << ", stride " << stride;
      // Every instruction set's rows, at odd lengths and places too.
      hh::display::RowConverter rows[4];
      int count = hh::display::rowConverters(rows, 4);
      const auto* src = static_cast<const uint8_t*>(hh::mem::ptr(kBufC, 8));
      for (int k = 0; k < count; ++k)
        for (int n : {1, 7, 17, 477}) {
          std::vector<uint32_t> row(static_cast<size_t>(n));
          // Starting three pixels in puts the source at an odd place, and the longest run, 477,
          // ends exactly at column 480.
          rows[k](src + 3 * bpp, format, n, row.data());
          std::vector<uint32_t> want(reference.begin() + 3, reference.begin() + 3 + n);
          EXPECT_EQ(row, want) << "table " << k << ", format " << format << ", " << n << " pixels";
        }
    }
  }
}

TEST_F(Display, ThePresenterGetsTheShownPictureWithoutTheStridePadding) {
  std::vector<std::vector<uint32_t>> presented;
  hh::host::setBackend(std::make_unique<RecordingBackend>(&presented));
  ASSERT_EQ(show(kBufA), 0);
  ASSERT_EQ(show(0), 0);
  ASSERT_EQ(presented.size(), 2u);
  // The padding columns hold a value that is not part of the pattern, so reading rows of 480
  // instead of 512 would shift it into the picture.
  EXPECT_EQ(presented[0], picture0BGR(patternA));
  EXPECT_EQ(presented[1], std::vector<uint32_t>(kW * kH, 0));
}

// Holding separates the buffer last set from the one shown: flips go on being counted, but the
// picture stays until hold mode is left.
TEST_F(Display, HoldModeFreezesThePictureUntilItIsLeft) {
  std::vector<std::vector<uint32_t>> presented;
  hh::host::setBackend(std::make_unique<RecordingBackend>(&presented));
  logTo();
  ASSERT_EQ(show(kBufA), 0);
  ASSERT_EQ(sceDisplaySetHoldMode(1), 0);
  EXPECT_TRUE(hh::display::holdMode());
  ASSERT_EQ(show(kBufB), 0);  // counted, not shown
  EXPECT_EQ(hh::display::shown().address, kBufA);
  void* top = nullptr;
  int width = 0, format = -1;
  ASSERT_EQ(sceDisplayGetFrameBuf(&top, &width, &format, PSP_DISPLAY_SETBUF_NEXTFRAME), 0);
  // The query answers with the buffer last set, B, although A is still on the screen.
  EXPECT_EQ(top, at(kBufB));
  EXPECT_EQ(width, kStride);
  EXPECT_EQ(format, PSP_DISPLAY_PIXEL_FORMAT_565);

  // Leaving hold mode shows the latest buffer at once, without a flip.
  ASSERT_EQ(sceDisplaySetHoldMode(0), 0);
  EXPECT_EQ(hh::display::shown().address, kBufB);
  EXPECT_EQ(hh::display::flipCount(), 2u);
  ASSERT_EQ(show(kBufA), 0);

  // Flip 2 set B but is logged with the sum of A, because the log covers what is shown. Leaving
  // hold mode adds no line.
  EXPECT_EQ(log(), line(1, crcOf(patternA)) + line(2, crcOf(patternA)) + line(3, crcOf(patternA)));
  // Four pictures for three flips: A, A again for the held flip, B when hold mode is left, and A
  // for the last flip.
  ASSERT_EQ(presented.size(), 4u);
  EXPECT_EQ(presented[1], picture0BGR(patternA));
  EXPECT_EQ(presented[2], picture0BGR(patternB));
}

TEST_F(Display, BadFrameBuffersAreRefusedAndAreNoFlip) {
  // An array on the test's own stack, which lies outside the emulated memory.
  uint8_t outside[16];
  uint32_t end = hh::mem::arenaSize();
  struct Case {
    const char* name;
    void* top;
    int width, format, sync, result;
  };
  // The two cases at the arena's end check the size as well as the start address: in the first
  // only 100 of the 272 rows fit, and in the second 4-byte pixels need twice the bytes that 2-byte
  // pixels do.
  const Case cases[] = {
      {"format 4", at(kBufA), 512, 4, 1, hh::display::kErrorFormat},
      {"format -1", at(kBufA), 512, -1, 1, hh::display::kErrorFormat},
      {"sync 2", at(kBufA), 512, 0, 2, hh::display::kErrorMode},
      {"stride below the screen", at(kBufA), 479, 0, 1, hh::display::kErrorSize},
      {"stride too large", at(kBufA), 4097, 0, 1, hh::display::kErrorSize},
      {"host memory", outside, 512, 0, 1, hh::display::kErrorPointer},
      {"rows run off the arena", at(end - 512 * 2 * 100), 512, 0, 1, hh::display::kErrorPointer},
      {"8888 runs off where 5650 fits", at(end - (512 * 271 + 480) * 2), 512, 3, 1, hh::display::kErrorPointer},
  };
  logTo();
  ASSERT_EQ(show(kBufA), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sceDisplaySetFrameBuf(c.top, c.width, c.format, c.sync), c.result);
  }
  // The last row needs only its 480 visible pixels and not the full stride, so 512 * 271 + 480
  // pixels of 2 bytes are enough.
  EXPECT_EQ(sceDisplaySetFrameBuf(at(end - (512 * 271 + 480) * 2), 512, 0, 1), 0) << "the last buffer that fits";
  EXPECT_EQ(sceDisplaySetFrameBuf(nullptr, 0, 0, 0), 0) << "a blank display needs no stride";
  // Three calls succeeded: the first show, the last buffer that fits, and the blank display. None
  // of the refused ones was counted.
  EXPECT_EQ(hh::display::flipCount(), 3u);
  // Only the first line is compared, as the memory at the arena's end was not filled with a known
  // pattern.
  EXPECT_EQ(log().substr(0, line(1, 0).size()), line(1, crcOf(patternA)));
}

TEST_F(Display, OnlyTheScreenModeIsAccepted) {
  EXPECT_EQ(sceDisplaySetMode(PSP_DISPLAY_MODE_LCD, 480, 272), 0);
  EXPECT_EQ(sceDisplaySetMode(1, 480, 272), hh::display::kErrorMode);
  EXPECT_EQ(sceDisplaySetMode(PSP_DISPLAY_MODE_LCD, 480, 270), hh::display::kErrorSize);
}

TEST_F(Display, ScreenshotsShowTheirFlipAndTheLastShowsTheFrozenPicture) {
  CaptureConfig config;
  std::string twoA = tempPath("2a.png"), twoB = tempPath("2b.png"), three = tempPath("3.png"),
              never = tempPath("9.png"), last = tempPath("last.png");
  // Flip 2 is asked for twice and out of order, so the list need not be sorted and one flip can go
  // to several files.
  config.screenshots = {{2, twoA}, {3, three}, {2, twoB}, {9, never}};
  config.lastScreenshotPath = last;
  logTo(config);
  ASSERT_EQ(show(kBufA), 0);
  ASSERT_EQ(show(kBufB), 0);
  // Redrawing B after its flip must not reach the two screenshots of flip 2, which show the
  // picture as it was at the call.
  fill(kBufB, 2, patternC);
  ASSERT_EQ(show(kBufA), 0);
  // The hand-back: frame buffer A is shown, then the load screen is copied
  // into it and the display held; the picture only changes in memory.
  ASSERT_EQ(show(kBufA), 0);
  // Flip 4 showed pattern A in this buffer. The last screenshot is expected to show pattern C, so
  // finishCapture has to read the memory again and not reuse the picture of the last flip.
  fill(kBufA, 2, patternC);
  ASSERT_EQ(sceDisplaySetHoldMode(1), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(hh::display::finishCapture()) << "flip 9 was asked for and never came";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "no screenshot '" + never + "': the run ended after flip 4, before flip 9\n");
  ASSERT_EQ(show(kBufB), 0);  // no longer recorded

  struct Expect {
    std::string path;
    std::vector<uint32_t> picture;
  };
  for (const Expect& e : {Expect{twoA, picture0BGR(patternB)}, Expect{twoB, picture0BGR(patternB)},
                          Expect{three, picture0BGR(patternA)}, Expect{last, picture0BGR(patternC)}}) {
    SCOPED_TRACE(e.path);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hh::display::readPng(e.path, pixels, w, h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two lists of 130560 pixels.
    EXPECT_TRUE(pixels == e.picture);
    std::filesystem::remove(e.path);
  }
  EXPECT_FALSE(std::filesystem::exists(never));
  std::string text = log();
  // Five flips were made but only four lines are there, since the one after finishCapture is not
  // recorded.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST_F(Display, TheLastScreenshotOfADisplayNeverSetIsBlack) {
  CaptureConfig config;
  // No buffer has been set since the reset, so there is no memory to read and the picture must
  // come out black at full size.
  config.lastScreenshotPath = tempPath("last.png");
  ASSERT_TRUE(hh::display::configureCapture(config));
  hh::display::finishCapture();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(hh::display::readPng(config.lastScreenshotPath, pixels, w, h));
  EXPECT_EQ(w * h, kW * kH);
  EXPECT_EQ(pixels, std::vector<uint32_t>(kW * kH, 0));
  std::filesystem::remove(config.lastScreenshotPath);
}

TEST_F(Display, AFrameLogThatCannotBeCreatedIsReported) {
  CaptureConfig config;
  config.frameLogPath = tempPath("no-such-dir/frames.log");
  std::string error;
  EXPECT_FALSE(hh::display::configureCapture(config, &error));
  EXPECT_EQ(error, "cannot create the frame log '" + config.frameLogPath + "': No such file or directory");
  // A refused capture leaves the display itself working.
  EXPECT_EQ(show(kBufA), 0);
}

// Outputs that fail while the run goes on say so once each, record no more,
// and make the finish a failure; outputs that were written make it a success.
TEST_F(Display, OutputsThatCannotBeWrittenSayItOnceAndFailTheFinish) {
  // This Linux device can be opened for writing, but every write fails with "No space left on
  // device", so the errors appear during the run and not in configureCapture.
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  CaptureConfig config;
  config.frameLogPath = "/dev/full";
  config.screenshots = {{2, "/dev/full"}};
  ASSERT_TRUE(hh::display::configureCapture(config));
  testing::internal::CaptureStderr();
  // Three flips would give three log errors if the log were tried again each time. The exact text
  // below allows one for the log and one for the picture of flip 2.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(show(kBufA), 0);
  EXPECT_FALSE(hh::display::finishCapture());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot write the frame log '/dev/full': No space left on device\n"
            "cannot write the picture '/dev/full': No space left on device\n");
  // A failed picture must not be cleaned up by deleting or replacing its target when that is not
  // an ordinary file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device was replaced or removed";

  const std::string shot = tempPath("shot.png");
  config = {};
  // The flip count goes on from the three flips above, so the next flip has to be worked out and
  // is not number 1.
  config.screenshots = {{hh::display::flipCount() + 1, shot}};
  config.lastScreenshotPath = shot;
  logTo(config);
  ASSERT_EQ(show(kBufA), 0);
  EXPECT_TRUE(hh::display::finishCapture());
  std::filesystem::remove(shot);
}

// A fixed sequence over every pixel format; KZ6_UPDATE_GOLDEN=1 rewrites it.
TEST_F(Display, GoldenFrameLog) {
  logTo();
  // The pixels depend only on x and y, so the checksums are the same in every run and can be kept
  // in a file.
  fill(kBufC, 4, [](int x, int y) { return 0xFF000000u | ((x * 0x010203u) ^ (y * 0x030201u)); });
  ASSERT_EQ(show(kBufA), 0);
  ASSERT_EQ(show(kBufC, PSP_DISPLAY_PIXEL_FORMAT_8888), 0);
  // The bytes of pattern B are read again as 5551 and then as 4444, which gives a different
  // picture each time without another fill.
  ASSERT_EQ(show(kBufB, PSP_DISPLAY_PIXEL_FORMAT_5551), 0);
  ASSERT_EQ(show(kBufB, PSP_DISPLAY_PIXEL_FORMAT_4444), 0);
  ASSERT_EQ(sceDisplaySetHoldMode(1), 0);
  // Flip 5 falls in hold mode and is logged with the frozen picture; flip 6, after hold mode is
  // left, is logged as black.
  ASSERT_EQ(show(0), 0);
  ASSERT_EQ(sceDisplaySetHoldMode(0), 0);
  ASSERT_EQ(show(0), 0);
  std::string golden = std::string(KZ6_SOURCE_DIR) + "/tests/handheld/display/golden/flips.log";
  const char* update = std::getenv("KZ6_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << log();
    // Ends as skipped and not passed, because a run that has just written the file has compared
    // nothing.
    GTEST_SKIP() << "rewrote " << golden;
  }
  // Without this check a missing file would read as an empty string and show up only as a
  // confusing difference.
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing; run with KZ6_UPDATE_GOLDEN=1";
  EXPECT_EQ(log(), readFile(golden));
}

}  // namespace

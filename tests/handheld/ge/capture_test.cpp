// A recorded frame: the lists of one flip, written with what they read and
// drawn again in a fresh arena, give that flip's video memory.
#include "handheld/ge/capture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ge_fixture.h"
#include "handheld/display/display.h"

namespace getest {
namespace {

namespace fs = std::filesystem;

// The process number in the name keeps test processes running side by side from writing the same
// file.
std::string tempFile(const std::string& name) {
  return (fs::path(::testing::TempDir()) / (std::to_string(::getpid()) + "-" + name)).string();
}

// A void function, as ASSERT_EQ requires; a failure in it is recorded but does not stop the
// calling test.
void flip() { ASSERT_EQ(sceDisplaySetFrameBuf(vram<uint16_t>(kFrame0), 512, PSP_DISPLAY_PIXEL_FORMAT_565, 0), 0); }

// Lists whose pixels depend on their vertices, a palette, a texture and what
// the list before them drew.
uint32_t frameList(uint32_t seed) {
  List l;
  screen(l);
  // Just the list with seed 0 clears the screen. The others draw over what is there, so their
  // result depends on the order of the lists and on the memory they start from.
  if (seed == 0) clear(l, 0xFF203040, 0x700);
  std::vector<uint32_t> palette(256);
  // Each entry has 0x80 in its top byte, so the texels are half transparent for the blending
  // enabled below.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i * seed) | 0x80000000u | (255 - i) << 8;
  std::vector<uint8_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + seed);
  l.palette(arenaCopy(palette.data(), 1024), psm::k8888, 32);
  l.texture(psm::kIndex8, arenaCopy(texels.data(), texels.size()), 6, 6, 64);
  l.add(cmd::kTextureEnable, 1);
  l.add(cmd::kBlendEnable, 1);
  l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
  // The left edge moves right with the seed, to 10, 30, 50 and 70, while the right edge stays at
  // 300, so a strip of the earlier sprite remains visible.
  std::vector<SpriteVertex> v = {{0, 0, static_cast<int16_t>(10 + 20 * seed), 20, 0}, {64, 64, 300, 200, 0}};
  l.draw(prim::kSprites, kSpriteType, v);
  l.end();
  return l.address();
}

class Capture : public GeTest {
 protected:
  // Ends a recording that is still open before the file is removed, so that it neither leaks into
  // the next test nor writes the file afterwards.
  void TearDown() override {
    hh::ge::finishCapture();
    std::remove(path_.c_str());
  }
  std::string path_ = tempFile("frame.geframe");
};

TEST_F(Capture, ARecordedFrameDrawsTheSameVideoMemoryAgain) {
  hh::display::reset();
  // Asks for the second flip, so the lists run between flip 1 and flip 2 belong to the recording.
  hh::ge::captureFlip(2, path_);
  hh::ge::run(frameList(3));  // before flip 1: not recorded
  flip();
  hh::ge::run(frameList(0));
  hh::ge::run(frameList(1));
  // Taken before the flip and before the list with seed 2, so it stands for the two recorded lists
  // and what lay under them.
  uint64_t drawn = hh::ge::vramHash();
  flip();
  hh::ge::run(frameList(2));  // after flip 2: ends the recording
  ASSERT_TRUE(fs::exists(path_));

  hh::ge::RecordedFrame frame;
  std::string error;
  ASSERT_TRUE(hh::ge::loadRecordedFrame(path_, frame, error)) << error;
  EXPECT_EQ(frame.runs.size(), 2u);
  EXPECT_EQ(frame.vramHash, drawn);
  // The reference rasterizer and the fast one, with one thread and with three, must all arrive at
  // the same memory.
  for (const RasterConfig& c : {RasterConfig{true, 1}, RasterConfig{false, 1}, RasterConfig{false, 3}}) {
    ASSERT_TRUE(hh::ge::installRecordedFrame(frame));
    hh::ge::reset();
    hh::ge::configureRaster(c);
    hh::ge::replayRecordedFrame(frame);
    EXPECT_EQ(hh::ge::vramHash(), drawn) << (c.reference ? "reference" : "fast") << ", " << c.threads;
    // Drawn again without a new install, so the result must not depend on what the first replay
    // left behind.
    hh::ge::replayRecordedFrame(frame);
    EXPECT_EQ(hh::ge::vramHash(), drawn) << "the second time";
  }
}

TEST_F(Capture, AFlipNeverReachedRecordsNothingAndSaysSo) {
  hh::display::reset();
  hh::ge::captureFlip(5, path_);
  hh::ge::run(frameList(0));
  flip();
  // One flip has passed and the fifth was asked for, so finishing reports failure and leaves no
  // file.
  EXPECT_FALSE(hh::ge::finishCapture());
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Capture, OtherFilesAreRefused) {
  std::ofstream(path_, std::ios::binary) << "KZ6GEFRM but not one";
  hh::ge::RecordedFrame frame;
  std::string error;
  EXPECT_FALSE(hh::ge::loadRecordedFrame(path_, frame, error));
  // The message must name the file that was refused.
  EXPECT_NE(error.find(path_), std::string::npos);
  EXPECT_FALSE(hh::ge::loadRecordedFrame(path_ + ".missing", frame, error));
}

}  // namespace
}  // namespace getest

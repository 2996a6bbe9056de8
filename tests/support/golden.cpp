// Comparing with golden files, or rewriting them under KZ6_UPDATE_GOLDEN=1.
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "handheld/display/display.h"
#include "handheld/display/png.h"
#include "handheld/memory/memory.h"

namespace kz6test {

bool updateGolden() {
  const char* update = std::getenv("KZ6_UPDATE_GOLDEN");
  // An unset variable gives null, which must be ruled out before the string is built; "0" or
  // "true" still compares.
  return update && std::string(update) == "1";
}

void expectGoldenText(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = std::string(KZ6_SOURCE_DIR) + "/" + folder + "/golden/" + name;
  if (updateGolden()) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_TRUE(in) << "missing golden " << path << " (KZ6_UPDATE_GOLDEN=1 writes it)";
  std::stringstream want;
  // An empty golden file sets want's failbit, but str() is still "", so it matches empty text.
  want << in.rdbuf();
  EXPECT_EQ(text, want.str()) << path;
}

void expectGoldenPicture(const std::string& folder, const std::string& name, const std::vector<uint32_t>& pic,
                         int width, int height) {
  const std::string path = std::string(KZ6_SOURCE_DIR) + "/" + folder + "/golden/" + name + ".png";
  // Checked before the update branch, so a picture of the wrong size never becomes a golden file.
  ASSERT_EQ(pic.size(), static_cast<size_t>(width) * static_cast<size_t>(height)) << path;
  if (updateGolden()) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(hh::display::writePng(path, pic.data(), width, height)) << path;
    return;
  }
  std::vector<uint32_t> golden;
  int w = 0, h = 0;
  ASSERT_TRUE(hh::display::readPng(path, golden, w, h))
      << "missing golden " << path << " (KZ6_UPDATE_GOLDEN=1 writes it)";
  // Both sides are compared because 272x480 has as many pixels as 480x272; the loop below indexes
  // golden by pic's size.
  ASSERT_EQ(w, width) << path;
  ASSERT_EQ(h, height) << path;
  // The post-increment runs only on a mismatch and is 0 just once, so first keeps the lowest
  // differing index.
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < pic.size(); ++i)
    if ((pic[i] & 0xFFFFFF) != (golden[i] & 0xFFFFFF) && differing++ == 0) first = i;
  // With width 480, index 1000 is reported as (40, 2). The hex values include the top byte, which
  // the comparison ignores.
  EXPECT_EQ(differing, 0u) << name << ": first difference at (" << first % static_cast<size_t>(width) << ", "
                           << first / static_cast<size_t>(width) << "): got 0x" << std::hex << pic[first]
                           << ", golden 0x" << golden[first];
}

std::vector<uint32_t> screenPicture(uint32_t vramOffset) {
  std::vector<uint32_t> out(480 * 272);
  // A stride of 512 leaves 32 pixels after each row of 480 that the picture leaves out.
  hh::display::FrameBuf fb{hh::mem::kVramBase + vramOffset, 512, PSP_DISPLAY_PIXEL_FORMAT_565};
  hh::display::convertTo0BGR(fb, out.data());
  return out;
}

}  // namespace kz6test

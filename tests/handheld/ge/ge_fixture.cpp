#include "ge_fixture.h"

#include <cstdlib>

#include "handheld/display/display.h"
#include "handheld/display/png.h"

namespace getest {

std::vector<uint32_t> picture(uint32_t frame) {
  std::vector<uint32_t> out(480 * 272);
  hh::display::FrameBuf fb{hh::mem::kVramBase + frame, kStride, PSP_DISPLAY_PIXEL_FORMAT_565};
  hh::display::convertTo0BGR(fb, out.data());
  return out;
}

void expectGolden(const std::string& name, const std::vector<uint32_t>& pic) {
  std::string path = std::string(KZ6_SOURCE_DIR) + "/tests/handheld/ge/golden/" + name + ".png";
  const char* update = std::getenv("KZ6_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(hh::display::writePng(path, pic.data(), 480, 272)) << path;
    return;
  }
  std::vector<uint32_t> golden;
  int w = 0, h = 0;
  ASSERT_TRUE(hh::display::readPng(path, golden, w, h)) << "missing golden " << path
                                                         << " (KZ6_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(w, 480);
  ASSERT_EQ(h, 272);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < pic.size(); ++i)
    if ((pic[i] & 0xFFFFFF) != (golden[i] & 0xFFFFFF) && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << name << ": first difference at (" << first % 480 << ", " << first / 480 << "): got 0x"
                           << std::hex << pic[first] << ", golden 0x" << golden[first];
}

}  // namespace getest

// Helpers for the GE tests: display lists written word by word into arena
// memory, the screen read back, golden pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "handheld/ge/commands.h"
#include "handheld/ge/ge.h"
#include "handheld/memory/memory.h"

namespace getest {

using namespace hh::ge;

constexpr uint32_t kFrame0 = 0x0;
constexpr uint32_t kFrame1 = 0x44000;
constexpr uint32_t kDepth = 0x88000;
constexpr uint32_t kTarget0 = 0x14c000;
constexpr int kStride = 512;

template <typename T>
T* vram(uint32_t offset) {
  return static_cast<T*>(hh::mem::ptr(hh::mem::kVramBase + offset, sizeof(T)));
}

// Arena memory that the GE can read: textures, palettes, vertices.
inline uint32_t arenaCopy(const void* data, size_t bytes) {
  void* p = hh::mem::heapAllocAligned(64, bytes);
  EXPECT_NE(p, nullptr);
  std::memcpy(p, data, bytes);
  return hh::mem::addr(p);
}

class List {
 public:
  explicit List(uint32_t bytes = 256 * 1024) : capacity_(bytes) {
    words_ = static_cast<uint32_t*>(hh::mem::heapAllocAligned(16, bytes));
    EXPECT_NE(words_, nullptr);
  }
  uint32_t address() const { return hh::mem::addr(words_); }
  uint32_t here() const { return address() + 4 * size_; }
  void raw(uint32_t w) {
    ASSERT_LT(4 * (size_ + 1), capacity_);
    words_[size_++] = w;
  }
  void add(uint8_t command, uint32_t argument = 0) { raw(word(command, argument)); }
  void addFloat(uint8_t command, float f) { raw(floatWord(command, f)); }
  // Base word, then the address command.
  void addAddress(uint8_t command, uint32_t a) {
    add(cmd::kBase, (a >> 24) << 16);
    add(command, a & 0xFFFFFF);
  }
  // Data inside the list, jumped over; its arena address.
  uint32_t data(const void* bytes, size_t n) {
    size_t words = (n + 3) / 4;
    uint32_t start = here() + 8;
    addAddress(cmd::kJump, start + static_cast<uint32_t>(4 * words));
    std::memcpy(words_ + size_, bytes, n);
    size_ += words;
    return start;
  }
  template <typename V>
  void draw(int type, uint32_t vertexType, const std::vector<V>& vertices) {
    add(cmd::kVertexType, vertexType);
    addAddress(cmd::kVertexAddress, data(vertices.data(), vertices.size() * sizeof(V)));
    add(cmd::kPrimitive, static_cast<uint32_t>(type) << 16 | static_cast<uint32_t>(vertices.size()));
  }
  void matrix12(uint8_t number, const float m[12]) {
    add(number, 0);
    for (int i = 0; i < 12; ++i) addFloat(static_cast<uint8_t>(number + 1), m[i]);
  }
  void projection(const float m[16]) {
    add(cmd::kProjectionMatrixNumber, 0);
    for (int i = 0; i < 16; ++i) addFloat(cmd::kProjectionMatrixData, m[i]);
  }
  // A texture level 0 (and the mode word) at an arena address.
  void texture(int format, uint32_t address, int log2w, int log2h, int bufferWidth, int lastLevel = 0) {
    add(cmd::kTextureMode, static_cast<uint32_t>(lastLevel) << 16);
    add(cmd::kTextureFormat, static_cast<uint32_t>(format));
    level(0, address, log2w, log2h, bufferWidth);
  }
  void level(int i, uint32_t address, int log2w, int log2h, int bufferWidth) {
    add(static_cast<uint8_t>(cmd::kTextureAddress0 + i), address & 0xFFFFFF);
    add(static_cast<uint8_t>(cmd::kTextureBufferWidth0 + i),
        (address >> 24) << 16 | static_cast<uint32_t>(bufferWidth));
    add(static_cast<uint8_t>(cmd::kTextureSize0 + i), static_cast<uint32_t>(log2w | log2h << 8));
  }
  void palette(uint32_t address, int format, int blocks) {
    add(cmd::kPaletteAddress, address & 0xFFFFFF);
    add(cmd::kPaletteAddressHigh, (address >> 24) << 16);
    add(cmd::kPaletteFormat, static_cast<uint32_t>(format) | 0xFF << 8);
    add(cmd::kPaletteLoad, static_cast<uint32_t>(blocks));
  }
  void end() { add(cmd::kEnd); }
  RunResult run() {
    end();
    return hh::ge::run(address());
  }

 private:
  uint32_t* words_ = nullptr;
  size_t size_ = 0;
  uint32_t capacity_;
};

// Vertex records of the types the tests draw.
struct ThroughColorVertex {  // through | 8888 colour | float position
  uint32_t color;
  float x, y, z;
};
constexpr uint32_t kThroughColorType = vtype::kThrough | vtype::kColor8888 | vtype::kPositionFloat;

struct SpriteVertex {  // through | 16-bit texture | 16-bit position (no colour)
  uint16_t u, v;
  int16_t x, y, z;
};
constexpr uint32_t kSpriteType = vtype::kThrough | vtype::kTexture16 | vtype::kPosition16;
static_assert(sizeof(SpriteVertex) == 10);

struct ClearVertex {  // through | 8888 colour | 16-bit position
  uint32_t color;
  uint16_t x, y, z, pad;
};
constexpr uint32_t kClearType = vtype::kThrough | vtype::kColor8888 | vtype::kPosition16;

class GeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::mem::init(16u << 20);
    hh::ge::reset();
    std::memset(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize), 0, hh::mem::kVramSize);
  }
};

// The 5650 screen at kFrame0, stride 512, with a depth buffer.
inline void screen(List& l, uint32_t frame = kFrame0) {
  l.add(cmd::kFrameBufferFormat, psm::k5650);
  l.add(cmd::kFrameBuffer, frame);
  l.add(cmd::kFrameBufferWidth, kStride);
  l.add(cmd::kDepthBuffer, kDepth);
  l.add(cmd::kDepthBufferWidth, kStride);
}
// The 8888 target at kTarget0, drawn into blended with linearly filtered
// textures modulated by a material colour.
inline void blendedTextureTarget(List& l, uint32_t material, uint32_t alpha) {
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  l.add(cmd::kFrameBufferWidth, kStride);
  l.add(cmd::kMaterialAmbient, material);
  l.add(cmd::kMaterialAlpha, alpha);
  l.add(cmd::kTextureEnable, 1);
  l.add(cmd::kBlendEnable, 1);
  l.add(cmd::kTextureFunction, tfx::kModulate | 1 << 8);
  l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
}
// A clear of the whole 480x272 screen in clear mode.
inline void clear(List& l, uint32_t color, int bits = 0x100, uint16_t z = 0) {
  std::vector<ClearVertex> v = {{color, 0, 0, z, 0}, {color, 480, 272, z, 0}};
  l.add(cmd::kClearMode, 1 | static_cast<uint32_t>(bits));
  l.draw(prim::kSprites, kClearType, v);
  l.add(cmd::kClearMode, 0);
}
inline uint16_t pixel(int x, int y, uint32_t frame = kFrame0) {
  return *vram<uint16_t>(frame + static_cast<uint32_t>(2 * (y * kStride + x)));
}
inline uint32_t pixel32(int x, int y, uint32_t frame) {
  return *vram<uint32_t>(frame + static_cast<uint32_t>(4 * (y * kStride + x)));
}

// The 480x272 picture of a 5650 frame buffer as 0x00BBGGRR.
std::vector<uint32_t> picture(uint32_t frame = kFrame0);
// Compares with golden/<name>.png; KZ6_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const std::string& name, const std::vector<uint32_t>& picture);

}  // namespace getest

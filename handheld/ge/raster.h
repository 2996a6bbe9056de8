// Scan conversion: triangles and sprites in screen space, cut to the clip
// rectangle, with their attributes interpolated into spans for the texture
// sampler and the fragment stage.
#pragma once
#include <cstdint>

#include "handheld/ge/fragment.h"
#include "handheld/ge/state.h"

namespace hh::ge {

struct ScreenVertex {
  float x, y;        // pixels
  float z;           // depth, 65535 nearest
  float rhw;         // 1 / w; 1 in through mode
  float r, g, b, a;  // 0..255
  float s, t, q;     // texture coordinates u = s / q, v = t / q in level-0 texels
};

// What the vertex stage draws into: the reference rasterizer below, or the
// fast one (fast.h) that must give the same bytes.
class RasterizerBase {
 public:
  virtual ~RasterizerBase() = default;
  // Both stay in force, and alive, until the next call; the flags say which
  // of them was decoded anew since the call before.
  virtual void setState(const RenderState* render, const TextureState* texture, bool renderChanged,
                        bool textureChanged) = 0;
  // through: coordinates came untransformed (no perspective, no depth range).
  virtual void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) = 0;
  virtual void sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) = 0;
  // The list is about to read memory that earlier primitives may still be
  // drawing into: those are finished first. Primitives draw into video
  // memory alone, so only reads from there are looked at.
  void aboutToRead(uint32_t address, uint64_t bytes) {
    if (inVideoMemory(address, bytes)) readingVideoMemory(address, bytes);
  }
  // Every primitive handed over is drawn, and the states handed over may go.
  virtual void finish() {}
  uint64_t fragments() const { return fragments_; }

 protected:
  virtual void readingVideoMemory(uint32_t /*address*/, uint64_t /*bytes*/) {}
  uint64_t fragments_ = 0;
};

// The reference: each span's pixels taken one by one.
class Rasterizer final : public RasterizerBase {
 public:
  void setState(const RenderState* render, const TextureState* texture, bool, bool) override {
    rs_ = render;
    ts_ = texture;
  }
  void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) override;
  void sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) override;

 private:
  void spriteTextured(const ScreenVertex& a, const ScreenVertex& b, int px0, int px1, int py0, int py1, uint32_t color,
                      bool through);

  const RenderState* rs_ = nullptr;
  const TextureState* ts_ = nullptr;
  uint32_t color_[kMaxSpan];
  uint32_t texel_[kMaxSpan];
  uint16_t z_[kMaxSpan];
  float u_[kMaxSpan];
  float v_[kMaxSpan];
  float lod_[kMaxSpan];
};

}  // namespace hh::ge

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

class Rasterizer {
 public:
  // Both stay in force, and alive, until the next call.
  void setState(const RenderState* render, const TextureState* texture) {
    rs_ = render;
    ts_ = texture;
  }
  // through: coordinates came untransformed (no perspective, no depth range).
  void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through);
  void sprite(const ScreenVertex& a, const ScreenVertex& b, bool through);
  uint64_t fragments() const { return fragments_; }

 private:
  void spriteTextured(const ScreenVertex& a, const ScreenVertex& b, int px0, int px1, int py0, int py1, uint32_t color,
                      bool through);

  const RenderState* rs_ = nullptr;
  const TextureState* ts_ = nullptr;
  uint64_t fragments_ = 0;
  uint32_t color_[kMaxSpan];
  uint32_t texel_[kMaxSpan];
  uint16_t z_[kMaxSpan];
  float u_[kMaxSpan];
  float v_[kMaxSpan];
  float lod_[kMaxSpan];
};

}  // namespace hh::ge

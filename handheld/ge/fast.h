// The fast rasterizer: the reference's pixels (raster.cpp), byte for byte,
// from work set up once per primitive and spans drawn several pixels at a
// time (spans.h). With more than one thread the screen is cut into bands of
// rows; every band draws every primitive in list order, each only its own
// rows, so the count of threads never shows in the result.
#pragma once
#include <cstdint>
#include <memory>

#include "handheld/ge/raster.h"

namespace hh::ge {

class FastRasterizer final : public RasterizerBase {
 public:
  FastRasterizer();
  ~FastRasterizer() override;

  // Bands drawn side by side from the next primitive on (1: on the caller's
  // thread alone).
  void setThreads(int threads);

  void setState(const RenderState* render, const TextureState* texture, bool renderChanged,
                bool textureChanged) override;
  void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) override;
  void sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) override;
  void finish() override;
  // rows(context, y0, y1) over rows 0 .. screenRows - 1, each band making the
  // rows it draws, once everything handed over before is drawn.
  void splitRows(void (*rows)(void* context, int y0, int y1), void* context, int screenRows);

  struct Impl;

 private:
  void readingVideoMemory(uint32_t address, uint64_t bytes) override;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hh::ge

// The GE's vertex stage: reads a primitive's vertices and indices, takes them
// through bones, world, view and projection with lighting, clips them against
// the near and far planes and hands screen-space triangles and sprites to the
// rasterizer.
#pragma once
#include <cstdint>
#include <vector>

#include "handheld/ge/raster.h"
#include "handheld/ge/state.h"
#include "handheld/memory/memory.h"

namespace hh::ge {

// Where each field of a vertex-type word lies in a vertex.
struct VertexLayout {
  int size = 0;
  int weightOffset = 0, weightCount = 0, weightFormat = 0;
  int textureOffset = 0, textureFormat = 0;
  int colorOffset = 0, colorFormat = 0;  // 0 none, 4..7 as in the vertex type
  int normalOffset = 0, normalFormat = 0;
  int positionOffset = 0, positionFormat = 0;
  int indexFormat = 0;
  bool through = false;
};

// False for vertex types that are not drawn (no position, reserved colour
// formats, 32-bit indices, morphing).
bool parseVertexType(uint32_t vertexType, VertexLayout& out);

class Geometry {
 public:
  explicit Geometry(RasterizerBase* rasterizer) : raster_(rasterizer) {}
  void setRasterizer(RasterizerBase* rasterizer) { raster_ = rasterizer; }
  // Draws the primitive from the state's vertex and index addresses and moves
  // the address it read past the data. False, with the reason, when nothing
  // could be drawn for a fault of the list. arena: the handheld's memory as
  // it is now.
  bool draw(const mem::View& arena, GeState& s, int type, int count, const RenderState& rs, Problem& problem);

 private:
  struct ClipVertex {
    float v[11];  // x, y, z, w, r, g, b, a, s, t, q
  };
  void drawTransformed(const GeState& s, int type, int count, const RenderState& rs);
  void transformedTriangle(const GeState& s, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool odd);
  ScreenVertex project(const GeState& s, const ClipVertex& c) const;

  RasterizerBase* raster_;
  uint32_t parsedType_ = ~0u;  // the vertex type parsed_ is of (registers hold 24 bits)
  VertexLayout parsed_;
  bool parsedValid_ = false;
  std::vector<ScreenVertex> screen_;
  std::vector<ClipVertex> clip_;
  std::vector<uint32_t> indices_;
};

}  // namespace hh::ge

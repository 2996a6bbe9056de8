// The GE's vertex stage: transforms, lighting and clipping.
#include "handheld/ge/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "handheld/ge/record.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

// Positions in ClipVertex::v. The order is relied on: loops step from kX over four coordinates and
// from kR over four colour channels, and clipping interpolates all 11 slots as one run.
enum { kX, kY, kZ, kW, kR, kG, kB, kA, kS, kT, kQ };

// Bytes of one component in formats 1 (8-bit), 2 (16-bit) and 3 (float). parseVertexType also uses
// it as the field's alignment. Callers test for format 0, an absent field, before asking.
int elementSize(int format) { return format == 1 ? 1 : format == 2 ? 2 : 4; }

template <typename T>
T load(const uint8_t* p) {
  // Copied rather than read through a cast pointer, since a list can place its vertices at an
  // address that is not aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Element i of a field, as a float: through mode keeps integers as they are,
// transformed mode scales them to about -1..1.
float element(const uint8_t* p, int format, int i, bool isSigned, bool raw) {
  switch (format) {
    case 1: {
      float v = isSigned ? static_cast<float>(static_cast<int8_t>(p[i])) : static_cast<float>(p[i]);
      // Byte 0x80 gives -1.0 when signed and 1.0 when unsigned, so unsigned fields reach almost
      // 2.0 (255 / 128). Texture coordinates and weights are read unsigned, positions and normals
      // signed.
      return raw ? v : v / 128.0f;
    }
    case 2: {
      uint16_t u = load<uint16_t>(p + 2 * i);
      float v = isSigned ? static_cast<float>(static_cast<int16_t>(u)) : static_cast<float>(u);
      return raw ? v : v / 32768.0f;
    }
    // Floats pass through unscaled, whatever isSigned and raw say.
    default: return load<float>(p + 4 * i);
  }
}

// A colour field of format 4..7 (as in the vertex type).
uint32_t colorField(const uint8_t* p, int format) {
  switch (format) {
    case 4: return decodeColor(psm::k5650, load<uint16_t>(p));
    case 5: return decodeColor(psm::k5551, load<uint16_t>(p));
    case 6: return decodeColor(psm::k4444, load<uint16_t>(p));
    default: return load<uint32_t>(p);
  }
}

uint32_t vertexColor(const uint8_t* v, const VertexLayout& l, uint32_t material) {
  if (!l.colorFormat) return material;
  return colorField(v + l.colorOffset, l.colorFormat);
}

// Red comes from the low byte and alpha from the high one. The results stay on the 0..255 scale,
// which is why light() divides by 255 after multiplying two of them.
void channels(uint32_t c, float out[4]) {
  out[0] = static_cast<float>(c & 0xFF);
  out[1] = static_cast<float>((c >> 8) & 0xFF);
  out[2] = static_cast<float>((c >> 16) & 0xFF);
  out[3] = static_cast<float>(c >> 24);
}

// A through-mode vertex, as the general decoder in Geometry::draw makes it.
// Formats below 0 are the layout's; others are fixed and must be its own.
// material: the colour of uncoloured vertices as channels.
template <int Pos, int Tex, int Col>
inline __attribute__((always_inline)) void throughVertex(const uint8_t* v, const VertexLayout& l,
                                                         const float material[4], ScreenVertex& o) {
  // With template arguments of 0 or more these are constants, so after inlining the format
  // switches in element() and colorField() can fold away. Any change here must also be made in the
  // indexed through path of Geometry::draw, which decodes separately.
  int pos = Pos < 0 ? l.positionFormat : Pos, tex = Tex < 0 ? l.textureFormat : Tex,
      col = Col < 0 ? l.colorFormat : Col;
  const uint8_t* p = v + l.positionOffset;
  o.x = element(p, pos, 0, true, true);
  o.y = element(p, pos, 1, true, true);
  // Depth is unsigned where x and y are signed: the 16-bit value 0xFFFF is depth 65535 but x = -1.
  o.z = element(p, pos, 2, false, true);
  o.rhw = 1.0f;
  if (col) {
    float c[4];
    channels(colorField(v + l.colorOffset, col), c);
    o.r = c[0], o.g = c[1], o.b = c[2], o.a = c[3];
  } else {
    o.r = material[0], o.g = material[1], o.b = material[2], o.a = material[3];
  }
  if (tex) {
    o.s = element(v + l.textureOffset, tex, 0, false, true);
    o.t = element(v + l.textureOffset, tex, 1, false, true);
  } else {
    o.s = o.t = 0.0f;
  }
  o.q = 1.0f;
}

template <int Pos, int Tex, int Col>
void throughSpritesOf(RasterizerBase& raster, const uint8_t* v, int count, const VertexLayout& l, uint32_t material) {
  float m[4] = {};
  // The material is needed when vertices have no colour (0) or when the layout decides at run time
  // (-1). With a fixed colour format m is never read and stays zero.
  if (Col <= 0) channels(material, m);
  auto size = static_cast<size_t>(l.size);
  ScreenVertex a, b;
  // Two vertices make a sprite, its opposite corners; an odd last vertex is dropped, so a count of
  // 5 draws two sprites.
  for (int i = 0; i + 1 < count; i += 2, v += 2 * size) {
    throughVertex<Pos, Tex, Col>(v, l, m, a);
    throughVertex<Pos, Tex, Col>(v + size, l, m, b);
    raster.sprite(a, b, true);
  }
}

template <int Pos, int Tex>
void throughSpritesByColor(RasterizerBase& raster, const uint8_t* v, int count, const VertexLayout& l,
                           uint32_t material) {
  switch (l.colorFormat) {
    case 0: throughSpritesOf<Pos, Tex, 0>(raster, v, count, l, material); return;
    case 4: throughSpritesOf<Pos, Tex, 4>(raster, v, count, l, material); return;
    case 5: throughSpritesOf<Pos, Tex, 5>(raster, v, count, l, material); return;
    case 6: throughSpritesOf<Pos, Tex, 6>(raster, v, count, l, material); return;
    // This is format 7: parseVertexType has already refused 1 to 3.
    default: throughSpritesOf<Pos, Tex, 7>(raster, v, count, l, material); return;
  }
}

// The matrix is stored as three axis vectors of three floats followed by the translation in
// m[9..11]. out must not be the same array as p, because p is read again for each output
// component.
void apply34(const float* m, const float p[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = p[0] * m[i] + p[1] * m[3 + i] + p[2] * m[6 + i] + m[9 + i];
}
// The same product without the translation, for directions such as normals.
void apply33(const float* m, const float p[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = p[0] * m[i] + p[1] * m[3 + i] + p[2] * m[6 + i];
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vector of zero or non-finite length becomes zero instead of NaN. In light() a zero normal then
// gives ndotl = 0, leaving just the ambient terms.
void normalize3(float v[3]) {
  float len = std::sqrt(dot3(v, v));
  if (len > 0.0f && std::isfinite(len)) {
    for (int i = 0; i < 3; ++i) v[i] /= len;
  } else {
    v[0] = v[1] = v[2] = 0.0f;
  }
}

// The finiteness test comes first because std::clamp would let a NaN through. Infinity also
// becomes 0, not 255.
float clamp255(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f; }

// Ambient, then each enabled light's ambient and diffuse terms.
void light(const GeState& s, const float pos[3], const float normal[3], uint32_t vertexCol, float out[4]) {
  const uint32_t* r = s.reg;
  uint32_t sources = r[cmd::kMaterialSources];
  // Bit 0 of the sources takes the ambient material from the vertex colour, bit 1 the diffuse one;
  // otherwise the registers supply them. Alpha lives in a register of its own and is put back into
  // the top byte here.
  uint32_t ambientMat =
      (sources & 1) ? vertexCol : ((r[cmd::kMaterialAmbient] & 0xFFFFFF) | (r[cmd::kMaterialAlpha] & 0xFF) << 24);
  uint32_t diffuseMat = (sources & 2) ? vertexCol : r[cmd::kMaterialDiffuse];
  float ma[4], md[4], ga[4];
  channels(ambientMat, ma);
  channels(diffuseMat, md);
  channels((r[cmd::kAmbientColor] & 0xFFFFFF) | (r[cmd::kAmbientAlpha] & 0xFF) << 24, ga);
  float col[3];
  for (int i = 0; i < 3; ++i) col[i] = ga[i] * ma[i] / 255.0f;
  float n[3] = {normal[0], normal[1], normal[2]};
  normalize3(n);
  for (int i = 0; i < 4; ++i) {
    if (!s.enabled(static_cast<uint8_t>(cmd::kLightEnable0 + i))) continue;
    int kind = static_cast<int>((r[cmd::kLightType0 + i] >> 8) & 3);
    float vec[3] = {s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * i)),
                    s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * i + 1)),
                    s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * i + 2))};
    float att = 1.0f;
    // For kind 0 the light vector is a direction and is used unattenuated. For the other kinds it
    // is a position in world space, turned here into the vector from the vertex to the light.
    if (kind != 0) {
      for (int k = 0; k < 3; ++k) vec[k] -= pos[k];
      float d = std::sqrt(dot3(vec, vec));
      float denom = s.regFloat(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i)) +
                    s.regFloat(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i + 1)) * d +
                    s.regFloat(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i + 2)) * d * d;
      // Constant, linear and quadratic factors of 0, 1 and 0 at distance 4 give 1 / 4 = 0.25. A
      // sum that is near zero, negative or NaN fails the comparison and switches the light off
      // rather than dividing by it.
      att = denom > 1e-6f ? std::min(1.0f / denom, 1e6f) : 0.0f;
    }
    normalize3(vec);
    // Held at 0 so that a light behind the surface adds nothing instead of darkening what other
    // lights gave.
    float ndotl = std::max(0.0f, dot3(n, vec));
    float la[4], ld[4];
    channels(r[cmd::kLightAmbient0 + 3 * i], la);
    channels(r[cmd::kLightDiffuse0 + 3 * i], ld);
    // The sum may pass 255 while lights are added; it is clamped once after the loop, so the order
    // of the lights does not change where it saturates.
    for (int k = 0; k < 3; ++k) col[k] += att * (la[k] * ma[k] + ld[k] * md[k] * ndotl) / 255.0f;
  }
  for (int k = 0; k < 3; ++k) out[k] = clamp255(col[k]);
  // Lights do not contribute to alpha: it is the ambient material's alpha times the global ambient
  // alpha.
  out[3] = clamp255(ma[3] * ga[3] / 255.0f);
}

// Room for a clipped triangle: cutting a convex polygon by a plane adds at most one corner, so the
// seven planes give at most 3 + 7 = 10.
constexpr int kMaxPoly = 16;

}  // namespace

// Fields lie in the order weights, texture, colour, normal, position, so the calls to place()
// below must keep that order. With 16-bit texels, a 5650 colour and 16-bit positions they start at
// 0, 4 and 6, and a vertex takes 12 bytes.
bool parseVertexType(uint32_t vt, VertexLayout& out) {
  out = VertexLayout{};
  int tc = vt & 3, col = (vt >> 2) & 7, nrm = (vt >> 5) & 3, pos = (vt >> 7) & 3, wt = (vt >> 9) & 3;
  int idx = (vt >> 11) & 3, weights = static_cast<int>((vt >> 14) & 7) + 1,
      morphs = static_cast<int>((vt >> 18) & 7) + 1;
  // Refused are types without a position, colour formats 1 to 3, index format 3 and more than one
  // morph target. Later code counts on this and does not check again.
  if (pos == 0 || (col >= 1 && col <= 3) || idx == 3 || morphs > 1) return false;
  int offset = 0, align = 1;
  auto place = [&](int count, int size) {
    // Rounds up to a multiple of the component size: offset 5 with size 4 becomes (5 + 3) / 4 * 4
    // = 8.
    offset = (offset + size - 1) / size * size;
    int at = offset;
    offset += count * size;
    align = std::max(align, size);
    return at;
  };
  if (wt) {
    out.weightFormat = wt;
    out.weightCount = weights;
    out.weightOffset = place(weights, elementSize(wt));
  }
  if (tc) {
    out.textureFormat = tc;
    out.textureOffset = place(2, elementSize(tc));
  }
  if (col) {
    out.colorFormat = col;
    out.colorOffset = place(1, col == 7 ? 4 : 2);
  }
  if (nrm) {
    out.normalFormat = nrm;
    out.normalOffset = place(3, elementSize(nrm));
  }
  out.positionFormat = pos;
  out.positionOffset = place(3, elementSize(pos));
  // Padded to the widest alignment so that the next vertex is aligned too: 16-bit texels and 8-bit
  // positions end at 7, giving a size of 8.
  out.size = (offset + align - 1) / align * align;
  out.indexFormat = idx;
  out.through = (vt & vtype::kThrough) != 0;
  return true;
}

bool Geometry::draw(const mem::View& arena, GeState& s, int type, int count, const RenderState& rs, Problem& problem) {
  // Lists draw many primitives of one vertex type: parsed once for them.
  uint32_t vt = s.reg[cmd::kVertexType];
  // The verdict is cached along with the layout, so a refused type is refused again without being
  // parsed.
  if (vt != parsedType_) {
    parsedType_ = vt;
    parsedValid_ = parseVertexType(vt, parsed_);
  }
  if (!parsedValid_) {
    problem = Problem::kVertexType;
    return false;
  }
  const VertexLayout& l = parsed_;
  if (type < prim::kTriangles || type > prim::kSprites) {
    problem = Problem::kPrimitiveType;
    return false;
  }
  // An empty primitive succeeds, but only after its types were checked. Returning here also keeps
  // count - 1 below from wrapping.
  if (count <= 0) return true;
  uint32_t material = (s.reg[cmd::kMaterialAmbient] & 0xFFFFFF) | (s.reg[cmd::kMaterialAlpha] & 0xFF) << 24;

  // The 2D sprites lists are mostly made of: vertex after vertex, in pairs.
  if (type == prim::kSprites && l.through && !l.indexFormat) {
    uint64_t vertexBytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(l.size);
    const auto* vp = static_cast<const uint8_t*>(arena.ptr(s.vertexAddress, vertexBytes));
    if (!vp) {
      problem = Problem::kVertices;
      return false;
    }
    record::read(s.vertexAddress, vertexBytes);
    raster_->aboutToRead(s.vertexAddress, vertexBytes);
    // The address moves past the vertices used, an unpaired last one included, so the next
    // primitive continues where this one ended.
    s.vertexAddress += static_cast<uint32_t>(vertexBytes);
    // The vertex types of the 2D drawing (16-bit positions, 16-bit texels or
    // none) with their formats fixed; any other through the layout.
    if (l.positionFormat == 2 && l.textureFormat == 2) {
      throughSpritesByColor<2, 2>(*raster_, vp, count, l, material);
    } else if (l.positionFormat == 2 && l.textureFormat == 0) {
      throughSpritesByColor<2, 0>(*raster_, vp, count, l, material);
    } else {
      throughSpritesOf<-1, -1, -1>(*raster_, vp, count, l, material);
    }
    return true;
  }

  uint32_t maxIndex = static_cast<uint32_t>(count - 1);
  indices_.resize(static_cast<size_t>(count));
  if (l.indexFormat) {
    uint32_t indexBytes = static_cast<uint32_t>(count) * (l.indexFormat == 1 ? 1 : 2);
    const uint8_t* ip = static_cast<const uint8_t*>(arena.ptr(s.indexAddress, indexBytes));
    record::read(s.indexAddress, indexBytes);
    raster_->aboutToRead(s.indexAddress, indexBytes);
    if (!ip) {
      problem = Problem::kVertices;
      return false;
    }
    // With indices, the highest one seen decides how many vertices must be readable: indices 0, 7
    // and 3 need eight.
    maxIndex = 0;
    for (int i = 0; i < count; ++i) {
      uint32_t v = l.indexFormat == 1 ? ip[i] : load<uint16_t>(ip + 2 * i);
      indices_[static_cast<size_t>(i)] = v;
      maxIndex = std::max(maxIndex, v);
    }
    s.indexAddress += indexBytes;
  } else {
    for (int i = 0; i < count; ++i) indices_[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  }
  // Computed in 64 bits so that a size beyond 32 bits is refused below instead of being cut short
  // by the cast.
  uint64_t vertexBytes = (static_cast<uint64_t>(maxIndex) + 1) * static_cast<uint64_t>(l.size);
  const uint8_t* vp = vertexBytes <= 0xFFFFFFFFu
                          ? static_cast<const uint8_t*>(arena.ptr(s.vertexAddress, static_cast<uint32_t>(vertexBytes)))
                          : nullptr;
  if (!vp) {
    problem = Problem::kVertices;
    return false;
  }
  record::read(s.vertexAddress, vertexBytes);
  raster_->aboutToRead(s.vertexAddress, vertexBytes);
  // Indexed primitives leave the vertex address alone, since their indices count from it; they
  // advance the index address instead.
  if (!l.indexFormat) s.vertexAddress += static_cast<uint32_t>(vertexBytes);

  // The register holds the exponent, so 8 means 256 texels; it is capped at 10, or 1024.
  int texW = 1 << std::min(10u, s.reg[cmd::kTextureSize0] & 0xF);
  int texH = 1 << std::min(10u, (s.reg[cmd::kTextureSize0] >> 8) & 0xF);
  bool lighting = s.enabled(cmd::kLightingEnable) && !l.through;
  int mapMode = static_cast<int>(s.reg[cmd::kTextureMapMode] & 3);
  int mapSource = static_cast<int>((s.reg[cmd::kTextureMapMode] >> 8) & 3);
  bool reverse = s.enabled(cmd::kReverseNormals);

  if (l.through) {
    screen_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const uint8_t* v = vp + static_cast<size_t>(indices_[static_cast<size_t>(i)]) * l.size;
      ScreenVertex& o = screen_[static_cast<size_t>(i)];
      const uint8_t* p = v + l.positionOffset;
      o.x = element(p, l.positionFormat, 0, true, true);
      o.y = element(p, l.positionFormat, 1, true, true);
      o.z = element(p, l.positionFormat, 2, false, true);
      o.rhw = 1.0f;
      float c[4];
      channels(vertexColor(v, l, material), c);
      o.r = c[0], o.g = c[1], o.b = c[2], o.a = c[3];
      if (l.textureFormat) {
        o.s = element(v + l.textureOffset, l.textureFormat, 0, false, true);
        o.t = element(v + l.textureOffset, l.textureFormat, 1, false, true);
      } else {
        o.s = o.t = 0.0f;
      }
      o.q = 1.0f;
    }
    auto tri = [&](size_t i0, size_t i1, size_t i2) {
      if (rs.smooth) {
        raster_->triangle(screen_[i0], screen_[i1], screen_[i2], true);
        return;
      }
      // Flat shading takes the last vertex's colour. The first two are copied because strips and
      // fans use the entries of screen_ again for later triangles.
      ScreenVertex a = screen_[i0], b = screen_[i1];
      const ScreenVertex& c = screen_[i2];
      a.r = b.r = c.r, a.g = b.g = c.g, a.b = b.b = c.b, a.a = b.a = c.a;
      raster_->triangle(a, b, c, true);
    };
    size_t n = static_cast<size_t>(count);
    switch (type) {
      case prim::kTriangles:
        for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
      case prim::kTriangleStrip:
        for (size_t i = 0; i + 2 < n; ++i) tri(i, i + 1, i + 2);
        break;
      case prim::kTriangleFan:
        for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
      default:
        for (size_t i = 0; i + 1 < n; i += 2) raster_->sprite(screen_[i], screen_[i + 1], true);
        break;
    }
    return true;
  }

  clip_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* v = vp + static_cast<size_t>(indices_[static_cast<size_t>(i)]) * l.size;
    float pos[3], normal[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) pos[k] = element(v + l.positionOffset, l.positionFormat, k, true, false);
    if (l.normalFormat)
      for (int k = 0; k < 3; ++k) normal[k] = element(v + l.normalOffset, l.normalFormat, k, true, false);
    // Each bone transforms the original position and normal, and the weighted results are summed.
    // The weights are used as given, without scaling them to a sum of 1: two bytes of 64 weigh 0.5
    // each.
    if (l.weightFormat) {
      float p2[3] = {0, 0, 0}, n2[3] = {0, 0, 0};
      for (int w = 0; w < l.weightCount; ++w) {
        float weight = element(v + l.weightOffset, l.weightFormat, w, false, false);
        float tp[3], tn[3];
        apply34(s.bone[w], pos, tp);
        apply33(s.bone[w], normal, tn);
        for (int k = 0; k < 3; ++k) {
          p2[k] += weight * tp[k];
          n2[k] += weight * tn[k];
        }
      }
      std::memcpy(pos, p2, sizeof pos);
      std::memcpy(normal, n2, sizeof normal);
    }
    // Reversed after skinning and before the world transform, so lighting and both normal-based
    // texture mappings see the turned normal.
    if (reverse)
      for (float& c : normal) c = -c;
    float world[3], worldNormal[3], eye[3];
    apply34(s.world, pos, world);
    apply33(s.world, normal, worldNormal);
    apply34(s.view, world, eye);
    ClipVertex& o = clip_[static_cast<size_t>(i)];
    // Not yet divided by w: clipping must come first, as w can be zero or negative here.
    for (int k = 0; k < 4; ++k)
      o.v[kX + k] =
          eye[0] * s.projection[k] + eye[1] * s.projection[4 + k] + eye[2] * s.projection[8 + k] + s.projection[12 + k];

    uint32_t vc = vertexColor(v, l, material);
    float c[4];
    if (lighting) {
      light(s, world, worldNormal, vc, c);
    } else {
      channels(vc, c);
    }
    for (int k = 0; k < 4; ++k) o.v[kR + k] = c[k];

    float u = 0, tv = 0;
    if (l.textureFormat) {
      u = element(v + l.textureOffset, l.textureFormat, 0, false, false);
      tv = element(v + l.textureOffset, l.textureFormat, 1, false, false);
    }
    float stq[3] = {u, tv, 1.0f};
    // Mode 1 makes s, t and q with the texture matrix. Its source is the skinned model position
    // (0), the texture coordinates (1), the normalized normal (2) or the normal at its own length
    // (3).
    if (mapMode == 1) {
      float src[3];
      if (mapSource == 0) {
        std::memcpy(src, pos, sizeof src);
      } else if (mapSource == 1) {
        src[0] = u, src[1] = tv, src[2] = 1.0f;
      } else {
        std::memcpy(src, normal, sizeof src);
        if (mapSource == 2) normalize3(src);
      }
      apply34(s.texGen, src, stq);
    } else if (mapMode == 2) {
      float n[3] = {worldNormal[0], worldNormal[1], worldNormal[2]};
      normalize3(n);
      uint32_t shade = s.reg[cmd::kTextureShadeSources];
      for (int k = 0; k < 2; ++k) {
        int li = static_cast<int>((shade >> (8 * k)) & 3);
        float lv[3] = {s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * li)),
                       s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * li + 1)),
                       s.regFloat(static_cast<uint8_t>(cmd::kLightVector0 + 3 * li + 2))};
        normalize3(lv);
        // Maps the cosine from -1..1 to 0..1: a normal at right angles to the light gives 0.5, the
        // middle of the texture.
        stq[k] = (1.0f + dot3(n, lv)) * 0.5f;
      }
    }
    o.v[kS] = stq[0] * static_cast<float>(texW);
    o.v[kT] = stq[1] * static_cast<float>(texH);
    o.v[kQ] = stq[2];
  }

  drawTransformed(s, type, count, rs);
  return true;
}

void Geometry::drawTransformed(const GeState& s, int type, int count, const RenderState& rs) {
  size_t n = static_cast<size_t>(count);
  auto tri = [&](size_t i0, size_t i1, size_t i2, bool odd) {
    if (rs.smooth) {
      transformedTriangle(s, clip_[i0], clip_[i1], clip_[i2], odd);
      return;
    }
    ClipVertex a = clip_[i0], b = clip_[i1];
    const ClipVertex& c = clip_[i2];
    // Done before clipping, so corners made by a cut carry the flat colour as well.
    for (int k = kR; k <= kA; ++k) a.v[k] = b.v[k] = c.v[k];
    transformedTriangle(s, a, b, c, odd);
  };
  switch (type) {
    case prim::kTriangles:
      for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2, false);
      break;
    case prim::kTriangleStrip:
      // Every second triangle of a strip is wound the other way; the flag lets the culling test
      // allow for it.
      for (size_t i = 0; i + 2 < n; ++i) tri(i, i + 1, i + 2, (i & 1) != 0);
      break;
    case prim::kTriangleFan:
      for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1, false);
      break;
    default:
      for (size_t i = 0; i + 1 < n; i += 2) {
        const ClipVertex& a = clip_[i];
        const ClipVertex& b = clip_[i + 1];
        // Sprites are not clipped: one with either corner outside near or far, or without a
        // positive w, is dropped whole. The w test also protects the division in project().
        bool inside = true;
        for (const ClipVertex* c : {&a, &b})
          inside = inside && c->v[kW] > 1e-6f && c->v[kZ] + c->v[kW] >= 0.0f && c->v[kW] - c->v[kZ] >= 0.0f;
        if (inside) raster_->sprite(project(s, a), project(s, b), false);
      }
      break;
  }
}

ScreenVertex Geometry::project(const GeState& s, const ClipVertex& c) const {
  ScreenVertex o;
  // Callers must have made sure that w is positive, by clipping or by the sprite test. s, t, q and
  // the colours are handed on undivided, with rhw beside them.
  float rhw = 1.0f / c.v[kW];
  o.x = c.v[kX] * rhw * s.regFloat(cmd::kViewportScaleX) + s.regFloat(cmd::kViewportCenterX) -
        static_cast<float>(s.reg[cmd::kScreenOffsetX] & 0xFFFF);
  o.y = c.v[kY] * rhw * s.regFloat(cmd::kViewportScaleY) + s.regFloat(cmd::kViewportCenterY) -
        static_cast<float>(s.reg[cmd::kScreenOffsetY] & 0xFFFF);
  o.z = c.v[kZ] * rhw * s.regFloat(cmd::kViewportScaleZ) + s.regFloat(cmd::kViewportCenterZ);
  o.rhw = rhw;
  o.r = c.v[kR], o.g = c.v[kG], o.b = c.v[kB], o.a = c.v[kA];
  o.s = c.v[kS], o.t = c.v[kT], o.q = c.v[kQ];
  return o;
}

// Clips the triangle plane by plane in homogeneous coordinates, projects what is left, culls it as
// a whole and draws it as a fan.
void Geometry::transformedTriangle(const GeState& s, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                                   bool odd) {
  // Planes as distances that are >= 0 inside: near, far, w > 0 and a guard
  // band that keeps screen coordinates within +-16384 pixels of the centre.
  float scaleX = std::fabs(s.regFloat(cmd::kViewportScaleX)), scaleY = std::fabs(s.regFloat(cmd::kViewportScaleY));
  // With a scale of 240, gx is about 68.3, so x may reach 68.3 times w. A scale near zero yields
  // 0, which turns that pair of planes off.
  float gx = scaleX > 1e-3f ? 16384.0f / scaleX : 0.0f, gy = scaleY > 1e-3f ? 16384.0f / scaleY : 0.0f;
  auto distance = [&](const ClipVertex& p, int plane) {
    const float* v = p.v;
    switch (plane) {
      case 0: return v[kZ] + v[kW];
      case 1: return v[kW] - v[kZ];
      case 2: return v[kW] - 1e-6f;
      case 3: return gx > 0 ? gx * v[kW] - v[kX] : 1.0f;
      case 4: return gx > 0 ? gx * v[kW] + v[kX] : 1.0f;
      case 5: return gy > 0 ? gy * v[kW] - v[kY] : 1.0f;
      default: return gy > 0 ? gy * v[kW] + v[kY] : 1.0f;
    }
  };
  constexpr int kPlanes = 7;
  ClipVertex poly[kMaxPoly], next[kMaxPoly];
  poly[0] = a, poly[1] = b, poly[2] = c;
  int n = 3;
  for (int plane = 0; plane < kPlanes && n >= 3; ++plane) {
    float d[kMaxPoly];
    bool allIn = true, allOut = true;
    for (int i = 0; i < n; ++i) {
      d[i] = distance(poly[i], plane);
      if (!(d[i] == d[i])) return;  // NaN coordinates
      allIn = allIn && d[i] >= 0.0f;
      allOut = allOut && d[i] < 0.0f;
    }
    if (allOut) return;
    if (allIn) continue;
    int m = 0;
    // A pass can append two corners, one kept and one cut, so stopping at kMaxPoly - 1 keeps both
    // writes inside next.
    for (int i = 0; i < n && m < kMaxPoly - 1; ++i) {
      int j = (i + 1) % n;
      if (d[i] >= 0.0f) next[m++] = poly[i];
      if ((d[i] >= 0.0f) != (d[j] >= 0.0f)) {
        // Always from the inside vertex, so both triangles of a shared edge
        // cut it at the same point.
        const ClipVertex& in = d[i] >= 0.0f ? poly[i] : poly[j];
        const ClipVertex& out = d[i] >= 0.0f ? poly[j] : poly[i];
        float din = d[i] >= 0.0f ? d[i] : d[j], dout = d[i] >= 0.0f ? d[j] : d[i];
        // din is at least 0 and dout below 0, so the divisor is positive and t lies in 0..1:
        // distances 3 and -1 cut at t = 0.75.
        float t = din / (din - dout);
        ClipVertex& o = next[m++];
        for (int k = 0; k < 11; ++k) o.v[k] = in.v[k] + (out.v[k] - in.v[k]) * t;
      }
    }
    std::copy(next, next + m, poly);
    n = m;
  }
  if (n < 3) return;

  ScreenVertex sv[kMaxPoly];
  for (int i = 0; i < n; ++i) sv[i] = project(s, poly[i]);
  if (s.enabled(cmd::kCullEnable)) {
    // Twice the signed area, summed over the whole clipped polygon. With y downwards a clockwise
    // outline is positive: (0,0), (10,0), (0,10) gives 100. A zero area is not culled here.
    double area = 0;
    for (int i = 0; i < n; ++i) {
      const ScreenVertex& p = sv[i];
      const ScreenVertex& q = sv[(i + 1) % n];
      area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    if (odd) area = -area;
    // When the two register bits are equal, clockwise polygons are culled; when they differ,
    // counter-clockwise ones.
    bool cullCounterClockwise = ((s.reg[cmd::kCullDirection] ^ s.reg[cmd::kFrontFace]) & 1) != 0;
    if (cullCounterClockwise ? area < 0 : area > 0) return;
  }
  // Clipping keeps the polygon convex, so a fan from its first corner covers it: five corners give
  // three triangles.
  for (int i = 1; i + 1 < n; ++i) raster_->triangle(sv[0], sv[i], sv[i + 1], false);
}

}  // namespace hh::ge

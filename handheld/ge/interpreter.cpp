#include "handheld/ge/interpreter.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "handheld/ge/record.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

enum Kind : uint8_t { kUnknown, kPlain, kRender, kTexture };

constexpr std::array<uint8_t, 256> makeKinds() {
  std::array<uint8_t, 256> k{};
  auto set = [&](int from, int to, uint8_t kind) {
    for (int c = from; c <= to; ++c) k[static_cast<size_t>(c)] = kind;
  };
  set(cmd::kVertexAddress, cmd::kIndexAddress, kPlain);
  set(cmd::kPrimitive, cmd::kPrimitive, kPlain);
  set(cmd::kJump, cmd::kJump, kPlain);
  set(cmd::kCall, cmd::kEnd, kPlain);
  set(cmd::kBase, cmd::kBase, kPlain);
  set(cmd::kVertexType, cmd::kVertexType, kPlain);
  set(cmd::kRegionStart, cmd::kRegionEnd, kRender);
  set(cmd::kLightingEnable, cmd::kLogicOpEnable, kRender);
  set(cmd::kBoneMatrixNumber, cmd::kBoneMatrixData, kPlain);
  set(cmd::kPatchFacing, cmd::kPatchFacing, kPlain);
  set(cmd::kWorldMatrixNumber, cmd::kViewportCenterZ, kPlain);
  set(cmd::kScreenOffsetX, cmd::kFrontFace, kPlain);
  set(cmd::kShadeModel, cmd::kShadeModel, kRender);
  set(cmd::kReverseNormals, cmd::kReverseNormals, kPlain);
  set(cmd::kMaterialSources, cmd::kMaterialSources, kPlain);
  set(cmd::kMaterialAmbient, cmd::kMaterialAlpha, kPlain);
  set(cmd::kSpecularPower, cmd::kLightType0 + 3, kPlain);
  set(cmd::kLightVector0, cmd::kLightVector0 + 11, kPlain);
  set(cmd::kLightAttenuation0, cmd::kLightAttenuation0 + 11, kPlain);
  set(cmd::kLightAmbient0, cmd::kLightSpecular0 + 9, kPlain);
  set(cmd::kCullDirection, cmd::kCullDirection, kPlain);
  set(cmd::kFrameBuffer, cmd::kDepthBufferWidth, kRender);
  set(cmd::kTextureAddress0, cmd::kTextureBufferWidth0 + 7, kTexture);
  set(cmd::kPaletteAddress, cmd::kPaletteAddressHigh, kTexture);
  set(cmd::kTextureSize0, cmd::kTextureSize0 + 7, kTexture);
  set(cmd::kTextureMapMode, cmd::kTextureShadeSources, kPlain);
  set(cmd::kTextureMode, cmd::kTextureEnvColor, kTexture);
  set(cmd::kTextureFlush, cmd::kTextureSync, kPlain);
  set(cmd::kFrameBufferFormat, cmd::kDepthRangeMax, kRender);
  set(cmd::kAlphaTest, cmd::kAlphaTest, kRender);
  set(cmd::kDepthFunction, cmd::kDitherRow0 + 3, kRender);
  set(cmd::kDepthMask, cmd::kDepthMask, kRender);
  set(cmd::kSkip, cmd::kSkip, kPlain);
  return k;
}

constexpr std::array<uint8_t, 256> kKinds = makeKinds();

const char* problemText(Problem p) {
  switch (p) {
    case Problem::kFrameBuffer: return "frame buffer outside video memory";
    case Problem::kDepthBuffer: return "depth buffer outside video memory";
    case Problem::kNoDepthBuffer: return "depth used without a depth buffer";
    case Problem::kTexture: return "texture outside memory or of a bad size";
    case Problem::kTextureFormat: return "texture format not drawn";
    case Problem::kPalette: return "palette load outside memory";
    case Problem::kVertices: return "vertices or indices outside memory";
    case Problem::kVertexType: return "vertex type not drawn";
    case Problem::kPrimitiveType: return "points and lines are not drawn";
    default: return "fault";
  }
}

enum Note { kNoteAddress, kNoteTooLong, kNoteDepth };

void storeMatrix(float* m, uint32_t& index, uint32_t size, uint32_t argument) {
  if (index < size) m[index] = argFloat(argument);
  ++index;
}

}  // namespace

Interpreter::Interpreter() { reset(); }

void Interpreter::configure(const RasterConfig& config) {
  config_ = config;
  fast_.setThreads(config.threads);
  raster_ = config.reference ? static_cast<RasterizerBase*>(&reference_) : &fast_;
  geometry_.setRasterizer(raster_);
  // The reference's states hold more than the fast path's.
  state_.renderDirty = state_.textureDirty = true;
  renderFresh_ = textureFresh_ = true;
}

void Interpreter::splitRows(void (*rows)(void*, int, int), void* context, int screenRows) {
  if (raster_ == &fast_) {
    fast_.splitRows(rows, context, screenRows);
  } else {
    rows(context, 0, screenRows);
  }
}

void Interpreter::reset() {
  state_.reset();
  stats_ = Stats{};
  unknownLogged_.reset();
  problemLogged_.reset();
  noteLogged_.reset();
}

void Interpreter::report(Problem p) {
  ++stats_.skipped;
  size_t i = static_cast<size_t>(p);
  if (problemLogged_.test(i)) return;
  problemLogged_.set(i);
  std::fprintf(stderr, "ge: %s, primitive skipped\n", problemText(p));
}

void Interpreter::note(int kind, const char* text, uint32_t value) {
  if (noteLogged_.test(static_cast<size_t>(kind))) return;
  noteLogged_.set(static_cast<size_t>(kind));
  std::fprintf(stderr, text, value);
}

RunResult Interpreter::run(uint32_t address) {
  RunResult result = runList(address);
  raster_->finish();
  return result;
}

RunResult Interpreter::runList(uint32_t address) {
  ++stats_.lists;
  // The arena may have been made anew since the last list.
  state_.renderDirty = state_.textureDirty = true;
  GeState& s = state_;
  uint32_t pc = address & ~0x40000000u & ~3u;
  uint32_t stack[kMaxCallDepth];
  int depth = 0;
  RunResult result;
  const uint8_t* base = mem::base();
  uint32_t size = mem::arenaSize();
  auto target = [&](uint32_t arg) { return ((s.base << 24) | (arg & 0xFFFFFF)) & ~0x40000000u; };

  for (;;) {
    if (result.commands >= kMaxCommandsPerList) {
      note(kNoteTooLong, "ge: list stopped after %u commands\n", kMaxCommandsPerList);
      result.end = ListEnd::kTooLong;
      break;
    }
    if (pc > size - 4 || size < 4) {
      note(kNoteAddress, "ge: list runs outside memory at 0x%08x\n", pc);
      result.end = ListEnd::kAddress;
      break;
    }
    uint32_t w;
    std::memcpy(&w, base + pc, 4);
    record::read(pc, 4);
    pc += 4;
    ++result.commands;
    uint8_t c = static_cast<uint8_t>(w >> 24);
    uint32_t arg = w & 0xFFFFFF;
    uint8_t kind = kKinds[c];
    if (kind == kUnknown) {
      if (!unknownLogged_.test(c)) {
        unknownLogged_.set(c);
        std::fprintf(stderr, "ge: unknown command 0x%02x\n", c);
      }
      continue;
    }
    s.reg[c] = arg;
    if (kind == kRender) s.renderDirty = true;
    if (kind == kTexture) s.textureDirty = true;
    switch (c) {
      case cmd::kVertexAddress: s.vertexAddress = target(arg); break;
      case cmd::kIndexAddress: s.indexAddress = target(arg); break;
      case cmd::kPrimitive: primitive(arg); break;
      case cmd::kJump: pc = target(arg) & ~3u; break;
      case cmd::kCall:
        if (depth >= kMaxCallDepth) {
          note(kNoteDepth, "ge: calls nested deeper than %u, call skipped\n", kMaxCallDepth);
          break;
        }
        stack[depth++] = pc;
        pc = target(arg) & ~3u;
        break;
      case cmd::kReturn:
        if (depth == 0) {
          result.end = ListEnd::kReturn;
          stats_.commands += result.commands;
          return result;
        }
        pc = stack[--depth];
        break;
      case cmd::kEnd:
        result.end = ListEnd::kEnd;
        stats_.commands += result.commands;
        return result;
      case cmd::kBase: s.base = (arg >> 16) & 0xFF; break;
      case cmd::kBoneMatrixNumber: s.boneIndex = arg; break;
      case cmd::kBoneMatrixData: storeMatrix(&s.bone[0][0], s.boneIndex, 96, arg); break;
      case cmd::kWorldMatrixNumber: s.worldIndex = arg; break;
      case cmd::kWorldMatrixData: storeMatrix(s.world, s.worldIndex, 12, arg); break;
      case cmd::kViewMatrixNumber: s.viewIndex = arg; break;
      case cmd::kViewMatrixData: storeMatrix(s.view, s.viewIndex, 12, arg); break;
      case cmd::kProjectionMatrixNumber: s.projectionIndex = arg; break;
      case cmd::kProjectionMatrixData: storeMatrix(s.projection, s.projectionIndex, 16, arg); break;
      case cmd::kTexGenMatrixNumber: s.texGenIndex = arg; break;
      case cmd::kTexGenMatrixData: storeMatrix(s.texGen, s.texGenIndex, 12, arg); break;
      case cmd::kPaletteLoad:
        raster_->aboutToRead(paletteAddress(s), std::min<uint32_t>(arg & 0x3F, 32) * 32);
        if (!loadPalette(s, arg)) report(Problem::kPalette);
        break;
      default: break;
    }
  }
  stats_.commands += result.commands;
  return result;
}

void Interpreter::primitive(uint32_t argument) {
  int type = static_cast<int>((argument >> 16) & 7);
  int count = static_cast<int>(argument & 0xFFFF);
  GeState& s = state_;
  if (s.renderDirty) {
    buildRenderState(s, render_);
    s.renderDirty = false;
    renderFresh_ = true;
  }
  if (!render_.valid) {
    report(render_.problem);
    return;
  }
  if (render_.textured) {
    if (s.textureDirty) {
      buildTextureState(s, texture_, !config_.reference);
      s.textureDirty = false;
      textureFresh_ = true;
    }
    if (!texture_.valid) {
      report(texture_.problem);
      return;
    }
  }
  raster_->setState(&render_, &texture_, renderFresh_, textureFresh_ && render_.textured);
  renderFresh_ = false;
  if (render_.textured) textureFresh_ = false;
  Problem p;
  uint64_t before = raster_->fragments();
  if (!geometry_.draw(s, type, count, render_, p)) {
    report(p);
    return;
  }
  ++stats_.primitives;
  stats_.fragments += raster_->fragments() - before;
}

Stats Interpreter::stats() const { return stats_; }

}  // namespace hh::ge

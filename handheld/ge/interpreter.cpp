// The command interpreter that walks display lists and keeps the registers.
#include "handheld/ge/interpreter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "handheld/ge/record.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

// What a command word does besides storing its argument: the parts of the
// snapshots it dirties when the argument changes (kDirty...), or kAction for
// words with an effect of their own; kUnknown for those not known.
constexpr uint8_t kAction = 0x40, kUnknown = 0x80;
// These bits have to stay below kAction, since runWords takes any kind under that value for a
// plain register.
constexpr uint8_t kRender = kDirtyRender, kLevels = kDirtyLevels, kClut = kDirtyClut, kSampler = kDirtySampler;

// Starts with every command unknown and then fills in ranges. Later calls overwrite earlier ones,
// so a wide range comes first and its exceptions after it, as with the matrix words inside the
// range up to the viewport centre. Kind 0 marks registers that are stored without making a
// snapshot stale.
constexpr std::array<uint8_t, 256> makeKinds() {
  std::array<uint8_t, 256> k{};
  for (auto& v : k) v = kUnknown;
  auto set = [&](int from, int to, uint8_t kind) {
    for (int c = from; c <= to; ++c) k[static_cast<size_t>(c)] = kind;
  };
  set(cmd::kVertexAddress, cmd::kIndexAddress, kAction);
  set(cmd::kPrimitive, cmd::kPrimitive, kAction);
  set(cmd::kJump, cmd::kJump, kAction);
  set(cmd::kCall, cmd::kEnd, kAction);
  set(cmd::kBase, cmd::kBase, 0);
  set(cmd::kVertexType, cmd::kVertexType, 0);
  set(cmd::kRegionStart, cmd::kRegionEnd, kRender);
  set(cmd::kLightingEnable, cmd::kLogicOpEnable, kRender);
  set(cmd::kBoneMatrixNumber, cmd::kBoneMatrixData, kAction);
  set(cmd::kPatchFacing, cmd::kPatchFacing, 0);
  set(cmd::kWorldMatrixNumber, cmd::kViewportCenterZ, 0);
  set(cmd::kWorldMatrixNumber, cmd::kTexGenMatrixData, kAction);
  set(cmd::kScreenOffsetX, cmd::kFrontFace, 0);
  set(cmd::kShadeModel, cmd::kShadeModel, kRender);
  set(cmd::kReverseNormals, cmd::kReverseNormals, 0);
  set(cmd::kMaterialSources, cmd::kMaterialSources, 0);
  set(cmd::kMaterialAmbient, cmd::kMaterialAlpha, 0);
  set(cmd::kSpecularPower, cmd::kLightType0 + 3, 0);
  set(cmd::kLightVector0, cmd::kLightVector0 + 11, 0);
  set(cmd::kLightAttenuation0, cmd::kLightAttenuation0 + 11, 0);
  set(cmd::kLightAmbient0, cmd::kLightSpecular0 + 9, 0);
  set(cmd::kCullDirection, cmd::kCullDirection, 0);
  set(cmd::kFrameBuffer, cmd::kDepthBufferWidth, kRender);
  set(cmd::kTextureAddress0, cmd::kTextureBufferWidth0 + 7, kLevels);
  // Read at a palette load only.
  set(cmd::kPaletteAddress, cmd::kPaletteAddressHigh, 0);
  set(cmd::kTextureSize0, cmd::kTextureSize0 + 7, kLevels);
  set(cmd::kTextureMapMode, cmd::kTextureShadeSources, 0);
  set(cmd::kTextureMode, cmd::kTextureMode, kLevels);
  set(cmd::kTextureFormat, cmd::kTextureFormat, kLevels | kClut);
  set(cmd::kPaletteLoad, cmd::kPaletteLoad, kAction);
  set(cmd::kPaletteFormat, cmd::kPaletteFormat, kClut);
  set(cmd::kTextureFilter, cmd::kTextureEnvColor, kSampler);
  set(cmd::kTextureFlush, cmd::kTextureSync, 0);
  set(cmd::kFrameBufferFormat, cmd::kDepthRangeMax, kRender);
  set(cmd::kAlphaTest, cmd::kAlphaTest, kRender);
  set(cmd::kDepthFunction, cmd::kDitherRow0 + 3, kRender);
  set(cmd::kDepthMask, cmd::kDepthMask, kRender);
  set(cmd::kSkip, cmd::kSkip, 0);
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

// Each value is a bit in noteLogged_, so a kind of note is printed once until reset().
enum Note { kNoteAddress, kNoteTooLong, kNoteDepth };

// The index moves on even past the end, so surplus words are ignored rather than wrapping round.
// With size 12 and index 10, three words fill 10 and 11, drop the third and leave 13; a number
// word must set the index before the next upload.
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
  // Geometry holds its own pointer to the rasterizer, so both must change together.
  geometry_.setRasterizer(raster_);
  // The reference's states hold more than the fast path's.
  state_.dirty = kDirtyAll;
  // The rasterizer just chosen may not have seen the current snapshots, so the next setState has
  // to present them as new.
  renderFresh_ = textureFresh_ = true;
}

void Interpreter::splitRows(void (*rows)(void*, int, int), void* context, int screenRows) {
  if (raster_ == &fast_) {
    fast_.splitRows(rows, context, screenRows);
  } else {
    // The reference rasterizer offers no split, so the caller's thread does all rows in one call.
    rows(context, 0, screenRows);
  }
}

// Registers, counters and the once-only log marks start over; the configuration and the chosen
// rasterizer stay.
void Interpreter::reset() {
  state_.reset();
  stats_ = Stats{};
  unknownLogged_.reset();
  problemLogged_.reset();
  noteLogged_.reset();
}

// Counts every failure but prints each kind once until reset(). A failed palette load passes
// through here too and adds to the skipped count.
void Interpreter::report(Problem p) {
  ++stats_.skipped;
  size_t i = static_cast<size_t>(p);
  if (problemLogged_.test(i)) return;
  problemLogged_.set(i);
  std::fprintf(stderr, "ge: %s, primitive skipped\n", problemText(p));
}

// The text is used as the printf format, so it must be a constant string with one conversion for
// an unsigned value.
void Interpreter::note(int kind, const char* text, uint32_t value) {
  if (noteLogged_.test(static_cast<size_t>(kind))) return;
  noteLogged_.set(static_cast<size_t>(kind));
  std::fprintf(stderr, text, value);
}

RunResult Interpreter::run(uint32_t address) {
  RunResult result = runList(address);
  // Called however the list ended, before control returns to code that may read the frame buffer
  // or write to it directly.
  raster_->finish();
  return result;
}

RunResult Interpreter::runList(uint32_t address) {
  ++stats_.lists;
  // The arena may have been made anew since the last list.
  state_.dirty = kDirtyAll;
  arena_ = mem::view();
  // Recording is chosen once for the whole list, so the ordinary loop carries no test for it on
  // each word.
  RunResult result = record::gActive ? runWords<true>(address) : runWords<false>(address);
  stats_.commands += result.commands;
  return result;
}

template <bool Recording>
RunResult Interpreter::runWords(uint32_t address) {
  GeState& s = state_;
  // Below 2^32 always: 64 bits only spare the loop its widening.
  uint64_t pc = address & ~0x40000000u & ~3u;
  // Return addresses belong to this run alone; nothing is left on the stack for the next list.
  uint32_t stack[kMaxCallDepth];
  int depth = 0;
  RunResult result;
  const uint8_t* base = arena_.base;
  const uint32_t size = arena_.size;
  // Uses the base register as it stands at this word. A later base word does not move an address
  // already worked out.
  auto target = [&](uint32_t arg) { return arenaAddress(arg, s.reg[cmd::kBase]); };
  // Words are read while pc is below the end of the last whole word of the
  // arena and the count of commands below its limit: one bound for both,
  // found anew whenever pc goes elsewhere than to the next word. The words
  // from `from` to pc are counted only then.
  const uint64_t arenaEnd = size >= 4 ? uint64_t{size} - 3 : 0;
  // arenaEnd lies just past the start of the last whole word. For 18 bytes it is 15: the word at
  // 12 is read, while one at 16 would need bytes up to 20.
  uint64_t stop = 0;
  uint32_t n = 0;
  uint64_t from = pc;
  // Adds the words walked in a straight line since the last change of place: from 0x100 to 0x110
  // makes four.
  auto count = [&] {
    n += static_cast<uint32_t>((pc - from) / 4);
    from = pc;
  };
  // Has to count before pc moves, or the words just walked would be lost. The new stop also limits
  // the straight run to the commands left: ten left at 0x1000 put it at 0x1028, unless the arena
  // ends sooner.
  auto go = [&](uint32_t to) {
    count();
    pc = from = to;
    stop = std::min(arenaEnd, pc + 4 * uint64_t{kMaxCommandsPerList - n});
  };
  // Sets the first stop; nothing has been walked yet, so the count stays 0.
  go(static_cast<uint32_t>(pc));

  for (;;) {
    if (pc >= stop) {
      count();
      // One bound stood for two limits, so the reason is sorted out here. When both are met at
      // once, the command limit is the one reported.
      if (n >= kMaxCommandsPerList) {
        note(kNoteTooLong, "ge: list stopped after %u commands\n", kMaxCommandsPerList);
        result.end = ListEnd::kTooLong;
      } else {
        note(kNoteAddress, "ge: list runs outside memory at 0x%08x\n", static_cast<uint32_t>(pc));
        result.end = ListEnd::kAddress;
      }
      break;
    }
    uint32_t w;
    std::memcpy(&w, base + pc, 4);
    if constexpr (Recording) record::noteRange(static_cast<uint32_t>(pc), 4);
    pc += 4;
    size_t c = w >> 24;
    uint32_t arg = w & 0xFFFFFF;
    uint8_t kind = kKinds[c];
    if (kind < kAction) {
      // A register alone: what it feeds is decoded again only if it changed.
      if (s.reg[c] != arg) {
        s.reg[c] = arg;
        s.dirty |= kind;
      }
      continue;
    }
    // The argument is not stored, and the list carries on with the next word.
    if (kind & kUnknown) {
      if (!unknownLogged_.test(c)) {
        unknownLogged_.set(c);
        std::fprintf(stderr, "ge: unknown command 0x%02x\n", static_cast<unsigned>(c));
      }
      continue;
    }
    // These words act each time, changed or not: the same primitive word twice draws twice.
    s.reg[c] = arg;
    switch (c) {
      case cmd::kVertexAddress: s.vertexAddress = target(arg); break;
      case cmd::kIndexAddress: s.indexAddress = target(arg); break;
      case cmd::kPrimitive: primitive(arg); break;
      // A target is rounded down to a word boundary, which keeps pc a multiple of 4.
      case cmd::kJump: go(target(arg) & ~3u); break;
      case cmd::kCall:
        // Beyond the limit the call is passed over and the list goes on behind it, so the stack
        // array is never overrun.
        if (depth >= kMaxCallDepth) {
          note(kNoteDepth, "ge: calls nested deeper than %u, call skipped\n", kMaxCallDepth);
          break;
        }
        // pc is already past the call word, so the return resumes at the command after it.
        stack[depth++] = static_cast<uint32_t>(pc);
        go(target(arg) & ~3u);
        break;
      case cmd::kReturn:
        // A return with no call pending ends the run, as when a call list is run by itself.
        if (depth == 0) {
          count();
          result.end = ListEnd::kReturn;
          result.commands = n;
          return result;
        }
        go(stack[--depth]);
        break;
      case cmd::kEnd:
        count();
        result.end = ListEnd::kEnd;
        result.commands = n;
        return result;
      case cmd::kBoneMatrixNumber: s.boneIndex = arg; break;
      // The bone matrices are filled as one run of 96 floats, so an upload can start at any
      // element and cross from one bone to the next.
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
        // The low six bits count blocks of 32 bytes, at most 32 of them: 8 means 256 bytes, and
        // the largest load is 1024. The rasterizer is told before the bytes are read, so the order
        // of these two lines matters.
        raster_->aboutToRead(paletteAddress(s), std::min<uint32_t>(arg & 0x3F, 32) * 32);
        if (!loadPalette(arena_, s, arg)) report(Problem::kPalette);
        break;
      default: break;
    }
  }
  result.commands = n;
  return result;
}

// Brings the stale snapshots up to date, gives them to the rasterizer and lets the geometry stage
// draw. A fault at any step reports the primitive and gives it up, and the list continues.
void Interpreter::primitive(uint32_t argument) {
  int type = static_cast<int>((argument >> 16) & 7);
  int count = static_cast<int>(argument & 0xFFFF);
  GeState& s = state_;
  if (s.dirty & kDirtyRender) {
    buildRenderState(s, render_);
    // Cleared even if the result is invalid: later primitives are then refused by the kept
    // problem, without decoding again, until a register changes or a new list begins.
    s.dirty &= ~kDirtyRender;
    renderFresh_ = true;
  }
  if (!render_.valid) {
    report(render_.problem);
    return;
  }
  if (render_.textured) {
    // Untextured primitives skip this and leave the texture bits set, so the work waits for the
    // first primitive that needs it.
    if (s.dirty & kDirtyTexture) {
      buildTextureState(arena_, s, texture_, !config_.reference, s.dirty & kDirtyTexture);
      s.dirty &= ~kDirtyTexture;
      textureFresh_ = true;
    }
    if (!texture_.valid) {
      report(texture_.problem);
      return;
    }
  }
  // The fresh flags are cleared only after this call. If a bad texture returned early above, a new
  // render state stays marked and is still announced with the next primitive that gets here.
  raster_->setState(&render_, &texture_, renderFresh_, textureFresh_ && render_.textured);
  renderFresh_ = false;
  // An untextured primitive did not announce the texture, so its flag must survive until a
  // textured one does.
  if (render_.textured) textureFresh_ = false;
  Problem p;
  // The rasterizer's counter runs on from primitive to primitive, so the difference across the
  // draw is what gets added.
  uint64_t before = raster_->fragments();
  if (!geometry_.draw(arena_, s, type, count, render_, p)) {
    report(p);
    return;
  }
  ++stats_.primitives;
  stats_.fragments += raster_->fragments() - before;
}

Stats Interpreter::stats() const { return stats_; }

}  // namespace hh::ge

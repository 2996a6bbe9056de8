// The command interpreter: walks a display list in the arena, keeps the
// registers and hands primitives to the vertex stage.
#pragma once
#include <bitset>
#include <cstdint>

#include "handheld/ge/fast.h"
#include "handheld/ge/geometry.h"
#include "handheld/ge/raster.h"
#include "handheld/ge/state.h"
#include "handheld/memory/memory.h"

namespace hh::ge {

// Bounds that keep a broken list from hanging or overflowing the stack.
constexpr int kMaxCallDepth = 8;
constexpr uint32_t kMaxCommandsPerList = 1u << 22;

// How primitives are rasterized. The reference draws pixel by pixel and is
// the oracle the fast path is checked against; both give the same bytes. The
// fast path may split the screen into `threads` bands of rows drawn side by
// side, each band drawing every primitive in list order, so the bytes do not
// depend on the count either. Its workers are host threads, not handheld
// ones: a list still runs to its end before it returns.
constexpr int kMaxRasterThreads = 16;
struct RasterConfig {
  bool reference = false;
  int threads = 1;  // 1 .. kMaxRasterThreads
};

enum class ListEnd {
  kEnd,      // its end word
  kReturn,   // a return with no call pending
  kAddress,  // ran off the arena
  kTooLong,  // kMaxCommandsPerList commands
};

struct RunResult {
  ListEnd end = ListEnd::kEnd;
  uint32_t commands = 0;
};

struct Stats {
  uint64_t lists = 0;
  uint64_t commands = 0;
  uint64_t primitives = 0;  // primitive words drawn
  uint64_t skipped = 0;     // primitive words not drawn for a fault
  uint64_t fragments = 0;
};

class Interpreter {
 public:
  Interpreter();
  void reset();
  RunResult run(uint32_t address);
  Stats stats() const;
  const GeState& state() const { return state_; }
  void setState(const GeState& s) { state_ = s; }
  // The rasterizer drawing from now on; see hh::ge::RasterConfig.
  void configure(const RasterConfig& config);
  RasterConfig config() const { return config_; }
  // Rows of a picture made on the fast path's bands, or on this thread.
  void splitRows(void (*rows)(void*, int, int), void* context, int screenRows);

 private:
  RunResult runList(uint32_t address);
  // The list's words, each noted for the recorder when Recording.
  template <bool Recording>
  RunResult runWords(uint32_t address);
  void primitive(uint32_t argument);
  void report(Problem p);
  void note(int kind, const char* text, uint32_t value);

  GeState state_;
  hh::mem::View arena_;  // as the list running found it
  RenderState render_;
  TextureState texture_;
  Rasterizer reference_;
  FastRasterizer fast_;
  RasterizerBase* raster_ = &fast_;
  RasterConfig config_;
  bool renderFresh_ = true, textureFresh_ = true;  // not yet handed to raster_
  Geometry geometry_{raster_};
  Stats stats_;
  std::bitset<256> unknownLogged_;
  std::bitset<static_cast<size_t>(Problem::kCount)> problemLogged_;
  std::bitset<8> noteLogged_;
};

}  // namespace hh::ge

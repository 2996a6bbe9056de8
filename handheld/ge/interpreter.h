// The command interpreter: walks a display list in the arena, keeps the
// registers and hands primitives to the vertex stage.
#pragma once
#include <bitset>
#include <cstdint>

#include "handheld/ge/geometry.h"
#include "handheld/ge/raster.h"
#include "handheld/ge/state.h"

namespace hh::ge {

// Bounds that keep a broken list from hanging or overflowing the stack.
constexpr int kMaxCallDepth = 8;
constexpr uint32_t kMaxCommandsPerList = 1u << 22;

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

 private:
  void primitive(uint32_t argument);
  void report(Problem p);
  void note(int kind, const char* text, uint32_t value);

  GeState state_;
  RenderState render_;
  TextureState texture_;
  Rasterizer raster_;
  Geometry geometry_{raster_};
  Stats stats_;
  std::bitset<256> unknownLogged_;
  std::bitset<static_cast<size_t>(Problem::kCount)> problemLogged_;
  std::bitset<8> noteLogged_;
};

}  // namespace hh::ge

// A frame of the real program as the GE saw it: the lists run for one flip,
// the registers and video memory they started from and every other byte they
// read, kept in a file so that the frame can be drawn again without the
// program (bench_ge's recorded frame of the mode menu).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "handheld/ge/state.h"

namespace hh::ge {

// Records the lists run after flip `flip - 1` and before flip `flip` (the
// display's count) and writes them to path once they are over: when the next
// list runs, or at finishCapture. Replaces an earlier request.
void captureFlip(uint64_t flip, const std::string& path);
// Writes a recording still pending (a program that ends at that flip). False,
// with a line on stderr, when a requested frame could not be written.
bool finishCapture();

struct RecordedFrame {
  struct Chunk {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
  };
  struct Run {
    uint32_t address = 0;
    std::vector<Chunk> chunks;  // outside video memory, as this list read them
  };
  uint32_t heapSize = 0;
  GeState state{};            // before the first list
  std::vector<uint8_t> vram;  // before the first list, kVramSize bytes
  std::vector<Run> runs;
  uint64_t vramHash = 0;  // after the last list
};

bool loadRecordedFrame(const std::string& path, RecordedFrame& out, std::string& error);
// A fresh arena of the frame's size holding its memory and video memory.
// False when the file's addresses do not fit the arena.
bool installRecordedFrame(const RecordedFrame& frame);
// Draws the frame again: the registers as they were, then its lists, each
// with the memory it read.
void replayRecordedFrame(const RecordedFrame& frame);
// FNV-1a of the whole of video memory.
uint64_t vramHash();

}  // namespace hh::ge

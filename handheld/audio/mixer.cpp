// The 44.1 kHz stereo mixer behind the output channels.
#include "handheld/audio/mixer.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "handheld/host/host.h"

namespace hh::audio {
namespace {

// Queues timed stereo blocks for each channel and, when flushed, sums them into 16-bit chunks for
// the host. The mixer's position is the first frame not yet sent: submitted frames before it are
// dropped, and flushing moves it forward, with silence where no channel has a block. Each queue
// stays in start order without overlaps, and mixing relies on that.
struct Block {
  uint64_t start;
  std::vector<int32_t> samples;  // interleaved stereo
  uint64_t end() const { return start + samples.size() / 2; }
};

// Silence of any length goes to the host in pieces of this many frames.
constexpr uint64_t kChunkFrames = 4096;

struct Mixer {
  std::mutex lock;
  uint64_t position = 0;
  std::deque<Block> channels[kMixerChannels];
  std::vector<int32_t> sum;
  std::vector<int16_t> out;
};

Mixer& mixer() {
  static Mixer m;
  return m;
}

void mixChunk(Mixer& m, uint64_t from, uint64_t to) {
  size_t frames = static_cast<size_t>(to - from);
  m.sum.assign(frames * 2, 0);
  for (auto& queue : m.channels) {
    for (const Block& b : queue) {
      // Blocks are in start order, so the rest of this queue starts later still.
      if (b.start >= to) break;
      uint64_t a = std::max(b.start, from);
      uint64_t e = std::min(b.end(), to);
      for (uint64_t f = a; f < e; ++f) {
        size_t src = static_cast<size_t>(f - b.start) * 2;
        size_t dst = static_cast<size_t>(f - from) * 2;
        // Clamping waits until all channels are added, so that opposite signs can cancel: 40000
        // and -10000 give 30000.
        m.sum[dst] += b.samples[src];
        m.sum[dst + 1] += b.samples[src + 1];
      }
    }
    while (!queue.empty() && queue.front().end() <= to) queue.pop_front();
  }
  m.out.resize(frames * 2);
  for (size_t i = 0; i < frames * 2; ++i) m.out[i] = static_cast<int16_t>(std::clamp(m.sum[i], -32768, 32767));
  hh::host::backend().queueAudio(m.out.data(), frames);
}

void flushLocked(Mixer& m, uint64_t upto) {
  while (m.position < upto) {
    // Flushing from 0 to 10000 sends 4096, 4096 and 1808 frames.
    uint64_t to = std::min(upto, m.position + kChunkFrames);
    mixChunk(m, m.position, to);
    m.position = to;
  }
}

}  // namespace

void mixerReset(uint64_t startFrame) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  for (auto& queue : m.channels) queue.clear();
  m.position = startFrame;
}

void mixerSubmit(int channel, uint64_t startFrame, const int32_t* stereo, size_t frames) {
  if (channel < 0 || channel >= kMixerChannels || !stereo || frames == 0) return;
  Mixer& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // A late block loses the frames already sent: starting at 100 with the position at 150 it skips
  // 50, and with 50 frames or fewer it is dropped.
  uint64_t skip = startFrame < m.position ? m.position - startFrame : 0;
  if (skip >= frames) return;
  Block b;
  b.start = startFrame + skip;
  b.samples.assign(stereo + skip * 2, stereo + frames * 2);
  auto& queue = m.channels[channel];
  // A channel's blocks follow one another; an overlapping block replaces the
  // part of the queue it covers so that the sum never counts a frame twice.
  while (!queue.empty() && queue.back().end() > b.start) {
    Block& last = queue.back();
    if (last.start >= b.start) {
      queue.pop_back();
    } else {
      // Cuts the older block to end exactly where the new one starts, which also ends the loop: a
      // block from 100 to 300 met by a start of 250 keeps 150 frames.
      last.samples.resize(static_cast<size_t>(b.start - last.start) * 2);
    }
  }
  queue.push_back(std::move(b));
}

void mixerFlush(uint64_t uptoFrame) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  flushLocked(m, uptoFrame);
}

void mixerFlushAll() {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // The last block of a queue also ends last, so looking at the backs is enough.
  uint64_t end = m.position;
  for (auto& queue : m.channels)
    if (!queue.empty()) end = std::max(end, queue.back().end());
  flushLocked(m, end);
}

uint64_t mixerPosition() {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.position;
}

}  // namespace hh::audio

// Writing WAV files.
#include "tools/mkdisc/lib/wav.h"

#include <stdexcept>

namespace mkdisc {
namespace {

// Builds a RIFF file in memory from little-endian pieces. writeWav checks the sound, fills the
// format chunk, gathers all chunks in a body and only then writes the outer header, whose size
// field needs the finished body. wavDataOffset repeats that layout as arithmetic, so the two must
// change together.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putId(std::vector<uint8_t>& out, const std::string& id) {
  if (id.size() != 4) throw std::invalid_argument("a chunk id has four characters: " + id);
  out.insert(out.end(), id.begin(), id.end());
}

// No pad byte after an odd-sized chunk: the engine's reader steps over
// exactly the size a chunk gives.
void putChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body) {
  putId(out, id);
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  return out;
}

size_t wavDataOffset(const WavSound& sound) {
  // RIFF header with the WAVE id, then the format chunk's header and its 16 bytes. With the data
  // chunk's own header that makes 44; an extra chunk of 10 bytes moves it to 62.
  size_t offset = 12 + 8 + 16;
  for (const auto& chunk : sound.extraChunks) offset += 8 + chunk.second.size();
  return offset + 8;
}

std::vector<uint8_t> writeWav(const WavSound& sound) {
  if (sound.bits != 8 && sound.bits != 16) throw std::invalid_argument("WAV bits must be 8 or 16");
  if (sound.channels != 1 && sound.channels != 2) throw std::invalid_argument("WAV channels must be 1 or 2");
  if (sound.rate < 1 || sound.rate > 65535) throw std::invalid_argument("WAV rate must be 1 to 65,535 Hz");
  // Bytes of one sample for every channel: 16-bit stereo gives 4. The checks above keep this from
  // being zero, which the remainder below relies on.
  const uint32_t frameBytes = static_cast<uint32_t>(sound.bits / 8 * sound.channels);
  if (sound.data.size() % frameBytes) throw std::invalid_argument("WAV data must be whole frames");

  std::vector<uint8_t> fmt;
  put16(fmt, 1);  // PCM
  put16(fmt, static_cast<uint32_t>(sound.channels));
  put32(fmt, static_cast<uint32_t>(sound.rate));
  put32(fmt, static_cast<uint32_t>(sound.rate) * frameBytes);
  put16(fmt, frameBytes);
  put16(fmt, static_cast<uint32_t>(sound.bits));

  std::vector<uint8_t> body;
  putId(body, "WAVE");
  putChunk(body, "fmt ", fmt);
  for (const auto& [id, bytes] : sound.extraChunks) putChunk(body, id, bytes);
  putChunk(body, "data", sound.data);

  std::vector<uint8_t> out;
  putId(out, "RIFF");
  // The body already holds the WAVE id, so this size is the file's length less the 8 bytes of id
  // and size.
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace mkdisc

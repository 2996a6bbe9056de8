// Writing PCM and ATRAC3plus music tracks.
#include "tools/mkdisc/lib/music.h"

#include <stdexcept>
#include <string>

namespace mkdisc {
namespace {

// Wraps PCM samples or ready-made ATRAC3plus frames in a RIFF WAVE container. Both writers check
// their input, build the chunk bodies as separate byte vectors, get a loop body from smplChunk if
// the loop is enabled, and hand them to riff, which fixes the chunk order and fills in the sizes.
// musicDataOffset works out the start of the data on its own, so it must change together with any
// chunk's size or place.
constexpr int kRate = 44100;
constexpr int kFrameSamples = 2048;
constexpr uint8_t kAtrac3plusGuid[16] = {0xBF, 0xAA, 0x23, 0xE9, 0x58, 0xCB, 0x71, 0x44,
                                         0xA1, 0x19, 0xFF, 0xFA, 0x01, 0xE4, 0xCE, 0x62};

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// The body is 60 bytes: nine header words, then one loop record of six words. musicDataOffset
// counts on that size.
std::vector<uint8_t> smplChunk(const MusicLoop& loop, int samples) {
  // The end is inclusive, so a negative one becomes the last sample: 999 for a track of 1,000.
  int end = loop.end < 0 ? samples - 1 : loop.end;
  if (loop.start < 0 || loop.start > end || end >= samples) throw std::invalid_argument("music loop outside the track");
  std::vector<uint8_t> s;
  put32(s, 0);                   // manufacturer
  put32(s, 0);                   // product
  // Integer division gives 22,675.
  put32(s, 1000000000 / kRate);  // sample period, ns
  put32(s, 60);                  // unity note
  put32(s, 0);                   // pitch fraction
  put32(s, 0);                   // SMPTE format
  put32(s, 0);                   // SMPTE offset
  put32(s, 1);                   // loops
  put32(s, 0);                   // sampler data
  put32(s, 0);                   // cue id
  put32(s, 0);                   // forward
  put32(s, static_cast<uint32_t>(loop.start));
  put32(s, static_cast<uint32_t>(end));
  put32(s, 0);  // fraction
  put32(s, 0);  // for ever
  return s;
}

// A null fact or smpl leaves that chunk out.
std::vector<uint8_t> riff(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>* fact,
                          const std::vector<uint8_t>* smpl, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  putChunk(body, "fmt ", fmt);
  if (fact) putChunk(body, "fact", *fact);
  if (smpl) putChunk(body, "smpl", *smpl);
  putChunk(body, "data", data);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows the size field, "WAVE" included, which is why the body is
  // built first.
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

size_t musicDataOffset(bool atrac3plus, bool loop) {
  // RIFF header 12, "fmt " header 8 and its body, then for ATRAC3plus a "fact" chunk of 8 + 8; the
  // last 8 are the "data" header. PCM gives 44 without a loop and 112 with one, ATRAC3plus 96 and
  // 164.
  size_t offset = 12 + 8 + (atrac3plus ? 52 + 8 + 8 : 16);
  if (loop) offset += 8 + 60;
  return offset + 8;
}

std::vector<uint8_t> writePcmMusic(const PcmMusic& music) {
  if (music.samples.empty() || music.samples.size() % 2) throw std::invalid_argument("PCM music needs stereo frames");
  // A frame is one left and right pair, and loop points count frames, not single values.
  int frames = static_cast<int>(music.samples.size() / 2);
  std::vector<uint8_t> fmt;
  // Format tag 1 is plain PCM. The rest are channels, rate, bytes per second, bytes per stereo
  // frame (2 x 2) and bits per sample.
  put16(fmt, 1);
  put16(fmt, 2);
  put32(fmt, kRate);
  put32(fmt, kRate * 4);
  put16(fmt, 4);
  put16(fmt, 16);
  std::vector<uint8_t> data;
  data.reserve(music.samples.size() * 2);
  for (int16_t s : music.samples) put16(data, static_cast<uint16_t>(s));
  std::vector<uint8_t> smpl;
  if (music.loop.enabled) smpl = smplChunk(music.loop, frames);
  return riff(fmt, nullptr, music.loop.enabled ? &smpl : nullptr, data);
}

std::vector<uint8_t> writeAtrac3plusMusic(const Atrac3plusMusic& music) {
  if (music.channels != 1 && music.channels != 2) throw std::invalid_argument("ATRAC3plus channels must be 1 or 2");
  if (music.frameBytes < 1 || music.frameBytes > 0x2000) throw std::invalid_argument("ATRAC3plus frame size");
  if (music.frames.empty()) throw std::invalid_argument("ATRAC3plus music needs frames");
  std::vector<uint8_t> data;
  for (const auto& f : music.frames) {
    // Frames are stored end to end with no lengths, so they must all have the size that the fmt
    // chunk states.
    if (static_cast<int>(f.size()) != music.frameBytes) throw std::invalid_argument("ATRAC3plus frame of another size");
    data.insert(data.end(), f.begin(), f.end());
  }
  // Without a given count, 10 frames make 20,480 samples. The result also bounds the loop.
  int samples = music.sampleCount > 0 ? music.sampleCount : static_cast<int>(music.frames.size()) * kFrameSamples;
  std::vector<uint8_t> fmt;
  // 0xFFFE marks the extensible format, in which the GUID further down names the codec.
  put16(fmt, 0xFFFE);
  put16(fmt, static_cast<uint32_t>(music.channels));
  put32(fmt, kRate);
  // Average bytes per second, rounded down: 0x230 bytes a frame gives 560 x 44,100 / 2,048 =
  // 12,058.
  put32(fmt, static_cast<uint32_t>(static_cast<uint64_t>(music.frameBytes) * kRate / kFrameSamples));
  put16(fmt, static_cast<uint32_t>(music.frameBytes));
  put16(fmt, 0);   // bits per sample
  // Counts the bytes after this field: 2 for samples per block, 4 for the mask, 16 for the GUID
  // and 12 zeros. With the 18 bytes up to here that makes the 52 that musicDataOffset assumes.
  put16(fmt, 34);  // extension size
  put16(fmt, kFrameSamples);
  put32(fmt, music.channels == 2 ? 3 : 4);  // channel mask
  fmt.insert(fmt.end(), kAtrac3plusGuid, kAtrac3plusGuid + 16);
  fmt.resize(52, 0);  // codec settings the library does not read
  std::vector<uint8_t> fact;
  put32(fact, static_cast<uint32_t>(samples));
  put32(fact, 0);
  std::vector<uint8_t> smpl;
  if (music.loop.enabled) smpl = smplChunk(music.loop, samples);
  return riff(fmt, &fact, music.loop.enabled ? &smpl : nullptr, data);
}

std::vector<uint8_t> mutedAtrac3plusFrame(int frameBytes) {
  if (frameBytes < 8) throw std::invalid_argument("ATRAC3plus frame too small");
  // Bits: start 0, unit type 01 (stereo), five bits of quantisation units 0,
  // mute 1, empty tables up to bit 27, terminator 11.
  const std::string bits =
      "0"
      "01"
      "00000"
      "1"
      "000000000000000000"
      "11";
  std::vector<uint8_t> frame(static_cast<size_t>(frameBytes), 0);
  // Bits fill each byte from the top. The 29 bits come out as 20 80 00 18, and the rest of the
  // frame stays zero.
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') frame[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return frame;
}

}  // namespace mkdisc

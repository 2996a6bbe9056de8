// The ATRAC library: decoders over RIFF WAVE tracks, one frame at a time.
#include "handheld/audio/atrac.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include "handheld/audio/avmodule.h"

namespace hh::audio {
namespace {

// Reads RIFF WAVE headers and decodes PCM or ATRAC3plus tracks into 16-bit stereo, for IDs kept in
// one table behind a mutex. A streamed track uses the caller's buffer as a ring with two cursors
// over the same play order: the reader follows bytes as they arrive, the decoder follows frames as
// they are used up, and both jump back at the loop. The caller asks for the write position, copies
// file bytes there, reports them, then decodes. A track wholly in memory skips the ring and is
// addressed by frame number. Helpers that touch a decoder expect the lock to be held.
constexpr uint16_t kTagPcm = 0x0001;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint8_t kAtrac3plusGuid[16] = {0xBF, 0xAA, 0x23, 0xE9, 0x58, 0xCB, 0x71, 0x44,
                                         0xA1, 0x19, 0xFF, 0xFA, 0x01, 0xE4, 0xCE, 0x62};
// A stereo 16-bit sample frame takes 4 bytes, so this is 2048 * 4 = 8192.
constexpr uint32_t kPcmFrameBytes = PSP_ATRAC_FRAME_SAMPLES * 4;
constexpr uint32_t kMaxFrameBytes = 0x2000;

enum class Codec { Pcm, Atrac3plus };

// What the header says of a track. Frames are numbered from 0; the loop runs
// from sample loopStart to loopEnd inclusive.
struct Track {
  Codec codec = Codec::Pcm;
  int channels = 2;
  uint32_t dataOffset = 0;
  uint32_t dataBytes = 0;
  uint32_t frameBytes = 0;
  int frameCount = 0;
  int64_t totalSamples = 0;
  bool hasLoop = false;
  int64_t loopStart = 0, loopEnd = 0;
  // The frames that hold the loop points: a loopStart of 5000 lies in frame 5000 / 2048 = 2.
  int loopStartFrame = 0, loopEndFrame = 0;

  // Clipped at the end of the data, and 0 beyond it. With 20000 bytes of PCM, frames 0 and 1 have
  // 8192 bytes and frame 2 has 20000 - 16384 = 3616.
  uint32_t frameSize(int frame) const {
    uint64_t at = static_cast<uint64_t>(frame) * frameBytes;
    return at >= dataBytes ? 0 : static_cast<uint32_t>(std::min<uint64_t>(frameBytes, dataBytes - at));
  }
};

// A position in the play order: the frame, and how many loops are still to go
// (-1 for ever).
struct Cursor {
  int frame = 0;
  int loopsLeft = 0;
  bool jumped = false;  // arrived at the loop start by looping
};

// Reader and decoder both move by this function, which keeps the order of bytes in the ring equal
// to the order of decoding. With loop frames 2 to 5 and one loop to go, the order is 0 to 5, 2 to
// 5, then 6 onwards. A loopsLeft of -1 is not counted down, so it loops for ever.
void step(const Track& t, Cursor& c) {
  if (t.hasLoop && c.frame == t.loopEndFrame && c.loopsLeft != 0) {
    if (c.loopsLeft > 0) --c.loopsLeft;
    c.frame = t.loopStartFrame;
    c.jumped = true;
    return;
  }
  ++c.frame;
  c.jumped = false;
}

// The state behind one ID. buffer and second belong to the caller and are only pointed at. codec,
// packet and frame are owned here, and since the struct has no destructor, freeCodec must run
// before it is overwritten.
struct Decoder {
  bool used = false;
  Track track;
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  // Kept so that resetStream can lay the ring out again when the loop count changes before playing
  // starts.
  uint32_t initialBytes = 0;
  bool whole = false;
  int loops = 0;
  bool started = false;  // a frame was decoded or data added

  // The stream ring: filled bytes end at writePos.
  uint32_t filled = 0;
  uint32_t writePos = 0;
  // Stands at the frame that the next byte from the file belongs to.
  Cursor reader;
  uint32_t readByte = 0;  // bytes of the reader's frame already in the ring
  Cursor decoder;
  bool ended = false;

  uint8_t* second = nullptr;
  int internalError = 0;
  // An error met when a call already had samples to give; the next decode reports it.
  int pendingError = 0;
  std::vector<int16_t> carry;  // decoded stereo frames not yet handed out

  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> scratch;

  // The tail after the loop comes from the second buffer once the loops end.
  bool inTail(const Cursor& c) const {
    // loopsLeft is already 0 during the last pass through the loop, so the frame must also lie
    // past the loop's end.
    return second && track.hasLoop && c.loopsLeft == 0 && c.frame > track.loopEndFrame;
  }
  // No more file bytes are wanted: the reader has passed the last frame, or the second buffer
  // holds the rest.
  bool readerDone() const { return reader.frame >= track.frameCount || inTail(reader); }
};

struct Library {
  std::mutex lock;
  Decoder decoders[PSP_ATRAC_MAX_IDS];
  int at3Count = 2;
  int at3plusCount = 2;
};

Library& library() {
  static Library l;
  return l;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 does not fit
// a signed int.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the header from the bytes handed over; every chunk before "data"
// must lie within them.
int parseHeader(const uint8_t* b, uint32_t n, Track& t) {
  if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return kAtracErrorUnknownFormat;
  // The RIFF size leaves out its own 8-byte header. The sum is 64-bit so that it cannot wrap.
  uint64_t riffEnd = static_cast<uint64_t>(le32(b + 4)) + 8;
  bool haveFormat = false;
  uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  uint64_t factSamples = 0;
  bool haveLoop = false;
  uint32_t loopStart = 0, loopEnd = 0;
  uint64_t pos = 12;
  for (;;) {
    // The next chunk header must fit both the bytes handed over and the RIFF size. This also ends
    // the loop when no "data" chunk turns up.
    if (pos + 8 > n || pos + 8 > riffEnd) return kAtracErrorUnknownFormat;
    const uint8_t* chunk = b + pos;
    uint32_t size = le32(chunk + 4);
    uint64_t body = pos + 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return kAtracErrorUnknownFormat;
      t.dataOffset = static_cast<uint32_t>(body);
      // The audio may run past the n bytes given, as it does for a streamed track, so its length
      // is clipped only to the RIFF size.
      t.dataBytes = static_cast<uint32_t>(std::min<uint64_t>(size, riffEnd > body ? riffEnd - body : 0));
      break;
    }
    if (body + size > n) return kAtracErrorUnknownFormat;
    const uint8_t* d = b + body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return kAtracErrorUnknownFormat;
      tag = le16(d);
      channels = le16(d + 2);
      rate = le32(d + 4);
      blockAlign = le16(d + 12);
      bits = le16(d + 14);
      // The 16-byte sub-format starts at offset 24, so the chunk needs at least 40 bytes.
      if (tag == kTagExtensible && (size < 40 || std::memcmp(d + 24, kAtrac3plusGuid, 16) != 0))
        return kAtracErrorUnsupported;
      haveFormat = true;
    } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
      factSamples = le32(d);
    } else if (std::memcmp(chunk, "smpl", 4) == 0 && size >= 36 + 24 && le32(d + 28) >= 1) {
      // The first loop record follows the 36 fixed bytes of the chunk, with start and end at its
      // offsets 8 and 12. Further loops are not read.
      loopStart = le32(d + 36 + 8);
      loopEnd = le32(d + 36 + 12);
      haveLoop = true;
    }
    pos = body + size;
  }

  if (tag == kTagPcm) {
    if (channels != 2 || bits != 16 || rate != 44100 || blockAlign != 4) return kAtracErrorUnsupported;
    t.codec = Codec::Pcm;
    t.channels = 2;
    t.dataBytes -= t.dataBytes % 4;
    t.frameBytes = kPcmFrameBytes;
  } else if (tag == kTagExtensible) {
    if ((channels != 1 && channels != 2) || rate != 44100 || blockAlign == 0 || blockAlign > kMaxFrameBytes)
      return kAtracErrorUnsupported;
    t.codec = Codec::Atrac3plus;
    t.channels = channels;
    t.frameBytes = blockAlign;
    // An incomplete last block is dropped, so ATRAC3plus frames all have the full size; only PCM
    // can end in a short frame.
    t.dataBytes -= t.dataBytes % blockAlign;
  } else {
    return kAtracErrorUnsupported;
  }
  // Rounds up so that a short PCM tail counts as a frame: (20000 + 8191) / 8192 = 3. Empty data
  // gives 0 and is refused.
  t.frameCount = static_cast<int>((static_cast<uint64_t>(t.dataBytes) + t.frameBytes - 1) / t.frameBytes);
  if (t.frameCount < 1) return kAtracErrorUnknownFormat;
  uint64_t framed = static_cast<uint64_t>(t.frameCount) * PSP_ATRAC_FRAME_SAMPLES;
  if (t.codec == Codec::Pcm) {
    t.totalSamples = t.dataBytes / 4;
  } else {
    // The "fact" count can only shorten the track: 3 frames hold 6144 samples, and a count of 5000
    // ends it at 5000. A missing, zero or larger count leaves the full frames.
    t.totalSamples = static_cast<int64_t>(factSamples > 0 && factSamples < framed ? factSamples : framed);
  }
  // Loop points that fail this test are ignored, not refused: the track then plays without a loop.
  // An end past the track is pulled back to its last sample.
  if (haveLoop && loopStart <= loopEnd && loopStart < t.totalSamples) {
    t.hasLoop = true;
    t.loopStart = loopStart;
    t.loopEnd = std::min<int64_t>(loopEnd, t.totalSamples - 1);
    t.loopStartFrame = static_cast<int>(t.loopStart / PSP_ATRAC_FRAME_SAMPLES);
    t.loopEndFrame = static_cast<int>(t.loopEnd / PSP_ATRAC_FRAME_SAMPLES);
  }
  return 0;
}

// The libav free functions accept null and clear the pointer they are given, so this also suits
// PCM decoders and half-opened ones.
void freeCodec(Decoder& d) {
  av_frame_free(&d.frame);
  av_packet_free(&d.packet);
  avcodec_free_context(&d.codec);
}

int openCodec(Decoder& d) {
  const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_ATRAC3P);
  if (!c) return kAtracErrorNoDecoder;
  // The codec's own complaints about bad frames reach the caller as codes.
  av_log_set_level(AV_LOG_QUIET);
  d.codec = avcodec_alloc_context3(c);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.codec || !d.packet || !d.frame) {
    freeCodec(d);
    return kAtracErrorNoDecoder;
  }
  // The header is parsed here and not by libavformat, so the context must get its layout, rate and
  // block size before it is opened.
  av_channel_layout_default(&d.codec->ch_layout, d.track.channels);
  d.codec->sample_rate = 44100;
  d.codec->block_align = static_cast<int>(d.track.frameBytes);
  if (avcodec_open2(d.codec, c, nullptr) < 0) {
    freeCodec(d);
    return kAtracErrorNoDecoder;
  }
  return 0;
}

// Moves the reader over n bytes that have arrived in the ring.
void advanceReader(Decoder& d, uint32_t n) {
  const Track& t = d.track;
  while (n > 0 && !d.readerDone()) {
    // Stops at each frame's end so that step can make the loop jump there. With 100-byte frames,
    // readByte at 60 and n = 90, it takes 40, moves to the next frame and takes 50.
    uint32_t take = std::min(n, t.frameSize(d.reader.frame) - d.readByte);
    d.readByte += take;
    n -= take;
    if (d.readByte >= t.frameSize(d.reader.frame)) {
      d.readByte = 0;
      step(t, d.reader);
    }
  }
}

// Lays the bytes handed over at creation out as the ring: with a loop to go,
// the bytes after the loop's last frame are not what plays next.
void resetStream(Decoder& d) {
  const Track& t = d.track;
  d.reader = Cursor{0, d.loops, false};
  d.decoder = Cursor{0, d.loops, false};
  d.readByte = 0;
  d.ended = false;
  // A track in memory is read by frame number, so the ring counters stay at 0.
  if (d.whole) {
    d.filled = 0;
    d.writePos = 0;
    return;
  }
  uint64_t end = std::min<uint64_t>(d.initialBytes, static_cast<uint64_t>(t.dataOffset) + t.dataBytes);
  if (t.hasLoop && d.loops != 0) {
    uint64_t loopEnd =
        t.dataOffset + static_cast<uint64_t>(t.loopEndFrame) * t.frameBytes + t.frameSize(t.loopEndFrame);
    end = std::min(end, loopEnd);
  }
  d.filled = end > t.dataOffset ? static_cast<uint32_t>(end - t.dataOffset) : 0;
  // The header's space becomes part of the ring. With dataOffset 100 and 1000 bytes handed over
  // and used, filled is 900 and writePos is (100 + 900) % 1000 = 0, so the header is overwritten
  // first.
  d.writePos = static_cast<uint32_t>((t.dataOffset + d.filled) % d.capacity);
  // Brings the reader to where these bytes end, so the next file offset asked for follows on from
  // them.
  advanceReader(d, d.filled);
}

// Bytes from the reader's position to the next jump in file offsets (the loop
// going back) or to the end of what is read from the file.
uint32_t runRemaining(const Decoder& d) {
  const Track& t = d.track;
  uint64_t at = static_cast<uint64_t>(d.reader.frame) * t.frameBytes + d.readByte;
  uint64_t end = t.dataBytes;
  // On the last pass the reader stops at the loop's end only when a second buffer is set; without
  // one it reads on into the tail.
  bool looping = t.hasLoop && d.reader.frame <= t.loopEndFrame && (d.reader.loopsLeft != 0 || d.second);
  // With 100-byte frames, loopEndFrame 5 and the reader 30 bytes into frame 4, 600 - 430 = 170
  // bytes remain. The minimum covers a short last frame.
  if (looping) end = std::min<uint64_t>(end, static_cast<uint64_t>(t.loopEndFrame + 1) * t.frameBytes);
  return end > at ? static_cast<uint32_t>(end - at) : 0;
}

uint32_t writable(const Decoder& d) {
  if (d.whole || d.readerDone()) return 0;
  // One piece may neither exceed the free space nor cross the buffer's end. With capacity 1000,
  // filled 600 and writePos 800 the room is min(400, 200) = 200; the rest follows from the start
  // in another call.
  uint32_t room = std::min(d.capacity - d.filled, d.capacity - d.writePos);
  return std::min(room, runRemaining(d));
}

int remainFrames(const Decoder& d) {
  if (d.whole) return PSP_ATRAC_ALLDATA_IS_ON_MEMORY;
  if (d.readerDone()) return PSP_ATRAC_NONLOOP_STREAM_DATA_IS_ON_MEMORY;
  const Track& t = d.track;
  int n = 0;
  uint32_t left = d.filled;
  // Walks a copy of the decoder's cursor in play order and counts frames that lie completely in
  // the ring: 250 bytes hold 2 frames of 100.
  Cursor c = d.decoder;
  while (c.frame < t.frameCount && !d.inTail(c)) {
    uint32_t size = t.frameSize(c.frame);
    if (size == 0 || size > left) break;
    left -= size;
    ++n;
    step(t, c);
  }
  return n;
}

// Null for an ID out of range or not in use. The pointer is good only while the caller holds the
// lock.
Decoder* find(Library& l, int id) {
  if (id < 0 || id >= PSP_ATRAC_MAX_IDS || !l.decoders[id].used) return nullptr;
  return &l.decoders[id];
}

// Decodes one frame's bytes into stereo 16-bit frames; the count, or an error.
int decodeFrame(Decoder& d, const uint8_t* bytes, uint32_t size, int16_t* out) {
  if (d.track.codec == Codec::Pcm) {
    uint32_t frames = size / 4;
    std::memcpy(out, bytes, frames * 4);
    return static_cast<int>(frames);
  }
  std::vector<uint8_t>& s = d.scratch;
  // libavcodec may read beyond the packet's end, so the copy is followed by the zeroed padding it
  // requires.
  s.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(s.data(), bytes, size);
  d.packet->data = s.data();
  d.packet->size = static_cast<int>(size);
  int r = avcodec_send_packet(d.codec, d.packet);
  if (r >= 0) r = avcodec_receive_frame(d.codec, d.frame);
  // The packet only borrows scratch, so the pointer is cleared before a later assign can move that
  // memory.
  d.packet->data = nullptr;
  d.packet->size = 0;
  if (r < 0) {
    d.internalError = r;
    return kAtracErrorDecode;
  }
  AVFrame* f = d.frame;
  // out has room for 2048 stereo frames, so a longer codec frame is cut.
  int frames = std::min(f->nb_samples, PSP_ATRAC_FRAME_SAMPLES);
  bool planar = f->format == AV_SAMPLE_FMT_FLTP;
  if (!planar && f->format != AV_SAMPLE_FMT_FLT) {
    av_frame_unref(f);
    d.internalError = AVERROR_BUG;
    return kAtracErrorDecode;
  }
  int channels = d.track.channels;
  for (int i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      // Mono goes to both output channels.
      int src = channels == 2 ? ch : 0;
      float v = planar ? reinterpret_cast<const float*>(f->data[src])[i]
                       : reinterpret_cast<const float*>(f->data[0])[i * channels + src];
      // Rounds to the nearest step: 0.5 becomes 16384. 1.0 becomes 32768, which does not fit 16
      // bits and is clamped to 32767.
      float scaled = std::floor(v * 32768.0f + 0.5f);
      out[i * 2 + ch] = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
  }
  av_frame_unref(f);
  return frames;
}

// Needed only when frames follow the loop: of 10 frames, a loopEndFrame of 7 leaves 8 and 9, while
// 9 leaves none.
bool secondNeeded(const Decoder& d) {
  return !d.whole && d.track.hasLoop && d.track.loopEndFrame < d.track.frameCount - 1;
}
// Counted from the start of the audio data, not of the file: loopEndFrame 7 with 100-byte frames
// gives 800.
uint32_t tailOffset(const Track& t) { return static_cast<uint32_t>(t.loopEndFrame + 1) * t.frameBytes; }

// Decodes the frame the decoder stands at into out (the samples this pass
// plays of it) and moves on; an error of an earlier call comes first.
int decodeNext(Decoder& d, int16_t* out, int* samples) {
  *samples = 0;
  if (d.pendingError) {
    int r = d.pendingError;
    d.pendingError = 0;
    return r;
  }
  const Track& t = d.track;
  // Copied before step moves the cursor, because the cuts below need loopsLeft and jumped as they
  // stood for this frame.
  const Cursor at = d.decoder;
  uint32_t size = t.frameSize(at.frame);
  const uint8_t* bytes = nullptr;
  std::vector<uint8_t> ringCopy;
  if (d.whole) {
    bytes = d.buffer + t.dataOffset + static_cast<uint64_t>(at.frame) * t.frameBytes;
  } else if (d.inTail(at)) {
    // second begins with the first tail byte: frame 9 lies at 900 - 800 = 100 in it.
    bytes = d.second + (static_cast<uint64_t>(at.frame) * t.frameBytes - tailOffset(t));
  } else {
    // Returns before any state changes, so the same frame can be tried again once more bytes are
    // added.
    if (d.filled < size) return kAtracErrorFrameNotReady;
    // The oldest byte lies filled bytes behind writePos; adding capacity first keeps the unsigned
    // result from wrapping. For writePos 100, capacity 1000 and filled 300 it is 800, and a
    // 300-byte frame is joined from 200 bytes there and 100 at the start.
    uint32_t from = (d.writePos + d.capacity - d.filled) % d.capacity;
    ringCopy.resize(size);
    uint32_t first = std::min(size, d.capacity - from);
    std::memcpy(ringCopy.data(), d.buffer + from, first);
    std::memcpy(ringCopy.data() + first, d.buffer, size - first);
    d.filled -= size;
    bytes = ringCopy.data();
  }
  d.started = true;
  // Moves on before decoding, so a frame the codec refuses is skipped and not tried again.
  step(t, d.decoder);
  if (d.decoder.frame >= t.frameCount) d.ended = true;

  int16_t decoded[PSP_ATRAC_FRAME_SAMPLES * 2];
  int frames = decodeFrame(d, bytes, size, decoded);
  if (frames < 0) return frames;
  // Only the samples of the track that this pass plays: a loop's first and
  // last frames are cut at the loop points, the last frame at the length.
  int64_t first = static_cast<int64_t>(at.frame) * PSP_ATRAC_FRAME_SAMPLES;
  int64_t from = first, to = std::min<int64_t>(first + frames, t.totalSamples);
  // The last pass has no loops left and plays on past loopEnd. Otherwise a loopEnd of 7000 in
  // frame 3, which starts at 6144, leaves 7001 - 6144 = 857 samples.
  if (t.hasLoop && at.frame == t.loopEndFrame && at.loopsLeft != 0) to = std::min<int64_t>(to, t.loopEnd + 1);
  // Applies only after a jump back: a loopStart of 5000 in frame 2 skips 5000 - 4096 = 904
  // samples, while the first time through plays the frame from its start.
  if (t.hasLoop && at.jumped) from = std::max<int64_t>(from, t.loopStart);
  int count = to > from ? static_cast<int>(to - from) : 0;
  std::memcpy(out, decoded + (from - first) * 2, static_cast<size_t>(count) * 4);
  *samples = count;
  return 0;
}

}  // namespace

void resetAtrac() {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  for (Decoder& d : l.decoders) {
    freeCodec(d);
    d = Decoder{};
  }
  l.at3Count = 2;
  l.at3plusCount = 2;
}

}  // namespace hh::audio

using namespace hh::audio;

int sceAtracReinit(int at3Count, int at3plusCount) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  if (at3Count < 0 || at3plusCount < 0 || at3Count + at3plusCount > PSP_ATRAC_MAX_IDS) return kAtracErrorArgument;
  for (const Decoder& d : l.decoders)
    if (d.used) return kAtracErrorBusy;
  l.at3Count = at3Count;
  l.at3plusCount = at3plusCount;
  return 0;
}

int sceAtracSetDataAndGetID(void* buffer, SceSize bytes) {
  if (!buffer || bytes == 0) return kAtracErrorArgument;
  if (!isAvModuleLoaded(PSP_AV_MODULE_ATRAC3PLUS)) return kAtracErrorModule;
  Track t;
  if (int e = parseHeader(static_cast<const uint8_t*>(buffer), bytes, t)) return e;
  bool whole = static_cast<uint64_t>(bytes) >= static_cast<uint64_t>(t.dataOffset) + t.dataBytes;
  // A streamed track must hold at least one frame at a time.
  if (!whole && bytes < t.frameBytes) return kAtracErrorArgument;

  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  // Both kinds of track here take ATRAC3plus decoders.
  int inUse = 0, freeId = -1;
  for (int i = 0; i < PSP_ATRAC_MAX_IDS; ++i) {
    if (l.decoders[i].used) {
      ++inUse;
    } else if (freeId < 0) {
      freeId = i;
    }
  }
  if (freeId < 0 || inUse >= l.at3plusCount) return kAtracErrorNoId;
  Decoder& d = l.decoders[freeId];
  d = Decoder{};
  d.track = t;
  if (t.codec == Codec::Atrac3plus) {
    // used is still false here, so a failed open leaves the slot free.
    if (int e = openCodec(d)) return e;
  }
  d.used = true;
  d.buffer = static_cast<uint8_t*>(buffer);
  d.capacity = bytes;
  d.initialBytes = bytes;
  d.whole = whole;
  resetStream(d);
  return freeId;
}

int sceAtracReleaseAtracID(int atracID) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  freeCodec(*d);
  *d = Decoder{};
  return 0;
}

int sceAtracSetLoopNum(int atracID, int loops) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (loops < -1) return kAtracErrorArgument;
  if (!d->track.hasLoop) return kAtracErrorNoLoop;
  d->loops = loops;
  // Before playing starts the ring can be laid out afresh, which matters because bytes after the
  // loop's last frame count as filled only when no loop is to go.
  if (!d->started) {
    resetStream(*d);
  } else {
    // What is already in the ring keeps the order it was read in.
    d->decoder.loopsLeft = loops;
    d->reader.loopsLeft = loops;
  }
  return 0;
}

int sceAtracGetRemainFrame(int atracID, int* remainFrames) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (!remainFrames) return kAtracErrorArgument;
  *remainFrames = hh::audio::remainFrames(*d);
  return 0;
}

int sceAtracIsSecondBufferNeeded(int atracID) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  return secondNeeded(*d) ? 1 : 0;
}

int sceAtracGetSecondBufferInfo(int atracID, uint32_t* filePosition, uint32_t* bytes) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (!filePosition || !bytes) return kAtracErrorArgument;
  if (!secondNeeded(*d)) return kAtracErrorSecondBufferNotNeeded;
  *filePosition = d->track.dataOffset + tailOffset(d->track);
  *bytes = d->track.dataBytes - tailOffset(d->track);
  return 0;
}

int sceAtracSetSecondBuffer(int atracID, void* buffer, SceSize bytes) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (!buffer) return kAtracErrorArgument;
  if (!secondNeeded(*d)) return kAtracErrorSecondBufferNotNeeded;
  if (bytes < d->track.dataBytes - tailOffset(d->track)) return kAtracErrorSecondBufferTooSmall;
  // Only the pointer is kept, so the memory must stay valid for as long as the ID may decode from
  // it.
  d->second = static_cast<uint8_t*>(buffer);
  return 0;
}

int sceAtracDecodeData(int atracID, int16_t* out, int* samples, int* end, int* remainFrames) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* dp = find(l, atracID);
  if (!dp) return kAtracErrorBadId;
  if (!out || !samples || !end) return kAtracErrorArgument;
  Decoder& d = *dp;
  // Fills the outputs on success and on decode errors alike. end stays 0 while carried samples
  // wait, even after the last frame was decoded.
  auto finish = [&](int result, int count) {
    *samples = count;
    *end = d.ended && d.carry.empty() ? 1 : 0;
    if (remainFrames) *remainFrames = hh::audio::remainFrames(d);
    return result;
  };
  if (d.ended && d.carry.empty()) return finish(kAtracErrorAllDecoded, 0);

  // A frame cut short at the loop's end is topped up from the loop's start,
  // so every call but the last gives a whole frame and the output never
  // runs dry in the middle of a loop.
  int count = static_cast<int>(std::min<size_t>(d.carry.size() / 2, PSP_ATRAC_FRAME_SAMPLES));
  if (count > 0) {
    std::memcpy(out, d.carry.data(), static_cast<size_t>(count) * 4);
    d.carry.erase(d.carry.begin(), d.carry.begin() + count * 2);
  }
  while (count < PSP_ATRAC_FRAME_SAMPLES && !d.ended) {
    int16_t decoded[PSP_ATRAC_FRAME_SAMPLES * 2];
    int n = 0;
    int r = decodeNext(d, decoded, &n);
    if (r < 0) {
      // With samples already gathered the call succeeds with a short count and the error waits for
      // the next one. A frame that is not ready needs no note, since the next call meets it again.
      if (count == 0) return finish(r, 0);
      if (r != kAtracErrorFrameNotReady) d.pendingError = r;
      break;
    }
    int take = std::min(n, PSP_ATRAC_FRAME_SAMPLES - count);
    std::memcpy(out + count * 2, decoded, static_cast<size_t>(take) * 4);
    // Keeps what does not fit: with count at 1500 and n = 2048, 548 samples go out and 1500 are
    // carried.
    d.carry.insert(d.carry.end(), decoded + take * 2, decoded + n * 2);
    count += take;
    if (d.pendingError) break;
  }
  return finish(0, count);
}

int sceAtracGetInternalErrorInfo(int atracID, int* error) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (!error) return kAtracErrorArgument;
  *error = d->internalError;
  return 0;
}

// The offset jumps back when the reader loops, so the caller must ask again before each read and
// not simply read on in the file.
int sceAtracGetStreamDataInfo(int atracID, uint8_t** writePointer, uint32_t* writableBytes, uint32_t* readOffset) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* d = find(l, atracID);
  if (!d) return kAtracErrorBadId;
  if (!writePointer || !writableBytes || !readOffset) return kAtracErrorArgument;
  const Track& t = d->track;
  *writePointer = d->buffer + d->writePos;
  *writableBytes = writable(*d);
  *readOffset = t.dataOffset + static_cast<uint32_t>(d->reader.frame) * t.frameBytes + d->readByte;
  return 0;
}

int sceAtracAddStreamData(int atracID, uint32_t bytesAdded) {
  Library& l = library();
  std::lock_guard<std::mutex> guard(l.lock);
  Decoder* dp = find(l, atracID);
  if (!dp) return kAtracErrorBadId;
  Decoder& d = *dp;
  // The same limit that was reported, so added bytes cannot cross the buffer's end or a loop jump.
  if (bytesAdded > writable(d)) return kAtracErrorAddTooBig;
  // From now on the initial bytes may be overwritten, so sceAtracSetLoopNum must no longer lay the
  // ring out again.
  d.started = true;
  d.filled += bytesAdded;
  d.writePos = (d.writePos + bytesAdded) % d.capacity;
  advanceReader(d, bytesAdded);
  return 0;
}

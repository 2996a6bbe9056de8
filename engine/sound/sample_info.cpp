// A sample's description and the conversions between samples, bytes, seconds and positions.
#include "engine/sound/sample_info.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/sound/sound.h"

namespace {
// Describes one sample and converts between its units. Nearly all the arithmetic rests on
// getPacketSize, which gives the smallest block of a format as a pair of samples and bytes;
// positions go through samples as the common unit. readWavHeader fills a description from a file
// by walking its chunks, and uses the same packet sizes to turn the data size into a length. A
// length or loop point of -1 means not known yet, and fillLoopPoints replaces such points once the
// length is there.
constexpr const char* kSite = "engine/sound/sample_info";
}

// Needs gSound to exist, since the default distances are divided by its distance factor: a factor
// of 2 gives 10 and 640. The single loop point of -1 and the loopStart of -1 together make
// getLoopType answer kLoopNone.
void CSampleInfo::reset() {
  std::memset(this, 0, sizeof *this);
  float d = gSound->getDistanceFactor();
  volume = 1.0f;
  volMinDist = 20.0f / d;
  volMaxDist = 1280.0f / d;
  limiter = kNoLimiter;
  loopPointCount = 1;
  loopPoints[0] = -1;
  loopStart = -1;
  cacheMethod = kCacheNormal;
  streamPriority = 8;
  weight = 100;
  dataOffset = -1;
  length = -1;
  type = kSampleTypeNone;
}

// A sample here spans all channels: 16-bit stereo PCM gives 1 sample in 4 bytes. samplesPerPacket
// is at least 1 on every path, so callers can divide by it; bytesPerPacket is 0 when bits or
// channels are not set, and callers must check for that.
void CSampleInfo::getPacketSize(int32_t& samplesPerPacket, int32_t& bytesPerPacket) const {
  switch (type) {
    case kSampleTypeVag: samplesPerPacket = 28, bytesPerPacket = 16; return;
    case kSampleTypeXboxAdpcm: samplesPerPacket = 64, bytesPerPacket = 36 * channels; return;
    case kSampleTypeGamecubeAdpcm: samplesPerPacket = 56, bytesPerPacket = 32; return;
    default: break;
  }
  int32_t frameBits = bits * channels;
  // A mono 4-bit frame is half a byte: two frames make the smallest packet,
  // where the plain rule would give a packet of no bytes.
  if (frameBits > 0 && frameBits < 8 && 8 % frameBits == 0) {
    samplesPerPacket = 8 / frameBits;
    bytesPerPacket = 1;
    return;
  }
  samplesPerPacket = 1;
  bytesPerPacket = frameBits / 8;
}

// For example, 29 rounded up to a multiple of 28 is 56. A multiple of 0 or less leaves n
// unchanged.
int32_t roundUpToMultiple(int32_t n, int32_t m) {
  if (m <= 0) return n;
  int32_t r = n % m;
  return r == 0 ? n : n + m - r;
}

int32_t roundDownToMultiple(int32_t n, int32_t m) {
  if (m <= 0) return n;
  return n - n % m;
}

// The sign of snap picks the rounding to whole packets. For 30 VAG samples, -1 gives 16 bytes, 1
// gives 32, and 0 converts without snapping to 17.
int32_t CSampleInfo::samplesToBytes(int32_t samples, int snap) const {
  int32_t spp, bpp;
  getPacketSize(spp, bpp);
  if (snap < 0) samples = roundDownToMultiple(samples, spp);
  if (snap > 0) samples = roundUpToMultiple(samples, spp);
  // The product is formed in 64 bits, as it can pass the 32-bit range before the division.
  return static_cast<int32_t>(static_cast<int64_t>(samples) * bpp / spp);
}

// The reverse conversion: 40 VAG bytes give 56 samples with snap -1, 84 with 1 and 70 with 0. A
// format without a packet size gives 0.
int32_t CSampleInfo::bytesToSamples(int32_t bytes, int snap) const {
  int32_t spp, bpp;
  getPacketSize(spp, bpp);
  if (bpp <= 0) return 0;
  if (snap < 0) bytes = roundDownToMultiple(bytes, bpp);
  if (snap > 0) bytes = roundUpToMultiple(bytes, bpp);
  return static_cast<int32_t>(static_cast<int64_t>(bytes) * spp / bpp);
}

float CSampleInfo::getDuration() const {
  if (rate <= 0) return 0.0f;
  return static_cast<float>(length) / static_cast<float>(rate);
}

float CSampleInfo::cvtPlaybackPos(int from, int to, float position) const {
  // Equal units return before any check, so a relative position passes through even when the
  // length is unknown.
  if (from == to) return position;
  float samples = 0.0f;
  switch (from) {
    case kPosSamples: samples = position; break;
    // At 22,050 Hz and a length of 44,100, half a second becomes 11,025 samples, which is 0.25 as
    // a relative position.
    case kPosSeconds: samples = position * static_cast<float>(rate); break;
    case kPosRelative:
      if (length <= 0)
        FATAL_ERROR(kSite,
                    "CSampleInfo::cvtPlaybackPos - can't use relative sample position when length is unknown, "
                    "sample: '%s'",
                    name);
      samples = position * static_cast<float>(length);
      break;
    default:
      FATAL_ERROR(kSite, "CSampleInfo::cvtPlaybackPos - invalid input sample pos type: %d, sample: '%s'", from, name);
  }
  switch (to) {
    case kPosSamples: return samples;
    case kPosSeconds: return samples / static_cast<float>(rate);
    case kPosRelative:
      if (length <= 0)
        FATAL_ERROR(kSite,
                    "CSampleInfo::cvtPlaybackPos - can't use relative sample position when length is unknown, "
                    "sample: '%s'",
                    name);
      return samples / static_cast<float>(length);
    default:
      FATAL_ERROR(kSite, "CSampleInfo::cvtPlaybackPos - invalid output sample pos type: %d, sample: '%s'", to, name);
  }
}

// Works on the relative position, so any other unit needs a known length.
float CSampleInfo::wrapPlaybackPos(int kind, float position) const {
  float r = cvtPlaybackPos(kind, kPosRelative, position);
  if (getLoopType() != kLoopNone) {
    // Looping positions wrap both ways: 1.25 becomes 0.25 and -0.25 becomes 0.75. The exact end,
    // 1.0, becomes 0, while without a loop it stays 1.0.
    r -= std::floor(r);
  } else {
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
  }
  return cvtPlaybackPos(kPosRelative, kind, r);
}

// The order of the tests is the precedence: a following sample overrides any loop, and several
// loop points override loopStart.
int CSampleInfo::getLoopType() const {
  if (nextSample[0]) return kLoopNewSample;
  if (loopPointCount >= 2) return kLoopComplex;
  // A first point equal to length is the plain end and doesn't count, so fillLoopPoints doesn't
  // turn a simple loop into a complex one.
  if (loopPoints[0] >= 0 && loopPoints[0] < length) return kLoopComplex;
  if (loopStart > 0) return kLoopComplex;
  if (loopStart == 0) return kLoopSimple;
  return kLoopNone;
}

// A negative point stands for the end of the sample. With length 1,000, the points 500 and -1
// become 500 and 1,000. Length must be set first.
void CSampleInfo::fillLoopPoints() {
  int n = loopPointCount < kMaxLoopPoints ? loopPointCount : kMaxLoopPoints;
  for (int i = 0; i < n; ++i)
    if (loopPoints[i] < 0) loopPoints[i] = length;
}

// Undoes fillLoopPoints: points at or past the end go back to -1, so a later fill can follow a
// different length.
void CSampleInfo::clearLoopPointsPastEnd() {
  int n = loopPointCount < kMaxLoopPoints ? loopPointCount : kMaxLoopPoints;
  for (int i = 0; i < n; ++i)
    if (loopPoints[i] >= length) loopPoints[i] = -1;
}

const char* CSampleInfo::getExtension() const {
  switch (type) {
    case kSampleTypePcm:
    case kSampleTypeYamahaAdpcm:
    case kSampleTypeXboxAdpcm: return ".wav";
    case kSampleTypeMp3: return ".mp3";
    case kSampleTypeVag: return ".vag";
    case kSampleTypeGamecubeAdpcm: return ".gca";
    case kSampleTypeOggVorbis: return ".ogg";
    default:
      debugPrintf("CSampleInfo::getExtension - can't determine extension for sample type: %d, sample: '%s'\n", type,
                  name);
      // An unknown type still gets a usable name, so the file is looked for as a WAV.
      return ".wav";
  }
}

bool CSampleInfo::getMyFileInfo(SFileInfo& out) const {
  std::memset(&out, 0, sizeof out);
  // The name must be in place before getFileInfo, which is handed nothing else to look up.
  std::snprintf(out.name, sizeof out.name, "sound\\%s%s", name, getExtension());
  if (!getFileInfo(out)) {
    debugPrintf("CSampleInfo::getMyFileInfo - can't find file '%s'\n", out.name);
    return false;
  }
  // Reads of a sample file are never refused for their size.
  out.storedSize = INT_MAX;
  out.size = INT_MAX;
  out.compression = 0;
  return true;
}

const char* CSampleInfo::getTypeName(int t) {
  // Indexed by the type's value, so the order must follow the constants and the bound of 8 the
  // number of entries. The two tables below work the same way with 4.
  static const char* const kNames[] = {"Unknown",        "PCM",       "MP3", "Yamaha ADPCM", "PS2 VAG", "Xbox ADPCM",
                                       "Gamecube ADPCM", "Ogg Vorbis"};
  return t >= 0 && t < 8 ? kNames[t] : "???";
}

const char* CSampleInfo::getCacheMethodName(int method) {
  static const char* const kNames[] = {"normal", "static", "stream", "huge"};
  return method >= 0 && method < 4 ? kNames[method] : "???";
}

const char* CSampleInfo::getLoopTypeName(int loopType) {
  static const char* const kNames[] = {"none", "simple", "complex", "new sample"};
  return loopType >= 0 && loopType < 4 ? kNames[loopType] : "???";
}

String CSampleInfo::getChannelsText(int channels) {
  String text;
  if (channels == 1) {
    text = "mono";
  } else if (channels == 2) {
    text = "stereo";
  } else {
    text.sprintf("%d ch", channels);
  }
  return text;
}

// Cuts at the first dot, not the last: "a.b.wav" gives "a". The result is cut to outSize - 1
// characters and ended with a zero; a null name gives an empty string.
void stripExtension(char* out, const char* name, int outSize) {
  if (!out || outSize <= 0) return;
  int i = 0;
  for (; name && name[i] && name[i] != '.' && i < outSize - 1; ++i) out[i] = name[i];
  out[i] = '\0';
}

// ---- WAV headers ----

namespace {

uint32_t le32(const uint8_t* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a
  // signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A seek to pos followed by a read of n bytes, all or nothing.
bool readAt(CInStream& stream, int64_t pos, uint8_t* out, int n) {
  // Positions are kept in 64 bits so that adding chunk sizes can't wrap; those a 32-bit seek can't
  // express are refused here.
  if (pos < 0 || pos > INT32_MAX) return false;
  if (stream.seek(static_cast<int32_t>(pos), 0) != 1) return false;
  return stream.read(out, n) == n;
}

// The attribute lets the compiler check the arguments, and GCC accepts it in this place only on a
// declaration, not on the definition.
bool fail(FastString& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns false so that a caller can set the message and leave in one statement. Text beyond 255
// characters is cut.
bool fail(FastString& error, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  error = text;
  return false;
}

}  // namespace

// On failure, info may already be partly changed: dataOffset is 0 at first, and type and bits are
// set before the data chunk is found.
bool readWavHeader(CInStream& stream, CSampleInfo& info, FastString& error) {
  char ioError[kSampleNameSize + 48];
  std::snprintf(ioError, sizeof ioError, "File I/O error (probably corrupt), sample: '%s", info.name);
  info.dataOffset = 0;
  uint8_t head[12];
  // The message goes through "%s" because it holds the sample name, where a percent sign would be
  // taken as a format.
  if (!readAt(stream, 0, head, 8)) return fail(error, "%s", ioError);
  if (head[0] != 'R' || head[1] != 'I' || head[2] != 'F' || head[3] != head[2])
    return fail(error, "\"RIFF\" ID not found at offset 0");
  // The RIFF size leaves out its own 8-byte header, so a size of 1,036 ends at 1,044.
  int64_t riffEnd = static_cast<int64_t>(le32(head + 4)) + 8;
  if (stream.read(head + 8, 4) != 4) return fail(error, "%s", ioError);
  if (std::memcmp(head + 8, "WAVE", 4) != 0) return fail(error, "\"WAVE\" ID not found at offset 8");

  int64_t pos = 12;
  uint8_t chunk[8];
  for (;;) {
    if (!readAt(stream, pos, chunk, 8)) return fail(error, "%s", ioError);
    // Each step moves at least 8 bytes on, so even chunks of size 0 lead to the RIFF end or a
    // failed read.
    int64_t next = pos + le32(chunk + 4) + 8;
    if (std::memcmp(chunk, "data", 4) == 0) return fail(error, "\"data\" chunk preceeds \"fmt\" chunk");
    if (std::memcmp(chunk, "fmt", 3) == 0) break;
    // A chunk that ends at the RIFF end is the last one.
    if (next >= riffEnd) return fail(error, "Required \"fmt\" chunk not found");
    pos = next;
  }

  uint32_t fmtSize = le32(chunk + 4);
  if (fmtSize < 10) return fail(error, "File contains invalid \"fmt\" chunk");
  uint8_t fmt[10];
  // Continues right after the chunk header, where readAt left the stream.
  if (stream.read(fmt, 10) != 10) return fail(error, "%s", ioError);
  uint16_t tag = le16(fmt);
  uint16_t channels = le16(fmt + 2);
  uint32_t rate = le32(fmt + 4);
  uint16_t bytesPerSecond = le16(fmt + 8);
  switch (tag) {
    case 0x1: info.type = kSampleTypePcm; break;
    case 0x20: info.type = kSampleTypeYamahaAdpcm; break;
    case 0x69: info.type = kSampleTypeXboxAdpcm; break;
    // This tag leaves info.type as the caller set it, and the checks below judge that type.
    case 0x165: break;
    default: return fail(error, "Invalid \"fmt\" chunk tag: %04X", tag);
  }
  if (channels != 1 && channels != 2) return fail(error, "Invalid number of channels: %d  (must be 1 or 2)", channels);
  if (info.type == kSampleTypeYamahaAdpcm || info.type == kSampleTypeXboxAdpcm) {
    info.bits = 4;
  } else if (info.type == kSampleTypePcm) {
    // Only the low 16 bits of the byte rate were read, so both sides are compared modulo 65,536.
    // For 44,100 Hz stereo, 88,200 becomes 22,664; doubled it is 45,328, the same as the low half
    // of 176,400, so the sample has 16 bits.
    uint16_t perSecond8 = static_cast<uint16_t>(channels * (rate & 0xFFFF));
    if (bytesPerSecond == perSecond8) {
      info.bits = 8;
    } else if (bytesPerSecond == static_cast<uint16_t>(perSecond8 * 2)) {
      info.bits = 16;
    } else {
      return fail(error, "Invalid bytes/sec value: %d (%04Xh)", bytesPerSecond, bytesPerSecond);
    }
  } else {
    // A file's header is outside data: refuse it rather than end the program.
    return fail(error, "readWavHeader - unknown sample type: %d, sample: '%s'", info.type, info.name);
  }

  // Skips the whole chunk by its stated size, not just the 10 bytes read: from 12 with a size of
  // 16, the next chunk is at 36.
  pos = pos + fmtSize + 8;
  for (;;) {
    if (!readAt(stream, pos, chunk, 8)) return fail(error, "%s", ioError);
    uint32_t size = le32(chunk + 4);
    int64_t next = pos + size + 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      // Must be set before getPacketSize, which multiplies by it.
      info.channels = channels;
      info.rate = static_cast<int32_t>(rate & 0xFFFF);
      info.dataOffset = static_cast<int32_t>(pos + 8);
      int32_t spp, bpp;
      info.getPacketSize(spp, bpp);
      // Whole packets times samples per packet: 88,200 bytes of 16-bit stereo are 22,050 samples.
      // The count is 64-bit because mono 4-bit data has two samples in each byte.
      uint64_t length = bpp > 0 ? static_cast<uint64_t>(size) / static_cast<uint32_t>(bpp) * spp : 0;
      if (bpp <= 0 || size % static_cast<uint32_t>(bpp) != 0 || length > INT32_MAX)
        return fail(error, "Data size of %d bytes is not a multiple of packet size of %d bytes",
                    static_cast<int32_t>(size), bpp);
      info.length = static_cast<int32_t>(length);
      info.fillLoopPoints();
      return true;
    }
    if (next >= riffEnd) return fail(error, "No \"data\" chunk found");
    pos = next;
  }
}

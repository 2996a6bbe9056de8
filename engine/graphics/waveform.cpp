// Periodic time controls and the animated texture transform built from them.
#include "engine/graphics/waveform.h"

#include <cmath>
#include <cstring>

#include "engine/base/math/trig.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/stream/scan.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/debug.h"

namespace {

// Computes values that repeat over time and combines six of them into an animated texture matrix.
// A waveform turns time into a phase, shapes the phase's fraction and applies amplitude and bias.
// The transform uses such waves for rotation, scale, scrolling and the choice of a cell in a grid,
// with flags deciding which parts take effect. Keyframes, when present, replace the wave's shape
// in choosing the cell. Both types read a versioned binary form, and the waveform also has a text
// form.
constexpr const char* kSite = "engine/graphics/wavectrl";

// Rounding down rather than toward zero keeps negative phases in step: -0.25 gives 0.75.
float fraction(float p) { return p - std::floor(p); }

// A float's whole part as an int; values a file could make huge (or NaN) are
// held inside the int range instead of overflowing the conversion.
int32_t truncToInt(float f) {
  constexpr float kLimit = 1073741824.0f;
  // Written as a negated test so that NaN, which fails every comparison, is caught here and
  // becomes the lower limit.
  if (!(f > -kLimit)) return -1073741824;
  if (f >= kLimit) return 1073741824;
  return static_cast<int32_t>(f);
}

bool readFloat(CInStream& stream, float& out) {
  int32_t bits = 0;
  if (!readInt32(stream, bits)) return false;
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

}  // namespace

// Assembles the bytes lowest first whatever the host's byte order: 01 02 00 00 gives 513. On a
// short read out keeps its value, and callers rely on that by presetting zero.
bool readInt32(CInStream& stream, int32_t& out) {
  uint8_t b[4];
  if (stream.read(b, 4) != 4) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// ---- CWaveformControl ----

void CWaveformControl::reset() {
  type = kConstant;
  bias = amplitude = frequency = phaseShift = 0.0f;
}

// Sine swings between -1 and 1, the other shapes between 0 and 1. For a triangle with bias 1,
// amplitude 2, frequency 0.5 and no phase shift, time 1.5 gives phase 0.75, shape 0.5 and result
// 2. An unknown type gives the bias, as a constant does.
float CWaveformControl::evaluate(float time) const {
  float p = time * frequency + phaseShift;
  float f = fraction(p);
  float w;
  switch (type) {
    case kSawtooth: w = f; break;
    // 0 for the first half of the period, 1 for the second.
    case kSquare: w = std::floor(2.0f * f); break;
    case kSine: w = fastSin(f * kTwoPi); break;
    case kTriangle: w = 2.0f * f > 1.0f ? 2.0f - 2.0f * f : 2.0f * f; break;
    // 1 for the first two thirds of the period and 0 for the last third; kPulseLow is the reverse.
    case kPulseHigh: w = 1.0f - std::floor(1.5f * f); break;
    case kPulseLow: w = std::floor(1.5f * f); break;
    default: return bias;
  }
  return bias + amplitude * w;
}

bool CWaveformControl::isConstant() const { return type == kConstant || amplitude == 0.0f || frequency == 0.0f; }
bool CWaveformControl::isAlwaysZero() const { return isConstant() && bias == 0.0f; }
bool CWaveformControl::isAlwaysOne() const { return isConstant() && bias == 1.0f; }

bool CWaveformControl::equals(const CWaveformControl& other) const {
  if (type != other.type || bias != other.bias) return false;
  // A constant's value depends on the bias alone, so differences in the other fields do not count.
  if (type == kConstant) return true;
  return amplitude == other.amplitude && frequency == other.frequency && phaseShift == other.phaseShift;
}

// Expects the four lines writeText produces and skips the two comment lines unread. The fields are
// assigned only after all five values have parsed, so a failure leaves the object as it was.
bool CWaveformControl::readText(CInStream& stream, FastString& error) {
  streamSkipLines(stream, 1);
  int version = 0;
  if (streamScanf(stream, "%d\n", &version) != 1) {
    error = "Corrupt CWaveformControl";
    return false;
  }
  if (version != 1) {
    error = FastString(FastString::kFormat, "Invalid CWaveformControl version number %d", version);
    return false;
  }
  streamSkipLines(stream, 1);
  int t = 0;
  float b = 0, a = 0, f = 0, s = 0;
  if (streamScanf(stream, "%d, %f, %f, %f, %f\n", &t, &b, &a, &f, &s) != 5) {
    error = "Corrupt CWaveformControl";
    return false;
  }
  type = static_cast<uint32_t>(t);
  bias = b;
  amplitude = a;
  frequency = f;
  phaseShift = s;
  return true;
}

void CWaveformControl::writeText(COutStream& stream) const {
  streamPrintf(stream, "// CWaveformControl version\n");
  streamPrintf(stream, "%d\n", 1);
  streamPrintf(stream, "// type, bias, amplitude, frequency, phaseShift\n");
  // %g keeps six significant digits, so a value may come back slightly different from a text round
  // trip.
  streamPrintf(stream, "%d, %g, %g, %g, %g\n", static_cast<int>(type), bias, amplitude, frequency, phaseShift);
}

void CWaveformControl::readBinary(CInStream& stream) {
  int32_t version = 0;
  if (!readInt32(stream, version) || version != 1) FATAL_ERROR(kSite, "Wrong CWaveformControl binary version");
  // A record cut short keeps zeros where the file ended.
  uint8_t record[sizeof(CWaveformControl)] = {};
  stream.read(record, sizeof record);
  // The record's bytes are copied straight over the object, so its member layout is the file
  // format: adding or reordering members would break existing files.
  std::memcpy(this, record, sizeof record);
}

// ---- C2DTransform ----

void C2DTransform::reset() {
  // Clears the flags too, so a reset transform evaluates to the identity. The values set below
  // matter once a flag is turned on: scale stays at 1, and the cell wave spans the whole grid.
  std::memset(this, 0, sizeof *this);
  columns = 1;
  rows = 1;
  cell.amplitude = 1.0f;
  scaleU.bias = 1.0f;
  scaleV.bias = 1.0f;
  rotation.frequency = 1.0f;
  scaleU.frequency = 1.0f;
  scaleV.frequency = 1.0f;
  scrollU.frequency = 1.0f;
  scrollV.frequency = 1.0f;
}

// Without keyframes the wave picks a share of the grid: 0.6 on a 4 x 2 grid gives 4.8, so cell 4.
// With keyframes only the wave's frequency and phase shift are used, and the time of the last
// keyframe is the length of the cycle.
int32_t C2DTransform::cellAt(float time, int32_t cols, int32_t rowCount) const {
  int32_t count = keyframeCount < kMaxKeyframes ? keyframeCount : kMaxKeyframes;
  if (count <= 0)
    return truncToInt(std::floor(cell.evaluate(time) * static_cast<float>(cols) * static_cast<float>(rowCount)));
  float q = time * cell.frequency + cell.phaseShift;
  float m = fraction(q) * keyframes[count - 1].time;
  int32_t low = 0, high = count - 1;
  // Keyframe times are running end times and must be ascending; the search finds the first one
  // later than m. With times 1, 3 and 4 and half a cycle gone, m is 2 and keyframe 1 is chosen. A
  // time exactly on a boundary belongs to the next keyframe.
  while (low < high) {
    int32_t mid = (low + high) / 2;
    if (m < keyframes[mid].time)
      high = mid;
    else
      low = mid + 1;
  }
  if (low < count - 1 && keyframes[low].time < m) ++low;
  return keyframes[low].cell;
}

// Builds u' = a*u + c*v + d and v' = b*u + e*v + f, stored as two rows of four with an unused
// third column. Rotation comes first, then scale, then the cell and scroll offsets.
void C2DTransform::evaluate(float out[8], float time) const {
  float a = 1.0f, b = 0.0f, c = 0.0f, e = 1.0f;
  if (flags & kRotation) {
    // The rotation wave is in degrees; the factor is pi / 180.
    float r = rotation.evaluate(time) * 0.017453294f;
    float s, k;
    fastSinCos(r, &s, &k);
    a = k;
    b = s;
    c = -s;
    e = k;
  }
  if (flags & kScale) {
    float su = scaleU.evaluate(time), sv = scaleV.evaluate(time);
    a *= su;
    c *= su;
    b *= sv;
    e *= sv;
  }
  // Moves the texture's centre (0.5, 0.5) to the origin, so rotation and scale turn about the
  // centre. The offset back is added below, either to the middle of the texture or to the middle
  // of the chosen cell.
  float d = -0.5f * (a + c);
  float f = -0.5f * (b + e);
  if (flags & kCellAnimation) {
    // The reader refuses empty grids; a grid set up in code is held to one cell.
    int32_t cols = columns > 0 ? columns : 1;
    int32_t rowCount = rows > 0 ? rows : 1;
    int32_t n = cellAt(time, cols, rowCount);
    float cu = 1.0f / static_cast<float>(cols);
    float cv = 1.0f / static_cast<float>(rowCount);
    a *= cu;
    c *= cu;
    d *= cu;
    b *= cv;
    e *= cv;
    f *= cv;
    // Cells run left to right, then down the rows. Cell 5 of a 4 x 2 grid is column 1, row 1; with
    // no rotation or scale, d is -0.125 + 0.375 = 0.25 and f is -0.25 + 0.75 = 0.5, the cell's
    // corner.
    d += (static_cast<float>(n % cols) + 0.5f) * cu;
    f += (static_cast<float>(n / cols) + 0.5f) * cv;
    if (flags & kScroll) {
      // Scroll is measured in cells here, so 1 moves by one cell; without cell animation it moves
      // by a whole texture.
      d += scrollU.evaluate(time) * cu;
      f += scrollV.evaluate(time) * cv;
    }
  } else {
    d += 0.5f;
    f += 0.5f;
    if (flags & kScroll) {
      d += scrollU.evaluate(time);
      f += scrollV.evaluate(time);
    }
  }
  out[0] = a;
  out[1] = c;
  out[2] = 0.0f;
  out[3] = d;
  out[4] = b;
  out[5] = e;
  out[6] = 0.0f;
  out[7] = f;
}

// The order of the reads is the file layout. Numbers start at zero and keep it on a short read, so
// an empty stream fails the version check.
void C2DTransform::readBinary(CInStream& stream) {
  int32_t version = 0;
  readInt32(stream, version);
  if (version != 1) FATAL_ERROR(kSite, "Invalid C2DTransform version %d", version);
  int32_t word = 0;
  readInt32(stream, word);
  flags = static_cast<uint32_t>(word);
  cell.readBinary(stream);
  rotation.readBinary(stream);
  scaleU.readBinary(stream);
  scaleV.readBinary(stream);
  scrollU.readBinary(stream);
  scrollV.readBinary(stream);
  int32_t cols = 0, rowCount = 0, count = 0;
  readInt32(stream, cols);
  readInt32(stream, rowCount);
  readInt32(stream, count);
  // The record holds 16 keyframes, and the cell grid divides the texture.
  if (count < 0 || count > kMaxKeyframes) FATAL_ERROR(kSite, "Invalid C2DTransform keyframe count %d", count);
  if ((flags & kCellAnimation) && (cols <= 0 || rowCount <= 0))
    FATAL_ERROR(kSite, "Invalid C2DTransform cell grid %d x %d", cols, rowCount);
  columns = cols;
  rows = rowCount;
  keyframeCount = count;
  // Clears the slots past count, so no keyframes from an earlier load remain.
  std::memset(keyframes, 0, sizeof keyframes);
  for (int32_t i = 0; i < count; ++i) {
    readInt32(stream, keyframes[i].cell);
    readFloat(stream, keyframes[i].time);
  }
}

bool C2DTransform::equals(const C2DTransform& other) const {
  if (!cell.equals(other.cell) || !rotation.equals(other.rotation) || !scaleU.equals(other.scaleU) ||
      !scaleV.equals(other.scaleV) || !scrollU.equals(other.scrollU) || !scrollV.equals(other.scrollV))
    return false;
  if (keyframeCount != other.keyframeCount) return false;
  for (int32_t i = 0; i < keyframeCount && i < kMaxKeyframes; ++i)
    if (keyframes[i].cell != other.keyframes[i].cell || keyframes[i].time != other.keyframes[i].time) return false;
  return true;
}

float C2DTransform::getKeyframeDuration(int32_t i) const {
  if (i < 0 || i >= keyframeCount || i >= kMaxKeyframes) return 0.0f;
  // Stored times are running totals, so a duration is the gap to the previous one: times 1, 3 and
  // 4 mean durations 1, 2 and 1.
  return i == 0 ? keyframes[0].time : keyframes[i].time - keyframes[i - 1].time;
}

// Shifts this end time and all later ones by the same amount, which keeps the other durations and
// changes the cycle's length. With times 1, 3 and 4, setting keyframe 1 to 5 gives 1, 6 and 7.
void C2DTransform::setKeyframeDuration(int32_t i, float duration) {
  if (i < 0 || i >= keyframeCount || i >= kMaxKeyframes) return;
  float change = duration - getKeyframeDuration(i);
  for (int32_t k = i; k < keyframeCount && k < kMaxKeyframes; ++k) keyframes[k].time += change;
}

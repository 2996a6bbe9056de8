// Periodic controls of time and the animated 2D texture transform built from
// them. Both are plain records; their binary forms are read from material
// files.
#pragma once
#include <cstdint>

class CInStream;
class COutStream;
class FastString;

// type, bias, amplitude, frequency, phaseShift: also the 20-byte binary record.
struct CWaveformControl {
  enum Type : uint32_t {
    kConstant = 0,
    kSawtooth = 1,
    kSquare = 2,
    kSine = 3,
    kTriangle = 4,
    kPulseHigh = 5,  // 1 for the first two thirds of a period
    kPulseLow = 6,   // 0 for the first two thirds of a period
  };

  uint32_t type;
  float bias;
  float amplitude;
  float frequency;
  float phaseShift;

  void reset();
  float evaluate(float time) const;
  bool isConstant() const;
  bool isAlwaysZero() const;
  bool isAlwaysOne() const;
  bool equals(const CWaveformControl& other) const;
  bool readText(CInStream& stream, FastString& error);
  void writeText(COutStream& stream) const;
  void readBinary(CInStream& stream);
};
static_assert(sizeof(CWaveformControl) == 20);

class C2DTransform {
 public:
  static constexpr uint32_t kRotation = 0x1;
  static constexpr uint32_t kScroll = 0x2;
  static constexpr uint32_t kCellAnimation = 0x4;
  static constexpr uint32_t kScale = 0x8;
  static constexpr int32_t kMaxKeyframes = 16;

  struct Keyframe {
    int32_t cell;
    float time;  // end time, ascending
  };

  uint32_t flags;
  CWaveformControl cell;
  CWaveformControl rotation;  // degrees
  CWaveformControl scaleU;
  CWaveformControl scaleV;
  CWaveformControl scrollU;
  CWaveformControl scrollV;
  int32_t columns;
  int32_t rows;
  int32_t keyframeCount;
  Keyframe keyframes[kMaxKeyframes];

  // The identity transform: one cell, scale 1, every frequency but the cell's 1.
  void reset();
  // out = a, c, 0, d, b, e, 0, f for u' = a u + c v + d, v' = b u + e v + f.
  void evaluate(float out[8], float time) const;
  // Fatal on a wrong version, a keyframe count outside 0..16, or (with cell
  // animation) a grid without columns or rows.
  void readBinary(CInStream& stream);
  bool equals(const C2DTransform& other) const;
  float getKeyframeDuration(int32_t i) const;
  void setKeyframeDuration(int32_t i, float duration);

 private:
  int32_t cellAt(float time, int32_t cols, int32_t rowCount) const;
};

// True when four bytes were read (little-endian).
bool readInt32(CInStream& stream, int32_t& out);

// Tests of the waveforms and the texture transform.
#include "engine/graphics/waveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/debug.h"
#include "tools/mkdisc/lib/material.h"

namespace {

// Checks the waveforms as values over time, and the texture transform that is driven by them. A
// transform starts from reset, its flags choose which of rotation, scale, scroll and cell
// animation take part, and evaluate then fills a matrix that the tests apply to texture
// coordinates. The text form of a waveform and the binary form of a transform are read back
// through memory streams. mkdisc's writer supplies the binary input, including transforms that the
// reader has to refuse.
CWaveformControl wave(uint32_t type, float bias, float amplitude, float frequency, float phase = 0) {
  return CWaveformControl{type, bias, amplitude, frequency, phase};
}

TEST(Waveform, ShapesOverOnePeriod) {
  struct Case {
    CWaveformControl w;
    float t, value;
  };
  // The shape runs over time * frequency + phase, is scaled by the amplitude and added to the
  // bias. The first sawtooth, at frequency 2, is halfway through its period at 0.25 and back at 0
  // by 0.5. The sine peak is 1 + 2 * 1 = 3.
  const Case cases[] = {
      {wave(1, 0, 1, 2), 0.25f, 0.5f},                                        // sawtooth
      {wave(1, 0, 1, 2), 0.5f, 0.0f},       {wave(2, 0, 1, 1), 0.49f, 0.0f},  // square
      {wave(2, 0, 1, 1), 0.5f, 1.0f},       {wave(3, 1, 2, 1), 0.25f, 3.0f},  // sine peak
      {wave(4, 0, 1, 1), 0.25f, 0.5f},                                        // triangle rising
      {wave(4, 0, 1, 1), 0.75f, 0.5f},                                        // and falling
      {wave(5, 0, 1, 1), 0.6f, 1.0f},                                         // pulse high for two thirds
      {wave(5, 0, 1, 1), 0.7f, 0.0f},       {wave(6, 0, 1, 1), 0.6f, 0.0f},
      {wave(6, 0, 1, 1), 0.7f, 1.0f},       {wave(0, 7, 3, 1), 0.3f, 7.0f},  // constant
      {wave(9, 7, 3, 1), 0.3f, 7.0f},                                        // unknown types give the bias
      {wave(1, 0, 1, 1, 0.5f), 0.0f, 0.5f},                                  // phase shift
      {wave(1, 0, 1, 1), -0.25f, 0.75f},                                     // negative time wraps
  };
  for (const Case& c : cases) EXPECT_NEAR(c.w.evaluate(c.t), c.value, 1e-4) << c.w.type << " at " << c.t;
}

TEST(Waveform, ConstantTestsAndEquality) {
  EXPECT_TRUE(wave(0, 0, 5, 5).isAlwaysZero());
  // The tests look past the type: a sine with amplitude 0 stays at its bias, and one with
  // frequency 0, as in the next line, never moves.
  EXPECT_TRUE(wave(3, 1, 0, 5).isAlwaysOne());
  EXPECT_TRUE(wave(3, 1, 5, 0).isConstant());
  EXPECT_FALSE(wave(3, 1, 5, 1).isConstant());
  EXPECT_TRUE(wave(0, 2, 1, 1).equals(wave(0, 2, 9, 9)));  // constants compare only the bias
  EXPECT_FALSE(wave(1, 2, 1, 1).equals(wave(1, 2, 1, 2)));
  EXPECT_FALSE(wave(1, 2, 1, 1).equals(wave(2, 2, 1, 1)));
}

TEST(Waveform, TextFormRoundTripsAndRefusesBadInput) {
  setFatalHandler(throwingFatalHandler);
  COutStreamMemory out;
  wave(3, 0.5f, 2, 0.25f, 1.5f).writeText(out);
  std::string text(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
  // The exact text matters, as it is the stored form: a version, then the five values on one line,
  // each after a comment line.
  EXPECT_EQ(text,
            "// CWaveformControl version\n1\n// type, bias, amplitude, frequency, phaseShift\n3, 0.5, 2, 0.25, 1.5\n");
  CInStreamMemory in(out.buffer(), out.length());
  CWaveformControl w{};
  FastString error;
  ASSERT_TRUE(w.readText(in, error));
  EXPECT_TRUE(w.equals(wave(3, 0.5f, 2, 0.25f, 1.5f)));

  struct Bad {
    std::string text, error;
  };
  // The reader needs the comment lines but not their wording, so a bare // is enough. The cases
  // are an unknown version, a value that is no number, and text that ends before the version.
  const Bad bad[] = {
      {"//\n2\n//\n1, 0, 0, 0, 0\n", "Invalid CWaveformControl version number 2"},
      {"//\n1\n//\n1, x, 0, 0, 0\n", "Corrupt CWaveformControl"},
      {"//\n", "Corrupt CWaveformControl"},
  };
  for (const Bad& b : bad) {
    CInStreamMemory s(b.text.data(), static_cast<int32_t>(b.text.size()));
    FastString e;
    // Bad text is reported by returning false with a message, while bad binary input further down
    // is fatal.
    EXPECT_FALSE(w.readText(s, e)) << b.text;
    EXPECT_STREQ(e.c_str(), b.error.c_str()) << b.text;
  }
}

C2DTransform identity() {
  C2DTransform t;
  t.reset();
  return t;
}

// (u, v) through the matrix a, c, 0, d, b, e, 0, f.
std::pair<float, float> apply(const C2DTransform& t, float time, float u, float v) {
  float m[8];
  t.evaluate(m, time);
  // m[3] and m[7] are the offsets added to u and v; m[2] and m[6] are not used.
  return {m[0] * u + m[1] * v + m[3], m[4] * u + m[5] * v + m[7]};
}

TEST(TextureTransform, ResetIsTheIdentity) {
  C2DTransform t = identity();
  // The parts are switched on so that the identity has to come from the reset values, not from
  // parts being skipped.
  t.flags = C2DTransform::kRotation | C2DTransform::kScale | C2DTransform::kScroll;
  for (auto [u, v] : {std::pair{0.0f, 0.0f}, {1.0f, 0.5f}, {0.25f, 0.75f}}) {
    auto [u2, v2] = apply(t, 3.7f, u, v);
    EXPECT_NEAR(u2, u, 1e-5);
    EXPECT_NEAR(v2, v, 1e-5);
  }
}

TEST(TextureTransform, RotatesScalesAndScrollsAboutTheCentre) {
  C2DTransform t = identity();
  t.flags = C2DTransform::kRotation;
  // The angle is in degrees and the turn is about (0.5, 0.5). The point (1, 0.5) lies 0.5 to the
  // right of the centre, and after a quarter turn it lies 0.5 along v, at (0.5, 1).
  t.rotation.bias = 90;
  auto [u, v] = apply(t, 0, 1, 0.5f);
  EXPECT_NEAR(u, 0.5f, 5e-3);  // the fast cosine is coarse near pi / 2
  EXPECT_NEAR(v, 1.0f, 5e-3);

  // Starting over drops the rotation of the first half, so only scale and scroll act below.
  t = identity();
  t.flags = C2DTransform::kScale | C2DTransform::kScroll;
  t.scaleU.bias = 2;
  t.scrollV = wave(1, 0, 1, 1);  // sawtooth scroll
  std::tie(u, v) = apply(t, 0.25f, 0.75f, 0.5f);
  EXPECT_NEAR(u, 1.0f, 1e-5);   // (0.75 - 0.5) * 2 + 0.5
  EXPECT_NEAR(v, 0.75f, 1e-5);  // 0.5 + 0.25
}

TEST(TextureTransform, CellsFromTheWaveformOrTheKeyframes) {
  C2DTransform t = identity();
  t.flags = C2DTransform::kCellAnimation;
  t.columns = 4;
  t.rows = 2;
  // The waveform gives a fraction of the grid: 0.5 of 4 * 2 = 8 cells is cell 4. A cell is 1 / 4
  // wide and 1 / 2 high, which are the scales in m[0] and m[5].
  t.cell = wave(0, 0.5f, 0, 0);  // cell 4: column 0, row 1
  float m[8];
  t.evaluate(m, 0);
  EXPECT_NEAR(m[0], 0.25f, 1e-6);
  EXPECT_NEAR(m[5], 0.5f, 1e-6);
  EXPECT_NEAR(m[3], 0.0f, 1e-6);  // u from 0 to 0.25
  EXPECT_NEAR(m[7], 0.5f, 1e-6);  // v from 0.5 to 1

  t.keyframeCount = 2;
  t.keyframes[0] = {2, 1.0f};
  t.keyframes[1] = {5, 3.0f};
  // Once there are keyframes, they choose the cell. This waveform's bias and amplitude are 0 and
  // would give cell 0, which none of the cases expects.
  t.cell = wave(0, 0, 0, 0.25f);
  struct Case {
    float time;
    int cell;
  };
  for (Case c : {Case{1.0f, 2}, Case{3.0f, 5}, Case{0.0f, 2}}) {
    t.evaluate(m, c.time);
    // Cells are numbered along the rows. Cell 5 is column 1, row 1, so its offsets are 0.25 and
    // 0.5; cell 2 is column 2, row 0, with 0.5 and 0.
    int column = c.cell % 4, row = c.cell / 4;
    EXPECT_NEAR(m[3], column * 0.25f, 1e-5) << c.time;
    EXPECT_NEAR(m[7], row * 0.5f, 1e-5) << c.time;
  }
}

TEST(TextureTransform, KeyframeDurations) {
  C2DTransform t = identity();
  t.keyframeCount = 3;
  t.keyframes[0] = {0, 1.0f};
  t.keyframes[1] = {1, 3.0f};
  t.keyframes[2] = {2, 4.0f};
  EXPECT_FLOAT_EQ(t.getKeyframeDuration(0), 1.0f);
  // A keyframe's time is when it ends, so a duration is the difference from the one before: 3 - 1
  // = 2. The first counts from 0, and an index past the last gives 0.
  EXPECT_FLOAT_EQ(t.getKeyframeDuration(1), 2.0f);
  EXPECT_FLOAT_EQ(t.getKeyframeDuration(3), 0.0f);
  t.setKeyframeDuration(1, 0.5f);
  // Keyframe 1 now ends at 1 + 0.5 = 1.5, which is 1.5 earlier than before. The later keyframe
  // moves by the same amount, from 4 to 2.5, and so keeps its own duration.
  EXPECT_FLOAT_EQ(t.keyframes[1].time, 1.5f);
  EXPECT_FLOAT_EQ(t.keyframes[2].time, 2.5f);
  C2DTransform u = t;
  u.flags = 7;
  u.columns = 9;
  EXPECT_TRUE(t.equals(u));  // flags and the grid are not compared
  u.keyframes[2].cell = 3;
  EXPECT_FALSE(t.equals(u));
}

std::vector<uint8_t> binary(const mkdisc::Transform2D& t) { return mkdisc::writeTransform2D(t); }

// Bytes that are refused end in a fatal error, so tests of bad input must install the throwing
// handler first.
C2DTransform readBack(const std::vector<uint8_t>& bytes) {
  CInStreamMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
  C2DTransform t;
  t.reset();
  t.readBinary(in);
  return t;
}

TEST(TextureTransform, ReadsTheBinaryForm) {
  mkdisc::Transform2D w;
  w.flags = 0x5;
  w.rotation = {3, 1, 2, 3, 4};
  w.columns = 4;
  w.rows = 2;
  w.keyframes = {{1, 0.5f}, {3, 2.0f}};
  C2DTransform t = readBack(binary(w));
  EXPECT_EQ(t.flags, 0x5u);
  EXPECT_TRUE(t.rotation.equals(wave(3, 1, 2, 3, 4)));
  // scaleU was not set above, so this is the writer's default, which leaves the size unchanged.
  EXPECT_FLOAT_EQ(t.scaleU.bias, 1.0f);
  EXPECT_EQ(t.columns, 4);
  EXPECT_EQ(t.rows, 2);
  ASSERT_EQ(t.keyframeCount, 2);
  EXPECT_EQ(t.keyframes[1].cell, 3);
  EXPECT_FLOAT_EQ(t.keyframes[1].time, 2.0f);
}

TEST(TextureTransform, RefusesTransformsTheRecordCannotHold) {
  setFatalHandler(throwingFatalHandler);
  struct Case {
    const char* what;
    mkdisc::Transform2D t;
    std::string message;
  };
  // Each case starts again from a default transform and breaks one thing, so the message can name
  // only that.
  std::vector<Case> cases;
  mkdisc::Transform2D t;
  t.version = 2;
  cases.push_back({"version", t, "Invalid C2DTransform version 2"});
  t = {};
  t.keyframes.assign(17, {0, 1.0f});
  cases.push_back({"17 keyframes", t, "Invalid C2DTransform keyframe count 17"});
  t = {};
  // The count can be set apart from the list of keyframes, which lets the bytes claim a number
  // that no list could have.
  t.keyframeCount = -1;
  cases.push_back({"negative count", t, "Invalid C2DTransform keyframe count -1"});
  t = {};
  // This flag turns cell animation on; the grid is checked only then. The 1 in the expected
  // message is the default of the side left alone.
  t.flags = 0x4;
  t.columns = 0;
  cases.push_back({"no columns", t, "Invalid C2DTransform cell grid 0 x 1"});
  t = {};
  t.flags = 0x4;
  t.rows = -2;
  cases.push_back({"negative rows", t, "Invalid C2DTransform cell grid 1 x -2"});
  for (const Case& c : cases) {
    try {
      readBack(binary(c.t));
      ADD_FAILURE() << c.what << ": no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
  // Without cell animation the grid is not used, so it is not refused.
  t = {};
  t.columns = 0;
  // The zero comes back as it was written; the reader does not correct it.
  EXPECT_EQ(readBack(binary(t)).columns, 0);
  // A waveform of another binary version.
  std::vector<uint8_t> bytes = binary({});
  // The rest is a default transform, so the changed version byte alone must cause the error.
  bytes[8] = 2;  // the cell waveform's version word
  EXPECT_THROW(readBack(bytes), FatalError);
}

}  // namespace

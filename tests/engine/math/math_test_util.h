// Shared helpers of the math tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/core/random.h"
#include "engine/base/math/matrix.h"
#include "engine/base/math/quat.h"
#include "engine/base/math/vector.h"
#include "engine/base/math/xform.h"
#include "engine/platform/debug.h"

// Compares vectors, quaternions, matrices and rotation blocks element by element within an
// absolute tolerance, replays the random generator, and captures fatal errors for the math tests.
// At tolerance 0 the values must be equal, though 0 and -0 still match, and a NaN on either side
// fails the comparison. FatalCapture installs a throwing fatal handler, which expectFatal relies
// on to catch the error, so the two belong together.
inline ::testing::AssertionResult vecNear(const SVector3& a, const SVector3& b, float tol) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << "), tolerance " << tol;
}

inline ::testing::AssertionResult quatNear(const SQuat& a, const SQuat& b, float tol) {
  if (std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
      std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.w
                                       << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

// The same rotation: q or -q.
inline ::testing::AssertionResult sameRotation(const SQuat& a, const SQuat& b, float tol) {
  if (quatNear(a, b, tol)) return ::testing::AssertionSuccess();
  // Negating all four components leaves the rotation unchanged, so -b gets a second try. When both
  // fail, the message shows -b instead of b.
  return quatNear(a, {-b.w, -b.x, -b.y, -b.z}, tol);
}

inline ::testing::AssertionResult matrixNear(const CMatrix& a, const CMatrix& b, float tol) {
  // The negated <= makes a NaN element fail, where a plain > would let it pass.
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

// The first three rows and columns (the rotation block) of two transforms.
inline ::testing::AssertionResult blockNear(const SXform& a, const SXform& b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tol))
        return ::testing::AssertionFailure() << "element " << r << "," << c << ": " << a.m[r][c] << " vs " << b.m[r][c];
  return ::testing::AssertionSuccess();
}

inline SVector3 translationOf(const SXform& x) { return {x.m[3][0], x.m[3][1], x.m[3][2]}; }

// The state after n single steps of the engine's generator.
inline uint32_t stepsFrom(uint32_t s, int n) {
  // The product wraps modulo 2^32, which does no harm because only the low 31 bits are kept. From
  // state 0 the first step gives 12345.
  for (int i = 0; i < n; ++i) s = (s * 1103515245u + 12345u) & 0x7FFFFFFFu;
  return s;
}

// Makes fatal errors throw and gathers the debug lines.
class FatalCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    lines().clear();
    resetDebugOutput();
    // The lambda captures nothing, which works because lines() is static.
    setDebugTap([](const char* line) { lines().push_back(line); });
    setFatalHandler(throwingFatalHandler);
  }
  void TearDown() override {
    // Without this, both hooks from SetUp would stay in place for the tests that run afterwards.
    setDebugTap(nullptr);
    setFatalHandler(nullptr);
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> gathered;
    return gathered;
  }
};

// Runs f, expecting a fatal error with exactly this message.
template <typename F>
void expectFatal(F&& f, const std::string& message) {
  try {
    f();
    // Reached only when f returns normally. An exception of another type passes through to the
    // test framework.
    ADD_FAILURE() << "no fatal error; expected \"" << message << "\"";
  } catch (const FatalError& e) {
    EXPECT_EQ(message, e.what());
  }
}

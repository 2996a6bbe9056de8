// Shared helpers of the kernel tests: bounded sessions and an event log with
// virtual timestamps.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"

namespace kt {

// Every session of these tests ends by itself long before this.
inline hh::kernel::Config bounded(uint64_t micros = 60'000'000) {
  hh::kernel::Config c;
  c.maxVirtualMicros = micros;
  c.maxSwitches = 1'000'000;
  return c;
}

// Lines "<virtual time> <text>", written only by the thread holding the CPU.
inline std::vector<std::string>& log() {
  static std::vector<std::string> lines;
  return lines;
}

inline void note(const std::string& text) { log().push_back(std::to_string(hh::kernel::now()) + " " + text); }

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { log().clear(); }
};

}  // namespace kt

// A disc folder and a memory-stick folder in a temporary directory, the debug
// log captured, fatal errors thrown, and a bounded kernel session to run in.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "tests/support/files.h"

inline std::vector<std::string> gLog;
inline void captureLine(const char* line) { gLog.emplace_back(line); }

class DiscFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = kz6test::freshTestDir("disc");
    std::tie(disc, stick) = kz6test::useDiscAndStick(base);
    usrdir = disc / "PSP_GAME/USRDIR";
    resetFileLookup();
    setFatalHandler(throwingFatalHandler);
    gLog.clear();
    resetDebugOutput();
    setDebugTap(captureLine);
  }
  void TearDown() override {
    setDebugTap(nullptr);
    hh::io::resetIoState();
    std::filesystem::remove_all(base);
  }
  static std::string pattern(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed + i / 251) & 0xFF);
    return s;
  }
  void put(const std::filesystem::path& file, const std::string& bytes) { kz6test::writeFile(file, bytes); }
  static std::string slurp(const std::filesystem::path& file) { return kz6test::readFile(file); }
  static bool logged(const std::string& line) {
    for (const std::string& l : gLog)
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
  // Runs body on a handheld thread; a hang ends at the bounds and fails.
  static void session(std::function<void()> body, uint64_t micros = 20'000'000) {
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 500000;
    EXPECT_EQ(hh::kernel::run(config, std::move(body)), 0);
  }
  // Counts every read on the disc without changing it.
  static void countReads() { hh::io::injectFault({hh::io::FaultOp::Read, 0, -1, 0, -1, ""}); }
  std::filesystem::path base, disc, stick, usrdir;
};

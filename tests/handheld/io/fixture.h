// A disc folder and a memory-stick folder in a temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "tests/support/files.h"

class IoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = kz6test::freshTestDir("io");
    std::tie(disc, stick) = kz6test::useDiscAndStick(base);
  }
  void TearDown() override {
    hh::io::resetIoState();
    std::filesystem::remove_all(base);
  }
  void put(const std::filesystem::path& file, const std::string& bytes) { kz6test::writeFile(file, bytes); }
  static std::string slurp(const std::filesystem::path& file) { return kz6test::readFile(file); }
  // Runs body on a handheld thread with a bounded virtual clock.
  static int session(std::function<void()> body, uint64_t micros = 10'000'000) {
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 200000;
    return hh::kernel::run(config, std::move(body));
  }
  std::filesystem::path base, disc, stick;
};

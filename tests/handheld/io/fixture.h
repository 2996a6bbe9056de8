// A disc folder and a memory-stick folder in a temporary directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"

class IoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base = std::filesystem::temp_directory_path() / ("kz6-io-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base);
    disc = base / "disc";
    stick = base / "ms0";
    std::filesystem::create_directories(disc / "PSP_GAME/USRDIR");
    hh::io::setDiscRoot(disc.string());
    hh::io::setMemoryStickRoot(stick.string());
    hh::io::resetIoState();
  }
  void TearDown() override {
    hh::io::resetIoState();
    std::filesystem::remove_all(base);
  }
  void put(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs body on a handheld thread with a bounded virtual clock.
  static int session(std::function<void()> body, uint64_t micros = 10'000'000) {
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 200000;
    return hh::kernel::run(config, std::move(body));
  }
  std::filesystem::path base, disc, stick;
};

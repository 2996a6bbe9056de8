// A disc folder built with the mkdisc library in a temporary directory, the
// debug log captured, fatal errors thrown, and a bounded handheld session in
// which the asynchronous I/O thread runs.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/shell_state.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "tests/support/fatal.h"
#include "tests/support/files.h"
#include "tests/support/logtap.h"
#include "tools/mkdisc/lib/discspec.h"

namespace glue_test {

using kz6test::logged;
using kz6test::logLines;
using kz6test::tapLine;

using kz6test::fatalOf;

inline std::vector<uint8_t> pattern(size_t n, unsigned seed = 7) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + seed + i / 251) & 0xFF);
  return bytes;
}

class GlueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kz6test::freshTestDir("glue");
    logLines().clear();
    resetDebugOutput();
    setDebugTap(tapLine);
    setFatalHandler(throwingFatalHandler);
    resetFileLookup();
    hh::io::resetIoState();
    resetShellState();
    setNetGameLink(NetGameLink{});
    gPlayerProfile.reset();
  }
  void TearDown() override {
    setDebugTap(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Writes the disc and makes it disc0:.
  void writeDisc() {
    disc.write(root_.string());
    hh::io::setDiscRoot(root_.string());
  }

  // Runs body on a handheld thread with the disc hook registered and the
  // asynchronous I/O thread running; a hang ends at the bounds and fails.
  static void session(const std::function<void()>& body, uint64_t micros = 60'000'000) {
    hh::kernel::Config config;
    config.maxVirtualMicros = micros;
    config.maxSwitches = 2'000'000;
    const int status = hh::kernel::run(config, [&] {
      initStreams();
      addGetFileInfoHook(getDiscFileInfo);
      initAsyncIO();
      body();
      resetKitFiles();
      shutdownAsyncIO();
    });
    EXPECT_EQ(status, 0);
  }

  mkdisc::Disc disc;
  std::filesystem::path root_;
};

}  // namespace glue_test

// A disc folder built with the mkdisc library in a temporary directory, and a
// bounded handheld session to run engine file reads in.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/archive/newmsg.h"
#include "engine/base/archive/pod.h"
#include "engine/base/stream/instream.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "tests/support/files.h"
#include "tests/support/logtap.h"
#include "tools/mkdisc/lib/discspec.h"

namespace archive_test {

using kz6test::logged;
using kz6test::logLines;
using kz6test::tapLine;

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kz6test::freshTestDir("archive");
    logLines().clear();
    setDebugTap(tapLine);
    setFatalHandler(throwingFatalHandler);
    resetFileLookup();
    hh::io::resetIoState();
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
  std::filesystem::path usrdir() const { return root_ / "PSP_GAME" / "USRDIR"; }

  // Runs body on a handheld thread with the volume set and the message table
  // empty and the two file-information hooks of the game main registered.
  // A fatal error inside comes back as FatalError.
  void onHandheld(const std::function<void()>& body, bool hooks = true) {
    hh::kernel::Config config;
    config.maxVirtualMicros = 600'000'000;
    config.maxSwitches = 5'000'000;
    const int status = hh::kernel::run(config, [&] {
      initStreams();
      resetFileLookup();
      if (hooks) {
        addGetFileInfoHook(podFileInfoHook);
        addGetFileInfoHook(getDiscFileInfo);
      }
      struct Cleanup {
        ~Cleanup() {
          gPod->unmountAll();
          freeMessages();
        }
      } cleanup;
      body();
    });
    ASSERT_EQ(status, 0);
  }

  mkdisc::Disc disc;

 private:
  std::filesystem::path root_;
};

}  // namespace archive_test

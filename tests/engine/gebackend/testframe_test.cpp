// The placeholder test frame, end to end through CMini3D, the GE back end, the
// GE and the display, against a golden frame log and picture. A scripted pad
// lights the button boxes. KZ6_UPDATE_GOLDEN=1 rewrites the golden files.
#include "glue/testframe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/platform/debug.h"
#include "engine/startup/psprun.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/host/headless/headless.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"

namespace {

namespace fs = std::filesystem;

using kz6test::readFile;

// Runs the test frames in a headless session, captures a frame log and one picture into a
// temporary directory, and compares both byte for byte with the golden files. The host back end,
// pad script and capture settings must be in place before the session starts, and the capture must
// be finished before its files are read. In update mode the comparison copies the produced file
// over the golden one and checks nothing.
void compareWithGolden(const fs::path& produced, const fs::path& golden) {
  if (kz6test::updateGolden()) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(produced, golden, fs::copy_options::overwrite_existing);
    return;
  }
  // A failed assertion here returns from this helper only, so the caller still compares the second
  // file and cleans up.
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with KZ6_UPDATE_GOLDEN=1";
  EXPECT_TRUE(readFile(produced) == readFile(golden)) << produced << " differs from " << golden;
}

TEST(TestFrame, MatchesTheGoldenFrameLogAndPicture) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("kz6-testframe-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  hh::host::setBackend(hh::host::makeHeadlessBackend());
  hh::ctrl::setScript({{3, 0x4000 | 0x10, 255, 128}, {5, 0x8000 | 0x8, 128, 0}, {7, 0}});
  hh::display::CaptureConfig capture;
  capture.frameLogPath = (dir / "frames.log").string();
  capture.screenshots = {{6, (dir / "flip6.png").string()}};
  capture.frameLimit = 8;
  ASSERT_TRUE(hh::display::configureCapture(capture));

  hh::kernel::Config config;
  config.maxVirtualMicros = 10'000'000;
  const int status = hh::kernel::run(config, [] {
    installEngineLayers();
    runTestFrames();
  });
  EXPECT_EQ(status, 0) << "the frame limit ends the program";
  hh::display::finishCapture();

  std::string log = readFile(dir / "frames.log");
  // One line per frame, so the count equals the frame limit of 8.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8);
  fs::path golden = fs::path(KZ6_SOURCE_DIR) / "tests/engine/gebackend/golden";
  compareWithGolden(dir / "frames.log", golden / "testframe.log");
  compareWithGolden(dir / "flip6.png", golden / "testframe_flip6.png");
  fs::remove_all(dir);
  hh::host::setBackend(nullptr);
}

}  // namespace

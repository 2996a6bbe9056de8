// What the program was asked to read or write and could not: each ends the run
// with one line naming the file and the reason, and with status 2 when it is
// found before the run begins, 3 when it happens while running.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "run_kz6.h"
#include "shell_runs.h"

namespace {

namespace fs = std::filesystem;

size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool isCharacterDevice(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(Outputs, OneThatCannotBeWrittenEndsTheRunWithOneLineNamingIt) {
  if (!isCharacterDevice("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
  const std::string dir = makeTempDir("outputs");
  const std::string none = dir + "/none";  // a folder that does not exist
  const std::string backOut = padScript(dir, "back.txt", {{8, "circle"}});
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string named;  // the file the line names
  };
  const Case cases[] = {
      // Found at start.
      {{"--screenshot", "5:" + dir}, 2, dir},
      {{"--screenshot", "5:" + none + "/shot.png"}, 2, none + "/shot.png"},
      {{"--screenshot", "last:" + dir}, 2, dir},
      {{"--frame-log", dir}, 2, dir},
      {{"--frame-log", none + "/frames.log"}, 2, none + "/frames.log"},
      {{"--wav", none + "/sound.wav"}, 2, none + "/sound.wav"},
      {{"--wav", "/dev/full"}, 2, "/dev/full"},
      {{"--handback", dir}, 2, dir},
      {{"--handback", none + "/profile.txt"}, 2, none + "/profile.txt"},
      // Found while running.
      {{"--screenshot", "2:/dev/full"}, 3, "/dev/full"},
      {{"--screenshot", "last:/dev/full"}, 3, "/dev/full"},
      {{"--frame-log", "/dev/full"}, 3, "/dev/full"},
      {{"--screenshot", "50:" + dir + "/late.png"}, 3, dir + "/late.png"},
      {{"--handback", "/dev/full", "--input", backOut, "--frames", "3000"}, 3, "/dev/full"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--ms", dir + "/ms", "--frames", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Kz6Run run = runKz6(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("'" + c.named + "'"), std::string::npos) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "");
    }
    // A failed write leaves what it wrote to in place, a device above all.
    ASSERT_TRUE(isCharacterDevice("/dev/full")) << "the device was replaced or removed";
  }
  EXPECT_FALSE(fs::exists(dir + "/late.png"));
  fs::remove_all(dir);
}

TEST(Outputs, TheOldHandBackFileStaysWhenTheNewOneCannotBeWritten) {
  const std::string dir = makeTempDir("keep");
  const std::string handback = dir + "/profile.txt";
  std::ofstream(handback) << "the launcher's old profile\n";
  const std::string backOut = padScript(dir, "back.txt", {{8, "circle"}});
  // The program may write no byte (the shell's file size limit): the hand-back
  // fails as on a full disk.
  Kz6Run run = runKz6After("ulimit -f 0; trap '' XFSZ", {"--headless", "--ms", dir + "/ms", "--input", backOut,
                                                         "--handback", handback, "--frames", "3000"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(lines(run.err), 1u) << run.err;
  EXPECT_NE(run.err.find("'" + handback + "'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(handback), "the launcher's old profile\n");
  // Nothing is left beside it.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
  fs::remove_all(dir);
}

TEST(Outputs, AProfileThatIsNoFileIsRefusedAtStart) {
  const std::string dir = makeTempDir("profiles");
  const std::string large = dir + "/large.txt";
  std::ofstream(large) << std::string(64 * 1024 + 1, 'x');
  fs::create_directories(dir + "/folder");
  struct Case {
    std::string profile;
    const char* reason;
  };
  const Case cases[] = {
      {dir + "/folder", "is a folder"},
      {"/dev/zero", "is not a regular file"},
      {large, "too large"},
      {dir + "/absent.txt", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--frames", "5", "--profile", c.profile});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("kz6: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("'" + c.profile + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  fs::remove_all(dir);
}

}  // namespace

// A memory stick in a temporary folder, and the save-data dialog run the way a
// program runs it (bounded, so a dialog that never finishes fails the test).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/utility/netconf.h"
#include "handheld/utility/savedata.h"

// Gives every test a fresh stick and disc folder and a way to drive the save-data dialog to its
// end. SetUp makes the folders, points the I/O layer at them and then resets the utilities;
// TearDown resets again before it removes the folders. Tests fill a request with block, pass it to
// run, and look at the outcome through saveDir, slurp and put, which go straight to the files and
// not through the emulated stick.
class UtilityTest : public ::testing::Test {
 public:
  // A block as a program fills it for one mode and one save.
  static SceUtilitySavedataParam block(int mode, const char* game = "KRTP77031", const char* save = "Progress",
                                       const char* file = "PROFILE") {
    SceUtilitySavedataParam p;
    // Clears the whole block, so fields a test doesn't set are zero. The copies below stop one
    // byte before the end of their fields, and that zero terminates a name that is too long.
    std::memset(&p, 0, sizeof p);
    p.base.size = kSavedataParamSize;
    p.base.confirmButton = 1;
    p.mode = mode;
    std::strncpy(p.gameName, game, sizeof p.gameName - 1);
    std::strncpy(p.saveName, save, sizeof p.saveName - 1);
    std::strncpy(p.fileName, file, sizeof p.fileName - 1);
    // The same byte as in the key that the save test looks for in the written files.
    std::memset(p.key, 0x5A, sizeof p.key);
    return p;
  }

 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folders.
    base = std::filesystem::temp_directory_path() / ("kz6-utility-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base);
    // Only the path is set; the folder isn't made here, so tests can check that nothing was
    // written to it.
    stick = base / "ms0";
    std::filesystem::create_directories(base / "disc");
    hh::io::setDiscRoot((base / "disc").string());
    hh::io::setMemoryStickRoot(stick.string());
    hh::io::resetIoState();
    hh::io::setMemoryStickInserted(true);
    hh::utility::resetSavedata();
    hh::utility::resetNetconf();
    hh::utility::resetNetModules();
  }
  void TearDown() override {
    hh::utility::resetSavedata();
    hh::io::resetIoState();
    hh::io::setMemoryStickInserted(true);
    std::filesystem::remove_all(base);
  }

  std::filesystem::path saveDir(const std::string& game = "KRTP77031", const std::string& save = "Progress") {
    return stick / "PSP" / "SAVEDATA" / (game + save);
  }

  // Static, like put, so that lambdas without captures can call it. A file that can't be opened
  // reads as an empty string.
  static std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // InitStart, status reads while starting, updates while visible, shutdown,
  // status reads until none. The statuses seen, in order, without repeats.
  static std::vector<int> run(SceUtilitySavedataParam& p, int* initResult = nullptr) {
    std::vector<int> seen;
    const int rc = sceUtilitySavedataInitStart(&p);
    if (initResult) *initResult = rc;
    // A refused start returns an empty list without failing the test; a caller that cares must
    // look at the list or at initResult.
    if (rc < 0) return seen;
    auto note = [&](int status) {
      if (seen.empty() || seen.back() != status) seen.push_back(status);
      return status;
    };
    // One count for all three loops, so the limit of 100 covers the whole dialog and not each
    // phase.
    int guard = 0;
    while (note(sceUtilitySavedataGetStatus()) == SCE_UTILITY_STATUS_STARTING && ++guard < 100) {
    }
    while (note(sceUtilitySavedataGetStatus()) == SCE_UTILITY_STATUS_VISIBLE && ++guard < 100)
      EXPECT_EQ(sceUtilitySavedataUpdate(1), 0);
    EXPECT_EQ(sceUtilitySavedataShutdownStart(), 0);
    while (note(sceUtilitySavedataGetStatus()) != SCE_UTILITY_STATUS_NONE && ++guard < 100) {
    }
    EXPECT_LT(guard, 100) << "the dialog did not finish";
    return seen;
  }

  std::filesystem::path base, stick;
};

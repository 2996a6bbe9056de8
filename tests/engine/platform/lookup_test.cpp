// Tests of the file lookup and its hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/kernel/session.h"
#include "tests/engine/platform/discfixture.h"

namespace {

using Lookup = DiscFixture;

// Checks how a file name is turned into a record by hooks, the disc, the memory stick and the
// staging folders. Each hook notes its name in gAsked and returns 1 to answer or 0 to pass the
// question on, so the list shows who was asked and in what order. The fixture resets the lookup
// before each test, and the tests clear gAsked themselves.
std::vector<std::string> gAsked;
// Answers for one name only. Its sizes differ on purpose, 10 stored and 99 full, to show that a
// compressed record keeps both.
int archiveHook(SFileInfo& info) {
  gAsked.push_back("archive");
  if (std::strcmp(info.name, "both.bin") != 0) return 0;
  std::strcpy(info.path, "disc0:/PSP_GAME/USRDIR/VOLUME.POD");
  info.dataOffset = 64;
  info.storedSize = 10;
  info.size = 99;
  info.compression = 1;
  info.inArchive = 1;
  return 1;
}
int storedHook(SFileInfo& info) {
  gAsked.push_back("stored");
  if (std::strcmp(info.name, "stored.bin") != 0) return 0;
  info.storedSize = 12;
  info.size = 77;  // replaced: the entry is not compressed
  return 1;
}
// Asks the real disc lookup, but through a hook, so that the question is noted too.
int discHook(SFileInfo& info) {
  gAsked.push_back("disc");
  return getDiscFileInfo(info);
}

SFileInfo named(const char* name) {
  SFileInfo info{};
  std::strcpy(info.name, name);
  return info;
}

TEST_F(Lookup, HooksAnswerInRegistrationOrder) {
  put(usrdir / "BOTH.BIN", "disc copy");
  put(usrdir / "ONLYDISC.BIN", "12345");
  gAsked.clear();
  // Without hooks the disc is asked directly.
  SFileInfo info = named("onlydisc.bin");
  ASSERT_EQ(getFileInfo(info), 1);
  EXPECT_STREQ(info.path, "disc0:/PSP_GAME/USRDIR/ONLYDISC.BIN");
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.inArchive, 0u);

  addGetFileInfoHook(archiveHook);
  addGetFileInfoHook(storedHook);
  addGetFileInfoHook(discHook);
  info = named("both.bin");
  ASSERT_EQ(getFileInfo(info), 1);
  // The first answer ends the search: the copy on the disc is never asked for.
  EXPECT_EQ(gAsked, (std::vector<std::string>{"archive"}));
  EXPECT_EQ(info.size, 99u);  // a compressed entry keeps its own size
  EXPECT_EQ(info.inArchive, 1u);
  info = named("stored.bin");
  ASSERT_EQ(getFileInfo(info), 1);
  EXPECT_EQ(info.size, 12u);
  gAsked.clear();
  info = named("onlydisc.bin");
  ASSERT_EQ(getFileInfo(info), 1);
  EXPECT_EQ(gAsked, (std::vector<std::string>{"archive", "stored", "disc"}));
  info = named("none.bin");
  EXPECT_EQ(getFileInfo(info), 0);

  // With the archive gone the same name falls through to the disc copy.
  removeGetFileInfoHook(archiveHook);
  gAsked.clear();
  info = named("both.bin");
  ASSERT_EQ(getFileInfo(info), 1);
  EXPECT_EQ(gAsked, (std::vector<std::string>{"stored", "disc"}));
  EXPECT_STREQ(info.path, "disc0:/PSP_GAME/USRDIR/BOTH.BIN");

  for (int i = 0; i < 3; ++i) addGetFileInfoHook(archiveHook);  // five in all
  // Two hooks were left and three were added, which fills the list of five; a sixth is a fatal
  // error, thrown here by the fixture's handler.
  EXPECT_THROW(addGetFileInfoHook(archiveHook), FatalError);
  EXPECT_EQ(getFileSize("", "onlydisc.bin"), 5);
  EXPECT_EQ(getFileSize("nowhere", "x"), -1);
  EXPECT_EQ(getFilePlatformWord("", "onlydisc.bin"), 0u);
}

TEST_F(Lookup, DiscAndStickStatus) {
  put(usrdir / "Sub/File.BIN", std::string(70, 'x'));
  put(stick / "profile.txt", "p");
  // The disc path is built in upper case with the backslash turned into a slash, whatever the case
  // of the name asked for.
  SFileInfo info = named("SUB\\file.bin");
  info.handle = 1234;
  ASSERT_EQ(statDiscFile(info), 1);
  EXPECT_STREQ(info.path, "disc0:/PSP_GAME/USRDIR/SUB/FILE.BIN");
  EXPECT_EQ(info.storedSize, 70u);
  EXPECT_EQ(info.dataOffset, 0u);
  // The lookup fills in the record around the handle and must leave the handle as it was.
  EXPECT_EQ(info.handle, 1234);
  info = named("sub\\none.bin");
  EXPECT_EQ(statDiscFile(info), 0);
  info = named("");
  EXPECT_EQ(getDiscFileInfo(info), 0);
  // With this at 0 the disc lookup answers 0 even for a file that exists, whichever value
  // useFallbackFileInfo has.
  forceDiscFiles = 0;
  info = named("sub\\file.bin");
  EXPECT_EQ(getDiscFileInfo(info), 0);
  useFallbackFileInfo = 1;
  EXPECT_EQ(getDiscFileInfo(info), 0);
  forceDiscFiles = 1;

  info = named("Profile.TXT");
  ASSERT_EQ(statStickFile(info), 1);
  // Stick paths are built in lower case, the opposite of disc paths.
  EXPECT_STREQ(info.path, "fatms0:profile.txt");
  EXPECT_EQ(info.size, 1u);
  info = named("nothing.txt");
  EXPECT_EQ(statStickFile(info), 0);
}

TEST_F(Lookup, PersistentStatusErrorsGiveUpAfterTheirLogLine) {
  put(usrdir / "F.BIN", "f");
  hh::io::injectFault({hh::io::FaultOp::Stat, static_cast<int>(0x80010005u), -1, 0, 3, ""});
  session([] {
    SFileInfo info = named("f.bin");
    EXPECT_EQ(statDiscFile(info), 1);  // three errors, then it answers
    EXPECT_EQ(hh::io::faultsApplied(), 3);
    hh::io::injectFault({hh::io::FaultOp::Stat, static_cast<int>(0x80010005u), -1, 0, -1, ""});
    EXPECT_EQ(statDiscFile(info), 0);
    // The count still holds the 3 errors from before; the 8 new ones are the tries made before
    // giving up.
    EXPECT_EQ(hh::io::faultsApplied(), 3 + 8);
  });
  EXPECT_TRUE(logged("error reading file: 0x80010005\n"));
}

TEST_F(Lookup, ALookupWaitsWhileTheDiscIsOut) {
  put(usrdir / "F.BIN", "f");
  session([] {
    hh::io::ejectDisc();
    hh::kernel::addTimer(hh::kernel::now() + 30000, [] { hh::io::insertDisc(); });
    SFileInfo info = named("f.bin");
    uint64_t t0 = hh::kernel::now();
    EXPECT_EQ(statDiscFile(info), 1);
    // The disc is back after 30 ms, but the lookup is not expected to answer before 50 ms have
    // passed.
    EXPECT_GE(hh::kernel::now() - t0, 50000u);
  });
}

TEST_F(Lookup, StagingDirectoriesAreTriedInTurn) {
  put(usrdir / "EDITDATA/STAGING/COMMON/LEVEL.TXT", "common");
  put(usrdir / "EDITDATA/STAGING/PSP/OTHER.TXT", "psp");
  SFileInfo info = named("Level.txt");
  ASSERT_EQ(getStagingFileInfo(info), 1);
  // The staging folder goes into the path only; the name stays as the caller gave it, and the same
  // holds below when nothing is found.
  EXPECT_STREQ(info.name, "Level.txt");
  EXPECT_STREQ(info.path, "disc0:/PSP_GAME/USRDIR/EDITDATA/STAGING/COMMON/LEVEL.TXT");
  info = named("other.txt");
  ASSERT_EQ(getStagingFileInfo(info), 1);
  EXPECT_STREQ(info.path, "disc0:/PSP_GAME/USRDIR/EDITDATA/STAGING/PSP/OTHER.TXT");
  info = named("none.txt");
  EXPECT_EQ(getStagingFileInfo(info), 0);
  EXPECT_STREQ(info.name, "none.txt");
}

}  // namespace

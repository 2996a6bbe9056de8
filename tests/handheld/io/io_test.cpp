// Tests of the file manager's synchronous calls and names.
#include "handheld/io/io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handheld/io/umd.h"
#include "tests/handheld/io/fixture.h"

namespace {

using Io = IoFixture;

// Reads from the current position in pieces of up to 700 bytes until a call returns 0 or less. An
// error ends the loop just as the end of the file does, so a failure shows up as a string that is
// too short. A 3000-byte file takes four full reads, one of 200 bytes and a last one that returns
// 0.
std::string readAll(SceUID fd) {
  std::string out;
  char buffer[700];
  int n;
  while ((n = sceIoRead(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

// Walks a folder with the open, read and close calls and returns the names in the order the calls
// give them. A failed open is recorded as a test failure and yields an empty list. The entries, if
// wanted, are appended to the caller's vector, which is not cleared first.
std::vector<std::string> listing(const char* path, std::vector<SceIoDirent>* entries = nullptr) {
  std::vector<std::string> names;
  SceUID dir = sceIoDopen(path);
  EXPECT_GE(dir, 0) << path;
  if (dir < 0) return names;
  SceIoDirent entry{};
  while (sceIoDread(dir, &entry) > 0) {
    names.emplace_back(entry.d_name);
    if (entries) entries->push_back(entry);
  }
  EXPECT_EQ(sceIoDclose(dir), 0);
  return names;
}

TEST_F(Io, SynchronousCallsReadSeekAndRefuseWritesOnTheDisc) {
  put(disc / "PSP_GAME/USRDIR/DATA.BIN", "0123456789");
  // The extra 0xf0000 bits must not stop a plain read-only open on the disc; other tests open
  // without them.
  SceUID fd = sceIoOpen("disc0:/PSP_GAME/USRDIR/DATA.BIN", PSP_O_RDONLY | 0xf0000, 0);
  ASSERT_GE(fd, 0);
  char b[4] = {};
  EXPECT_EQ(sceIoRead(fd, b, 3), 3);
  EXPECT_EQ(std::string(b, 3), "012");
  // Three bytes were read, so the position is 3 and a step of 2 gives 5. The next seek counts from
  // the length, 10 - 1 = 9, which leaves one byte: a read of 4 returns 1, and the one after it
  // returns 0.
  EXPECT_EQ(sceIoLseek(fd, 2, PSP_SEEK_CUR), 5);
  EXPECT_EQ(sceIoLseek(fd, -1, PSP_SEEK_END), 9);
  EXPECT_EQ(sceIoRead(fd, b, 4), 1);
  EXPECT_EQ(b[0], '9');
  EXPECT_EQ(sceIoRead(fd, b, 4), 0);
  // 10 - 11 would be a position before the start, which is refused.
  EXPECT_EQ(sceIoLseek(fd, -11, PSP_SEEK_END), hh::err::kIoInvalid);
  // The write fails on the descriptor, which was opened for reading, and so gives the bad-handle
  // code. The read-only code comes from the opens further down.
  EXPECT_EQ(sceIoWrite(fd, "x", 1), hh::err::kIoBadHandle);
  EXPECT_EQ(sceIoClose(fd), 0);
  EXPECT_EQ(sceIoClose(fd), hh::err::kIoBadHandle);

  EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR/DATA.BIN", PSP_O_WRONLY, 0), hh::err::kIoReadOnly);
  // The create flag alone is enough for the refusal, even with read access and a name that does
  // not exist.
  EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR/NEW.BIN", PSP_O_RDONLY | PSP_O_CREAT, 0), hh::err::kIoReadOnly);
  EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR/NONE.BIN", PSP_O_RDONLY, 0), hh::err::kFileNotFound);
  EXPECT_EQ(sceIoOpen("disc0:/PSP_GAME/USRDIR", PSP_O_RDONLY, 0), hh::err::kIoIsDirectory);
  EXPECT_EQ(sceIoOpen("host9:/x", PSP_O_RDONLY, 0), hh::err::kIoNoDevice);
}

TEST_F(Io, NamesResolveIgnoringCaseOnBothRoots) {
  put(disc / "PSP_GAME/USRDIR/Data/Stage1.pod", "stage");
  SceUID fd = sceIoOpen("disc0:/psp_game/usrdir/DATA/STAGE1.POD", PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "stage");
  sceIoClose(fd);
  // Backslashes separate folders just as slashes do.
  fd = sceIoOpen("disc0:\\PSP_GAME\\USRDIR\\data\\stage1.pod", PSP_O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  sceIoClose(fd);

  // A folder that exists in another case is used, not doubled.
  std::filesystem::create_directories(stick / "PSP/SAVEDATA");
  fd = sceIoOpen("fatms0:/psp/savedata/profile.bin", PSP_O_WRONLY | PSP_O_CREAT | PSP_O_TRUNC, 0777);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceIoWrite(fd, "abc", 3), 3);
  sceIoClose(fd);
  // Read through the host path, which shows that the bytes went into the existing PSP/SAVEDATA and
  // not into a new psp/savedata. The open that follows uses ms0: for the same stick that fatms0:
  // wrote to.
  EXPECT_EQ(slurp(stick / "PSP/SAVEDATA/profile.bin"), "abc");
  fd = sceIoOpen("ms0:/PSP/SaveData/PROFILE.BIN", PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "abc");
  sceIoClose(fd);
}

TEST_F(Io, NamesThatLeaveTheirRootAreRefused) {
  put(base / "secret.txt", "outside");
  put(disc / "PSP_GAME/USRDIR/inside.txt", "inside");
  // Two links are set up: "out" leads to the folder that holds secret.txt, while "alias.txt" leads
  // to a file within the disc root.
  std::filesystem::create_directory_symlink(base, disc / "PSP_GAME/out");
  std::filesystem::create_symlink(disc / "PSP_GAME/USRDIR/inside.txt", disc / "PSP_GAME/alias.txt");
  // The third name would end at an existing file inside the root and is still refused, so a name
  // is not excused because its dots cancel out. The last one mixes slashes and backslashes and
  // climbs two levels from /a, one above the stick's root.
  struct Case {
    const char* path;
    int flags;
  } refused[] = {
      {"disc0:/../secret.txt", PSP_O_RDONLY},
      {"disc0:/PSP_GAME/../../secret.txt", PSP_O_RDONLY},
      {"disc0:/PSP_GAME/./../PSP_GAME/USRDIR/inside.txt", PSP_O_RDONLY},
      {"disc0:/PSP_GAME/out/secret.txt", PSP_O_RDONLY},
      {"fatms0:../secret.txt", PSP_O_WRONLY | PSP_O_CREAT},
      {"fatms0:/a/..\\..\\x.txt", PSP_O_WRONLY | PSP_O_CREAT},
  };
  for (const Case& c : refused) {
    SceUID fd = sceIoOpen(c.path, c.flags, 0);
    EXPECT_LT(fd, 0) << c.path;
    if (fd >= 0) sceIoClose(fd);
  }
  SceIoStat st{};
  // The target exists, but the link to it leaves the root, so the answer is an access error and
  // not a not-found code.
  EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/out/secret.txt", &st), hh::err::kIoAccess);
  EXPECT_FALSE(std::filesystem::exists(base / "x.txt"));
  // A link that stays inside the root is followed.
  SceUID fd = sceIoOpen("disc0:/PSP_GAME/alias.txt", PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "inside");
  sceIoClose(fd);
  // Listings do not show what leads out.
  EXPECT_EQ(listing("disc0:/PSP_GAME"), (std::vector<std::string>{".", "..", "USRDIR", "alias.txt"}));
}

TEST_F(Io, StatusGivesSizeModeBlockAndTheTwoNotFoundCodes) {
  put(disc / "PSP_GAME/USRDIR/A.BIN", std::string(5000, 'a'));
  SceIoStat st{};
  ASSERT_EQ(sceIoGetstat("disc0:/PSP_GAME/USRDIR/a.bin", &st), 0);
  EXPECT_EQ(st.st_size, 5000);
  EXPECT_EQ(st.st_mode & FIO_S_IFMT, FIO_S_IFREG);
  EXPECT_NE(st.st_private[0], 0u);
  // The block in the status equals the one looked up by the path relative to the disc root, and
  // asking again under another case gives the same number.
  EXPECT_EQ(st.st_private[0], hh::io::discBlockOf("PSP_GAME/USRDIR/A.BIN"));
  SceIoStat again{};
  sceIoGetstat("disc0:/PSP_GAME/USRDIR/A.BIN", &again);
  EXPECT_EQ(again.st_private[0], st.st_private[0]);
  ASSERT_EQ(sceIoGetstat("disc0:/PSP_GAME", &st), 0);
  EXPECT_EQ(st.st_mode & FIO_S_IFMT, FIO_S_IFDIR);

  // A missing last name in an existing folder gives the first code. A missing folder on the way,
  // or a file used as a folder, gives the disc code.
  EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/USRDIR/B.BIN", &st), hh::err::kFileNotFound);
  EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/NOPE/B.BIN", &st), hh::err::kFileNotFoundDisc);
  EXPECT_EQ(sceIoGetstat("disc0:/PSP_GAME/USRDIR/A.BIN/X", &st), hh::err::kFileNotFoundDisc);
  EXPECT_EQ(sceIoGetstat("fatms0:/none.txt", &st), hh::err::kFileNotFound);
}

TEST_F(Io, DirectoryListingShowsStoredNamesModesSizesAndStableBlocks) {
  put(disc / "PSP_GAME/USRDIR/b.txt", "bb");
  put(disc / "PSP_GAME/USRDIR/A.TXT", "a");
  put(disc / "PSP_GAME/USRDIR/Sub/c.txt", "ccc");
  std::vector<SceIoDirent> entries;
  auto names = listing("disc0:/psp_game/USRDIR/", &entries);
  // Upper case sorts before lower case, so "Sub" comes before "b.txt". The indexes below rely on
  // this order, with the two dot entries first.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.TXT", "Sub", "b.txt"}));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].d_stat.st_mode & FIO_S_IFMT, FIO_S_IFDIR);
  EXPECT_EQ(entries[2].d_stat.st_mode & FIO_S_IFMT, FIO_S_IFREG);
  EXPECT_EQ(entries[2].d_stat.st_size, 1);
  EXPECT_EQ(entries[3].d_stat.st_mode & FIO_S_IFMT, FIO_S_IFDIR);
  EXPECT_EQ(entries[4].d_stat.st_size, 2);
  EXPECT_NE(entries[2].d_stat.st_private[0], 0u);
  EXPECT_NE(entries[2].d_stat.st_private[0], entries[4].d_stat.st_private[0]);
  std::vector<SceIoDirent> second;
  // The same folder in another spelling and without the last slash must give the same blocks.
  listing("disc0:/PSP_GAME/USRDIR", &second);
  EXPECT_EQ(second[4].d_stat.st_private[0], entries[4].d_stat.st_private[0]);

  EXPECT_EQ(sceIoDopen("disc0:/PSP_GAME/USRDIR/b.txt"), hh::err::kIoNotDirectory);
  EXPECT_EQ(sceIoDopen("disc0:/NOPE"), hh::err::kFileNotFound);
}

TEST_F(Io, SectorAddressNamesOpenExactlyTheFilesBytes) {
  std::string bytes;
  // The letters repeat every 26 bytes, so a read that begins at a slightly wrong offset gives
  // different text.
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>('a' + i % 26);
  put(disc / "PSP_GAME/USRDIR/Music/Track.at3", bytes);
  put(disc / "PSP_GAME/USRDIR/Music/Other.at3", "other");
  SceIoStat st{};
  ASSERT_EQ(sceIoGetstat("disc0:/PSP_GAME/USRDIR/Music/Track.at3", &st), 0);
  char name[64];
  // Block and size go into the name in hexadecimal; 3000 is written as bb8.
  std::snprintf(name, sizeof name, "disc0:/sce_lbn0x%x_size0x%x", st.st_private[0], 3000u);
  SceUID fd = sceIoOpen(name, PSP_O_RDONLY | 0xf0000, 0);
  ASSERT_GE(fd, 0) << name;
  EXPECT_EQ(sceIoLseek(fd, 0, PSP_SEEK_END), 3000);
  EXPECT_EQ(sceIoLseek(fd, 0, PSP_SEEK_SET), 0);
  EXPECT_EQ(readAll(fd), bytes);
  sceIoClose(fd);

  // A smaller size opens only that many bytes.
  std::snprintf(name, sizeof name, "disc0:/SCE_LBN0X%X_SIZE0X%X", st.st_private[0], 100u);
  // This name is in upper case, prefix and digits alike, and is still understood; 100 is written
  // as 64.
  fd = sceIoOpen(name, PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0) << name;
  EXPECT_EQ(readAll(fd), bytes.substr(0, 100));
  sceIoClose(fd);

  // Another file by the block its listing would give.
  uint32_t other = hh::io::discBlockOf("PSP_GAME/USRDIR/Music/Other.at3");
  std::snprintf(name, sizeof name, "disc0:/sce_lbn0x%x_size0x5", other);
  fd = sceIoOpen(name, PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readAll(fd), "other");
  sceIoClose(fd);

  // No file begins at block 1, so a well-formed name alone is not enough to open something.
  EXPECT_EQ(sceIoOpen("disc0:/sce_lbn0x1_size0x10", PSP_O_RDONLY, 0), hh::err::kFileNotFound);
}

TEST_F(Io, MemoryStickRootIsMadeOnFirstWriteAndNamesAreRootRelative) {
  ASSERT_FALSE(std::filesystem::exists(stick));
  SceIoStat st{};
  // Asking for a status must not create the stick's folder; the first open with the create flag
  // does. The name also works without a slash after the colon.
  EXPECT_EQ(sceIoGetstat("fatms0:profile.txt", &st), hh::err::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(stick));
  SceUID fd = sceIoOpen("fatms0:profile.txt", PSP_O_WRONLY | PSP_O_CREAT | PSP_O_TRUNC, 0777);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceIoWrite(fd, "hello", 5), 5);
  sceIoClose(fd);
  EXPECT_EQ(slurp(stick / "profile.txt"), "hello");

  // Append without the create flag works because the file exists, and the bytes land after the
  // first five.
  fd = sceIoOpen("ms0:/profile.txt", PSP_O_WRONLY | PSP_O_APPEND, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceIoWrite(fd, "!!", 2), 2);
  sceIoClose(fd);
  EXPECT_EQ(slurp(stick / "profile.txt"), "hello!!");
  EXPECT_EQ(sceIoOpen("fatms0:/profile.txt", PSP_O_WRONLY | PSP_O_CREAT | PSP_O_EXCL, 0), hh::err::kIoExists);

  EXPECT_EQ(sceIoMkdir("fatms0:/PSP", 0777), 0);
  EXPECT_EQ(sceIoMkdir("fatms0:/psp", 0777), hh::err::kIoExists);
  EXPECT_TRUE(std::filesystem::is_directory(stick / "PSP"));
  EXPECT_EQ(sceIoMkdir("disc0:/X", 0777), hh::err::kIoReadOnly);
  EXPECT_EQ(sceIoRemove("fatms0:/PROFILE.TXT"), 0);
  EXPECT_FALSE(std::filesystem::exists(stick / "profile.txt"));

  uint32_t word = 0;
  // The answer is a 32-bit word, so an output length of 2 is refused below.
  EXPECT_EQ(sceIoDevctl("fatms0:", kDevctlMemoryStickInserted, nullptr, 0, &word, 4), 0);
  EXPECT_EQ(word, 1u);
  hh::io::setMemoryStickInserted(false);
  EXPECT_EQ(sceIoDevctl("fatms0:", kDevctlMemoryStickInserted, nullptr, 0, &word, 4), 0);
  EXPECT_NE(word, 1u);
  // With the stick out, even an open that would create the file fails.
  EXPECT_EQ(sceIoOpen("fatms0:/a.txt", PSP_O_WRONLY | PSP_O_CREAT, 0), hh::err::kIoNotReady);
  EXPECT_EQ(sceIoDevctl("disc0:", kDevctlMemoryStickInserted, nullptr, 0, &word, 4), hh::err::kIoNoDevice);
  EXPECT_EQ(sceIoDevctl("fatms0:", kDevctlMemoryStickInserted, nullptr, 0, &word, 2), hh::err::kIoInvalid);
}

}  // namespace

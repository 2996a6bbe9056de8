// Tests of the disc file table.
#include "engine/platform/disctable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/platform/platform.h"
#include "handheld/io/io.h"
#include "tests/engine/platform/discfixture.h"

namespace {

// Scans a small disc folder of five files into the disc table and checks its order, its lookups
// and its behaviour when memory runs out. scanDiscFiles() fills the table that getDiscTable() and
// the find functions then use, so a scan has to come before any lookup. The table, hash function,
// allocator and sort setting are shared by all tests, and TearDown() puts each of them back.
class DiscTable : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    put(disc / "PSP_GAME/PARAM.SFO", "sfo");
    put(disc / "PSP_GAME/SYSDIR/BOOT.BIN", pattern(3000));
    put(usrdir / "Data/Stage1.pod", pattern(5000, 1));
    put(usrdir / "Data/Deep/Er/X.bin", pattern(10, 2));
    put(usrdir / "EMPTY.BIN", "");
  }
  void TearDown() override {
    // The table is freed before the allocator is reset, so that its memory is not released under
    // changed settings.
    freeDiscTable(nullptr);
    setDiscHashFunction(nullptr);
    setDiscAllocator(nullptr, nullptr);
    setDiscTableSort(nullptr);
    DiscFixture::TearDown();
  }
  // Reads up to the end or the first error; after an error the text is too short and the caller's
  // comparison fails. The caller still has to close the descriptor.
  static std::string readWhole(int fd) {
    std::string out;
    char buffer[1024];
    int n;
    while ((n = sceIoRead(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  static constexpr const char* kStage = "disc0:/PSP_GAME/USRDIR/Data/Stage1.pod";
};

TEST_F(DiscTable, AScanRecordsEveryFileSortedByHash) {
  EXPECT_EQ(countDiscFiles("disc0:/", true), 5);
  // Without recursion only the root itself is counted, and it holds a folder but no files.
  EXPECT_EQ(countDiscFiles("disc0:/", false), 0);
  EXPECT_EQ(countDiscFiles("disc0:/NOPE/", true), 0);
  DiscFileTable* table = scanDiscFiles("disc0:/", nullptr, true);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(getDiscTable(), table);
  ASSERT_EQ(discTableCount(), 5);
  std::set<std::string> paths;
  for (int i = 0; i < table->count; ++i) {
    const DiscFileEntry& e = table->entries[i];
    paths.insert(e.path);
    EXPECT_EQ(e.hash, hashDiscPath(e.path));
    if (i) {
      EXPECT_LE(table->entries[i - 1].hash, e.hash);
    }
    SceIoStat st{};
    ASSERT_EQ(sceIoGetstat(e.path, &st), 0) << e.path;
    // On a disc the first private word of the status is the file's starting sector.
    EXPECT_EQ(e.block, st.st_private[0]);
    EXPECT_EQ(e.size, static_cast<uint32_t>(st.st_size));
  }
  EXPECT_EQ(paths,
            (std::set<std::string>{"disc0:/PSP_GAME/PARAM.SFO", "disc0:/PSP_GAME/SYSDIR/BOOT.BIN", kStage,
                                   "disc0:/PSP_GAME/USRDIR/Data/Deep/Er/X.bin", "disc0:/PSP_GAME/USRDIR/EMPTY.BIN"}));
  // One zeroed entry follows the last file and marks the end, so the entries need room for count +
  // 1.
  const DiscFileEntry& end = table->entries[5];
  EXPECT_EQ(end.hash, 0u);
  EXPECT_EQ(end.path, nullptr);
  EXPECT_EQ(end.size, 0u);
  // A fixed 24 bytes, 16 for each file, and each path with its closing zero:
  // "disc0:/PSP_GAME/PARAM.SFO" adds 25 + 1.
  int32_t memory = 24 + 16 * 5;
  for (const std::string& p : paths) memory += static_cast<int32_t>(p.size()) + 1;
  EXPECT_EQ(discTableMemory(), memory);
}

TEST_F(DiscTable, LookupsByFullPathAndSectorOpens) {
  ASSERT_NE(scanDiscFiles("disc0:/", nullptr, true), nullptr);
  DiscFileEntry* e = findDiscFile(kStage);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(findDiscFileByHash(e->hash), e);
  EXPECT_NE(findDiscFile("disc0:/PSP_GAME/USRDIR/EMPTY.BIN"), nullptr);  // size 0 is a valid entry
  EXPECT_EQ(findDiscFile("disc0:/PSP_GAME/USRDIR/DATA/STAGE1.POD"), nullptr);

  char sector[48];
  ASSERT_EQ(getSectorPath(kStage, sector), e);
  char expected[48];
  // Both numbers are in hexadecimal, so the size of 5000 appears as 0x1388.
  std::snprintf(expected, sizeof expected, "disc0:/sce_lbn0x%x_size0x%x", e->block, 5000u);
  EXPECT_STREQ(sector, expected);
  EXPECT_STREQ(getSectorPathStatic(kStage), expected);
  std::strcpy(sector, "untouched");
  EXPECT_EQ(getSectorPath("disc0:/nope", sector), nullptr);
  EXPECT_STREQ(sector, "untouched");
  EXPECT_EQ(getSectorPathStatic("disc0:/nope"), nullptr);

  // Opened through its sector name: the bytes are the file's.
  hh::io::injectFault({hh::io::FaultOp::Read, 0, -1, 0, -1, "sce_lbn"});
  int fd = openDiscFileFast(kStage, PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readWhole(fd), pattern(5000, 1));
  sceIoClose(fd);
  int sectorReads = hh::io::faultsApplied();
  EXPECT_GT(sectorReads, 0);

  // A name in another case is not in the table: opened by its plain path.
  fd = openDiscFileFast("disc0:/PSP_GAME/USRDIR/DATA/STAGE1.POD", PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readWhole(fd), pattern(5000, 1));
  sceIoClose(fd);
  EXPECT_EQ(hh::io::faultsApplied(), sectorReads);

  // So is an entry whose block is 0.
  e->block = 0;
  fd = openDiscFileFast(kStage, PSP_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readWhole(fd), pattern(5000, 1));
  sceIoClose(fd);
  EXPECT_EQ(hh::io::faultsApplied(), sectorReads);
  EXPECT_LT(openDiscFileFast("disc0:/PSP_GAME/NONE", PSP_O_RDONLY, 0), 0);
}

// Chosen hashes: two pairs of twins, the second behind the empty file.
uint32_t chosenHash(const char* path) {
  const struct {
    const char* file;
    uint32_t hash;
  } kHashes[] = {{"PARAM.SFO", 10}, {"BOOT.BIN", 20}, {"Stage1.pod", 20},
                 {"EMPTY.BIN", 40}, {"X.bin", 50},    {"Twin.bin", 50}};
  // Only the name after the last slash decides the hash, so the folders do not matter.
  const char* file = std::strrchr(path, '/');
  for (const auto& h : kHashes)
    if (file && std::strcmp(file + 1, h.file) == 0) return h.hash;
  // No listed file has 99, which lets the test also use it as a hash that is absent.
  return 99;
}

TEST_F(DiscTable, EqualHashesAndTheListWalks) {
  put(usrdir / "Data/Twin.bin", pattern(20, 3));
  setDiscHashFunction(chosenHash);
  ASSERT_NE(scanDiscFiles("disc0:/", nullptr, true), nullptr);
  DiscFileTable* table = getDiscTable();
  ASSERT_EQ(table->count, 6);
  const uint32_t sorted[] = {10, 20, 20, 40, 50, 50};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table->entries[i].hash, sorted[i]) << i;
  EXPECT_STREQ(std::strrchr(table->entries[3].path, '/'), "/EMPTY.BIN");

  // The bisection over 0-5 looks at entry 2 first and never at entry 1: of
  // the first twins only the one at 2 is found; both of the last ones are.
  const std::string usr = "disc0:/PSP_GAME/USRDIR/";
  EXPECT_NE(findDiscFile("disc0:/PSP_GAME/PARAM.SFO"), nullptr);
  EXPECT_NE(findDiscFile((usr + "EMPTY.BIN").c_str()), nullptr);
  // Which twin lands at entry 2 is left open, so the test asks the table and then requires that
  // exactly one of the two is found.
  EXPECT_EQ(findDiscFile(kStage) != nullptr, std::strcmp(table->entries[2].path, kStage) == 0);
  EXPECT_EQ((findDiscFile(kStage) != nullptr) + (findDiscFile("disc0:/PSP_GAME/SYSDIR/BOOT.BIN") != nullptr), 1);
  EXPECT_NE(findDiscFile((usr + "Data/Deep/Er/X.bin").c_str()), nullptr);
  EXPECT_NE(findDiscFile((usr + "Data/Twin.bin").c_str()), nullptr);
  // The search looks at entry 2 (20 is too small), then at the middle of 3-5, which is entry 4.
  EXPECT_EQ(findDiscFileByHash(50), &table->entries[4]);

  // The walks stop at the empty file: the twins behind it are neither
  // found nor counted.
  EXPECT_EQ(findHashInList(20, table->entries), &table->entries[1]);
  EXPECT_EQ(findHashInList(20, &table->entries[2]), &table->entries[2]);
  // EMPTY.BIN at entry 3 has size 0, the same mark as the end of the list, so a walk from the
  // start never reaches the 50s.
  EXPECT_EQ(findHashInList(50, table->entries), nullptr);
  EXPECT_EQ(findHashInList(99, table->entries), nullptr);
  // Only the pair of 20s counts, as the pair of 50s lies behind the empty file.
  EXPECT_EQ(countDuplicateHashes(), 1);
}

int gAllocations = 0;
int gFailAt = -1;
void* failingAlloc(size_t bytes) {
  // Calls are numbered from 0, so gFailAt = 4 fails the fifth one; -1 matches no call.
  if (gAllocations++ == gFailAt) return nullptr;
  return heapAlloc(bytes);
}

TEST_F(DiscTable, FailedAllocationsAndLongPathsAreSkipped) {
  // The record, the entries, then one copy per path: the third copy fails.
  gAllocations = 0;
  gFailAt = 4;
  setDiscAllocator(failingAlloc, nullptr);
  DiscFileTable* table = scanDiscFiles("disc0:/", nullptr, true);
  ASSERT_NE(table, nullptr);
  // One failed path copy costs only that file: the scan goes on, and the end mark moves up to
  // entry 4.
  EXPECT_EQ(table->count, 4);
  EXPECT_EQ(table->entries[4].size, 0u);
  EXPECT_TRUE(logged("fillDiscTable - out of memory, skipped: "));
  freeDiscTable(nullptr);
  EXPECT_EQ(getDiscTable(), nullptr);

  gAllocations = 0;
  // Without the record (call 0) or the entries (call 1) there can be no table, so the scan returns
  // null.
  gFailAt = 0;
  EXPECT_EQ(scanDiscFiles("disc0:/", nullptr, true), nullptr);
  gAllocations = 0;
  gFailAt = 1;
  EXPECT_EQ(scanDiscFiles("disc0:/", nullptr, true), nullptr);
  setDiscAllocator(nullptr, nullptr);

  // A path longer than the walk's 256 bytes is left out and logged.
  std::string folder(120, 'F'), name(120, 'n');
  // The path has 23 + 120 + 1 + 120 = 264 characters, too many for the walk, so only the five
  // usual files are listed.
  put(usrdir / folder / name, "long");
  table = scanDiscFiles("disc0:/", nullptr, true);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count, 5);
  EXPECT_TRUE(logged("fillDiscTable - path too long, skipped: "));
  for (int i = 0; i < table->count; ++i) EXPECT_LT(std::strlen(table->entries[i].path), 256u);

  // A given table is refilled within its own size.
  DiscFileTable* again = scanDiscFiles("disc0:/", table, true);
  EXPECT_EQ(again, table);
  EXPECT_EQ(table->count, 5);
}

}  // namespace

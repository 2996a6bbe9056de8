// Tests of the kit's disc calls.
#include "glue/kit_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handheld/kernel/kernel.h"
#include "tests/glue/glue_fixture.h"
#include "tools/mkdisc/lib/afs.h"

namespace {

using glue_test::fatalOf;
using glue_test::GlueTest;
using glue_test::logged;
using glue_test::pattern;

// Four files: 5,000 bytes, empty, one sector, 10,000 bytes.
std::vector<std::vector<uint8_t>> partitionFiles(unsigned seed) {
  // The sizes take 3, 0, 1 and 5 sectors of 2,048 bytes, covering a partial last sector, no data
  // and an exact fit. The contents depend on the seed alone, so tests call this again for the
  // expected bytes, and different seeds tell partitions apart.
  return {pattern(5000, seed), {}, pattern(2048, seed + 1), pattern(10000, seed + 2)};
}

// Builds AFS partitions on a temporary disc, then loads, opens and reads them through the kit
// inside a handheld session. The order is fixed: files are added first, writeDisc puts them on the
// disc, and kit calls follow within session(), where the asynchronous I/O thread can complete
// them. A read may return with its request still in flight, so tests poll the handle's state, 2
// while it runs and 3 when done, before they look at the buffer.
class KitFiles : public GlueTest {
 protected:
  void addPartition(const std::string& name, unsigned seed) {
    disc.addFile(name, mkdisc::writeAfs(partitionFiles(seed)));
  }
  // Reads file `file` of the partition whole, `sectors` at a time.
  static std::vector<uint8_t> readWhole(int id, int file, int sectors) {
    AfsHandle* h = ADXF_OpenAfs(id, file);
    // The spare sector keeps the buffer from being empty for a file of no sectors, and the filler
    // would show up in a comparison if a read fell short.
    std::vector<uint8_t> out(static_cast<size_t>(ADXF_GetSectorCount(h)) * 2048 + 2048, 0xEE);
    size_t at = 0;
    for (int turn = 0; turn < 100; ++turn) {
      // sectorsRead moves when a read is issued, not when it completes, so an unchanged count
      // right after the call means the end of the file. The 100 turns bound the loop if that never
      // comes.
      int before = h->sectorsRead;
      ADXF_ReadNw32(h, sectors, out.data() + at);
      if (h->sectorsRead == before) break;
      // The delay gives the I/O thread time to run. The next read must not be issued before this
      // one leaves state 2.
      for (int poll = 0; poll < 10000 && ADXF_GetReadState(h) == 2; ++poll) sceKernelDelayThread(1000);
      // Advances by what was granted, not by what was asked: 10,000 bytes read two sectors at a
      // time come as 2, 2 and 1.
      at += static_cast<size_t>(h->lastReadSectors) * 2048;
    }
    // Cuts off the rest of the last sector and the spare one, leaving exactly the file's bytes for
    // the comparison.
    out.resize(static_cast<size_t>(h->fileSize));
    ADXF_Close(h);
    return out;
  }
};

TEST_F(KitFiles, PartitionFilesReadBackByNumber) {
  // Two partitions with different seeds are loaded together, so data taken from the wrong one
  // would not match.
  addPartition("DATA0.AFS", 1);
  addPartition("DATA2.AFS", 11);
  writeDisc();
  session([] {
    // The disc holds the name in capitals; the lookup ignores case, while the log and the error
    // messages keep the caller's spelling.
    EXPECT_EQ(ADXF_LoadPartitionNw(0, "data0.afs", nullptr, nullptr), 0);
    EXPECT_EQ(ADXF_LoadPartitionNw(2, "DATA2.AFS", nullptr, nullptr), 0);
    // The load has finished by the time the call returns, so no polling is needed before files are
    // opened.
    EXPECT_EQ(ADXF_GetPartitionLoadState(0), 3);
    EXPECT_TRUE(logged("ADXF_LoadPartitionNw : data0.afs as id 0\n"));
    EXPECT_EQ(afsPartition(0)->fileCount, 4u);
    for (int id : {0, 2}) {
      std::vector<std::vector<uint8_t>> files = partitionFiles(id == 0 ? 1 : 11);
      for (int f = 0; f < 4; ++f)
        for (int sectors : {1, 2, 5}) EXPECT_EQ(readWhole(id, f, sectors), files[f]) << id << "/" << f;
    }
  });
}

TEST_F(KitFiles, ReadsCountSectorsAndStopAtTheEndOfTheFile) {
  addPartition("DATA.AFS", 3);
  writeDisc();
  session([] {
    ADXF_LoadPartitionNw(2, "data.afs", nullptr, nullptr);
    AfsHandle* h = ADXF_OpenAfs(2, 0);  // 5,000 bytes
    EXPECT_EQ(ADXF_GetSectorCount(h), 3);
    std::vector<uint8_t> buffer(4 * 2048, 0xEE);
    EXPECT_EQ(ADXF_ReadNw32(h, 2, buffer.data()), 2);
    EXPECT_EQ(ADXF_GetLastReadSectors(h), 2);
    // Two sectors are asked for and one is left, so 1 is returned. It holds 5,000 - 4,096 = 904
    // bytes, the size that is logged.
    EXPECT_EQ(ADXF_ReadNw32(h, 2, buffer.data() + 4096), 1);
    EXPECT_TRUE(logged("size of 904\n"));
    // Without this the earlier read's line would still be found and the check for no new line
    // would fail.
    glue_test::logLines().clear();
    // At the end of the file no read is started and the previous count, 1, is returned again, so
    // the result alone does not show that data arrived. The buffer's start keeping the file's
    // first bytes proves that nothing was written.
    EXPECT_EQ(ADXF_ReadNw32(h, 2, buffer.data()), 1);
    EXPECT_FALSE(logged("ADXF_ReadNw32 read"));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5000), partitionFiles(3)[0]);
    // The last read stops at the file's final byte and does not fill the rest of its sector.
    EXPECT_EQ(buffer[5000], 0xEE);
    EXPECT_EQ(ADXF_GetReadState(h), 3);
    ADXF_Close(h);
    EXPECT_FALSE(h->inUse);

    // An empty file has no sectors and reads nothing.
    AfsHandle* empty = ADXF_OpenAfs(2, 1);
    EXPECT_EQ(ADXF_GetSectorCount(empty), 0);
    EXPECT_EQ(ADXF_ReadNw32(empty, 1, buffer.data()), 0);
    // No request slot was taken, so there is nothing to wait for or to release.
    EXPECT_EQ(empty->pending, 0);
    ADXF_Close(empty);
  });
}

TEST_F(KitFiles, WhichReadsWaitDependsOnTheFlagThePartitionAndNetworkPlay) {
  for (int id = 0; id < 4; ++id) addPartition(std::string("P").append(std::to_string(id)).append(".AFS"), 20 + id);
  writeDisc();
  bool network = false;
  NetGameLink link;
  // The link's lambda captures nothing, so it reaches the test's local flag through a static
  // pointer. SetUp installs an empty link before each test, which keeps this one from being used
  // later.
  static bool* active;
  active = &network;
  link.isActive = [] { return *active; };
  setNetGameLink(link);
  session([&] {
    for (int id = 0; id < 4; ++id)
      ADXF_LoadPartitionNw(id, std::string("p").append(std::to_string(id)).append(".afs").c_str(), nullptr, nullptr);
    // Gives reads a duration in virtual time; a read that waits then moves the clock, which is how
    // the two kinds are told apart below.
    hh::io::setAsyncTiming(5000, 1000);
    struct Case {
      uint32_t sync;
      bool network;
      int id;
      bool waits;
    };
    // With the flag set, reads wait. With it clear the partition decides: 2 waits, 1 waits during
    // network play alone, and 0 and 3 do not wait, 3 not even in network play.
    const Case cases[] = {{1, false, 0, true}, {0, false, 0, false}, {0, false, 3, false}, {0, false, 1, false},
                          {0, true, 1, true},  {0, true, 3, false},  {0, false, 2, true},  {1, true, 3, true}};
    for (const Case& c : cases) {
      adxfSyncReads = c.sync;
      network = c.network;
      AfsHandle* h = ADXF_OpenAfs(c.id, 3);
      std::vector<uint8_t> buffer(10000, 0);
      uint64_t start = hh::kernel::now();
      ADXF_ReadNw32(h, 5, buffer.data());
      bool waited = hh::kernel::now() > start;
      EXPECT_EQ(waited, c.waits) << "sync " << c.sync << " network " << c.network << " partition " << c.id;
      EXPECT_EQ(ADXF_GetReadState(h), c.waits ? 3 : 2);
      // Also needed for the buffer's sake: it is a local of this turn and must outlive the request
      // that writes into it.
      for (int poll = 0; poll < 1000 && ADXF_GetReadState(h) == 2; ++poll) sceKernelDelayThread(1000);
      EXPECT_EQ(buffer, partitionFiles(20 + c.id)[3]);
      ADXF_Close(h);
    }
  });
}

TEST_F(KitFiles, EachHandleKeepsItsOwnRequestInFlight) {
  addPartition("DATA.AFS", 5);
  writeDisc();
  session([] {
    ADXF_LoadPartitionNw(0, "data.afs", nullptr, nullptr);
    // With the flag clear, partition 0 does not wait, so both requests can be in flight at once.
    adxfSyncReads = 0;
    hh::io::setAsyncTiming(5000, 1000);
    AfsHandle* a = ADXF_OpenAfs(0, 0);
    AfsHandle* b = ADXF_OpenAfs(0, 3);
    // Sized in whole sectors, 3 and 5 of them, to match the counts asked for.
    std::vector<uint8_t> ba(6144, 0), bb(10240, 0);
    ADXF_ReadNw32(a, 3, ba.data());
    ADXF_ReadNw32(b, 5, bb.data());
    EXPECT_NE(a->pending, 0);
    EXPECT_NE(b->pending, 0);
    for (int poll = 0; poll < 1000 && (ADXF_GetReadState(a) == 2 || ADXF_GetReadState(b) == 2); ++poll)
      sceKernelDelayThread(1000);
    std::vector<std::vector<uint8_t>> files = partitionFiles(5);
    EXPECT_EQ(std::vector<uint8_t>(ba.begin(), ba.begin() + 5000), files[0]);
    EXPECT_EQ(std::vector<uint8_t>(bb.begin(), bb.begin() + 10000), files[3]);
    // Closing releases only the handle's own request slot.
    int slot = b->pending;
    ADXF_Close(a);
    EXPECT_EQ(asyncStatus(slot), 3);
    ADXF_Close(b);
    EXPECT_EQ(asyncStatus(slot), 0);
  });
}

TEST_F(KitFiles, BadIdsNumbersAndHandlesAreRefused) {
  addPartition("DATA.AFS", 1);
  writeDisc();
  session([] {
    EXPECT_EQ(fatalOf([] { ADXF_LoadPartitionNw(4, "data.afs", nullptr, nullptr); }),
              "ADXF_LoadPartitionNw - Attempt to load partition out of range");
    EXPECT_EQ(fatalOf([] { ADXF_LoadPartitionNw(-1, "data.afs", nullptr, nullptr); }),
              "ADXF_LoadPartitionNw - Attempt to load partition out of range");
    // Must come before partition 1 is loaded. An id in range without a partition has its own
    // message, distinct from the one for a bad id.
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(1, 0); }), "ADXF_OpenAfs - Partition 1 not loaded");
    ADXF_LoadPartitionNw(1, "data.afs", nullptr, nullptr);
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(4, 0); }), "ADXF_OpenAfs - Bad partition id 4");
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(-1, 0); }), "ADXF_OpenAfs - Bad partition id -1");
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(1, 4); }), "ADXF_OpenAfs - Bad file number");
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(1, -1); }), "ADXF_OpenAfs - Bad file number");
    // Takes every handle in the pool. This also shows that the refused opens above kept none: had
    // one leaked, the loop itself would end in a fatal error.
    for (int i = 0; i < kAfsHandles; ++i) ADXF_OpenAfs(1, 0);
    EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(1, 0); }), "ADXF_OpenAfs - Too many open files");
    AfsHandle* h = &afsHandlePool()[7];
    ADXF_Close(h);
    EXPECT_EQ(ADXF_OpenAfs(1, 2), h);  // the first free handle is taken
    ADXF_Close(h);
    char buffer[2048];
    // The handle belongs to the pool but is closed, which is reported differently from a pointer
    // that is not in the pool, as tried next.
    EXPECT_EQ(fatalOf([&] { ADXF_ReadNw32(h, 1, buffer); }), "ADXF_ReadNw32 - Handle not open");
    AfsHandle stranger{};
    EXPECT_EQ(fatalOf([&] { ADXF_ReadNw32(&stranger, 1, buffer); }), "ADXF_ReadNw32 - Bad handle");
    EXPECT_EQ(fatalOf([] { ADXF_GetReadState(nullptr); }), "ADXF_GetReadState - Bad handle");
  });
}

TEST_F(KitFiles, TablesThatDoNotFitTheirFileAreRefusedAtLoad) {
  std::vector<uint8_t> good = mkdisc::writeAfs(partitionFiles(1));
  // Returns a copy of the good archive with one 32-bit field overwritten, so each disc file has a
  // single thing wrong.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  const size_t size = good.size();
  // At eight bytes an entry, 0x20000000 entries need 0x100000000 bytes, which is 0 in 32 bits. The
  // check must not be made on a wrapped product.
  disc.addFile("COUNT.AFS", patched(mkdisc::AfsLayout::kCountAt, 0x20000000));
  // File 3 is 10,000 bytes long, so starting at size - 9999 it ends one byte past the archive.
  // EXACT.AFS below starts one byte earlier, ends on the last byte and must load.
  disc.addFile("OFFSET.AFS", patched(mkdisc::AfsLayout::entryAt(3), static_cast<uint32_t>(size - 9999)));
  // Added to the file's offset in 32 bits, this size would wrap to a small number and seem to fit.
  disc.addFile("SIZE.AFS", patched(mkdisc::AfsLayout::entryAt(0) + 4, 0xFFFFFFF0u));
  // Five bytes end inside the header, before the count is complete.
  disc.addFile("SHORT.AFS", std::vector<uint8_t>{'A', 'F', 'S', 0, 1});
  disc.addFile("EXACT.AFS", patched(mkdisc::AfsLayout::entryAt(3), static_cast<uint32_t>(size - 10000)));
  writeDisc();
  session([] {
    for (const char* name : {"count.afs", "offset.afs", "size.afs", "short.afs"}) {
      EXPECT_EQ(fatalOf([&] { ADXF_LoadPartitionNw(0, name, nullptr, nullptr); }),
                std::string("ADXF_LoadPartitionNw - Bad table in ") + name);
      // A refused table must not stay behind, or the open that follows would find a partition.
      EXPECT_EQ(afsPartition(0)->table, nullptr) << name;
      EXPECT_EQ(fatalOf([] { ADXF_OpenAfs(0, 0); }), "ADXF_OpenAfs - Partition 0 not loaded") << name;
    }
    // An empty string from fatalOf means that nothing was raised.
    EXPECT_EQ(fatalOf([] { ADXF_LoadPartitionNw(0, "exact.afs", nullptr, nullptr); }), "");
    EXPECT_EQ(fatalOf([] { ADXF_LoadPartitionNw(0, "missing.afs", nullptr, nullptr); }),
              "Cannot open partition missing.afs: it is not on the disc");
  });
}

TEST_F(KitFiles, AFailedPartitionReadIsFatalNamingTheFile) {
  addPartition("DATA.AFS", 1);
  writeDisc();
  session([] {
    ADXF_LoadPartitionNw(0, "data.afs", nullptr, nullptr);
    // Set after the load, so the partition's own table is read without the fault.
    hh::io::injectFault({hh::io::FaultOp::Read, -5, -1, 0, -1, "DATA.AFS"});
    std::vector<uint8_t> buffer(10240);
    AfsHandle* h = ADXF_OpenAfs(0, 3);
    // This read waits, so the failure surfaces in the read call itself.
    EXPECT_EQ(fatalOf([&] { ADXF_ReadNw32(h, 5, buffer.data()); }), "ADXF_ReadNw32 - Read of data.afs failed");
    ADXF_Close(h);

    adxfSyncReads = 0;
    h = ADXF_OpenAfs(0, 3);
    ADXF_ReadNw32(h, 5, buffer.data());
    std::string message;
    // A read that does not wait has nobody to report to when it fails; the error is raised by the
    // first state query after the failure. Until then the query raises nothing and the loop goes
    // on.
    for (int poll = 0; poll < 10000 && message.empty(); ++poll) {
      message = fatalOf([&] { ADXF_GetReadState(h); });
      sceKernelDelayThread(1000);
    }
    EXPECT_EQ(message, "ADXF_GetReadState - Read of data.afs failed");
    hh::io::clearFaults();
    ADXF_Close(h);
  });
}

TEST_F(KitFiles, HandlesOfAReloadedPartitionNoLongerRead) {
  addPartition("STAGE1.AFS", 1);
  addPartition("STAGE2.AFS", 2);
  writeDisc();
  session([] {
    ADXF_LoadPartitionNw(3, "stage1.afs", nullptr, nullptr);
    AfsHandle* old = ADXF_OpenAfs(3, 0);
    // Reusing id 3 does not close the old handle. Reading through it is fatal, so it cannot return
    // bytes of the new partition, but it can still be closed.
    ADXF_LoadPartitionNw(3, "stage2.afs", nullptr, nullptr);
    char buffer[2048];
    EXPECT_EQ(fatalOf([&] { ADXF_ReadNw32(old, 1, buffer); }), "Partition does not match id");
    ADXF_Close(old);
    EXPECT_EQ(readWhole(3, 3, 2), partitionFiles(2)[3]);
  });
}

TEST_F(KitFiles, TheWholeFileChannelReadsSectorsOfOneFileAtATime) {
  std::vector<uint8_t> bytes = pattern(5000, 9);
  disc.addFile("kz6_adve.pvm", bytes);
  disc.addFile("OTHER.BIN", pattern(100, 2));
  writeDisc();
  session([&] {
    // Opening a file can clear this flag, depending on the name: other.bin leaves it at 1,
    // kz6_adve.pvm sets it to 0, even when spelled in capitals.
    inputSyncBypass = 1;
    GdFsHandle other = gsFsOpen("other.bin", nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(inputSyncBypass, 1);
    // The channel holds one open file, so a second open is refused until the first is closed.
    EXPECT_EQ(fatalOf([] { gsFsOpen("other.bin", nullptr); }), "File already open");
    gsFsClose(other);

    GdFsHandle f = gsFsOpen("KZ6_ADVE.PVM", nullptr);
    EXPECT_EQ(inputSyncBypass, 0);
    int32_t size = 0;
    // Success is 1 here, while the seek and the read below return 0 for it.
    EXPECT_EQ(gdFsGetFileSize(f, &size), 1);
    EXPECT_EQ(size, 5000);
    EXPECT_TRUE(logged("gdFsGetFileSize.  Length is 5000 bytes\n"));
    std::vector<uint8_t> buffer(3 * 2048, 0xEE);
    // The position is in sectors. From sector 1, 5,000 - 2,048 = 2,952 bytes remain, fewer than
    // the two sectors asked for.
    EXPECT_EQ(gdFsSeek(f, 1, 0), 0);
    EXPECT_EQ(gdFsRead(f, 2, buffer.data()), 0);  // the short end is not reported
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 2952),
              std::vector<uint8_t>(bytes.begin() + 2048, bytes.end()));
    EXPECT_EQ(buffer[2952], 0xEE);
    EXPECT_EQ(fatalOf([&] { gdFsSeek(f, 0, 1); }), "gdFsSeek - unknown type of seek");
    EXPECT_EQ(fatalOf([&] { gdFsSeek(f, -1, 0); }), "gdFsSeek - Bad sector -1");
    // 0x100000 sectors of 2,048 bytes are 2^31 bytes, one more than a signed 32-bit length can
    // hold.
    EXPECT_EQ(fatalOf([&] { gdFsRead(f, 0x100000, buffer.data()); }), "gdFsRead - Bad sector count 1048576");
    gsFsClose(f);

    EXPECT_EQ(fatalOf([] { gsFsClose(nullptr); }), "Closing file - none open");
    EXPECT_EQ(fatalOf([&] { gdFsRead(nullptr, 1, buffer.data()); }), "Can't open file");
    EXPECT_EQ(fatalOf([] { gsFsOpen("missing.bin", nullptr); }), "Can't open file missing.bin: it is not on the disc");
    EXPECT_EQ(gsFsMount(), 0);
    EXPECT_EQ(gsFsGetStat(nullptr), 0);
    EXPECT_TRUE(logged("gsFsGetStat returning idle\n"));
  });
}

}  // namespace

// Tests of the raw file streams.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/core/crc32.h"
#include "engine/base/stream/crc32stream.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/io/io.h"
#include "handheld/kernel/session.h"
#include "tests/engine/platform/discfixture.h"

namespace {

using RawFile = DiscFixture;
using FileOut = DiscFixture;

// Looks up a real file and returns its record, which the tests then alter, for example with
// another offset or size, before opening a stream on it. The check does not stop the test, since
// gtest's ASSERT macros need a function returning void.
SFileInfo infoFor(const char* name) {
  SFileInfo info{};
  std::strcpy(info.name, name);
  EXPECT_EQ(getFileInfo(info), 1) << name;
  return info;
}

TEST_F(RawFile, ReadsAcrossSectorsAndSeeksFromStartPositionAndEnd) {
  std::string bytes = pattern(5000);
  put(usrdir / "DATA/F.BIN", bytes);
  session([&] {
    // The name uses a backslash and lower case while the file on disc is DATA/F.BIN, so the lookup
    // has to bridge both.
    CInStreamRawFile in("data\\f.bin", 1);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.size(), 5000);
    std::string got;
    for (int c; (c = in.getc()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(in.getc(), -1);
    EXPECT_EQ(in.eof(), 1);
    // The file is 2,048 + 2,048 + 904 bytes, so the last window starts at 4096 and is short.
    EXPECT_EQ(in.windowStart(), 4096);
    EXPECT_EQ(in.windowLength(), 904);

    // The rows run in order and each starts where the one before ended. A refused seek returns 0
    // and leaves the position alone: from 5000, an offset of -5001 would reach -1, and whence 3
    // does not exist. Seeking exactly to the end is allowed.
    struct Seek {
      int32_t offset;
      int whence;
      int ok;
      int32_t position;
    } seeks[] = {{2047, 0, 1, 2047}, {1, 1, 1, 2048},     {-1, 2, 1, 4999}, {0, 2, 1, 5000}, {1, 2, 0, 5000},
                 {-1, 0, 0, 5000},   {-5001, 1, 0, 5000}, {0, 3, 0, 5000},  {10, 0, 1, 10}};
    for (const Seek& s : seeks) {
      EXPECT_EQ(in.seek(s.offset, s.whence), s.ok) << s.offset << "/" << s.whence;
      EXPECT_EQ(in.tell(), s.position) << s.offset << "/" << s.whence;
    }
    EXPECT_EQ(in.peek(), static_cast<uint8_t>(bytes[10]));
    // Byte 2047 is the last of the first sector, so the second getc has to load the window that
    // starts at 2048.
    in.seek(2047, 0);
    EXPECT_EQ(in.getc(), static_cast<uint8_t>(bytes[2047]));
    EXPECT_EQ(in.getc(), static_cast<uint8_t>(bytes[2048]));
    EXPECT_EQ(in.windowStart(), 2048);
    EXPECT_EQ(in.ungetc(static_cast<uint8_t>(bytes[2048])), 1);
    EXPECT_EQ(in.tell(), 2048);
    in.close();
    // A closed stream answers -2, which keeps it apart from the -1 at the end of the file.
    EXPECT_EQ(in.getc(), -2);
    EXPECT_EQ(in.tell(), -1);
  });
}

TEST_F(RawFile, AlignedReadsBypassTheWindowAndOthersRefillIt) {
  std::string bytes = pattern(5000);
  put(usrdir / "F.BIN", bytes);
  countReads();
  session([&] {
    // The 16-byte alignment makes the direct path possible, and buffer + 1 below deliberately
    // loses it. The eight spare bytes leave room for that shifted read.
    alignas(16) static char buffer[5008];
    CInStreamRawFile in("f.bin", 1);
    EXPECT_EQ(in.read(buffer, 5000), 5000);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 5000), 0);
    EXPECT_EQ(in.windowStart(), 4096);
    EXPECT_EQ(in.windowLength(), 904);
    EXPECT_EQ(hh::io::faultsApplied(), 2);  // 4,096 bytes direct, then the window
    // The stream stands at its real end here, so a block read reports -1.
    EXPECT_EQ(in.read(buffer, 10), -1);
    CInStreamRawFile fresh("f.bin", 1);
    EXPECT_EQ(fresh.read(buffer + 1, 5000), 5000);  // not aligned: 2,048 + 2,048 + 904
    EXPECT_EQ(std::memcmp(buffer + 1, bytes.data(), 5000), 0);
    EXPECT_EQ(hh::io::faultsApplied(), 5);
  });
}

TEST_F(RawFile, AnArchiveMemberWindowStartsBeforeIt) {
  std::string bytes = pattern(6000);
  put(usrdir / "PACK.POD", bytes);
  session([&] {
    SFileInfo info = infoFor("pack.pod");
    // Describes a member of 1,000 bytes at offset 3000, which does not begin on a sector boundary.
    info.dataOffset = 3000;
    info.storedSize = 1000;
    CInStreamRawFile in;
    ASSERT_EQ(in.openInfo(info, 1), 1);
    EXPECT_EQ(info.handle, in.handle());
    EXPECT_EQ(in.getc(), static_cast<uint8_t>(bytes[3000]));
    // Windows start on sector boundaries of the file while positions count from the member's
    // start, hence 2048 - 3000 = -952. The length is 4000 - 2048 = 1952.
    EXPECT_EQ(in.windowStart(), -952);
    EXPECT_EQ(in.windowLength(), 1952);  // from file offset 2,048 to the member's end
    char buffer[1000];
    in.seek(0, 0);
    // The bytes of the archive behind the member must not be delivered, although the caller asks
    // for them.
    EXPECT_EQ(in.read(buffer, 2000), 1000);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 3000, 1000), 0);
  });
}

// In text mode both CR LF and a lone CR come out of getc as one line feed, while tell keeps
// counting the bytes of the file.
TEST_F(RawFile, TextModeReadsLineEndsAsLineFeeds) {
  put(usrdir / "T.TXT", "a\r\nb\rc");
  session([&] {
    CInStreamRawFile in("t.txt", 0);
    EXPECT_EQ(in.getc(), 'a');
    EXPECT_EQ(in.peek(), '\n');
    EXPECT_EQ(in.getc(), '\n');
    EXPECT_EQ(in.tell(), 3);
    // Pushing the line feed back steps over both of its bytes, from 3 to 1; a step of one would
    // land between CR and LF.
    EXPECT_EQ(in.ungetc('\n'), 1);
    EXPECT_EQ(in.tell(), 1);
    EXPECT_EQ(in.getc(), '\n');
    EXPECT_EQ(in.getc(), 'b');
    EXPECT_EQ(in.getc(), '\n');
    EXPECT_EQ(in.getc(), 'c');
    char raw[8];
    in.seek(0, 0);
    // Block reads do not translate, so all six bytes arrive as stored.
    EXPECT_EQ(in.read(raw, 8), 6);
    EXPECT_EQ(std::string(raw, 6), "a\r\nb\rc");
  });
}

TEST_F(RawFile, AFileCutShortEndsWhereItsBytesEnd) {
  std::string bytes = pattern(5000);
  put(usrdir / "CUT.BIN", bytes);
  session([&] {
    SFileInfo info = infoFor("cut.bin");
    info.storedSize = 6000;  // the record promises more than the file holds
    CInStreamRawFile in;
    ASSERT_EQ(in.openInfo(info, 1), 1);
    std::vector<char> buffer(6000);
    // The shifted address sends this read through the window; the aligned buffer at the end of the
    // test repeats it on the direct path. Both have to stop at 5000.
    EXPECT_EQ(in.read(buffer.data() + 1, 6000), 5000);
    EXPECT_EQ(std::memcmp(buffer.data() + 1, bytes.data(), 5000), 0);
    EXPECT_EQ(in.getc(), -1);
    // The record still promises 1,000 bytes, so a block read that obtains none reports the error
    // -2, whereas getc reports the end.
    EXPECT_EQ(in.read(buffer.data(), 10), -2);
    in.seek(4999, 0);
    EXPECT_EQ(in.getc(), static_cast<uint8_t>(bytes[4999]));
    EXPECT_EQ(in.getc(), -1);
    in.seek(0, 0);
    alignas(16) static char aligned[6016];
    EXPECT_EQ(in.read(aligned, 6000), 5000);
  });
}

TEST_F(RawFile, ShortReadsAreCompletedAndPersistentErrorsGiveUp) {
  std::string bytes = pattern(3000);
  put(usrdir / "S.BIN", bytes);
  // This fault is used up after three reads. The stream has to ask again for the bytes it did not
  // get, so the text is complete all the same.
  hh::io::injectFault({hh::io::FaultOp::Read, 0, 100, 0, 3, ""});
  session([&] {
    CInStreamRawFile in("s.bin", 1);
    std::string got;
    for (int c; (c = in.getc()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(hh::io::faultsApplied(), 3);

    // This fault stays until clearFaults, so repeating the read cannot help and the stream gives
    // up with -2.
    hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, -1, ""});
    CInStreamRawFile broken("s.bin", 1);
    EXPECT_EQ(broken.getc(), -2);
    char buffer[100];
    EXPECT_EQ(broken.read(buffer, 100), -2);
    hh::io::clearFaults();
    // The failures neither moved the position nor closed the stream, so it continues with byte 0.
    EXPECT_EQ(broken.getc(), static_cast<uint8_t>(bytes[0]));
  });
}

TEST_F(RawFile, AnEjectedDiscIsWaitedFor) {
  std::string bytes = pattern(100);
  put(usrdir / "E.BIN", bytes);
  session([&] {
    CInStreamRawFile in("e.bin", 1);
    hh::io::ejectDisc();
    // The timer has to be set before getc, which does not return until the disc is back. With 50
    // ms outside and 20 ms to get ready, the wait is at least 70,000 us.
    hh::kernel::addTimer(hh::kernel::now() + 50000, [] { hh::io::insertDisc(); });
    uint64_t t0 = hh::kernel::now();
    EXPECT_EQ(in.getc(), static_cast<uint8_t>(bytes[0]));
    EXPECT_GE(hh::kernel::now() - t0, 70000u);  // out, then 20 ms to get ready
  });
}

TEST_F(RawFile, ThePoolHoldsThreeWindows) {
  put(usrdir / "P.BIN", "pool");
  initStreams();
  session([&] {
    CInStreamRawFile a("p.bin", 1), b("p.bin", 1), c("p.bin", 1);
    CInStreamRawFile d;
    // Streams a, b and c hold the three windows, so open returns 0 and leaves d closed. Closing b
    // frees the window that d then gets.
    EXPECT_EQ(d.open("p.bin", 1), 0);
    EXPECT_TRUE(logged("Unable to allocate memory for instreamfile\n"));
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(a.getc(), 'p');
    b.close();
    EXPECT_EQ(d.open("p.bin", 1), 1);
    EXPECT_EQ(d.getc(), 'p');
    // A constructor has no result to return, so the failure goes to the fatal handler, which
    // throws here.
    EXPECT_THROW(CInStreamRawFile("missing.bin", 1), FatalError);
  });
  // Runs after the session, when the streams inside it have been destroyed and no longer use the
  // pool.
  shutdownStreams();
}

TEST_F(RawFile, ChecksumOfAWholeFile) {
  put(usrdir / "DIGITS.TXT", "123456789");
  session([] {
    // The caller supplies the start value, and the function updates it in place.
    uint32_t crc = 0xFFFFFFFFu;
    EXPECT_EQ(crc32File(crc, "", "digits.txt"), 1);
    EXPECT_EQ(crc, 0x0376E6E7u);
  });
}

// ---- output files on the memory stick ----

TEST_F(FileOut, WritesTextAndBinaryFilesOnTheStick) {
  session([&] {
    {
      COutStreamFile out("Notes.TXT", "wt");
      // Returns the 2 characters accepted, although the line feed becomes CR LF and 3 bytes reach
      // the file. Leaving the inner block destroys the stream, so the file is complete when it is
      // read back.
      EXPECT_EQ(out.write("a\n", 2), 2);
      EXPECT_EQ(streamPrintf(out, "%d\n", 5), 2);
      EXPECT_STREQ(out.path(), "fatms0:notes.txt");
    }
    EXPECT_EQ(slurp(stick / "notes.txt"), "a\r\n5\r\n");

    std::string big = pattern(600);
    COutStreamFile bin;
    ASSERT_TRUE(bin.open("\\Data.bin", "wb"));
    EXPECT_EQ(bin.write("head", 4), 4);
    EXPECT_EQ(bin.write(big.data(), 600), 600);
    EXPECT_EQ(bin.tell(), 604);
    EXPECT_EQ(bin.putc('!'), 0);
    // From the end: the file's end plus the offset.
    EXPECT_EQ(bin.seek(-1, 2), 1);
    EXPECT_EQ(bin.tell(), 604);
    EXPECT_EQ(bin.putc('?'), 0);
    EXPECT_EQ(bin.seek(2, 0), 1);
    EXPECT_EQ(bin.write("AD", 2), 2);
    EXPECT_EQ(bin.close(), 1);
    EXPECT_EQ(slurp(stick / "data.bin"), "heAD" + big + "?");

    COutStreamFile more("data.bin", "a");
    more.write("+", 1);
    more.close();
    EXPECT_EQ(slurp(stick / "data.bin"), "heAD" + big + "?+");

    // The directory is created first, because the stream is asked to open a file inside it.
    ASSERT_EQ(sceIoMkdir("fatms0:/saves", 0777), 0);
    COutStreamFile nested;
    ASSERT_TRUE(nested.open("Saves", "One.txt", "w"));
    nested.write("1", 1);
    nested.close();
    EXPECT_EQ(slurp(stick / "saves/one.txt"), "1");
  });
}

TEST_F(FileOut, OpenFailuresAndWriteErrors) {
  session([&] {
    EXPECT_THROW(COutStreamFile("x.txt", "w+"), FatalError);
    COutStreamFile tooLong;
    // Unlike the constructor, open reports a failure through its result and the log.
    EXPECT_FALSE(tooLong.open(std::string(300, 'n').c_str(), "w"));
    EXPECT_TRUE(logged("fullPathPSP failed to open "));

    // Held through pointers so that one file can be closed early: resetting open[3] frees the slot
    // the fifth stream needs.
    std::unique_ptr<COutStreamFile> open[4];
    for (int i = 0; i < 4; ++i) {
      open[i] = std::make_unique<COutStreamFile>(("f" + std::to_string(i)).c_str(), "w");
      EXPECT_TRUE(open[i]->isOpenFlag());
    }
    COutStreamFile fifth;
    EXPECT_FALSE(fifth.open("f4", "w"));
    EXPECT_TRUE(logged("FAILED TO OPEN 'fatms0:f4'.  Too many other files open for writing\n"));
    open[3].reset();
    EXPECT_TRUE(fifth.open("f4", "w"));

    // A stick taken out while writing: a write error, fatal while the switch is on.
    fifth.write("abc", 3);
    hh::io::setMemoryStickInserted(false);
    EXPECT_THROW(fifth.flush(), FatalError);
    EXPECT_TRUE(logged("!WARNING! Write error on file 'fatms0:f4'\n"));
    gFatalWriteErrors = false;
    EXPECT_FALSE(fifth.flush());
    // The 600 bytes cannot just wait in the buffer, so the write fails with -2. The final content
    // "abc" shows that none of them were kept and that the three waiting bytes survived the
    // failures.
    EXPECT_EQ(fifth.write(pattern(600).data(), 600), -2);
    // The switch is global and would otherwise stay off for later tests.
    gFatalWriteErrors = true;
    hh::io::setMemoryStickInserted(true);
    EXPECT_TRUE(fifth.flush());
    EXPECT_EQ(fifth.close(), 1);
    EXPECT_EQ(slurp(stick / "f4"), "abc");
  });
}

}  // namespace

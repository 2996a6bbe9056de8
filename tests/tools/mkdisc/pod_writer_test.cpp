// Tests of the POD writer.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/pod.h"

using mkdisc::getU32;
using mkdisc::PodArchive;
using mkdisc::PodFile;
using mkdisc::PodLayout;
using mkdisc::writePod;

namespace {

// Writes small volumes and reads them back at fixed byte positions, without using a reader of the
// archive. The sample archive supplies two files and distinct header values; the layout test
// follows the directory offset to the entries, and from them to names and data, for versions 3 and
// 4. The refusal test changes one thing at a time in that same valid archive, so a throw can be
// laid to that change. The last test covers the word helpers that the others read with.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Reads up to the first zero byte, so it needs a terminated string at that position within the
// buffer.
std::string textAt(const std::vector<uint8_t>& bytes, size_t at) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at));
}

PodArchive sample(int version) {
  PodArchive archive;
  archive.version = version;
  archive.text1 = "first";
  archive.text2 = "second";
  archive.text3 = "third";
  archive.wordA = 0xA;
  archive.wordB = 0xB;
  archive.wordC = 0xC;
  archive.recordCount = 2;
  archive.files.push_back(PodFile{"DATA/MAP1.BIN", bytesOf("map one"), 0, 0});
  // This file gives an unpacked size and the one before leaves it 0, so version 4 shows both the
  // given value and the default.
  archive.files.push_back(PodFile{"b.txt", bytesOf("bee"), 99, 5});
  return archive;
}

}  // namespace

// The byte positions below are the volume format's, written out independently of
// the writer's own constants.
TEST(PodWriter, HeaderAndDirectoryLieWhereTheFormatSays) {
  struct Case {
    int version;
    char versionChar;
    size_t entrySize;
  };
  for (const Case& c : {Case{3, '3', 20}, Case{4, '4', 28}}) {
    SCOPED_TRACE(c.version);
    PodLayout layout;
    const std::vector<uint8_t> pod = writePod(sample(c.version), &layout);
    EXPECT_EQ(std::string(pod.begin(), pod.begin() + 3), "POD");
    EXPECT_EQ(pod[3], c.versionChar);
    EXPECT_EQ(textAt(pod, 8), "first");
    EXPECT_EQ(getU32(pod, 88), 2u);
    EXPECT_EQ(getU32(pod, 92), 0xAu);
    EXPECT_EQ(getU32(pod, 96), 0xBu);
    EXPECT_EQ(getU32(pod, 100), 0xCu);
    EXPECT_EQ(textAt(pod, 104), "second");
    EXPECT_EQ(textAt(pod, 184), "third");
    const uint32_t directory = getU32(pod, 264);
    EXPECT_EQ(directory, 288u);
    const uint32_t nameBytes = getU32(pod, 272);
    // Names are stored with their terminating NUL: 13 + 1 + 5 + 1 = 20 bytes.
    EXPECT_EQ(nameBytes, std::strlen("DATA/MAP1.BIN") + 1 + std::strlen("b.txt") + 1);
    EXPECT_EQ(getU32(pod, 276), 2u);

    // The name table follows the last entry; the records follow the name table.
    const size_t names = directory + 2 * c.entrySize;
    EXPECT_EQ(layout.nameTableOffset, names);
    EXPECT_EQ(layout.recordsOffset, names + nameBytes);
    // Each of the two records takes 264 bytes. In version 3 the names start at 288 + 40 = 328, the
    // records at 348 and the data at 876.
    EXPECT_EQ(layout.dataOffset, names + nameBytes + 2 * 264);

    const char* expectedData[] = {"map one", "bee"};
    const char* expectedName[] = {"DATA/MAP1.BIN", "b.txt"};
    for (size_t i = 0; i < 2; ++i) {
      const size_t entry = directory + i * c.entrySize;
      // Name offsets count from the name table, while data offsets count from the start of the
      // volume.
      EXPECT_EQ(textAt(pod, names + getU32(pod, entry)), expectedName[i]);
      const uint32_t stored = getU32(pod, entry + 4);
      const uint32_t offset = getU32(pod, entry + 8);
      EXPECT_EQ(std::string(pod.begin() + offset, pod.begin() + offset + stored), expectedData[i]);
    }
    if (c.version == 4) {
      EXPECT_EQ(getU32(pod, directory + 12), 7u);  // unpacked size defaults to the stored size
      EXPECT_EQ(getU32(pod, directory + 16), 0u);
      EXPECT_EQ(getU32(pod, directory + 28 + 12), 99u);
      EXPECT_EQ(getU32(pod, directory + 28 + 16), 5u);
    }
    // The two files' 7 and 3 bytes lie at the end with no padding after them.
    EXPECT_EQ(pod.size(), layout.dataOffset + 7 + 3);
  }
}

TEST(PodWriter, EmptyVolumeHasAnEmptyNameTable) {
  PodArchive archive;
  const std::vector<uint8_t> pod = writePod(archive);
  // With no files or records the volume is the header alone, ending where the directory would
  // begin.
  EXPECT_EQ(pod.size(), 288u);
  EXPECT_EQ(getU32(pod, 88), 0u);
  EXPECT_EQ(getU32(pod, 272), 0u);
}

TEST(PodWriter, RefusesWhatTheEngineCouldNotRead) {
  struct Case {
    const char* what;
    PodArchive archive;
  };
  auto with = [](auto change) {
    PodArchive archive = sample(4);
    change(archive);
    return archive;
  };
  // The NUL case gives its length of 3 because a string built from the bare literal would stop at
  // "a". The last case shows that names are compared without regard to case.
  const Case cases[] = {
      {"version 5", with([](PodArchive& a) { a.version = 5; })},
      {"80-character text", with([](PodArchive& a) { a.text2 = std::string(80, 'x'); })},
      {"empty name", with([](PodArchive& a) { a.files[0].name.clear(); })},
      {"256-character name", with([](PodArchive& a) { a.files[0].name = std::string(256, 'n'); })},
      {"NUL in a name", with([](PodArchive& a) { a.files[0].name = std::string("a\0b", 3); })},
      {"names equal apart from case", with([](PodArchive& a) { a.files[1].name = "data/map1.bin"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(writePod(c.archive), std::invalid_argument);
  }
  // The longest name and text that fit are accepted.
  EXPECT_NO_THROW(writePod(with([](PodArchive& a) {
    // With its NUL the name takes 256 bytes, and the text fills its 80-byte field, which runs from
    // 184 to 264.
    a.files[0].name = std::string(255, 'n');
    a.text3 = std::string(79, 't');
  })));
}

TEST(PodWriter, PatchHelpersStayInsideTheBuffer) {
  std::vector<uint8_t> bytes(8, 0);
  mkdisc::putU32(bytes, 4, 0x11223344);
  // The low byte comes first, so 0x44 lands at the given offset.
  EXPECT_EQ(bytes[4], 0x44);
  EXPECT_EQ(bytes[7], 0x11);
  EXPECT_EQ(getU32(bytes, 4), 0x11223344u);
  // Four bytes from offset 5 would end at 9, past the 8 in the buffer.
  EXPECT_THROW(mkdisc::putU32(bytes, 5, 1), std::out_of_range);
  EXPECT_THROW(getU32(bytes, 5), std::out_of_range);
}

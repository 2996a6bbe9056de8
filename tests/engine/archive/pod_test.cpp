// Tests of mounting and reading POD volumes, corrupt ones included.
#include "tools/mkdisc/lib/pod.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/outstream.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/archive/archive_fixture.h"

using namespace archive_test;
using mkdisc::PodArchive;
using mkdisc::PodFile;
using mkdisc::PodLayout;

namespace {

PodArchive archiveOf(int version, std::vector<PodFile> files) {
  PodArchive archive;
  archive.version = version;
  archive.files = std::move(files);
  return archive;
}

// Opens the name the way the engine does, through the registered file-information hooks, so the
// text shows whether a volume or the disc answered. A failed open gives a marker that no test file
// holds as its content.
std::string readThroughLookup(const char* name) {
  CInStreamRawFile stream;
  if (!stream.open(name, 1)) return "<not found>";
  std::string text;
  for (int c; (c = stream.getc()) >= 0;) text += static_cast<char>(c);
  return text;
}

// Asks the hooks for a file's place without opening it. A failed lookup is turned into an empty
// path, which is what callers test for. The name is copied unchecked and must fit the field.
SFileInfo lookUp(const char* name) {
  SFileInfo info{};
  std::strcpy(info.name, name);
  // A value unlike a real handle, so that comparing it with the volume's handle proves that the
  // lookup filled it in.
  info.handle = -7;
  if (!getFileInfo(info)) info.path[0] = '\0';
  return info;
}

// Gives "<mounted>" or the text of the failure, so one comparison covers the result and the
// message. The buffer starts empty, so a refusal that wrote no text would show as an empty string.
std::string mountError(const char* name, bool hashNames = false) {
  char error[kPodErrorSize] = "";
  if (gPod->mount(name, error, hashNames)) return "<mounted>";
  return error;
}

using Files = std::vector<PodFile>;

std::string volumeName(int i) { return std::string("V").append(std::to_string(i)).append(".POD"); }

}  // namespace

class Pod : public ArchiveTest {};

// Both versions, with names and with name hashes: members are found ignoring
// case, read through the file lookup straight out of the archive, and win over
// the disc's own file of the same name.
TEST_F(Pod, MountedVolumesAnswerLookupsBeforeTheDisc) {
  struct Case {
    int version;
    bool hashNames;
  };
  for (const Case c : {Case{3, false}, Case{3, true}, Case{4, false}, Case{4, true}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << (c.hashNames ? " hashed" : ""));
    // The four rounds add files of the same names, so each starts from an empty disc.
    disc = mkdisc::Disc{};
    PodLayout layout;
    // The writer fills layout with the offsets it chose, which the lookup is checked against
    // below. The second member stores the two bytes "zz" but claims 40 unpacked bytes and
    // compression 3; its data is never unpacked here, only described.
    const std::vector<uint8_t> bytes =
        mkdisc::writePod(archiveOf(c.version, Files{{"DATA/MAP1.BIN", bytesOf("map one"), 0, 0},
                                                    {"data/packed.bin", bytesOf("zz"), 40, 3},
                                                    {"loose.txt", bytesOf("from the volume"), 0, 0}}),
                         &layout);
    disc.addFile("KZ6DATA.POD", bytes);
    disc.addText("LOOSE.TXT", "from the disc");
    disc.addText("ONLYDISC.TXT", "disc only");
    writeDisc();
    onHandheld([&] {
      ASSERT_EQ(mountError("KZ6DATA.POD", c.hashNames), "<mounted>");
      EXPECT_TRUE(logged("POD: mounting KZ6DATA.POD...Mounted disc0:/PSP_GAME/USRDIR/KZ6DATA.POD OK.  3 files"));

      const SFileInfo map = lookUp("data/Map1.bin");
      EXPECT_STREQ(map.path, "disc0:/PSP_GAME/USRDIR/KZ6DATA.POD");
      // The offset counts from the start of the volume, because the path and handle a lookup
      // returns are those of the volume and not of a separate file.
      EXPECT_EQ(map.dataOffset, layout.dataOffsets[0]);
      EXPECT_EQ(map.storedSize, 7u);
      EXPECT_EQ(map.size, 7u);
      EXPECT_EQ(map.compression, 0u);
      EXPECT_EQ(map.inArchive, 1u);
      EXPECT_EQ(map.handle, gPod->volumes[0]->handle);

      const SFileInfo packed = lookUp("DATA/PACKED.BIN");
      EXPECT_EQ(packed.storedSize, 2u);
      // Version 3 stores neither the unpacked size nor flags: lookups report stored data.
      EXPECT_EQ(packed.size, c.version == 4 ? 40u : 2u);
      EXPECT_EQ(packed.compression, c.version == 4 ? 3u : 0u);

      EXPECT_EQ(readThroughLookup("data/map1.bin"), "map one");
      // The disc has LOOSE.TXT and the volume loose.txt; names ignore case, so both match and the
      // volume's text has to win.
      EXPECT_EQ(readThroughLookup("LOOSE.TXT"), "from the volume");
      // No member has this name, so the lookup goes on to the disc.
      EXPECT_EQ(readThroughLookup("onlydisc.txt"), "disc only");
      // Names are compared as written apart from case.
      EXPECT_EQ(lookUp("data\\map1.bin").path[0], '\0');
      EXPECT_EQ(lookUp("map1.bin").path[0], '\0');
    });
  }
}

TEST_F(Pod, HeaderFieldsAreKeptAndTextsReadWithinTheirField) {
  PodArchive archive = archiveOf(4, Files{{"a", bytesOf("1"), 0, 0}, {"b", bytesOf("2"), 0, 0}});
  archive.text2 = "second";
  // Each number differs from the others, so two fields read in the wrong order would show.
  archive.wordA = 11;
  archive.wordB = 22;
  archive.wordC = 33;
  archive.recordCount = 3;
  PodLayout layout;
  std::vector<uint8_t> bytes = mkdisc::writePod(archive, &layout);
  std::memset(bytes.data() + 8, 'x', 80);  // text 1 fills its field without a terminator
  disc.addFile("V.POD", bytes);
  writeDisc();
  onHandheld([&] {
    // Opened on its own and not through gPod, so the header fields can be seen before and after
    // close.
    CPodVolume volume;
    char error[kPodErrorSize];
    ASSERT_EQ(volume.open("V.POD", error), 1) << error;
    // Format version 4 is kept as 400.
    EXPECT_EQ(volume.version, 400);
    // The text's 80 bytes in the file have no terminator, so the volume must end its copy itself;
    // otherwise the string would run on into whatever follows.
    EXPECT_EQ(std::string(volume.text1), std::string(80, 'x'));
    EXPECT_STREQ(volume.text2, "second");
    EXPECT_EQ(volume.wordA, 11u);
    EXPECT_EQ(volume.wordB, 22u);
    EXPECT_EQ(volume.wordC, 33u);
    EXPECT_EQ(volume.recordCount, 3u);
    EXPECT_EQ(volume.nameTableEnd, layout.recordsOffset);
    EXPECT_EQ(volume.recordsEnd, layout.dataOffset);
    volume.close();
    EXPECT_EQ(volume.version, 0);
    EXPECT_EQ(volume.entryCount, 0);
    // Closing puts these two back to 1000 and not to 0, unlike the version and the entry count.
    EXPECT_EQ(volume.wordB, 1000u);
    EXPECT_EQ(volume.wordC, 1000u);
    EXPECT_STREQ(volume.path, "");
  });
}

// Each damaged volume is refused with its message, and leaves nothing open.
TEST_F(Pod, CorruptVolumesAreRefusedCleanly) {
  const PodArchive good = archiveOf(3, Files{{"one.bin", bytesOf("1111"), 0, 0}, {"two.bin", bytesOf("22"), 0, 0}});
  PodLayout layout;
  const std::vector<uint8_t> base = mkdisc::writePod(good, &layout);
  // The two texts tell kinds of damage apart: the first is for bytes that cannot be read because
  // the file ends too soon, the second for bytes that were read but hold an impossible value.
  const char* io = "I/O Error accessing file, or file is corrupt";
  const char* corrupt = "File is corrupt";
  struct Case {
    const char* name;
    // Changes a copy of the good volume's bytes, so each case has exactly one thing wrong with it.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  };
  // Ten million entries are refused by the count alone, while 9,999,999 pass that check and fail
  // when the directory is read. With two entries, a name table of 1 byte is too small and one of 2
  // * 256 + 1 = 513 too large. A name offset equal to the table's size is already outside it, and
  // 0xFFFFFFF0 would be -16 as a signed number, so an upper limit alone would not do if offsets
  // were signed.
  const Case cases[] = {
      {"MAGIC.POD", [](auto& b) { b[1] = 'A'; }, corrupt},
      {"VERSION.POD", [](auto& b) { b[3] = '5'; }, corrupt},
      {"TINY.POD", [](auto& b) { b.resize(3); }, io},
      {"SHORTHDR.POD", [](auto& b) { b.resize(200); }, io},
      {"COUNT10M.POD", [](auto& b) { mkdisc::putU32(b, 88, 10'000'000); }, corrupt},
      // The largest count allowed, in a small volume: the directory cannot be there.
      {"COUNTMAX.POD", [](auto& b) { mkdisc::putU32(b, 88, 9'999'999); }, io},
      {"DIRPAST.POD", [](auto& b) { mkdisc::putU32(b, 264, static_cast<uint32_t>(b.size())); }, io},
      {"NAMESLOW.POD", [](auto& b) { mkdisc::putU32(b, 272, 1); }, corrupt},
      {"NAMESHIGH.POD", [](auto& b) { mkdisc::putU32(b, 272, 2 * 256 + 1); }, corrupt},
      {"NAMESCUT.POD", [&](auto& b) { b.resize(layout.nameTableOffset + 3); }, io},
      {"NAMEATEND.POD",
       [&](auto& b) { mkdisc::putU32(b, layout.entryAt(1), static_cast<uint32_t>(layout.nameTableSize)); }, corrupt},
      {"NAMENEG.POD", [&](auto& b) { mkdisc::putU32(b, layout.entryAt(0), 0xFFFFFFF0u); }, corrupt},
      // The last name runs to the table's end without its terminator.
      {"NAMEOPEN.POD", [&](auto& b) { b[layout.nameTableOffset + layout.nameTableSize - 1] = 'x'; }, corrupt},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since the damage is done in place and may shorten the bytes.
    std::vector<uint8_t> bytes = base;
    c.damage(bytes);
    disc.addFile(c.name, bytes);
  }
  writeDisc();
  onHandheld([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(mountError(c.name), c.error);
      EXPECT_TRUE(logged(std::string("FAILED.  ") + c.error));
    }
    EXPECT_EQ(mountError("ABSENT.POD"), "File not found");
    // None of the refused volumes may have kept a place in the set.
    EXPECT_EQ(gPod->count, 0);

    CPodVolume volume;
    // The error buffer may be null. This volume fails on a name offset, which lies in the
    // directory, so the directory had been read by then; the null pointers below show that it was
    // given up again.
    EXPECT_EQ(volume.open("NAMEATEND.POD", nullptr), 0);
    EXPECT_EQ(volume.version, 0);
    EXPECT_EQ(volume.entries, nullptr);
    EXPECT_EQ(volume.nameTable, nullptr);
  });
}

TEST_F(Pod, ReadFaultsGiveTheIoMessage) {
  disc.addPod("KZ6DATA.POD", archiveOf(4, Files{{"a.bin", bytesOf("a"), 0, 0}}));
  writeDisc();
  onHandheld([&] {
    // The volume on the disc is sound and the fault alone makes the read fail. The code does not
    // fit a positive int, so it is cast to a negative one.
    hh::io::injectFault({hh::io::FaultOp::Read, static_cast<int>(0x80010005u), -1, 0, -1, "KZ6DATA"});
    EXPECT_EQ(mountError("KZ6DATA.POD"), "I/O Error accessing file, or file is corrupt");
    hh::io::clearFaults();
    // With the fault gone the same mount works, so the failed attempt left nothing behind that
    // blocks a second one.
    EXPECT_EQ(mountError("KZ6DATA.POD"), "<mounted>");
  });
}

// A member whose data would run past the volume's end is left out; the rest
// of the volume still serves.
TEST_F(Pod, MemberPastTheVolumesEndIsNotFound) {
  PodLayout layout;
  std::vector<uint8_t> bytes = mkdisc::writePod(
      archiveOf(4, Files{{"good.bin", bytesOf("good"), 0, 0}, {"bad.bin", bytesOf("bad"), 0, 0}}), &layout);
  // Close to the top of 32 bits on purpose: added to an offset of 16 or more it wraps round to a
  // small number, so a bounds check done by a plain 32-bit sum would let the member through.
  mkdisc::putU32(bytes, layout.entryAt(1) + 4, 0xFFFFFFF0u);  // stored size
  disc.addFile("KZ6DATA.POD", bytes);
  disc.addText("BAD.BIN", "the disc's own");
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("KZ6DATA.POD"), "<mounted>");
    EXPECT_TRUE(logged("'bad.bin' lies past the end of disc0:/PSP_GAME/USRDIR/KZ6DATA.POD"));
    // The refused member is taken out of the directory when mounting, so later lookups do not meet
    // it and the disc's own file answers.
    EXPECT_EQ(gPod->volumes[0]->entryCount, 1);
    EXPECT_EQ(readThroughLookup("good.bin"), "good");
    EXPECT_EQ(readThroughLookup("bad.bin"), "the disc's own");
  });
}

// A volume cut short (a broken copy) keeps what it still holds and says once,
// outside the log, how many of its files it left out.
TEST_F(Pod, VolumeCutShortSaysHowManyFilesItLeftOut) {
  // Static so that the sink, a lambda without captures, can reach it; cleared because it keeps its
  // text when the test is repeated in one process.
  static std::string console;
  console.clear();
  hh::console::setSink([](const char* text) { console += text; });
  PodLayout layout;
  std::vector<uint8_t> bytes = mkdisc::writePod(archiveOf(4, Files{{"a.bin", bytesOf("first"), 0, 0},
                                                                   {"b.bin", bytesOf("second"), 0, 0},
                                                                   {"c.bin", bytesOf("third"), 0, 0}}),
                                                &layout);
  // Cuts two bytes into the second member: the first is whole, the second has 2 of its 6 bytes and
  // the third has none, which gives the "2 of its 3" expected below.
  bytes.resize(layout.dataOffsets[1] + 2);
  disc.addFile("KZ6PSPSND.POD", bytes);
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("KZ6PSPSND.POD"), "<mounted>");
    EXPECT_EQ(readThroughLookup("a.bin"), "first");
    EXPECT_EQ(readThroughLookup("c.bin"), "<not found>");
  });
  // Taken out before the check, so that later tests do not write into this string.
  hh::console::setSink(nullptr);
  // Compares all that reached the console, so a second message or one for each file would fail.
  EXPECT_EQ(console,
            "POD: disc0:/PSP_GAME/USRDIR/KZ6PSPSND.POD is cut short: 2 of its 3 files lie past its end and are left "
            "out\n");
}

TEST_F(Pod, SearchOrderFollowsMountOrderAndARemountMovesToTheEnd) {
  disc.addPod("FIRST.POD", archiveOf(3, Files{{"shared.txt", bytesOf("first"), 0, 0}}));
  disc.addPod("SECOND.POD", archiveOf(4, Files{{"SHARED.TXT", bytesOf("second"), 0, 0}}));
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("FIRST.POD"), "<mounted>");
    ASSERT_EQ(mountError("SECOND.POD"), "<mounted>");
    // Both volumes hold the name, and the one mounted earlier answers.
    EXPECT_EQ(readThroughLookup("shared.txt"), "first");
    ASSERT_EQ(mountError("first.pod"), "<mounted>");  // the same archive, named in another case
    EXPECT_EQ(gPod->count, 2);
    // The remount took FIRST.POD out of place 0 and put it at the end, so SECOND.POD is now asked
    // first. Mounting again is therefore not without effect: it changes which volume wins.
    EXPECT_EQ(readThroughLookup("shared.txt"), "second");
    EXPECT_STREQ(gPod->volumes[1]->path, "disc0:/PSP_GAME/USRDIR/FIRST.POD");
  });
}

TEST_F(Pod, TheHundredAndFirstMountIsRefused) {
  for (int i = 0; i < 101; ++i) {
    disc.addPod(volumeName(i), archiveOf(3, Files{{std::string("f").append(std::to_string(i)), bytesOf("x"), 0, 0}}));
  }
  writeDisc();
  onHandheld([&] {
    for (int i = 0; i < 100; ++i) ASSERT_EQ(mountError(volumeName(i).c_str()), "<mounted>");
    // The log is emptied so that the refusal found below can only come from the next mount.
    logLines().clear();
    EXPECT_EQ(mountError("V100.POD"), "Too many PODs already mounted");
    EXPECT_TRUE(logged("FAILED.  Too many PODs already mounted"));
    EXPECT_EQ(gPod->count, 100);
    // Remounting one that is mounted still works: it leaves its place first.
    EXPECT_EQ(mountError("V0.POD"), "<mounted>");
    // Taking V0 out leaves 99 volumes, so it comes back at index 99, the last place. Checking for
    // a full set before removing the old entry would refuse this.
    EXPECT_STREQ(gPod->volumes[99]->path, "disc0:/PSP_GAME/USRDIR/V0.POD");
  });
}

TEST_F(Pod, VolumeSetOperations) {
  disc.addPod("KZ6AT3.POD", archiveOf(3, Files{{"music/a.at3", bytesOf("aaa"), 0, 0}}));
  disc.addPod("PSPART.POD", archiveOf(4, Files{{"art/b.tex", bytesOf("bb"), 0, 0}, {"art/c.tex", bytesOf("c"), 0, 0}}));
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("KZ6AT3.POD"), "<mounted>");
    ASSERT_EQ(mountError("PSPART.POD"), "<mounted>");
    EXPECT_EQ(gPod->isMounted("pspart.pod"), 1);
    EXPECT_EQ(gPod->isMounted("OTHER.POD"), 0);
    // Volumes are numbered in mount order, so PSPART is 1 and KZ6AT3 is 0.
    EXPECT_EQ(gPod->findVolumeByName("data\\PspArt.bin"), 1);  // directory and extension ignored
    EXPECT_EQ(gPod->findVolumeByName("kz6at3"), 0);
    // The beginning of a name is not enough: "PSP" starts PSPART but gives -1.
    EXPECT_EQ(gPod->findVolumeByName("PSP"), -1);

    int32_t index = -1;
    // The directory and name become "art\c.tex", while the member is stored as "art/c.tex"; the
    // two separators are not treated as equal.
    EXPECT_EQ(gPod->findVolume("art", "c.tex", &index), nullptr);  // joined with a backslash
    // Without a directory the name is used as given. The index that comes back is the entry's
    // place inside the volume found, so it must be used with that volume.
    EXPECT_EQ(gPod->findVolume(nullptr, "ART/C.TEX", &index), gPod->volumes[1]);
    EXPECT_STREQ(gPod->volumes[1]->entryName(index), "art/c.tex");

    COutStreamMemory out;
    gPod->report(out, false);
    // 1076 + 20 per entry + each name and its terminator.
    const double total = (1076 + 20 + 12) + (1076 + 40 + 10 + 10);
    char expected[128];
    std::snprintf(expected, sizeof expected, "2 PODs, 3 files, %.1fK\n", total / 1024);
    // The string is built from the stream's length, so the buffer need not end in a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.buffer()), out.length()), expected);

    gPod->remountAll();
    EXPECT_EQ(gPod->count, 2);
    EXPECT_EQ(readThroughLookup("art/b.tex"), "bb");

    gPod->unmountPath("KZ6AT3.POD");
    EXPECT_EQ(gPod->count, 1);
    EXPECT_EQ(readThroughLookup("music/a.at3"), "<not found>");
    // One volume is left, so 0 is the only valid index; one past the end and a negative number are
    // both fatal.
    EXPECT_THROW(gPod->dismountPod(1), FatalError);
    EXPECT_THROW(gPod->dismountPod(-1), FatalError);
    gPod->dismountPod(0);
    EXPECT_EQ(gPod->count, 0);
    // The freed place is set to null, so no old pointer stays in the table.
    EXPECT_EQ(gPod->volumes[0], nullptr);
    EXPECT_THROW(CPod::init(nullptr), FatalError);
  });
}

TEST_F(Pod, RemountOfAVanishedArchiveIsFatal) {
  disc.addPod("GONE.POD", archiveOf(3, Files{{"x", bytesOf("x"), 0, 0}}));
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("GONE.POD"), "<mounted>");
    // Removed while it is mounted, so the loss only shows when remountAll has to open the archive
    // again.
    std::filesystem::remove(usrdir() / "GONE.POD");
    try {
      gPod->remountAll();
      ADD_FAILURE() << "remounted";
    } catch (const FatalError& error) {
      // The message gives the full device path, not the short name used to mount, followed by the
      // reason the mount failed.
      EXPECT_STREQ(error.what(), "Can't re-mount disc0:/PSP_GAME/USRDIR/GONE.POD: File not found");
    }
  });
}

TEST_F(Pod, FinderWalksPatternsOverNamedVolumes) {
  // Patterns are search-path entries: their directories end in a backslash.
  disc.addPod("A.POD", archiveOf(3, Files{{"data\\x.bin", {}, 0, 0}, {"data\\y.txt", {}, 0, 0}, {"z.txt", {}, 0, 0}}));
  // Its member would match the first pattern, but the volume is mounted with name hashes and the
  // walk does not report it.
  disc.addPod("HASHED.POD", archiveOf(3, Files{{"data\\h.bin", {}, 0, 0}}));
  disc.addPod("B.POD", archiveOf(4, Files{{"DATA\\W.BIN", bytesOf("w"), 0, 0}, {"data/v.bin", {}, 0, 0}}));
  writeDisc();
  onHandheld([&] {
    ASSERT_EQ(mountError("A.POD"), "<mounted>");
    ASSERT_EQ(mountError("HASHED.POD", true), "<mounted>");
    ASSERT_EQ(mountError("B.POD"), "<mounted>");
    PodFinder finder{};
    std::vector<std::string> found;
    // The limit of 10 makes a finder that never ends fail the test instead of hanging it.
    for (int more = CPod::findFirst(gPod, "data\\*.bin; *.txt", finder); more && found.size() < 10;
         more = gPod->findNext(finder)) {
      found.emplace_back(finder.info.name);
      EXPECT_EQ(finder.info.inArchive, 1u);
    }
    // The first pattern is tried on the volumes in mount order before the second one starts. The
    // blank after the semicolon is skipped, case is ignored and '*' also matches a backslash, so
    // "*.txt" finds "data\y.txt". "data/v.bin" is left out because a slash does not match the
    // pattern's backslash.
    EXPECT_EQ(found, (std::vector<std::string>{"data\\x.bin", "DATA\\W.BIN", "data\\y.txt", "z.txt"}));
    // When the walk is over the name is emptied, so the last file found must be copied before
    // asking for the next.
    EXPECT_STREQ(finder.info.name, "");
    EXPECT_EQ(CPod::findFirst(gPod, "", finder), 0);
    // An overlong pattern finds nothing and is not an error.
    EXPECT_EQ(CPod::findFirst(gPod, std::string(300, '*').c_str(), finder), 0);
  });
}

namespace {
// Counts the calls init makes and mounts nothing, so the set stays empty until the test fills it.
struct CountingPod : CPod {
  int defaults = 0;
  void mountDefaultPodFiles() override { ++defaults; }
};
}  // namespace

TEST_F(Pod, InitMountsTheDefaultSetOnlyWhenEmpty) {
  disc.addPod("A.POD", archiveOf(3, Files{{"a", {}, 0, 0}}));
  writeDisc();
  onHandheld([&] {
    CountingPod pod;
    CPod::init(&pod);
    EXPECT_EQ(pod.defaults, 1);
    char error[kPodErrorSize];
    ASSERT_EQ(pod.mount("A.POD", error, false), 1);
    // The set now holds a volume, so a second init must leave the count of default mounts at 1.
    CPod::init(&pod);
    EXPECT_EQ(pod.defaults, 1);
  });
}

TEST_F(Pod, DefaultSetMountsPackagesUnlessATestVolumeIsThere) {
  for (const char* name : {"PSPENPKG.POD", "PSPPKG.POD", "PSPENSND.POD", "PSPSET.POD", "PSPART.POD", "PSPMODEL.POD",
                           "PSPSOUND.POD", "LANGUAGE.POD", "COMMON.POD"}) {
    // Each volume holds one file named after itself.
    disc.addPod(name, archiveOf(3, Files{{name, {}, 0, 0}}));
  }
  writeDisc();
  onHandheld([&] {
    gPod->mountDefaultPodFiles();
    EXPECT_EQ(gPod->count, 9);
    EXPECT_TRUE(logged("CPod::mountDefaultPodFiles {"));
    EXPECT_TRUE(logged("} CPod::mountDefaultPodFiles"));
  });
  disc.addPod("TEST.POD", archiveOf(3, Files{{"t", {}, 0, 0}}));
  // The disc keeps the nine volumes and gains a tenth. The first session unmounted its set at its
  // end, so the next one counts from zero.
  writeDisc();
  onHandheld([&] {
    gPod->mountDefaultPodFiles();
    EXPECT_TRUE(logged("Test POD in use.  Will not mount packages"));
    EXPECT_EQ(gPod->isMounted("PSPPKG.POD"), 0);
    // Ten volumes are on the disc and eight are mounted: TEST.POD is in and two packages stay out.
    EXPECT_EQ(gPod->count, 8);
  });
}

TEST_F(Pod, DefaultSetWithoutAMandatoryVolumeIsFatal) {
  // LANGUAGE.POD is missing, and so are PSPENPKG.POD, PSPPKG.POD and PSPENSND.POD. The last three
  // only leave lines in the log, while the first ends the start-up.
  for (const char* name : {"PSPSET.POD", "PSPART.POD", "PSPMODEL.POD", "PSPSOUND.POD", "COMMON.POD"}) {
    disc.addPod(name, archiveOf(3, Files{{name, {}, 0, 0}}));
  }
  writeDisc();
  try {
    onHandheld([&] { gPod->mountDefaultPodFiles(); });
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Can't mount LANGUAGE.POD: File not found");
  }
  // The log is still there after the fatal error, since it is cleared in SetUp and not when a
  // session ends.
  EXPECT_TRUE(logged("WARNING: Can't mount PSPENPKG.POD.  Trying English version"));
  EXPECT_TRUE(logged("Can't mount PSPENPKG.POD.  Loading will be slow."));
  EXPECT_TRUE(logged("WARNING: Can't mount PSPPKG.POD.  Loading will be slow"));
  EXPECT_TRUE(logged("Can't mount PSPENSND.POD.  You might audio problems"));
}

TEST_F(Pod, HookWithoutAVolumeSetFindsNothing) {
  writeDisc();
  onHandheld([&] {
    CPod* saved = gPod;
    gPod = nullptr;
    SFileInfo info{};
    std::strcpy(info.name, "anything");
    EXPECT_EQ(podFileInfoHook(info), 0);
    // The set has to be put back before the body returns, because the cleanup in onHandheld calls
    // unmountAll through gPod.
    gPod = saved;
  });
}

// Tests of the event table writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/eset.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes with the default check of spawn words. The name given here is the one that error messages
// start with.
Bytes eset(const std::string& text) { return mkdisc::writeEset(text, "fixture.txt"); }

// Returns an empty string when the table is written; only an EsetError counts as a refusal, and
// other exceptions go on to the test.
std::string errorOf(const std::string& text) {
  try {
    eset(text);
  } catch (const mkdisc::EsetError& e) {
    return e.what();
  }
  return "";
}

TEST(EsetWriter, LengthsTheOpeningAndTheSeekChainAreComputed) {
  const Bytes b = eset(
      "# an opening event, then two chain entries\n"
      "opening\n"
      "  autoscroll\n"
      "main\n"
      "top:\n"
      "  wait 0\n"
      "  spawn group=1 flags=0x07 x=16 y=0 id=0x0B params=1,0,0,-1\n"
      "  wait 200\n"
      "  until g1 2 < jump=top\n");
  // The first word is the size of the opening, here the 2 bytes of autoscroll, so the chain starts
  // at 4. A wait holds the distance to the next wait, or to the end byte: 6 + 18 = 24 leads from 4
  // to 28, and 6 + 8 = 14 from there to 42. The until stands at 34 and its jump is relative to its
  // own start, so the label at 4 is -30, or E2 FF. A spawn is 10 bytes plus 2 for each parameter.
  const Bytes expected = {2,   0,                        // H
                          3,   2,                        // autoscroll
                          0,   6,  0,    0,    24,   0,  // wait 0, next at 28
                          8,   18, 1,    7,    16,   0, 0,    0,    0x0B, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF,  // spawn
                          0,   6,  200,  0,    14,   0,              // wait 200, end at 42
                          5,   8,  0xE2, 0xFF, 0x81, 2, 0x9A, 0xA0,  // until, back to 4
                          0xFF};                                     // the end byte
  EXPECT_EQ(b, expected);
}

TEST(EsetWriter, BlocksHoldTheirSubEventsAndSizes) {
  const Bytes b = eset(
      "wait 0\n"
      "hoju group=3 limit=800 a=\"g3 2 <\" b=true {\n"
      "  frames 30\n"
      "  spawn id=0x0C\n"
      "}\n"
      "pick {\n"
      "  spawn id=1\n"
      "  count_up\n"
      "}\n"
      "if g0 0 == {\n"
      "  margins x=100 y=50\n"
      "}\n"
      "group {\n"
      "  center x=1 y=2 dx=3 dy=4\n"
      "}\n"
      "end 0x20\n");
  // Block sizes count the header. The hoju has 14 bytes of header, 4 + 10 of events and the 0x80
  // that ends its sub-script, 29 together; the pick has 4 + 10 + 2 = 16 and the group 4 + 8 = 12.
  // An if stores no block size, only its own length of 6, because exactly one event follows it. An
  // end byte of the author's own does not replace the table's, and both count towards the chain: 2
  // + 76 = 78.
  const Bytes expected = {0,    0,                     // no opening events
                          0,    6,  0,    0, 76,   0,  // the one chain entry, on to the end byte at 78
                          9,    14, 29,   0, 3,    0,    0x20, 3, 0x83, 2, 0x9A, 0xA0, 0x96, 0xA0,  // hoju header
                          6,    4,  30,   0,                                                        // frames 30
                          8,    10, 0xFF, 0, 0,    0,    0,    0, 0x0C, 0,                          // spawn
                          0x80,  // end of the sub-script
                          12,   4,  16,   0, 8,    10,   0xFF, 0, 0,    0, 0,    0,    1,    0,    13, 2,  // pick
                          10,   6,  0x80, 0, 0x99, 0xA0, 15,   6, 100,  0, 50,   0,  // if, margins
                          11,   4,  12,   0, 14,   8,    1,    0, 2,    0, 3,    4,  // group, center
                          0x20,                                                      // an end byte of our own
                          0xFF};                                                     // and the table's
  EXPECT_EQ(b, expected);
}

// Given values replace the computed ones without changing what is laid out: the spawn claims 9
// bytes but still takes 10, and the group claims 3 with a 4-byte header. With noend the expression
// lacks its closing 0xA0, and the header says 99 although there is no opening.
TEST(EsetWriter, RawFormsWriteWhatNoGoodTableHolds) {
  const Bytes b = eset(
      "header 99\n"
      "wait 5 dist=0\n"
      "spawn id=300 len=9\n"
      "group size=3 {\n"
      "}\n"
      "until $A2 noend\n"
      "raw 08 05\n");
  const Bytes expected = {99, 0,    0,    6,  5, 0, 0, 0, 8, 9, 0xFF, 0,    0, 0, 0,
                          0,  0x2C, 0x01, 11, 4, 3, 0, 5, 5, 0, 0,    0xA2, 8, 5, 0xFF};
  EXPECT_EQ(b, expected);
  // Group 11, the highest accepted, is 0x80 + 11 = 0x8B, and the closing 0xA0 is added by the
  // writer.
  EXPECT_EQ(mkdisc::esetExpression("g11 v21 + count total and"), (Bytes{0x8B, 0x95, 0xA1, 0x98, 0x8C, 0x9E, 0xA0}));
}

TEST(EsetWriter, BadLinesNameTheirLine) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"wait 0\nzap 3\n", "fixture.txt:2: unknown event 'zap'"},
      {"spawn id=1\n", "fixture.txt:1: the events after the opening start the seek chain"},
      {"wait 0\nspawn x=3\n", "fixture.txt:2: a spawn needs id="},
      {"wait 0\npick {\n  spawn id=1\n", "a block without its closing '}' (opened on line 2)"},
      {"wait 0\n}\n", "fixture.txt:2: a '}' without its block"},
      {"wait 0\nuntil 1 jump=nowhere\n", "fixture.txt:2: no label 'nowhere'"},
      {"wait 0\nif 1 {\n  count_up\n  count_up\n}\n", "fixture.txt:5: if takes exactly one event in its block"},
      {"wait 0\nuntil 200\n", "fixture.txt:2: 200 does not fit a value to push"},
      {"wait 0\nuntil g12\n", "fixture.txt:2: 12 does not fit a group"},
      {"wait 0\npick {\n  wait 3\n}\n", "fixture.txt:3: wait inside a block"},
      {"wait 0\nstop 40000\n", "fixture.txt:2: 40000 does not fit a 16-bit value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(errorOf(c.text).find(c.error), std::string::npos) << errorOf(c.text);
  }
}

TEST(EsetWriter, TheDiscDescriptionWritesAnEventTable) {
  const auto dir = std::filesystem::temp_directory_path() / ("kz6-eset-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary and closes here, so the table's text is complete when the
  // description reads it.
  std::ofstream(dir / "area.txt") << "wait 0\nautoscroll\n";
  mkdisc::Disc disc;
  mkdisc::readDiscSpec("eset eset_0101.bin < area.txt\n", "disc.txt", dir.string(), disc);
  // The distance 8 is the wait's 6 bytes and autoscroll's 2, from offset 2 to the end byte at 10.
  EXPECT_EQ(disc.files().at("ESET_0101.BIN"), (Bytes{0, 0, 0, 6, 0, 0, 8, 0, 3, 2, 0xFF}));
  std::ofstream(dir / "bad.txt") << "wait 0\nnope\n";
  mkdisc::Disc other;
  // A mistake in the table's text also surfaces through the description reader.
  EXPECT_THROW(mkdisc::readDiscSpec("eset e.bin < bad.txt\n", "disc.txt", dir.string(), other), std::runtime_error);
  std::filesystem::remove_all(dir);
}

// A table the game would stop on never reaches a disc, unless the description
// asks for it as it stands (the tests of the game's own check).
TEST(EsetWriter, TheDiscRefusesTablesTheGameWouldStopOn) {
  // Offsets in the messages count from the start of the table: the wait is at 2, after the header
  // word, and what follows its 6 bytes is at 8. Limits are tried on both sides where possible,
  // such as ids 234 and 235 or picks of 16 and 17.
  const auto dir = std::filesystem::temp_directory_path() / ("kz6-eset-bad-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // An expression n entries deep; a pick block of n sub-events.
  auto deep = [](int n) {
    std::string text = "wait 0\nuntil";
    for (int i = 0; i < n; ++i) text += " 1";
    for (int i = 1; i < n; ++i) text += " +";
    return text + "\n";
  };
  // Each count_up is one sub-event of the block.
  auto pick = [](int n) {
    std::string text = "wait 0\npick {\n";
    for (int i = 0; i < n; ++i) text += "  count_up\n";
    return text + "}\n";
  };
  std::string large = "wait 0\n";
  for (int i = 0; i < 4096; ++i) large += "count_up\n";  // 2 + 6 + 8,192 + 1 bytes
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // null: written
  } cases[] = {
      {"an id past the table", "wait 0\nspawn id=235\n", "table.txt: offset 8: an enemy id"},
      {"the last id", "wait 0\nspawn id=234\n", nullptr},
      {"a zero length", "wait 0\nspawn id=1 len=0\n", "offset 8: a length byte below the event's fixed operands"},
      {"a zero seek distance", "wait 0 dist=0\n", "offset 2: a seek-chain distance of 0"},
      {"a jump past the table", "wait 0\nuntil 1 jump=200\n", "offset 8: a jump landing outside"},
      {"a block past the table", "wait 0\ngroup size=300 {\n  count_up\n}\n", "offset 8: a block runs past"},
      {"17 sub-events to pick from", pick(17), "offset 8: a pick block of more than 16 sub-events"},
      {"16 sub-events", pick(16), nullptr},
      {"an expression 64 deep", deep(64), "an expression deeper than 63 entries"},
      {"an expression 63 deep", deep(63), nullptr},
      {"8,201 bytes", large, "table.txt: 8201 bytes, an event table holds at most 8192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "table.txt") << c.text;
    // Every table is tried both ways. Checked, a faulty one must be refused; unchecked, the same
    // text must be written.
    for (const bool unchecked : {false, true}) {
      mkdisc::Disc disc;
      std::string error;
      try {
        mkdisc::readDiscSpec(std::string("eset eset_0101.bin") + (unchecked ? " unchecked" : "") + " < table.txt\n",
                             "disc.txt", dir.string(), disc);
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
      if (c.error && !unchecked) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A refusal must not leave a partly made file on the disc.
        EXPECT_TRUE(disc.files().empty());
      } else {
        EXPECT_EQ(error, "");
        // The name is looked up in upper case, as the disc maps it.
        EXPECT_EQ(disc.files().count("ESET_0101.BIN"), 1u);
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// Spawn words that would run an object into a fault are refused on the
// line that holds them, their neighbours in range written; the unchecked
// form of the disc keeps them for the game's own tests.
TEST(EsetWriter, SpawnWordsOutsideTheSafeFormsAreRefused) {
  // Pairs of neighbours pin the limits, such as 197 and 198 for the miner's factor. Parameters
  // left out count as 0, which is why id=0xda with params=6 alone is refused for its period, while
  // params=1,0 passes because that variant has none.
  struct Case {
    const char* spawn;
    const char* error;  // null: written
  } cases[] = {
      {"id=0xcd params=2,0,0,64,64", nullptr},
      {"id=0xcd params=0,0,0,64,64", "spawn 0xCD: an exit's word 0"},
      {"id=0xcd", "spawn 0xCD: an exit's word 0"},  // a missing word is 0
      {"id=0xce params=0", "spawn 0xCE: an exit's word 0"},
      {"id=0xcf params=0", "spawn 0xCF: an exit's word 0"},
      {"id=0xe5 params=0", "spawn 0xE5: an exit's word 0"},
      {"id=0xe0 params=1,3,1", nullptr},
      {"id=0xe0 params=0,3,1", "spawn 0xE0: a fade lasts at least 1 frame"},
      {"id=0xda params=3,1", nullptr},
      {"id=0xda params=0,0", "spawn 0xDA: a timed map effect's period"},
      {"id=0xda params=6", "spawn 0xDA: a timed map effect's period"},
      {"id=0xda params=1,0", nullptr},  // variants 1 and 2 have no period
      {"id=0xda params=7,0", nullptr},
      {"id=0xc0 params=1,0,3,100", nullptr},
      {"id=0xc0 params=1,5,3,100", nullptr},
      {"id=0xc0 params=1,1,3,100", "spawn 0xC0: a carrier's item row"},
      {"id=0xc1 params=1,6,3,100", "spawn 0xC1: a carrier's item row"},
      {"id=0xc1 params=1,-1", "spawn 0xC1: a carrier's item row"},
      {"id=0xdf params=2,1", nullptr},
      {"id=0xdf params=3,1", "spawn 0xDF: a bridge's type"},
      {"id=0xdf params=-1", "spawn 0xDF: a bridge's type"},
      {"id=0x68 params=197,-1,3", nullptr},
      {"id=0x69 params=0,-1,3", nullptr},
      {"id=0x68 params=198,-1,3", "spawn 0x68: a miner's period factor"},
      {"id=0x69 params=-1", "spawn 0x69: a miner's period factor"},
  };
  const auto dir = std::filesystem::temp_directory_path() / "kz6-eset-safe";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spawn);
    const std::string text = std::string("wait 0\nframes 2\nspawn ") + c.spawn + "\n";
    const std::string error = errorOf(text);
    if (c.error) {
      EXPECT_NE(error.find(std::string("fixture.txt:3: ") + c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    // The same text is written when any spawn word is allowed, which shows that the refusal comes
    // from the word check and not from the syntax.
    EXPECT_NO_THROW(mkdisc::writeEset(text, "any.txt", mkdisc::SpawnWords::kAny));
    std::ofstream(dir / "table.txt") << text;
    mkdisc::Disc disc;
    // The unchecked directive lifts the check of spawn words too, not only the check of the
    // finished table.
    EXPECT_NO_THROW(mkdisc::readDiscSpec("eset eset_0101.bin unchecked < table.txt\n", "disc.txt", dir.string(), disc));
    if (c.error) {
      mkdisc::Disc refused;
      // Without unchecked the description refuses what writeEset refuses by default.
      EXPECT_THROW(mkdisc::readDiscSpec("eset eset_0101.bin < table.txt\n", "disc.txt", dir.string(), refused),
                   std::runtime_error);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

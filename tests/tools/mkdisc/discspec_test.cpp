// Tests of the disc descriptions.
#include "tools/mkdisc/lib/discspec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mkdisc::Disc;
using mkdisc::DiscSpecError;

namespace {

// Owns a scratch folder for the length of one test and removes it on every way out of the test's
// scope, a failed assertion included.
class TempDir {
 public:
  // Must be built while a test runs, since current_test_info() is null otherwise. The process id
  // and the test name make the folder unique, and leftovers under the same name are cleared so
  // that a test starts with an empty folder.
  TempDir() {
    path_ = fs::temp_directory_path() / ("kz6-mkdisc-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal instead of throwing, as an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// in the caller's comparison.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller's next step reads it.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Both kinds of slash become '/' and letters become upper case, so names that differ only in these
// ways are one disc file.
TEST(DiscPath, MapsAsTheEngineLooksNamesUp) {
  EXPECT_EQ(mkdisc::discPath("data\\Stage1.pod"), "DATA/STAGE1.POD");
  EXPECT_EQ(mkdisc::discPath("msglist_JA.txt"), "MSGLIST_JA.TXT");
  EXPECT_EQ(mkdisc::discPath("a/b.c/d"), "A/B.C/D");
}

// Absolute paths, empty, '.' and '..' components, colons and control characters are refused. The
// invalid_argument thrown here reaches the user of a description as a DiscSpecError with a line
// number, as the '../up' case below shows.
TEST(DiscPath, RefusesPathsThatLeaveTheDiscFolder) {
  for (const char* bad : {"", "/abs", "\\abs", "a/../b", "..", "./a", "a//b", "a/", "disc0:/x", "tab\tname"}) {
    EXPECT_THROW(mkdisc::discPath(bad), std::invalid_argument) << bad;
  }
}

TEST(DiscSpec, BuildsEveryKindOfFile) {
  TempDir dir;
  // The explicit length is needed because the first byte is a NUL, where a plain C string would
  // end.
  writeFile(dir.path() / "host/stage1.bin", std::string("\x00\x01\x02", 3));
  // In a raw string the escapes reach the description parser undecoded, so it is the parser that
  // turns \x41 into 'A' and \t into a tab.
  const std::string description = R"(# a comment
pod KZ6DATA.POD v4
  text1 "demo data"
  words 1 2 0x30
  records 1
  file data/stage1.bin < host/stage1.bin
  text data\readme.txt "hello\n" "again"   # two strings joined
  hex raw.bin 00ff 10
end
msglist msglist_FR.txt
  number 3
  font "Gothic"
  "Yes", "Oui"
  "Line\nbreak" "Saut\tde ligne"
end
ini setup.ini
  [Video]
  width = 640
  # a comment line
end
text notes/Loose.txt "\x41\x42"
)";
  Disc disc;
  mkdisc::readDiscSpec(description, "test.disc", dir.path().string(), disc);

  // Members keep their names as written, lower case and backslash included, unlike the disc files,
  // whose names are mapped. The result goes through writePod, so this test checks what was parsed,
  // not the layout of the archive.
  mkdisc::PodArchive expected;
  expected.version = 4;
  expected.text1 = "demo data";
  expected.wordA = 1;
  expected.wordB = 2;
  expected.wordC = 0x30;
  expected.recordCount = 1;
  expected.files = {{"data/stage1.bin", {0, 1, 2}, 0, 0},
                    {"data\\readme.txt", bytesOf("hello\nagain"), 0, 0},
                    {"raw.bin", {0x00, 0xff, 0x10}, 0, 0}};
  mkdisc::MessageList list;
  list.number = 3;
  list.fontName = "Gothic";
  list.pairs = {{"Yes", "Oui"}, {"Line\nbreak", "Saut\tde ligne"}};

  const auto& files = disc.files();
  // The members of the volume are not disc files of their own: the pod, the message list, the ini
  // file and the loose text make four.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files.at("KZ6DATA.POD"), mkdisc::writePod(expected));
  EXPECT_EQ(files.at("MSGLIST_FR.TXT"), bytesOf(mkdisc::writeMessageList(list)));
  // The comment line inside the block is dropped.
  EXPECT_EQ(files.at("SETUP.INI"), bytesOf("[Video]\nwidth = 640\n"));
  EXPECT_EQ(files.at("NOTES/LOOSE.TXT"), bytesOf("AB"));

  const fs::path root = dir.path() / "disc";
  disc.write(root.string());
  // The system folder is made although the description puts nothing in it; the described files go
  // below USRDIR.
  EXPECT_TRUE(fs::is_directory(root / "PSP_GAME/SYSDIR"));
  EXPECT_EQ(readFile(root / "PSP_GAME/USRDIR/NOTES/LOOSE.TXT"), "AB");
  EXPECT_EQ(fs::file_size(root / "PSP_GAME/USRDIR/KZ6DATA.POD"), files.at("KZ6DATA.POD").size());
}

// Lines count from 1, with blank ones included. Mistakes that only show once a block is complete,
// such as a missing 'end', an overlong header text or a quote inside a message, carry the line
// that opens the block. Duplicate names are found without regard to case, on the disc and within a
// volume alike.
TEST(DiscSpec, ReportsTheLineOfEachMistake) {
  struct Case {
    const char* description;
    const char* message;  // expected within the error text
  };
  const Case cases[] = {
      {"frobnicate X", "d.txt:1: unknown directive 'frobnicate'"},
      {"\n\ntext A \"open", "d.txt:3: string without its closing quote"},
      {"text A \"\\q\"", "d.txt:1: unknown escape \\q"},
      {"text A \"\\x4\"", "d.txt:1: \\x needs two hex digits"},
      {"file A < missing.bin", "d.txt:1: cannot read host file"},
      {"file A missing.bin", "d.txt:1: expected: file PATH < HOSTFILE"},
      {"text ../up \"x\"", "d.txt:1: bad component in disc path"},
      {"text A \"x\"\ntext a \"y\"", "d.txt:2: disc file given twice: A"},
      {"hex A 0g", "d.txt:1: bad hex digits"},
      {"hex A 001", "d.txt:1: hex takes pairs of hex digits"},
      {"pod A.POD v5\nend", "d.txt:1: expected: pod NAME v3|v4"},
      {"pod A.POD v3\ntext x \"1\"", "d.txt:1: pod without its 'end'"},
      {"pod A.POD v3\ntext x \"1\"\ntext X \"2\"\nend", "d.txt:3: volume member given twice: X"},
      {"pod A.POD v3\npod B.POD v3\nend\nend", "d.txt:2: a volume cannot hold another volume"},
      {"pod A.POD v3\nwords 1 2\nend", "d.txt:2: expected: words A B C"},
      {"pod A.POD v3\nrecords -1\nend", "d.txt:2: bad number '-1'"},
      {"pod A.POD v3\ntext1 \""
       "0123456789012345678901234567890123456789012345678901234567890123456789012345678901"
       "\"\nend",
       "d.txt:1: POD header text 1 longer than 79 characters"},
      {"msglist M.TXT\n\"a\" \"b\" \"c\"\nend", "d.txt:2: expected: \"KEY\", \"VALUE\""},
      {"msglist M.TXT\n\"say \\\"hi\\\"\" \"b\"\nend", "d.txt:1: a message cannot hold a double quote"},
      {"msglist M.TXT\n\"a\" \"b\"", "d.txt:1: msglist without its 'end'"},
      {"ini I.INI\nkey=1\nend", "d.txt:2: KEY=VALUE before any [SECTION]"},
      {"ini I.INI\n[S]\nnoequals\nend", "d.txt:3: expected: KEY=VALUE"},
      {"ini I.INI\n[S\nend", "d.txt:2: expected: [SECTION]"},
      {"pack P.BIN zip < x.bin", "d.txt:1: expected: pack PATH stored|pairs|lz < HOSTFILE"},
      {"progdata P.BIN tables.txt", "d.txt:1: expected: progdata PATH < TEXTFILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // A fresh disc for each case, since many of them use the name A and would otherwise collide.
    Disc disc;
    try {
      // The host folder does not exist, so a case that names a host file cannot find one by
      // chance.
      mkdisc::readDiscSpec(c.description, "d.txt", "/nonexistent", disc);
      ADD_FAILURE() << "accepted";
    } catch (const DiscSpecError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Host paths in a description file are relative to that file's folder, not to the working
// directory. A description that cannot be read is a DiscSpecError as well.
TEST(DiscSpec, HostFilesAreFoundBesideTheDescriptionFile) {
  TempDir dir;
  writeFile(dir.path() / "spec/fixtures/a.bin", "payload");
  writeFile(dir.path() / "spec/disc.txt", "file A.BIN < fixtures/a.bin\n");
  Disc disc;
  mkdisc::readDiscSpecFile((dir.path() / "spec/disc.txt").string(), disc);
  EXPECT_EQ(disc.files().at("A.BIN"), bytesOf("payload"));
  EXPECT_THROW(mkdisc::readDiscSpecFile((dir.path() / "nothing.txt").string(), disc), DiscSpecError);
}

TEST(DiscSpec, PackedBlocksOfEachMethodHoldTheHostFile) {
  TempDir dir;
  std::string data;
  // Each step adds two bytes, 6000 in all. The letter repeats every 2 steps and the digit every 7,
  // so the data repeats every 28 bytes and both compressing methods have something to gain.
  for (int i = 0; i < 3000; ++i) data += "ABAB"[i % 4] + std::to_string(i % 7);
  writeFile(dir.path() / "data.bin", data);
  Disc disc;
  mkdisc::readDiscSpec("pack S.PK stored < data.bin\npack P.PK pairs < data.bin\npack L.PK lz < data.bin\n", "d.txt",
                       dir.path().string(), disc);
  for (const auto& [name, method] : {std::pair{"S.PK", 0}, std::pair{"P.PK", 1}, std::pair{"L.PK", 2}}) {
    const std::vector<uint8_t>& bytes = disc.files().at(name);
    // Guards the indexed reads of the header below.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 'P');
    EXPECT_EQ(bytes[1], 'K');
    EXPECT_EQ(bytes[3], method);
    // The unpacked size is stored low byte first and is the same for all three methods.
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, static_cast<int>(data.size()));
    // Stored data does not shrink, so only the other two methods must come out below half of the
    // input.
    if (method != 0) {
      EXPECT_LT(bytes.size(), data.size() / 2) << name;
    }
  }
}

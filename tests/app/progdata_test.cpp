// Tests of the start-up's read of the program data from the disc folder.
#include "app/progdata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/data/demo_data.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/discspec.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that is both the source of the host files and the disc itself. Call hostFile()
// for each file the description names before build(), then pass root() to the loader.
class DiscDir {
 public:
  // The process id keeps test processes running side by side apart. Within one process the path is
  // the same each time, so two of these must not live at once: the second would empty the first's
  // folder.
  DiscDir() : path_(fs::temp_directory_path() / ("kz6-app-progdata-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~DiscDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Builds the disc from a description whose host files lie in the folder.
  void build(const std::string& description) {
    mkdisc::Disc disc;
    mkdisc::readDiscSpec(description, "disc.txt", path_.string(), disc);
    disc.write(path_.string());
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before build()
  // runs.
  void hostFile(const std::string& name, const std::string& text) { std::ofstream(path_ / name) << text; }
  std::string root() const { return path_.string(); }

 private:
  fs::path path_;
};

TEST(StartUpProgramData, ComesFromTheDataVolumeWhateverTheCaseOfItsName) {
  DiscDir disc;
  kz6test::ProgDataFixture tables;
  // The rows differ so that reading 6 from row 1 proves the right row came back; row 0 would give
  // 5.
  tables.demos = "{05*1536}\n{06*1536}\n";
  disc.hostFile("tables.txt", tables.text());
  disc.build("pod kz6data.pod v4\n  text other.bin \"x\"\n  progdata ProgData.BIN < tables.txt\nend\n");
  std::string error;
  EXPECT_EQ(loadProgramData(disc.root(), error), ProgDataRead::kLoaded) << error;
  ASSERT_NE(Demo_Data_Table(1), nullptr);
  EXPECT_EQ(Demo_Data_Table(1)[0], 6);
}

TEST(StartUpProgramData, MissingOrBadFilesSaySo) {
  struct Case {
    const char* what;
    std::string description;
    ProgDataRead result;
    const char* error;
  } cases[] = {
      {"no progdata.bin", "pod KZ6DATA.POD v4\n  text readme.txt \"x\"\nend\n", ProgDataRead::kAbsent,
       "this disc carries no program data"},
      {"no data volume", "text OTHER.POD \"x\"\n", ProgDataRead::kAbsent, "this disc carries no program data"},
      {"not a volume", "text KZ6DATA.POD \"not a volume\"\n", ProgDataRead::kBad, "is not a POD volume"},
      {"a table cut short", "pod KZ6DATA.POD v3\n  progdata progdata.bin < bad.txt\nend\n", ProgDataRead::kBad,
       "progdata.bin: table Demo_Data_Table, row 0: a stream of 1535 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscDir disc;
    kz6test::ProgDataFixture bad;
    // Row 0 is one byte short of row 1's 1536. Only the last case's description puts this file on
    // its disc.
    bad.demos = "{00*1535}\n{00*1536}\n";
    disc.hostFile("bad.txt", bad.text());
    disc.build(c.description);
    std::string error;
    EXPECT_EQ(loadProgramData(disc.root(), error), c.result);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace

// Tests of the ini reader.
#include "engine/base/archive/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/archive/archive_fixture.h"

using namespace archive_test;

namespace {

// Folds the return value and the buffer into one string, so a single comparison checks both:
// "=640" is a found value, "!dflt" a missing key that got the default. The size passed on is only
// what the reader is told; it must not exceed the 256 bytes of out.
std::string read(const char* section, const char* key, const char* file = "setup.ini", int32_t size = 64) {
  char out[256];
  const int found = iniReadString(section, key, "dflt", out, size, file);
  return std::string(found ? "=" : "!").append(out);
}

}  // namespace

class Ini : public ArchiveTest {
 protected:
  // The base SetUp goes first: it makes the fresh folder that writeDisc writes to and installs the
  // throwing fatal handler the tests rely on.
  void SetUp() override {
    ArchiveTest::SetUp();
    // "Width" and "width " differ by a trailing blank, and [Video] comes twice with [Audio]
    // between, so the lookups can tell an exact key match and the end of a section from a looser
    // search.
    disc.addIni("setup.ini", {{"Video", {{"Width", "640"}, {"width ", " 320"}, {"Depth", "16"}}},
                              {"Audio", {{"Width", "1"}, {"Rate", "0x1F"}, {"Gain", "0.25"}, {"On", "1"}}},
                              {"Video", {{"Late", "never seen"}}}});
    // Text mode: carriage returns at line ends do not reach the values.
    disc.addText("crlf.ini", "[Main]\r\nName=kz6\r\nNoEquals\r\n=empty key\r\n");
    writeDisc();
  }
};

TEST_F(Ini, FindsKeysInTheFirstSectionOfTheirName) {
  onHandheld([] {
    struct Case {
      const char* section;
      const char* key;
      std::string result;
    };
    const Case cases[] = {
        {"video", "WIDTH", "=640"},    // names ignore case
        {"Audio", "Width", "=1"},      // each section has its own keys
        {"Video", "width ", "= 320"},  // blanks around '=' belong to key and value
        {"Video", "Late", "!dflt"},    // a second [Video] is never searched
        {"Video", "Rate", "!dflt"},    // the next section ends the search
        {"Missing", "Width", "!dflt"}, {"Main", "Name", "=kz6"},
        {"Main", "NoEquals", "!dflt"},  // a line without '=' is no entry
        {"Main", "", "=empty key"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section) + "/" + c.key);
      // The section name picks the file: [Main] is in crlf.ini, while the other sections, the
      // missing one included, are asked of setup.ini.
      EXPECT_EQ(read(c.section, c.key, std::string(c.section) == "Main" ? "crlf.ini" : "setup.ini"), c.result);
    }
    EXPECT_EQ(read("Video", "Width", "absent.ini"), "!dflt");
    EXPECT_EQ(read("Video", "Width", "setup.ini", 3), "=64");  // size - 1 characters
    // The default is cut by the same rule as a value: a size of 3 leaves room for "df" and the
    // terminator.
    EXPECT_EQ(read("Video", "Nope", "setup.ini", 3), "!df");
    // The key exists, yet with no default and no buffer the answer is 0, and the null pointer is
    // not written through.
    EXPECT_EQ(iniReadString("Video", "Width", nullptr, nullptr, 10, "setup.ini"), 0);

    EXPECT_EQ(iniReadInt("Video", "Depth", 7, "setup.ini"), 16);
    // The default of 7 does not rescue a missing key here: the integer reader raises a fatal error
    // instead.
    EXPECT_THROW(iniReadInt("Video", "Nope", 7, "setup.ini"), FatalError);
    EXPECT_EQ(iniReturnTrue(), 1);
  });
}

TEST_F(Ini, TypedAccessorsReadAndLeaveMissingValuesAlone) {
  onHandheld([] {
    CIniFile audio("setup.ini", "AUDIO");
    int32_t width = 9;
    EXPECT_EQ(iniGetInt(audio, "Width", &width), 1);
    EXPECT_EQ(width, 1);
    uint32_t rate = 0;
    EXPECT_EQ(iniGetHex(audio, "Rate", &rate), 1);
    EXPECT_EQ(rate, 0x1Fu);
    float gain = 0;
    EXPECT_EQ(iniGetFloat(audio, "Gain", &gain), 1);
    // 0.25 is a power of two and exact in both float and double, so plain equality holds.
    EXPECT_EQ(gain, 0.25f);
    double gainD = 0;
    EXPECT_EQ(iniGetDouble(audio, "Gain", &gainD), 1);
    EXPECT_EQ(gainD, 0.25);
    bool on = false;
    EXPECT_EQ(iniGetBool(audio, "On", &on), 1);
    EXPECT_TRUE(on);

    // The starting values from here on are neither zero nor false, so an accessor that cleared its
    // output on a missing key would be caught.
    int32_t missing = 123;
    EXPECT_EQ(iniGetInt(audio, "Nope", &missing), -1);
    EXPECT_EQ(missing, 123);
    float missingF = 1.5f;
    EXPECT_EQ(iniGetFloat(audio, "Nope", &missingF), -1);
    EXPECT_EQ(missingF, 1.5f);
    bool missingB = true;
    EXPECT_EQ(iniGetBool(audio, "Nope", &missingB), -1);
    EXPECT_TRUE(missingB);

    char buffer[16] = "stale";
    EXPECT_EQ(audio.getString("Nope", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");  // the buffer is its own default, emptied first
    // Writing is not supported: nothing changes.
    EXPECT_EQ(iniSetInt(audio, "Width", 5), 0);
    EXPECT_EQ(iniSetBool(audio, "On", false), 0);
    // Reads the file again after the refused write; a stored 5 would show up here.
    EXPECT_EQ(iniGetInt(audio, "Width", &width), 1);
    EXPECT_EQ(width, 1);
  });
}

TEST_F(Ini, UnsetFileOrSectionIsFatal) {
  setFatalHandler(throwingFatalHandler);
  struct Case {
    const char* file;
    const char* section;
    const char* getFatal;
    const char* setFatal;
  };
  const Case cases[] = {
      {nullptr, "Video", "CIniFile::getString - filename not set!", "CIniFile::setString - filename not set!"},
      {"setup.ini", nullptr, "CIniFile::getString - section not set!", "CIniFile::setString - section not set!"},
  };
  for (const Case& c : cases) {
    CIniFile ini(c.file, c.section);
    char buffer[8];
    try {
      ini.getString("Width", buffer, sizeof buffer);
      // Reached only when the call returns without raising the fatal error.
      ADD_FAILURE();
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), c.getFatal);
    }
    try {
      ini.setString("Width", "1");
      ADD_FAILURE();
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), c.setFatal);
    }
  }
  // A default-built object gives an empty file name, not a null pointer.
  CIniFile blank;
  EXPECT_STREQ(blank.fileName(), "");
  blank.setSection("S");
  EXPECT_STREQ(blank.section(), "S");
}

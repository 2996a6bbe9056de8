// Tests of saving the profile on the memory stick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/filelookup.h"
#include "handheld/io/roots.h"
#include "tests/frontend/fixture.h"

namespace fe {
namespace {

// The save utility, the yes/no dialog and the sound switches, as a script.
struct Storage {
  // Each save takes its answer from the front, so a test lists just the leading failures.
  std::vector<int> saveResults;  // one per save, then 0
  std::vector<bool> answers;     // one per question, then No
  std::vector<std::string> calls;
  // Copies of what the latest save was given; a second save in the same test overwrites them.
  std::string data, title, detail, saveName, icon0, pic1;
  bool icon1 = false, snd0 = false, soundStopped = false;
  int loadResult = 0;
  std::string loadText;
  bool autoLoad = false;
  int checkResult = 0;
  std::string checkedDirectory, checkedFile;
};
// A global, because the callbacks installed below are lambdas that capture nothing.
Storage gStorage;

// Turns a null pointer into a text, so a test can expect a missing file by comparing strings.
std::string infoName(const SFileInfo* info) { return info ? info->name : "(none)"; }

void installStorage() {
  // Clears the script and the recordings together, so a test must set its results and answers
  // after this call, as the case loops do.
  gStorage = Storage{};
  ProfileStorage s;
  s.saveWithUtility = [](const void* data, int32_t size, const char* title, const char* detail, const char* saveName,
                         const SFileInfo* icon0, const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0,
                         bool stopped) {
    gStorage.calls.push_back("save");
    // The explicit size keeps the zero bytes behind the text, which the first test checks.
    gStorage.data.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    gStorage.title = title;
    gStorage.detail = detail;
    gStorage.saveName = saveName;
    gStorage.icon0 = infoName(icon0);
    gStorage.pic1 = infoName(pic1);
    gStorage.icon1 = icon1 != nullptr;
    gStorage.snd0 = snd0 != nullptr;
    gStorage.soundStopped = stopped;
    if (gStorage.saveResults.empty()) return 0;
    int r = gStorage.saveResults.front();
    gStorage.saveResults.erase(gStorage.saveResults.begin());
    return r;
  };
  s.loadWithUtility = [](void* buffer, int32_t size, const char* title, const char* saveName, bool autoLoad) {
    // The buffer size becomes part of the recorded entry, so a changed size fails the comparison
    // of calls.
    gStorage.calls.push_back(std::string("load ") + title + " " + saveName + " " + std::to_string(size));
    gStorage.autoLoad = autoLoad;
    // Copies no closing zero and never more than the buffer holds; an empty text leaves the buffer
    // as the caller prepared it.
    std::memcpy(buffer, gStorage.loadText.data(), std::min<size_t>(gStorage.loadText.size(), size_t(size)));
    return gStorage.loadResult;
  };
  // The flag is folded into the recorded name, so comparing the list of calls also checks the
  // argument.
  s.deleteWithUtility = [](bool stopped) { gStorage.calls.push_back(stopped ? "delete" : "delete with sound"); };
  s.checkForData = [](const char* directory, const char* file) {
    gStorage.checkedDirectory = directory;
    gStorage.checkedFile = file;
    return gStorage.checkResult;
  };
  s.runYesNoDialog = [](const char* text) {
    gStorage.calls.push_back(std::string("ask ") + text);
    // Answering No by default ends the ask, delete and save-again round once the script runs out.
    if (gStorage.answers.empty()) return false;
    bool a = gStorage.answers.front();
    gStorage.answers.erase(gStorage.answers.begin());
    return a;
  };
  s.stopSoundOutput = [](bool stop) { gStorage.calls.push_back(stop ? "stop sound" : "stop sound (log)"); };
  s.startSoundOutput = [](bool start) { gStorage.calls.push_back(start ? "start sound" : "start sound (none)"); };
  setProfileStorage(s);
}

const std::string kAsk = "ask Do you wish to delete files to create space for this save?";

class ProfileSave : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories.
    base = std::filesystem::temp_directory_path() / ("kz6-profile-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left files behind under the same name.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "disc/PSP_GAME/USRDIR/FORSAVE");
    hh::io::setDiscRoot((base / "disc").string());
    hh::io::setMemoryStickRoot((base / "ms0").string());
    // Comes after both roots are set, since each test has its own directories.
    resetFileLookup();
    installStorage();
  }
  void TearDown() override {
    std::filesystem::remove_all(base);
    FrontEndTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  // Its content is no real picture; the tests just need it to be found.
  void putSaveFile(const char* name) {
    std::ofstream(base / "disc/PSP_GAME/USRDIR/FORSAVE" / name, std::ios::binary) << "PNG";
  }
  std::filesystem::path base;
};

TEST_F(ProfileSave, SavesTheWholeBlockWithItsIconAndPicture) {
  putSaveFile("ICON.PNG");
  putSaveFile("PIC1.PNG");
  gPlayerProfile.tokens = 12;
  std::string text = profileText();
  EXPECT_EQ(saveProfileToMemoryStick(), 0);
  EXPECT_EQ(gStorage.calls, (std::vector<std::string>{"stop sound", "save", "start sound"}));
  ASSERT_EQ(gStorage.data.size(), size_t(kProfileBufferSize));
  EXPECT_EQ(gStorage.data.substr(0, text.size()), text);
  // Behind the text the block holds nothing but zeros; npos means no other byte was found.
  EXPECT_EQ(gStorage.data.find_first_not_of('\0', text.size()), std::string::npos);
  EXPECT_EQ(gStorage.title, "PROFILE");
  EXPECT_EQ(gStorage.detail, "Tokens: 12\n");
  EXPECT_EQ(gStorage.saveName, "Progress");
  // The files were created in upper case, but the lookup hands out a lower-case name with a
  // backslash.
  EXPECT_EQ(gStorage.icon0, "forsave\\icon.png");
  EXPECT_EQ(gStorage.pic1, "forsave\\pic1.png");
  EXPECT_FALSE(gStorage.icon1);
  EXPECT_FALSE(gStorage.snd0);
  EXPECT_TRUE(gStorage.soundStopped);
}

TEST_F(ProfileSave, AMissingIconIsLoggedAndTheSaveGoesOn) {
  // One scripted answer is enough: a second save would get 0, so seeing this value returned shows
  // that the error was not retried.
  gStorage.saveResults = {static_cast<int>(0x80110001u)};
  EXPECT_EQ(saveProfileToMemoryStick(), static_cast<int32_t>(0x80110001u));
  EXPECT_TRUE(logged("Could not get file info for icon0!!!!"));
  EXPECT_EQ(gStorage.icon0, "(none)");
  EXPECT_EQ(gStorage.pic1, "(none)");
}

TEST_F(ProfileSave, AFullMemoryStickAsksToMakeSpace) {
  struct Case {
    std::vector<int> results;
    std::vector<bool> answers;
    int32_t returned;
    std::vector<std::string> calls;
  } cases[] = {
      // No: the utility's answer goes back to the caller at once.
      {{kSaveNoSpace}, {false}, kSaveNoSpace, {"stop sound", "save", kAsk, "start sound"}},
      // Yes: the delete dialog, then the save again.
      {{kSaveNoSpace}, {true}, 0, {"stop sound", "save", kAsk, "delete", "save", "start sound"}},
      {{kSaveNoSpace, kSaveNoSpace},
       {true, false},
       kSaveNoSpace,
       {"stop sound", "save", kAsk, "delete", "save", kAsk, "start sound"}},
  };
  // In the second case the first save takes kSaveNoSpace, Yes leads to the delete, and the next
  // save finds the script empty and gets 0. In each case the sound starts again as the last step.
  for (const Case& c : cases) {
    installStorage();
    gStorage.saveResults = c.results;
    gStorage.answers = c.answers;
    EXPECT_EQ(saveProfileToMemoryStick(), c.returned);
    EXPECT_EQ(gStorage.calls, c.calls);
  }
}

TEST_F(ProfileSave, ATextTooLongForTheBlockIsNotSaved) {
  // Each row adds one character to the text, so 2100 rows alone exceed the 2048-byte block.
  loadTable(std::vector<mkdisc::UnlockableRow>(2100, {"music", "X", 0, "x", "p", {}}));
  EXPECT_EQ(saveProfileToMemoryStick(), -2);
  EXPECT_TRUE(logged("Error trying to save!"));
  // The sound is started again although the utility was never called.
  EXPECT_EQ(gStorage.calls, (std::vector<std::string>{"stop sound", "start sound"}));
}

TEST_F(ProfileSave, LoadsFromTheMemoryStick) {
  gPlayerProfile.tokens = 33;
  std::string saved = profileText();
  // Without the reset the 33 tokens would still be there and the last case would prove nothing.
  gPlayerProfile.reset();

  struct Case {
    int utility;
    std::string text;
    int32_t returned;
    int32_t tokens;
  } cases[] = {
      {-101, "", 0, 0},  // no save data: nothing to load
      {-901, "", -901, 0}, {-5, "", -2, 0}, {0, "garbage", -3, 0}, {0, saved, 0, 33},
  };
  // The profile is not reset between cases, so the one that loads 33 tokens has to stay last; the
  // others expect 0.
  for (const Case& c : cases) {
    installStorage();
    gStorage.loadResult = c.utility;
    gStorage.loadText = c.text;
    gLog.clear();
    EXPECT_EQ(loadProfileFromMemoryStick(true), c.returned);
    EXPECT_TRUE(gStorage.autoLoad);
    EXPECT_EQ(gStorage.calls, (std::vector<std::string>{"load PROFILE Progress 2048"}));
    EXPECT_EQ(gPlayerProfile.getTokens(), c.tokens);
    // A result of -101 is logged too, although the caller gets 0 for it.
    if (c.utility < 0) {
      EXPECT_TRUE(logged("Could not load data from mem stick " + std::to_string(c.utility)));
    }
    // Having no save data also returns 0, so the return value alone does not tell that a profile
    // was loaded.
    EXPECT_EQ(logged("load successful."), c.returned == 0 && c.utility == 0);
  }
}

TEST_F(ProfileSave, AskingForTheSave) {
  // The sign decides: 0x80010013 is negative as an int32 and counts as not found, while 0 counts
  // as found.
  for (int answer : {0, -1, static_cast<int>(0x80010013u)}) {
    gStorage.checkResult = answer;
    EXPECT_EQ(profileSaveExists(), answer >= 0);
    EXPECT_EQ(gStorage.checkedDirectory, "PSP/SAVEDATA/KRTP77031Progress");
    EXPECT_EQ(gStorage.checkedFile, "PROFILE");
  }
  // Without the utilities nothing is saved or found, and nothing breaks.
  setProfileStorage(ProfileStorage{});
  EXPECT_FALSE(profileSaveExists());
  EXPECT_EQ(saveProfileToMemoryStick(), -1);
  EXPECT_EQ(loadProfileFromMemoryStick(false), -2);
}

}  // namespace
}  // namespace fe

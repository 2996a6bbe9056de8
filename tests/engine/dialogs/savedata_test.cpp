// Save data through the save utility, as the profile save and load use it:
// save, load, delete, a full stick, no stick, damaged data, and the raw files
// of the picture and music folders.
#include "engine/psp/savedata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handheld/io/io.h"
#include "tests/engine/dialogs/dialogs_fixture.h"

namespace {

using dialogtest::kPadCircle;
using dialogtest::logged;
using dialogtest::PlatformTest;

// Profile saves run through the engine's save calls and the emulated save utility, with host
// folders standing for the disc and the memory stick. A test first sets the state of stick and
// utility, then makes the calls inside a session, and afterwards checks results, files, log lines
// and the calls that stopped or started sound. The utility's switches for cancelling, ejecting and
// free space must be set before the call they are meant for. The last tests cover raw files, which
// are written without the utility, and the checksum.
const std::string kProfile = "TOKENS 3\nDIFFICULTY 1\n";

struct SoundLog {
  std::vector<std::string> calls;
};
// The sound hooks receive nothing but a bool, so they record into a global, which SetUp empties
// for each test.
SoundLog gSound;
// The argument is kept in the text, because a call with false only logs and must not be counted as
// a real stop.
void stopSound(bool stop) { gSound.calls.push_back(stop ? "stop" : "stop(log)"); }
void startSound(bool start) { gSound.calls.push_back(start ? "start" : "start(none)"); }

class SaveDataTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    gSound = {};
    SPlatformServices services;
    services.stopSoundOutput = stopSound;
    services.startSoundOutput = startSound;
    setPlatformServices(services);
    // The engine asks for these as forsave\icon.png and forsave\pic1.png; the path mapping has to
    // turn that into the upper case names on the disc.
    put(disc / "PSP_GAME/USRDIR/FORSAVE/ICON.PNG", "icon bytes");
    put(disc / "PSP_GAME/USRDIR/FORSAVE/PIC1.PNG", "picture bytes");
  }

 public:
  // Looks the file up by name, with getFileInfo filling in the rest. The name is copied unchecked,
  // so it must fit the field. A missing file fails the test, but the info is still returned.
  static SFileInfo fileInfo(const char* name) {
    SFileInfo info{};
    std::strcpy(info.name, name);
    EXPECT_TRUE(getFileInfo(info)) << name;
    return info;
  }

  // The profile save's call.
  int save(bool withIcon = true) {
    SFileInfo icon = fileInfo("forsave\\icon.png");
    SFileInfo pic = fileInfo("forsave\\pic1.png");
    // Without the icon a null pointer goes in its place, which is how a test provokes the refusal.
    return saveWithUtility(kProfile.data(), static_cast<int>(kProfile.size()), "PROFILE", "Tokens: 3\n", "Progress",
                           withIcon ? &icon : nullptr, nullptr, &pic, nullptr, true);
  }

  // The folder is the game's id followed by the save's name. This and save() are public because
  // the prepare functions below reach them through a SaveDataTest reference, which protected
  // access from a derived test class would not allow.
  std::filesystem::path saveDir() const { return stick / "PSP/SAVEDATA/KRTP77031Progress"; }
};

TEST_F(SaveDataTest, SaveLoadAndDeleteGoThroughTheUtility) {
  int saved = -1, loaded = -1;
  // Filled with x so that the comparison below means something: the profile is 22 bytes long, and
  // reading it as a C string gives the right text only if byte 22 was set to zero.
  std::vector<char> buffer(2048, 'x');
  session(
      [&] {
        saved = save();
        loaded = loadWithUtility(buffer.data(), static_cast<int>(buffer.size()), "PROFILE", "Progress", true);
      },
      false);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(slurp(saveDir() / "PROFILE"), kProfile);
  EXPECT_EQ(slurp(saveDir() / "ICON0.PNG"), "icon bytes");
  EXPECT_EQ(slurp(saveDir() / "PIC1.PNG"), "picture bytes");
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(std::string(buffer.data()), kProfile) << "the rest of the buffer is cleared";
  EXPECT_TRUE(logged("Save utility returning 0x0\n"));
  EXPECT_TRUE(logged(" param.abortedstatus 0x0 param.base.result 0x0\n"));
  EXPECT_GT(screen.renderToTexture, 0) << "the utility's frames are presented";
  // The load stops sound output (after a logging-only call) and starts it again.
  EXPECT_EQ(gSound.calls, (std::vector<std::string>{"stop(log)", "stop", "start"}));

  // deleteWithUtility is given no name, so the choice the player would make in the utility's list
  // is set beforehand.
  hh::utility::setSavedataDeleteChoice("KRTP77031Progress");
  // Emptied so that the check below sees the sound calls of the deletion alone.
  gSound = {};
  session([&] { deleteWithUtility(false); }, false);
  EXPECT_FALSE(std::filesystem::exists(saveDir()));
  EXPECT_TRUE(logged("Delete files utility complete\n"));
  EXPECT_EQ(gSound.calls, (std::vector<std::string>{"stop", "start"}));
}

TEST_F(SaveDataTest, LoadResultsAreMappedForTheProfile) {
  struct Case {
    const char* what;
    void (*prepare)(SaveDataTest& t);
    bool autoLoad;
    int result;
  };
  // With autoLoad an empty or absent stick is an answer of its own, kLoadNothingToLoad; when the
  // player was asked, the same empty stick gives -1, as do damaged data and backing out.
  const Case cases[] = {
      {"nothing saved", [](SaveDataTest&) {}, true, kLoadNothingToLoad},
      {"no stick", [](SaveDataTest&) { hh::io::setMemoryStickInserted(false); }, true, kLoadNothingToLoad},
      {"stick pulled", [](SaveDataTest&) { hh::utility::setSavedataEjectDuringRun(true); }, true, kLoadStickTrouble},
      {"nothing saved, asked", [](SaveDataTest&) {}, false, -1},
      {"damaged",
       [](SaveDataTest& t) {
         // A real save comes first, then its data file is replaced, so the stored bytes no longer
         // match what the utility wrote.
         t.session([&] { EXPECT_EQ(t.save(), 0); }, false);
         t.put(t.saveDir() / "PROFILE", "TOKENS 99999\n");
       },
       true, -1},
      {"player backs out",
       [](SaveDataTest& t) {
         t.session([&] { EXPECT_EQ(t.save(), 0); }, false);
         // Set after the save, or the cancel would hit the save and not the load under test.
         hh::utility::setSavedataCancels(1);
       },
       false, -1},
  };
  for (const Case& c : cases) {
    // Stick and utility are put back before prepare runs, since prepare may pull the stick, arm a
    // switch or leave a save that the next case must not find.
    std::filesystem::remove_all(stick);
    hh::io::setMemoryStickInserted(true);
    hh::utility::resetSavedata();
    c.prepare(*this);
    int result = 0;
    std::vector<char> buffer(256);
    session([&] { result = loadWithUtility(buffer.data(), 256, "PROFILE", "Progress", c.autoLoad); }, false);
    EXPECT_EQ(result, c.result) << c.what;
  }
  // The log gathers lines over all the cases, so these are looked for once after the loop.
  EXPECT_TRUE(logged("An error occurred during load 0x80110306\n"));
  EXPECT_TRUE(logged("loading was aborted\n"));
}

TEST_F(SaveDataTest, AFullStickFailsTheSaveAndTheSpaceCheckSaysHowMuchIsNeeded) {
  // Two clusters are free where four are needed. The 128 KB reported below are four clusters of 32
  // KB, and the log line names both counts, 2 and 4.
  hh::utility::setMemoryStickFreeBytes(2 * hh::utility::kClusterSize);
  int saved = 0, checked = 0;
  session(
      [&] {
        saved = save();
        SFileInfo icon = fileInfo("forsave\\icon.png");
        checked = checkSaveSpace("PROFILE", "Tokens: 3\n", "Progress", &icon, nullptr, nullptr, nullptr,
                                 static_cast<int>(kProfile.size()));
      },
      false);
  EXPECT_EQ(saved, SCE_SAVEDATA_SAVE_NO_SPACE);
  // A save that fails for lack of space must not leave its folder behind.
  EXPECT_FALSE(std::filesystem::exists(saveDir()));
  EXPECT_EQ(checked, kSaveNotEnoughSpace);
  EXPECT_STREQ(getSaveSpaceText(), "128 KB");  // folder, data, description, icon
  EXPECT_TRUE(logged("BLAH1 2 4\n"));

  // With -1 in place of a byte count the space check passes.
  hh::utility::setMemoryStickFreeBytes(-1);
  session(
      [&] {
        SFileInfo icon = fileInfo("forsave\\icon.png");
        checked = checkSaveSpace("PROFILE", nullptr, "Progress", &icon, nullptr, nullptr, nullptr);
      },
      false);
  EXPECT_EQ(checked, 0);
}

TEST_F(SaveDataTest, WithoutAStickTheSaveAndTheSpaceCheckFail) {
  hh::io::setMemoryStickInserted(false);
  int saved = 0, checked = 0;
  session(
      [&] {
        saved = save();
        SFileInfo icon = fileInfo("forsave\\icon.png");
        checked = checkSaveSpace("PROFILE", nullptr, "Progress", &icon, nullptr, nullptr, nullptr);
      },
      false);
  // The save hands back the utility's own code, while the space check has a separate one and sets
  // the text for the player.
  EXPECT_EQ(saved, SCE_SAVEDATA_SAVE_NO_MS);
  EXPECT_EQ(checked, kSaveNoMemoryStick);
  EXPECT_STREQ(getSaveSpaceText(), "Please insert a memory stick (non-compliant message)");
}

TEST_F(SaveDataTest, ASaveWithoutItsIconIsRefusedBeforeTheUtility) {
  int saved = 0;
  gSound = {};
  session([&] { saved = save(false); }, false);
  EXPECT_EQ(saved, kSaveNoIcon);
  // No run of the utility was counted, so the refusal came from the engine.
  EXPECT_EQ(hh::utility::savedataRuns(), 0);
  EXPECT_TRUE(logged("icon0 must be specified (or we're out of memory)\n"));
}

TEST_F(SaveDataTest, AnAbortedSaveIsOfferedAgainUntilThePlayerDeclines) {
  if (!haveFonts()) GTEST_SKIP() << "the retry question needs the system font";
  hh::utility::setSavedataCancels(1);
  // Circle is held from the first frame on and answers no to the retry question.
  padFrom({{0, kPadCircle}});
  int saved = 0;
  session([&] { saved = save(); });
  EXPECT_EQ(saved, 1) << "the abort status";
  EXPECT_TRUE(logged("Running yesno dialog Saving failed. Retry?\n"));
  EXPECT_FALSE(std::filesystem::exists(saveDir()));
  // One cancel was armed, so a second run would have saved the data. The single run and the absent
  // folder show that declining ended it.
  EXPECT_EQ(hh::utility::savedataRuns(), 1);
}

TEST_F(SaveDataTest, CheckForDataWantsAFileWithBytes) {
  put(stick / "PICTURE/KZ6/EMPTY.PNG", "");
  put(stick / "PICTURE/KZ6/FULL.PNG", "png");
  // Each start value differs from the expected result, so a call that never ran would be noticed.
  int empty = 0, full = -1, missing = 0;
  session(
      [&] {
        empty = pspCheckForData("PICTURE/KZ6", "EMPTY.PNG");
        full = pspCheckForData("PICTURE/KZ6", "FULL.PNG");
        missing = pspCheckForData("PICTURE/KZ6", "NONE.PNG");
      },
      false);
  EXPECT_EQ(empty, -1);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(missing, -1);
  // The error is 0x0 because the stat itself succeeded; it is the size of zero that makes the
  // check fail.
  EXPECT_TRUE(logged("pspCheckForData: error 0x0 while checking stat on fatms0:/PICTURE/KZ6/EMPTY.PNG\n"));
}

// The close of a written raw file fails; the file is removed and the failure
// reported.
int gCloses = 0;
// The file is really closed each time, so no descriptor stays open; only the reported result is
// false. Just the call that raises the counter to 1 passes the true result on.
int failingSecondClose(SceUID fd) {
  const int rc = sceIoClose(fd);
  return ++gCloses == 1 ? rc : static_cast<int>(0x80010005u);
}

TEST_F(SaveDataTest, RawFilesAreWrittenOnceAndAFailedCloseIsReported) {
  const std::string png = "picture";
  char error[128] = {};
  int first = -1, again = 0, failed = 0;
  session(
      [&] {
        first = writeRawFile("PICTURE", "KZ6.PNG", png.data(), static_cast<int>(png.size()), error, sizeof error);
        again = writeRawFile("PICTURE", "KZ6.PNG", png.data(), static_cast<int>(png.size()), error, sizeof error);
        // Open, write and remove stay real, so the file does exist when its close fails and has to
        // be removed by writeRawFile.
        const SRawFileCalls failing = {sceIoOpen, sceIoWrite, failingSecondClose, sceIoRemove};
        setRawFileCalls(&failing);
        gCloses = 1;  // the open-for-reading probe fails, so the first close is the write's
        failed = writeRawFile("MUSIC", "KZ6.AT3", png.data(), static_cast<int>(png.size()), error, sizeof error);
        // The standard calls come back before the table goes out of scope.
        setRawFileCalls(nullptr);
      },
      false);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(slurp(stick / "PICTURE/KZ6.PNG"), png);
  EXPECT_EQ(again, static_cast<int>(0x80010011u)) << "raw files are never overwritten";
  EXPECT_EQ(failed, static_cast<int>(0x80010005u));
  EXPECT_FALSE(std::filesystem::exists(stick / "MUSIC/KZ6.AT3"));
  EXPECT_STREQ(error, "Could not close fatms0:/MUSIC/KZ6.AT3.\n");
  // Sound output was stopped for each size query and always started again.
  int stops = 0, starts = 0;
  // Anything but a plain stop counts as a start, so a logging-only call would show up as one start
  // too many. Three writes give two pairs.
  for (const std::string& c : gSound.calls) (c == "stop" ? stops : starts) += 1;
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(starts, 2);

  hh::io::setMemoryStickInserted(false);
  session([&] { first = writeRawFile("PICTURE", "B.PNG", "x", 1, error, sizeof error); }, false);
  EXPECT_EQ(first, static_cast<int>(0x80010013u));
}

TEST(SaveCrc, IsTheMsbFirstCrcWithoutFinalXor) {
  // Not zero, to show that saveCrcStart sets the value and does not rely on the caller.
  uint32_t whole = 123;
  saveCrcStart(&whole);
  EXPECT_EQ(whole, 0u);
  saveCrcUpdate(&whole, "123456789", 9);
  // With a final inversion this would be 0x765E7680. As the value is left as it is, it can be
  // passed straight into the next update, and 4 and 5 bytes give the same as 9 at once.
  EXPECT_EQ(whole, 0x89A1897Fu);
  uint32_t parts;
  saveCrcStart(&parts);
  saveCrcUpdate(&parts, "1234", 4);
  saveCrcUpdate(&parts, "56789", 5);
  EXPECT_EQ(parts, whole);
}

}  // namespace

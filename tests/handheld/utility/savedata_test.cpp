// The save-data utility: its status sequence, save, load, delete and size
// query, and the results for a full stick, no stick and damaged data.
#include "handheld/utility/savedata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handheld/io/faults.h"
#include "tests/handheld/utility/utility_fixture.h"

namespace {

using SavedataTest = UtilityTest;

// Runs the save-data utility against a stick in a temporary folder and checks the statuses, the
// files and the result codes. saveBlock fills a request from the bytes in a SaveFiles, the
// fixture's run takes it through the dialog, and the tests then read base.result and look into the
// save folder with plain file calls. Faults such as a full stick, a missing stick or a cancelling
// player are set through the utility's and the I/O layer's own switches before a run.
const std::string kProfile = "TOKENS 12\nDIFFICULTY 2\n";
const std::string kIcon = "\x89PNG icon bytes";
const std::string kPicture = "\x89PNG picture bytes";

// Owns the bytes that a block points at. It must outlive the runs using the block, and its strings
// must be changed before saveBlock is called, because the block keeps raw pointers and sizes.
struct SaveFiles {
  std::string data = kProfile, icon = kIcon, picture = kPicture;
};

SceUtilitySavedataParam saveBlock(SaveFiles& f, int mode = SCE_UTILITY_SAVEDATA_SAVE) {
  SceUtilitySavedataParam p = UtilityTest::block(mode);
  p.dataBuf = f.data.data();
  // Buffer size and data size start out equal, 23 for the default profile, so a data size one
  // larger is already a bad block.
  p.dataBufSize = p.dataSize = static_cast<SceSize>(f.data.size());
  std::strcpy(p.sfoParam.title, "RIVETRUN Omnibus");
  std::strcpy(p.sfoParam.savedataTitle, "PROFILE");
  std::strcpy(p.sfoParam.detail, "Tokens: 12\n");
  p.sfoParam.parentalLevel = 5;
  p.icon0File = {f.icon.data(), static_cast<SceSize>(f.icon.size()), static_cast<SceSize>(f.icon.size()), 0};
  p.pic1File = {f.picture.data(), static_cast<SceSize>(f.picture.size()), static_cast<SceSize>(f.picture.size()), 0};
  p.focus = 6;
  return p;
}

TEST_F(SavedataTest, ADialogStartsIsUpdatedWhileVisibleFinishesAndShutsDown) {
  SaveFiles f;
  SceUtilitySavedataParam p = saveBlock(f);
  ASSERT_EQ(sceUtilitySavedataInitStart(&p), 0);
  // The first start still holds the dialog, so even the same block is refused.
  EXPECT_EQ(sceUtilitySavedataInitStart(&p), hh::err::kUtilityBusy);
  EXPECT_EQ(sceUtilitySavedataUpdate(1), hh::err::kUtilityWrongStatus);  // not visible yet
  std::vector<int> reads;
  // Reading the status is what moves the dialog on: two reads give 1 and the third gives 2, so the
  // expected list fits a kStartingPolls of 2.
  for (int i = 0; i < hh::utility::kStartingPolls + 1; ++i) reads.push_back(sceUtilitySavedataGetStatus());
  EXPECT_EQ(reads, (std::vector<int>{1, 1, 2}));
  // A visible dialog can't be shut down; it has to reach finished through its updates first.
  EXPECT_EQ(sceUtilitySavedataShutdownStart(), hh::err::kUtilityWrongStatus);
  // Stops one update short, to show that nothing is on the stick until the final one.
  for (int i = 0; i < hh::utility::kVisibleUpdates - 1; ++i) {
    EXPECT_EQ(sceUtilitySavedataUpdate(1), 0);
    EXPECT_EQ(sceUtilitySavedataGetStatus(), SCE_UTILITY_STATUS_VISIBLE);
  }
  EXPECT_FALSE(std::filesystem::exists(saveDir())) << "the work is done by the last update";
  EXPECT_EQ(sceUtilitySavedataUpdate(1), 0);
  EXPECT_EQ(sceUtilitySavedataGetStatus(), SCE_UTILITY_STATUS_FINISHED);
  EXPECT_TRUE(std::filesystem::exists(saveDir()));
  EXPECT_EQ(sceUtilitySavedataShutdownStart(), 0);
  reads.clear();
  // Shutdown is polled away like the start: two reads of 4, then 0.
  for (int i = 0; i < hh::utility::kShutdownPolls + 1; ++i) reads.push_back(sceUtilitySavedataGetStatus());
  EXPECT_EQ(reads, (std::vector<int>{4, 4, 0}));
  // The dialog is left started here; the reset in TearDown follows.
  EXPECT_EQ(sceUtilitySavedataInitStart(&p), 0) << "free again";
}

TEST_F(SavedataTest, SaveWritesTheFolderAndLoadReadsItBack) {
  SaveFiles f;
  SceUtilitySavedataParam save = saveBlock(f);
  EXPECT_EQ(run(save), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(save.base.result, 0);
  EXPECT_EQ(save.abortStatus, 0);
  EXPECT_EQ(slurp(saveDir() / "PROFILE"), kProfile);
  EXPECT_EQ(slurp(saveDir() / "ICON0.PNG"), kIcon);
  EXPECT_EQ(slurp(saveDir() / "PIC1.PNG"), kPicture);
  // The block never set this file, and an unset file entry writes nothing.
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "ICON1.PMF"));
  // No encryption: the key is in no file.
  const std::string key(16, '\x5A');
  for (const auto& e : std::filesystem::directory_iterator(saveDir()))
    EXPECT_EQ(slurp(e.path()).find(key), std::string::npos) << e.path();

  // Filled with a marker byte, so the check at buffer[load.dataSize] shows that the load wrote
  // nothing just past the 23 bytes of the profile.
  std::vector<char> buffer(256, '\x7F');
  std::vector<char> icon(64, 0);
  for (int mode : {SCE_UTILITY_SAVEDATA_AUTOLOAD, SCE_UTILITY_SAVEDATA_LOAD}) {
    // A fresh block for each mode: the titles, detail and parental level checked below can't be
    // left over from the save and must have been read from the stick.
    SceUtilitySavedataParam load = block(mode);
    load.dataBuf = buffer.data();
    load.dataBufSize = static_cast<SceSize>(buffer.size());
    // The icon goes in with room for 64 bytes and a size of 0; the load sets the size to what it
    // read.
    load.icon0File = {icon.data(), static_cast<SceSize>(icon.size()), 0, 0};
    run(load);
    EXPECT_EQ(load.base.result, 0) << mode;
    // Stops the test on a wrong size, since the next lines use it as a length and an index.
    ASSERT_EQ(load.dataSize, kProfile.size());
    EXPECT_EQ(std::string(buffer.data(), load.dataSize), kProfile);
    EXPECT_EQ(buffer[load.dataSize], '\x7F');
    EXPECT_STREQ(load.sfoParam.title, "RIVETRUN Omnibus");
    EXPECT_STREQ(load.sfoParam.savedataTitle, "PROFILE");
    EXPECT_STREQ(load.sfoParam.detail, "Tokens: 12\n");
    EXPECT_EQ(load.sfoParam.parentalLevel, 5);
    EXPECT_EQ(std::string(icon.data(), load.icon0File.size), kIcon);
  }
}

TEST_F(SavedataTest, ALoadCopiesAtMostTheBufferFromALargerFile) {
  SaveFiles f;
  // Set before saveBlock, which takes the pointer and the size of this string.
  f.data = std::string(5000, 'p');
  SceUtilitySavedataParam save = saveBlock(f, SCE_UTILITY_SAVEDATA_AUTOSAVE);
  run(save);
  ASSERT_EQ(save.base.result, 0);

  // The block admits to 100 bytes only; the 16 behind them are a guard area that must keep its
  // 0x11 filling.
  std::vector<char> memory(100 + 16, '\x11');
  SceUtilitySavedataParam load = block(SCE_UTILITY_SAVEDATA_AUTOLOAD);
  load.dataBuf = memory.data();
  load.dataBufSize = 100;
  run(load);
  EXPECT_EQ(load.base.result, 0);
  // A shortened load still gives result 0, and the size is the 100 bytes copied, not the 5000 in
  // the file. A caller can't tell from these two values that data was left behind.
  EXPECT_EQ(load.dataSize, 100u);
  EXPECT_EQ(std::string(memory.data(), 100), std::string(100, 'p'));
  EXPECT_EQ(std::string(memory.data() + 100, 16), std::string(16, '\x11'));
}

TEST_F(SavedataTest, DamagedSavesAreReportedAndMissingOnesAreNoData) {
  // One way to spoil a good save and the result the next load must give. The damage is a plain
  // function pointer, so the lambdas capture nothing and get the folder as an argument.
  struct Case {
    const char* what;
    void (*damage)(const std::filesystem::path& dir);
    int result;
  };
  // The changed save has the same 23 bytes in length (12 becomes 99), so its size can't give it
  // away; the cut one keeps 6. A missing description means broken, while a missing data file or
  // folder means no data.
  const Case cases[] = {
      {"a changed byte", [](const std::filesystem::path& d) { put(d / "PROFILE", "TOKENS 99\nDIFFICULTY 2\n"); },
       SCE_SAVEDATA_LOAD_BROKEN},
      {"a cut data file", [](const std::filesystem::path& d) { put(d / "PROFILE", "TOKENS"); },
       SCE_SAVEDATA_LOAD_BROKEN},
      {"no description", [](const std::filesystem::path& d) { std::filesystem::remove(d / "SAVEINFO.BIN"); },
       SCE_SAVEDATA_LOAD_BROKEN},
      {"a cut description",
       [](const std::filesystem::path& d) { put(d / "SAVEINFO.BIN", slurp(d / "SAVEINFO.BIN").substr(0, 40)); },
       SCE_SAVEDATA_LOAD_BROKEN},
      {"a foreign description",
       [](const std::filesystem::path& d) {
         std::string info = slurp(d / "SAVEINFO.BIN");
         // One wrong byte at the front is enough for the description to be rejected, though its
         // length is right.
         info[0] = 'X';
         put(d / "SAVEINFO.BIN", info);
       },
       SCE_SAVEDATA_LOAD_BROKEN},
      {"no data file", [](const std::filesystem::path& d) { std::filesystem::remove(d / "PROFILE"); },
       SCE_SAVEDATA_LOAD_NO_DATA},
      {"no folder", [](const std::filesystem::path& d) { std::filesystem::remove_all(d); }, SCE_SAVEDATA_LOAD_NO_DATA},
  };
  for (const Case& c : cases) {
    SaveFiles f;
    SceUtilitySavedataParam save = saveBlock(f, SCE_UTILITY_SAVEDATA_AUTOSAVE);
    // Saves again for every case, because the case before it left the folder damaged or gone.
    run(save);
    ASSERT_EQ(save.base.result, 0);
    c.damage(saveDir());
    std::vector<char> buffer(256, 0);
    SceUtilitySavedataParam load = block(SCE_UTILITY_SAVEDATA_AUTOLOAD);
    load.dataBuf = buffer.data();
    load.dataBufSize = static_cast<SceSize>(buffer.size());
    run(load);
    EXPECT_EQ(load.base.result, c.result) << c.what;
    EXPECT_EQ(load.dataSize, 0u) << c.what << ": nothing handed over";
  }
}

TEST_F(SavedataTest, AFullStickRefusesTheSaveAndTheSizeQueryShowsWhy) {
  SaveFiles f;
  // Needed: the folder, the data, the description, the icon and the picture.
  hh::utility::setMemoryStickFreeBytes(4 * hh::utility::kClusterSize);
  // Five clusters are needed and four are free, so the save is one short. It is refused as a whole
  // and leaves no folder behind.
  SceUtilitySavedataParam save = saveBlock(f);
  run(save);
  EXPECT_EQ(save.base.result, SCE_SAVEDATA_SAVE_NO_SPACE);
  EXPECT_FALSE(std::filesystem::exists(saveDir()));

  SceUtilitySavedataMsFreeInfo msFree{};
  SceUtilitySavedataMsDataInfo msData{};
  SceUtilitySavedataUsedDataInfo needed{};
  // These names pick the save to be measured, apart from the names in the block itself.
  std::strcpy(msData.gameName, "KRTP77031");
  std::strcpy(msData.saveName, "Progress");
  SceUtilitySavedataParam sizes = saveBlock(f, SCE_UTILITY_SAVEDATA_SIZES);
  sizes.msFree = &msFree;
  sizes.msData = &msData;
  sizes.utilityData = &needed;
  run(sizes);
  // No data refers to the save named in msData, which doesn't exist yet. The free space and the
  // space needed are filled in all the same.
  EXPECT_EQ(sizes.base.result, SCE_SAVEDATA_SIZES_NO_DATA);
  EXPECT_EQ(msFree.clusterSize, hh::utility::kClusterSize);
  EXPECT_EQ(msFree.freeClusters, 4);
  // Four clusters make 128 KB, so a cluster is 32 KB, and the five needed make 160 KB.
  EXPECT_STREQ(msFree.freeSpaceText, "128 KB");
  EXPECT_EQ(needed.usedClusters, 5);
  EXPECT_EQ(needed.usedSpaceKB, 160);
  EXPECT_STREQ(needed.usedSpaceText, "160 KB");
  EXPECT_EQ(msData.usedClusters, 0);

  // With room for it the save goes through; an existing save's clusters count
  // as free for its own overwrite.
  hh::utility::setMemoryStickFreeBytes(5 * hh::utility::kClusterSize);
  run(save);
  EXPECT_EQ(save.base.result, 0);
  // Nothing is free now, yet the overwrite fits because the five clusters of the old save are
  // counted as available to it.
  hh::utility::setMemoryStickFreeBytes(0);
  run(save);
  EXPECT_EQ(save.base.result, 0);
  run(sizes);
  EXPECT_EQ(sizes.base.result, 0);
  EXPECT_EQ(msData.usedClusters, 5);
  EXPECT_EQ(msFree.freeClusters, 0);
}

TEST_F(SavedataTest, EveryModeReportsAMissingOrPulledStick) {
  // The result expected when the stick is absent from the start, and when it is pulled while the
  // dialog runs.
  struct Case {
    int mode;
    int noStick;
    int ejected;
  };
  // Delete answers a pulled stick with an access error; the other modes have an ejected result.
  const Case cases[] = {
      {SCE_UTILITY_SAVEDATA_SAVE, SCE_SAVEDATA_SAVE_NO_MS, SCE_SAVEDATA_SAVE_EJECTED},
      {SCE_UTILITY_SAVEDATA_AUTOSAVE, SCE_SAVEDATA_SAVE_NO_MS, SCE_SAVEDATA_SAVE_EJECTED},
      {SCE_UTILITY_SAVEDATA_LOAD, SCE_SAVEDATA_LOAD_NO_MS, SCE_SAVEDATA_LOAD_EJECTED},
      {SCE_UTILITY_SAVEDATA_AUTOLOAD, SCE_SAVEDATA_LOAD_NO_MS, SCE_SAVEDATA_LOAD_EJECTED},
      {SCE_UTILITY_SAVEDATA_LISTDELETE, SCE_SAVEDATA_DELETE_NO_MS, SCE_SAVEDATA_DELETE_ACCESS},
      {SCE_UTILITY_SAVEDATA_SIZES, SCE_SAVEDATA_SIZES_NO_MS, SCE_SAVEDATA_SIZES_EJECTED},
  };
  for (const Case& c : cases) {
    SaveFiles f;
    SceUtilitySavedataParam p = saveBlock(f, c.mode);
    hh::io::setMemoryStickInserted(false);
    run(p);
    EXPECT_EQ(p.base.result, c.noStick) << c.mode;
    // The stick has to be back before the second run, or that run would end with the no-stick
    // result and not the ejected one.
    hh::io::setMemoryStickInserted(true);
    hh::utility::setSavedataEjectDuringRun(true);
    run(p);
    EXPECT_EQ(p.base.result, c.ejected) << c.mode;
    hh::io::setMemoryStickInserted(true);
  }
  // Neither the refused saves nor the interrupted ones left a folder.
  EXPECT_FALSE(std::filesystem::exists(saveDir()));
}

TEST_F(SavedataTest, TheDeleteListRemovesThePlayersChoice) {
  SaveFiles f;
  SceUtilitySavedataParam save = saveBlock(f, SCE_UTILITY_SAVEDATA_AUTOSAVE);
  SceUtilitySavedataParam del;
  // Built by hand and not with block(), so the game, save and file names stay empty. Listing needs
  // none of them, while a save with an empty game name is refused.
  std::memset(&del, 0, sizeof del);
  del.base.size = kSavedataParamSize;
  del.mode = SCE_UTILITY_SAVEDATA_LISTDELETE;

  run(del);
  EXPECT_EQ(del.base.result, SCE_SAVEDATA_DELETE_NO_DATA) << "nothing to list";

  run(save);
  ASSERT_TRUE(std::filesystem::exists(saveDir()));
  run(del);
  EXPECT_EQ(del.base.result, SCE_UTILITY_RESULT_CANCELLED) << "the player picked nothing";
  EXPECT_TRUE(std::filesystem::exists(saveDir()));

  // The choice is the folder's name: game name and save name joined without a separator.
  hh::utility::setSavedataDeleteChoice("KRTP77031Progress");
  run(del);
  EXPECT_EQ(del.base.result, 0);
  EXPECT_FALSE(std::filesystem::exists(saveDir()));
  // Deleting takes the save's own folder and leaves its parent, even when that was the last save.
  EXPECT_TRUE(std::filesystem::exists(stick / "PSP" / "SAVEDATA"));
}

TEST_F(SavedataTest, ThePlayerCanBackOutOfTheDialogsThatAsk) {
  SaveFiles f;
  // The pending cancel isn't used up by the automatic save; it waits for the first dialog that
  // asks, the plain save below.
  hh::utility::setSavedataCancels(1);
  SceUtilitySavedataParam autosave = saveBlock(f, SCE_UTILITY_SAVEDATA_AUTOSAVE);
  run(autosave);
  EXPECT_EQ(autosave.base.result, 0) << "the automatic save asks nothing";
  SceUtilitySavedataParam save = saveBlock(f);
  run(save);
  EXPECT_EQ(save.base.result, SCE_UTILITY_RESULT_CANCELLED);
  EXPECT_NE(save.abortStatus, 0);
  // Cleared by hand before the block is used again, so the last check shows that a successful save
  // leaves it at 0.
  save.abortStatus = 0;
  run(save);
  EXPECT_EQ(save.base.result, 0);
  EXPECT_EQ(save.abortStatus, 0);
}

TEST_F(SavedataTest, BlocksWithBadSizesModesOrNamesAreRefused) {
  SaveFiles f;
  struct Case {
    const char* what;
    void (*spoil)(SceUtilitySavedataParam& p);
  };
  // Each row spoils one thing in an otherwise good block, so a refusal can be traced to it. The
  // unterminated name fills its whole field, so the check must stop at the field's end and not
  // look for a terminator.
  const Case cases[] = {
      {"size", [](SceUtilitySavedataParam& p) { p.base.size = 1024; }},
      {"mode", [](SceUtilitySavedataParam& p) { p.mode = 5; }},
      {"game name with a slash", [](SceUtilitySavedataParam& p) { std::strcpy(p.gameName, "KRTP/7031"); }},
      {"empty game name", [](SceUtilitySavedataParam& p) { p.gameName[0] = 0; }},
      {"unterminated game name", [](SceUtilitySavedataParam& p) { std::memset(p.gameName, 'A', sizeof p.gameName); }},
      {"save name going up", [](SceUtilitySavedataParam& p) { std::strcpy(p.saveName, "/../../x"); }},
      {"file name going up", [](SceUtilitySavedataParam& p) { std::strcpy(p.fileName, ".."); }},
      {"file name in a folder", [](SceUtilitySavedataParam& p) { std::strcpy(p.fileName, "A/PROFILE"); }},
      {"data larger than its buffer", [](SceUtilitySavedataParam& p) { p.dataSize = p.dataBufSize + 1; }},
      {"icon larger than its buffer",
       [](SceUtilitySavedataParam& p) { p.icon0File.size = p.icon0File.bufferSize + 1; }},
  };
  for (const Case& c : cases) {
    SceUtilitySavedataParam p = saveBlock(f);
    c.spoil(p);
    // Calls the start directly because the refusal must come there, before any status or update.
    EXPECT_EQ(sceUtilitySavedataInitStart(&p), hh::err::kUtilityBadParam) << c.what;
  }
  EXPECT_EQ(sceUtilitySavedataInitStart(nullptr), hh::err::kUtilityBadParam);
  // Refused blocks don't count as runs, and not even the parent folders were made.
  EXPECT_EQ(hh::utility::savedataRuns(), 0);
  EXPECT_FALSE(std::filesystem::exists(stick / "PSP"));
}

}  // namespace

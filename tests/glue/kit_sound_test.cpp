// Tests of the kit's sound calls.
#include "glue/kit_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/runtime.h"
#include "handheld/utility/sysparam.h"
#include "tests/glue/glue_fixture.h"

namespace {

using glue_test::fatalOf;
using glue_test::logged;

// What the bridge asked of the sound engine, in order.
struct Calls {
  std::vector<std::string> log;
  std::vector<std::string> samples;  // names the sample table has
  // Handles count up from 100 in the order of the starts, so a test can tell which start a kept
  // handle came from.
  int nextHandle = 100;
};
// The hooks capture nothing and reach the running test's record through this pointer. A hook that
// ran outside the span from SetUp to TearDown would dereference null.
Calls* gCalls = nullptr;

class KitSoundTest : public glue_test::GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    gCalls = &calls;
    KitSound s;
    s.startSfxByName = [](const char* name) {
      gCalls->log.push_back(std::string("start ") + name);
      return gCalls->nextHandle++;
    };
    s.stopSfxByName = [](const char* pattern) { gCalls->log.push_back(std::string("stop ") + pattern); };
    s.stopSfx = [](int handle) { gCalls->log.push_back("stop handle " + std::to_string(handle)); };
    s.hasSample = [](const char* name) {
      for (const std::string& n : gCalls->samples)
        if (n == name) return true;
      return false;
    };
    s.setBackgroundMusic = [](const char* name) { gCalls->log.push_back(std::string("music ") + name); };
    setKitSound(s);
  }
  void TearDown() override {
    // The hooks are taken out while gCalls still points at the record.
    resetKitSound();
    gCalls = nullptr;
    GlueTest::TearDown();
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // The swap empties the log, so the next take() returns just the calls made after this one.
    out.swap(calls.log);
    return out;
  }
  Calls calls;
};

using Log = std::vector<std::string>;

TEST_F(KitSoundTest, StreamFilesBelowEighteenStartMusicTracks) {
  // Starts at 1 to show which track touches it: file 17 leaves it alone, file 0 clears it.
  inputSyncBypass = 1;
  ADXT_PlayPartitionFile(nullptr, 3, 17);
  EXPECT_EQ(take(), Log{"music 16_allover_44k.at3"});
  EXPECT_EQ(inputSyncBypass, 1);
  ADXT_PlayPartitionFile(nullptr, 3, 0);
  EXPECT_EQ(take(), Log{"music 01_select_44k.at3"});
  EXPECT_EQ(inputSyncBypass, 0);
  ADXT_PlayPartitionFile(nullptr, 3, 13);
  EXPECT_EQ(take(), Log{"music 13_gameending_1_44k.at3"});
}

TEST_F(KitSoundTest, LaterStreamFilesPreferTheirSampleWithThePrefix) {
  // File 19 has an r_ sample, which starts without the .wav ending. Files 18 and 348 have none and
  // fall back to the plain name with .wav.
  calls.samples = {"r_B4VRUSK"};
  ADXT_PlayPartitionFile(nullptr, 3, 18);
  EXPECT_EQ(take(), Log{"start B4VTOBIN.wav"});
  ADXT_PlayPartitionFile(nullptr, 3, 19);
  EXPECT_EQ(take(), Log{"start r_B4VRUSK"});
  ADXT_PlayPartitionFile(nullptr, 3, 348);
  EXPECT_EQ(take(), Log{"start B4_DAMAGE.wav"});
  for (int file : {-1, 349})
    EXPECT_EQ(fatalOf([&] { ADXT_PlayPartitionFile(nullptr, 3, file); }),
              "ADXT_PlayPartitionFile - Bad file number " + std::to_string(file));
}

TEST_F(KitSoundTest, EffectsRestartAndTwoOfThemAreSpecial) {
  // Effect n plays entry n + 17 of the stream files' numbering, so 1 gives 18, the B4VTOBIN of the
  // test above. Unlike a stream, an effect first stops its own name.
  playSoundEffectByIndex(1);  // entry 18
  EXPECT_EQ(take(), (Log{"stop B4VTOBIN", "start B4VTOBIN.wav"}));

  playSoundEffectByIndex(306);  // entry 323
  // Handle 100 went to the effect above, 101 to HELIN2 and 102 to HELIN2_SHORT, so the handle kept
  // for the repeats is the short sample's.
  EXPECT_EQ(take(), (Log{"stop HELIN2", "start HELIN2.wav", "start HELIN2_SHORT.wav", "stop HELIN2"}));
  EXPECT_EQ(shortLoopRepeats, 10);
  EXPECT_EQ(shortLoopHandle, 102);

  // The second gun silences the first, but the first does not silence the second, as the next call
  // shows.
  playSoundEffectByIndex(311);  // entry 328
  EXPECT_EQ(take(), (Log{"stop ALLOVER_GUN2", "start ALLOVER_GUN2.wav", "stop ALLOVER_GUN1"}));
  playSoundEffectByIndex(310);  // entry 327, the first gun
  EXPECT_EQ(take(), (Log{"stop ALLOVER_GUN1", "start ALLOVER_GUN1.wav"}));

  // 331 is the last effect, because 332 + 17 = 349 is a file number that the stream call refuses
  // too.
  for (int n : {0, 332, -5})
    EXPECT_EQ(fatalOf([&] { playSoundEffectByIndex(n); }), "playSoundEffectByIndex - Bad effect " + std::to_string(n));
}

TEST_F(KitSoundTest, TheRewardVoiceGivesTokens) {
  // Two plays give 8 tokens, so one gives 4, and achievement 6 stays at 0 in this mode.
  gPlayerProfile.creditMode = 1;
  playSoundEffectByIndex(31);  // entry 48
  playSoundEffectByIndex(31);
  EXPECT_EQ(gPlayerProfile.getTokens(), 8);
  EXPECT_EQ(gPlayerProfile.getAchievemnt(6), 0);
  EXPECT_TRUE(logged("I'll give you a few tokens.\n"));

  gPlayerProfile.creditMode = 0;
  ADXT_PlayPartitionFile(nullptr, 3, 48);  // the same voice as a stream
  EXPECT_EQ(gPlayerProfile.getTokens(), 12);
  EXPECT_EQ(gPlayerProfile.getAchievemnt(6), 7);
  // Once the r_ sample exists it is played instead, and the count stays at 12.
  calls.samples = {"r_B4VKZALL"};
  ADXT_PlayPartitionFile(nullptr, 3, 48);
  EXPECT_EQ(gPlayerProfile.getTokens(), 12);
  EXPECT_EQ(take().back(), "start r_B4VKZALL");
}

TEST_F(KitSoundTest, TwoStreamHandlesAndCallsWithoutEffect) {
  AdxtHandle* music = ADXT_CreateHandle(0, nullptr, 0);
  AdxtHandle* voice = ADXT_CreateHandle(0, nullptr, 0);
  EXPECT_NE(music, voice);
  EXPECT_EQ(fatalOf([] { ADXT_CreateHandle(0, nullptr, 0); }), "Too many ADXT's");
  // Destroying a handle does not give its place back, so a third creation still fails.
  ADXT_DestroyHandle(music);
  EXPECT_EQ(fatalOf([] { ADXT_CreateHandle(0, nullptr, 0); }), "Too many ADXT's");
  ADXT_SetOutputMode(music, 2);
  ADXT_SetVolume(music, -999);
  ADXT_StopPlayback(music);
  EXPECT_EQ(ADXT_GetPlayState(voice), 0);
  EXPECT_TRUE(take().empty());  // music and voices play on
}

TEST_F(KitSoundTest, TheLanguageComesFromTheSystem) {
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  resetPlatformRunState();
  EXPECT_TRUE(languageIsNotJapanese());
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  resetPlatformRunState();
  EXPECT_FALSE(languageIsNotJapanese());
}

}  // namespace

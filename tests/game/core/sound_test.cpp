// Tests of the sound requests.
#include "game/core/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "glue/kit_sound.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

// What reached the sound engine, in order: "sfx NAME" and "music NAME".
std::vector<std::string>* gHeard = nullptr;

// Runs the sound requests against a kit that only records, so a test compares what it asked for
// with what reached the engine. The callbacks find the current test's list through gHeard, which
// SetUp points at heard and TearDown clears. Requests pass through the row table and the list of
// the current blank before they reach the kit, so a test calls Snd_vsync whenever it wants a
// number to start again. Tests read the record with take(), which also empties it.
class SoundTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    gHeard = &heard;
    resetKitSound();
    KitSound s;
    s.startSfxByName = [](const char* name) {
      gHeard->push_back(std::string("sfx ") + name);
      return 1;
    };
    // Stops by name are not recorded; only stopSfx leaves a "stop" in the list.
    s.stopSfxByName = [](const char*) {};
    s.stopSfx = [](int) { gHeard->push_back("stop"); };
    s.hasSample = [](const char*) { return true; };
    s.setBackgroundMusic = [](const char* name) { gHeard->push_back(std::string("music ") + name); };
    setKitSound(s);
    kz6test::ProgDataFixture f;
    // The fourth number is the voice, the fifth the kind and the sixth the volume: voice 30, kind
    // 3, volume 27. The program data must be installed before Snd_init, which copies the rows into
    // Se_Table.
    f.sounds[31] = "0 0 0 30 3 27 0 0 0 0 0 0 0 0";  // the voice row of the example
    // Each remap reads set, number asked for, number played: in set 2, 164 plays as 195.
    f.remaps = {"2 164 195", "2 165 196", "3 164 243"};
    ASSERT_EQ(f.install(), "");
    Sound_state_reset();
    Snd_init();
    Stream_init();
    Frame_play_phase = 0;
    Debug_flags = 0;
  }
  void TearDown() override {
    Stream_release();
    resetKitSound();
    Prog_data().clear();
    Sound_state_reset();
    gHeard = nullptr;
    Free_play = 0;
    Frame_play_phase = 0;
    Debug_flags = 0;
    CoreTest::TearDown();
  }
  // Swapping empties the record, so each check sees only what was heard since the last take().
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(heard);
    return out;
  }
  static std::string effect(int n) { return std::string("sfx ") + kSoundFileTable[kFirstEffectEntry + n]; }
  std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(SoundTest, ANumberStartsOncePerBlankAndTheListHolds32) {
  EXPECT_EQ(Se_req(200, 0), 255);
  EXPECT_EQ(Se_req(200, 0), 0);
  EXPECT_EQ(take(), Heard{effect(200)});
  Snd_vsync();
  EXPECT_EQ(Se_req(200, 0), 255) << "a new blank";
  // Number 200 was already asked for in this blank, so the 31 numbers 201 to 231 fill the list to
  // 32.
  for (int n = 201; n < 201 + 31; ++n) EXPECT_EQ(Se_req(static_cast<int16_t>(n), 0), 255) << n;
  EXPECT_EQ(Se_req(250, 0), 0) << "the 33rd distinct number";
  Snd_vsync();
  take();

  // Stopping a number frees its slot; a voice's stops the voice stream.
  EXPECT_EQ(Se_req(50, 0), 255);
  EXPECT_EQ(Se_stop(50), 0) << "an effect row";
  EXPECT_EQ(Se_req(50, 0), 255);
  EXPECT_EQ(Se_req(3, 0), 255);
  EXPECT_EQ(Se_stop(3), 255);
  EXPECT_EQ(Se_req(3, 0), 255);
}

TEST_F(SoundTest, NumbersOutsideTheRowsOrEmptyRowsStartNothing) {
  // Rows run from 0 to 331, so 332 is the first number past them; 161 is inside but its row has no
  // kind.
  for (int16_t n : {int16_t{0}, int16_t{332}, int16_t{161}, int16_t{-1}}) EXPECT_EQ(Se_req(n, 0), 0) << n;
  EXPECT_TRUE(take().empty());
  // While the world waits for START in free play without demo sound.
  Frame_play_phase = 1;
  Free_play = 1;
  Demo_sound_flag = 0;
  EXPECT_EQ(Se_req(60, 0), 0);
  Demo_sound_flag = 1;
  // The same number starts without a new blank, so the refused request above must not have entered
  // the blank's list.
  EXPECT_EQ(Se_req(60, 0), 255);
}

TEST_F(SoundTest, VoicesPlayOnTheVoiceStreamAndSetTheNextVolume) {
  EXPECT_EQ(Stream_state.voiceVolume, -50);
  EXPECT_EQ(Se_req(31, 0), 255);
  EXPECT_EQ(Voice_file(30), 48);
  const std::string file = kSoundFileTable[48];
  const Heard h = take();
  ASSERT_EQ(h.size(), 1u);
  // Only the name up to its first dot is compared, so the stream may ask for the file with another
  // extension or a prefix.
  EXPECT_NE(h[0].find(file.substr(0, file.find('.'))), std::string::npos) << h[0] << " is not " << file;
  EXPECT_EQ(Stream_state.voiceVolume, -23) << "27 - 50, for the next voice";
}

TEST_F(SoundTest, TheSoundSetRemapsNumbersAbove161) {
  Se_req(164, 0);
  EXPECT_EQ(take(), Heard{effect(164)}) << "set 0 has no list";
  Snd_vsync();
  Se_set = 2;
  Se_req(164, 0);
  Se_req(166, 0);
  // 166 has no remap in set 2 and plays as itself.
  EXPECT_EQ(take(), (Heard{effect(195), effect(166)}));
  EXPECT_EQ(Se_req(195, 0), 0) << "the number played is the one the blank's list holds";
}

TEST_F(SoundTest, RandomRequests) {
  for (int i = 0; i < 20; ++i) {
    // Without a new blank the second request for 10 would be refused as a repeat and return
    // 0xFFFF.
    Snd_vsync();
    EXPECT_EQ(Se_req_rand(10, 20, 1, 0), 10);
  }
  Snd_vsync();
  EXPECT_EQ(Se_req_rand(10, 20, 0, 0), 10) << "n = 0 plays the first number";
  EXPECT_EQ(Se_req_rand(10, 20, 0, 0), 0xFFFF) << "nothing started: already in this blank";
  int firsts = 0;
  Rand_init(0);
  for (int i = 0; i < 400; ++i) {
    Snd_vsync();
    firsts += Se_req_rand(70, 80, 4, 0) == 70;
  }
  // With n = 4 the first number should come about one time in four, so near 100 of 400; the bounds
  // leave wide room for chance.
  EXPECT_GT(firsts, 60);
  EXPECT_LT(firsts, 140);
}

TEST_F(SoundTest, MusicTracksAndFades) {
  Bgm_play(19);
  Bgm_play(17);
  const Heard h = take();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0], h[1]) << "track 19 repeats stream file 16";
  EXPECT_EQ(Music_file(19), 16);
  Bgm_play(-1);
  Bgm_play(20);
  Frame_play_phase = 1;
  Bgm_play(3);
  Frame_play_phase = 0;
  EXPECT_TRUE(take().empty()) << "-1, 20 and a world waiting for START play nothing";

  // A fade of -100 a blank from 0 stops the music past -999.
  Bgm_fade(-100);
  EXPECT_EQ(Bgm_fading(), 1);
  // Nine blanks give -900; the tenth would give -1000, so the volume is held at -999 and the fade
  // ends.
  for (int b = 1; b <= 9; ++b) Snd_vsync();
  EXPECT_EQ(Stream_state.musicVolume, -900);
  EXPECT_EQ(Bgm_fading(), 1);
  Snd_vsync();
  EXPECT_EQ(Stream_state.musicVolume, -999);
  EXPECT_EQ(Bgm_fading(), 0);
  // Back up to the base volume.
  Bgm_fade(300);
  // From -999 the steps give -699, -399 and -99; the fourth would pass 0 and is cut to it.
  for (int b = 0; b < 4; ++b) Snd_vsync();
  EXPECT_EQ(Stream_state.musicVolume, 0);
  EXPECT_EQ(Bgm_fading(), 0);
  // A track start ends a fade; reset brings the volumes back.
  Bgm_fade(-5);
  Snd_vsync();
  Bgm_play(2);
  EXPECT_EQ(Bgm_fading(), 0);
  EXPECT_EQ(Stream_state.musicVolume, 0);
  // This voice moves the next voice volume to -23, so the -50 below can only come from
  // Stream_reset.
  Se_req(31, 0);
  Stream_reset();
  EXPECT_EQ(Stream_state.voiceVolume, -50);
  // An argument of -1 toggles the pause, so the same call twice ends where it began.
  Bgm_pause(-1);
  EXPECT_EQ(Stream_state.paused, 1);
  Bgm_pause(-1);
  EXPECT_EQ(Stream_state.paused, 0);
}

TEST_F(SoundTest, InitCopiesTheProgramsRows) {
  EXPECT_EQ(Se_Table[1][SeRow::kKind], kSeKindVoice);
  EXPECT_EQ(Se_Table[36][SeRow::kKind], kSeKindEffect2);
  EXPECT_EQ(Se_Table[161][SeRow::kKind], kSeKindNone);
  Se_Table[50][SeRow::kVolume] = 99;  // as the sound test edits it
  Snd_init();
  EXPECT_NE(Se_Table[50][SeRow::kVolume], 99);
  // Snd_init must also empty the table when there is no program data, or the rows of the earlier
  // copy would go on playing.
  Prog_data().clear();
  Snd_init();
  EXPECT_EQ(Se_Table[50][SeRow::kKind], kSeKindNone) << "without program data nothing plays";
  EXPECT_EQ(Se_req(50, 0), 0);
}

// Uses no fixture class, as nothing is played: install() returns the fault as text, or an empty
// string on success. The data is shared, so the test clears it itself at the end.
TEST(SoundData, RowsAndRemapsAreChecked) {
  struct Case {
    int row;
    const char* text;
    const char* fault;
  } const cases[] = {
      {5, "0 0 0 4 4 30 0 0 0 0 0 0 0 0", "kind 4"},
      {5, "0 0 0 35 3 30 0 0 0 0 0 0 0 0", "voice number 35"},
  };
  for (const Case& c : cases) {
    kz6test::ProgDataFixture f;
    f.sounds[c.row] = c.text;
    EXPECT_NE(f.install().find(c.fault), std::string::npos) << c.text << ": " << f.install();
  }
  kz6test::ProgDataFixture f;
  f.sounds.pop_back();
  EXPECT_NE(f.install().find("331 rows"), std::string::npos) << f.install();
  // Each remap has one bad field: set 5, source 100, which is not above 161, and target 0.
  for (const char* remap : {"5 164 195", "2 100 195", "2 164 0"}) {
    kz6test::ProgDataFixture g;
    g.remaps = {remap};
    EXPECT_NE(g.install(), "") << remap;
  }
  Prog_data().clear();
}

}  // namespace

// The screens after a completed game, on the demo disc's screens and texture
// sets: the mission all-over screen in both play modes with a tally that
// lives as long as a test says, the staff roll (START, the speed-up, a full
// set of credit slots) and its closing pictures. The sequencer runs them as
// the system task does, a pass of the ring and a vertical blank a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/asyncio.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/sound.h"
#include "game/data/menu_tex_sets.h"
#include "game/screen/allover.h"
#include "game/screen/charsel.h"
#include "game/screen/clear_tally.h"
#include "game/screen/scene.h"
#include "game/screen/screen_hooks.h"
#include "game/screen/select.h"
#include "game/screen/staff_roll.h"
#include "glue/kit_sound.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/progdata_fixture.h"
#include "tools/demodisc/screens.h"

namespace {

// What reached the sound engine: "sfx N" for effect N, "music", "stop".
std::vector<std::string> gHeard;

// The tally: it counts how often it was made and ends after gTallyLife
// frames.
int gTallyMade = 0, gTallyLife = 0, gTallyFrames = 0;
void tallyTask(TASK* task) {
  if (task->work[0] == 0) {
    task->work[0] = 1;
    ++gTallyMade;
  }
  if (++gTallyFrames >= gTallyLife) Task_exit(task);
}

void noStep(TASK*) {}

class EndScreensTest : public world_test::DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    screens = demodisc::makeDemoScreens();
    for (int set = 0; set < 4; ++set) disc.addFile(Menu_tex_file(set), screens.setFiles[set]);
    data.screens = screens.tables;
    gHeard.clear();
    gTallyMade = gTallyFrames = 0;
    gTallyLife = 1;
    KitSound& s = kit;
    s.startSfxByName = [](const char* name) {
      for (int n = 1; n < kSoundFileCount - kFirstEffectEntry; ++n)
        if (std::string(name) == kSoundFileTable[kFirstEffectEntry + n]) gHeard.push_back("sfx " + std::to_string(n));
      return 1;
    };
    s.stopSfxByName = [](const char*) {};
    s.stopSfx = [](int) { gHeard.push_back("stop"); };
    s.hasSample = [](const char*) { return true; };
    s.setBackgroundMusic = [](const char*) { gHeard.push_back("music"); };
  }
  void TearDown() override {
    resetKitSound();
    Allover_result_task = ALL_CLEAR_RESULT_TASK;
    Game_Work.language = 0;
    DiscWorldTest::TearDown();
  }
  // Frames of the sequencer from `step` (query 4, as after play) while
  // `each` (given the frame, from 0) answers true, at most `limit`.
  void run(int32_t step, int limit, const std::function<bool(int)>& each) {
    ASSERT_EQ(data.install(), "");
    world([&] {
      initAsyncIO();
      Task_init();
      Task_restart(&Head, noStep);
      Task_restart(&System_Task, noStep);
      Screen_state_reset();
      Screen_hooks_install();
      Play_mode = playMode;
      Credit_words[0] = credits;
      if (!realTally) Allover_result_task = tallyTask;
      resetKitSound();  // the stream handles of an earlier run
      setKitSound(kit);
      Sound_state_reset();
      Snd_init();
      Stream_init();
      Scene_init_list();
      Scene_step = step;
      for (int f = 0; f < limit; ++f) {
        Scene_exec(4);
        do Task_dispatch();
        while (Task_current() != &Head);
        Snd_vsync();
        ++Frame_counter;
        if (!each(f)) break;
      }
      Stream_release();
      shutdownAsyncIO();
    });
  }
  static int heard(const std::string& what) {
    int n = 0;
    for (const std::string& h : gHeard) n += h == what;
    return n;
  }
  demodisc::DemoScreens screens;
  kz6test::ProgDataFixture data;
  KitSound kit;
  int32_t playMode = 2;
  uint32_t credits = 0;
  bool realTally = false;
};

TEST_F(EndScreensTest, TheAllOverTimelineOfEachPlayMode) {
  // Frame 0 sets the screen up; frame n + 1 is the one whose count is n.
  struct Case {
    int32_t playMode;
    int tallyLife;  // frames the tally lives
    int made;       // the frame the tally is made: 127 frames of caption fade, white at alpha 0x7f is above 0x7ffffffe
    int leaveFrom;  // the first frame that may leave: count 400 (play mode 2) or 200
    int nextStep;   // where the sequencer goes on
    int musics, sound310;
  };
  for (const Case& c : {Case{2, 300, 328, 401, 19, 1, 1}, Case{2, 10, 328, 401, 19, 1, 1},
                        Case{1, 200, 128, 201, 20, 0, 0}, Case{1, 10, 128, 201, 20, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.playMode) + " " + std::to_string(c.tallyLife));
    gHeard.clear();
    gTallyMade = gTallyFrames = 0;
    gTallyLife = c.tallyLife;
    int made = -1, ended = -1, leaving = -1, left = -1;
    int32_t slotAt41 = -1, slotAt43 = -1;
    uint32_t flashAt43 = 0;
    playMode = c.playMode;
    run(18, 2000, [&](int f) {
      if (made < 0 && gTallyMade) made = f;
      if (made >= 0 && ended < 0 && !Task_alive(Task_from(All_over.result))) ended = f;
      if (ended < 0 && Scene_step == 18) {
        EXPECT_EQ(All_over.state, 1) << "frame " << f;
        EXPECT_EQ(Leave_fade_done, 0) << "no leave while the tally lives, frame " << f;
      }
      if (leaving < 0 && All_over.state == 2) leaving = f;
      if (f == 41) slotAt41 = All_over_list[0].slot;
      if (f == 43) slotAt43 = All_over_list[0].slot, flashAt43 = All_over_list[7].color;
      if (Scene_step != 18) {
        left = f;
        return false;
      }
      return true;
    });
    EXPECT_EQ(gTallyMade, 1) << "made once";
    EXPECT_EQ(made, c.made);
    EXPECT_GE(ended, c.made + c.tallyLife - 1);
    // The leave fade: 1 full, 50 hold and 30 fade-in frames, then the done frame.
    EXPECT_EQ(leaving, std::max(ended + 1, c.leaveFrom) + 81);
    EXPECT_GT(left, leaving) << "then the music fades out";
    EXPECT_EQ(Scene_step, c.nextStep);
    EXPECT_EQ(heard("music"), c.musics);
    EXPECT_EQ(heard("sfx 310"), c.sound310);
    EXPECT_EQ(heard("sfx 311"), c.sound310) << "at frame 200 in play mode 2";
    if (c.playMode == 2) {
      EXPECT_EQ(slotAt41, 9) << "running frame 40: the first picture change, position 0";
      EXPECT_EQ(slotAt43, 10) << "two frames on, position 1";
      EXPECT_EQ(flashAt43, 0xFFFFFFFFu) << "flash B blinks after the even position";
    } else {
      EXPECT_EQ(slotAt41, slotAt43) << "play mode 1 does not animate";
      EXPECT_EQ(flashAt43, 0xFF000000u) << "no flash shows";
    }
  }
}

// The road after a completed game: the all-over screen (with the game's own
// tally, or the test's), the staff roll in play mode 2 (START held as soon
// as it shows), the game over screen, then the second score rank, or the
// attract loop's start while credits are present.
TEST_F(EndScreensTest, TheRoadAfterACompletedGame) {
  struct Case {
    int32_t playMode;
    uint32_t credits;
    bool realTally;
    std::vector<int32_t> codes;
  };
  for (const Case& c : {Case{2, 1, false, {kSceneAllOver, kSceneStaffRoll, kSceneGameOver, kScenePublisherLogo}},
                        Case{2, 1, true, {kSceneAllOver, kSceneStaffRoll, kSceneGameOver, kScenePublisherLogo}},
                        Case{1, 0, false, {kSceneAllOver, kSceneGameOver, kSceneScoreRank2}}}) {
    SCOPED_TRACE(std::to_string(c.playMode) + (c.realTally ? " with the tally" : ""));
    playMode = c.playMode;
    credits = c.credits;
    realTally = c.realTally;
    std::vector<int32_t> codes;
    run(18, 5000, [&](int) {
      Port_input[0].held = Scene_current() == kSceneStaffRoll ? 0x8000 : 0;
      if (codes.empty() || codes.back() != Scene_current()) codes.push_back(Scene_current());
      return codes.size() < c.codes.size();
    });
    EXPECT_EQ(codes, c.codes);
  }
  Credit_words[0] = 0;
  Port_input[0].held = 0;
}

// The roll's set-up frame, then holding START from frame 101: the roll ends
// in that frame after one step, the music fades, and both pictures follow.
TEST_F(EndScreensTest, StartEndsTheRollInItsFrameAndThePicturesFollow) {
  int32_t before = -1, atStart = -1, startState = -1;
  uint8_t fading = 0;
  int picture2 = -1, picture3 = -1, left = -1;
  int32_t slot2 = -1, slot3 = -1;
  run(19, 3000, [&](int f) {
    const STAFF_ROLL& r = Staff_roll;
    if (f == 100) before = r.counter;
    Port_input[0].held = f >= 100 && f < 110 ? 0x8000 : 0;  // read by the next frame
    if (f == 101) atStart = r.counter, startState = r.state, fading = Bgm_fading();
    if (picture2 < 0 && r.type == 2) picture2 = f;
    if (picture3 < 0 && r.type == 3) picture3 = f;
    if (picture2 >= 0 && f == picture2 + 200) slot2 = Staff_roll_list[0].state >= 0 ? Staff_roll_list[0].slot : -1;
    if (picture3 >= 0 && f == picture3 + 200) slot3 = Staff_roll_list[4].state >= 0 ? Staff_roll_list[4].slot : -1;
    if (Scene_step != 19) {
      left = f;
      return false;
    }
    return true;
  });
  EXPECT_EQ(shell_test::countLogged("gsFsOpen : kz6_stff.pvm"), 1);
  EXPECT_EQ(heard("music"), 1) << "the roll's own music";
  EXPECT_EQ(before, 7700 - 100);
  EXPECT_EQ(atStart, before - 1) << "one step in the frame START is seen";
  EXPECT_EQ(startState, 2);
  EXPECT_EQ(fading, 1) << "the music begins to fade in the same frame";
  ASSERT_GT(picture2, 101);
  // Set-up, 60 + 60 + 180 + 60 frames of the fader and its done frame, the ending frame.
  EXPECT_EQ(picture3 - picture2, 363);
  EXPECT_EQ(left - picture3, 363 + 1) << "and the frame that ends the screen";
  EXPECT_EQ(Scene_step, 20) << "the game over screen follows";
  EXPECT_EQ(slot2, 9) << "the first picture's pieces";
  EXPECT_EQ(slot3, 15) << "the second picture shows the roll's own block in slot 15";
}

TEST_F(EndScreensTest, TheSpeedUpRunsFourStepsAFrame) {
  struct Case {
    uint8_t language;
    int port;
    uint32_t held;
    int steps;
  };
  for (const Case& c :
       {Case{0, 0, 0x20, 4}, Case{0, 1, 0x20, 4}, Case{0, 0, 0x40, 1}, Case{3, 1, 0x40, 4}, Case{3, 0, 0x20, 1}}) {
    SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.held));
    int32_t counter = -1;
    float upper = 0, lower = 0, wrapped = 0;
    std::vector<float> lefts[2];
    run(19, 200, [&](int f) {
      Game_Work.language = c.language;
      Port_input[c.port].held = c.held;
      const MENU_SPRITE* l = Staff_roll_list;
      if (f == 0) counter = Staff_roll.counter, upper = l[8].left, lower = l[12].left;
      if (f == 10) {
        EXPECT_EQ(Staff_roll.counter, counter - 10 * c.steps);
        EXPECT_FLOAT_EQ(l[8].left, upper - 5.0f * c.steps) << "half a pixel a step to the left";
        EXPECT_FLOAT_EQ(l[12].left, lower + 5.0f * c.steps);
      }
      if (f == 199) {
        wrapped = l[8].left - l[11].left;
        for (int band = 0; band < 2; ++band)
          for (int t = 0; t < 4; ++t) lefts[band].push_back(l[8 + 4 * band + t].left);
      }
      return true;
    });
    Port_input[c.port].held = 0;
    // After 199 frames, up to 796 steps: tiles that left the screen were put
    // behind their chained tile, so each band is still a seamless row.
    for (std::vector<float>& band : lefts) {
      std::sort(band.begin(), band.end());
      for (int t = 1; t < 4; ++t) EXPECT_FLOAT_EQ(band[t] - band[t - 1], 256);
    }
    if (c.steps == 4) {
      EXPECT_GT(wrapped, 0) << "tile 8 has been put behind tile 11";
    }
  }
}

// The demo disc's schedule: gaps of 3584 in all, 192 before the first
// credit's successor, 56 between the others. The speed is 3584 / 7360 a
// step; the first credit starts 64 steps in, the last after 57 x 56 pixels
// more, and the credits still rise when the counter runs out.
TEST_F(EndScreensTest, TheCreditsComeAtTheScheduleSpeed) {
  int first = -1, last = -1, activeAtEnd = -1;
  run(19, 8000, [&](int f) {
    if (first < 0 && Staff_roll.next == 1) first = f;
    if (last < 0 && Staff_roll.next == kRollCredits) last = f;
    if (Staff_roll.state == 2) {
      activeAtEnd = 0;
      for (const ROLL_SLOT& slot : Staff_roll.slots) activeAtEnd += slot.active;
      return false;
    }
    return true;
  });
  EXPECT_FLOAT_EQ(Staff_roll.speed, 3584 / 7360.0f);
  EXPECT_NEAR(first, 64, 1) << "frame 0 sets up; one step a frame after it";
  EXPECT_NEAR(last, 64 + 57 * 56 * 7360 / 3584.0, 2);
  EXPECT_GT(activeAtEnd, 0);
}

// Credits 8 pixels apart rise slower than they start: the 17th and those
// due after it find the 16 slots busy and are skipped, until the first
// credit has left the screen and the next one due takes its slot.
TEST_F(EndScreensTest, ADueCreditIsSkippedWhileSixteenAreBusy) {
  std::string credits = "[Roll_Credit_Table]\n56 192\n";
  for (int n = 1; n < 58; ++n) credits += std::to_string(56 + n % 8) + (n <= 24 ? " 8\n" : " 100\n");
  credits += "0 0\n";
  const size_t from = data.screens.find("[Roll_Credit_Table]"), to = data.screens.find("[Roll_Chain_Table]");
  data.screens.replace(from, to - from, credits);
  int skipped = 0, reused = -1;
  int32_t reusedSlot = -1;
  run(19, 600, [&](int f) {
    static int next = 0, active = 0;
    if (f == 0) next = active = 0;
    Port_input[0].held = 0x20;
    int nowActive = 0;
    for (const ROLL_SLOT& s : Staff_roll.slots) nowActive += s.active;
    if (Staff_roll.next > next && nowActive == 16 && active == 16) skipped += Staff_roll.next - next;
    if (reused < 0 && Staff_roll.next == 29) {
      reused = Staff_roll.slots[0].active;
      reusedSlot = Staff_roll_list[kRollFirstSlotEntry].slot;
    }
    next = Staff_roll.next, active = nowActive;
    return reused < 0;
  });
  EXPECT_EQ(skipped, 12) << "records 16-27 are due while the slots are busy";
  EXPECT_EQ(reused, 1) << "record 28 is started";
  EXPECT_EQ(reusedSlot, 22 + 28 % 8) << "in slot 0, the first freed";
}

}  // namespace

// The mission banners and their letters.
#include "game/screen/banner.h"

#include "game/core/hooks.h"
#include "game/data/banner_data.h"
#include "game/screen/screen_hooks.h"
#include "game/screen/stage_bonus.h"
#include "game/world/spawn.h"
#include "tests/game/screen/result_fixture.h"

namespace result_test {
namespace {

// Complete row 0: "MI*" over "CO!"; complete row 4 the three FINAL lines;
// the other rows one letter.
std::string letterLists() {
  // Each entry gives the banner, the row, the letter, its line (0 or 1) and its resting point;
  // letters are made in the order of their entries.
  std::string t =
      "[Banner_Letter_Table]\n"
      "complete 0 M 0 80 168\ncomplete 0 I 0 104 168\ncomplete 0 * 0 248 168\n"
      "complete 0 C 1 66 120\ncomplete 0 O 1 90 120\ncomplete 0 ! 1 258 120\n"
      "complete 4 F 0 112 184\ncomplete 4 M 1 88 152\ncomplete 4 C 1 66 104\n";
  // The load refuses a banner row without letters, so rows that are not drawn here need one too.
  // Row 1 holds the digit alone for the mission 2 check.
  for (int row : {1, 2, 3}) t += "complete " + std::to_string(row) + " * 0 160 128\n";
  for (int row = 0; row < 6; ++row) t += "start " + std::to_string(row) + " S 0 100 120\n";
  return t;
}

class BannerTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    install(letterLists());
  }
  // The word is row + 1, so 1 asks for row 0 and 0 for no row. It must be stored before the first
  // pass, in which the banner settles whether it shows.
  static TASK* banner(TaskFn fn, uint16_t word) {
    TASK* t = Task_make_child(&Object_Parent, fn, 48, "banner");
    *Task_work<uint16_t>(t) = word;
    return t;
  }
};

TEST_F(BannerTest, NothingShowsOutsideAStartedGameOrForARowTheBannerHasNot) {
  struct Case {
    TaskFn fn;
    uint16_t word;
    uint8_t phase;
    bool shows;
  } const cases[] = {
      {Mission_Complete_Task, 1, 2, true},  {Mission_Complete_Task, 1, 1, false},
      {Mission_Complete_Task, 1, 0, false}, {Mission_Complete_Task, 0, 2, false},
      {Mission_Complete_Task, 5, 2, true},  {Mission_Complete_Task, 6, 2, false},
      {Mission_Start_Task, 6, 2, true},     {Mission_Start_Task, 7, 2, false},
      {Mission_Start_Task, 0, 2, false},    {Mission_Start_Task, 0xFFFF, 2, false},
  };
  // Both ends of each range are tried: the complete banner has rows 0-4, so words 1 and 5 show but
  // 0 and 6 do not; the start banner has one row more, so 6 shows and 7 does not.
  for (const Case& c : cases) {
    freshRing();
    Play_phase = c.phase;
    TASK* t = banner(c.fn, c.word);
    runPass();
    EXPECT_EQ(Task_alive(t) != 0, c.shows) << "word " << c.word << " phase " << int(c.phase);
    EXPECT_EQ(!childrenOf(t).empty() && Task_alive(t), c.shows) << "word " << c.word;
  }
}

// Row 0's six letters come in frames 1, 2, 4, 6, 8 and 10. The hold then lasts 48 frames and the
// blinking 32, and the scatter runs until no letter is left; message[1] tells which of these the
// banner is in.
TEST_F(BannerTest, LettersComeOnTwoFramesInARowThenEverySecondThenHoldBlinkAndScatter) {
  TASK* t = banner(Mission_Complete_Task, 1);
  std::vector<size_t> made;
  for (int f = 0; f < 9; ++f) {
    runPass();
    made.push_back(childrenOf(t).size());
  }
  EXPECT_EQ(made, (std::vector<size_t>{1, 2, 2, 3, 3, 4, 4, 5, 5}));
  runPass();
  ASSERT_EQ(childrenOf(t).size(), 6u) << "the last letter; the hold starts";
  // Each letter its own priority, in the order made; the digit drawn as 178.
  std::vector<TASK*> letters = childrenOf(t);
  // childrenOf gives the newest first: letters[0], the sixth made, has priority 5 and letters[5],
  // the first M, has 0.
  for (size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(letters[i]->drawPriority, int(letters.size() - 1 - i));
  EXPECT_EQ(t->message[1], kMojiFlyIn);
  for (int f = 0; f < 47; ++f) runPass();
  EXPECT_EQ(t->message[1], kMojiFlyIn);
  runPass();
  EXPECT_EQ(t->message[1], kMojiBlink) << "48 frames after the last letter";

  // Blinking: hidden 4 frames in every 16 (bits 2 and 3 of the banner's
  // timer, 32 in the first frame down to 1).
  std::string shown(Task_work<MOJI_WORK>(letters[0])->shown ? "x" : ".");
  for (int f = 0; f < 31; ++f) {
    runPass();
    shown += Task_work<MOJI_WORK>(letters[0])->shown ? 'x' : '.';
  }
  // A letter is hidden while both bits are set. The first sample, at 32, has neither and shows; 31
  // to 28 hide it, 27 to 16 show it, 15 to 12 hide it and 11 to 1 show it.
  EXPECT_EQ(shown, "x....xxxxxxxxxxxx....xxxxxxxxxxx");
  EXPECT_EQ(t->message[1], kMojiBlink);
  runPass();
  EXPECT_EQ(t->message[1], kMojiScatter);
  int frames = 0;
  while (Task_alive(t) && frames < 200) {
    runPass();
    ++frames;
  }
  EXPECT_FALSE(Task_alive(t)) << "every letter leaves and the banner ends";
  EXPECT_TRUE(childrenOf(t).empty());
}

}  // namespace
}  // namespace result_test

namespace result_test {
namespace {

// The zooms fit 256 times the cosine of the spin, a turn being 0x10000. 24 * 256 is 33.75 degrees
// and gives 213; 100 * 256 is about 140.6 degrees, where the cosine gives -198, and the back shows
// 1 + 198 = 199.
TEST(MojiMotion, SpinShowsZoomSideAndBrightnessByTheFormulas) {
  struct Case {
    int32_t spin;
    int16_t zoomX;
    bool back;
    int brightness;
  } const cases[] = {
      {0x10000, 256, false, 0},     // a whole turn: square on, no light
      {24 * 256, 213, false, 30},   // the highlight's peak (16) on c / 16 = 14
      {23 * 256, 216, false, 28},   // one step off the peak: 14 on 14
      {16 * 256, 237, false, 16},   // eight steps off: 5 on 11
      {100 * 256, 199, true, -32},  // the back half-turn: 1 - s, 16 less
      {64 * 256, 1, true, -16},     // edge on: s = 0 counts as the back
      {0, 256, false, 0},           // at rest
  };
  for (const Case& c : cases) {
    const MOJI_LOOK look = Moji_look(c.spin);
    EXPECT_EQ(look.zoomX, c.zoomX) << "spin " << c.spin;
    EXPECT_EQ(look.back, c.back) << "spin " << c.spin;
    EXPECT_EQ(look.brightness, c.brightness) << "spin " << c.spin;
  }
}

TEST(MojiMotion, SteeringHalvesTowardsAnEighthOfTheWayAndScatterLeavesTheCentre) {
  EXPECT_EQ(Moji_steer(0, 0, 80 << 16), 5 << 16);
  EXPECT_EQ(Moji_steer(2 << 16, 0, 80 << 16), 6 << 16) << "half of 10 - 2 on 2";
  EXPECT_EQ(Moji_steer(0, 0, 24), 2) << "an odd remainder goes upward";
  EXPECT_EQ(Moji_steer(0, 0, -24), -1);
  // The way is 168 - 272 = -104 and its eighth -13. Half the change from -16 to -13 is 1.5, so the
  // new speed is -14.5 pixels a frame.
  EXPECT_EQ(Moji_steer(-16 << 16, 272 << 16, 168 << 16), -(16 << 16) + ((-13 + 16) << 15));
  EXPECT_EQ(Moji_scatter_x(240 << 16), 10 << 16);
  EXPECT_EQ(Moji_scatter_x(80 << 16), -(10 << 16));
  EXPECT_EQ(Moji_scatter_y(128 << 16), 2 << 16) << "two pixels on, away from the centre";
  // Across, the speed is an eighth of the distance from x 160. Down the view the distance from y
  // 128 first grows by 16 on its own side: 96 gives (-32 - 16) / 8 = -6, and 200 below gives (72 +
  // 16) / 8 = 11.
  EXPECT_EQ(Moji_scatter_y(96 << 16), -(6 << 16));
  EXPECT_EQ(Moji_scatter_y(200 << 16), 11 << 16);
}

TEST_F(BannerTest, TheFinalRowSpellsThreeLinesAndTheDigitRowItsMission) {
  TASK* t = banner(Mission_Complete_Task, 5);
  // The three letters are out by the fourth frame and the hold lasts 48 more, so after 40 passes
  // they have had time to settle but neither blink nor scatter yet.
  for (int f = 0; f < 40; ++f) runPass();
  std::vector<TASK*> letters = childrenOf(t);
  ASSERT_EQ(letters.size(), 3u);
  const int16_t want[3][2] = {{66, 104}, {88, 152}, {112, 184}};  // newest first
  for (int i = 0; i < 3; ++i) {
    const MOJI_WORK* m = Task_work<MOJI_WORK>(letters[i]);
    EXPECT_NEAR(m->x / 65536.0, want[i][0], 1.0) << i;
    EXPECT_NEAR(m->y / 65536.0, want[i][1], 1.0) << i;
    EXPECT_LT(m->spin, 0x10000 / 64) << "the spin has died down";
  }

  freshRing();
  TASK* second = banner(Mission_Complete_Task, 2);
  runPass();
  ASSERT_EQ(childrenOf(second).size(), 1u);
  // The cell only marks the letter as the digit; the number comes from the row, 178 + 1 for word
  // 2.
  EXPECT_EQ(Task_work<MOJI_WORK>(childrenOf(second)[0])->cell, kBannerNumberCell);
  EXPECT_EQ(Task_work<MOJI_WORK>(childrenOf(second)[0])->numberCell, 179) << "mission 2's digit";
}

}  // namespace
}  // namespace result_test

namespace result_test {
namespace {

TEST(BannerLetterTable, TheLoadRefusesListsTheBannersCannotSpell) {
  struct Case {
    std::string extra;  // added to the fixture's lists
    std::string why;
  } const cases[] = {
      {"complete 5 * 0 160 128\n", "row 5 of the complete banner, which has rows 0-4"},
      {"start 6 * 0 160 128\n", "row 6 of the start banner, which has rows 0-5"},
      {"start 0 177 0 160 128\n", "cell 177: the letters are cells 178-197"},
      {"start 0 198 0 160 128\n", "cell 198"},
      {"start 0 S 2 160 128\n", "line 2"},
      {"start 0 S 0 321 128\n", "resting point (321, 128) lies off the view"},
      {"start 0 S 0 10 -1\n", "lies off the view"},
  };
  for (const Case& c : cases) {
    kz6test::ProgDataFixture f;
    // The extra line has to follow the banner lists directly, because the prisoner tables come
    // next and it would no longer be read as a letter entry after them.
    f.results = kz6test::bannerTablesText() + c.extra + kz6test::prisonerTablesText() + kz6test::rankTextsText();
    EXPECT_NE(f.install().find(c.why), std::string::npos) << c.extra << f.install();
  }
  kz6test::ProgDataFixture missing;
  missing.results =
      "[Banner_Letter_Table]\ncomplete 0 * 0 160 128\n" + kz6test::prisonerTablesText() + kz6test::rankTextsText();
  EXPECT_NE(missing.install().find("row 1 of the complete banner has no letters"), std::string::npos);
  // There is no fixture here to tear down, so the program data is emptied by hand.
  Prog_data().clear();
}

}  // namespace
}  // namespace result_test

namespace result_test {
namespace {

TEST_F(ResultTest, TheScreensFillTheBannerAndResultSlotsAndEnemyIdD8) {
  EXPECT_EQ(hook::Mission_Complete_Task(), nullptr);
  Screen_hooks_install();
  EXPECT_EQ(hook::Mission_Complete_Task(), &Mission_Complete_Task);
  EXPECT_EQ(hook::STAGE_BONUS_TASK(), &STAGE_BONUS_TASK);
  EXPECT_EQ(Enemy_task_of(kBannerStartEnemyId), &Mission_Start_Task);

  // The spawn script's banner: row + 1 in the first work word.
  TASK* t = Task_make_child(&Object_Parent, Enemy_task_of(kBannerStartEnemyId), 0, "*(eidP + eid)");
  *Task_work<uint16_t>(t) = 1;
  runPass();
  EXPECT_EQ(childrenOf(t).size(), 1u) << "the start banner's first letter";
  Core_hooks_reset();
}

}  // namespace
}  // namespace result_test

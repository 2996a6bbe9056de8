// The Ogroa (ids 0x7a, 0x7b) in rooms drawn for it under a camera at (1000,
// 0): its facing at spawn, the ceiling found, missed and sloped, the crawl
// along a sloped ceiling, the turn at 16 and 17 px behind, the bubble bursts
// of the level table (and the single bubble's animation), the bubbles' drift
// and growth, the eye that falls on a player below, the leap across that
// turns over in mid-air, the death's blink, and the gold one's item on every
// frame it is hit and its score when killed.
#include "game/core/random.h"
#include "game/world/obj_move.h"
#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000;
constexpr int kCeilingRow = 15;  // cells 120-128 px

class OgroaTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, 0);
  }
  // The floor (its top at 8) and, when given, a ceiling whose underside is
  // at 8 * row px, from x = 0 to 3,200; `shape` is its cells' code.
  static void floorAndCeiling(int row = kCeilingRow, uint8_t shape = 93) {
    world_test::setLayerCells(0, 0, 0, 400, row + 1, [row, shape](int, int r) -> uint16_t {
      if (r == 0) return 5;
      if (r == row) return static_cast<uint16_t>((shape - 88) & 0xFF);
      return 0;
    });
  }
  TASK* spawnOgroa(int16_t x, int16_t y, std::initializer_list<int16_t> words, uint16_t id = 0x7a) {
    return spawnId(id, x, y, words);
  }
};

TEST_F(OgroaTest, FacesRightInTheViewsLeftHalfAndFindsItsCeilingOrKeepsToTheFloor) {
  struct Row {
    const char* what;
    int16_t sx;
    int16_t surface;
    bool ceiling;
    bool facesRight;
    int16_t surfaceAfter;
    int16_t y;  // where it stands: feet on the floor, or clinging under the ceiling
  };
  const Row rows[] = {
      {"floor, left half", 159, 0, true, true, 0, 8},
      {"floor, right half", 160, 0, true, false, 0, 8},
      {"ceiling above it", 200, 1, true, false, 1, 120},
      {"no ceiling within the view: a floor Ogroa", 200, 1, false, false, 0, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.ceiling)
      floorAndCeiling();
    else
      world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 5; });
    TASK* t = spawnOgroa(static_cast<int16_t>(kCamX + r.sx), 60, {0, 24, 24, r.surface, 0});
    step();
    EXPECT_EQ(alien::facesRight(t), r.facesRight);
    EXPECT_EQ(ogroa(t)->surface, r.surfaceAfter);
    EXPECT_NEAR(my(t), r.y, 1);
    if (r.surfaceAfter == 1) {
      EXPECT_EQ(ogroa(t)->surfaceAngle, 192) << "a level ceiling faces down";
    }
    Task_kill(t);
    run(1);
  }
}

TEST_F(OgroaTest, OnASlopedCeilingItTakesTheSlopesAngleAndCrawlsAlongItClinging) {
  // A 45-degree ceiling falling to the right over columns 140-159 (shape 62
  // cells stepping down a row a column, solid above), level on either side.
  world_test::setLayerCells(0, 0, 0, 400, 31, [](int c, int r) -> uint16_t {
    if (r == 0) return 5;
    const int under = c < 140 ? 26 : c < 160 ? 26 - (c - 140) / 1 : 6;
    if (c >= 140 && c < 160 && r == under) return (62 - 88) & 0xFF;
    return r > under || (c >= 160 && r == under) ? 5 : 0;
  });
  playerAt(0, kCamX + 20, 8);
  TASK* t = spawnOgroa(kCamX + 200, 60, {0, 9999, 9999, 1, 0});
  step();
  ASSERT_EQ(ogroa(t)->surface, 1);
  const uint8_t angle = ogroa(t)->surfaceAngle;
  EXPECT_NE(angle, 192) << "a sloped ceiling's own angle";
  ASSERT_TRUE(until(t, "Ogroa_ceiling_crawl", 200));
  const int16_t x0 = mx(t), y0 = my(t);
  run(30);
  EXPECT_EQ(state(t), "Ogroa_ceiling_crawl") << "it still clings";
  EXPECT_LT(mx(t), x0) << "towards its target on the left";
  EXPECT_NE(my(t), y0) << "along the slope, not level";
}

TEST_F(OgroaTest, TurnsForATargetMoreThanSixteenPixelsBehind) {
  for (int behind : {16, 17}) {
    SCOPED_TRACE(behind);
    TASK* t = spawnOgroa(kCamX + 200, 8, {0, 9999, 9999, 0, 2});
    step();
    ASSERT_FALSE(alien::facesRight(t));
    // Left-facing: behind is to the right.
    playerAt(0, static_cast<int16_t>(kCamX + 200 + behind), 8);
    const std::vector<std::string> seen = states(t, 40);
    EXPECT_EQ(has(seen, "Ogroa_turn"), behind == 17) << joined(seen);
    Task_kill(t);
    playerOut(0);
    run(1);
  }
}

TEST_F(OgroaTest, ABubbleBurstHasTheLevelTablesCountOrTheSingleBubblesAnimation) {
  // Difficulty 3 (the demonstration's), one player: 3 3 4 4 5 by column.
  struct Row {
    uint8_t column;
    int bubbles;
  };
  for (const Row& r : {Row{0, 3}, Row{2, 4}, Row{4, 5}}) {
    SCOPED_TRACE(r.column);
    playerAt(0, kCamX + 120, 8);
    TASK* t = spawnOgroa(kCamX + 200, 8, {0, 4, 9999, 0, 2});
    t->levelColumn = r.column;
    const int before = madeCount("Ogroa_Bubble_Task");
    ASSERT_TRUE(entered(t, "Ogroa_bubbles", 100));
    EXPECT_EQ(t->animeLink->number, 21u);
    ASSERT_TRUE(until(t, "Ogroa_look", 100));
    EXPECT_EQ(madeCount("Ogroa_Bubble_Task") - before, r.bubbles);
    Task_kill(t);
    playerOut(0);
    for (TASK* b : live("Ogroa_Bubble_Task")) Task_kill(b);
    run(1);
  }
  // A burst of one bubble plays the single bubble's animation.
  playerAt(0, kCamX + 120, 8);
  TASK* t = spawnOgroa(kCamX + 200, 8, {0, 4, 9999, 0, 2});
  step();
  ogroa(t)->bubblesPerBurst = 1;
  const int before = madeCount("Ogroa_Bubble_Task");
  ASSERT_TRUE(entered(t, "Ogroa_bubbles", 100));
  EXPECT_EQ(t->animeLink->number, 20u);
  ASSERT_TRUE(until(t, "Ogroa_look", 100));
  EXPECT_EQ(madeCount("Ogroa_Bubble_Task") - before, 1);
}

TEST_F(OgroaTest, ABubbleGrowsToFullSizeIn16FramesAndDriftsBackTowardsItsStartHeight) {
  TASK* b = Task_make(&Object_Parent, Ogroa_Bubble_Task, 0, "Ogroa_Bubble_Task");
  Pos_init(b->posLink, &Map_frame, kCamX + 160, 60);
  step();
  const int32_t start = ogroa(b)->bubbleStartY;
  EXPECT_EQ(b->zoomByteX, 128) << "its first frame sets it up";
  run(14);
  EXPECT_EQ(b->zoomByteX, 240);
  step();
  EXPECT_EQ(b->zoomByteX, 255) << "full size on its 16th frame";
  // A new heading whenever the rise dies down: slightly down above the start
  // height, slightly up below it.
  int newHeadings = 0;
  uint8_t last = ogroa(b)->heading;
  for (int f = 0; f < 120 && alive(Task_ref(b)); ++f) {
    step();
    if (!alive(Task_ref(b)) || ogroa(b)->heading == last) continue;
    const bool above = b->posLink->absY >= start;
    last = ogroa(b)->heading;
    ++newHeadings;
    if (above)
      EXPECT_GE(last, 250);
    else
      EXPECT_TRUE(last >= 1 && last <= 6) << int{last};
  }
  EXPECT_GT(newHeadings, 1);
}

TEST_F(OgroaTest, FromTheCeilingItDropsAnEyeOnAPlayerBelowWhichSplashesOnTheFloor) {
  floorAndCeiling();
  playerAt(0, kCamX + 196, 8);
  TASK* t = spawnOgroa(kCamX + 200, 60, {0, 6, 9999, 1, 2});
  ASSERT_TRUE(until(t, "Ogroa_eye_drop", 60));
  ASSERT_TRUE(until(t, "Ogroa_look", 60));
  ASSERT_EQ(madeCount("Ogroa_Eye_Task"), 1);
  std::vector<TASK*> eyes = live("Ogroa_Eye_Task");
  ASSERT_EQ(eyes.size(), 1u);
  TASK* eye = eyes[0];
  EXPECT_LT(my(eye), 80) << "made 40 px below the Ogroa, it falls";
  playerOut(0);
  EXPECT_TRUE(until(eye, "Ogroa_eye_splash", 80)) << "it falls to the floor";
  EXPECT_LE(my(eye), 16);
}

TEST_F(OgroaTest, ALeapAcrossThatFallsShortTurnsOverInMidAirAndLandsOnTheCeiling) {
  // A ceiling 200 px up: the leap's rise of 8.625 px a frame dies down first.
  floorAndCeiling(26);
  playerAt(0, kCamX + 100, 8);
  TASK* t = spawnOgroa(kCamX + 200, 8, {0, 9999, 9999, 0, 1});
  step();
  // Every random draw comes up 0: no hop first, then the leap.
  int tried = 0;
  while (state(t) != "Ogroa_leap_across" && tried++ < 200) {
    listRand({2, 0, 2, 0, 2, 0});
    step();
  }
  ASSERT_EQ(state(t), "Ogroa_leap_across");
  std::vector<std::string> seen;
  for (int f = 0; f < 200 && state(t) != "Ogroa_landing"; ++f) {
    step();
    if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"Ogroa_leap_across", "Ogroa_turn_over", "Ogroa_turned_over", "Ogroa_landing"}));
  EXPECT_EQ(ogroa(t)->surface, 1);
  EXPECT_EQ(ogroa(t)->turnedOver, 0);
  EXPECT_NEAR(my(t), 208, 1) << "clinging under the ceiling";
}

TEST_F(OgroaTest, KilledItIsFlungFromTheShotAndBlinksSevenFramesAfterItsAnimationSaysSo) {
  TASK* t = spawnOgroa(kCamX + 200, 8, {0, 9999, 9999, 0, 2});
  step();
  killAt(t);
  ASSERT_TRUE(entered(t, "Ogroa_death", 10));
  EXPECT_GT(t->posLink->vx, 0) << "the attacker at its left: pushed right";
  const std::vector<int> s = sounds();
  EXPECT_NE(std::find(s.begin(), s.end(), 62), s.end());
  // The death animation sets the count on its fourth frame; then 7 blinking
  // frames.
  const TaskRef r = Task_ref(t);
  int blinking = 0;
  for (int f = 0; f < 40 && alive(r); ++f) {
    step();
    if (alive(r) && (t->drawFlags2 & kBlink)) ++blinking;
  }
  EXPECT_FALSE(alive(r));
  EXPECT_EQ(blinking, 7);
}

TEST_F(OgroaTest, TheGoldOneDropsAnItemOnEveryFrameItIsHitAndPaysScoreFiveWhenKilled) {
  seed(7);
  TASK* t = spawnOgroa(kCamX + 200, 8, {0, 0, 0, 0}, 0x7b);
  // Its first frame decides before any animation has given it a damage box.
  run(2);
  // Hits of 10 a frame for three frames, from player 2.
  TASK* a = attacker(mx(t), my(t), {-400, -400, 800, 800}, 1, 10, 2, 1, 2);
  run(3);
  Task_kill(a);
  run(2);
  const std::vector<enemy::EnemyEvent> items = events(enemy::EnemyEvent::kItem);
  ASSERT_EQ(items.size(), 3u);
  for (const enemy::EnemyEvent& e : items) {
    EXPECT_EQ(e.words[0], 27);
    EXPECT_EQ(e.words[6], 0xFFFF);
  }
  EXPECT_TRUE(events(enemy::EnemyEvent::kAward).empty());
  killAt(t, 1, 2);
  run(3);
  const std::vector<enemy::EnemyEvent> awards = events(enemy::EnemyEvent::kAward);
  ASSERT_EQ(awards.size(), 1u);
  EXPECT_EQ(awards[0].a, 2) << "player 2's";
  EXPECT_EQ(awards[0].b, 5);
}

}  // namespace
}  // namespace alien_test

// Random numbers against vectors computed apart from the program
// (rand_vectors.py beside this file), and the scores.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/game_work.h"
#include "game/core/random.h"
#include "game/core/score.h"
#include "tests/game/core/core_fixture.h"

namespace {

using core_test::CoreTest;

// Draws are counted from 0: first holds 0 to 11, and late looks again far into the sequence, where
// an error the first twelve draws don't show can come out.
struct Vector {
  uint16_t seed;
  uint16_t first[12];
  uint16_t late[4];  // draws 100 to 103
};
// Printed by rand_vectors.py.
const Vector kVectors[] = {
    {0,
     {54217, 21503, 25261, 61032, 49045, 64352, 39570, 58292, 8102, 35655, 5393, 35239},
     {12192, 20551, 29067, 59625}},
    {1,
     {13041, 21987, 28558, 19711, 17199, 22256, 29482, 43529, 19262, 41213, 9444, 33780},
     {53793, 1852, 24081, 40651}},
    {2,
     {30297, 22472, 34111, 407, 62976, 42250, 38752, 50053, 41104, 11569, 41622, 50585},
     {5607, 59111, 49990, 25802}},
    {5,
     {20357, 23926, 61412, 59571, 6274, 31207, 34178, 50542, 12329, 58906, 21850, 26499},
     {12683, 30060, 27484, 30885}},
    {65535,
     {2788, 21018, 23395, 54398, 39148, 42307, 18739, 60951, 39120, 0, 17012, 30945},
     {62788, 61360, 10282, 24955}},
};

// Seeds the table with seed s: 0 directly, others through the seed counter.
void seedWith(uint16_t s) {
  if (s == 0) {
    Rand_init(0);
    return;
  }
  // A nonzero argument moves the counter on by one and seeds from the result, so it is set one
  // short: for 65535 it holds 65534 before Rand_init(1).
  Game_Work.randSeed = static_cast<uint16_t>(s - 1);
  Rand_init(1);
}

TEST(Random, DrawsMatchTheIndependentVectors) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.seed);
    seedWith(v.seed);
    std::vector<uint16_t> draws;
    // The count is tied to late: 104 draws leave indices 100 to 103 as the last four, up to
    // draws.end().
    for (int i = 0; i < 104; ++i) draws.push_back(Rand_get());
    EXPECT_EQ(std::vector<uint16_t>(draws.begin(), draws.begin() + 12), std::vector<uint16_t>(v.first, v.first + 12));
    EXPECT_EQ(std::vector<uint16_t>(draws.begin() + 100, draws.end()), std::vector<uint16_t>(v.late, v.late + 4));
  }
}

TEST(Random, ZeroSeedsAlikeAndOtherSeedsAdvance) {
  Rand_init(0);
  const uint16_t a = Rand_get();
  Rand_init(0);
  EXPECT_EQ(Rand_get(), a);
  // From 0, two nonzero seedings leave the counter at 2, so the same argument 5 gives different
  // first draws, while 0 starts the same sequence again.
  Game_Work.randSeed = 0;
  Rand_init(5);
  const uint16_t b = Rand_get();
  Rand_init(5);
  EXPECT_NE(Rand_get(), b);
  EXPECT_EQ(Game_Work.randSeed, 2);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(Rand_range(1), 0);
  for (int i = 0; i < 200; ++i) EXPECT_LT(Rand_range(7), 7);
}

std::vector<uint8_t> bcd(std::initializer_list<uint8_t> bytes) { return bytes; }

// A score is five bytes of packed decimal digits, lowest pair first, the ninth digit in the low
// nibble of byte 4. The value added is packed too, so 0x12345678 means 12345678: 300000050 +
// 12345678 = 312345728, stored as 28 57 34 12 03. The sum 990000000 + 20000001 has ten digits and
// is held at 999999999.
TEST(Score, AdditionsCarryAndSaturateAtNineNines) {
  struct Case {
    const char* what;
    std::vector<uint8_t> before;
    uint32_t value;
    std::vector<uint8_t> after;
  } cases[] = {
      {"a carry through every digit", bcd({0x99, 0x99, 0x99, 0x99, 0x00}), 1, bcd({0x00, 0x00, 0x00, 0x00, 0x01})},
      {"the highest digit kept", bcd({0x50, 0x00, 0x00, 0x00, 0x03}), 0x12345678, bcd({0x28, 0x57, 0x34, 0x12, 0x03})},
      {"nine nines plus one stays", bcd({0x99, 0x99, 0x99, 0x99, 0x09}), 1, bcd({0x99, 0x99, 0x99, 0x99, 0x09})},
      {"a sum past nine nines", bcd({0x00, 0x00, 0x00, 0x90, 0x09}), 0x20000001, bcd({0x99, 0x99, 0x99, 0x99, 0x09})},
      {"a stray high nibble of byte 4 cleared", bcd({0x01, 0x00, 0x00, 0x00, 0x52}), 1,
       bcd({0x02, 0x00, 0x00, 0x00, 0x02})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> score = c.before;
    Score_add_bcd(c.value, score.data());
    EXPECT_EQ(score, c.after);
  }
}

TEST_F(CoreTest, ScoresGoToThePlayersInTheMask) {
  Score_clear(0);
  Score_clear(1);
  // Bit 0 of the mask is player 1 and bit 1 player 2: 3 gives 250 to both, and mask 2 adds 5 to
  // the second score alone.
  Score_add(0x250, 3);
  Score_add(0x5, 2);
  EXPECT_EQ(Game_Work.score[0][0], 0x50);
  EXPECT_EQ(Game_Work.score[0][1], 0x02);
  EXPECT_EQ(Game_Work.score[1][0], 0x55);
  // Score_clear takes an index, not a mask: 7 clears the second score and leaves the first, which
  // a mask with bit 0 set would have cleared.
  Score_clear(7);
  EXPECT_EQ(Game_Work.score[1][0], 0);
  EXPECT_EQ(Game_Work.score[0][0], 0x50);
}

struct Spray {
  std::vector<std::pair<int32_t, int32_t>> velocities;
  int32_t x = 0, y = 0;
  int popups = 0;
};
// At file scope because the hooks capture nothing: they note their calls in gSpray and answer from
// gGauge and gTimer.
Spray gSpray;
uint16_t gGauge = 0, gTimer = 0;

// A gauge of 0x4000 and a victim without hit points multiply the award: 10 times 16 is 160, so
// byte 0 is 0x60 and byte 1 is 0x01. Otherwise the plain 0x10 arrives and no item is made.
TEST_F(CoreTest, KillWithAFullGaugeScoresSixteenTimesAndSpraysItems) {
  gCoreHooks.Player_gauge = [](int) { return gGauge; };
  gCoreHooks.Player_gauge_timer = [](int) { return gTimer; };
  gCoreHooks.Item_spray_make = [](TASK*, int32_t x, int32_t y, int32_t vx, int32_t vy) {
    gSpray.velocities.emplace_back(vx, vy);
    gSpray.x = x, gSpray.y = y;
    return &DummyTask;
  };
  gCoreHooks.Popup_text = [](const char*, int, int16_t*) {
    ++gSpray.popups;
    return &DummyTask;
  };
  TASK* victim = Task_make(&Object_Parent, core_test::noStep, 0, "victim");
  Pos_init(victim->posLink, nullptr, 100, 50);
  struct Case {
    uint16_t gauge, timer;
    int16_t hitPoints;
    size_t items;
    uint8_t scoreByte;  // byte 0 of player 1's score after 0x10 is awarded
  } cases[] = {
      {0x4000, 150, 0, 1, 0x60},                             // just filled: one item, from the middle
      {0x4000, 73, 0, 4, 0x60},                              // below 74: four items
      {0x4000, 36, 0, 4, 0x60},  {0x4000, 0, 0, 4, 0x60},    // below 37 still four: the cap
      {0x4000, 100, 0, 3, 0x60}, {0x3FFF, 150, 0, 0, 0x10},  // not full
      {0x4000, 150, 5, 0, 0x10},                             // the victim still has hit points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    gGauge = c.gauge, gTimer = c.timer;
    gSpray = Spray{};
    victim->hitPoints = c.hitPoints;
    Score_clear(0);
    Score_award(0x10, 1, 0, victim);
    EXPECT_EQ(Game_Work.score[0][0], c.scoreByte);
    EXPECT_EQ(Game_Work.score[0][1], c.items ? 0x01 : 0x00);
    ASSERT_EQ(gSpray.velocities.size(), c.items);
    if (c.items == 0) continue;
    EXPECT_EQ(gSpray.popups, 1);
    EXPECT_EQ(gSpray.x, 100 * 65536);
    EXPECT_EQ(gSpray.y, 66 * 65536);
    // Speeds are 16.16 fixed point. An odd count starts with the middle item, 0 sideways and 4.5
    // vertically; an even count has no middle one and starts beside it with 1.0 and 5.0.
    const std::pair<int32_t, int32_t> middle{0, 0x48000}, beside{0x10000, 0x50000};
    EXPECT_EQ(gSpray.velocities[0], c.items % 2 ? middle : beside);
  }
}

TEST_F(CoreTest, RankingNamesLoseTheirBlankMarksAndGetADefault) {
  uint8_t name[3] = {127, 'A', 127};
  Rank_name_fix(name);
  EXPECT_EQ(std::string(name, name + 3), " A ");
  TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "entry");
  Rank_name_default(t, name);
  EXPECT_EQ(std::string(name, name + 3), "QRB");
  // At 0 the default replaced the whole name, the A included; a nonzero value keeps what is there.
  t->work[23] = 1;
  uint8_t kept[3] = {'X', 'Y', 'Z'};
  Rank_name_default(t, kept);
  EXPECT_EQ(std::string(kept, kept + 3), "XYZ");
}

}  // namespace

// The helicopters' shared rules as tables: gun rounding (the tie and the
// wrap), the axis approach (never above its maximum, arrival only at distance
// 0 below the acceleration, a start above the maximum slowing by the
// acceleration), the 640-per-frame turn the shorter way, heading to body frame
// and facing, the tilt; and every difficulty table read through Level_value
// against the values the design prints, two-player columns included.
#include <cstdlib>

#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

TEST(Tk254Rules, GunRoundingTakesTheNearerMultipleTheUpperOnATieModulo256) {
  struct Case {
    uint8_t aim;
    uint16_t step;
    uint8_t gun;
  };
  const Case cases[] = {
      {250, 64, 0},   {224, 64, 0},   {223, 64, 192}, {0, 64, 0},     {31, 64, 0},  {32, 64, 64},
      {100, 32, 96},  {112, 32, 128}, {111, 32, 96},  {250, 16, 0},   {255, 16, 0}, {200, 16, 208},
      {199, 16, 192}, {192, 64, 192}, {160, 64, 192}, {159, 64, 128}, {8, 16, 16},  {7, 16, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tk254_gun_round(c.aim, c.step), c.gun) << "aim " << int{c.aim} << " step " << c.step;
}

TEST(Tk254Rules, AnAxisApproachStepsAsItsRuleSays) {
  struct Case {
    int32_t speed;  // 1/256 px per frame
    int16_t d;      // target minus position, whole pixels
    int16_t a, m;
    int32_t after;
    bool arrived;
  };
  const Case cases[] = {
      {200, 50, 16, 176, 176, false},     // above the maximum: slowed by a, capped
      {180, 50, 16, 176, 164, false},     // slowed by a alone
      {-300, -5, 16, 176, -176, false},   // the same on the way down
      {0, 0, 16, 176, 0, true},           // at rest on the target
      {15, 0, 16, 176, 0, true},          // below the acceleration on the target
      {16, 0, 16, 176, 32, false},        // not below it: no arrival, and no brake at 0
      {0, 1, 16, 176, 16, false},         // a pixel off: accelerates
      {0, 100, 16, 176, 16, false},       // accelerates towards it
      {170, 100, 16, 176, 176, false},    // up to the maximum, no further
      {160, 2, 16, 176, 144, false},      // near: brakes (2 < 160 x 11 >> 9 = 3)
      {160, 3, 16, 176, 176, false},      // far enough: still accelerates
      {-160, -40, 16, 176, -176, false},  // below the target no brake is tested
      {-32, 40, 16, 176, -16, false},     // moving away: turned back by a
  };
  for (const Case& c : cases) {
    int32_t v = c.speed << 8;
    // The position 1000 px, the camera 0: the target is 1000 + d.
    const bool arrived = Tk254_approach(v, 1000, 0, static_cast<int16_t>(1000 + c.d), c.a, c.m);
    EXPECT_EQ(v, c.after << 8) << "speed " << c.speed << " d " << c.d;
    EXPECT_EQ(arrived, c.arrived) << "speed " << c.speed << " d " << c.d;
  }
}

TEST(Tk254Rules, FlownFrameByFrameAnApproachArrivesOnceAtDistanceZeroNeverAboveItsMaximum) {
  struct Case {
    int16_t start, target, a, m;
  };
  // The vertical approach (16, 176) and the horizontal ones of the two
  // gunships' greatest speeds; from either side.
  const Case cases[] = {{0, 100, 16, 176},  {100, 0, 16, 176},   {0, 300, 40, 1280},
                        {300, 0, 40, 1280}, {10, 210, 34, 1088}, {500, 37, 48, 1536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.target));
    int32_t pos = Px(c.start), v = 0;
    int arrivals = 0, frames = 0;
    for (; frames < 2000 && arrivals == 0; ++frames) {
      const int16_t before = Int16of(pos);
      if (Tk254_approach(v, before, 0, c.target, c.a, c.m)) {
        ++arrivals;
        EXPECT_EQ(before, c.target) << "arrival only on the target";
        EXPECT_EQ(v, 0);
      }
      EXPECT_LE(std::abs(v >> 8), c.m) << "frame " << frames;
      pos = Add32(pos, v);
    }
    EXPECT_EQ(arrivals, 1) << "arrived within 2,000 frames";
  }
}

TEST(Tk254Rules, TheHeadingTurns640AFrameTheShorterWay) {
  struct Case {
    uint16_t heading;
    uint8_t angle;
    uint16_t after;
    bool arrived;
  };
  const Case cases[] = {
      {0x0000, 0, 0x0000, true},   {0x8000, 128, 0x8000, true},  {0x0000, 3, 0x0280, false},
      {0x0100, 0, 0x0000, true},   {0x0280, 0, 0x0000, false},   {0x0281, 0, 0x0001, false},
      {0xFF00, 2, 0x0180, false},  {0x0200, 254, 0xFF80, false}, {0xC000, 180, 0xBD80, false},
      {0xBD80, 192, 0xC000, true}, {0xBE00, 192, 0xC000, true},  {0x4000, 192, 0x4280, false},
  };
  for (const Case& c : cases) {
    uint16_t h = c.heading;
    EXPECT_EQ(Tk254_turn(h, c.angle), c.arrived) << std::hex << c.heading << " to " << int{c.angle};
    EXPECT_EQ(h, c.after) << std::hex << c.heading << " to " << int{c.angle};
  }
}

TEST(Tk254Rules, AHeadingGivesItsBodyFrameAndFacingAndASpeedItsTilt) {
  struct Frame {
    uint8_t angle, frame;
    bool right;
  };
  const Frame frames[] = {
      {192, 0, true},  {200, 1, true},  {224, 4, true},  {255, 7, true},  {0, 7, true},
      {128, 7, false}, {160, 4, false}, {184, 1, false}, {191, 0, false}, {64, 0, true},
      {32, 4, true},   {96, 4, false},  {1, 7, true},    {127, 7, false},
  };
  for (const Frame& f : frames) {
    bool right = false;
    EXPECT_EQ(Tk254_body_frame(static_cast<uint16_t>(f.angle << 8 | 0x7F), &right), f.frame) << int{f.angle};
    EXPECT_EQ(right, f.right) << int{f.angle};
  }
  struct Tilt {
    int32_t vx;
    int16_t max;
    uint8_t tilt;
  };
  const Tilt tilts[] = {{0, 1024, 192},          {1024 * 128, 1024, 224}, {-1024 * 128, 1024, 160},
                        {1024 * 256, 1024, 224}, {1024 * 64, 1024, 208},  {-1024 * 4, 1024, 191},
                        {-1024 * 3, 1024, 192},  {5000, 0, 192}};
  for (const Tilt& t : tilts) EXPECT_EQ(Tk254_tilt(t.vx, t.max), t.tilt) << t.vx;
}

std::vector<int> plus40(std::vector<int> v) {
  v[0] += 40;
  v[1] += 40;
  return v;
}
std::vector<int> column3(int value, std::vector<int> base) {
  base[3] = value;
  return base;
}

// The design's tables, keys 0, 2, 4 and 6 unless said otherwise (eight
// one-player columns, then the two-player columns where they differ).
std::vector<LevelRows> designTables() {
  const std::vector<int> k = {0, 2, 4, 6};
  std::vector<LevelRows> t;
  t.push_back({kTk254aHitPointsLevel,
               k,
               {cols({200, 200, 200, 200, 150}), cols({280, 280, 200, 300, 200}), cols({320, 320, 400, 400, 250}),
                cols({360, 360, 500, 500, 300})},
               {cols({280, 280, 250, 250, 200}), cols({320, 320, 350, 350, 250}), cols({360, 360, 450, 450, 300}),
                cols({400, 400, 550, 550, 350})}});
  const std::vector<std::vector<int>> hpB = {cols({200, 200, 100}), cols({240, 240, 200}), cols({280, 280, 300}),
                                             cols({320, 320, 400})};
  t.push_back({kTk254bHitPointsLevel, k, hpB, {plus40(hpB[0]), plus40(hpB[1]), plus40(hpB[2]), plus40(hpB[3])}});
  t.push_back({kTk254aHoverLevel,
               k,
               {cols({60, 60, 150, 120, 90}), cols({45, 30, 90, 45, 60}), cols({40, 30, 60, 45, 30}), cols({30})},
               {}});
  t.push_back({kTk254bHoverLevel,
               k,
               {cols({60, 60, 150, 120, 120}), cols({45, 30, 90, 60}), cols({40, 30, 60, 45}), cols({30})},
               {}});
  t.push_back({kTk254bHoldLevel, k, {cols({90, 60, 100}), cols({60, 45, 80}), cols({45, 30, 60}), cols({30})}, {}});
  t.push_back(
      {kTk254bPauseLevel, k, {cols({28, 20, 16}), cols({26, 18, 14}), cols({24, 16, 12}), cols({22, 16, 10})}, {}});
  t.push_back({kTk254BurstLevel, {0}, {cols({3, 3, 5, 3})}, {}});
  t.push_back({kTk254aIntervalLevel, {0}, {cols({2})}, {}});
  t.push_back({kTk254bIntervalLevel, {0}, {cols({14, 12, 2})}, {}});
  const std::vector<int> bulletA = {1024, 1152, 768, 512, 832, 832, 832, 832};
  t.push_back({kTk254aBulletLevel,
               k,
               {bulletA, column3(768, bulletA), column3(1024, bulletA), column3(1280, bulletA)},
               {column3(576, bulletA), column3(832, bulletA), column3(1088, bulletA), column3(1408, bulletA)}});
  t.push_back({kTk254bBulletLevel, {0}, {cols({800, 864, 768})}, {}});
  const auto bulletD = [](int v) { return std::vector<int>{1024, 1152, 768, v, v, v, v, v}; };
  t.push_back({kTk254dBulletLevel,
               k,
               {bulletD(512), bulletD(768), bulletD(1024), bulletD(1280)},
               {bulletD(576), bulletD(832), bulletD(1088), bulletD(1408)}});
  t.push_back(
      {kTk254aSpeedLevel, {0, 3}, {cols({1280, 1344, 768, 768, 1280}), cols({1536, 1600, 1024, 1024, 1536})}, {}});
  t.push_back({kTk254bSpeedLevel,
               {0, 3, 6},
               {cols({1088, 1216, 768}), cols({1152, 1216, 1024}), cols({1216, 1280, 1024})},
               {}});
  t.push_back({kTk254bMarginLevel, {0}, {cols({40})}, {}});
  const std::vector<std::vector<int>> hpC = {cols({240, 280, 100, 30}), cols({280, 320, 200}), cols({320, 360, 300}),
                                             cols({360, 400, 400})};
  std::vector<int> hpC0 = plus40(hpC[0]);
  for (int c = 3; c < 8; ++c) hpC0[c] = 100;
  t.push_back({kTk254cHitPointsLevel, k, hpC, {hpC0, plus40(hpC[1]), plus40(hpC[2]), plus40(hpC[3])}});
  t.push_back({kTk254cPauseLevel, k, {cols({10, 4, 10}), cols({10, 2, 10}), cols({10, 2, 10}), cols({10, 2, 10})}, {}});
  t.push_back(
      {kTk254cShotsLevel, k, {cols({8, 12, 6, 8}), cols({8, 16, 8}), cols({8, 18, 10, 8}), cols({8, 20, 12, 8})}, {}});
  t.push_back({kTk254cIntervalLevel, {0}, {cols({6, 7, 13, 6})}, {}});
  t.push_back({kTk254cBulletLevel, {0}, {cols({1024, 1024, 1280, 1024})}, {}});
  t.push_back({kTk254cLoopSpeedLevel, {0}, {cols({1024, 1024, 1280})}, {}});
  t.push_back({kTk254cLaunchLevel, {0}, {cols({15})}, {}});
  return t;
}

class Tk254LevelTest : public EnemyTest {};

TEST_F(Tk254LevelTest, EveryTableReadsTheDesignsValuesAtEveryDifficultyColumnAndPlayerCount) {
  TASK* t = mover(0, 0);
  expectLevelRows(t, designTables());
}

}  // namespace
}  // namespace enemy_test

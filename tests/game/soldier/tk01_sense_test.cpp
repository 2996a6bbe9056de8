// The common soldier's set-up, sensing, spot and action choice, and the level
// tables the demo disc carries for the soldiers.
#include <algorithm>
#include <array>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/render.h"
#include "game/data/level_ids.h"
#include "game/world/level.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

// The values by difficulty key (rows) and column (one player 0-7, two 8-15).
using Grid = std::array<std::array<uint16_t, 16>, 8>;

// Percentages indexed [difficulty][column]. The test compares them in 256ths, rounded down:
// kDelay[0][2] is 140, so the table must give 140 * 256 / 100 = 358.
const Grid kDelay = {{
    {130, 130, 140, 130, 130, 130, 130, 130, 130, 120, 130, 120, 120, 120, 120, 120},
    {120, 120, 130, 120, 120, 120, 120, 120, 120, 110, 120, 110, 110, 110, 110, 110},
    {100, 100, 110, 110, 110, 110, 110, 110, 100, 100, 105, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 90, 95, 95, 95, 95, 95, 95},
    {90, 90, 100, 95, 95, 95, 95, 95, 90, 80, 95, 90, 90, 90, 90, 90},
    {80, 80, 95, 90, 90, 90, 90, 90, 80, 70, 90, 90, 90, 90, 90, 90},
    {70, 70, 90, 80, 80, 80, 80, 80, 70, 60, 85, 80, 80, 80, 80, 80},
    {60, 60, 75, 70, 70, 70, 70, 70, 60, 50, 75, 70, 70, 70, 70, 70},
}};
// Laid out like kDelay but not a copy of it: at difficulty 0, column 10 is 135 here and 130 there,
// so the two must be edited separately.
const Grid kReload = {{
    {130, 130, 140, 120, 120, 120, 120, 120, 130, 120, 135, 120, 120, 120, 120, 120},
    {120, 120, 130, 120, 120, 120, 120, 120, 120, 110, 120, 110, 110, 110, 110, 110},
    {110, 110, 115, 110, 110, 110, 110, 110, 110, 100, 105, 100, 100, 100, 100, 100},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 90, 96, 95, 95, 95, 95, 95},
    {90, 90, 100, 95, 95, 95, 95, 95, 90, 80, 95, 90, 90, 90, 90, 90},
    {80, 80, 95, 85, 85, 85, 85, 85, 80, 70, 90, 85, 85, 85, 85, 85},
    {70, 70, 90, 80, 80, 80, 80, 80, 70, 60, 85, 80, 80, 80, 80, 80},
    {60, 60, 75, 70, 70, 70, 70, 70, 60, 50, 75, 70, 70, 70, 70, 70},
}};
// These percentages rise with difficulty, where the two delay grids fall. A 0 is a real entry and
// comes out as 0.
const Grid kLook = {{
    {0, 10, 40, 60, 60, 60, 60, 60, 0, 10, 50, 60, 60, 60, 60, 60},
    {10, 20, 50, 60, 60, 60, 60, 60, 10, 20, 50, 60, 60, 60, 60, 60},
    {20, 30, 60, 80, 80, 80, 80, 80, 20, 30, 60, 80, 80, 80, 80, 80},
    {30, 40, 60, 80, 80, 80, 80, 80, 30, 40, 70, 80, 80, 80, 80, 80},
    {40, 50, 70, 90, 90, 90, 90, 90, 40, 50, 70, 90, 90, 90, 90, 90},
    {50, 60, 80, 90, 90, 90, 90, 90, 50, 60, 80, 90, 90, 90, 90, 90},
    {60, 70, 80, 100, 100, 100, 100, 100, 60, 70, 90, 100, 100, 100, 100, 100},
    {70, 80, 90, 100, 100, 100, 100, 100, 70, 80, 90, 100, 100, 100, 100, 100},
}};

// The bomb's hit points: difficulty pairs, by column groups 0-1, 2-7, 8-9, 10-15.
uint16_t bombLife(int d, int c) {
  static const uint16_t v[4][4] = {
      {100, 100, 100, 100}, {130, 100, 140, 100}, {150, 100, 170, 100}, {200, 100, 220, 100}};
  // Halving d pairs the difficulties, and the column picks one of four groups: d 5, c 8 reads row
  // 2, group 2, which is 170.
  return v[d / 2][c < 2 ? 0 : c < 8 ? 1 : c < 10 ? 2 : 3];
}
// The bazooka soldier's reload by difficulty pairs; "…" repeats to column 7.
uint16_t bazookaReload(int d, int c) {
  static const uint16_t v[4][16] = {
      {120, 80, 40, 40, 40, 40, 40, 40, 105, 70, 35, 35, 35, 35, 35, 35},
      {90, 60, 30, 25, 25, 25, 25, 25, 90, 50, 30, 30, 30, 30, 30, 30},
      {75, 50, 25, 25, 25, 25, 25, 25, 75, 40, 25, 25, 25, 25, 25, 25},
      {75, 40, 25, 25, 25, 25, 25, 25, 75, 30, 25, 25, 25, 25, 25, 25},
  };
  // All 16 columns are written out, so c is used unfolded: d 7, c 9 gives 30.
  return v[d / 2][c];
}
// The difficulty goes unused but stays in the signature, because the table of expectations below
// calls every value function with (d, c).
uint16_t bazookaRange(int, int c) {
  static const uint16_t v[8] = {128, 192, 256, 320, 320, 320, 320, 320};
  // Masking with 7 folds the two-player columns onto the one-player ones: column 9 reads entry 1,
  // 192.
  return v[c & 7];
}

// The bats' hit points, key 0 by column and 30 from key 6 on.
uint16_t batHitPoints(int d, int c) {
  static const uint16_t v[8] = {10, 10, 40, 80, 80, 80, 80, 80};
  // Difficulties 1 to 5 share the values of key 0; from 6 on the column no longer matters.
  return d >= 6 ? 30 : v[c & 7];
}
// The pot carrier's speed, 1/256 px a frame: keys 0, 2 and 4, one player or two.
uint16_t carrierSpeed(int d, int c) {
  static const uint16_t v[3][2] = {{256, 320}, {320, 384}, {384, 448}};
  // The comparison c >= 8 serves as the index 0 or 1: d 3, c 9 reads row 1, entry 1, which is 384.
  return v[d < 2 ? 0 : d < 4 ? 1 : 2][c >= 8];
}
uint16_t carrierDropDelay(int d, int c) {
  static const uint16_t first[3][2] = {{50, 40}, {30, 20}, {30, 10}};
  // Only columns 0 and 1 of either player count depend on difficulty, and the other six are 90.
  // For example d 4, c 9 folds to column 1 and gives 10.
  return (c & 7) < 2 ? first[d < 2 ? 0 : d < 4 ? 1 : 2][c & 7] : 90;
}

// The rifle soldier's values: columns 0-7, the same for two players.
uint16_t rifleStop(int, int) { return 96; }
uint16_t rifleClose(int, int) { return 32; }
uint16_t rifleReturn(int, int) { return 64; }
uint16_t rifleWalkSpeed(int, int c) { return (c & 7) < 3 ? 896 : 1024; }
// Up to difficulty 1 and from 4 on the column is ignored; only 2 and 3 split at column 3, so d 3,
// c 10 folds to column 2 and gives 30.
uint16_t rifleFire(int d, int c) {
  if (d < 2) return 60;
  if (d < 4) return (c & 7) < 3 ? 30 : 20;
  return d < 6 ? 20 : 15;
}
uint16_t rifleLongWait(int, int c) { return (c & 7) < 3 ? 5 : 8; }
// The value peaks at column 3 and drops again after it, so this can't be reduced to a single
// threshold like its neighbours.
uint16_t rifleBulletSpeed(int, int c) { return (c & 7) < 3 ? 1024 : (c & 7) == 3 ? 1536 : 1280; }
// The missile cart's values by difficulty pairs (keys 0, 2, 4, 6), one
// player then two; "…" repeats the last value written to column 7.
uint16_t cartValue(const std::vector<std::vector<uint16_t>> (&rows)[4], int d, int c) {
  // The first index picks the difficulty pair, the second one player or two.
  const std::vector<uint16_t>& r = rows[d < 2 ? 0 : d < 4 ? 1 : d < 6 ? 2 : 3][c >= 8];
  const size_t i = static_cast<size_t>(c & 7);
  // Short rows stand for eight columns by repeating their last value, so a row must not be empty.
  // In cartFireCount, d 2 and c 7 find five entries, and index 7 falls back to the last, 30.
  return i < r.size() ? r[i] : r.back();
}
uint16_t cartFireCount(int d, int c) {
  static const std::vector<std::vector<uint16_t>> v[4] = {
      {{55, 33, 80, 30, 30, 30, 30, 30}, {50, 30, 70, 30, 30, 30, 30, 30}},
      {{30, 18, 60, 15, 30}, {30, 18, 50, 15, 30}},
      {{24, 16, 50, 15, 30}, {24, 15, 50, 10, 30}},
      {{20, 14, 40, 10, 30}, {20, 14, 40, 10, 30}},
  };
  // For d 5, c 11 this reads pair 2, the two-player row, column 3, which is 10.
  return cartValue(v, d, c);
}
uint16_t cartShotInterval(int, int c) {
  // The zeros at columns 2 and 3 are expected values in their own right, not gaps to be filled by
  // repetition.
  static const uint16_t v[8] = {8, 18, 0, 0, 20, 20, 20, 20};
  return v[c & 7];
}
uint16_t cartSalvo(int d, int c) {
  // In each pair the two-player row differs from the one-player row only in its last value, which
  // covers columns 4 to 7.
  static const std::vector<std::vector<uint16_t>> v[4] = {
      {{1, 3, 6, 5, 5}, {1, 3, 6, 5, 7}},
      {{1, 3, 8, 5, 5}, {1, 3, 8, 5, 7}},
      {{1, 3, 8, 5, 5}, {1, 3, 8, 5, 7}},
      {{1, 3, 8, 5, 6}, {1, 3, 8, 5, 8}},
  };
  return cartValue(v, d, c);
}
uint16_t cartShield(int d, int c) {
  static const std::vector<std::vector<uint16_t>> v[4] = {
      {{300, 350, 300, 100, 700}, {600, 700, 450, 200, 1050}},
      {{400, 450, 450, 200, 800}, {800, 900, 600, 300, 1200}},
      {{450, 500, 600, 300, 900}, {900, 1000, 750, 400, 1350}},
      {{470, 510, 750, 400, 1000}, {920, 1020, 900, 500, 1500}},
  };
  // For d 0, c 12 the column folds to 4 in the two-player row, which gives 1050.
  return cartValue(v, d, c);
}
// In percent of 256 (200 is 512).
uint16_t cartMissileSpeed(int d, int c) {
  // This table is marked as percent in the list below, so a 350 here is compared as 350 * 256 /
  // 100 = 896.
  static const std::vector<std::vector<uint16_t>> v[4] = {
      {{200, 200, 200, 250, 350}, {200, 200, 250, 300, 350}},
      {{200, 300, 300, 350, 350}, {200, 300, 350, 400, 350}},
      {{200, 300, 400, 400, 350}, {200, 300, 400, 450, 350}},
      {{300, 300, 450, 450, 350}, {300, 300, 450, 500, 350}},
  };
  return cartValue(v, d, c);
}

// Gives the tests direct control over what the level tables and routines depend on: the
// difficulty, the number of live players, and a soldier whose own step does nothing.
class Tk01SenseTest : public Tk01Test {
 protected:
  // Difficulty d of a joined game.
  static void difficulty(int d) {
    Play_phase = 2;
    Main_data[10] = static_cast<uint8_t>(d);
  }
  // A soldier task that has not run, for calling the routines directly.
  static TASK* bare(int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    // With a step that does nothing, the task's work changes only through the routines a test
    // calls, so a test must set the fields it relies on itself.
    return spawn(world_test::noStep, x, y, words);
  }
  // Only player 1's task alive: the one-player columns.
  static void onePlayerColumns() { Task_static_kill(&Player_Tasks[1]); }
};

TEST_F(Tk01SenseTest, TheDemoDiscsLevelTablesHoldTheSoldiersValues) {
  // The probe never acts; it only carries the levelColumn that Level_value reads.
  TASK* t = Task_make(&Object_Parent, world_test::noStep, 0, "probe");
  struct Table {
    uint32_t id;
    bool percent;
    uint16_t (*value)(int d, int c);
  };
  // Pairs each table id with its expected value function and says whether that value is a
  // percentage. The three grids are wrapped in lambdas without captures, which convert to the same
  // plain function pointer as the named functions.
  static const Table kTables[] = {
      {kHeiDelayLevel, true, [](int d, int c) { return kDelay[d][c]; }},
      {kHeiReloadLevel, true, [](int d, int c) { return kReload[d][c]; }},
      {kHeiLookLevel, true, [](int d, int c) { return kLook[d][c]; }},
      {kHeiBombLifeLevel, false, bombLife},
      {kTk201ReloadLevel, false, bazookaReload},
      {kTk201RangeLevel, false, bazookaRange},
      {kTk205HitPointsLevel, false, batHitPoints},
      {kTk205CarrierSpeedLevel, false, carrierSpeed},
      {kTk205DropDelayLevel, false, carrierDropDelay},
      {kTk206StopLevel, false, rifleStop},
      {kTk206CloseLevel, false, rifleClose},
      {kTk206ReturnLevel, false, rifleReturn},
      {kTk206WalkSpeedLevel, false, rifleWalkSpeed},
      {kTk206FireLevel, false, rifleFire},
      {kTk206LongWaitLevel, false, rifleLongWait},
      {kTk206BulletSpeedLevel, false, rifleBulletSpeed},
      {kTk22aFireCountLevel, false, cartFireCount},
      {kTk22aShotIntervalLevel, false, cartShotInterval},
      {kTk22aSalvoLevel, false, cartSalvo},
      {kTk22aShieldLevel, false, cartShield},
      {kTk22aMissileSpeedLevel, true, cartMissileSpeed},
  };
  // Two players must come first: onePlayerColumns ends player 2's task and nothing in this loop
  // brings it back.
  for (int players = 2; players >= 1; --players) {
    if (players == 1) onePlayerColumns();
    for (const Table& table : kTables)
      for (int d = 0; d < 8; ++d)
        for (int c = 0; c < 8; ++c) {
          difficulty(d);
          t->levelColumn = static_cast<uint8_t>(c);
          // The task is given only columns 0 to 7. The extra 8 must come from Level_value seeing
          // both players, so the expectation adds it here.
          const int column = c + (players == 2 ? 8 : 0);
          const uint16_t v = table.value(d, column);
          // The division rounds down, as the tables must: 95 percent is 243, not 243.2.
          EXPECT_EQ(Level_value(t, table.id), table.percent ? v * 256 / 100 : v)
              << "table " << table.id << " difficulty " << d << " column " << column;
        }
  }
}

TEST_F(Tk01SenseTest, SetUpScalesTheDelaysByDifficultyAndPlayerColumns) {
  struct Case {
    int difficulty;
    bool twoPlayers;
    uint8_t column;
    int16_t wait, reload;
    uint16_t wantWait;  // as set, before the set-up's own first look-ahead counts it down
    uint16_t reloadBase;
  };
  // Third row traced: kDelay[0][2] is 140 percent, or 358 in 256ths, and 100 * 358 / 256 is 139.
  // One count is then lost to the first sensing, so act_wait reads 138.
  const Case cases[] = {
      {3, true, 0, 300, 0, 44, 30},     // 100 %: 300 wraps to 8 bits; reload 0 is 30
      {3, true, 0, 0, 0, 1, 30},        // 0: the percentage alone, 256ths
      {0, false, 2, 100, 40, 139, 55},  // 140 %
      {0, true, 2, 100, 40, 129, 54},   // two players: column 10, 130 % and 135 %
      {7, false, 1, 100, 100, 59, 59},  // 60 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty * 100 + c.column + (c.twoPlayers ? 8 : 0));
    // Player 2's task is restarted for each case, since an earlier one-player case may have ended
    // it and the columns would then stay at 0 to 7.
    Task_restart(&Player_Tasks[1], world_test::noStep);
    if (!c.twoPlayers) onePlayerColumns();
    difficulty(c.difficulty);
    // The second and third words are the wait and the reload under test.
    TASK* t = bare(200, 8, {1, c.wait, c.reload, 0, 0, 0, 0});
    t->levelColumn = c.column;
    Tk01_setup(t);
    EXPECT_EQ(w(t)->act_wait, c.wantWait - 1);
    EXPECT_GE(w(t)->act_reload, c.reloadBase);
    // The reload is checked as a range of eight values, from the scaled base to base + 7, and not
    // as one number.
    EXPECT_LE(w(t)->act_reload, c.reloadBase + 7);
    EXPECT_EQ(w(t)->patience, 89);  // 0 means 90, and the set-up's sensing counts once
    Task_kill(t);
  }
}

TEST_F(Tk01SenseTest, SetUpFacesTheCentreTakesItsPaletteAndPlacesTheSpotAQuarterOfTheWay) {
  // 159 and 160 sit on either side of the turning point: 159 still faces right (mirrored), 160
  // faces left. The quarter points are measured from 160, so x 280 gives 190 and x 40 gives 130.
  for (int16_t x : {40, 159, 160, 280}) {
    SCOPED_TRACE(x);
    TASK* t = bare(x, 8, {1, 0, 0, 0, 0, 0, 0});
    Tk01_setup(t);
    EXPECT_EQ(t->drawFlags & kMirrored, x < 160 ? kMirrored : 0);
    EXPECT_EQ(t->kindClass, 1);
    EXPECT_EQ(t->basePriority, 0x8820);
    EXPECT_EQ(t->drawFlags & kOnGround, kOnGround);  // behaviour 0: ground at its feet
    // One spot step has run: the spot is within two pixels of the quarter point.
    EXPECT_NEAR(w(t)->spot_x >> 16, ((x - 160) >> 2) + 160, 2);
    Task_kill(t);
  }
}

TEST_F(Tk01SenseTest, ABehaviourThatIsNotPlacedDropsOntoTheGround) {
  // The two soldiers start at the same height and differ in behaviour only in their fifth word: 0
  // stays in the air at y 40, 1 is put down at y 8.
  TASK* placed = bare(100, 40, {1, 0, 0, 0, 0, 0, 0});
  TASK* dropped = bare(140, 40, {1, 0, 0, 0, 1, 0, 0});
  Tk01_setup(placed);
  Tk01_setup(dropped);
  EXPECT_EQ(Int16of(placed->posLink->absY), 40);
  EXPECT_EQ(placed->drawFlags & kOnGround, 0);
  EXPECT_EQ(Int16of(dropped->posLink->absY), 8);
  EXPECT_EQ(dropped->drawFlags & kOnGround, kOnGround);
}

TEST_F(Tk01SenseTest, TheProbesAheadSetTheSenseBits) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // top first, the bottom row's top at y 8
    bool mirrored;
    uint8_t want;  // of bits 2, 4, 5, 6, 7
  };
  // The mirrored soldier at x 100 faces right, towards higher cells. Floor 0-12 thus ends just
  // ahead of it, and cells 13-14 stand in its way. Turning it round with the same floor must clear
  // the ledge bit.
  const std::string floor = row(0, 39), clear = row(-1, -1);
  const Case cases[] = {
      {"open floor", {clear, clear, clear, clear, clear, clear, floor}, true, 0},
      {"a ledge ahead", {clear, clear, clear, clear, clear, clear, row(0, 12)}, true, kSenseLedge},
      {"the ledge behind", {clear, clear, clear, clear, clear, clear, row(0, 12)}, false, 0},
      {"a low step", {clear, clear, clear, clear, clear, row(13, 14), floor}, true, kSenseWallAhead},
      {"a high wall",
       {row(13, 14), row(13, 14), row(13, 14), row(13, 14), row(13, 14), row(13, 14), floor},
       true,
       kSenseWallAhead | kSenseHighWall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> lines;
    // The pointers borrow the text of the case's own strings, which outlive the loop body, so
    // nothing is copied.
    for (const std::string& r : c.rows) lines.push_back(r.c_str());
    setLayer(0, art(lines), 0, 0);
    TASK* t = bare(100, 8, {0, 0, 0, 0, 0, 0, 0});
    // The set-up is not run here, so the ground and facing flags are put in by hand.
    t->drawFlags = static_cast<uint8_t>(kOnGround | (c.mirrored ? kMirrored : 0));
    Pos_calc(t->posLink);
    w(t)->sense = 0;
    Tk01_sense(t);
    // 0xf4 keeps bits 2, 4, 5, 6 and 7; the remaining sense bits are left out of the comparison.
    EXPECT_EQ(w(t)->sense & 0xf4, c.want);
    Task_kill(t);
  }
}

TEST_F(Tk01SenseTest, WithNoPlayerTheTargetIsNoneTheOldBitsStayAndTheSpotPullsTo160) {
  TASK* t = bare(200, 8, {0, 0, 0, 0, 0, 0, 0});
  // Starting from target 0 shows that the -1 is really written, and the preset bits show that a
  // pick without a player leaves the facing bit alone.
  w(t)->target = 0;
  w(t)->sense = kSenseFacing | kSenseLedge;
  Tk01_target_pick(t);
  EXPECT_EQ(w(t)->target, -1);
  EXPECT_EQ(w(t)->sense & kSenseFacing, kSenseFacing);
  EXPECT_EQ(Tk01_spot_follow(t), px(160));
  w(t)->act_wait = 0;
  EXPECT_EQ(Tk01_action_pick(t), 0);
  // Far off the screen the spot has no offset.
  Pos_init(t->posLink, &Map_frame, 400, 8);
  EXPECT_EQ(Tk01_spot_follow(t), 0);
}

// Player 1 at 360 wants the spot 96 px to its left, at 264, an offset of +104 from 160. Player 2
// at -40 wants it at 56, an offset of -104. Three quarters of each is 78 in size, and the tie goes
// to player 1.
TEST_F(Tk01SenseTest, EqualOffsetsFromBothPlayersTakePlayer1s) {
  TASK* t = bare(160, 8, {0, 0, 0, 0, 0, 0, 0});
  w(t)->spot_x = px(160);
  w(t)->target = -1;
  playerAt(0, 360, 8);
  playerAt(1, -40, 8);
  // 200 - 96 both ways, three quarters each (neither is the target).
  EXPECT_EQ(Tk01_spot_follow(t), px(78));
  w(t)->target = 1;
  // The target's offset is not reduced: player 2 now counts with its full -104 against player 1's
  // 78.
  EXPECT_EQ(Tk01_spot_follow(t), px(-104));
  // Near its ideal point the spot quivers: r within 23 turns to -r / 2.
  Pos_init(Player_Tasks[1].posLink, &Map_frame, 160 - 96 - 10, 8);
  // Player 2 at 54 has its ideal point at 150, an offset of -10, and it is still the target. Being
  // within 23, that turns into +5. Player 1's offset is only 4 before its reduction.
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 160 + 96 + 4, 8);
  EXPECT_EQ(Tk01_spot_follow(t), px(5));
}

TEST_F(Tk01SenseTest, TheTargetSticksUnlessTheOtherPlayerIsManyTimesCloser) {
  TASK* t = bare(200, 8, {0, 0, 0, 0, 0, 0, 0});
  playerAt(0, 240, 8);  // 40 px
  playerAt(1, 500, 8);  // 300 px
  // A fixed seed makes the counts below repeatable.
  Rand_init(7);
  w(t)->target = 0;
  int onFirst = 0, switches = 0;
  // Matches the starting target, so the first frame counts as a switch only if the target really
  // changes.
  int8_t last = 0;
  for (int f = 0; f < 10000; ++f) {
    Tk01_target_pick(t);
    onFirst += w(t)->target == 0;
    switches += w(t)->target != last;
    last = w(t)->target;
  }
  // Leaving player 1 takes 10 / 4810 a frame, coming back 75 / 715: about 98 %.
  EXPECT_GT(onFirst, 9500);
  // At least one frame must be spent on player 2, or the target would not merely stick but never
  // move.
  EXPECT_LT(onFirst, 10000);
  // At those rates about 40 switches are expected in 10000 frames, so 10 leaves a wide margin.
  EXPECT_GT(switches, 10);
  // The facing bit follows the chosen player.
  w(t)->target = 0;
  // Mirrored means facing right, and both players stand to the right of x 200, so the bit must be
  // set whichever of them the pick chooses.
  t->drawFlags = kMirrored;
  Pos_init(Player_Tasks[1].posLink, &Map_frame, 500, 8);
  Tk01_target_pick(t);
  EXPECT_EQ(w(t)->sense & kSenseFacing, kSenseFacing);
}

TEST_F(Tk01SenseTest, TheSpotIsPulledIntoItsBandAndThePhaseWrapsAfterItIsUsed) {
  TASK* t = bare(400, 8, {0, 0, 0, 0, 0, 0, 0});
  w(t)->spot_x = px(300);
  w(t)->spot_v = 0;
  w(t)->spot_phase = 32767 - 100;
  Tk01_spot_step(t, 0);
  // n is kept in 32 bits on purpose. It is 32986, which is stored in the 16-bit phase as -32550,
  // while the speed must still be worked out from the unwrapped value.
  const int32_t n = 32767 - 100 + 319;
  const int32_t pull = px(256) - px(300);
  EXPECT_EQ(w(t)->spot_phase, static_cast<int16_t>(n));
  // With positions in 1/65536 px, the pull of -44 px gives -22528 and the wave term -8247, so the
  // speed is -22528 + 8247 = -14281.
  EXPECT_EQ(w(t)->spot_v, (pull >> 7) - ((-8 * n) >> 5));
  EXPECT_EQ(w(t)->spot_x, px(300) + w(t)->spot_v);
  // Below 64 px it is pulled up.
  w(t)->spot_x = px(10);
  w(t)->spot_v = 0;
  // The step adds 319, which brings the phase to exactly 0 and removes the wave term. Only the
  // pull is left: 64 - 10 = 54 px, shifted down by 7, or 27648.
  w(t)->spot_phase = -319;
  Tk01_spot_step(t, 0);
  EXPECT_EQ(w(t)->spot_v, (px(54) >> 7));
}

TEST_F(Tk01SenseTest, TheActionPickFollowsTheMaskTheGroundAndTheHighProbe) {
  struct Case {
    uint8_t actions;
    bool onGround;
    uint8_t sense;
    uint16_t wait;
    int8_t target;
    int16_t playerX;
    std::vector<uint8_t> allowed;  // empty: no action
  };
  // Bit k of the mask allows action k, so 0x12 offers 1 and 4, and 0xe0 offers 5, 6 and 7. The
  // last four rows each break one condition of a pick that the first row shows to succeed.
  const Case cases[] = {
      {0x02, true, kSenseOnScreen, 0, 0, 40, {1}},
      {0x10, true, kSenseOnScreen, 0, 0, 40, {4}},
      {0x12, false, kSenseOnScreen, 0, 0, 40, {1}},  // in the air only the grenade
      {0x10, false, kSenseOnScreen, 0, 0, 40, {}},
      {0x02, true, kSenseOnScreen | kSenseHighCeiling, 0, 0, 40, {}},  // blocked high: no grenade
      {0x12, true, kSenseOnScreen | kSenseHighCeiling, 0, 0, 40, {4}},
      {0xe0, true, kSenseOnScreen, 0, 0, 40, {5, 6, 7}},
      {0x02, true, kSenseOnScreen, 1, 0, 40, {}},   // still waiting
      {0x02, true, 0, 0, 0, 40, {}},                // not well on screen
      {0x02, true, kSenseOnScreen, 0, -1, 40, {}},  // no target
      {0x02, true, kSenseOnScreen, 0, 0, 180, {}},  // a player too close
  };
  playerAt(0, 40, 8);
  for (const Case& c : cases) {
    // c is a reference into the array, so its address minus the array's start is the case's index.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    // Player 1 is moved for each case. At x 180 it is 20 px from the soldier at 160, which is too
    // close; at 40 it is 120 px away.
    Pos_init(Player_Tasks[0].posLink, &Map_frame, c.playerX, 8);
    TASK* t = bare(160, 8, {0, 0, 0, 0, 0, 0, 0});
    t->drawFlags = c.onGround ? kOnGround : 0;
    Pos_calc(t->posLink);
    w(t)->actions = c.actions;
    w(t)->sense = c.sense;
    w(t)->act_wait = c.wait;
    w(t)->target = c.target;
    // A mask may leave several answers open, so the pick is repeated and each result must be an
    // allowed one. The loop does not demand that every allowed action turns up.
    for (int k = 0; k < 20; ++k) {
      const uint8_t a = Tk01_action_pick(t);
      if (c.allowed.empty())
        EXPECT_EQ(a, 0);
      else
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), a), c.allowed.end()) << int(a);
    }
    Task_kill(t);
  }
}

TEST_F(Tk01SenseTest, ASoldierExactly32PixelsInsideTheLeftEdgeIsNotWellOnScreen) {
  // Both limits are exclusive: 32 and 288 (320 - 32) fail, while one pixel further in, at 33 and
  // 287, the bit is set.
  for (int16_t x : {32, 33, 287, 288}) {
    TASK* t = bare(x, 8, {0, 0, 0, 0, 0, 0, 0});
    Tk01_sense(t);
    EXPECT_EQ(w(t)->sense & kSenseOnScreen, x == 33 || x == 287 ? kSenseOnScreen : 0) << x;
    Task_kill(t);
  }
}

}  // namespace
}  // namespace tk01_test
